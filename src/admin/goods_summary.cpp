#include "admin/goods_summary.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "admin/register_rows.h"
#include "admin/report_schema.h"
#include "admin/report_state.h"
#include "data/progress.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/errors.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "mainwindow/startup.h"

namespace orvel::admin {

namespace {

// Records of one length held in one buffer (record i, from 0, at i * length),
// seen through an order: row i of the sorted table is record order[i - first]
// for the sorted rows, record i for the others.
struct FlatRecords {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t length = 0;
  std::size_t first = 0;
  std::vector<uint32_t> order;
  std::size_t Count() const { return length == 0 ? 0 : size / length; }
  const char* Data(std::size_t i) const { return bytes.get() + i * length; }
  std::string_view Record(std::size_t i) const { return std::string_view(Data(i), length); }
  std::size_t RecordOfRow(std::size_t i) const {
    const bool sorted = i >= first && i - first < order.size();
    return sorted ? first + order[i - first] : i;
  }
};

// Reads the records 1 .. last of an open table into records, in blocks; each
// record of the rows fromRow .. fromRow + n - 1 goes to look(i, record), i
// from 0, while its block is fresh in the cache.
template <typename Look>
bool ReadRecords(data::BaseFObj& table, int32_t fromRow, std::size_t n, FlatRecords& records, Look look) {
  records = FlatRecords{};
  const int32_t length = table.record_length();
  if (length <= 0) return false;
  records.length = static_cast<std::size_t>(length);
  records.first = static_cast<std::size_t>(fromRow - 1);
  records.size = static_cast<std::size_t>(table.LastRecord) * records.length;
  records.bytes.reset(new char[std::max<std::size_t>(records.size, 1)]);
  const int32_t per = std::max<int32_t>(1, (1 << 18) / length);
  for (int32_t r = 1; r <= table.LastRecord; r += per) {
    const int32_t count = std::min(per, table.LastRecord - r + 1);
    if (data::ErrorPending() || !ReadRowsInto(table, r, count, records.bytes.get() + (r - 1) * records.length))
      return false;
    const std::size_t from = std::max<std::size_t>(static_cast<std::size_t>(r - 1), records.first);
    const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(r - 1 + count), records.first + n);
    for (std::size_t i = from; i < to; ++i) look(i - records.first, records.Record(i));
  }
  return !data::ErrorPending();
}

// Writes count rows, row i made by row_at(i), at row at on, in blocks.
template <typename RowAt>
void WriteRows(data::BaseFObj& table, int32_t at, std::size_t count, RowAt row_at) {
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

// Writes the sorted rows of records in their order. The records lie
// scattered in memory: each is asked for a few rows ahead of its copy.
void WriteSortedRows(data::BaseFObj& table, const FlatRecords& records) {
  constexpr std::size_t kAhead = 8;
  const std::size_t n = records.order.size();
  WriteRows(table, static_cast<int32_t>(records.first) + 1, n, [&](std::size_t i) {
    if (i + kAhead < n) {
      const char* ahead = records.Data(records.first + records.order[i + kAhead]);
      for (std::size_t at = 0; at < records.length; at += 64) __builtin_prefetch(ahead + at);
      __builtin_prefetch(ahead + records.length - 1);
    }
    return records.Record(records.first + records.order[i]);
  });
}

// Numbers the distinct key texts from 0 in the order they are first met:
// for each record the number of its text, and for each number the record
// that first had it.
class KeyNumbers {
 public:
  explicit KeyNumbers(std::size_t count) : ids_(count) {}
  // The number of record i's text.
  uint32_t Add(std::size_t i, std::string_view text) {
    const auto next = static_cast<int32_t>(firsts_.size());
    const auto id = static_cast<uint32_t>(index_.InsertOrFind(text, next + 1) - 1);
    if (id == static_cast<uint32_t>(next)) firsts_.push_back(static_cast<uint32_t>(i));
    ids_[i] = id;
    return id;
  }
  const std::vector<uint32_t>& Ids() const { return ids_; }
  const std::vector<uint32_t>& Firsts() const { return firsts_; }

 private:
  std::vector<uint32_t> ids_;
  std::vector<uint32_t> firsts_;
  FirstRowIndex index_;
};

// The order of a stable sort by the key texts (byte by byte, a text before
// the longer ones it starts): the distinct texts sorted (their numbers go to
// texts), then the records dealt out to their texts in their order.
template <typename TextOf>
std::vector<uint32_t> TextOrder(const KeyNumbers& numbers, TextOf text_of, std::vector<uint32_t>& texts) {
  const std::vector<uint32_t>& ids = numbers.Ids();
  const std::vector<uint32_t>& firsts = numbers.Firsts();
  texts.resize(firsts.size());
  // Each distinct text is looked up once, not at every comparison.
  std::vector<std::string_view> views(firsts.size());
  for (std::size_t t = 0; t < texts.size(); ++t) {
    texts[t] = static_cast<uint32_t>(t);
    views[t] = text_of(firsts[t]);
  }
  std::sort(texts.begin(), texts.end(), [&](uint32_t a, uint32_t b) { return views[a] < views[b]; });
  // next[t]: where the next record of text t goes.
  std::vector<uint32_t> next(texts.size() + 1, 0);
  for (const uint32_t id : ids) ++next[id + 1];
  std::vector<uint32_t> start(texts.size(), 0);
  uint32_t at = 0;
  for (const uint32_t t : texts) {
    start[t] = at;
    at += next[t + 1];
  }
  std::vector<uint32_t> order(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) order[start[ids[i]]++] = static_cast<uint32_t>(i);
  return order;
}

// The key of a row for the date ("/") and number ("<") orders.
struct ValueKey {
  double number = 0;
  int64_t date = 0;
};

ValueKey ValueKeyOf(char op, const data::FMTObj& layout, std::string_view record, int32_t key) {
  ValueKey k;
  if (op == '<') {
    k.number = CellNumber(layout, record, key);
  } else {
    int32_t day = 0, month = 0, year = 0;
    data::ParseDateDMY(std::string(RecordCellView(layout, record, key).substr(0, 30)), day, month, year);
    k.date = day == 0 && month == 0 ? 0 : int64_t{year} * 10000 + int64_t{month} * 100 + day;
  }
  return k;
}

std::vector<uint32_t> ValueOrder(char op, const std::vector<ValueKey>& keys) {
  std::vector<uint32_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return op == '<' ? keys[a].number > keys[b].number : keys[a].date < keys[b].date;
  });
  return order;
}

bool ValidSort(const data::BaseFObj& table, int32_t fromRow, int32_t toRow, int32_t key) {
  return fromRow >= 1 && toRow <= table.LastRecord && toRow >= fromRow && key >= 1 && key <= table.column_count();
}

// Sorts the whole records fromRow .. toRow of an open table by a column, as
// the table layer's sort orders them ("+" text ascending byte by byte, "/"
// date ascending by day.month.year, "<" numbers descending), in memory: the
// rows are read and written back in blocks. Rows with equal keys keep their
// order. records := the table's records 1 .. last afterwards. look(i,
// record, text) also sees each sorted record (i from 0) as it is read, with
// the number of its key text in the text order ("+", KeyNumbers; else 0);
// texts := those numbers in the sorted order of their texts.
template <typename Look>
bool SortRows(data::BaseFObj& table, char op, int32_t fromRow, int32_t toRow, int32_t key, FlatRecords& records,
              Look look, std::vector<uint32_t>* texts = nullptr) {
  data::CancelFlag = 0;
  if (!ValidSort(table, fromRow, toRow, key)) return false;
  data::FMTObj layout;
  layout.AssignLayout(*table.Format);
  const std::size_t n = static_cast<std::size_t>(toRow - fromRow + 1);
  if (op == '+') {
    KeyNumbers numbers(n);
    if (!ReadRecords(table, fromRow, n, records, [&](std::size_t i, std::string_view record) {
          look(i, record, numbers.Add(i, RecordCellView(layout, record, key)));
        }))
      return false;
    std::vector<uint32_t> sorted_texts;
    records.order = TextOrder(numbers, [&](uint32_t i) {
      return RecordCellView(layout, records.Record(records.first + i), key);
    }, sorted_texts);
    if (texts) *texts = std::move(sorted_texts);
  } else {
    std::vector<ValueKey> keys(n);
    if (!ReadRecords(table, fromRow, n, records, [&](std::size_t i, std::string_view record) {
          keys[i] = ValueKeyOf(op, layout, record, key);
          look(i, record, 0u);
        }))
      return false;
    records.order = ValueOrder(op, keys);
  }
  WriteSortedRows(table, records);
  data::ReportProgress("", "", 100);
  return !data::ErrorPending();
}

// x as the table layer's float cells hold it: the shortest decimal text,
// centred in the column.
void PutFloatCell(const data::FMTObj& layout, std::string& record, int32_t col, double x) {
  const std::string number = AmountText(x);
  const int32_t lead = std::max<int32_t>(0, (layout.Columns[col].Width - static_cast<int32_t>(number.size())) / 2);
  PutRecordCell(layout, record, col, std::string(static_cast<std::size_t>(lead), ' ') + number);
}

// The columns of the sold-positions layout the goods summary copies: code,
// goods, quantity, value and unit price.
constexpr int32_t kSummaryColumns[5] = {data::items_register::kCode, data::items_register::kName,
                                        data::items_register::kQuantity, data::items_register::kValue,
                                        data::items_register::kUnitPrice};

// One row of the goods summary: the last record of a run of the sorted rows
// and the sums of their quantity, value and unit price, added in the sorted
// order.
struct SummaryRun {
  std::size_t last = 0;
  double sums[3] = {0, 0, 0};
};

void ReadAmounts(const data::FMTObj& source, std::string_view record, double (&amounts)[3]) {
  for (int k = 0; k < 3; ++k) amounts[k] = CellNumber(source, record, kSummaryColumns[2 + k]);
}

// The runs of the sorted records, each the sorted rows of one key cell cut to
// 80 characters, read in the sorted order.
std::vector<SummaryRun> SortedRuns(const data::FMTObj& source, const FlatRecords& records, int32_t key) {
  std::vector<SummaryRun> runs;
  std::string_view run_key;
  for (std::size_t j = 0; j < records.order.size(); ++j) {
    const std::size_t i = records.first + records.order[j];
    const std::string_view record = records.Record(i);
    const std::string_view text = RecordCellView(source, record, key).substr(0, 80);
    double amounts[3];
    ReadAmounts(source, record, amounts);
    if (j > 0 && text == run_key) {
      for (int k = 0; k < 3; ++k) runs.back().sums[k] += amounts[k];
    } else {
      runs.emplace_back();
      for (int k = 0; k < 3; ++k) runs.back().sums[k] = amounts[k];
    }
    runs.back().last = i;
    run_key = text;
  }
  return runs;
}

// The goods summary of the sold positions in records (1 .. last of the sorted
// table), written as the table name: the columns 3, 4, 5, 10 and 6 of the
// records before the sorted ones, then each run merged into its last row with
// the sums of columns 3 to 5 (its key, column 1 or 2 for summary 2, cut to 80
// characters), the unit price made value / quantity: as the table layer's
// column copy, subtotals and column division make them.
bool WriteGoodsSummary(const data::FMTObj& source, const FlatRecords& records, const std::vector<SummaryRun>& runs,
                       int32_t summary, const std::string& name) {
  data::WidthList widths{};
  for (int k = 0; k < 5; ++k)
    widths[static_cast<std::size_t>(k)] =
        static_cast<uint8_t>(std::min<int32_t>(source.Columns[kSummaryColumns[k]].Width, 255));
  if (!data::CreateTable(name, widths)) return false;
  data::FMTObj layout;
  if (!data::FormatFromWidthBytes(layout, widths)) return false;
  const std::size_t length = static_cast<std::size_t>(layout.RecordLength);
  // The column copy: row r of the summary is row r of the source.
  auto copy_record = [&](std::size_t record, std::string& row) {
    row.assign(length, ' ');
    for (int k = 0; k < 5; ++k)
      PutRecordCell(layout, row, k + 1, RecordCellView(source, records.Record(record), kSummaryColumns[k]));
  };
  const int32_t key_col = summary == 2 ? goods_summary::kName : goods_summary::kCode;
  const std::size_t first = records.first;
  std::string out, row;
  out.reserve(length * (first + runs.size()));
  for (std::size_t i = 0; i < first; ++i) {
    copy_record(i, row);
    out += row;
  }
  for (const SummaryRun& run : runs) {
    copy_record(run.last, row);
    const std::string key(RecordCellView(layout, row, key_col).substr(0, 80));
    PutRecordCell(layout, row, key_col, key);
    // The sums of the quantity, the value and the unit price, side by side.
    for (int k = 0; k < 3; ++k) PutFloatCell(layout, row, goods_summary::kQuantity + k, run.sums[k]);
    // The average unit price, from the sums as written.
    const double a = CellNumber(layout, row, goods_summary::kQuantity);
    const double b = CellNumber(layout, row, goods_summary::kValue);
    if (a != 0) PutFloatCell(layout, row, goods_summary::kUnitPrice, std::nearbyint(b / a * 10000.0) / 10000.0);
    out += row;
  }
  data::BaseFObj t;
  if (!t.Open(name)) return false;
  t.TruncateAt(1);
  WriteRows(t, t.LastRecord + 1, out.size() / length,
            [&](std::size_t i) { return std::string_view(out).substr(i * length, length); });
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
  const char op = dateOrder ? '/' : '+';
  data::FMTObj source;
  source.AssignLayout(*table.Format);
  // With grouping a run of the summary is the sorted rows of one key cut to
  // 80 characters. In the text order of keys that short, a run is all the
  // rows of one key: its sums are added up as the rows are read, in their
  // order, which the stable sort keeps.
  const bool summarised = grouping && table.column_count() >= 10 && ValidSort(table, fromRow, toRow, key);
  const bool runs_of_texts = summarised && op == '+' && source.Columns[key].Width <= 80;
  std::vector<SummaryRun> runs;
  std::vector<uint32_t> texts;
  FlatRecords records;
  const bool sorted = SortRows(
      table, op, fromRow, toRow, key, records,
      [&](std::size_t i, std::string_view record, uint32_t text) {
        if (!runs_of_texts) return;
        double amounts[3];
        ReadAmounts(source, record, amounts);
        if (text == runs.size()) {
          runs.emplace_back();
          for (int k = 0; k < 3; ++k) runs.back().sums[k] = amounts[k];
        } else {
          for (int k = 0; k < 3; ++k) runs[text].sums[k] += amounts[k];
        }
        runs[text].last = records.first + i;
      },
      &texts);
  if (!sorted || !grouping) return !data::ErrorPending();
  if (!summarised) return false;
  if (runs_of_texts) {
    std::vector<SummaryRun> in_order;
    in_order.reserve(texts.size());
    for (const uint32_t t : texts) in_order.push_back(runs[t]);
    runs.swap(in_order);
  } else {
    runs = SortedRuns(source, records, key);
  }
  const std::string goods = mainwindow::TempTable2Path;
  if (!WriteGoodsSummary(source, records, runs, summary, goods)) return false;
  table.Close();
  data::BaseFObj sums;
  if (!sums.Open(goods)) return false;
  if (summary >= 3 && summary <= 5 && sums.LastRecord >= fromRow &&
      !SortRows(sums, '<', fromRow, sums.LastRecord, summary, records,
                [](std::size_t, std::string_view, uint32_t) {}))
    return false;
  ReportRowCount = sums.LastRecord;
  ReportTotal = 0;
  result = goods;
  return !data::ErrorPending();
}

}  // namespace orvel::admin
