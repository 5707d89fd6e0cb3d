#include "data/register_day_index.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace orvel::data {

namespace {

constexpr uint32_t kMagic = 0x58495244;  // "DRIX"
constexpr uint32_t kVersion = 3;
// The records scanned in one read.
constexpr int32_t kScanBytes = 1 << 18;
// An index brought up to date gets a segment once it has gained this many
// records: a reader after a few new rows scans them rather than writing.
constexpr int32_t kSaveRecords = 2048;
// An index of this many segments is written whole when it grows again: each
// segment is merged into the runs on every load.
constexpr int32_t kMaxSegments = 8;
// The most bytes of scanned records given to the caller.
constexpr int64_t kKeptBytes = int64_t{4} << 20;

// The file's header, its hash over the fields before it.
struct Header {
  uint32_t magic = kMagic;
  uint32_t version = kVersion;
  uint32_t tag = 0;
  int32_t record_length = 0;
  uint64_t first_hash = 0;  // record 1 as stored
  uint64_t check = 0;
};
static_assert(sizeof(Header) == 32);

// A segment: this head, its runs sorted, and the hash of both after them.
struct SegmentHead {
  int32_t from = 0;  // the records from .. to
  int32_t to = 0;
  uint32_t run_count = 0;
  uint32_t unused = 0;
  uint64_t last_hash = 0;  // record `to` as stored
};
static_assert(sizeof(SegmentHead) == 24 && sizeof(RecordRun) == 16);

constexpr std::size_t kCheckBytes = sizeof(uint64_t);

// The hash of a record as stored; 0 with ok false when it cannot be read.
uint64_t stored_record_hash(BaseFObj& table, int32_t row, bool& ok) {
  const int64_t length = table.record_length();
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ok = table.DataFile.File.read_at(row * length, bytes.data(), length) == length;
  return ok ? HashBytes(bytes) : 0;
}

// An object, not a function, so that the sorts and merges take it inline.
constexpr auto run_before = [](const RecordRun& a, const RecordRun& b) {
  return a.key != b.key ? a.key < b.key : a.first < b.first;
};

// The hash a segment is checked by: four words at a time in four lanes, so
// a segment of many runs is hashed in about a quarter of the time of one
// lane, the lanes and the last bytes then hashed together.
uint64_t segment_hash(std::string_view bytes) {
  uint64_t lanes[4] = {bytes.size(), 0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull};
  std::size_t i = 0;
  for (; i + sizeof lanes <= bytes.size(); i += sizeof lanes) {
    for (std::size_t j = 0; j < 4; ++j) {
      uint64_t w = 0;
      std::memcpy(&w, bytes.data() + i + j * 8, 8);
      lanes[j] = (lanes[j] ^ w) * 0xbf58476d1ce4e5b9ull;
      lanes[j] ^= lanes[j] >> 31;
    }
  }
  char last[2 * sizeof lanes];
  std::memcpy(last, lanes, sizeof lanes);
  std::memcpy(last + sizeof lanes, bytes.data() + i, bytes.size() - i);
  return HashBytes(std::string_view(last, sizeof lanes + bytes.size() - i));
}

uint64_t header_check(const Header& h) {
  return HashBytes(std::string_view(reinterpret_cast<const char*>(&h), offsetof(Header, check)));
}

// Appends the segment of the runs of records from .. to (record to's hash
// last_hash) to bytes.
void put_segment(std::string& bytes, const std::vector<RecordRun>& runs, int32_t from, int32_t to,
                 uint64_t last_hash) {
  SegmentHead head;
  head.from = from;
  head.to = to;
  head.run_count = static_cast<uint32_t>(runs.size());
  head.last_hash = last_hash;
  const std::size_t at = bytes.size();
  bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
  if (!runs.empty()) bytes.append(reinterpret_cast<const char*>(runs.data()), runs.size() * sizeof(RecordRun));
  const uint64_t check = segment_hash(std::string_view(bytes).substr(at));
  bytes.append(reinterpret_cast<const char*>(&check), sizeof check);
}

}  // namespace

std::string RecordRunIndexName(const std::string& dataName, uint32_t tag) {
  const std::size_t dot = dataName.find_last_of('.');
  const std::size_t slash = dataName.find_last_of("\\/");
  const std::string stem =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? dataName : dataName.substr(0, dot);
  return stem + (tag >> 24 == kSaleKeyFamily ? ".KIX" : ".DIX");
}

void DropRecordRunIndex(const std::string& dataName) {
  if (!InFolder(dataName, RegsDirName)) return;
  // A missing index is the usual case; no failure matters here.
  platform::delete_file(RecordRunIndexName(dataName, 0));
  platform::delete_file(RecordRunIndexName(dataName, kSaleKeyFamily << 24));
}

void RecordRunIndex::add(std::vector<RecordRun>& fresh, int32_t to) {
  if (covered_ > 0) {
    // The one run that starts at record N + 1 goes on from record N when the
    // run that ends there has its key.
    const auto first = std::find_if(fresh.begin(), fresh.end(),
                                    [&](const RecordRun& r) { return r.first == covered_ + 1; });
    if (first != fresh.end()) {
      const auto keyed = std::equal_range(runs_.begin(), runs_.end(), *first,
                                          [](const RecordRun& a, const RecordRun& b) { return a.key < b.key; });
      const auto ending =
          std::find_if(keyed.first, keyed.second, [&](const RecordRun& r) { return r.last == covered_; });
      if (ending != keyed.second) {
        ending->last = first->last;
        fresh.erase(first);
      }
    }
  }
  covered_ = to;
  if (runs_.empty()) {
    runs_.swap(fresh);
    return;
  }
  const std::size_t old = runs_.size();
  runs_.insert(runs_.end(), fresh.begin(), fresh.end());
  std::inplace_merge(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(old), runs_.end(), run_before);
}

bool RecordRunIndex::load(platform::RecordFile& file, BaseFObj& table, uint32_t tag) {
  const int64_t size = file.size();
  if (size < static_cast<int64_t>(sizeof(Header)) || size > (int64_t{1} << 32)) return false;
  // Read over whole, so not blanked first.
  const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
  if (file.read_at(0, buffer.get(), size) != size) return false;
  const std::string_view bytes(buffer.get(), static_cast<std::size_t>(size));
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.magic != kMagic || h.version != kVersion || h.tag != tag || h.record_length != table.record_length() ||
      h.check != header_check(h))
    return false;
  std::size_t at = sizeof h;
  uint64_t last_hash = 0;
  std::vector<RecordRun> fresh;
  while (at < bytes.size()) {
    SegmentHead s;
    if (bytes.size() - at < sizeof s + kCheckBytes) return false;
    std::memcpy(&s, bytes.data() + at, sizeof s);
    const std::size_t runs_bytes = static_cast<std::size_t>(s.run_count) * sizeof(RecordRun);
    if (s.from != covered_ + 1 || s.to < s.from || s.to > table.LastRecord ||
        bytes.size() - at - sizeof s - kCheckBytes < runs_bytes)
      return false;
    const std::size_t end = at + sizeof s + runs_bytes;
    uint64_t check = 0;
    std::memcpy(&check, bytes.data() + end, sizeof check);
    if (segment_hash(bytes.substr(at, end - at)) != check) return false;
    fresh.resize(s.run_count);
    if (s.run_count > 0) std::memcpy(fresh.data(), bytes.data() + at + sizeof s, runs_bytes);
    // The runs cover records from .. to, in key order.
    int64_t records = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      const RecordRun& r = fresh[i];
      if (r.first < s.from || r.last < r.first || r.last > s.to || (i > 0 && !run_before(fresh[i - 1], r)))
        return false;
      records += r.last - r.first + 1;
    }
    if (records != s.to - s.from + 1) return false;
    add(fresh, s.to);
    last_hash = s.last_hash;
    at = end + kCheckBytes;
    ++segments_;
  }
  if (covered_ > 0) {
    bool ok1 = false, ok2 = false;
    if (stored_record_hash(table, 1, ok1) != h.first_hash || !ok1) return false;
    if (stored_record_hash(table, covered_, ok2) != last_hash || !ok2) return false;
  }
  file_size_ = size;
  return true;
}

bool RecordRunIndex::scan(BaseFObj& table, const RecordKeyFn& keyOf, std::vector<RecordRun>& fresh,
                          ScannedRecords* scanned) const {
  const int32_t length = table.record_length();
  const int32_t last = table.LastRecord;
  int32_t per = std::max(1, kScanBytes / std::max(1, length));
  fresh.clear();
  // Records kept for the caller are read in one piece into its buffer.
  const bool keep = scanned && static_cast<int64_t>(last - covered_) * length <= kKeptBytes;
  if (keep) {
    scanned->first = covered_ + 1;
    scanned->count = last - covered_;
    per = std::max(1, scanned->count);
  }
  per = std::min(per, std::max(1, last - covered_));
  // Each read fills the records it reads whole: the buffer is not blanked.
  std::unique_ptr<char[]> own;
  std::unique_ptr<char[]>& buffer = keep ? scanned->bytes : own;
  if (last > covered_) buffer.reset(new char[static_cast<std::size_t>(per) * static_cast<std::size_t>(length)]);
  char* const bytes = buffer.get();
  for (int32_t r = covered_ + 1; r <= last;) {
    const int32_t n = std::min(per, last - r + 1);
    const int64_t want = static_cast<int64_t>(n) * length;
    if (table.DataFile.File.read_at(static_cast<int64_t>(r) * length, bytes, want) != want) return false;
    if (table.IsScrambled()) ScrambleBuffer(bytes, length, want, -1, r);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t row = r + i;
      const uint64_t key =
          keyOf(std::string_view(bytes + static_cast<std::size_t>(i) * length, static_cast<std::size_t>(length)));
      if (!fresh.empty() && fresh.back().key == key && fresh.back().last == row - 1)
        fresh.back().last = row;
      else
        fresh.push_back(RecordRun{key, row, row});
    }
    r += n;
  }
  std::sort(fresh.begin(), fresh.end(), run_before);
  return true;
}

void RecordRunIndex::save(const std::string& path, BaseFObj& table, uint32_t tag) const {
  Header h;
  h.tag = tag;
  h.record_length = table.record_length();
  bool ok = true;
  uint64_t last_hash = 0;
  if (covered_ > 0) {
    h.first_hash = stored_record_hash(table, 1, ok);
    if (ok) last_hash = stored_record_hash(table, covered_, ok);
  }
  if (!ok) return;
  h.check = header_check(h);
  std::string bytes;
  bytes.reserve(sizeof h + sizeof(SegmentHead) + runs_.size() * sizeof(RecordRun) + kCheckBytes);
  bytes.append(reinterpret_cast<const char*>(&h), sizeof h);
  if (covered_ > 0) put_segment(bytes, runs_, 1, covered_, last_hash);
  // Written whole under a name of its own and renamed, so a reader finds the
  // old index or the new one; a lost index is only made again.
  const std::string temp = path + ".~" + std::to_string(platform::current_process_id()) + ".0";
  platform::RecordFile f;
  bool written = f.create(temp) && f.write_at(0, bytes.data(), static_cast<int64_t>(bytes.size()));
  written = f.close() && written;
  if (!written || !platform::rename_file(temp, path)) platform::delete_file(temp);
}

void RecordRunIndex::append(platform::RecordFile& file, BaseFObj& table, const std::vector<RecordRun>& fresh,
                            int32_t from) const {
  // Another reader that wrote the file since it was loaded leaves it as it is.
  if (file.size() != file_size_) return;
  bool ok = false;
  const uint64_t last_hash = stored_record_hash(table, covered_, ok);
  if (!ok) return;
  std::string bytes;
  put_segment(bytes, fresh, from, covered_, last_hash);
  // A write cut short leaves a segment its hash finds spoilt.
  file.write_at(file_size_, bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool RecordRunIndex::update(BaseFObj& table, uint32_t tag, const RecordKeyFn& keyOf, ScannedRecords* scanned) {
  if (scanned) *scanned = ScannedRecords{};
  runs_.clear();
  covered_ = 0;
  file_size_ = 0;
  segments_ = 0;
  if (!table.IsOpen() || table.record_length() <= 0) return false;
  const std::string path = RecordRunIndexName(table.TableName, tag);
  // Opened to be written, so a segment goes to the file that was read; read
  // only where it cannot be written.
  platform::RecordFile file;
  const bool writable = file.open_existing(path);
  const bool loaded = (writable || file.open_read_only(path)) && load(file, table, tag);
  if (!loaded) {
    runs_.clear();
    covered_ = 0;
    segments_ = 0;
  }
  if (covered_ == table.LastRecord && loaded) return true;
  const int32_t from = covered_ + 1;
  std::vector<RecordRun> fresh;
  if (!scan(table, keyOf, fresh, scanned)) {
    // The records cannot be read: no index; the caller reads them all.
    if (scanned) *scanned = ScannedRecords{};
    runs_.clear();
    covered_ = 0;
    return false;
  }
  // The segment as written: add may join its first run to record N's.
  std::vector<RecordRun> segment;
  const bool grown = loaded && table.LastRecord - covered_ >= kSaveRecords && writable && segments_ < kMaxSegments;
  if (grown) segment = fresh;
  const bool many = loaded && table.LastRecord - covered_ >= kSaveRecords && !grown;
  add(fresh, table.LastRecord);
  if (grown) {
    append(file, table, segment, from);
  } else if (!loaded || many) {
    file.close();
    save(path, table, tag);
  }
  return true;
}

std::vector<RecordRun> RecordRunIndex::RunsBetween(uint64_t lo, uint64_t hi) const {
  std::vector<RecordRun> out;
  auto it = std::lower_bound(runs_.begin(), runs_.end(), lo,
                             [](const RecordRun& r, uint64_t key) { return r.key < key; });
  for (; it != runs_.end() && it->key <= hi && it->key != kUnknownRunKey; ++it) out.push_back(*it);
  auto unknown = std::lower_bound(runs_.begin(), runs_.end(), kUnknownRunKey,
                                  [](const RecordRun& r, uint64_t key) { return r.key < key; });
  out.insert(out.end(), unknown, runs_.end());
  return out;
}

}  // namespace orvel::data
