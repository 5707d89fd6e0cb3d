// The disk table object: one open table file pair with its layout, a record
// buffer and the operations on records, cells, blocks and whole files.
//
// Rows are record numbers: row 1 the titles, row 2 the rule, data from row 3.
// Errors are fatal (FatalError, data/errors.h) with the table name as context
// unless said otherwise: 1 data file missing, 3 block misuse, 4 read error or a
// data file too short for its table, 7 open failure, 8 column outside the
// layout, 10 row beyond the last (beyond last + 1 when writing), 11 negative
// row, 12 cell beyond the record, 13 a write that failed (record, block,
// truncation, copy, export), 14 a data file whose header records are not its
// table's. Operations that report success report false while an error is
// pending.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "data/table_file.h"

namespace orvel::data {

// Records are moved in blocks of at most this many bytes.
inline constexpr int32_t kBlockBytes = 4000;
// The records a table file begins with: every table created holds records 0 and
// 1 (kCreatedRecords); one with titles also the rule, record 2 (kHeaderRecords).
inline constexpr int32_t kCreatedRecords = 2;
inline constexpr int32_t kHeaderRecords = 3;

// Whether the table's data file is there: a data file of 0 bytes counts as
// missing (a table is created with its first records in one write, so an empty
// file is one whose creation never got that far).
bool DataFilePresent(const std::string& name);

// Why a table's data file is refused when it is opened or loaded: the error
// code and the context of the fatal error, which names the file (and, where
// it helps, says in words what is wrong with it). Code 0: not refused.
struct TableFileRefusal {
  int32_t Code = 0;
  std::string Context;
  explicit operator bool() const { return Code != 0; }
};

// The checks made of a table's data file of size bytes whenever it is opened
// or loaded: for a table that has a definition (DefinitionForTable) an empty
// file is damaged (4, "File Read error", the context says it is empty) and one
// shorter than records 0 and 1 is damaged (4, the file's name); the caller
// raises the error once it has let go of the file. tail := the bytes of a last
// record cut short (size mod recordLength), reported once in a run through
// the self-closing message (ShowTempMessageOnce, data/hooks.h) when there are
// any.
TableFileRefusal DataFileSizeError(const std::string& dataName, int64_t size, int32_t recordLength, int64_t& tail);

// The checks of the header records of a table that has a definition, made
// whenever it is opened or loaded (a table without one may hold anything).
// record1 and record2 are records 1 and 2 in plain form, as far as the table
// has them (lastRecord its last record index). When the layout is built in
// (internal format: the definition's widths), record 1 must be the
// definition's titles record (TitleRecord, data/table_create.h), or blank
// while it is the last record (a table just created, its header still to
// come); a table with a format file of its own may have other titles. Record
// 2, when there, must be a rule of "=". A file that fails is damaged: 14 ("Bad
// format"), the context the file's name and what is wrong with it.
TableFileRefusal HeaderRecordsError(const std::string& dataName, const BaseFMTKit& layout, int32_t lastRecord,
                                    const std::string& record1, const std::string& record2);

class BaseFObj {
 public:
  BaseFObj() = default;
  ~BaseFObj() { Close(); }
  BaseFObj(const BaseFObj&) = delete;
  BaseFObj& operator=(const BaseFObj&) = delete;

  // The data-file name (upper case, extension TLK), at most 255 characters.
  std::string TableName;
  // The layout; owned, exists while the table is open.
  std::unique_ptr<FMTObj> Format;
  BoundFile DataFile;
  // The number of whole records in the file minus 1.
  int32_t LastRecord = -1;
  // The own record buffer, always plain (unscrambled), record-length bytes.
  std::string Buffer;
  // The data file's attributes when it was opened; at close the set applied.
  int32_t Attributes = 0;
  // The bytes of a last record cut short (a write that never ended) found at
  // the open; they are cut off before the next row is appended.
  int64_t TailBytes = 0;

  // Loads the format (a layout without columns: false, no error, table closed),
  // opens the data file (missing: error 1; cannot open: error 7) giving it the
  // normal attribute set for as long as it is open, and checks its size and
  // header records (DataFileSizeError, HeaderRecordsError: a refused file is
  // closed as it was found, then the error). An open table is closed first.
  bool Open(const std::string& name);
  // Open for a table that is only read: the data file is opened for reading
  // and keeps its attribute set (none is given at the open or at the close);
  // a write into it fails (error 13).
  bool OpenToRead(const std::string& name);
  // Opens the table over its data file made anew (the file is made when it is
  // missing): its first records become `stored` (whole records as stored),
  // and the table ends after them. A report table (REPORTS or a report
  // table's name), made again by every report, is written over in place: the
  // bytes the file held beyond the records written are left until the close
  // cuts them off, so a table made again with about the same rows is not
  // emptied and grown again (a cut frees the file's blocks and the writes
  // after it take new ones, several times the writing itself). Until the
  // close, this table is the one reader that knows where its rows end; a
  // crash before it leaves the older rows after the new ones, as a crash
  // while such a table is filled leaves it incomplete (TruncateAt of such a
  // table moves its end, the file is cut at the close). Any other table is
  // emptied first. Errors as Open, and 13 when the records cannot be written.
  // formatText: what the table's format file is known to hold (it is not
  // read again).
  bool OpenRemade(const std::string& name, const std::string& formatText, const std::string& stored);
  // For a table that is written after its header: when the open table holds
  // fewer than `records` whole records, nothing is written into it: it is closed
  // with the attributes it had and error 4 (context: the table name) follows.
  // True when the header is there.
  bool RequireHeader(int32_t records = kHeaderRecords);
  // Closes the file with the protected set for a protected table, else the
  // normal set, and frees buffer and format (a table opened remade is first
  // cut after its last record; error 13 when it cannot be). Nothing for a
  // closed table.
  void Close();

  bool IsOpen() const { return has_flag(kFlagOpen); }
  // The full path of the data file as it was opened (empty before an open).
  const std::string& OpenedPath() const { return written_path_; }
  bool IsScrambled() const { return has_flag(kFlagScrambled); }
  bool IsProtected() const { return has_flag(kFlagProtected); }
  bool IsInternalFormat() const { return has_flag(kFlagInternalFormat); }
  void SetOpen();
  // In memory only.
  void SetScrambled(bool on) { set_flag(kFlagScrambled, on); }
  void SetProtected(bool on) { set_flag(kFlagProtected, on); }
  void SetInternalFormat(bool on) { set_flag(kFlagInternalFormat, on); }

  int32_t record_length() const { return Format ? Format->RecordLength : 0; }
  int32_t column_count() const { return Format ? Format->ColumnCount : 0; }

  // ---- Records ----
  // Reads record row (0 .. last) into the own buffer or into buffer (resized to
  // the record length), unscrambled. Writes the own buffer or buffer at row
  // (0 .. last + 1; last + 1 appends; a shorter buffer is padded with blanks);
  // no buffer is changed by a write. A write that reaches last + 1 first cuts
  // off the bytes of a last record cut short (TailBytes), so a new row never
  // lands half over an old one; a write that fails (a full disk) cuts the file
  // back to the length it had before it, then error 13 follows (context: the
  // table name and the cause, WriteFailureContext). TruncateAt removes rows
  // row .. last (row up to last + 1); a failure is error 13 as well. A read
  // error is error 4. Each returns true when no error is pending afterwards; a
  // closed table does nothing and returns false.
  bool ReadRecord(int32_t row);
  bool ReadRecordTo(int32_t row, std::string& buffer);
  bool WriteRecord(int32_t row);
  bool WriteRecordFrom(int32_t row, const std::string& buffer);
  bool TruncateAt(int32_t row);
  void FillBuffer(char ch);
  // Flushes what was written to the storage device, so it survives a power
  // cut (a register is flushed before its appends count as done); error 13
  // when the flush fails. True when no error is pending afterwards.
  bool Flush();

  // ---- Cells (col 1 .. column count) ----
  // Puts text left-aligned, blank-padded, cut to the column width; a given
  // buffer shorter than a record is first padded with blanks.
  void PutCell(int32_t col, const std::string& text);
  void PutCellTo(std::string& buffer, int32_t col, const std::string& text) const;
  // The cell of a buffer without trailing blanks (leading blanks kept).
  void ExtractCell(const std::string& buffer, int32_t col, std::string& text) const;
  // Reads the record into the own buffer and extracts the cell; empty when the
  // read reports failure.
  void GetCell(int32_t row, int32_t col, std::string& text);
  // Reads the record, puts the cell and writes it back; skips the write while an
  // error is pending. True when no error is pending afterwards.
  bool SetCell(int32_t row, int32_t col, const std::string& text);
  // 1 <= col <= column count and 1 <= row <= last.
  bool IsValidCell(int32_t row, int32_t col) const;
  // The own buffer's cell as a decimal number ("." as the point); 0 when it is none.
  double GetFloatCell(int32_t col) const;
  // x as FloatToStrTrimmed, centred in the cell of the own buffer.
  void PutFloatCell(int32_t col, double x);

  // ---- Rows as text ----
  // The whole record of row 1 .. last (records longer than 255 characters are
  // not cut); empty for another row. The own buffer is not changed.
  void GetRowText(int32_t row, std::string& text);
  // The cells (full width) of the listed columns ("1,3,4") of a record given as
  // text, joined by single blanks; numbers that are no column are skipped.
  void GetColumnsText(const std::string& rowText, const std::string& columns,
                      std::string& text) const;
  // Writes rows 1 .. last to a new text file, one CR LF line each: the record cut
  // after column col (the whole record for col 0 or beyond the last column),
  // trailing blanks removed. A new file gets the normal set. Error 13.
  void ExportTextFile(const std::string& fileName, int32_t col);

  // ---- Blocks ----
  // Reads up to count records from fromRow (1 .. last; at most 4000 div record
  // length) into block, which must be empty (else error 3); bytes := the block's
  // size (record length times the records asked for). Returns the records read.
  int32_t ReadBlock(int32_t fromRow, int32_t count, int32_t& bytes, std::string& block);
  // Writes count records of block at atRow (0 .. last + 1); an empty block is
  // error 3. On a scrambled table the block is left scrambled. A short write
  // cuts the file back to its length before the write, empties the block and is
  // error 13 (context as for WriteRecord). Returns the records written.
  int32_t WriteBlock(int32_t atRow, int32_t count, std::string& block);
  // Copies this table's rows after fromRow to target (open, same record length,
  // else error 14): from row 1 of the target when fromRow is negative (so target
  // rows 1 .. n equal these rows 1 .. n), else after the target's last row.
  void AppendRowsTo(BaseFObj& target, int32_t fromRow);

  // ---- Search ----
  // The first row from row down whose column col, trimmed and upper-cased,
  // equals (exact) or contains (not exact; never for an empty value) value
  // trimmed and upper-cased.
  bool FindNext(const std::string& value, int32_t& row, int32_t col, bool exact);
  // Binary search in a column sorted in ascending byte order over fromRow ..
  // toRow (fromRow <= 0: 1; toRow <= 0: last). Found: row := its row. Not found:
  // row := where value would stand.
  bool BinarySearch(const std::string& value, int32_t& row, int32_t col, int32_t fromRow,
                    int32_t toRow);

  // ---- Header (creation) ----
  // Titles record (comma-separated titles, trimmed, cut to the widths) at row,
  // rule at row + 1, nothing after them. The result is that of the last write.
  bool InitHeaderAt(const std::string& titles, int32_t row);
  bool InitHeader(const std::string& titles) { return InitHeaderAt(titles, 1); }

 private:
  bool has_flag(int32_t f) const { return Format && (Format->Flags & f) != 0; }
  void set_flag(int32_t f, bool on);
  bool cell_place(int32_t col, int32_t& offset, int32_t& width) const;
  bool check_write_row(int32_t row);
  bool open(const std::string& name, bool readOnly);
  void read_header_records(std::string& record1, std::string& record2);
  void refresh_last();
  void refresh_last(int64_t size);
  // The bytes of the table: the file's size, or for a table opened remade
  // the end of the records written since.
  int64_t data_size();
  // A write reached end (bytes) without an error.
  void note_written_end(int64_t end) {
    if (remade_end_ >= 0) remade_end_ = std::max(remade_end_, end);
  }
  bool cut_tail_before(int64_t endRow);
  void cut_back(int64_t size);
  void close_unchanged();
  // Closes the data file; one opened for writing is given attr.
  void close_file(int32_t attr);
  bool read_only_ = false;
  // For a table opened remade, where its records end (bytes); -1 otherwise.
  int64_t remade_end_ = -1;
  // The full path of the data file as opened, for the notes of the records
  // written (data/table_writes.h).
  std::string written_path_;
};

// ---- Whole files (tables not open) ----

// Deletes NAME.TLK, then NAME.FMT (DeleteFileForce); a missing file counts as
// deleted; when the data file cannot be deleted: false, format file left.
bool DeleteTableFiles(const std::string& name);
// Byte copy of one file in chunks of at most 4000 bytes. Errors: 1 source
// cannot be opened, 4 read error (source), 13 write error (target). Each file
// keeps the attributes it had; a new target gets the normal set. A target that
// is the source itself is left as it is. True when no I/O error occurred.
bool CopyFileBlocks(const std::string& source, const std::string& target);
// Copies NAME.TLK and, when the source has one, NAME.FMT.
bool CopyTableFiles(const std::string& source, const std::string& target);
// Creates the table name with source's widths (no flags suffix) and copies all
// of source's rows 1 .. last into it, so its records 1 .. equal source's. The
// source's own file is never the target. True when no error is pending.
bool CopyTableTo(BaseFObj& source, const std::string& name);

}  // namespace orvel::data
