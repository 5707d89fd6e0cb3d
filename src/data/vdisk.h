// The V-disk: the in-memory table store and its state file "DStack.set".
//
// A V-disk table has the record layout of a disk table (data/table_file.h):
// fixed-length records, record 0 blank, record 1 the titles, record 2 a rule of
// "=", data from record 3, cells left-aligned and blank-padded, and a scrambled
// table (flag 16) holds its records scrambled exactly as its data file would
// (position p = record length * n + i), so a flushed table is byte for byte a
// valid data file. The records live in a memory file of at most 2,000,000 bytes.
//
// The store is a directory of loaded tables (VDiskDirectory, at most 200;
// lookups by name run from the most recently added entry down) plus a chain of
// working copies (VDiskOpenChain, at most 200). VDiskOpenTable pushes a private
// copy of a table, which becomes CurrentVTable; VDiskPopCurrent writes that copy
// back into the directory. A change made through a working copy reaches the
// directory, and every later open, only when the copy is popped; with two nested
// opens of one table the copy popped last wins.
//
// Every error is fatal (FatalError, data/errors.h); while an error is pending
// every operation does nothing and those that report success report false. The
// store creates its two stacks on first use when VDiskInit has not run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/stack_stream.h"
#include "data/table_file.h"

namespace orvel::data {

// The largest memory file (one table's records).
inline constexpr int32_t kMaxMemoryFileSize = 2'000'000;
// The number of entries of the directory and of the chain.
inline constexpr int32_t kVDiskCapacity = 200;
// The state file's stream: the payload holds at most capacity - 1 bytes.
inline constexpr int32_t kVDiskStateCapacity = 1'000'000;
// Records are read from a data file in blocks of at most this many bytes.
inline constexpr int32_t kMemoryFileBlock = 4000;
// The state file in the data directory.
inline const std::string kVDiskStateFile = "DStack.set";

// A growable memory file. Data holds exactly Size bytes. Errors carry Name as
// context.
class VByteFObj {
 public:
  std::string Name;      // at most 255 characters; the context of error messages
  int32_t Position = 0;  // byte offset of the next read or write
  int32_t Size = 0;      // bytes in use
  std::string Data;

  // Resizes to n bytes keeping the first min(n, Size); the position is kept.
  // n > 2,000,000 or negative: error 18 ("Memory resize error").
  void SetSize(int32_t n);
  // Writes n bytes at the position, growing the file to position + n when
  // needed (beyond 2,000,000: error 20, "Memory write error"); the position
  // advances by n.
  void Write(const void* bytes, int32_t n);
  // Reads n bytes at the position; beyond the size (or a negative n or
  // position): error 19 ("Memory read error"), nothing copied.
  void Read(void* bytes, int32_t n);
  // line := the characters from the position up to a CR followed by LF or CR
  // (both taken), the end of the data, or 255 characters. CR and LF never enter
  // the line; a LF that does not follow a CR is dropped without ending it.
  void ReadLn(std::string& line);
  // Loads the whole file (opened keeping its attributes): cannot be opened or
  // read, or the close fails: error 4 with the file name; above 2,000,000
  // bytes: error 20. Name := fileName, position 0.
  void LoadFromFile(const std::string& fileName);
};

// The memory file seen as fixed-length records.
class VFileObj : public VByteFObj {
 public:
  int32_t CurrentRecord = 0;
  int32_t RecordSize = 0;
  int32_t RecordCount = 0;  // Size div RecordSize, 0 when RecordSize is 0

  void SetRecordSize(int32_t n);
  // Recomputes RecordCount from Size.
  void UpdateRecordCount();
  // Positions at record n (0 .. RecordCount; RecordCount is the place of an
  // append). Beyond RecordCount or negative: error 24 ("seek under bottom").
  void SeekRecord(int32_t n);
  // Writes k records at the current record, growing the file to exactly
  // (current + k) * RecordSize when needed; the current record advances by k.
  void WriteRecords(const void* bytes, int32_t k);
  // Reads k records at the current record (error 19 beyond the end).
  void ReadRecords(void* bytes, int32_t k);
};

// The column layout of a V-disk table: record length, column count (at most
// 180), columns 1 .. count and the flags (1 open, 2 protected, 4 internal
// format, 16 scrambled).
struct VFMObj : BaseFMTKit {
  // Loads the layout with the one format reader of the table layer
  // (FMTObj::LoadFormat): a table whose definition carries built-in widths takes
  // them from the definition, any other reads NAME.FMT (missing: error 1 with
  // the .FMT name; widths 1 .. 249, at most 180 columns (error 5), record length
  // at most 2000 (error 6); the first line may add flags 16 and 2). True when at
  // least one column was loaded.
  bool LoadFormat(const std::string& name);
  bool IsScrambled() const { return (Flags & kFlagScrambled) != 0; }
};

// One V-disk table.
class VTableObj {
 public:
  // The data-file name with ".TLK" forced (payment_kinds::kFile,
  // "U001_18_1.TLK"), at most 255 characters.
  std::string Name;
  VFMObj Format;
  VFileObj File;
  uint8_t Open = 0;
  int32_t LastRecord = -1;  // record count - 1; -1 once closed
  // The plain text of one record, record-length bytes.
  std::string Buffer;

  int32_t record_length() const { return Format.RecordLength; }
  int32_t column_count() const { return Format.ColumnCount; }
  bool IsScrambled() const { return Format.IsScrambled(); }

  // Loads the table's files: the layout (VFMObj::LoadFormat, definitions found
  // as the disk tables find theirs), then NAME.TLK (missing: error 1 with its
  // name; read by VByteFObj::LoadFromFile). Name := the .TLK name; Open := 1;
  // the layout's open flag set; positioned at record 1 (or at the end of a
  // shorter file). A layout without columns: false, nothing loaded, no error.
  bool Load(const std::string& name);
  // Becomes an independent copy of source: layout, memory file (every byte),
  // name and last index; Open := 1 and a fresh blank buffer.
  void CloneFrom(const VTableObj& source);
  // Frees the records and the buffer; Open := 0, LastRecord := -1.
  void Close();

  // ---- Records (rows are record numbers 0 .. last) ----
  // Copies record row into the buffer, unscrambled. row beyond the record count
  // or negative: error 24; row = record count: error 19.
  bool ReadRecord(int32_t row);
  // Stores the buffer as record row (0 .. last + 1; last + 1 appends; beyond:
  // error 24), scrambled when the table is; the buffer keeps the plain text.
  bool WriteRecord(int32_t row);
  // Keeps records 0 .. row - 1 (row 0 .. last + 1, else error 24).
  bool TruncateAt(int32_t row);
  // Fills the buffer with one character.
  void FillBuffer(char ch);

  // ---- Cells (col 1 .. column count, else error 8 "Column is out of table";
  // a cell reaching beyond the record is error 12; context: the table name) ----
  // Writes text into column col of the buffer, cut to the width, blank-padded.
  void PutCell(int32_t col, const std::string& text);
  // The cell of a record buffer without trailing blanks (at most 255
  // characters); a buffer shorter than a record reads as blank-padded.
  void ExtractCell(const std::string& buffer, int32_t col, std::string& text) const;
  // ReadRecord then ExtractCell (the column is checked first). Empty on failure.
  void GetCell(int32_t row, int32_t col, std::string& text);
  // ReadRecord, PutCell, WriteRecord (the column is checked first).
  bool SetCell(int32_t row, int32_t col, const std::string& text);
  // The whole record (not cut), unscrambled; the buffer is not changed. Empty
  // outside 0 .. last.
  void GetRowText(int32_t row, std::string& text);
  // Keeps records 0 .. row - 1, then appends the titles record (comma-separated
  // titles, each trimmed, one per column, the rest blank) and a record of "=".
  // InitHeader(titles, 1) gives the standard header.
  bool InitHeader(const std::string& titles, int32_t row);
  // Writes records 1 .. last to a new text file, one CR LF line each: the
  // record, cut after column lastColumn when lastColumn is 1 .. column count,
  // trailing blanks removed. A write failure is error 13 with the file name.
  void WriteRowsToText(const std::string& fileName, int32_t lastColumn);
};

// ---- Directory and working copies ----

// A stack of VTableObj* items that owns them: a table is freed when the store
// takes it off for good, and every table still held is freed with the stack,
// so the store is given back on every end of a run, an error's included.
class VTableStack : public stackobj {
 public:
  VTableStack() = default;
  ~VTableStack();
  VTableStack(const VTableStack&) = delete;
  VTableStack& operator=(const VTableStack&) = delete;

  // Item i (0 = bottom), read directly, so the store can be freed while an
  // error is pending; nullptr outside 0 .. top.
  VTableObj* At(int32_t i) const;
  // Replaces item i (0 .. top) by table, freeing the one it held.
  void Replace(int32_t i, std::unique_ptr<VTableObj> table);
  // Pushes table, which the stack then owns; false (the table freed) when it
  // could not be pushed (a full stack: error 15; an error pending).
  bool PushOwned(std::unique_ptr<VTableObj> table);
  // Takes the top item off; the caller owns it (nullptr for an empty stack:
  // error 9).
  std::unique_ptr<VTableObj> PopOwned();
  // Frees item i and removes it; the items above move down.
  void FreeAt(int32_t i);
  // Frees every item; the stack is then empty.
  void FreeItems();
};

// The loaded tables and the working copies (nullptr before VDiskInit and after
// VDiskDone).
extern std::unique_ptr<VTableStack> VDiskDirectory;
extern std::unique_ptr<VTableStack> VDiskOpenChain;
// The top of VDiskOpenChain; nullptr when the chain is empty.
extern VTableObj* CurrentVTable;

// Creates both stacks (200 entries each), empty. Frees an earlier store first.
void VDiskInit();
// Closes and frees every working copy and every loaded table, then both
// stacks; CurrentVTable := nullptr. Saves nothing.
void VDiskDone();

// The number of loaded tables and entry index (0 = first added, count - 1 =
// top); nullptr outside 0 .. count - 1.
int32_t VDiskTableCount();
VTableObj* VDiskTableAt(int32_t index);
// The number of working copies on the chain.
int32_t VDiskOpenCount();

// Exact, case-sensitive comparison of the whole name with each directory entry
// from the top down: table and index of the first match; nullptr and -1 when
// absent. Callers pass the data-file name with its extension.
void VDiskFind(const std::string& name, VTableObj*& table, int32_t& index);
bool VDiskContains(const std::string& name);
// From the top of the directory down, the first table whose name does not
// contain exclude (an empty exclude excludes nothing) and that MaskMatches the
// mask; number := the number in characters 2 to 4 of its name (0 when they are
// not a number). Nothing matching: table nullptr, number -1, false.
bool VDiskFindByMask(const std::string& mask, const std::string& exclude, VTableObj*& table,
                     int32_t& number);
// Compares the name character by character with the mask, both upper-cased in
// Windows-1251; "?" matches any character, and mask positions beyond the
// mask's end count as "?", so only the name's length matters.
bool MaskMatch(const std::string& name, const std::string& mask);

// Loads the table's files into memory (VTableObj::Load). An entry already
// holding that table (named as the load names it, the .TLK name) is replaced
// in place, discarding its memory content; otherwise a new entry is pushed.
// Sets the definition's V-disk flag. False, nothing loaded, when the directory
// is full or the layout has no columns.
bool VDiskLoadTable(const std::string& name);
// Finds the table by exactly this name (loading it with VDiskLoadTable when
// absent), pushes a working copy onto the chain and makes it CurrentVTable.
// False, nothing pushed and CurrentVTable unchanged, when it cannot be found
// after the load (for example a name without ".TLK": the load names the table
// NAME.TLK) or cannot be loaded. Missing files end the program (error 1); a
// full chain is error 15.
bool VDiskOpenTable(const std::string& name);
// Pops the top working copy; a directory entry of its name is replaced by it
// (no entry: its changes are dropped). CurrentVTable := the new top or nullptr.
// An empty chain is error 9 ("Stack under bottom").
void VDiskPopCurrent();
// When the table is in the directory (topmost entry of that name): clears its
// definition's V-disk flag, frees it and removes the entry (later entries move
// down). Working copies on the chain are not touched.
void VDiskCloseTable(const std::string& name);
// Adds a copy of the loaded table source under the name target (as given);
// false, nothing added, when source is not loaded. A target already loaded is
// not replaced: the new copy shadows it. A full directory is error 15.
bool VDiskCopyTable(const std::string& source, const std::string& target);
// Creates an empty table in memory only, named name with ".TLK" forced, from a
// list of widths (ended by 0): flags 0, two blank records 0 and 1 (last = 1).
// A record length above 250 is error 6 and an empty list error 14, both with
// the table name; a full directory error 15 with the table name. A table of
// that name already loaded is replaced in place.
void VDiskCreateTable(const std::string& name, const WidthList& widths);
// VDiskCreateTable from a widths text ("5,7,103"; a " ^" and flags after the
// first width are ignored).
void VDiskCreateTableFromWidthStr(const std::string& name, const std::string& text);

// ---- Lookups on CurrentVTable ----
// Each scans records 1 .. last in order (the title row like any other) and
// compares the key column's cell upper-cased in Windows-1251 with the value
// upper-cased; the first match gives row := its record number and text := its
// resultCol cell; without a match (or without a current table) row := 0 and
// text := empty. True when a row matched.
bool VDiskFindRowExact(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                       std::string& text);
// The key cell begins with the value.
bool VDiskFindRowPrefix(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                        std::string& text);
// The value begins with the key cell.
bool VDiskFindRowPrefix2(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                         std::string& text);

// ---- One-call access (open, use, pop) ----
// VDiskOpenTable(table), VDiskFindRowExact, VDiskPopCurrent. When the open
// fails: row := 0, text := empty, nothing popped, false.
bool VDiskLookup(const std::string& value, const std::string& table, int32_t keyCol,
                 int32_t resultCol, int32_t& row, std::string& text);
// The same bracket around GetCell / SetCell. When the open fails: text empty,
// false, nothing popped. True when the open succeeded and no error is pending.
bool VDiskGetCell(const std::string& table, int32_t row, int32_t col, std::string& text);
bool VDiskSetCell(const std::string& table, int32_t row, int32_t col, const std::string& text);

// ---- Files ----

// Writes the table to the data file fileName with ".TLK" forced (records 0 ..
// last exactly as stored, scrambled where the table is) and, when forceFormat
// is set or the file's definition does not carry built-in widths, its .FMT file
// (one width per line, the first followed by " ^" and the flags without the
// open bit when they are above 1). The files get the protected attribute set
// when the definition is protected, else the normal set; they are owner-only
// when privacy asks or the table holds entry-key hashes (TableFilePrivacy,
// data/entry_key.h). A write failure is error 13 with the file name. True when
// no error is pending.
bool VDiskFlushTable(const VTableObj& table, const std::string& fileName, bool forceFormat,
                     platform::Privacy privacy = platform::Privacy::kShared);
// Writes every loaded table (of several entries of one name, the topmost),
// each with its .FMT file, as folder + "\" + its name (trailing "\" of folder
// dropped first), creating the folders a name holds ("REPORTS\X.TLK" makes
// folder\REPORTS); a copy this process wrote and nobody touched since is
// written again only when its table changed. All of them are written
// together, their waits for the disk overlapping. Nothing when folder does
// not exist. A name that is absolute or holds a ".." part is skipped.
void VDiskFlushAll(const std::string& folder);
// Writes records 1 .. last as text lines: each the record's cells without
// trailing blanks joined by separator; lines separated by CR LF (none after the
// last); a line with its CR LF is at most 255 characters (the text is cut to
// make room for the CR LF). A failure is error 13 with the context table name,
// " - " and the file name.
void VDiskExportText(const VTableObj& table, const std::string& fileName, char separator);

// ---- State file ----
//
// Layout: the stream image (data/stack_stream.h) of capacity 1,000,000, with
// this payload (little-endian):
//   int32 index of the top stored table (count - 1; -1 when none);
//   per table, first to top:
//     int32 record length; int32 column count c; int32 flags;
//     c times {uint16 width, uint16 offset};
//     byte n, n bytes memory-file name; int32 position; int32 size s;
//     s bytes of records as stored; int32 current record; int32 record size;
//     int32 record count;
//     byte n, n bytes table name; int32 last record index.
// When DefaultScrambled is set the payload (never the 8-byte header) is
// scrambled with ScrambleKey from its first byte: (b + K[p mod 256]) mod 256.

// Writes the state of the directory to fileName. Of several entries of one
// name only the topmost (the one lookups find) is stored. A payload of
// 1,000,000 bytes or more is error 17; a write failure error 13 with the file
// name. The file is replaced whole (temporary file, flush, rename, folder
// flush): after a crash it holds the old or the new state. It is owner-only
// (the entry-key hashes are in it), and gets the protected set when
// DefaultProtected is on, else the normal set. When ControlRecordFlag is 1,
// VDiskFlushAll(WorkDirName) is written together with it: each file is
// replaced whole on its own, their waits for the disk overlapping (a failure
// of one leaves the others written; the error names the state file before
// any copy). A copy that is never read back may be written without the flushes
// (durability).
void VDiskSaveState(const std::string& fileName,
                    platform::Durability durability = platform::Durability::kDurable);
// Reads "DStack.set" when it exists (false, nothing done, when not) and adds
// its tables to the directory in order, except: names holding "REPORTS\R18",
// period registers (a register definition is a prefix of the name), tables
// whose definition in the table registry lacks the V-disk flag, and names
// already loaded (also earlier in the same file). Every stored count, length,
// size and offset is checked against its limit and the payload left; a
// damaged file is error 4 with the file name and adds nothing. True when the
// file existed and was read.
bool VDiskLoadState();
// The same for another file name (the start-up copy, tests).
bool VDiskLoadStateFrom(const std::string& fileName);
// VDiskSaveState("DStack.set"); then, when ControlRecordFlag is 1, turns every
// loaded table's control copy under WorkDirName that exists ("D\X.TLK") into
// plain storage (ScrambleTableOff, data/table_status.h), once per name.
// Called after every change of a V-disk table that must survive.
void SaveVDiskOnExit();

}  // namespace orvel::data
