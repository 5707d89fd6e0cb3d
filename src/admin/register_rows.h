// The rows the register reports read and write: a register's rows over the
// report period (its month files read as one table) and the REPORTS copies the
// reports fill, both moved in large blocks, with the indexes that find the
// first row of a key without a scan from the first record.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/disk_table.h"
#include "data/register_day_index.h"
#include "data/registers.h"
#include "data/table_file.h"

namespace orvel::admin {

// The cell of a plain record under a layout, without its trailing blanks;
// empty for a column outside the layout.
std::string RecordCell(const data::FMTObj& layout, std::string_view record, int32_t col);
// The cell of a plain record under a layout as it stands, with its trailing
// blanks; empty for a column outside the layout.
inline std::string_view RecordCellField(const data::FMTObj& layout, std::string_view record, int32_t col) {
  if (col < 1 || col > layout.ColumnCount) return {};
  const std::size_t offset = layout.Columns[col].Offset;
  if (offset >= record.size()) return {};
  return record.substr(offset, layout.Columns[col].Width);
}
// Text is read eight bytes at a time below: in such a word of a little-endian
// machine the lowest bits hold the first byte, and the bits that differ from
// eight blanks tell where the first and the last non-blank byte stand.
inline constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
inline constexpr bool kWordsLittleEndian = std::endian::native == std::endian::little;
// The length of text without its trailing blanks, eight at a time while
// there are as many.
inline std::size_t LengthWithoutBlanks(std::string_view text) {
  std::size_t end = text.size();
  for (uint64_t word = 0; end >= 8; end -= 8) {
    std::memcpy(&word, text.data() + end - 8, 8);
    if (word == kEightBlanks) continue;
    if constexpr (kWordsLittleEndian) return end - static_cast<std::size_t>(std::countl_zero(word ^ kEightBlanks) / 8);
    break;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}
// The first byte from p on before end that is not a blank (end when none),
// eight at a time while there are as many.
inline const char* SkipBlanks(const char* p, const char* end) {
  for (uint64_t word = 0; end - p >= 8; p += 8) {
    std::memcpy(&word, p, 8);
    if (word == kEightBlanks) continue;
    if constexpr (kWordsLittleEndian) return p + std::countr_zero(word ^ kEightBlanks) / 8;
    break;
  }
  while (p < end && *p == ' ') ++p;
  return p;
}
// The same as a view into the record.
inline std::string_view RecordCellView(const data::FMTObj& layout, std::string_view record, int32_t col) {
  const std::string_view cell = RecordCellField(layout, record, col);
  return cell.substr(0, LengthWithoutBlanks(cell));
}
// A cell as the table layer reads a number (0 when it is none).
double CellNumber(const data::FMTObj& layout, std::string_view record, int32_t col);
// data::FloatToStrTrimmed(x) (8 decimals, trailing zeros dropped), made
// without the general decimal conversion for amounts below 10^10.
std::string AmountText(double x);
// The number a cell of width characters reads (CellNumber) once AmountText(x)
// is put into it, found without making the text; false where it is not
// found so (|x| is 5 * 10^7 or more, the text would be cut before its
// decimals or after a zero): the caller then writes the text and reads the
// cell. For the amounts found so, AmountText(held) put into the cell leaves
// it as AmountText(x) does.
bool AmountAsHeld(double x, int32_t width, double& held);
// data::FloatToDecimalsStr(x, 2), made the same way.
std::string Decimals2Text(double x);
// Puts text into a column of a plain record (cut to the width, blank-padded).
inline void PutRecordCell(const data::FMTObj& layout, std::string& record, int32_t col, std::string_view text) {
  if (col < 1 || col > layout.ColumnCount) return;
  if (record.size() < static_cast<std::size_t>(layout.RecordLength))
    record.resize(static_cast<std::size_t>(layout.RecordLength), ' ');
  const std::size_t width = layout.Columns[col].Width;
  const std::size_t n = std::min(width, text.size());
  char* cell = record.data() + layout.Columns[col].Offset;
  std::memcpy(cell, text.data(), n);
  std::memset(cell + n, ' ', width - n);
}

// The layout of a register kind from its widths text.
void RegisterLayout(data::RegisterKind kind, data::FMTObj& layout);

// The titles record and the "=" record of a register's report tables, made as
// the in-memory store makes a register's header.
void RegisterHeaderRecords(data::RegisterKind kind, std::string& titles, std::string& rule);

// The first row of each key: an open-addressing table whose keys are kept in
// one arena, so indexing a register's keys costs no allocation per key.
class FirstRowIndex {
 public:
  // The row stored for key; 0 when none.
  int32_t Find(std::string_view key) const;
  // Asks for the memory a find or insert of key will read, ahead of it.
  void Prefetch(std::string_view key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(HashOf(key)) & (slots_.size() - 1)]);
  }
  // Stores row for key unless the key has a row already; true when stored.
  bool Insert(std::string_view key, int32_t row);
  // The row stored for key, stored as row when the key had none.
  int32_t InsertOrFind(std::string_view key, int32_t row);
  void Clear();
  // Room for n keys without growing.
  void Reserve(std::size_t n);
  std::size_t Size() const { return used_; }

 private:
  // A slot holds the key's number + 1 (0: empty) and a part of its hash;
  // the keys' texts and rows are kept by number.
  struct Slot {
    uint32_t tag = 0;
    uint32_t key = 0;
  };
  // The key's row, or row stored for it (stored := true) when it had none.
  int32_t Place(std::string_view key, int32_t row, bool& stored);
  static uint64_t HashOf(std::string_view key);
  std::size_t SlotOf(std::string_view key, uint64_t hash) const;
  std::string_view KeyText(uint32_t k) const {
    const uint32_t from = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(arena_).substr(from, ends_[k] - from);
  }
  void Grow();
  void GrowTo(std::size_t size);
  std::vector<Slot> slots_;
  std::string arena_;
  std::vector<uint32_t> ends_;
  std::vector<int32_t> rows_;
  std::size_t used_ = 0;
};

// The hash of a key (upper-cased, as UpperKey gives it) by which the run
// index of the sold items finds a sale's rows.
uint64_t SaleKeyHash(std::string_view key);
// The run index by sale of a register file: its tag, and its key of a plain
// record under the register's layout, the SaleKeyHash of column 1 (the УНП)
// without its trailing blanks, upper-cased. Every reader of the index makes
// it with these, so that one index file serves them all.
inline constexpr uint32_t kSaleKeyTag = data::kSaleKeyFamily << 24 | 2;
data::RecordKeyFn SaleKeyOf(const data::FMTObj& layout);

// The key of a row as the row filter's equality compares it: upper-cased
// (Windows-1251). A key of ASCII capitals, digits and signs is its own upper
// case, and is returned as a view of itself without a copy; otherwise the
// upper-cased text goes to scratch.
std::string_view UpperKey(std::string_view key, std::string& scratch);

// A register's rows over the report period: record 0 blank, records 1 and 2 the
// register's titles and "=" row, then the data rows (3 ..) of each month file
// in month order, as the collected table of the period would hold them. The
// files are read in blocks and kept open while the object lives.
class PeriodRows {
 public:
  explicit PeriodRows(data::RegisterKind kind);
  PeriodRows(const PeriodRows&) = delete;
  PeriodRows& operator=(const PeriodRows&) = delete;

  // Adds the data rows of a month file (open failures are the table layer's
  // errors; a file of another record length is error 14 with the table name).
  bool AddFile(const std::string& name);
  data::RegisterKind Kind() const { return kind_; }
  const data::FMTObj& Layout() const { return layout_; }
  int32_t Last() const { return last_; }
  // Record r (0 .. last), plain; valid until the next call. Most reads fall
  // in the block read last.
  std::string_view Row(int32_t r) {
    if (r >= front_first_ && r < front_first_ + front_rows_)
      return std::string_view(front_bytes_ + static_cast<std::size_t>(r - front_first_) * static_cast<std::size_t>(length_),
                              static_cast<std::size_t>(length_));
    return OtherRow(r);
  }
  std::string Cell(int32_t r, int32_t col) { return RecordCell(layout_, Row(r), col); }
  // The same as a view, valid until the next call.
  std::string_view CellView(int32_t r, int32_t col) { return RecordCellView(layout_, Row(r), col); }
  // The first record from 1 on whose column 1, upper-cased, equals key
  // upper-cased (the row filter's equality); 0 when none. The index grows as
  // far as the search has read, so rows are read once in order however many
  // keys are asked for.
  int32_t FirstKeyRow(const std::string& key);
  // Asks ahead for the index memory that FirstKeyRow(key) will read.
  void PrefetchKey(std::string_view key) {
    std::string scratch;
    first_rows_.Prefetch(UpperKey(key, scratch));
  }
  // Rows first .. last carry the key of row first, which the index reached
  // last: the index goes on after them, as it would have passed them by.
  void PassedRun(int32_t first, int32_t last) {
    if (first == indexed_ && last > indexed_ && last <= last_) indexed_ = last;
  }

  // Period rows first .. last.
  struct Range {
    int32_t first = 0;
    int32_t last = 0;
  };
  // The data rows (3 ..) whose records have a key in lo .. hi, or one the
  // key function cannot tell, by the run index of each file (tag and keyOf,
  // data/register_day_index.h), in order; false when a file's index cannot be
  // had (a file that cannot be read): every row is then a candidate.
  bool KeyedRows(uint32_t tag, const data::RecordKeyFn& keyOf, uint64_t lo, uint64_t hi, std::vector<Range>& out);
  // From now on FirstKeyRow finds a key through the run index of each file
  // by the hash of its column 1 upper-cased (SaleKeyHash), reading only the
  // rows of runs of that hash; without an index for every file it goes on
  // scanning.
  void IndexKeys();

 private:
  struct File {
    std::unique_ptr<data::BaseFObj> table;
    int32_t first = 0;  // the period row of its record 3
    int32_t rows = 0;
    data::RecordRunIndex keys;  // by SaleKeyHash, once IndexKeys is called
    // The runs of keys whose top bits (key >> key_shift) are v begin at
    // key_starts[v] and end before key_starts[v + 1].
    std::vector<uint32_t> key_starts;
    int key_shift = 63;
    // The records its last index update read, served as rows from here.
    data::ScannedRecords scanned;
  };
  // The file that holds row r, and r's record in it; null before the first.
  File* FileOfRow(int32_t r, int32_t& record);
  // Row r from the records an index update of its file read; empty when
  // they do not hold it.
  std::string_view ScannedRow(int32_t r);
  // Row r read alone when it lies just before or after the records an index
  // update of its file read (where a key run's edge is looked for), valid
  // until the next call; empty for any other row or when it cannot be read.
  std::string_view ScannedNeighbour(int32_t r);
  // The front block is no longer to be used (the memory it points to is
  // about to change).
  void DropFront() {
    front_rows_ = 0;
    front_bytes_ = nullptr;
  }
  int32_t IndexedKeyRow(std::string_view wanted);
  bool keys_indexed_ = false;
  std::string head_keys_[2];  // rows 1 and 2's keys upper-cased, once indexed
  struct Chunk {
    int64_t id = -1;
    std::string bytes;
  };
  void LoadChunk(int64_t id, std::string& bytes);
  std::string_view OtherRow(int32_t r);

  data::RegisterKind kind_;
  data::FMTObj layout_;
  int32_t length_ = 0;
  int32_t last_ = 2;
  std::string header_[3];
  std::vector<File> files_;
  std::list<Chunk> chunks_;  // most recent first
  int32_t front_first_ = 0;  // the first row of the front chunk, its rows and bytes
  int32_t front_rows_ = 0;
  const char* front_bytes_ = nullptr;
  std::string current_;
  FirstRowIndex first_rows_;
  int32_t indexed_ = 0;
  std::string previous_;
  std::string scratch_;
};

// A REPORTS copy being filled: the table open, rows appended in blocks, the
// sum of its amount column over the rows appended.
class CopyTable {
 public:
  CopyTable() = default;
  CopyTable(const CopyTable&) = delete;
  CopyTable& operator=(const CopyTable&) = delete;
  ~CopyTable() { Close(); }

  // Opens an existing table; false when it cannot be opened.
  bool Open(const std::string& name);
  // Makes the table anew with its header and opens it
  // (data::RemakeTableWithHeader); false on an error.
  bool Remake(data::FMTObj& layout, const std::string& name, const std::string& titles, const std::string& rule);
  // A copy that the report deletes without reading it: rows are counted and
  // summed as they are appended, never written, and no file is made.
  void OpenUnwritten(const data::FMTObj& layout);
  bool IsOpen() const { return table_.IsOpen() || unwritten_; }
  bool Unwritten() const { return unwritten_; }
  // Appends a plain record after the last row (written at the next flush).
  void Append(std::string_view record);
  // Writes the rows appended so far.
  void Flush();
  void Close();
  // The rows so far, the appended ones included.
  int32_t Last() const {
    return unwritten_ ? unwritten_rows_ : table_.LastRecord + static_cast<int32_t>(pending_rows_);
  }
  data::BaseFObj& Table() { Flush(); return table_; }
  const data::FMTObj& Layout() const { return unwritten_ ? layout_ : *table_.Format; }
  double total = 0;

 private:
  data::BaseFObj table_;
  bool unwritten_ = false;
  data::FMTObj layout_;
  int32_t unwritten_rows_ = 2;
  std::string pending_;
  std::size_t pending_rows_ = 0;
};

// Reads rows of an open table in blocks: for each row from .. to, fn(row,
// plain record), the record a view into the block read (valid during the
// call). Stops once an error is pending or fn returns false.
template <typename Fn>
void ForEachTableRow(data::BaseFObj& table, int32_t from, int32_t to, Fn fn);

// The plain records from .. to of an open table (the block read behind
// ForEachTableRow).
void ReadTableRows(data::BaseFObj& table, int32_t from, int32_t count, std::string& bytes);
// The plain records from .. from + count - 1 of an open table (all inside it)
// into out; false, with the read error and the table name, when the read
// fails.
bool ReadRowsInto(data::BaseFObj& table, int32_t from, int32_t count, char* out);

template <typename Fn>
void ForEachTableRow(data::BaseFObj& table, int32_t from, int32_t to, Fn fn) {
  const int32_t length = table.record_length();
  if (length <= 0) return;
  const int32_t per = std::max<int32_t>(1, (1 << 18) / length);
  std::string bytes;
  for (int32_t r = std::max(from, 0); r <= to && r <= table.LastRecord;) {
    const int32_t n = std::min(per, std::min(to, table.LastRecord) - r + 1);
    ReadTableRows(table, r, n, bytes);
    if (bytes.empty()) return;
    for (int32_t i = 0; i < n; ++i) {
      const std::string_view record(bytes.data() + static_cast<std::size_t>(i) * length,
                                    static_cast<std::size_t>(length));
      if (!fn(r + i, record)) return;
    }
    r += n;
  }
}

// A text file of table rows as BaseFObj::ExportTextFile writes them: each
// row a line, trailing blanks removed, CR LF after each line; written in large
// writes, the file gets the normal attribute set at the end. Failures are
// error 13 with the table name.
class TextExport {
 public:
  // Creates the file anew.
  bool Open(const std::string& fileName, const std::string& tableName);
  void Line(std::string_view record);
  bool Ok() const { return ok_; }
  void Close();
  ~TextExport() { Close(); }

 private:
  void Flush();
  data::BoundTextFile file_;
  std::string file_name_, table_name_, text_;
  int32_t attr_ = 0;
  bool open_ = false, ok_ = false;
};

// Writes the rows 1 .. last of an open table to a text file as
// BaseFObj::ExportTextFile does (the whole record, trailing blanks removed,
// CR LF after each line; the file gets the normal attribute set), in large
// writes. Error 13 with the table name.
void ExportRecordsText(data::BaseFObj& table, const std::string& fileName);

}  // namespace orvel::admin
