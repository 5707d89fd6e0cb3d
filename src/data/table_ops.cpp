/*
 * Runs whole-table jobs on tables of fixed-length records: creating, listing, sorting,
 * subtotalling, dividing, copying, importing and exporting. Rows are mostly read into local
 * strings and taken apart with ExtractCell, while output rows are put together in a table's own
 * Buffer by FillBuffer and the Put calls, then stored by WriteRecord. Jobs without a table
 * parameter act on CurrentTable(), so its validity is tested before it is dereferenced. Failures
 * travel through the pending-error state, which the row loops test as they go. Nothing is rolled
 * back: a job that stops midway leaves the rows it has already written.
 */
#include "data/table_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/errors.h"
#include "data/progress.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

// A number argument given as a double, rounded to an integer (ties to even);
// NaN is 0 and values beyond int32 are clamped, so no argument is undefined.
int32_t RoundArg(double x) {
  // This test has to come first: std::clamp passes NaN through, and casting NaN to an integer is
  // undefined.
  if (std::isnan(x)) return 0;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(x);
  // Clamping precedes the cast because an out-of-range cast is undefined; 3e9 becomes 2147483647.
  // A double holds both limits exactly.
  return static_cast<int32_t>(std::clamp(r, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                         static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// The cell of a record buffer read as a number; 0 when it is none.
double CellNumber(const BaseFObj& table, const std::string& record, int32_t col) {
  std::string cell;
  table.ExtractCell(record, col, cell);
  double x = 0;
  int code = 0;
  StrToFloatTrim(cell, x, code);
  // A nonzero code discards whatever the parse left in x.
  return code == 0 ? x : 0.0;
}

// Whether two program names denote the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  const std::string pa = platform::canonical_system_path(platform::to_system_path(a));
  // An empty path means the name did not resolve. Without that test two unresolved names would
  // compare equal.
  return !pa.empty() && pa == platform::canonical_system_path(platform::to_system_path(b));
}

// folder "\" name, without doubling a separator the folder already ends with.
std::string JoinPath(const std::string& folder, const std::string& name) {
  // "DATA" and "A" give "DATA\A", while "\" and "A" give "\A" rather than a doubled separator.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

// ---- Folder listing ----

void AppendListingRow(BaseFObj& table, const std::string& path, const std::string& kind) {
  table.FillBuffer(' ');
  table.PutCell(1, path);
  table.PutCell(2, kind);
  // LastRecord is read anew for each row, so every listed entry goes after the one before it.
  // Columns 3 and 4 stay blank from FillBuffer.
  table.WriteRecord(table.LastRecord + 1);
}

// Lists the folder system_folder, shown as shown_folder; follows subfolders when
// recurse is set.
void ListFolder(BaseFObj& table, const std::string& system_folder, const std::string& shown_folder,
                 bool recurse) {
  for (const platform::DirEntry& entry : platform::list_directory(system_folder)) {
    // An error met in a nested call also ends each outer loop here, so the whole walk unwinds.
    if (ErrorPending()) return;
    const std::string shown = JoinPath(shown_folder, entry.name);
    if (!entry.is_dir) {
      AppendListingRow(table, shown, AttrLetters(entry.attributes));
      continue;
    }
    // The test for a leading "." also keeps out "." and "..", which would lead the walk back into
    // itself or its parent.
    if (!recurse || entry.name.empty() || entry.name[0] == '.') continue;
    AppendListingRow(table, shown, "-SUBDIR");
    // Both paths grow by the same entry name: the first is used for reading the disk, the second
    // appears in the rows.
    ListFolder(table, JoinPath(system_folder, entry.name), shown, true);
  }
}

// ---- Sorting ----

class TableSorter {
 public:
  // The span is a byte range within a record, spanEnd excluded. The progress estimate is half the
  // row distance plus 1: rows 3 to 102 give 99 / 2 + 1 = 50 steps. The 1 keeps the divisor above
  // zero when the block is a single row.
  TableSorter(BaseFObj& table, char op, int32_t fromRow, int32_t toRow, int32_t key1, int32_t key2,
              int32_t key3, std::size_t spanBegin, std::size_t spanEnd)
      : table_(table), op_(op), key1_(key1), key2_(key2), key3_(key3), span_begin_(spanBegin),
        span_end_(spanEnd),
        progress_base_(static_cast<double>((int64_t{toRow} - fromRow) / 2 + 1)) {}

  // Sorts rows lo .. hi. The smaller part is sorted by a nested call and the
  // larger one by the loop, so the nesting stays logarithmic in the rows.
  void Sort(int32_t lo, int32_t hi) {
    while (NextStep()) {
      int32_t i = lo, j = hi;
      // The pivot is held as a copied key, not a row number, because swaps may move its row during
      // the pass. The sum is taken in 64 bits since lo + hi can exceed int32.
      const Key pivot = KeyOf(static_cast<int32_t>((int64_t{lo} + hi) / 2));
      // Partitions around the pivot. For keys 3, 1, 2 in rows 1 to 3 the pivot is 1: i stops at
      // row 1 and j at row 2, the swap gives 1, 3, 2, and i = 2, j = 1 ends the pass. Rows 2 and 3
      // remain for the next one.
      do {
        while (i < hi && After(pivot, KeyOf(i))) ++i;
        while (j > lo && After(KeyOf(j), pivot)) --j;
        if (i < j) SwapRows(i, j);
        // When i and j meet there is nothing to swap, but both must still step past the row or the
        // loop would not end.
        if (i <= j) {
          ++i;
          --j;
        }
      } while (i <= j && !ErrorPending());
      // j can finish at lo - 1, so a part may be empty and its difference negative. A part with
      // fewer than two rows needs no further pass.
      if (int64_t{j} - lo < int64_t{hi} - i) {
        if (lo < j) Sort(lo, j);
        if (i >= hi) return;
        lo = i;
      } else {
        if (i < hi) Sort(i, hi);
        if (lo >= j) return;
        hi = j;
      }
    }
  }

 private:
  // The text is filled for every order, and number or date is then parsed from it; After compares
  // only the one that belongs to op_.
  struct Key {
    std::string text;
    double number = 0;
    int64_t date = 0;
  };

  // Counts one step of the sort and reports progress every 100th; false when
  // the sort is to stop (the user asked for it, or an error is pending).
  bool NextStep() {
    ++steps_;
    if (steps_ % 100 == 0) {
      // The number of steps can exceed the estimate; the display is kept below
      // 100, which would close it before the sort has ended.
      ReportProgress("", "", std::min(99.0, static_cast<double>(steps_) * 100.0 / progress_base_));
    }
    // A cancel is noticed only here, between partition passes, so it never falls between the two
    // writes of a swap. Nested and outer calls then return one after another.
    return CancelFlag == 0 && !ErrorPending();
  }

  // Reads the row from the table on each call, since swaps change what a row number holds. A row
  // that cannot be read yields an empty key.
  Key KeyOf(int32_t row) {
    Key key;
    if (!table_.ReadRecordTo(row, record_)) return key;
    std::string cell;
    for (int32_t col : {key1_, key2_, key3_}) {
      // Column 0 stands for an unused key. The other cells are joined in key order, so "AB" and
      // "C" compare as "ABC".
      if (col == 0) continue;
      table_.ExtractCell(record_, col, cell);
      key.text += cell;
    }
    switch (op_) {
      case '>':
      case '<': {
        int code = 0;
        StrToFloatTrim(key.text, key.number, code);
        if (code != 0) key.number = 0;
        break;
      }
      case '/':
      case '\\': {
        int32_t day = 0, month = 0, year = 0;
        ParseDateDMY(key.text.substr(0, 30), day, month, year);
        // Putting the year first makes integer order match calendar order: 5.3.1998 becomes
        // 19980000 + 300 + 5 = 19980305.
        key.date = day == 0 && month == 0 ? 0 : int64_t{year} * 10000 + int64_t{month} * 100 + day;
        break;
      }
      default: break;
    }
    return key;
  }

  // Whether a comes after b in the order being made.
  bool After(const Key& a, const Key& b) const {
    // Every comparison is strict, so equal keys give false both ways. Sort relies on this: its
    // scans stop at a key equal to the pivot.
    switch (op_) {
      case '+': return a.text > b.text;
      case '-': return a.text < b.text;
      case '>': return a.number > b.number;
      case '<': return a.number < b.number;
      case '/': return a.date > b.date;
      case '\\': return a.date < b.date;
      default: return false;
    }
  }

  // Reads both records before writing either, as the first write replaces data the second one
  // needs. If the first write fails, the second is not tried.
  void SwapRows(int32_t a, int32_t b) {
    std::string ra, rb;
    if (!table_.ReadRecordTo(a, ra) || !table_.ReadRecordTo(b, rb)) return;
    // Only the span changes places, so bytes outside it are written back to their own row. Both
    // buffers must be at least span_end_ bytes long.
    std::swap_ranges(ra.begin() + static_cast<std::ptrdiff_t>(span_begin_),
                     ra.begin() + static_cast<std::ptrdiff_t>(span_end_),
                     rb.begin() + static_cast<std::ptrdiff_t>(span_begin_));
    if (table_.WriteRecordFrom(a, ra)) table_.WriteRecordFrom(b, rb);
  }

  BaseFObj& table_;
  const char op_;
  const int32_t key1_, key2_, key3_;
  const std::size_t span_begin_, span_end_;
  const double progress_base_;
  int64_t steps_ = 0;
  // Scratch buffer for KeyOf, kept between calls so that its storage can be reused; it holds
  // nothing a later call depends on.
  std::string record_;
};

bool IsSortOp(const std::string& op) {
  // The size test guards op[0] against an empty string and refuses longer ones such as ">=".
  return op.size() == 1 && std::string_view("+-></\\").find(op[0]) != std::string_view::npos;
}

// ---- Export ----

bool NeedsQuotes(const std::string& cell, char separator) {
  // The braces build a four-character string from the separator, the double quote, CR and LF.
  return cell.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string::npos;
}

std::string ExportLine(const BaseFObj& table, const std::string& record, char separator) {
  std::string line, cell;
  for (int32_t c = 1; c <= table.column_count(); ++c) {
    if (c > 1) {
      line += separator;
      // The previous cell left room for at least one character, so the separator always fits. It
      // may take the last place, and the line then ends with it.
      if (line.size() >= kShortStringMax) break;
    }
    table.ExtractCell(record, c, cell);
    if (!AppendExportCell(line, cell, separator)) break;
  }
  return line;
}

}  // namespace

bool AppendExportCell(std::string& line, const std::string& cell, char separator, std::size_t max) {
  // A false result tells ExportLine to stop, also when the cell just added fitted exactly and
  // filled the line.
  if (line.size() >= max) return false;
  if (!NeedsQuotes(cell, separator)) {
    line += cell.substr(0, max - line.size());
    return line.size() < max;
  }
  // Even an empty quoted cell takes two characters, so with less room nothing is added.
  if (max - line.size() < 2) return false;
  const std::size_t content_room = max - line.size() - 2;
  std::string content;
  for (char ch : cell) {
    const std::size_t need = ch == '"' ? 2 : 1;
    // Both characters of a doubled quote must fit together. With max 10, a line of 4 and the cell
    // a"bcd, the room is 4: a, the doubled quote and b fill it, c is dropped, and the closing
    // quote brings the line to 10.
    if (content.size() + need > content_room) break;
    content.append(need, ch);
  }
  line += '"';
  line += content;
  line += '"';
  return line.size() < max;
}

// ---- Blocks of cells ----

void SetCellBlock(CellBlockRec& block, int32_t a, int32_t b, int32_t c, int32_t d) {
  block.fromRow = a;
  block.fromCol = b;
  block.toRow = c;
  block.toCol = d;
}

bool IsValidCellBlock(const CellBlockRec& block) {
  return 1 <= block.fromRow && block.fromRow <= block.toRow && 1 <= block.fromCol &&
         block.fromCol <= block.toCol;
}

bool IsValidTableBlock(int32_t fromRow, int32_t fromCol, int32_t toRow, int32_t toCol) {
  const BaseFObj* table = CurrentTable();
  // SortTable and GroupSubtotals dereference their table pointer only after this function has
  // returned true, so a missing table must give false here.
  if (!table || !table->IsOpen()) return false;
  CellBlockRec block;
  SetCellBlock(block, fromRow, fromCol, toRow, toCol);
  return IsValidCellBlock(block) && fromRow <= table->LastRecord && toRow <= table->LastRecord &&
         fromCol <= table->column_count() && toCol <= table->column_count();
}

// ---- Creation and listing ----

bool CreateTableFiles(FMTObj& fmt, const std::string& name) {
  if (ErrorPending()) return false;
  // The layout is checked before any file is touched, so a refused one leaves nothing behind on
  // disk.
  if (fmt.ColumnCount < 1 || fmt.ColumnCount > kMaxColumns || fmt.RecordLength < 1 ||
      fmt.RecordLength > kMaxFileRecordLength) {
    FatalError(kErrBadFormat, name);
    return false;
  }
  // The format file comes first; if it cannot be written, the data file is not started.
  if (!WriteFormatFileOnce(fmt, FormatFileName(name))) return false;

  WriteBlankDataFile(fmt, name, NormalAttributes);
  return !ErrorPending();
}

bool CreateDirectoryTable(const std::string& tableName, const std::string& folder) {
  if (ErrorPending()) return false;
  // PushTable runs only once the table exists. On either failure the function leaves without
  // reaching PopTable.
  if (!CreateTableFromWidthStr2(tableName, "50,20,20,20") || !PushTable(tableName)) return false;
  BaseFObj& table = *CurrentTable();
  const std::string system_dir = platform::current_dir();
  CurrentDir = UpperCaseStr(system_dir);
  // The current folder is shown upper-cased but read by its own name: the file
  // system tells case apart.
  if (folder.empty()) ListFolder(table, system_dir, CurrentDir, true);
  else ListFolder(table, folder, folder, false);
  // Reached after a failed listing too, since ListFolder simply returns on an error; this keeps
  // push and pop paired.
  PopTable();
  return !ErrorPending();
}

// ---- On the current table ----

bool SortTable(const std::string& op, double fromRow, double fromCol, double toRow, double toCol,
               double key1, double key2, double key3) {
  // Cleared even before the error test, so that a stop request left from earlier cannot end this
  // sort at its first step.
  CancelFlag = 0;
  if (ErrorPending()) return false;
  BaseFObj* current = CurrentTable();
  // The name is taken with a null test because the errors below may be raised before the table is
  // known to exist.
  const std::string context = current ? current->TableName : std::string();
  const int32_t from_row = RoundArg(fromRow), from_col = RoundArg(fromCol);
  const int32_t to_row = RoundArg(toRow), to_col = RoundArg(toCol);
  const int32_t k1 = RoundArg(key1), k2 = RoundArg(key2), k3 = RoundArg(key3);

  if (!IsSortOp(op)) {
    FatalError(kErrBadProcedureEntry, context);
    return false;
  }
  const char o = op[0];
  const bool text_order = o == '+' || o == '-';
  if (!text_order && (k2 != 0 || k3 != 0)) {
    FatalError(kErrBadSortColumn, context);
    return false;
  }
  if (!IsValidTableBlock(from_row, from_col, to_row, to_col)) {
    FatalError(kErrBadBlock, context);
    return false;
  }
  auto in_block = [&](int32_t k) { return k >= from_col && k <= to_col; };
  // key1 is required: 0 is outside the block because a valid from_col is at least 1. In a block of
  // columns 2 to 4, key1 = 3 passes and key2 = 5 is refused. The numeric and date orders have
  // already been limited to key1.
  if (!in_block(k1) || (text_order && ((k2 != 0 && !in_block(k2)) || (k3 != 0 && !in_block(k3))))) {
    FatalError(kErrBadSortColumn, context);
    return false;
  }

  BaseFObj& table = *current;
  const FMTObj& fmt = *table.Format;
  const std::size_t span_begin = fmt.Columns[from_col].Offset;
  // The span runs up to the start of the next column, or to the record's end after the last one.
  // With offsets 0, 10 and 30 and a record length of 40, columns 1 to 2 give bytes 0 to 30 and
  // columns 2 to 3 give 10 to 40.
  std::size_t span_end = to_col == fmt.ColumnCount ? static_cast<std::size_t>(fmt.RecordLength)
                                                   : fmt.Columns[to_col + 1].Offset;
  // Keeps the end from lying before the beginning or past the record, as SwapRows uses both as
  // iterator offsets without checking.
  span_end = std::clamp(span_end, span_begin, static_cast<std::size_t>(fmt.RecordLength));

  TableSorter sorter(table, o, from_row, to_row, k1, k2, k3, span_begin, span_end);
  sorter.Sort(from_row, to_row);
  if (ErrorPending()) {
    FatalError(kErrDiskReadWrite, context);
    return false;
  }
  // A cancelled sort gets here as well, so its progress display is also brought to 100.
  ReportProgress("", "", 100);
  return true;
}

// Compacts the block in place in one pass, with out trailing behind row. Rows 3 to 7 with keys A,
// A, B, C, C and values 1, 2, 5, 4, 4 become A 3, B 5 and C 8 in rows 3 to 5; out is then 6, where
// truncating or blanking begins.
bool GroupSubtotals(double fromRow, double fromCol, double toRow, double toCol, double keyCol,
                    double sumFrom, double sumTo, double truncate) {
  if (ErrorPending()) return false;
  BaseFObj* current = CurrentTable();
  const int32_t from_row = RoundArg(fromRow), to_row = RoundArg(toRow);
  const int32_t key_col = RoundArg(keyCol);
  const int32_t sum_from = RoundArg(sumFrom), sum_to = RoundArg(sumTo);
  if (!IsValidTableBlock(from_row, RoundArg(fromCol), to_row, RoundArg(toCol))) {
    FatalError(kErrBadBlock, current ? current->TableName : std::string());
    return false;
  }
  BaseFObj& table = *current;
  const int32_t columns = table.column_count();
  if (key_col < 1 || key_col > columns) {
    FatalError(kErrColumnOutOfTable, table.TableName);
    return false;
  }
  // A key column inside the sum range switches summing off, since the sums would otherwise be
  // written over the key.
  const bool has_sums = sum_from != 0 && sum_to >= sum_from && !(key_col >= sum_from && key_col <= sum_to);
  if (has_sums && (sum_from < 1 || sum_to > columns)) {
    FatalError(kErrColumnOutOfTable, table.TableName);
    return false;
  }
  // The subtraction follows the bounds check, so it cannot overflow. A count of 0 turns all the
  // sum loops below into no-ops.
  const std::size_t sum_count = has_sums ? static_cast<std::size_t>(sum_to - sum_from + 1) : 0;

  std::vector<double> sums(sum_count, 0.0);
  std::string record, last_record, group_key, key;
  bool in_group = false;
  int32_t out = from_row;

  auto write_subtotal = [&] {
    // Starting from the group's last record keeps that row's cells in the columns that are neither
    // key nor sum.
    table.Buffer = last_record;
    table.PutCell(key_col, group_key);
    for (std::size_t k = 0; k < sum_count; ++k)
      table.PutFloatCell(sum_from + static_cast<int32_t>(k), sums[k]);
    table.WriteRecord(out++);
  };

  for (int32_t row = from_row; row <= to_row && !ErrorPending(); ++row) {
    if (!table.ReadRecordTo(row, record)) break;
    table.ExtractCell(record, key_col, key);
    key = CutStr(key, 80);
    // in_group matters for a first row with an empty key, which would otherwise match the still
    // empty group_key and be taken as part of a group not yet begun.
    if (in_group && key == group_key) {
      for (std::size_t k = 0; k < sum_count; ++k)
        sums[k] += CellNumber(table, record, sum_from + static_cast<int32_t>(k));
    } else {
      // Rows before this one are read already, so the subtotal never overwrites
      // a row still to be read.
      if (in_group) write_subtotal();
      group_key = key;
      // Assigns rather than adds, which drops the totals of the group just written.
      for (std::size_t k = 0; k < sum_count; ++k)
        sums[k] = CellNumber(table, record, sum_from + static_cast<int32_t>(k));
      in_group = true;
    }
    last_record = record;
  }
  // The last group has no following key change to trigger its subtotal, so it is written here.
  if (in_group && !ErrorPending()) write_subtotal();
  if (ErrorPending()) return false;

  if (truncate != 0) {
    table.TruncateAt(out);
  } else {
    // When every row formed its own group, out is already toRow + 1 and nothing is blanked.
    table.FillBuffer(' ');
    for (int32_t row = out; row <= to_row && !ErrorPending(); ++row) table.WriteRecord(row);
  }
  return !ErrorPending();
}

bool ColumnArithmetic(int32_t colA, int32_t colB, int32_t colResult, int32_t fromRow,
                      int32_t toRow, const std::string& op) {
  if (ErrorPending()) return false;
  BaseFObj* current = CurrentTable();
  if (!current || !current->IsOpen()) return false;
  // Tested after the table check, so another operator reports true only when a table is open.
  if (op != "/") return true;
  BaseFObj& table = *current;
  for (int32_t row = fromRow; row <= toRow && !ErrorPending(); ++row) {
    // Loads the row into the table's own Buffer, where the cell calls below read and change it
    // before WriteRecord stores it.
    if (!table.ReadRecord(row)) break;
    const double a = table.GetFloatCell(colA);
    const double b = table.GetFloatCell(colB);
    // Note the direction: colA is the divisor. With colA = 3 and colB = 1, 3333.33 rounds to 3333
    // and the cell gets 0.3333. A zero divisor leaves the result cell as it was.
    if (a != 0) table.PutFloatCell(colResult, std::nearbyint(b / a * 10000.0) / 10000.0);
    table.WriteRecord(row);
  }
  return !ErrorPending();
}

bool ExtractColumnsToTable(int32_t col1, int32_t col2, int32_t col3, int32_t col4, int32_t col5,
                           const std::string& name) {
  if (ErrorPending()) return false;
  BaseFObj* current = CurrentTable();
  if (!current || !current->IsOpen()) return false;
  BaseFObj& source = *current;
  const int32_t cols[5] = {col1, col2, col3, col4, col5};
  WidthList widths{};
  for (int k = 0; k < 5; ++k) {
    // All five columns are checked before the new table is created, so a bad one leaves no files.
    if (cols[k] < 1 || cols[k] > source.column_count()) {
      FatalError(kErrColumnOutOfTable, source.TableName);
      return false;
    }
    // The limit is applied before narrowing to a byte; a width of 300 would otherwise wrap to 44.
    widths[static_cast<std::size_t>(k)] =
        static_cast<uint8_t>(std::min<int32_t>(source.Format->Columns[cols[k]].Width, 255));
  }
  const std::string target_name = DataFileName(name);
  // The second test catches another spelling of the same path. This refusal raises no error, so
  // the caller learns of it only from the false result.
  if (target_name == source.TableName || SameFile(target_name, source.TableName)) return false;
  if (!CreateTable(name, widths)) return false;

  BaseFObj target;
  if (!target.Open(name)) return false;
  std::string record, cell;
  for (int32_t row = 1; row <= source.LastRecord && !ErrorPending(); ++row) {
    if (!source.ReadRecordTo(row, record)) break;
    target.FillBuffer(' ');
    for (int k = 0; k < 5; ++k) {
      source.ExtractCell(record, cols[k], cell);
      target.PutCell(k + 1, cell);
    }
    target.WriteRecord(row);
  }
  // Closing comes before the final test, so an error raised by it would count in the result.
  target.Close();
  return !ErrorPending();
}

bool ImportTextToTable(BaseFObj& table, const std::string& fileName, const std::string& separator) {
  if (ErrorPending() || !table.IsOpen()) return false;
  platform::TextFileReader reader;
  if (!reader.open(fileName)) {
    FatalError(kErrWriteFile, table.TableName);
    return false;
  }
  std::string line;
  bool first = true;
  while (!ErrorPending() && reader.read_line(line)) {
    const bool title = first;
    // Cleared before the empty-line test: when the first line is empty, record 1 is left alone and
    // the next line is appended as data.
    first = false;
    if (line.empty()) continue;
    table.FillBuffer(' ');
    std::size_t start = 0;
    // The <= lets a trailing separator produce a last empty field: "a;b;" split at ";" gives "a",
    // "b" and "", with start = 4 equal to the size, which substr accepts. Then start becomes 5 and
    // the loop ends.
    for (int32_t col = 1; col <= table.column_count() && start <= line.size(); ++col) {
      const std::size_t end = separator.empty() ? std::string::npos : line.find(separator[0], start);
      const std::size_t stop = end == std::string::npos ? line.size() : end;
      table.PutCell(col, TrimStr(line.substr(start, stop - start)));
      start = stop + 1;
    }
    table.WriteRecord(title ? 1 : table.LastRecord + 1);
  }
  // read_line returns false at the end of the file and on failure alike, so the reader is asked
  // which it was before it is closed.
  const bool read_failed = reader.error();
  reader.close();
  if (read_failed && !ErrorPending()) FatalError(kErrWriteFile, table.TableName);
  return !ErrorPending();
}

// ---- On a given open table ----

bool ExportTableText(BaseFObj& table, const std::string& fileName, char separator) {
  if (ErrorPending() || !table.IsOpen()) return false;
  const std::string context = table.TableName + " - " + fileName;
  BoundTextFile f;
  int32_t attr = NormalAttributes;
  AssignTextKeepAttr(f, fileName, attr);
  if (!f.Writer.create(fileName)) {
    FatalError(kErrWriteFile, context);
    return false;
  }
  const int32_t length = table.record_length();
  // At least one row is requested even when a record is longer than a block; a count of 0 would
  // end the export at once.
  const int32_t per_block = std::max(1, kBlockBytes / length);
  bool ok = true;
  bool first_line = true;
  for (int32_t row = 1; row <= table.LastRecord && ok && !ErrorPending();) {
    std::string block;
    int32_t bytes = 0;
    // The request is limited to the rows that remain, and the loop advances by the n rows actually
    // read, which may be fewer.
    const int32_t n = table.ReadBlock(row, std::min(per_block, table.LastRecord - row + 1), bytes, block);
    if (n <= 0) break;
    std::string text;
    for (int32_t k = 0; k < n; ++k) {
      // The line break goes before each line except the first. first_line outlives the block loop,
      // so lines on either side of a block boundary are separated as well.
      if (!first_line) text += "\r\n";
      first_line = false;
      text += ExportLine(table, block.substr(static_cast<std::size_t>(k) * length, length), separator);
    }
    ok = f.Writer.write(text);
    row += n;
  }
  // Closed even after a failed write, and its result is checked because a write error may show
  // only at this point.
  const bool closed = f.Writer.close();
  platform::set_file_attributes(fileName, NormalAttributes);
  if (!ok || !closed) FatalError(kErrWriteFile, context);
  return !ErrorPending();
}

}  // namespace orvel::data
