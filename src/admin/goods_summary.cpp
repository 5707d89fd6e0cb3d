#include "admin/goods_summary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "admin/register_rows.h"
#include "admin/report_state.h"
#include "data/progress.h"
#include "data/strings.h"
#include "data/errors.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "mainwindow/startup.h"

namespace orvel::admin {

namespace {

// Records of one length held in one text (record i, from 0, at i * length),
// seen through an order: row i of the sorted table is record order[i - first]
// for the sorted rows, record i for the others.
struct FlatRecords {
  std::string bytes;
  std::size_t length = 0;
  std::size_t first = 0;
  std::vector<uint32_t> order;
  std::size_t count() const { return length == 0 ? 0 : bytes.size() / length; }
  std::string_view record(std::size_t i) const { return std::string_view(bytes).substr(i * length, length); }
  std::string_view row(std::size_t i) const {
    const bool sorted = i >= first && i - first < order.size();
    return record(sorted ? first + order[i - first] : i);
  }
};

// Writes count rows, row i made by row_at(i), at row at on, in blocks.
template <typename RowAt>
void write_rows(data::BaseFObj& table, int32_t at, std::size_t count, RowAt row_at) {
  const std::size_t length = static_cast<std::size_t>(table.record_length());
  if (length == 0) return;
  const std::size_t per = std::max<std::size_t>(1, (1u << 18) / length);
  std::string block;
  for (std::size_t from = 0; from < count && !data::ErrorPending(); from += per) {
    block.clear();
    const std::size_t to = std::min(count, from + per);
    for (std::size_t i = from; i < to; ++i) block.append(row_at(i));
    const int32_t n = static_cast<int32_t>(to - from);
    table.WriteBlock(at, n, block);
    at += n;
  }
}

// The first eight bytes of a text as an unsigned number that orders as the
// text does (shorter texts fill with zero bytes, which order first as the end
// of a text does).
uint64_t text_prefix(std::string_view text) {
  uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0u);
  return prefix;
}

// Sorts the whole records fromRow .. toRow of an open table by a column, as
// the table layer's sort orders them ("+" text ascending, "/" date ascending
// by day.month.year, "<" numbers descending), in memory: the rows are read and
// written back in blocks. Rows with equal keys keep their order. records :=
// the table's records 1 .. last afterwards.
bool sort_rows(data::BaseFObj& table, char op, int32_t fromRow, int32_t toRow, int32_t key, FlatRecords& records) {
  data::CancelFlag = 0;
  records = FlatRecords{};
  if (fromRow < 1 || toRow > table.LastRecord || toRow < fromRow || key < 1 || key > table.column_count()) return false;
  data::FMTObj layout;
  layout.AssignLayout(*table.Format);
  records.length = static_cast<std::size_t>(table.record_length());
  records.bytes.reserve(records.length * static_cast<std::size_t>(table.LastRecord));
  {
    const int32_t per = std::max<int32_t>(1, (1 << 18) / std::max(1, table.record_length()));
    std::string block;
    for (int32_t r = 1; r <= table.LastRecord && !data::ErrorPending(); r += per) {
      read_table_rows(table, r, per, block);
      if (block.empty()) break;
      records.bytes += block;
    }
  }
  if (data::ErrorPending() || records.count() != static_cast<std::size_t>(table.LastRecord)) return false;
  // Each row's key: the text's first bytes and length for a quick order, the
  // text for ties, the number or the date for the other orders.
  struct Key {
    uint64_t prefix = 0;
    uint32_t size = 0;
    uint32_t index = 0;
  };
  struct ValueKey {
    double number = 0;
    int64_t date = 0;
    uint32_t index = 0;
  };
  const std::size_t first = static_cast<std::size_t>(fromRow - 1);
  const std::size_t n = static_cast<std::size_t>(toRow - fromRow + 1);
  auto text_of = [&](uint32_t i) { return record_cell_view(layout, records.record(first + i), key); };
  records.first = first;
  records.order.resize(n);
  if (op == '+') {
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view text = text_of(static_cast<uint32_t>(i));
      keys[i] = Key{text_prefix(text), static_cast<uint32_t>(text.size()), static_cast<uint32_t>(i)};
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      // Equal first bytes: texts of up to eight bytes differ only in length
      // (the shorter one is the other's start).
      if (a.size <= 8 && b.size <= 8) return a.size < b.size;
      return text_of(a.index) < text_of(b.index);
    });
    for (std::size_t i = 0; i < n; ++i) records.order[i] = keys[i].index;
  } else {
    std::vector<ValueKey> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
      ValueKey& k = keys[i];
      k.index = static_cast<uint32_t>(i);
      if (op == '<') {
        k.number = cell_number(layout, records.record(first + i), key);
      } else {
        int32_t day = 0, month = 0, year = 0;
        data::ParseDateDMY(std::string(text_of(k.index).substr(0, 30)), day, month, year);
        k.date = day == 0 && month == 0 ? 0 : int64_t{year} * 10000 + int64_t{month} * 100 + day;
      }
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const ValueKey& a, const ValueKey& b) {
      return op == '<' ? a.number > b.number : a.date < b.date;
    });
    for (std::size_t i = 0; i < n; ++i) records.order[i] = keys[i].index;
  }
  write_rows(table, fromRow, n, [&](std::size_t i) { return records.row(first + i); });
  data::ReportProgress("", "", 100);
  return !data::ErrorPending();
}

}  // namespace

namespace {

// x as the table layer's float cells hold it: the shortest decimal text,
// centred in the column.
void put_float_cell(const data::FMTObj& layout, std::string& record, int32_t col, double x) {
  const std::string number = data::FloatToStrTrimmed(x);
  const int32_t lead = std::max<int32_t>(0, (layout.Columns[col].Width - static_cast<int32_t>(number.size())) / 2);
  put_record_cell(layout, record, col, std::string(static_cast<std::size_t>(lead), ' ') + number);
}

// The goods summary of the sold positions in records (1 .. last of the sorted
// table), rows fromRow .. toRow summarised, written as the table name: the
// columns 3, 4, 5, 10 and 6 of every record, each run of one key (column 1,
// or 2 for summary 2) merged into its last row with the sums of columns 3 to
// 5, the unit price made value / quantity, as the table layer's column copy,
// subtotals and column division make them.
bool write_goods_summary(const data::FMTObj& source, const FlatRecords& records, int32_t summary, int32_t fromRow,
                         int32_t toRow, const std::string& name) {
  const int32_t cols[5] = {3, 4, 5, 10, 6};
  data::WidthList widths{};
  for (int k = 0; k < 5; ++k)
    widths[static_cast<std::size_t>(k)] = static_cast<uint8_t>(std::min<int32_t>(source.Columns[cols[k]].Width, 255));
  if (!data::CreateTable(name, widths)) return false;
  data::FMTObj layout;
  if (!data::FormatFromWidthBytes(layout, widths)) return false;
  const std::size_t length = static_cast<std::size_t>(layout.RecordLength);
  // The column copy: row r of the summary is row r of the source.
  auto copy_row = [&](std::size_t i, std::string& row) {
    row.assign(length, ' ');
    for (int k = 0; k < 5; ++k) put_record_cell(layout, row, k + 1, record_cell_view(source, records.row(i), cols[k]));
  };
  // The subtotals: rows before fromRow stay, the merged rows follow from it.
  const int32_t key_col = summary == 2 ? 2 : 1;
  const std::size_t total = records.count();
  std::string out, row, last;
  const std::size_t before = std::min<std::size_t>(total, static_cast<std::size_t>(std::max(fromRow - 1, 0)));
  out.reserve(length * before);
  for (std::size_t i = 0; i < before; ++i) {
    copy_row(i, row);
    out += row;
  }
  std::string group_key;
  double sums[3] = {0, 0, 0};
  bool in_group = false;
  auto write_subtotal = [&] {
    std::string subtotal = last;
    put_record_cell(layout, subtotal, key_col, group_key);
    for (int k = 0; k < 3; ++k) put_float_cell(layout, subtotal, 3 + k, sums[k]);
    out += subtotal;
  };
  for (int32_t r = fromRow; r <= toRow && r <= static_cast<int32_t>(total); ++r) {
    copy_row(static_cast<std::size_t>(r - 1), row);
    const std::string_view key = record_cell_view(layout, row, key_col).substr(0, 80);
    if (in_group && key == group_key) {
      for (int k = 0; k < 3; ++k) sums[k] += cell_number(layout, row, 3 + k);
    } else {
      if (in_group) write_subtotal();
      group_key.assign(key);
      for (int k = 0; k < 3; ++k) sums[k] = cell_number(layout, row, 3 + k);
      in_group = true;
    }
    last.swap(row);
  }
  if (in_group) write_subtotal();
  // The average unit price.
  const std::size_t rows = out.size() / length;
  for (std::size_t r = static_cast<std::size_t>(std::max(fromRow, 1)) - 1; r < rows; ++r) {
    std::string record = out.substr(r * length, length);
    const double a = cell_number(layout, record, 3), b = cell_number(layout, record, 4);
    if (a == 0) continue;
    put_float_cell(layout, record, 5, std::nearbyint(b / a * 10000.0) / 10000.0);
    out.replace(r * length, length, record);
  }
  data::BaseFObj t;
  if (!t.Open(name)) return false;
  t.TruncateAt(1);
  write_rows(t, t.LastRecord + 1, rows, [&](std::size_t i) { return std::string_view(out).substr(i * length, length); });
  return !data::ErrorPending();
}

}  // namespace

bool SortBrowserTable(const std::string& name, int32_t summary, bool grouping, int32_t keyColumn, bool dateOrder,
                      int32_t fromRow, int32_t toRow, std::string& result) {
  result = name;
  data::BaseFObj table;
  if (!table.Open(name)) return false;
  if (fromRow < 0) {
    fromRow = 3;
    toRow = table.LastRecord;
  }
  if (toRow < fromRow || fromRow < 1) return false;
  const int32_t key = grouping ? (summary == 2 ? 4 : 3) : keyColumn;
  FlatRecords records;
  if (!sort_rows(table, dateOrder ? '/' : '+', fromRow, toRow, key, records) || !grouping) return !data::ErrorPending();
  if (table.column_count() < 10) return false;
  const std::string goods = mainwindow::TempTable2Path;
  data::FMTObj source;
  source.AssignLayout(*table.Format);
  if (!write_goods_summary(source, records, summary, fromRow, toRow, goods)) return false;
  table.Close();
  data::BaseFObj sums;
  if (!sums.Open(goods)) return false;
  if (summary >= 3 && summary <= 5 && sums.LastRecord >= fromRow &&
      !sort_rows(sums, '<', fromRow, sums.LastRecord, summary, records))
    return false;
  ReportRowCount = sums.LastRecord;
  ReportTotal = 0;
  result = goods;
  return !data::ErrorPending();
}

}  // namespace orvel::admin
