#include "data/vdisk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/register_day_index.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_status.h"
#include "platform/files.h"

namespace orvel::data {

std::unique_ptr<VTableStack> VDiskDirectory;
std::unique_ptr<VTableStack> VDiskOpenChain;
VTableObj* CurrentVTable = nullptr;

namespace {

void ensure_store() {
  if (!VDiskDirectory || !VDiskOpenChain) VDiskInit();
}

void free_stack(std::unique_ptr<VTableStack>& s) {
  if (!s) return;
  s->FreeItems();
  s->Done();
  s.reset();
}

// The definition entry of the table registry for the name, or nullptr.
TableDefRec* table_definition(const std::string& name) {
  if (!TableRegistry) return nullptr;
  const int32_t index = FindDef(*TableRegistry, name);
  return index > 0 ? &TableRegistry->Entries[index] : nullptr;
}

std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Record row as stored, unscrambled; empty outside 0 .. last.
std::string plain_record(const VTableObj& t, int32_t row) {
  const int64_t rl = t.record_length();
  if (rl <= 0 || row < 0 || row > t.LastRecord) return {};
  const int64_t at = rl * row;
  if (at + rl > t.File.Size) return {};
  std::string rec = t.File.Data.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(rl));
  if (t.IsScrambled()) ScrambleBuffer(rec.data(), rl, rl, -1, row);
  return rec;
}

// A table name that stays inside the folder it is written under.
bool is_safe_relative_name(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == ".." || (part.empty() && end < name.size())) return false;
    start = end + 1;
  }
  return true;
}

enum class MatchMode { kExact, kPrefix, kPrefix2 };

bool find_row(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
              std::string& text, MatchMode mode) {
  row = 0;
  text.clear();
  VTableObj* t = CurrentVTable;
  if (!t || ErrorPending()) return false;
  const std::string wanted = UpperCaseStr(value);
  std::string cell;
  for (int32_t r = 1; r <= t->LastRecord && !ErrorPending(); ++r) {
    t->GetCell(r, keyCol, cell);
    if (ErrorPending()) break;
    const std::string key = UpperCaseStr(cell);
    bool match = false;
    switch (mode) {
      case MatchMode::kExact: match = key == wanted; break;
      case MatchMode::kPrefix: match = key.compare(0, wanted.size(), wanted) == 0 && key.size() >= wanted.size(); break;
      case MatchMode::kPrefix2: match = wanted.size() >= key.size() && wanted.compare(0, key.size(), key) == 0; break;
    }
    if (match) {
      t->ExtractCell(t->Buffer, resultCol, text);
      if (ErrorPending()) {
        text.clear();
        return false;
      }
      row = r;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- VTableStack ----
// The items are read and written here directly (not through GetItem), so the
// store can still be freed while an error is pending.

VTableStack::~VTableStack() { FreeItems(); }

VTableObj* VTableStack::At(int32_t i) const {
  if (i < 0 || i > Top) return nullptr;
  VTableObj* p = nullptr;
  std::memcpy(&p, Data.data() + static_cast<std::size_t>(i) * sizeof(p), sizeof(p));
  return p;
}

void VTableStack::Replace(int32_t i, std::unique_ptr<VTableObj> table) {
  if (i < 0 || i > Top) return;
  std::unique_ptr<VTableObj> old(At(i));
  VTableObj* p = table.release();
  std::memcpy(Data.data() + static_cast<std::size_t>(i) * sizeof(p), &p, sizeof(p));
}

bool VTableStack::PushOwned(std::unique_ptr<VTableObj> table) {
  VTableObj* p = table.get();
  const int32_t before = Top;
  Push(&p);
  if (Top == before) return false;
  table.release();
  return true;
}

std::unique_ptr<VTableObj> VTableStack::PopOwned() {
  VTableObj* p = nullptr;
  const int32_t before = Top;
  Pop(&p);
  return Top < before ? std::unique_ptr<VTableObj>(p) : nullptr;
}

void VTableStack::FreeAt(int32_t i) {
  if (i < 0 || i > Top) return;
  delete At(i);
  VTableObj* none = nullptr;
  std::memcpy(Data.data() + static_cast<std::size_t>(i) * sizeof(none), &none, sizeof(none));
  RemoveAt(i);
}

void VTableStack::FreeItems() {
  for (int32_t i = 0; i <= Top; ++i) delete At(i);
  if (!Data.empty()) std::fill(Data.begin(), Data.end(), 0);
  Top = -1;
  Empty = true;
  Full = false;
}

// ---- VByteFObj ----

void VByteFObj::SetSize(int32_t n) {
  if (ErrorPending()) return;
  if (n < 0 || n > kMaxMemoryFileSize) {
    FatalError(kErrMemoryResize, Name);
    return;
  }
  Data.resize(static_cast<std::size_t>(n));
  if (n == 0) Data.shrink_to_fit();
  Size = n;
}

void VByteFObj::Write(const void* bytes, int32_t n) {
  if (ErrorPending() || n <= 0) return;
  const int64_t end = static_cast<int64_t>(Position) + n;
  if (Position < 0 || end > kMaxMemoryFileSize) {
    FatalError(kErrMemoryWrite, Name);
    return;
  }
  if (end > Size) {
    Data.resize(static_cast<std::size_t>(end));
    Size = static_cast<int32_t>(end);
  }
  std::memcpy(Data.data() + Position, bytes, static_cast<std::size_t>(n));
  Position = static_cast<int32_t>(end);
}

void VByteFObj::Read(void* bytes, int32_t n) {
  if (ErrorPending()) return;
  const int64_t end = static_cast<int64_t>(Position) + n;
  if (n < 0 || Position < 0 || end > Size) {
    FatalError(kErrMemoryRead, Name);
    return;
  }
  if (n > 0) std::memcpy(bytes, Data.data() + Position, static_cast<std::size_t>(n));
  Position = static_cast<int32_t>(end);
}

void VByteFObj::ReadLn(std::string& line) {
  line.clear();
  if (ErrorPending() || Position < 0) return;
  while (Position < Size && line.size() < kShortStringMax) {
    const char c = Data[static_cast<std::size_t>(Position++)];
    if (c == '\r') {
      if (Position < Size && (Data[Position] == '\n' || Data[Position] == '\r')) {
        ++Position;
        return;
      }
      continue;
    }
    if (c == '\n') continue;
    line += c;
  }
}

void VByteFObj::LoadFromFile(const std::string& fileName) {
  if (ErrorPending()) return;
  BoundFile f;
  int32_t attr = NormalAttributes;
  AssignFileKeepAttr(f, fileName, attr);
  if (!f.File.open_read_only(fileName)) {
    if (platform::file_exists(fileName)) platform::set_file_attributes(fileName, attr);
    FatalError(kErrFileRead, fileName);
    return;
  }
  Name = CutStr(fileName);
  const int64_t file_size = f.File.size();
  bool ok = file_size >= 0;
  if (ok) {
    SetSize(static_cast<int32_t>(std::min<int64_t>(file_size, kMaxMemoryFileSize)));
    Position = 0;
    char block[kMemoryFileBlock];
    int64_t offset = 0;
    while (!ErrorPending()) {
      const int64_t got = f.File.read_at(offset, block, kMemoryFileBlock);
      if (got < 0) ok = false;
      if (got <= 0) break;
      Write(block, static_cast<int32_t>(got));
      offset += got;
    }
    // A file that shrank while it was read keeps what was read.
    if (ok && !ErrorPending() && Position < Size) SetSize(Position);
    Position = 0;
  }
  const bool closed = CloseFileSetAttr(f, attr);
  if (ErrorPending()) return;
  if (!ok || !closed) FatalError(kErrFileRead, fileName);
}

// ---- VFileObj ----

void VFileObj::SetRecordSize(int32_t n) {
  RecordSize = n > 0 ? n : 0;
  UpdateRecordCount();
}

void VFileObj::UpdateRecordCount() { RecordCount = RecordSize > 0 ? Size / RecordSize : 0; }

void VFileObj::SeekRecord(int32_t n) {
  if (ErrorPending()) return;
  if (n < 0 || n > RecordCount) {
    FatalError(kErrSeekUnderBottom, Name);
    return;
  }
  CurrentRecord = n;
  Position = n * RecordSize;
}

void VFileObj::WriteRecords(const void* bytes, int32_t k) {
  if (ErrorPending() || k <= 0) return;
  const int64_t n = static_cast<int64_t>(k) * RecordSize;
  Position = CurrentRecord * RecordSize;
  if (Position + n > kMaxMemoryFileSize) {
    FatalError(kErrMemoryWrite, Name);
    return;
  }
  Write(bytes, static_cast<int32_t>(n));
  if (ErrorPending()) return;
  CurrentRecord += k;
  UpdateRecordCount();
}

void VFileObj::ReadRecords(void* bytes, int32_t k) {
  if (ErrorPending() || k <= 0) return;
  const int64_t n = static_cast<int64_t>(k) * RecordSize;
  Position = CurrentRecord * RecordSize;
  if (Position + n > Size) {
    FatalError(kErrMemoryRead, Name);
    return;
  }
  Read(bytes, static_cast<int32_t>(n));
  if (!ErrorPending()) CurrentRecord += k;
}

// ---- VFMObj ----

bool VFMObj::LoadFormat(const std::string& name) {
  FMTObj fmt;
  const bool ok = fmt.LoadFormat(name);
  AssignLayout(fmt);
  Flags = fmt.Flags;
  return ok;
}

// ---- VTableObj ----

bool VTableObj::Load(const std::string& name) {
  if (ErrorPending()) return false;
  const std::string data_name = DataFileName(name);
  VFMObj format;
  if (!format.LoadFormat(data_name)) return false;
  if (!platform::file_exists(data_name)) {
    FatalError(kErrFileNotFound, data_name);
    return false;
  }
  VFileObj file;
  file.LoadFromFile(data_name);
  if (ErrorPending()) return false;
  // An empty or too short file of a defined table is refused; a last record
  // cut short is left out of the memory copy (and so of every later flush).
  int64_t tail = 0;
  if (const TableFileRefusal refused = DataFileSizeError(data_name, file.Size, format.RecordLength, tail)) {
    FatalError(refused.Code, refused.Context);
    return false;
  }
  if (tail > 0) file.SetSize(file.Size - static_cast<int32_t>(tail));
  file.SetRecordSize(format.RecordLength);

  Name = data_name;
  Format = format;
  Format.Flags |= kFlagOpen;
  File = std::move(file);
  Open = 1;
  LastRecord = File.RecordCount - 1;
  Buffer.assign(static_cast<std::size_t>(Format.RecordLength), ' ');
  File.CurrentRecord = std::min(1, File.RecordCount);
  File.Position = File.CurrentRecord * File.RecordSize;
  // So is one whose header records are not a table's.
  if (const TableFileRefusal refused =
          HeaderRecordsError(data_name, Format, LastRecord, plain_record(*this, 1), plain_record(*this, 2))) {
    FatalError(refused.Code, refused.Context);
    return false;
  }
  return true;
}

void VTableObj::CloneFrom(const VTableObj& source) {
  if (this == &source) return;
  Name = source.Name;
  Format = source.Format;
  File = source.File;
  LastRecord = source.LastRecord;
  Open = 1;
  Buffer.assign(static_cast<std::size_t>(std::max(0, Format.RecordLength)), ' ');
}

void VTableObj::Close() {
  File = VFileObj{};
  Buffer.clear();
  Buffer.shrink_to_fit();
  Format.Flags &= ~kFlagOpen;
  Open = 0;
  LastRecord = -1;
}

bool VTableObj::ReadRecord(int32_t row) {
  if (ErrorPending() || !Open) return false;
  const int32_t rl = record_length();
  if (rl <= 0) return false;
  File.SeekRecord(row);
  std::string rec(static_cast<std::size_t>(rl), ' ');
  File.ReadRecords(rec.data(), 1);
  if (ErrorPending()) return false;
  if (IsScrambled()) ScrambleBuffer(rec.data(), rl, rl, -1, row);
  Buffer = std::move(rec);
  return true;
}

bool VTableObj::WriteRecord(int32_t row) {
  if (ErrorPending() || !Open) return false;
  const int32_t rl = record_length();
  if (rl <= 0) return false;
  File.SeekRecord(row);
  if (ErrorPending()) return false;
  std::string rec = Buffer;
  rec.resize(static_cast<std::size_t>(rl), ' ');
  if (IsScrambled()) ScrambleBuffer(rec.data(), rl, rl, 1, row);
  File.WriteRecords(rec.data(), 1);
  LastRecord = File.RecordCount - 1;
  return !ErrorPending();
}

bool VTableObj::TruncateAt(int32_t row) {
  if (ErrorPending() || !Open) return false;
  if (row < 0 || row > File.RecordCount) {
    FatalError(kErrSeekUnderBottom, Name);
    return false;
  }
  File.SetSize(row * File.RecordSize);
  if (ErrorPending()) return false;
  File.UpdateRecordCount();
  LastRecord = File.RecordCount - 1;
  if (File.CurrentRecord > File.RecordCount) File.CurrentRecord = File.RecordCount;
  File.Position = File.CurrentRecord * File.RecordSize;
  return true;
}

void VTableObj::FillBuffer(char ch) {
  Buffer.assign(static_cast<std::size_t>(std::max(0, record_length())), ch);
}

namespace {

// Column col's place in a record of t; errors 8 and 12 with the table name.
bool cell_place(const VTableObj& t, int32_t col, int32_t& offset, int32_t& width) {
  if (col < 1 || col > t.column_count() || col > kMaxColumns) {
    FatalError(kErrColumnOutOfTable, t.Name);
    return false;
  }
  offset = t.Format.Columns[col].Offset;
  width = t.Format.Columns[col].Width;
  if (offset + width > t.record_length()) {
    FatalError(kErrCellOutOfTable, t.Name);
    return false;
  }
  return true;
}

}  // namespace

void VTableObj::PutCell(int32_t col, const std::string& text) {
  if (ErrorPending()) return;
  int32_t offset = 0, width = 0;
  if (!cell_place(*this, col, offset, width)) return;
  Buffer.resize(static_cast<std::size_t>(record_length()), ' ');
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
  std::memcpy(Buffer.data() + offset, text.data(), n);
  std::memset(Buffer.data() + offset + n, ' ', static_cast<std::size_t>(width) - n);
}

void VTableObj::ExtractCell(const std::string& buffer, int32_t col, std::string& text) const {
  text.clear();
  if (ErrorPending()) return;
  int32_t offset = 0, width = 0;
  if (!cell_place(*this, col, offset, width)) return;
  if (static_cast<std::size_t>(offset) < buffer.size())
    text = buffer.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
  text = CutStr(trim_right_blanks(std::move(text)));
}

void VTableObj::GetCell(int32_t row, int32_t col, std::string& text) {
  text.clear();
  if (ErrorPending()) return;
  int32_t offset = 0, width = 0;
  if (!cell_place(*this, col, offset, width)) return;
  if (ReadRecord(row)) ExtractCell(Buffer, col, text);
}

bool VTableObj::SetCell(int32_t row, int32_t col, const std::string& text) {
  if (ErrorPending()) return false;
  int32_t offset = 0, width = 0;
  if (!cell_place(*this, col, offset, width)) return false;
  if (!ReadRecord(row)) return false;
  PutCell(col, text);
  return WriteRecord(row);
}

void VTableObj::GetRowText(int32_t row, std::string& text) { text = plain_record(*this, row); }

bool VTableObj::InitHeader(const std::string& titles, int32_t row) {
  if (!TruncateAt(row)) return false;
  FillBuffer(' ');
  for (int32_t c = 1; c <= column_count() && !ErrorPending(); ++c) PutCell(c, NthField(titles, c, ','));
  if (!WriteRecord(row)) return false;
  FillBuffer('=');
  return WriteRecord(row + 1);
}

void VTableObj::WriteRowsToText(const std::string& fileName, int32_t lastColumn) {
  if (ErrorPending() || !Open) return;
  platform::TextFileWriter w;
  if (!w.create(fileName)) {
    FatalError(kErrWriteFile, fileName);
    return;
  }
  std::size_t cut = static_cast<std::size_t>(std::max(0, record_length()));
  if (lastColumn >= 1 && lastColumn <= column_count())
    cut = static_cast<std::size_t>(Format.Columns[lastColumn].Offset) + Format.Columns[lastColumn].Width;
  bool ok = true;
  for (int32_t row = 1; row <= LastRecord && ok; ++row)
    ok = w.write_line(trim_right_blanks(plain_record(*this, row).substr(0, cut)));
  const bool closed = w.close();
  platform::set_file_attributes(fileName, NormalAttributes);
  if (!ok || !closed) FatalError(kErrWriteFile, fileName);
}

// ---- Directory and working copies ----

void VDiskInit() {
  VDiskDone();
  VDiskDirectory = std::make_unique<VTableStack>();
  VDiskDirectory->Init(kVDiskCapacity, sizeof(VTableObj*));
  VDiskOpenChain = std::make_unique<VTableStack>();
  VDiskOpenChain->Init(kVDiskCapacity, sizeof(VTableObj*));
}

void VDiskDone() {
  free_stack(VDiskOpenChain);
  free_stack(VDiskDirectory);
  CurrentVTable = nullptr;
}

int32_t VDiskTableCount() { return VDiskDirectory ? VDiskDirectory->Count() : 0; }

VTableObj* VDiskTableAt(int32_t index) {
  if (!VDiskDirectory || index < 0 || index > VDiskDirectory->Top) return nullptr;
  return VDiskDirectory->At(index);
}

int32_t VDiskOpenCount() { return VDiskOpenChain ? VDiskOpenChain->Count() : 0; }

void VDiskFind(const std::string& name, VTableObj*& table, int32_t& index) {
  table = nullptr;
  index = -1;
  if (!VDiskDirectory) return;
  for (int32_t i = VDiskDirectory->Top; i >= 0; --i) {
    VTableObj* t = VDiskDirectory->At(i);
    if (t->Name == name) {
      table = t;
      index = i;
      return;
    }
  }
}

bool VDiskContains(const std::string& name) {
  VTableObj* t = nullptr;
  int32_t index = -1;
  VDiskFind(name, t, index);
  return t != nullptr;
}

bool MaskMatch(const std::string& name, const std::string& mask) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i >= mask.size() || mask[i] == '?') continue;
    if (UpCaseCp1251(name[i]) != UpCaseCp1251(mask[i])) return false;
  }
  return true;
}

bool VDiskFindByMask(const std::string& mask, const std::string& exclude, VTableObj*& table,
                     int32_t& number) {
  table = nullptr;
  number = -1;
  if (!VDiskDirectory) return false;
  for (int32_t i = VDiskDirectory->Top; i >= 0; --i) {
    VTableObj* t = VDiskDirectory->At(i);
    if (!exclude.empty() && t->Name.find(exclude) != std::string::npos) continue;
    if (!MaskMatch(t->Name, mask)) continue;
    table = t;
    int code = 0;
    int32_t n = 0;
    StrToIntTrim(CopyStr(t->Name, 2, 3), n, code);
    number = code == 0 ? n : 0;
    return true;
  }
  return false;
}

bool VDiskLoadTable(const std::string& name) {
  if (ErrorPending()) return false;
  ensure_store();
  // The load names the table with its .TLK name; an entry of that name is the
  // one to replace, so loading one table again never adds a second entry.
  VTableObj* existing = nullptr;
  int32_t index = -1;
  VDiskFind(DataFileName(name), existing, index);
  if (!existing && VDiskDirectory->Full) return false;
  auto table = std::make_unique<VTableObj>();
  if (!table->Load(name)) return false;
  if (TableDefRec* def = table_definition(table->Name)) def->OnVDisk = true;
  if (existing) {
    VDiskDirectory->Replace(index, std::move(table));
  } else {
    VDiskDirectory->PushOwned(std::move(table));
  }
  return !ErrorPending();
}

bool VDiskOpenTable(const std::string& name) {
  if (ErrorPending()) return false;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(name, table, index);
  if (!table) {
    if (!VDiskLoadTable(name)) return false;
    VDiskFind(name, table, index);
    if (!table) return false;
  }
  if (VDiskOpenChain->Full) {
    FatalError(kErrStackOver, name);
    return false;
  }
  auto copy = std::make_unique<VTableObj>();
  copy->CloneFrom(*table);
  VTableObj* current = copy.get();
  if (!VDiskOpenChain->PushOwned(std::move(copy))) return false;
  CurrentVTable = current;
  return true;
}

void VDiskPopCurrent() {
  if (ErrorPending()) return;
  ensure_store();
  if (VDiskOpenChain->Empty) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  std::unique_ptr<VTableObj> top = VDiskOpenChain->PopOwned();
  if (!top) return;
  VTableObj* entry = nullptr;
  int32_t index = -1;
  VDiskFind(top->Name, entry, index);
  // The working copy itself becomes the entry: the same content as a copy.
  // Without an entry its changes are dropped with it.
  if (entry) VDiskDirectory->Replace(index, std::move(top));
  CurrentVTable = VDiskOpenChain->Empty ? nullptr : VDiskOpenChain->At(VDiskOpenChain->Top);
}

void VDiskCloseTable(const std::string& name) {
  if (ErrorPending()) return;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(name, table, index);
  if (!table) return;
  if (TableDefRec* def = table_definition(name)) def->OnVDisk = false;
  VDiskDirectory->FreeAt(index);
}

bool VDiskCopyTable(const std::string& source, const std::string& target) {
  if (ErrorPending()) return false;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(source, table, index);
  if (!table) return false;
  if (VDiskDirectory->Full) {
    FatalError(kErrStackOver, target);
    return false;
  }
  auto copy = std::make_unique<VTableObj>();
  copy->CloneFrom(*table);
  copy->Name = CutStr(target);
  return VDiskDirectory->PushOwned(std::move(copy));
}

void VDiskCreateTable(const std::string& name, const WidthList& widths) {
  if (ErrorPending()) return;
  ensure_store();
  const std::string data_name = DataFileName(name);
  VFMObj format;
  int32_t offset = 0;
  for (std::size_t k = 0; k < widths.size() && widths[k] != 0; ++k) {
    const int32_t w = widths[k];
    if (offset + w > kMaxBuiltRecordLength || format.ColumnCount >= kMaxColumns) {
      FatalError(kErrTooWideTable, data_name);
      return;
    }
    ++format.ColumnCount;
    format.Columns[format.ColumnCount] = {static_cast<uint16_t>(w), static_cast<uint16_t>(offset)};
    offset += w;
  }
  if (format.ColumnCount == 0) {
    FatalError(kErrBadFormat, data_name);
    return;
  }
  format.RecordLength = offset;
  format.Flags = 0;

  VTableObj* existing = nullptr;
  int32_t index = -1;
  VDiskFind(data_name, existing, index);
  if (!existing && VDiskDirectory->Full) {
    FatalError(kErrStackOver, data_name);
    return;
  }
  auto table = std::make_unique<VTableObj>();
  table->Name = data_name;
  table->Format = format;
  table->File.Name = data_name;
  table->File.Data.assign(static_cast<std::size_t>(2 * offset), ' ');
  table->File.Size = 2 * offset;
  table->File.SetRecordSize(offset);
  table->Open = 1;
  table->LastRecord = 1;
  table->FillBuffer(' ');
  // A table created anew replaces the one of that name, so creating a scratch
  // table again and again never fills the directory.
  if (existing) {
    VDiskDirectory->Replace(index, std::move(table));
  } else {
    VDiskDirectory->PushOwned(std::move(table));
  }
}

void VDiskCreateTableFromWidthStr(const std::string& name, const std::string& text) {
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(text, widths, flags);
  VDiskCreateTable(name, widths);
}

// ---- Lookups ----

bool VDiskFindRowExact(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                       std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kExact);
}

bool VDiskFindRowPrefix(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                        std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kPrefix);
}

bool VDiskFindRowPrefix2(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                         std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kPrefix2);
}

bool VDiskLookup(const std::string& value, const std::string& table, int32_t keyCol,
                 int32_t resultCol, int32_t& row, std::string& text) {
  row = 0;
  text.clear();
  if (!VDiskOpenTable(table)) return false;
  const bool found = VDiskFindRowExact(value, keyCol, resultCol, row, text);
  VDiskPopCurrent();
  return found && !ErrorPending();
}

bool VDiskGetCell(const std::string& table, int32_t row, int32_t col, std::string& text) {
  text.clear();
  if (!VDiskOpenTable(table)) return false;
  CurrentVTable->GetCell(row, col, text);
  VDiskPopCurrent();
  return !ErrorPending();
}

bool VDiskSetCell(const std::string& table, int32_t row, int32_t col, const std::string& text) {
  if (!VDiskOpenTable(table)) return false;
  const bool ok = CurrentVTable->SetCell(row, col, text);
  VDiskPopCurrent();
  return ok && !ErrorPending();
}

// ---- Files ----

bool VDiskFlushTable(const VTableObj& table, const std::string& fileName, bool forceFormat,
                     platform::Privacy privacy) {
  if (ErrorPending()) return false;
  const std::string data_name = DataFileName(fileName);
  TableDefRec def;
  const bool has_def = definition_for_table(data_name, def);
  const int32_t attr = has_def && def.Protected ? ProtectedAttributes : NormalAttributes;
  if (TableFilePrivacy(table.Name) == platform::Privacy::kOwnerOnly) privacy = platform::Privacy::kOwnerOnly;

  // Each file is replaced whole (as the state file is), so a crash leaves the
  // old or the new one, never a file cut short.
  if (forceFormat || !(has_def && def.InternalFormat)) {
    const std::string format_name = FormatFileName(data_name);
    std::string text;
    for (int32_t c = 1; c <= table.column_count() && c <= kMaxColumns; ++c) {
      text += IntToShortStr(table.Format.Columns[c].Width);
      if (c == 1 && table.Format.Flags > 1) text += " ^" + IntToShortStr(table.Format.Flags & 65534);
      text += "\r\n";
    }
    if (!platform::write_file_atomic(format_name, text, platform::Durability::kDurable, privacy)) {
      FatalError(kErrWriteFile, format_name);
      return false;
    }
    platform::set_file_attributes(format_name, attr);
  }

  const int64_t bytes = std::min<int64_t>(
      static_cast<int64_t>(table.LastRecord + 1) * std::max(0, table.record_length()), table.File.Size);
  DropRecordRunIndex(data_name);
  if (!platform::write_file_atomic(data_name,
                                   table.File.Data.substr(0, static_cast<std::size_t>(std::max<int64_t>(bytes, 0))),
                                   platform::Durability::kDurable, privacy)) {
    FatalError(kErrWriteFile, data_name);
    return false;
  }
  platform::set_file_attributes(data_name, attr);
  return true;
}

void VDiskFlushAll(const std::string& folder) {
  if (ErrorPending() || !VDiskDirectory) return;
  std::string base = folder;
  while (!base.empty() && base.back() == '\\') base.pop_back();
  if (base.empty() || !platform::dir_exists(base)) return;
  for (int32_t i = 0; i <= VDiskDirectory->Top && !ErrorPending(); ++i) {
    const VTableObj& t = *VDiskDirectory->At(i);
    if (!is_safe_relative_name(t.Name)) continue;
    // Folders the name holds ("REPORTS\TEMP_UF.TLK") are made under base first.
    std::string path = base;
    std::size_t start = 0;
    for (std::size_t sep = t.Name.find_first_of("\\/"); sep != std::string::npos;
         sep = t.Name.find_first_of("\\/", start)) {
      path += '\\';
      path += t.Name.substr(start, sep - start);
      platform::make_dir(path);
      start = sep + 1;
    }
    VDiskFlushTable(t, base + "\\" + t.Name, true);
  }
}

void VDiskExportText(const VTableObj& table, const std::string& fileName, char separator) {
  if (ErrorPending()) return;
  const std::string context = table.Name + " - " + fileName;
  platform::TextFileWriter w;
  if (!w.create(fileName)) {
    FatalError(kErrWriteFile, context);
    return;
  }
  bool ok = true;
  std::string cell;
  for (int32_t row = 1; row <= table.LastRecord && ok && !ErrorPending(); ++row) {
    const std::string rec = plain_record(table, row);
    std::string line;
    for (int32_t c = 1; c <= table.column_count() && !ErrorPending(); ++c) {
      if (c > 1) line += separator;
      table.ExtractCell(rec, c, cell);
      line += cell;
    }
    // Each line with its line end fits 255 characters; the text gives way, so
    // a long row never loses the line end that separates it from the next.
    if (row < table.LastRecord) {
      line = CutStr(std::move(line), kShortStringMax - 2) + "\r\n";
    } else {
      line = CutStr(std::move(line));
    }
    ok = w.write(line);
  }
  const bool closed = w.close();
  platform::set_file_attributes(fileName, NormalAttributes);
  if (!ErrorPending() && (!ok || !closed)) FatalError(kErrWriteFile, context);
}

// ---- State file ----

namespace {

void put_i32(streamobj& s, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                        static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  s.Write(b, 4);
}

void put_u16(streamobj& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.Write(b, 2);
}

void put_text(streamobj& s, const std::string& text) {
  const std::string t = CutStr(text);
  const uint8_t n = static_cast<uint8_t>(t.size());
  s.Write(&n, 1);
  s.Write(t.data(), n);
}

void put_table(streamobj& s, const VTableObj& t) {
  const int32_t columns = std::clamp(t.Format.ColumnCount, 0, kMaxColumns);
  put_i32(s, t.Format.RecordLength);
  put_i32(s, columns);
  put_i32(s, t.Format.Flags);
  for (int32_t c = 1; c <= columns; ++c) {
    put_u16(s, t.Format.Columns[c].Width);
    put_u16(s, t.Format.Columns[c].Offset);
  }
  put_text(s, t.File.Name);
  put_i32(s, t.File.Position);
  put_i32(s, t.File.Size);
  s.Write(t.File.Data.data(), t.File.Size);
  put_i32(s, t.File.CurrentRecord);
  put_i32(s, t.File.RecordSize);
  put_i32(s, t.File.RecordCount);
  put_text(s, t.Name);
  put_i32(s, t.LastRecord);
}

// Reads the payload of a loaded state image; every read is checked against
// the bytes left, and every value against its limit.
class PayloadReader {
 public:
  explicit PayloadReader(const streamobj& s) : data_(s.Data), end_(static_cast<std::size_t>(s.Length)) {}

  bool i32(int32_t& v) {
    if (end_ - at_ < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(data_[at_ + i])) << (8 * i);
    at_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool u16(uint16_t& v) {
    if (end_ - at_ < 2) return false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(data_[at_]) | (static_cast<uint8_t>(data_[at_ + 1]) << 8));
    at_ += 2;
    return true;
  }
  bool bytes(std::string& out, std::size_t n) {
    if (end_ - at_ < n) return false;
    out.assign(data_, at_, n);
    at_ += n;
    return true;
  }
  bool text(std::string& out) {
    if (end_ - at_ < 1) return false;
    const std::size_t n = static_cast<uint8_t>(data_[at_++]);
    return bytes(out, n);
  }
  bool at_end() const { return at_ == end_; }

 private:
  const std::string& data_;
  std::size_t end_;
  std::size_t at_ = 0;
};

bool read_table(PayloadReader& r, VTableObj& t) {
  int32_t record_length = 0, columns = 0, flags = 0;
  if (!r.i32(record_length) || !r.i32(columns) || !r.i32(flags)) return false;
  if (record_length < 1 || record_length > kMaxFileRecordLength) return false;
  if (columns < 1 || columns > kMaxColumns) return false;
  t.Format = VFMObj{};
  t.Format.RecordLength = record_length;
  t.Format.ColumnCount = columns;
  t.Format.Flags = flags;
  int32_t running = 0;
  for (int32_t c = 1; c <= columns; ++c) {
    uint16_t width = 0, offset = 0;
    if (!r.u16(width) || !r.u16(offset)) return false;
    // Columns follow one another from offset 0 and fill the record exactly.
    if (width < 1 || offset != running || running + width > record_length) return false;
    t.Format.Columns[c] = {width, offset};
    running += width;
  }
  if (running != record_length) return false;

  int32_t position = 0, size = 0;
  if (!r.text(t.File.Name) || !r.i32(position) || !r.i32(size)) return false;
  if (size < 0 || size > kMaxMemoryFileSize || position < 0 || position > size) return false;
  if (!r.bytes(t.File.Data, static_cast<std::size_t>(size))) return false;
  t.File.Size = size;
  t.File.Position = position;

  int32_t current = 0, record_size = 0, record_count = 0;
  if (!r.i32(current) || !r.i32(record_size) || !r.i32(record_count)) return false;
  if (record_size != record_length || record_count != size / record_length) return false;
  if (current < 0 || current > record_count) return false;
  t.File.RecordSize = record_size;
  t.File.RecordCount = record_count;
  t.File.CurrentRecord = current;

  int32_t last = 0;
  if (!r.text(t.Name) || !r.i32(last)) return false;
  if (last < -1 || last > record_count - 1) return false;
  t.LastRecord = last;
  return true;
}

// The keep rule of a table read from the state file.
bool keep_from_state(const VTableObj& t) {
  if (t.Name.find("REPORTS\\R18") != std::string::npos) return false;
  if (RegisterRegistry && FindDef(*RegisterRegistry, t.Name) > 0) return false;
  if (const TableDefRec* def = table_definition(t.Name); def && !def->OnVDisk) return false;
  return !VDiskContains(t.Name);
}

}  // namespace

void VDiskSaveState(const std::string& fileName, platform::Durability durability) {
  if (ErrorPending()) return;
  ensure_store();
  // Only the topmost entry of each name: the one every lookup finds.
  std::vector<const VTableObj*> kept;
  const int32_t top = VDiskDirectory->Top;
  for (int32_t i = 0; i <= top; ++i) {
    const VTableObj* t = VDiskDirectory->At(i);
    bool shadowed = false;
    for (int32_t j = i + 1; j <= top && !shadowed; ++j) shadowed = VDiskDirectory->At(j)->Name == t->Name;
    if (!shadowed) kept.push_back(t);
  }
  streamobj s;
  s.Init(kVDiskStateCapacity);
  put_i32(s, static_cast<int32_t>(kept.size()) - 1);
  for (const VTableObj* t : kept) {
    if (ErrorPending()) return;
    put_table(s, *t);
  }
  if (ErrorPending()) return;
  if (DefaultScrambled) ScrambleBuffer(s.Data.data(), 0, s.Position, 1, 0);
  s.SaveLoad(fileName, 2, durability, platform::Privacy::kOwnerOnly);
  if (ErrorPending()) return;
  if (ControlRecordFlag == 1) VDiskFlushAll(WorkDirName);
}

bool VDiskLoadStateFrom(const std::string& fileName) {
  if (ErrorPending()) return false;
  ensure_store();
  if (!platform::file_exists(fileName)) return false;
  streamobj s;
  s.Init(kVDiskStateCapacity);
  if (s.SaveLoad(fileName, 1) != 0) return false;
  if (DefaultScrambled) ScrambleBuffer(s.Data.data(), 0, s.Length, -1, 0);

  // Everything is read and checked before the directory changes.
  PayloadReader r(s);
  std::vector<std::unique_ptr<VTableObj>> tables;
  int32_t top = 0;
  bool ok = r.i32(top) && top >= -1 && top < kVDiskCapacity;
  for (int32_t i = 0; ok && i <= top; ++i) {
    auto t = std::make_unique<VTableObj>();
    ok = read_table(r, *t);
    if (ok) tables.push_back(std::move(t));
  }
  ok = ok && r.at_end();
  if (!ok) {
    FatalError(kErrFileRead, fileName);
    return false;
  }

  std::vector<std::unique_ptr<VTableObj>> entering;
  for (auto& t : tables) {
    if (!keep_from_state(*t)) continue;
    const bool seen = std::any_of(entering.begin(), entering.end(),
                                  [&](const std::unique_ptr<VTableObj>& e) { return e->Name == t->Name; });
    if (!seen) entering.push_back(std::move(t));
  }
  if (VDiskDirectory->Count() + static_cast<int32_t>(entering.size()) > kVDiskCapacity) {
    FatalError(kErrStackOver, fileName);
    return false;
  }
  for (auto& t : entering) {
    t->Open = 1;
    t->FillBuffer(' ');
    VDiskDirectory->PushOwned(std::move(t));
  }
  return true;
}

bool VDiskLoadState() { return VDiskLoadStateFrom(kVDiskStateFile); }

void SaveVDiskOnExit() {
  VDiskSaveState(kVDiskStateFile);
  if (ErrorPending() || ControlRecordFlag != 1) return;
  std::vector<std::string> names;
  for (int32_t i = 0; i < VDiskTableCount(); ++i) {
    const std::string& name = VDiskTableAt(i)->Name;
    if (is_safe_relative_name(name) && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  for (const std::string& name : names) {
    if (ErrorPending()) break;
    // Only copies that were written (VDiskFlushAll skips a missing folder).
    const std::string copy = WorkDirName + "\\" + name;
    if (platform::file_exists(copy)) ScrambleTableOff(copy);
  }
}

}  // namespace orvel::data
