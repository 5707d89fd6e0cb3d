/*
 * Keeps whole tables in memory: a growable byte file with a position, a view of it as equal-length
 * records, and a table object that adds a column layout and one record buffer. A cell read seeks
 * the record, copies and unscrambles it into Buffer, then cuts the column out; a cell write
 * patches Buffer and stores a scrambled copy, so Buffer stays plain while File.Data holds the
 * stored bytes. Size, Position, CurrentRecord, RecordCount and LastRecord depend on one another,
 * so code that resizes the data has to bring the others back in line. Failures go through
 * FatalError, and the reading and writing methods do nothing while an error is pending.
 */
#include "data/vdisk.h"

#include <algorithm>
#include <cstring>

#include "data/disk_table.h"
#include "data/errors.h"
#include "data/strings.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

// Cuts trailing spaces only; tabs and leading spaces stay. For "ab  " the last other character is
// at 1, so the size becomes 2; npos means blank or empty text, which becomes "".
std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

// Record row as stored, unscrambled; empty outside 0 .. last.
std::string plain_record(const VTableObj& t, int32_t row) {
  // The length is held in 64 bits so that the product with row and the end offset cannot overflow
  // before they are compared with the file size.
  const int64_t rl = t.record_length();
  if (rl <= 0 || row < 0 || row > t.LastRecord) return {};
  const int64_t at = rl * row;
  if (at + rl > t.File.Size) return {};
  std::string rec = t.File.Data.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(rl));
  // The row number takes part in the unscrambling, so it has to be the one WriteRecord used when
  // it stored these bytes.
  if (t.IsScrambled()) ScrambleBuffer(rec.data(), rl, rl, -1, row);
  return rec;
}

// ---- VTableStack ----
// The items are read and written here directly (not through GetItem), so the
// store can still be freed while an error is pending.

VTableStack::~VTableStack() { FreeItems(); }

// The stack keeps raw pointers as plain bytes in Data, hence the memcpy instead of a cast. The
// result is still owned by the stack; an index outside 0 .. Top gives null.
VTableObj* VTableStack::At(int32_t i) const {
  if (i < 0 || i > Top) return nullptr;
  VTableObj* p = nullptr;
  std::memcpy(&p, Data.data() + static_cast<std::size_t>(i) * sizeof(p), sizeof(p));
  return p;
}

// The slot gets the new pointer first, and the old table is freed when the function returns. With
// an index out of range the passed table is freed instead and the stack stays as it was.
void VTableStack::Replace(int32_t i, std::unique_ptr<VTableObj> table) {
  if (i < 0 || i > Top) return;
  std::unique_ptr<VTableObj> old(At(i));
  VTableObj* p = table.release();
  std::memcpy(Data.data() + static_cast<std::size_t>(i) * sizeof(p), &p, sizeof(p));
}

// A refused Push is recognised by Top not having moved. The pointer is released only after that
// check, so a refused table is freed here and not leaked.
bool VTableStack::PushOwned(std::unique_ptr<VTableObj> table) {
  VTableObj* p = table.get();
  const int32_t before = Top;
  Push(&p);
  if (Top == before) return false;
  table.release();
  return true;
}

// Ownership passes to the caller only when Top really went down; otherwise the result is null.
std::unique_ptr<VTableObj> VTableStack::PopOwned() {
  VTableObj* p = nullptr;
  const int32_t before = Top;
  Pop(&p);
  return Top < before ? std::unique_ptr<VTableObj>(p) : nullptr;
}

void VTableStack::FreeAt(int32_t i) {
  if (i < 0 || i > Top) return;
  delete At(i);
  // The slot is cleared before RemoveAt runs, so that no pointer to the deleted table is left in
  // it.
  VTableObj* none = nullptr;
  std::memcpy(Data.data() + static_cast<std::size_t>(i) * sizeof(none), &none, sizeof(none));
  RemoveAt(i);
}

// May be called again at no cost: with Top at -1 the loop has nothing to free, and deleting an
// empty slot does nothing.
void VTableStack::FreeItems() {
  for (int32_t i = 0; i <= Top; ++i) delete At(i);
  if (!Data.empty()) std::fill(Data.begin(), Data.end(), 0);
  Top = -1;
  Empty = true;
  Full = false;
}

// ---- VByteFObj ----

void VByteFObj::SetSize(int32_t n) {
  // Position is left alone, so a caller that shrinks the file has to move it back itself. Growth
  // is filled with zero bytes.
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
  // Summed in 64 bits so the limit check itself cannot overflow. With Position 4, Size 6 and 3
  // bytes to write, end is 7 and the file grows by one byte; a write that ends inside the file
  // leaves Size unchanged.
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

// All or nothing: a request past the end copies no bytes and leaves Position where it was.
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
  // The length cap splits a long line, and the next call goes on with the rest. If the cap is
  // reached just before the line end, that next call returns an empty line. A CR followed by an
  // ordinary character is dropped, as a lone LF is.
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
    // The attributes are put back on this exit too, since CloseFileSetAttr is not reached.
    if (platform::file_exists(fileName)) platform::set_file_attributes(fileName, attr);
    FatalError(kErrFileRead, fileName);
    return;
  }
  Name = CutStr(fileName);
  const int64_t file_size = f.File.size();
  bool ok = file_size >= 0;
  if (ok) {
    // Sizing the file first saves a resize per block. A file over the limit is capped here, and
    // the block that crosses the limit then makes Write raise the error.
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
  // Closing comes before the error checks so that a failed load does not keep the file open. An
  // error already pending is kept rather than replaced by a read error.
  const bool closed = CloseFileSetAttr(f, attr);
  if (ErrorPending()) return;
  if (!ok || !closed) FatalError(kErrFileRead, fileName);
}

// ---- VFileObj ----

void VFileObj::SetRecordSize(int32_t n) {
  // A size of zero or less becomes 0, which makes the record count 0 and avoids a division by
  // zero.
  RecordSize = n > 0 ? n : 0;
  UpdateRecordCount();
}

void VFileObj::UpdateRecordCount() { RecordCount = RecordSize > 0 ? Size / RecordSize : 0; }

void VFileObj::SeekRecord(int32_t n) {
  if (ErrorPending()) return;
  // n equal to RecordCount is allowed: it is the place where the next record is appended.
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
  // The byte position is worked out again from CurrentRecord, so an earlier direct change of
  // Position has no effect on record access.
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
  // The layout and flags are taken over even when loading failed, so callers have to check the
  // result before using them.
  const bool ok = fmt.LoadFormat(name);
  AssignLayout(fmt);
  Flags = fmt.Flags;
  return ok;
}

// ---- VTableObj ----

bool VTableObj::Load(const std::string& name) {
  if (ErrorPending()) return false;
  const std::string data_name = DataFileName(name);
  // The format comes first: when both files are missing, the format file is the one reported.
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
  // With records of 7 bytes and a file of 16, the tail is 2: the copy keeps 14 bytes, which are
  // two records.
  if (tail > 0) file.SetSize(file.Size - static_cast<int32_t>(tail));
  file.SetRecordSize(format.RecordLength);

  Name = data_name;
  Format = format;
  Format.Flags |= kFlagOpen;
  File = std::move(file);
  Open = 1;
  LastRecord = File.RecordCount - 1;
  Buffer.assign(static_cast<std::size_t>(Format.RecordLength), ' ');
  // Starts at record 1, or at 0 when the file holds no record.
  File.CurrentRecord = std::min(1, File.RecordCount);
  File.Position = File.CurrentRecord * File.RecordSize;
  // So is one whose header records are not a table's.
  if (const TableFileRefusal refused =
          HeaderRecordsError(data_name, Format, LastRecord, plain_record(*this, 1), plain_record(*this, 2))) {
    // The members are already filled here, because plain_record needs them for the check. A caller
    // that gets false must discard the object.
    FatalError(refused.Code, refused.Context);
    return false;
  }
  return true;
}

void VTableObj::CloneFrom(const VTableObj& source) {
  // Without this guard a self-copy would blank the record buffer.
  if (this == &source) return;
  Name = source.Name;
  Format = source.Format;
  File = source.File;
  LastRecord = source.LastRecord;
  Open = 1;
  Buffer.assign(static_cast<std::size_t>(std::max(0, Format.RecordLength)), ' ');
}

// Name and the column layout remain; the data, the buffer and the open flag go.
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
  // Read into a local string, so a failed read leaves Buffer as it was. A row equal to the record
  // count passes the seek and fails in ReadRecords instead.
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
  // A copy is scrambled, so Buffer stays plain for further edits. Writing at row LastRecord + 1
  // appends a record.
  std::string rec = Buffer;
  rec.resize(static_cast<std::size_t>(rl), ' ');
  if (IsScrambled()) ScrambleBuffer(rec.data(), rl, rl, 1, row);
  File.WriteRecords(rec.data(), 1);
  LastRecord = File.RecordCount - 1;
  return !ErrorPending();
}

// Row is the first record to go: with records 0 .. 2, TruncateAt(1) keeps record 0 alone and
// LastRecord becomes 0.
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

// Changes Buffer only; WriteRecord has to follow for the table to change. In a column of width 4,
// "abcdef" is cut to "abcd" and "x" is padded with three blanks.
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
  // A buffer shorter than the record gives a shortened or empty cell, since substr would throw for
  // an offset past its end.
  if (static_cast<std::size_t>(offset) < buffer.size())
    text = buffer.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
  text = CutStr(trim_right_blanks(std::move(text)));
}

void VTableObj::GetCell(int32_t row, int32_t col, std::string& text) {
  text.clear();
  if (ErrorPending()) return;
  int32_t offset = 0, width = 0;
  // The column is checked before the read, so a bad column leaves Buffer untouched. A good one
  // replaces Buffer, and edits not yet written are lost.
  if (!cell_place(*this, col, offset, width)) return;
  if (ReadRecord(row)) ExtractCell(Buffer, col, text);
}

bool VTableObj::SetCell(int32_t row, int32_t col, const std::string& text) {
  if (ErrorPending()) return false;
  int32_t offset = 0, width = 0;
  if (!cell_place(*this, col, offset, width)) return false;
  // The whole record is read first so that its other cells survive the write.
  if (!ReadRecord(row)) return false;
  PutCell(col, text);
  return WriteRecord(row);
}

void VTableObj::GetRowText(int32_t row, std::string& text) { text = plain_record(*this, row); }

bool VTableObj::InitHeader(const std::string& titles, int32_t row) {
  // Everything from row on is dropped first. Titles go to row and a line of "=" to row + 1, so
  // with row 1 the data starts at record 3.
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
  // A lastColumn outside the table exports whole records; otherwise the cut falls at that column's
  // end. Record 0 is skipped.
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

}  // namespace orvel::data
