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

// Sorts the whole records fromRow .. toRow of an open table by a column, as
// the table layer's sort orders them ("+" text ascending, "/" date ascending
// by day.month.year, "<" numbers descending), in memory: the rows are read and
// written back in blocks. Rows with equal keys keep their order. records :=
// the table's records 1 .. last afterwards.
bool sort_rows(data::BaseFObj& table, char op, int32_t fromRow, int32_t toRow, int32_t key,
               std::vector<std::string>& records) {
  data::CancelFlag = 0;
  records.clear();
  if (fromRow < 1 || toRow > table.LastRecord || toRow < fromRow || key < 1 || key > table.column_count()) return false;
  data::FMTObj layout;
  layout.AssignLayout(*table.Format);
  struct Key {
    std::string text;
    double number = 0;
    int64_t date = 0;
  };
  std::vector<Key> keys;
  for_each_table_row(table, 1, table.LastRecord, [&](int32_t r, const std::string& record) {
    records.push_back(record);
    if (r < fromRow || r > toRow) return true;
    Key k;
    k.text = record_cell(layout, record, key);
    if (op == '<') {
      int code = 0;
      data::StrToFloatTrim(k.text, k.number, code);
      if (code != 0) k.number = 0;
    } else if (op == '/') {
      int32_t day = 0, month = 0, year = 0;
      data::ParseDateDMY(k.text.substr(0, 30), day, month, year);
      k.date = day == 0 && month == 0 ? 0 : int64_t{year} * 10000 + int64_t{month} * 100 + day;
    }
    keys.push_back(std::move(k));
    return !data::ErrorPending();
  });
  if (data::ErrorPending()) return false;
  std::vector<int32_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    const Key& a = keys[static_cast<std::size_t>(x)];
    const Key& b = keys[static_cast<std::size_t>(y)];
    if (op == '<') return a.number > b.number;
    if (op == '/') return a.date < b.date;
    return a.text < b.text;
  });
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  for (int32_t i : order) sorted.push_back(std::move(records[static_cast<std::size_t>(fromRow - 1 + i)]));
  std::string block;
  int32_t at = fromRow, pending = 0;
  const std::size_t length = static_cast<std::size_t>(table.record_length());
  for (std::size_t i = 0; i < sorted.size() && !data::ErrorPending(); ++i) {
    records[static_cast<std::size_t>(fromRow - 1) + i] = std::move(sorted[i]);
    block += records[static_cast<std::size_t>(fromRow - 1) + i];
    if (++pending * length >= (1u << 18) || i + 1 == sorted.size()) {
      table.WriteBlock(at, pending, block);
      at += pending;
      pending = 0;
      block.clear();
    }
  }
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
bool write_goods_summary(const data::FMTObj& source, const std::vector<std::string>& records, int32_t summary,
                         int32_t fromRow, int32_t toRow, const std::string& name) {
  const int32_t cols[5] = {3, 4, 5, 10, 6};
  data::WidthList widths{};
  for (int k = 0; k < 5; ++k)
    widths[static_cast<std::size_t>(k)] = static_cast<uint8_t>(std::min<int32_t>(source.Columns[cols[k]].Width, 255));
  if (!data::CreateTable(name, widths)) return false;
  data::FMTObj layout;
  if (!data::FormatFromWidthBytes(layout, widths)) return false;
  // The column copy: row r of the summary is row r of the source.
  std::vector<std::string> rows;
  rows.reserve(records.size());
  for (const std::string& record : records) {
    std::string row(static_cast<std::size_t>(layout.RecordLength), ' ');
    for (int k = 0; k < 5; ++k) put_record_cell(layout, row, k + 1, record_cell(source, record, cols[k]));
    rows.push_back(std::move(row));
  }
  // The subtotals: rows before fromRow stay, the merged rows follow from it.
  const int32_t key_col = summary == 2 ? 2 : 1;
  std::vector<std::string> out(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), fromRow - 1));
  std::string group_key, last;
  double sums[3] = {0, 0, 0};
  bool in_group = false;
  auto write_subtotal = [&] {
    std::string row = last;
    put_record_cell(layout, row, key_col, group_key);
    for (int k = 0; k < 3; ++k) put_float_cell(layout, row, 3 + k, sums[k]);
    out.push_back(std::move(row));
  };
  for (int32_t r = fromRow; r <= toRow && r <= static_cast<int32_t>(rows.size()); ++r) {
    const std::string& row = rows[static_cast<std::size_t>(r - 1)];
    const std::string key = data::CutStr(record_cell(layout, row, key_col), 80);
    if (in_group && key == group_key) {
      for (int k = 0; k < 3; ++k) sums[k] += cell_number(layout, row, 3 + k);
    } else {
      if (in_group) write_subtotal();
      group_key = key;
      for (int k = 0; k < 3; ++k) sums[k] = cell_number(layout, row, 3 + k);
      in_group = true;
    }
    last = row;
  }
  if (in_group) write_subtotal();
  // The average unit price.
  for (std::size_t r = static_cast<std::size_t>(std::max(fromRow, 1)) - 1; r < out.size(); ++r) {
    const double a = cell_number(layout, out[r], 3), b = cell_number(layout, out[r], 4);
    if (a != 0) put_float_cell(layout, out[r], 5, std::nearbyint(b / a * 10000.0) / 10000.0);
  }
  data::BaseFObj t;
  if (!t.Open(name)) return false;
  t.TruncateAt(1);
  std::string block;
  for (std::size_t i = 0; i < out.size(); ++i) {
    block += out[i];
    if (block.size() >= (1u << 18) || i + 1 == out.size()) {
      t.WriteBlock(t.LastRecord + 1, static_cast<int32_t>(block.size() / out[i].size()), block);
      block.clear();
    }
  }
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
  std::vector<std::string> records;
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
