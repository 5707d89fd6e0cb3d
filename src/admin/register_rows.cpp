#include "admin/register_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "data/errors.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::admin {

namespace {

// Rows are read and written in blocks of about this many bytes.
constexpr int32_t kBlock = 1 << 18;
// Blocks of a period register kept for reads behind the furthest one read.
constexpr std::size_t kKeptChunks = 3;

}  // namespace

bool ReadRowsInto(data::BaseFObj& table, int32_t from, int32_t count, char* out) {
  const int32_t length = table.record_length();
  const int64_t want = static_cast<int64_t>(count) * length;
  if (table.DataFile.File.read_at(static_cast<int64_t>(from) * length, out, want) != want) {
    data::FatalError(data::kErrFileRead, table.TableName);
    return false;
  }
  if (table.IsScrambled()) data::ScrambleBuffer(out, length, want, -1, from);
  return true;
}

std::string RecordCell(const data::FMTObj& layout, std::string_view record, int32_t col) {
  return std::string(RecordCellView(layout, record, col));
}

// The powers of ten a short decimal's digits are divided by, each an exact
// double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double CellNumber(const data::FMTObj& layout, std::string_view record, int32_t col) {
  // The cell is read as it stands: a number followed by blanks only is the
  // number of the cell without its trailing blanks.
  const std::string_view field = RecordCellField(layout, record, col);
  const char* const end = field.data() + LengthWithoutBlanks(field);
  const char* p = SkipBlanks(field.data(), end);
  if (p == end) return 0.0;
  const char* const start = p;
  // The amounts of the registers are short decimals: digits, a point and
  // digits, perhaps a sign. Up to 15 digits the digits make an exact integer
  // and one division by an exact power of ten rounds as the full parse does;
  // any other text takes the full parse.
  const auto digit = [&](const char* at) { return at < end && static_cast<unsigned char>(*at - '0') < 10; };
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t digits = 0;  // wraps harmlessly past 19 digits: such texts take the full parse
  int32_t int_digits = 0, frac_digits = 0;
  for (; digit(p); ++p, ++int_digits) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  bool point = false;
  if (p < end && *p == '.') {
    point = true;
    for (++p; digit(p); ++p, ++frac_digits) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p == end && int_digits > 0 && (!point || frac_digits > 0) && int_digits + frac_digits <= 15) {
    if (digits == 0) return 0.0;
    const double x = static_cast<double>(digits) / kPowersOfTen[frac_digits];
    return negative ? -x : x;
  }
  // Anything else: the full parse of the cell without its blanks.
  const std::string_view cell(start, static_cast<std::size_t>(end - start));
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(std::string(cell), x, code);
  return code == 0 ? x : 0.0;
}

namespace {

// |x| * scale rounded half to even, as the decimal conversion rounds the
// exact value: |x| = mantissa * 2^-shift exactly, so this is one integer
// division. False for values the short path leaves to the full conversion
// (not below 10^10, subnormal, not finite).
bool ScaledMagnitude(double x, uint64_t scale, uint64_t& q) {
  const double magnitude = std::fabs(x);
  if (!(magnitude < 1e10)) return false;
  q = 0;
  if (magnitude == 0) return true;
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - biased;
  if (shift <= 0 || shift > 100) return false;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * scale;
  q = static_cast<uint64_t>(scaled >> shift);
  const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return true;
}

// The text of q / 10^decimals with a sign when negative: all decimals, or
// without their trailing zeros (and the point when none is left).
std::string ScaledText(uint64_t q, int decimals, bool negative, bool trim) {
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* p = end;
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  uint64_t fraction = q % scale;
  uint64_t whole = q / scale;
  int width = decimals;
  if (trim)
    while (width > 0 && fraction % 10 == 0 && fraction != 0) fraction /= 10, --width;
  if (trim && fraction == 0) width = 0;
  if (width > 0) {
    for (int i = 0; i < width; ++i, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

}  // namespace

std::string AmountText(double x) {
  uint64_t q = 0;
  if (!ScaledMagnitude(x, 100000000u, q)) return data::FloatToStrTrimmed(x);
  return ScaledText(q, 8, x < 0 && q != 0, true);
}

bool AmountAsHeld(double x, int32_t width, double& held) {
  static constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  uint64_t q = 0;
  // Below 5 * 10^7 a double lies within half of 10^-8 of any decimal of
  // eight places it is the nearest double to: the text of the number a
  // decimal text parses to is that text again.
  if (!ScaledMagnitude(x, 100000000u, q) || q >= 5000000000000000u) return false;
  const bool negative = x < 0 && q != 0;
  // The text: a sign, the whole digits, a point and the fraction's digits
  // without its trailing zeros.
  int32_t whole_digits = 0;
  for (uint64_t whole = q / 100000000u;; whole /= 10) {
    ++whole_digits;
    if (whole < 10) break;
  }
  int32_t decimals = 0;
  if (uint64_t fraction = q % 100000000u; fraction != 0) {
    decimals = 8;
    while (fraction % 10 == 0) fraction /= 10, --decimals;
  }
  const int32_t sign = negative ? 1 : 0;
  if (sign + whole_digits + (decimals > 0 ? 1 + decimals : 0) > width) {
    // The cell keeps the text's first width characters: cut among the
    // decimals, it reads as the decimals kept, and that number's own text is
    // the cut text when the last decimal kept is not a zero.
    const int32_t kept = width - sign - whole_digits - 1;
    if (kept < 1 || (q / kTens[8 - kept]) % 10 == 0) return false;
    decimals = kept;
  }
  // Up to 15 digits the cell reads as its digits over a power of ten.
  if (whole_digits + decimals > 15) return false;
  const uint64_t digits = q / kTens[8 - decimals];
  const double magnitude = digits == 0 ? 0.0 : static_cast<double>(digits) / kPowersOfTen[decimals];
  held = negative ? -magnitude : magnitude;
  return true;
}

std::string Decimals2Text(double x) {
  uint64_t q = 0;
  if (!ScaledMagnitude(x, 100u, q)) return data::FloatToDecimalsStr(x, 2);
  return ScaledText(q, 2, x < 0 && q != 0, false);
}

void RegisterLayout(data::RegisterKind kind, data::FMTObj& layout) {
  layout = data::FMTObj{};
  data::CreateTableFromWidthStr(layout, data::RegisterWidths(kind));
}

void RegisterHeaderRecords(data::RegisterKind kind, std::string& titles, std::string& rule) {
  // A kind's two records depend on its widths and titles only: made once
  // (made anew while an error is pending, which cuts them short).
  static std::map<data::RegisterKind, std::pair<std::string, std::string>> made;
  const bool pending = data::ErrorPending();
  if (const auto it = made.find(kind); it != made.end() && !pending) {
    titles = it->second.first;
    rule = it->second.second;
    return;
  }
  titles.clear();
  rule.clear();
  bool ok = false;
  const std::string scratch = "REPORTS\\HEADER_" + data::IntToShortStr(kind) + ".TLK";
  data::VDiskCreateTableFromWidthStr(scratch, data::RegisterWidths(kind));
  data::VTableObj* table = nullptr;
  int32_t index = -1;
  data::VDiskFind(scratch, table, index);
  if (table && table->InitHeader(data::RegisterTitles(kind), 1)) {
    table->GetRowText(1, titles);
    table->GetRowText(2, rule);
    ok = !data::ErrorPending();
  }
  data::VDiskCloseTable(scratch);
  if (ok && !pending) made[kind] = {titles, rule};
}

// ---- PeriodRows ----

PeriodRows::PeriodRows(data::RegisterKind kind) : kind_(kind) {
  RegisterLayout(kind, layout_);
  length_ = layout_.RecordLength;
  header_[0].assign(static_cast<std::size_t>(length_), ' ');
  RegisterHeaderRecords(kind, header_[1], header_[2]);
  header_[1].resize(static_cast<std::size_t>(length_), ' ');
  header_[2].resize(static_cast<std::size_t>(length_), ' ');
}

bool PeriodRows::AddFile(const std::string& name) {
  auto table = std::make_unique<data::BaseFObj>();
  if (!table->OpenToRead(name)) return false;
  if (table->record_length() != length_) {
    data::FatalError(data::kErrBadFormat, data::TempReportName(kind_));
    return false;
  }
  const int32_t rows = std::max(0, table->LastRecord - 2);
  if (rows == 0) return true;
  File& file = files_.emplace_back();
  file.table = std::move(table);
  file.first = last_ + 1;
  file.rows = rows;
  last_ += rows;
  return true;
}

void PeriodRows::LoadChunk(int64_t id, std::string& bytes) {
  const int32_t per = std::max<int32_t>(1, kBlock / std::max(1, length_));
  const int64_t from = 3 + id * per;
  const int64_t to = std::min<int64_t>(from + per - 1, last_);
  // Every byte is read over (a failed read cuts the block): a buffer taken
  // over from an older block is not filled first.
  bytes.resize(static_cast<std::size_t>(std::max<int64_t>(0, to - from + 1) * length_));
  std::size_t at = 0;
  for (int64_t r = from; r <= to && !data::ErrorPending();) {
    int32_t record = 0;
    File* const f = FileOfRow(static_cast<int32_t>(r), record);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(to - r + 1, f->rows - (record - 3)));
    // The file may have been cut since it was added: what it no longer holds
    // ends the block.
    if (!f->table->IsOpen() || record + n - 1 > f->table->LastRecord ||
        !ReadRowsInto(*f->table, record, n, bytes.data() + at)) {
      bytes.resize(at);
      break;
    }
    at += static_cast<std::size_t>(n) * static_cast<std::size_t>(length_);
    r += n;
  }
}

std::string_view PeriodRows::OtherRow(int32_t r) {
  if (r < 3 || r > last_) {
    if (r >= 0 && r <= 2) return header_[r];
    current_.assign(static_cast<std::size_t>(length_), ' ');
    return current_;
  }
  if (const std::string_view row = ScannedRow(r); !row.empty()) return row;
  if (const std::string_view row = ScannedNeighbour(r); !row.empty()) return row;
  const int32_t per = std::max<int32_t>(1, kBlock / std::max(1, length_));
  const int64_t id = (r - 3) / per;
  auto it = std::find_if(chunks_.begin(), chunks_.end(), [id](const Chunk& c) { return c.id == id; });
  if (it == chunks_.end()) {
    // The oldest block's buffer takes the new block: its memory is reused
    // rather than given back and taken anew for every block.
    if (chunks_.size() >= kKeptChunks)
      chunks_.splice(chunks_.begin(), chunks_, std::prev(chunks_.end()));
    else
      chunks_.push_front(Chunk{});
    chunks_.front().id = id;
    LoadChunk(id, chunks_.front().bytes);
    it = chunks_.begin();
  } else if (it != chunks_.begin()) {
    chunks_.splice(chunks_.begin(), chunks_, it);
    it = chunks_.begin();
  }
  front_first_ = 3 + static_cast<int32_t>(id) * per;
  front_rows_ = static_cast<int32_t>(it->bytes.size() / static_cast<std::size_t>(length_));
  front_bytes_ = it->bytes.data();
  const std::size_t offset = static_cast<std::size_t>((r - 3) % per) * static_cast<std::size_t>(length_);
  if (offset + static_cast<std::size_t>(length_) > it->bytes.size()) {
    current_.assign(static_cast<std::size_t>(length_), ' ');
    return current_;
  }
  return std::string_view(it->bytes).substr(offset, static_cast<std::size_t>(length_));
}

PeriodRows::File* PeriodRows::FileOfRow(int32_t r, int32_t& record) {
  auto f = std::upper_bound(files_.begin(), files_.end(), r,
                            [](int32_t row, const File& file) { return row < file.first; });
  if (f == files_.begin()) return nullptr;
  --f;
  record = r - f->first + 3;
  return &*f;
}

std::string_view PeriodRows::ScannedRow(int32_t r) {
  int32_t record = 0;
  File* f = FileOfRow(r, record);
  if (!f) return {};
  const data::ScannedRecords& s = f->scanned;
  if (record < s.first || record >= s.first + s.count || record > f->rows + 2) return {};
  // The rows around it are served from the same records.
  const int32_t first = std::max(s.first, 3);
  const int32_t last = std::min(s.first + s.count - 1, f->rows + 2);
  front_first_ = f->first + first - 3;
  front_rows_ = last - first + 1;
  front_bytes_ = s.bytes.get() + static_cast<std::size_t>(first - s.first) * static_cast<std::size_t>(length_);
  return std::string_view(front_bytes_ + static_cast<std::size_t>(record - first) * static_cast<std::size_t>(length_),
                          static_cast<std::size_t>(length_));
}

std::string_view PeriodRows::ScannedNeighbour(int32_t r) {
  int32_t record = 0;
  File* f = FileOfRow(r, record);
  if (!f) return {};
  const data::ScannedRecords& s = f->scanned;
  if (s.count <= 0 || record < 3 || record > f->rows + 2 || (record != s.first - 1 && record != s.first + s.count))
    return {};
  if (!f->table->IsOpen() || record > f->table->LastRecord) return {};
  current_.resize(static_cast<std::size_t>(length_));
  if (!ReadRowsInto(*f->table, record, 1, current_.data())) return {};
  return current_;
}

bool PeriodRows::KeyedRows(uint32_t tag, const data::RecordKeyFn& keyOf, uint64_t lo, uint64_t hi,
                           std::vector<Range>& out) {
  out.clear();
  DropFront();
  for (File& f : files_) {
    data::RecordRunIndex index;
    if (!f.table->IsOpen() || !index.update(*f.table, tag, keyOf, &f.scanned)) {
      out.assign(1, Range{3, last_});
      return false;
    }
    const std::size_t from = out.size();
    for (const data::RecordRun& run : index.RunsBetween(lo, hi)) {
      const int32_t first = std::max(run.first, 3), last = std::min(run.last, f.rows + 2);
      if (first <= last) out.push_back(Range{f.first + first - 3, f.first + last - 3});
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
  }
  // Runs that touch are read as one.
  std::size_t n = 0;
  for (const Range& r : out) {
    if (n > 0 && r.first <= out[n - 1].last + 1)
      out[n - 1].last = std::max(out[n - 1].last, r.last);
    else
      out[n++] = r;
  }
  out.resize(n);
  return true;
}

namespace {

// A document's rows are found by the УНП that leads them in the sales, the
// payments and the items registers.
static_assert(data::sales_register::kUnp == data::payments_register::kUnp &&
              data::sales_register::kUnp == data::items_register::kUnp);
constexpr int32_t kUnpColumn = data::sales_register::kUnp;

}  // namespace

data::RecordKeyFn SaleKeyOf(const data::FMTObj& layout) {
  return [layout](std::string_view record) {
    std::string scratch;
    return SaleKeyHash(UpperKey(RecordCellView(layout, record, kUnpColumn), scratch));
  };
}

void PeriodRows::IndexKeys() {
  const data::RecordKeyFn key_of = SaleKeyOf(layout_);
  DropFront();
  for (File& f : files_) {
    if (!f.table->IsOpen() || !f.keys.update(*f.table, kSaleKeyTag, key_of, &f.scanned)) return;
    // The keys are hashes, spread evenly: about four runs to a bucket.
    const std::vector<data::RecordRun>& runs = f.keys.runs();
    int bits = 1;
    while (bits < 20 && (std::size_t{4} << bits) < runs.size()) ++bits;
    f.key_shift = 64 - bits;
    // Each bucket's runs counted, then summed up to give where each begins:
    // no branch on the runs' keys.
    f.key_starts.assign((std::size_t{1} << bits) + 1, 0);
    for (const data::RecordRun& run : runs) ++f.key_starts[static_cast<std::size_t>(run.key >> f.key_shift) + 1];
    for (std::size_t v = 1; v < f.key_starts.size(); ++v) f.key_starts[v] += f.key_starts[v - 1];
  }
  // Rows 1 and 2 (the titles) are looked at before the files' runs.
  for (int32_t r = 1; r <= 2; ++r) {
    std::string scratch;
    head_keys_[r - 1] = r <= last_ ? std::string(UpperKey(CellView(r, kUnpColumn), scratch)) : std::string();
  }
  keys_indexed_ = true;
}

// The first row of a key through the files' run indexes: the rows of the runs
// of its hash are read in order until one holds the key.
int32_t PeriodRows::IndexedKeyRow(std::string_view wanted) {
  std::string scratch;
  for (int32_t r = 1; r <= 2 && r <= last_; ++r)
    if (head_keys_[r - 1] == wanted) return r;
  const uint64_t hash = SaleKeyHash(wanted);
  for (File& f : files_) {
    const std::vector<data::RecordRun>& runs = f.keys.runs();
    const std::size_t bucket = static_cast<std::size_t>(hash >> f.key_shift);
    const auto end = runs.begin() + f.key_starts[bucket + 1];
    auto it = std::lower_bound(runs.begin() + f.key_starts[bucket], end, hash,
                               [](const data::RecordRun& run, uint64_t key) { return run.key < key; });
    for (; it != end && it->key == hash; ++it) {
      for (int32_t record = std::max(it->first, 3); record <= std::min(it->last, f.rows + 2); ++record) {
        const int32_t row = f.first + record - 3;
        // Upper-casing keeps a key's length: only a cell of the wanted
        // length that differs from it may match once upper-cased.
        const std::string_view cell = CellView(row, kUnpColumn);
        if (cell == wanted || (cell.size() == wanted.size() && UpperKey(cell, scratch) == wanted)) return row;
      }
    }
  }
  return 0;
}

int32_t PeriodRows::FirstKeyRow(const std::string& key) {
  std::string wanted_scratch;
  const std::string_view wanted = UpperKey(key, wanted_scratch);
  if (keys_indexed_) return IndexedKeyRow(wanted);
  // A document has a few rows: room for a key per four rows saves most of
  // the growing.
  if (indexed_ == 0) first_rows_.Reserve(static_cast<std::size_t>(last_) / 4);
  if (const int32_t row = first_rows_.Find(wanted); row != 0) return row;
  while (indexed_ < last_ && !data::ErrorPending()) {
    ++indexed_;
    const std::string_view cell = CellView(indexed_, kUnpColumn);
    // The rows of one document follow one another: a key like the row
    // before's is indexed already, at an earlier row.
    if (indexed_ > 1 && cell == previous_) continue;
    previous_.assign(cell);
    const std::string_view upper = UpperKey(previous_, scratch_);
    if (first_rows_.Insert(upper, indexed_) && upper == wanted) return indexed_;
  }
  return 0;
}

// ---- FirstRowIndex ----

uint64_t FirstRowIndex::HashOf(std::string_view key) { return data::HashBytes(key); }

std::size_t FirstRowIndex::SlotOf(std::string_view key, uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == 0 || (s.tag == tag && KeyText(s.key - 1) == key)) return i;
  }
}

int32_t FirstRowIndex::Find(std::string_view key) const {
  if (slots_.empty()) return 0;
  const Slot& s = slots_[SlotOf(key, HashOf(key))];
  return s.key == 0 ? 0 : rows_[s.key - 1];
}

bool FirstRowIndex::Insert(std::string_view key, int32_t row) {
  bool stored = false;
  Place(key, row, stored);
  return stored;
}

int32_t FirstRowIndex::InsertOrFind(std::string_view key, int32_t row) {
  bool stored = false;
  return Place(key, row, stored);
}

int32_t FirstRowIndex::Place(std::string_view key, int32_t row, bool& stored) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const uint64_t hash = HashOf(key);
  Slot& s = slots_[SlotOf(key, hash)];
  stored = s.key == 0;
  if (!stored) return rows_[s.key - 1];
  arena_.append(key);
  ends_.push_back(static_cast<uint32_t>(arena_.size()));
  rows_.push_back(row);
  s = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(rows_.size())};
  ++used_;
  return row;
}

void FirstRowIndex::Reserve(std::size_t n) {
  rows_.reserve(n);
  ends_.reserve(n);
  arena_.reserve(n * 24);
  std::size_t size = 64;
  while (size < n * 2) size *= 2;
  if (size > slots_.size()) GrowTo(size);
}

void FirstRowIndex::Grow() { GrowTo(std::max<std::size_t>(64, slots_.size() * 2)); }

void FirstRowIndex::GrowTo(std::size_t size) {
  slots_.assign(size, Slot{});
  const std::size_t mask = size - 1;
  for (uint32_t k = 0; k < rows_.size(); ++k) {
    const uint64_t hash = HashOf(KeyText(k));
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = Slot{static_cast<uint32_t>(hash >> 32), k + 1};
  }
}

void FirstRowIndex::Clear() {
  slots_.clear();
  arena_.clear();
  ends_.clear();
  rows_.clear();
  used_ = 0;
}

uint64_t SaleKeyHash(std::string_view key) { return data::HashBytes(key); }

namespace {

// Whether a key holds no byte the upper-casing changes: no a .. z and none
// from 0x80 on. Eight bytes at a time: below 0x80 each, adding 0x80 - 'a' to
// a byte sets its top bit from 'a' on, adding 0x80 - 'z' - 1 from past 'z' on,
// and no sum carries into the next byte.
bool PlainKey(std::string_view key) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  const auto plain = [&](std::size_t at) {
    uint64_t w = 0;
    std::memcpy(&w, key.data() + at, 8);
    const uint64_t from_a = w + (0x80 - 'a') * kOnes, past_z = w + (0x80 - 'z' - 1) * kOnes;
    return ((w | (from_a & ~past_z)) & kTops) == 0;
  };
  if (key.size() < 8) {
    for (const char c : key)
      if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  // The last eight bytes, read over the words before them where they overlap.
  for (std::size_t i = 0; i + 8 < key.size(); i += 8)
    if (!plain(i)) return false;
  return plain(key.size() - 8);
}

}  // namespace

std::string_view UpperKey(std::string_view key, std::string& scratch) {
  if (PlainKey(key)) return key;
  scratch = data::UpperCaseStr(std::string(key));
  return scratch;
}

// ---- CopyTable ----

bool CopyTable::Open(const std::string& name) {
  Close();
  total = 0;
  return table_.Open(name);
}

bool CopyTable::Remake(data::FMTObj& layout, const std::string& name, const std::string& titles,
                       const std::string& rule) {
  Close();
  total = 0;
  return data::RemakeTableWithHeader(layout, name, titles, rule, table_);
}

void CopyTable::OpenUnwritten(const data::FMTObj& layout) {
  Close();
  total = 0;
  layout_ = layout;
  unwritten_ = true;
  unwritten_rows_ = 2;
}

void CopyTable::Append(std::string_view record) {
  if (unwritten_) {
    ++unwritten_rows_;
    return;
  }
  if (pending_.capacity() == 0) pending_.reserve(static_cast<std::size_t>(kBlock + table_.record_length()));
  const std::size_t length = static_cast<std::size_t>(table_.record_length());
  const std::size_t n = std::min(length, record.size());
  pending_.append(record.data(), n);
  pending_.append(length - n, ' ');
  if (++pending_rows_ * static_cast<std::size_t>(table_.record_length()) >= static_cast<std::size_t>(kBlock))
    Flush();
}

void CopyTable::Flush() {
  if (pending_rows_ == 0 || !table_.IsOpen()) return;
  if (!data::ErrorPending())
    table_.WriteBlock(table_.LastRecord + 1, static_cast<int32_t>(pending_rows_), pending_);
  pending_.clear();
  pending_rows_ = 0;
}

void CopyTable::Close() {
  Flush();
  table_.Close();
  unwritten_ = false;
}

// ---- Block reads and the text export ----

void ReadTableRows(data::BaseFObj& table, int32_t from, int32_t count, std::string& bytes) {
  const int32_t length = table.record_length();
  if (!table.IsOpen() || data::ErrorPending() || count <= 0 || from < 0 || from > table.LastRecord) {
    bytes.clear();
    return;
  }
  count = std::min(count, table.LastRecord - from + 1);
  // The read fills every byte: a buffer of the size already (the blocks of a
  // table read one after another) is not blanked first.
  bytes.resize(static_cast<std::size_t>(count) * length);
  if (!ReadRowsInto(table, from, count, bytes.data())) bytes.clear();
}

bool TextExport::Open(const std::string& fileName, const std::string& tableName) {
  file_name_ = fileName;
  table_name_ = tableName;
  attr_ = data::NormalAttributes;
  text_.clear();
  data::AssignTextKeepAttr(file_, fileName, attr_);
  ok_ = file_.Writer.create(fileName);
  if (!ok_) data::FatalError(data::kErrWriteFile, table_name_);
  open_ = ok_;
  return ok_;
}

void TextExport::Line(std::string_view record) {
  if (!open_) return;
  text_.append(record.data(), LengthWithoutBlanks(record));
  text_ += "\r\n";
  if (text_.size() >= static_cast<std::size_t>(kBlock)) Flush();
}

void TextExport::Flush() {
  if (ok_ && !text_.empty()) ok_ = file_.Writer.write(text_);
  text_.clear();
}

void TextExport::Close() {
  if (!open_) return;
  open_ = false;
  Flush();
  const bool closed = file_.Writer.close();
  platform::set_file_attributes(file_name_, attr_);
  if (!ok_ || !closed) data::FatalError(data::kErrWriteFile, table_name_);
}

void ExportRecordsText(data::BaseFObj& table, const std::string& fileName) {
  if (!table.IsOpen() || data::ErrorPending()) return;
  TextExport text;
  if (!text.Open(fileName, table.TableName)) return;
  ForEachTableRow(table, 1, table.LastRecord, [&](int32_t, std::string_view record) {
    text.Line(record);
    return text.Ok();
  });
  text.Close();
}

}  // namespace orvel::admin
