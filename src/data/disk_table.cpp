/*
 * Keeps a table as fixed-length records in one data file, with record row starting at byte row *
 * record length. An open loads the layout, opens the file, derives LastRecord from its size and
 * refuses damaged files. After that, cell and text operations go through the record or block
 * methods, which do the unscrambling on reads and the scrambling on writes. LastRecord, TailBytes
 * and remade_end_ together describe where the rows end, so each write or cut has to refresh them.
 * Errors go to FatalError, and callers find them through the return value or ErrorPending.
 */
#include "data/disk_table.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/table_writes.h"
#include "data/hooks.h"
#include "data/register_day_index.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "platform/text.h"

namespace orvel::data {

namespace {

// For "AB  " the last non-blank is at 1, so erasing starts at 2. A string of blanks has no such
// position and is emptied.
std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Whether two program names denote the same existing file.
bool same_file(const std::string& a, const std::string& b) {
  // An empty canonical path matches nothing, so two names that both fail to resolve are not taken
  // for one file.
  const std::string pa = platform::canonical_system_path(platform::to_system_path(a));
  return !pa.empty() && pa == platform::canonical_system_path(platform::to_system_path(b));
}

constexpr double kTailMessageSeconds = 5;

}  // namespace

bool DataFilePresent(const std::string& name) { return platform::file_size(DataFileName(name)) > 0; }

// With records of 80 bytes, a file of 250 bytes holds 3 whole records and a tail of 10. A refused
// file leaves tail at 0, because the tail is worked out only after the checks. A negative size
// passes here without a refusal; refresh_last raises the read error for it.
TableFileRefusal DataFileSizeError(const std::string& dataName, int64_t size, int32_t recordLength, int64_t& tail) {
  tail = 0;
  if (recordLength <= 0 || size < 0) return {};
  TableDefRec def;
  if (DefinitionForTable(dataName, def)) {
    if (size == 0) return {kErrFileRead, dataName + ": " + "файлът е празен (0 байта)"_cp};
    // With records of 80 bytes a defined table needs at least 160 bytes, which is records 0 and 1.
    if (size < static_cast<int64_t>(kCreatedRecords) * recordLength) return {kErrFileRead, dataName};
  }
  tail = size % recordLength;
  if (tail > 0)
    ShowTempMessageOnce(dataName, "Непълен запис"_cp,
                        "Последният запис на "_cp + dataName + " е непълен ("_cp + IntToShortStr(tail) +
                            " байта) и ще бъде отрязан преди следващия добавен ред"_cp,
                        kTailMessageSeconds);
  return {};
}

TableFileRefusal HeaderRecordsError(const std::string& dataName, const BaseFMTKit& layout, int32_t lastRecord,
                                    const std::string& record1, const std::string& record2) {
  TableDefRec def;
  if (lastRecord < 1 || !DefinitionForTable(dataName, def)) return {};
  auto damaged = [&](const std::string& why) {
    return TableFileRefusal{kErrBadFormat, dataName + ": " + "повреден файл - "_cp + why};
  };
  // The titles are known where the layout is built in: the definition's.
  if (layout.Flags & kFlagInternalFormat) {
    // Only while record 1 is the last record may it be blank; once a record 2 exists, blank titles
    // count as damage.
    const bool blank_while_created = lastRecord == 1 && record1.find_first_not_of(' ') == std::string::npos;
    if (record1 != TitleRecord(layout, def.Titles) && !blank_while_created)
      return damaged("заглавията на колоните в ред 1 не са на таблицата"_cp);
  }
  // The size test is needed as well: an empty record2 contains no character other than "=" and
  // would pass the second test alone.
  if (lastRecord >= 2 && (record2.size() != static_cast<std::size_t>(layout.RecordLength) ||
                          record2.find_first_not_of('=') != std::string::npos))
    return damaged("ред 2 не е ред от знаци \"=\""_cp);
  return {};
}

// ---- Opening and flags ----

bool BaseFObj::Open(const std::string& name) { return open(name, false); }

bool BaseFObj::OpenToRead(const std::string& name) { return open(name, true); }

// The layout is loaded before the data file is touched and stays in a local until the file is
// open. A failure up to that point therefore leaves Format empty, and the table counts as closed.
bool BaseFObj::open(const std::string& name, bool readOnly) {
  Close();
  if (ErrorPending()) return false;
  auto fmt = std::make_unique<FMTObj>();
  if (!fmt->LoadFormat(name)) return false;
  TableName = CutStr(DataFileName(name));
  // Resolved now: the file opened is the one the name means at this moment.
  written_path_ = platform::full_path(TableName);
  // A table opened only to be read keeps its attribute set: a read needs no
  // other (the set is given for writing).
  read_only_ = readOnly;
  const bool opened = readOnly ? DataFile.File.open_read_only(TableName)
                               : AssignFileKeepAttr(DataFile, TableName, Attributes) &&
                                     DataFile.File.open_existing(TableName);
  if (!opened) {
    const bool missing = !platform::file_exists(TableName);
    // Close does nothing for a table without a layout, so the attributes changed for writing have
    // to be given back here.
    if (!missing && !readOnly) CloseFileSetAttr(DataFile, Attributes);
    FatalError(missing ? kErrFileNotFound : kErrOpenFile, TableName);
    return false;
  }
  if (readOnly) DataFile.Name = TableName;
  Format = std::move(fmt);
  // The flag must be set before the header records are read, since ReadBlock and ReadRecordTo do
  // nothing on a table that is not open.
  Format->Flags |= kFlagOpen;
  const int64_t size = DataFile.File.size();
  TableFileRefusal refused = DataFileSizeError(TableName, size, Format->RecordLength, TailBytes);
  if (!refused) {
    Buffer.assign(static_cast<std::size_t>(Format->RecordLength), ' ');
    // LastRecord has to be known before read_header_records, which uses it to decide which records
    // exist.
    refresh_last(size);
    std::string record1, record2;
    read_header_records(record1, record2);
    if (ErrorPending()) return false;
    refused = HeaderRecordsError(TableName, *Format, LastRecord, record1, record2);
  }
  if (refused) {
    close_unchanged();
    FatalError(refused.Code, refused.Context);
    return false;
  }
  return !ErrorPending();
}

// The arguments are checked before the old file is changed, so a bad layout or a bad `stored`
// leaves the existing data alone. The open differs from Open in that neither the size nor the
// header records of the old file are checked.
bool BaseFObj::OpenRemade(const std::string& name, const std::string& formatText, const std::string& stored) {
  Close();
  if (ErrorPending()) return false;
  auto fmt = std::make_unique<FMTObj>();
  if (!fmt->LoadFormatText(name, formatText)) return false;
  TableName = CutStr(DataFileName(name));
  // `stored` must be whole records: with a record length of 80, 240 bytes are records 0 to 2,
  // while 250 bytes are refused.
  if (fmt->RecordLength <= 0 || stored.empty() || stored.size() % static_cast<std::size_t>(fmt->RecordLength) != 0) {
    FatalError(kErrBadFormat, TableName);
    return false;
  }
  written_path_ = platform::full_path(TableName);
  read_only_ = false;
  // What is remembered about the old contents is dropped before the file changes, so it cannot
  // outlive them even when the write fails.
  DropRecordRunIndex(TableName);
  NoteTableRewritten(TableName);
  const bool existed = AssignFileKeepAttr(DataFile, TableName, Attributes);
  const bool in_place = existed && IsMadeByEveryReport(TableName);
  bool opened = existed ? DataFile.File.open_existing(TableName) : DataFile.File.create(TableName);
  if (opened && existed && !in_place) opened = DataFile.File.truncate(0);
  if (!opened) {
    // errno is saved at once, because the closing call below may change it before the message is
    // built.
    const int cause = errno;
    if (existed) CloseFileSetAttr(DataFile, Attributes);
    FatalError(kErrWriteFile, WriteFailureContext(TableName, cause));
    return false;
  }
  Format = std::move(fmt);
  Format->Flags |= kFlagOpen;
  TailBytes = 0;
  Buffer.assign(static_cast<std::size_t>(Format->RecordLength), ' ');
  // From here the table's bytes end where its records written end.
  remade_end_ = 0;
  // Cleared so that a failure which sets no errno is not reported with the cause of an earlier
  // one.
  errno = 0;
  if (!DataFile.File.write_at(0, stored.data(), static_cast<int64_t>(stored.size()))) {
    const int cause = errno;
    // remade_end_ is still 0 here, so Close cuts the file to nothing: neither a part of the new
    // records nor the older ones are meant to stay.
    Close();
    FatalError(kErrWriteFile, WriteFailureContext(TableName, cause));
    return false;
  }
  note_written_end(static_cast<int64_t>(stored.size()));
  // Emptied first, the file holds just what was written.
  if (!in_place) remade_end_ = -1;
  // For a table remade in place the rows are counted from remade_end_, not from the file size. If
  // 240 bytes of 80-byte records were written over a file of 8000, LastRecord is 2 and not 99.
  refresh_last();
  return !ErrorPending();
}

// Records 1 and 2 (those there are), in one read where a block holds both.
void BaseFObj::read_header_records(std::string& record1, std::string& record2) {
  if (LastRecord < 1) return;
  std::string block;
  int32_t bytes = 0;
  // ReadBlock returns at most kBlockBytes / length records. At a length of 2500 it returns only
  // record 1 and record 2 is read singly; above 4000 it returns none and both are read singly.
  const int32_t n = ReadBlock(1, 2, bytes, block);
  const std::size_t length = static_cast<std::size_t>(record_length());
  if (n >= 1) record1.assign(block, 0, length);
  else if (!ErrorPending()) ReadRecordTo(1, record1);
  if (n >= 2) record2.assign(block, length, length);
  else if (LastRecord >= 2 && !ErrorPending()) ReadRecordTo(2, record2);
}

bool BaseFObj::RequireHeader(int32_t records) {
  if (!IsOpen()) return false;
  // LastRecord is an index, so LastRecord + 1 is the number of whole records: a table ending at
  // record 1 has 2 and fails the default of 3.
  if (LastRecord + 1 >= records) return true;
  const std::string name = TableName;
  close_unchanged();
  FatalError(kErrFileRead, name);
  return false;
}

// The file is closed with the attributes it had before the open, so a table
// that is refused is left exactly as it was found.
void BaseFObj::close_unchanged() {
  Buffer.clear();
  close_file(Attributes);
  Format.reset();
  TailBytes = 0;
}

// The cut comes first because it needs the open file, and the attribute set is derived from the
// flags before Format is released. IsOpen is false afterwards, so a second call, such as the one
// from the destructor, does nothing.
void BaseFObj::Close() {
  if (!IsOpen()) return;
  // A table remade in place drops the older bytes after its records.
  if (remade_end_ >= 0 && DataFile.File.size() > remade_end_ && !DataFile.File.truncate(remade_end_))
    FatalError(kErrWriteFile, WriteFailureContext(TableName, errno));
  Buffer.clear();
  Buffer.shrink_to_fit();
  if (!read_only_) Attributes = AttrSetForFlags(Format->Flags);
  close_file(Attributes);
  Format.reset();
  TailBytes = 0;
}

void BaseFObj::close_file(int32_t attr) {
  // Reset on each close, so the next ordinary open measures the table by its file size again.
  remade_end_ = -1;
  if (read_only_) {
    DataFile.File.close();
    read_only_ = false;
  } else {
    CloseFileSetAttr(DataFile, attr);
  }
}

// Has no effect without a loaded layout, so it cannot make a closed table look open.
void BaseFObj::SetOpen() { set_flag(kFlagOpen, true); }

void BaseFObj::set_flag(int32_t f, bool on) {
  if (!Format) return;
  if (on) Format->Flags |= f;
  else Format->Flags &= ~f;
}

int64_t BaseFObj::data_size() { return remade_end_ >= 0 ? remade_end_ : DataFile.File.size(); }

void BaseFObj::refresh_last() { refresh_last(data_size()); }

// The division drops a record cut short: 250 bytes at a length of 80 give 3 records and LastRecord
// 2. An empty file gives -1. The layout must be loaded with a record length above 0, and a
// negative size leaves LastRecord as it was.
void BaseFObj::refresh_last(int64_t size) {
  if (size < 0) {
    FatalError(kErrFileRead, TableName);
    return;
  }
  const int64_t records = size / record_length();
  LastRecord = static_cast<int32_t>(
      std::min<int64_t>(records - 1, std::numeric_limits<int32_t>::max()));
}

// ---- Records ----

// A write that reaches record endRow - 1 = last + 1 or beyond first cuts off
// the bytes of a record cut short, so the new rows follow the last whole one.
bool BaseFObj::cut_tail_before(int64_t endRow) {
  // endRow is the row after the last one written. With LastRecord 5, rewriting row 5 gives 6 and
  // keeps the tail, while appending row 6 gives 7 and cuts the file to 6 records first.
  if (TailBytes == 0 || endRow <= static_cast<int64_t>(LastRecord) + 1) return true;
  if (!DataFile.File.truncate((static_cast<int64_t>(LastRecord) + 1) * record_length())) {
    FatalError(kErrWriteFile, WriteFailureContext(TableName, errno));
    return false;
  }
  TailBytes = 0;
  return true;
}

// After a failed write: whatever of it reached the file beyond size is cut off
// again, so a full disk never leaves a part of a record at the end.
void BaseFObj::cut_back(int64_t size) {
  // For a table remade in place, size is the end of its new records, so a failed write also
  // removes the older bytes lying after them.
  if (DataFile.File.size() > size) DataFile.File.truncate(size);
}

// Rows may not leave a gap: with LastRecord 5 the rows 0 to 6 are accepted, 6 being the append.
// TruncateAt uses the same range for the first row it removes.
bool BaseFObj::check_write_row(int32_t row) {
  if (row > LastRecord + 1) {
    FatalError(kErrLineUnderBottom, TableName);
    return false;
  }
  if (row < 0) {
    FatalError(kErrLineNegative, TableName);
    return false;
  }
  return true;
}

bool BaseFObj::ReadRecord(int32_t row) { return ReadRecordTo(row, Buffer); }

// A row out of range leaves buffer untouched, but after a failed read it has been resized and its
// contents must not be used.
bool BaseFObj::ReadRecordTo(int32_t row, std::string& buffer) {
  if (!IsOpen()) return false;
  if (row > LastRecord) {
    FatalError(kErrLineUnderBottom, TableName);
    return false;
  }
  if (row < 0) {
    FatalError(kErrLineNegative, TableName);
    return false;
  }
  const int64_t length = record_length();
  buffer.resize(static_cast<std::size_t>(length));
  // length is 64-bit, so the byte position is computed in 64 bits and does not overflow for high
  // row numbers.
  if (DataFile.File.read_at(row * length, buffer.data(), length) != length) {
    FatalError(kErrFileRead, TableName);
    return false;
  }
  // The row is passed along with -1 so that it undoes what the write did with +1 for the same row.
  if (IsScrambled()) ScrambleBuffer(buffer.data(), length, length, -1, row);
  return !ErrorPending();
}

bool BaseFObj::WriteRecord(int32_t row) { return WriteRecordFrom(row, Buffer); }

bool BaseFObj::WriteRecordFrom(int32_t row, const std::string& buffer) {
  if (!IsOpen()) return false;
  if (!check_write_row(row)) return false;
  const int64_t length = record_length();
  // The stored form is made in a copy, so no caller's buffer ever holds
  // scrambled bytes.
  std::string stored = buffer;
  // A buffer longer than a record is cut here, so the write cannot run into the next row.
  stored.resize(static_cast<std::size_t>(length), ' ');
  if (IsScrambled()) ScrambleBuffer(stored.data(), length, length, +1, row);
  // The tail is cut before the length is taken below. Otherwise cut_back would return to a length
  // that still includes the broken record.
  if (!cut_tail_before(static_cast<int64_t>(row) + 1)) return false;
  // Only overwriting an existing row drops the index; an append leaves the rows it was built from
  // unchanged.
  if (row <= LastRecord) DropRecordRunIndex(TableName);
  const int64_t before = data_size();
  const bool ok = DataFile.File.write_at(row * length, stored.data(), length);
  const int cause = errno;
  // Noted after a failed write too, since part of the record may have reached the file.
  NoteRecordsWritten(written_path_, row, 1);
  if (ok) note_written_end((row + int64_t{1}) * length);
  else cut_back(before);
  refresh_last();
  if (!ok) FatalError(kErrWriteFile, WriteFailureContext(TableName, cause));
  return !ErrorPending();
}

// row is the first record removed: row 3 at a length of 80 ends the table at byte 240 and
// LastRecord becomes 2. With row = LastRecord + 1 no whole record goes, only the bytes of one cut
// short.
bool BaseFObj::TruncateAt(int32_t row) {
  if (!IsOpen()) return false;
  if (!check_write_row(row)) return false;
  if (row <= LastRecord) DropRecordRunIndex(TableName);
  const int64_t end = static_cast<int64_t>(row) * record_length();
  // A table remade in place only ends earlier: the close cuts the file.
  errno = 0;
  const bool ok = remade_end_ >= 0 || DataFile.File.truncate(end);
  const int cause = errno;
  NoteRecordsCut(written_path_, row);
  if (ok) TailBytes = 0;
  if (remade_end_ >= 0) remade_end_ = std::min(remade_end_, end);
  refresh_last();
  if (!ok) FatalError(kErrWriteFile, WriteFailureContext(TableName, cause));
  return !ErrorPending();
}

bool BaseFObj::Flush() {
  if (!IsOpen()) return false;
  if (!DataFile.File.sync()) FatalError(kErrWriteFile, TableName);
  return !ErrorPending();
}

void BaseFObj::FillBuffer(char ch) {
  Buffer.assign(static_cast<std::size_t>(record_length()), ch);
}

// ---- Cells ----

bool BaseFObj::cell_place(int32_t col, int32_t& offset, int32_t& width) const {
  if (!Format) return false;
  if (col < 1 || col > Format->ColumnCount || col > kMaxColumns) {
    FatalError(kErrColumnOutOfTable, TableName);
    return false;
  }
  offset = Format->Columns[col].Offset;
  width = Format->Columns[col].Width;
  if (offset + width > Format->RecordLength) {
    FatalError(kErrCellOutOfTable, TableName);
    return false;
  }
  return true;
}

void BaseFObj::PutCell(int32_t col, const std::string& text) { PutCellTo(Buffer, col, text); }

// In a column of width 5, "ab" is stored as "ab" and three blanks, and "abcdefg" as "abcde".
// Padding the cell to the full width wipes out the rest of a longer old value.
void BaseFObj::PutCellTo(std::string& buffer, int32_t col, const std::string& text) const {
  int32_t offset = 0, width = 0;
  if (!cell_place(col, offset, width)) return;
  if (buffer.size() < static_cast<std::size_t>(record_length()))
    buffer.resize(static_cast<std::size_t>(record_length()), ' ');
  std::string cell = text.substr(0, static_cast<std::size_t>(width));
  cell.resize(static_cast<std::size_t>(width), ' ');
  buffer.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width), cell);
}

void BaseFObj::ExtractCell(const std::string& buffer, int32_t col, std::string& text) const {
  text.clear();
  int32_t offset = 0, width = 0;
  if (!cell_place(col, offset, width)) return;
  // Without this test substr would throw for a buffer that ends before the column; such a cell
  // reads as empty.
  if (static_cast<std::size_t>(offset) >= buffer.size()) return;
  text = trim_right_blanks(buffer.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)));
}

// Replaces the own buffer, so cells put there and not yet written are lost.
void BaseFObj::GetCell(int32_t row, int32_t col, std::string& text) {
  text.clear();
  if (ReadRecord(row)) ExtractCell(Buffer, col, text);
}

// The whole record is read first because WriteRecord stores all of it, other columns included. As
// the read needs an existing row, this cannot append. The column is checked before the read, so a
// wrong one leaves the own buffer as it was.
bool BaseFObj::SetCell(int32_t row, int32_t col, const std::string& text) {
  if (!IsOpen()) return false;
  if (col < 1 || col > column_count()) {
    FatalError(kErrColumnOutOfTable, TableName);
    return false;
  }
  ReadRecord(row);
  if (ErrorPending()) return false;
  PutCell(col, text);
  return WriteRecord(row);
}

bool BaseFObj::IsValidCell(int32_t row, int32_t col) const {
  return Format && col >= 1 && col <= Format->ColumnCount && row >= 1 && row <= LastRecord;
}

// Works on whatever record the own buffer holds, so the row has to be read first.
double BaseFObj::GetFloatCell(int32_t col) const {
  std::string cell;
  ExtractCell(Buffer, col, cell);
  double x = 0;
  int code = 0;
  StrToFloatTrim(cell, x, code);
  return code == 0 ? x : 0.0;
}

void BaseFObj::PutFloatCell(int32_t col, double x) {
  int32_t offset = 0, width = 0;
  if (!cell_place(col, offset, width)) return;
  const std::string number = FloatToStrTrimmed(x);
  // A number of 4 characters in a column of 10 gets 3 leading blanks. The lower bound of 0 keeps a
  // number wider than the column from giving a negative count.
  const int32_t lead = std::max<int32_t>(0, (width - static_cast<int32_t>(number.size())) / 2);
  PutCell(col, std::string(static_cast<std::size_t>(lead), ' ') + number);
}

// ---- Rows as text ----

void BaseFObj::GetRowText(int32_t row, std::string& text) {
  text.clear();
  if (!IsOpen() || row < 1 || row > LastRecord) return;
  std::string record;
  if (ReadRecordTo(row, record)) text = std::move(record);
}

void BaseFObj::GetColumnsText(const std::string& rowText, const std::string& columns,
                              std::string& text) const {
  text.clear();
  if (!Format) return;
  std::string rest = columns;
  bool first = true;
  while (!rest.empty()) {
    std::string field;
    SplitAt(rest, field, rest, ',');
    int32_t col = 0;
    int code = 0;
    StrToIntTrim(field, col, code);
    // With 5 columns, "1,9,x,3" yields the cells of columns 1 and 3, with one blank between them
    // and none for the skipped entries.
    if (code != 0 || col < 1 || col > Format->ColumnCount) continue;
    const ColumnRec& c = Format->Columns[col];
    // A row text that ends before the column gives a blank cell of full width, so the cells after
    // it stay aligned.
    std::string cell = c.Offset < rowText.size() ? rowText.substr(c.Offset, c.Width) : std::string();
    cell.resize(c.Width, ' ');
    if (!first) text += ' ';
    first = false;
    text += cell;
  }
}

void BaseFObj::ExportTextFile(const std::string& fileName, int32_t col) {
  if (!IsOpen() || ErrorPending()) return;
  BoundTextFile f;
  int32_t attr = NormalAttributes;
  AssignTextKeepAttr(f, fileName, attr);
  if (!f.Writer.create(fileName)) {
    FatalError(kErrWriteFile, TableName);
    return;
  }
  // The cut is the end of the chosen column: offset 10 and width 5 keep the first 15 characters.
  std::size_t cut = static_cast<std::size_t>(record_length());
  if (col > 0 && col <= column_count())
    cut = static_cast<std::size_t>(Format->Columns[col].Offset) + Format->Columns[col].Width;
  bool ok = true;
  std::string record;
  for (int32_t row = 1; row <= LastRecord && ok && !ErrorPending(); ++row) {
    if (!ReadRecordTo(row, record)) break;
    ok = f.Writer.write_line(trim_right_blanks(record.substr(0, cut)));
  }
  // The writer is closed even after a failed line, and its result counts, since a write error may
  // show only at the close.
  const bool closed = f.Writer.close();
  platform::set_file_attributes(fileName, attr);
  if (!ok || !closed) FatalError(kErrWriteFile, TableName);
}

// ---- Blocks ----

int32_t BaseFObj::ReadBlock(int32_t fromRow, int32_t count, int32_t& bytes, std::string& block) {
  // The block is sized for the records asked for after the limit, not for those read. At a length
  // of 80, asking for 60 gives room for 50; from row 98 of 100 only 3 are read, bytes is 4000 and
  // the remaining records stay blank.
  bytes = 0;
  if (!IsOpen()) return 0;
  // A block still holding data is refused, so a caller that reuses one string has to clear it
  // between reads.
  if (!block.empty()) {
    FatalError(kErrBadPointer, TableName);
    return 0;
  }
  if (fromRow < 1 || fromRow > LastRecord) return 0;
  const int32_t length = record_length();
  count = std::min(count, kBlockBytes / length);
  // Records longer than kBlockBytes give a count of 0, which returns no rows and raises no error.
  if (count <= 0) return 0;
  const int32_t last_read =
      static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(fromRow) + count - 1, LastRecord));
  const int32_t n = last_read - fromRow + 1;
  block.assign(static_cast<std::size_t>(length) * count, ' ');
  bytes = length * count;
  const int64_t want = static_cast<int64_t>(n) * length;
  if (DataFile.File.read_at(static_cast<int64_t>(fromRow) * length, block.data(), want) != want) {
    block.clear();
    bytes = 0;
    FatalError(kErrFileRead, TableName);
    return 0;
  }
  // The records of a block lie one after the other in the file, so the block
  // is unscrambled as one run from the first record's position.
  if (IsScrambled()) ScrambleBuffer(block.data(), length, want, -1, fromRow);
  return n;
}

int32_t BaseFObj::WriteBlock(int32_t atRow, int32_t count, std::string& block) {
  if (!IsOpen()) return 0;
  if (block.empty()) {
    FatalError(kErrBadPointer, TableName);
    return 0;
  }
  if (!check_write_row(atRow) || count <= 0) return 0;
  const int32_t length = record_length();
  // No more records are written than the block holds whole: 250 bytes at a length of 80 are 3 at
  // most, whatever count says.
  const int32_t n = static_cast<int32_t>(std::min<std::size_t>(
      static_cast<std::size_t>(count), block.size() / static_cast<std::size_t>(length)));
  if (IsScrambled()) ScrambleBuffer(block.data(), length, static_cast<int64_t>(n) * length, +1, atRow);
  // The last row written decides here, so a block that begins on an existing row and runs past the
  // end also cuts the tail first.
  if (!cut_tail_before(static_cast<int64_t>(atRow) + n)) return 0;
  if (atRow <= LastRecord) DropRecordRunIndex(TableName);
  const int64_t before = data_size();
  errno = 0;
  const bool ok = n > 0 && DataFile.File.write_at(static_cast<int64_t>(atRow) * length, block.data(),
                                                   static_cast<int64_t>(n) * length);
  const int cause = ok ? 0 : errno;
  NoteRecordsWritten(written_path_, atRow, n);
  if (ok) note_written_end((static_cast<int64_t>(atRow) + n) * length);
  else cut_back(before);
  const int32_t written = ok ? n : 0;
  refresh_last();
  if (written < count) {
    block.clear();
    FatalError(kErrWriteFile, WriteFailureContext(TableName, cause));
  }
  return written;
}

// Rows travel in plain form: ReadBlock unscrambles them by this table's flag and WriteBlock
// scrambles them by the target's, so the two may differ. At a length of 80, 120 rows go over in
// blocks of 50, 50 and 20.
void BaseFObj::AppendRowsTo(BaseFObj& target, int32_t fromRow) {
  if (!IsOpen() || !target.IsOpen()) return;
  if (target.record_length() != record_length()) {
    FatalError(kErrBadFormat, target.TableName);
    return;
  }
  const int32_t per_block = kBlockBytes / record_length();
  // The end is fixed first: a table appended to itself must not chase its own tail.
  const int32_t end = LastRecord;
  int32_t row = fromRow < 0 ? 1 : fromRow + 1;
  bool first = true;
  while (row <= end && !ErrorPending()) {
    // A fresh string for each round, because ReadBlock accepts only an empty one.
    std::string block;
    int32_t bytes = 0;
    const int32_t n = ReadBlock(row, std::min(per_block, end - row + 1), bytes, block);
    if (n <= 0) break;
    // Only the first block of a full copy goes to row 1. Its write moves the LastRecord of the
    // target, and later blocks follow from there: after 50 rows into a table just created, the
    // next goes to row 51.
    const int32_t at = (first && fromRow < 0) ? 1 : target.LastRecord + 1;
    first = false;
    if (target.WriteBlock(at, n, block) != n) {
      FatalError(kErrWriteFile, target.TableName);
      break;
    }
    row += n;
  }
}

// ---- Search ----

bool BaseFObj::FindNext(const std::string& value, int32_t& row, int32_t col, bool exact) {
  if (!IsOpen()) return false;
  const std::string wanted = UpperCaseStr(TrimStr(value));
  std::string cell;
  for (int32_t r = row; r <= LastRecord && !ErrorPending(); ++r) {
    GetCell(r, col, cell);
    if (ErrorPending()) break;
    const std::string folded = UpperCaseStr(TrimStr(cell));
    // An empty value matches blank cells when exact. For the containing search it has to be
    // excluded, since an empty string is found in any text.
    const bool match = exact ? folded == wanted
                             : !wanted.empty() && folded.find(wanted) != std::string::npos;
    if (match) {
      row = r;
      return true;
    }
  }
  return false;
}

// With A, C, E, G in rows 3 to 6, searching D looks at row 4 (C, too small), then row 5 (E, too
// big and the lowest row left) and gives row 5. Searching H ends past row 6 and gives row 7. Among
// equal cells any one may be found, not necessarily the first.
bool BaseFObj::BinarySearch(const std::string& value, int32_t& row, int32_t col, int32_t fromRow,
                            int32_t toRow) {
  if (!IsOpen() || LastRecord < 1) return false;
  int32_t lo = fromRow > 0 ? fromRow : 1;
  int32_t hi = toRow > 0 ? toRow : LastRecord;
  lo = std::clamp(lo, 1, LastRecord);
  hi = std::clamp(hi, 1, LastRecord);
  if (lo > hi) return false;
  // ExtractCell removes trailing blanks from cells, so the value must lose them too. Leading
  // blanks and case stay significant, unlike in FindNext.
  const std::string wanted = trim_right_blanks(value);
  std::string cell;
  for (;;) {
    const int32_t mid = lo + (hi - lo) / 2;
    GetCell(mid, col, cell);
    if (ErrorPending()) {
      FatalError(kErrFileRead, TableName);
      return false;
    }
    const int c = cell.compare(wanted);
    if (c == 0) {
      row = mid;
      return true;
    }
    if (c < 0) {
      if (mid >= hi) {
        row = hi + 1;
        return false;
      }
      lo = mid + 1;
    } else {
      if (mid <= lo) {
        row = mid;
        return false;
      }
      // mid is above lo here, so the range keeps at least one row and the loop ends.
      hi = mid - 1;
    }
  }
}

// ---- Whole files ----

bool DeleteTableFiles(const std::string& name) {
  const std::string data_name = DataFileName(name);
  const std::string format_name = FormatFileName(name);
  DropRecordRunIndex(data_name);
  NoteTableRewritten(data_name);
  if (platform::file_exists(data_name) && !DeleteFileForce(data_name)) return false;
  if (platform::file_exists(format_name)) return DeleteFileForce(format_name);
  return true;
}

bool CopyFileBlocks(const std::string& source, const std::string& target) {
  if (ErrorPending()) return false;
  // Creating the target would empty the source.
  if (same_file(source, target)) return true;
  BoundFile src;
  int32_t src_attr = NormalAttributes;
  AssignFileKeepAttr(src, source, src_attr);
  if (!src.File.open_read_only(source)) {
    FatalError(kErrFileNotFound, source);
    return false;
  }
  BoundFile dst;
  int32_t dst_attr = NormalAttributes;
  AssignFileKeepAttr(dst, target, dst_attr);
  DropRecordRunIndex(target);
  NoteTableRewritten(target);
  if (!dst.File.create(target)) {
    CloseFileSetAttr(src, src_attr);
    FatalError(kErrWriteFile, target);
    return false;
  }
  const int64_t size = src.File.size();
  // At least one byte, so an empty source still gives the read a real buffer; that read returns 0
  // and ends the loop.
  std::vector<char> chunk(static_cast<std::size_t>(std::clamp<int64_t>(size, 1, kBlockBytes)));
  int error = size < 0 ? kErrFileRead : 0;
  int64_t pos = 0;
  while (error == 0 && !ErrorPending()) {
    const int64_t n = src.File.read_at(pos, chunk.data(), static_cast<int64_t>(chunk.size()));
    if (n < 0) error = kErrFileRead;
    // The end of the copy is where a read returns nothing, not the size measured before.
    if (n <= 0) break;
    if (!dst.File.write_at(pos, chunk.data(), n)) error = kErrWriteFile;
    pos += n;
  }
  // A failure on closing the target counts as a write error, but does not replace an error found
  // earlier. Both files are closed before an error is raised.
  if (!CloseFileSetAttr(dst, dst_attr) && error == 0) error = kErrWriteFile;
  CloseFileSetAttr(src, src_attr);
  if (error == kErrFileRead) FatalError(kErrFileRead, source);
  if (error == kErrWriteFile) FatalError(kErrWriteFile, target);
  return error == 0 && !ErrorPending();
}

bool CopyTableFiles(const std::string& source, const std::string& target) {
  bool ok = CopyFileBlocks(DataFileName(source), DataFileName(target));
  const std::string source_format = FormatFileName(source);
  // The format file is copied only after the data file went over without an error.
  if (ok && platform::file_exists(source_format))
    ok = CopyFileBlocks(source_format, FormatFileName(target));
  return ok;
}

bool CopyTableTo(BaseFObj& source, const std::string& name) {
  if (!source.IsOpen() || ErrorPending()) return false;
  const std::string target_name = DataFileName(name);
  // Creating the target anew would destroy the source's rows.
  if (target_name == source.TableName || same_file(target_name, source.TableName)) return false;
  std::string widths;
  BuildWidthsText(widths, source.Format->ColumnCount, source.Format->Columns, 0);
  if (!CreateTableFromWidthStr2(name, widths)) return false;
  BaseFObj target;
  if (!target.Open(name)) return false;
  // Starting with -1 puts the source's row 1 over record 1 of the new table, so its titles and
  // rule arrive as ordinary rows. Record 0 stays as the creation wrote it.
  source.AppendRowsTo(target, -1);
  target.Close();
  return !ErrorPending();
}

}  // namespace orvel::data
