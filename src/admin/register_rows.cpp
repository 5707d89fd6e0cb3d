#include "admin/register_rows.h"

#include <algorithm>

#include "data/errors.h"
#include "data/register_layouts.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::admin {

namespace {

// Rows are read and written in blocks of about this many bytes.
constexpr int32_t kBlock = 1 << 18;
// Blocks of a period register kept for reads behind the furthest one read.
constexpr std::size_t kKeptChunks = 8;

std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

std::string_view record_cell_view(const data::FMTObj& layout, std::string_view record, int32_t col) {
  if (col < 1 || col > layout.ColumnCount) return {};
  const std::size_t offset = layout.Columns[col].Offset;
  if (offset >= record.size()) return {};
  std::string_view cell = record.substr(offset, layout.Columns[col].Width);
  const std::size_t end = cell.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : cell.substr(0, end + 1);
}

std::string record_cell(const data::FMTObj& layout, std::string_view record, int32_t col) {
  return std::string(record_cell_view(layout, record, col));
}

double cell_number(const data::FMTObj& layout, std::string_view record, int32_t col) {
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(record_cell(layout, record, col), x, code);
  return code == 0 ? x : 0.0;
}

void put_record_cell(const data::FMTObj& layout, std::string& record, int32_t col, const std::string& text) {
  if (col < 1 || col > layout.ColumnCount) return;
  if (record.size() < static_cast<std::size_t>(layout.RecordLength))
    record.resize(static_cast<std::size_t>(layout.RecordLength), ' ');
  const std::size_t width = layout.Columns[col].Width;
  std::string cell = text.substr(0, width);
  cell.resize(width, ' ');
  record.replace(layout.Columns[col].Offset, width, cell);
}

void register_layout(data::RegisterKind kind, data::FMTObj& layout) {
  layout = data::FMTObj{};
  data::CreateTableFromWidthStr(layout, data::RegisterWidths(kind));
}

void register_header_records(data::RegisterKind kind, std::string& titles, std::string& rule) {
  titles.clear();
  rule.clear();
  const std::string scratch = "REPORTS\\HEADER_" + data::IntToShortStr(kind) + ".TLK";
  data::VDiskCreateTableFromWidthStr(scratch, data::RegisterWidths(kind));
  data::VTableObj* table = nullptr;
  int32_t index = -1;
  data::VDiskFind(scratch, table, index);
  if (table && table->InitHeader(data::RegisterTitles(kind), 1)) {
    table->GetRowText(1, titles);
    table->GetRowText(2, rule);
  }
  data::VDiskCloseTable(scratch);
}

// ---- PeriodRows ----

PeriodRows::PeriodRows(data::RegisterKind kind) : kind_(kind) {
  register_layout(kind, layout_);
  length_ = layout_.RecordLength;
  header_[0].assign(static_cast<std::size_t>(length_), ' ');
  register_header_records(kind, header_[1], header_[2]);
  header_[1].resize(static_cast<std::size_t>(length_), ' ');
  header_[2].resize(static_cast<std::size_t>(length_), ' ');
}

bool PeriodRows::add_file(const std::string& name) {
  auto table = std::make_unique<data::BaseFObj>();
  if (!table->Open(name)) return false;
  if (table->record_length() != length_) {
    data::FatalError(data::kErrBadFormat, data::TempReportName(kind_));
    return false;
  }
  const int32_t rows = std::max(0, table->LastRecord - 2);
  if (rows == 0) return true;
  files_.push_back(File{std::move(table), last_ + 1, rows});
  last_ += rows;
  return true;
}

void PeriodRows::load_chunk(int64_t id, std::string& bytes) {
  const int32_t per = std::max<int32_t>(1, kBlock / std::max(1, length_));
  const int64_t from = 3 + id * per;
  const int64_t to = std::min<int64_t>(from + per - 1, last_);
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>((to - from + 1) * length_));
  std::string part;
  for (int64_t r = from; r <= to && !data::ErrorPending();) {
    auto f = std::upper_bound(files_.begin(), files_.end(), r,
                              [](int64_t row, const File& file) { return row < file.first; });
    --f;
    const int32_t record = static_cast<int32_t>(r - f->first) + 3;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(to - r + 1, f->rows - (record - 3)));
    read_table_rows(*f->table, record, n, part);
    if (part.empty()) break;
    bytes += part;
    r += n;
  }
}

std::string_view PeriodRows::row(int32_t r) {
  if (r < 3 || r > last_) {
    if (r >= 0 && r <= 2) return header_[r];
    current_.assign(static_cast<std::size_t>(length_), ' ');
    return current_;
  }
  const int32_t per = std::max<int32_t>(1, kBlock / std::max(1, length_));
  const int64_t id = (r - 3) / per;
  auto it = std::find_if(chunks_.begin(), chunks_.end(), [id](const Chunk& c) { return c.id == id; });
  if (it == chunks_.end()) {
    if (chunks_.size() >= kKeptChunks) chunks_.pop_back();
    chunks_.push_front(Chunk{id, {}});
    load_chunk(id, chunks_.front().bytes);
    it = chunks_.begin();
  } else if (it != chunks_.begin()) {
    chunks_.splice(chunks_.begin(), chunks_, it);
    it = chunks_.begin();
  }
  const std::size_t offset = static_cast<std::size_t>((r - 3) % per) * static_cast<std::size_t>(length_);
  if (offset + static_cast<std::size_t>(length_) > it->bytes.size()) {
    current_.assign(static_cast<std::size_t>(length_), ' ');
    return current_;
  }
  return std::string_view(it->bytes).substr(offset, static_cast<std::size_t>(length_));
}

int32_t PeriodRows::first_key_row(const std::string& key) {
  const std::string wanted = data::UpperCaseStr(key);
  if (auto it = first_rows_.find(wanted); it != first_rows_.end()) return it->second;
  while (indexed_ < last_ && !data::ErrorPending()) {
    ++indexed_;
    const std::string_view cell = cell_view(indexed_, 1);
    // The rows of one document follow one another: a key like the row
    // before's is indexed already, at an earlier row.
    if (indexed_ > 1 && cell == previous_) continue;
    previous_.assign(cell);
    const bool plain = std::none_of(previous_.begin(), previous_.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
    const auto [it, inserted] = first_rows_.try_emplace(plain ? previous_ : data::UpperCaseStr(previous_), indexed_);
    if (inserted && it->first == wanted) return indexed_;
  }
  return 0;
}

// ---- CopyTable ----

bool CopyTable::open(const std::string& name) {
  close();
  total = 0;
  return table_.Open(name);
}

void CopyTable::append(std::string_view record) {
  const std::size_t length = static_cast<std::size_t>(table_.record_length());
  const std::size_t n = std::min(length, record.size());
  pending_.append(record.data(), n);
  pending_.append(length - n, ' ');
  if (++pending_rows_ * static_cast<std::size_t>(table_.record_length()) >= static_cast<std::size_t>(kBlock))
    flush();
}

void CopyTable::flush() {
  if (pending_rows_ == 0 || !table_.IsOpen()) return;
  if (!data::ErrorPending())
    table_.WriteBlock(table_.LastRecord + 1, static_cast<int32_t>(pending_rows_), pending_);
  pending_.clear();
  pending_rows_ = 0;
}

void CopyTable::close() {
  flush();
  table_.Close();
}

// ---- Block reads and the text export ----

void read_table_rows(data::BaseFObj& table, int32_t from, int32_t count, std::string& bytes) {
  bytes.clear();
  const int32_t length = table.record_length();
  if (!table.IsOpen() || data::ErrorPending() || count <= 0 || from < 0 || from > table.LastRecord) return;
  count = std::min(count, table.LastRecord - from + 1);
  bytes.resize(static_cast<std::size_t>(count) * length);
  const int64_t want = static_cast<int64_t>(count) * length;
  if (table.DataFile.File.read_at(static_cast<int64_t>(from) * length, bytes.data(), want) != want) {
    bytes.clear();
    data::FatalError(data::kErrFileRead, table.TableName);
    return;
  }
  if (table.IsScrambled())
    for (int32_t i = 0; i < count; ++i)
      data::ScrambleBuffer(bytes.data() + static_cast<std::size_t>(i) * length, length, length, -1,
                           static_cast<int64_t>(from) + i);
}

void export_table_text(data::BaseFObj& table, const std::string& fileName) {
  if (!table.IsOpen() || data::ErrorPending()) return;
  data::BoundTextFile f;
  int32_t attr = data::NormalAttributes;
  data::AssignTextKeepAttr(f, fileName, attr);
  if (!f.Writer.create(fileName)) {
    data::FatalError(data::kErrWriteFile, table.TableName);
    return;
  }
  bool ok = true;
  std::string text;
  for_each_table_row(table, 1, table.LastRecord, [&](int32_t, const std::string& record) {
    text += trim_right_blanks(record);
    text += "\r\n";
    if (text.size() >= static_cast<std::size_t>(kBlock)) {
      ok = f.Writer.write(text);
      text.clear();
    }
    return ok;
  });
  if (ok && !text.empty()) ok = f.Writer.write(text);
  const bool closed = f.Writer.close();
  platform::set_file_attributes(fileName, attr);
  if (!ok || !closed) data::FatalError(data::kErrWriteFile, table.TableName);
}

}  // namespace orvel::admin
