#include "admin/sale_rows.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "admin/register_rows.h"
#include "data/column_index.h"
#include "data/errors.h"
#include "data/register_day_index.h"
#include "data/schema.h"
#include "data/strings.h"

namespace orvel::admin {

namespace {

// The УНП leads a sale's rows in the sales, the payments and the items
// registers.
static_assert(data::sales_register::kUnp == data::payments_register::kUnp &&
              data::sales_register::kUnp == data::items_register::kUnp);
constexpr int32_t kUnpColumn = data::items_register::kUnp;
// The records read at a time past the index's run, while they carry the key.
constexpr int32_t kMoreRecords = 16;

// Whether a plain record's column 1, trimmed and upper-cased, is key.
bool HoldsKey(const data::BaseFObj& table, const std::string& record, const std::string& key) {
  std::string cell;
  table.ExtractCell(record, kUnpColumn, cell);
  return data::UpperCaseStr(data::TrimStr(cell)) == key;
}

// The records from first on that hold key, at most range of them, read in
// blocks: the first up to record guess + 1 (where the run should end), then
// kMoreRecords at a time.
std::vector<std::string> RunFrom(data::BaseFObj& table, const std::string& key, int32_t first, int32_t guess,
                                 int32_t range) {
  std::vector<std::string> rows;
  const int32_t length = table.record_length();
  const int32_t end = std::min(table.LastRecord, first + range - 1);
  std::string bytes;
  for (int32_t r = first, upto = std::min(end, std::max(guess, first) + 1); r <= end && !data::ErrorPending();
       r = upto + 1, upto = std::min(end, r + kMoreRecords - 1)) {
    ReadTableRows(table, r, upto - r + 1, bytes);
    if (bytes.empty()) break;
    for (int32_t i = 0; i <= upto - r; ++i) {
      std::string record = bytes.substr(static_cast<std::size_t>(i) * length, static_cast<std::size_t>(length));
      if (!HoldsKey(table, record, key)) return rows;
      rows.push_back(std::move(record));
    }
  }
  return rows;
}

// A run index by sale kept from one lookup to the next: the data file and
// the index file as they stood when it was brought up to date.
struct KeptIndex {
  bool valid = false;
  data::FileStamp data, index;
  data::RecordRunIndex runs;
};
// The most indexes kept (the receipts of an invoice are of the last days: a
// month or two of sold items and payments).
constexpr std::size_t kKeptIndexes = 8;

// The run index by sale of an open register file, up to date with it; null
// when it cannot be had. The index loaded last for the file is used again
// while neither the file nor its index file has changed since (identity,
// size and modification time; the file's last change settled, so that a
// later one shows), so the receipts of one invoice, and invoices between
// which no row was written, read it once.
const data::RecordRunIndex* SaleIndex(data::BaseFObj& table) {
  static std::map<std::string, KeptIndex> kept;
  const std::string index_name = data::RecordRunIndexName(table.TableName, kSaleKeyTag);
  data::FileStamp data_stamp, index_stamp;
  const bool stamped = data::FileStampOf(table.TableName, data_stamp);
  // By the full path: the same name in another data directory is another
  // file.
  const std::string& path = table.OpenedPath();
  if (kept.size() >= kKeptIndexes && !kept.count(path)) kept.clear();
  KeptIndex& k = kept[path];
  if (k.valid && stamped && data_stamp == k.data && data::FileStampOf(index_name, index_stamp) &&
      index_stamp == k.index && k.runs.covered() == table.LastRecord)
    return &k.runs;
  k.valid = false;
  if (!k.runs.update(table, kSaleKeyTag, SaleKeyOf(*table.Format))) return nullptr;
  // The file's stamp from before the update: a change during it shows.
  k.data = data_stamp;
  k.valid = stamped && data::FileStampSettled(data_stamp) && data::FileStampOf(index_name, k.index);
  return &k.runs;
}

}  // namespace

std::vector<std::string> ScannedSaleRun(data::BaseFObj& table, const std::string& unp, int32_t range) {
  std::vector<std::string> rows;
  if (!table.IsOpen() || data::ErrorPending()) return rows;
  int32_t row = 0;
  if (!table.FindNext(unp, row, kUnpColumn, true)) return rows;
  const std::string key = data::UpperCaseStr(data::TrimStr(unp));
  std::string record;
  for (int32_t r = row; r <= table.LastRecord && r < row + range; ++r) {
    table.ReadRecordTo(r, record);
    if (!HoldsKey(table, record, key)) break;
    rows.push_back(record);
  }
  return rows;
}

std::vector<std::string> IndexedSaleRun(data::BaseFObj& table, const std::string& unp, int32_t range) {
  if (!table.IsOpen() || data::ErrorPending()) return {};
  const std::string key = data::UpperCaseStr(data::TrimStr(unp));
  // A blank key matches record 0, which the index does not hold.
  if (key.empty() || table.column_count() < kUnpColumn) return ScannedSaleRun(table, unp, range);
  const data::RecordRunIndex* found = SaleIndex(table);
  if (!found) return ScannedSaleRun(table, unp, range);
  const data::RecordRunIndex& index = *found;
  // The index keys a record by its cell without trailing blanks: a cell that
  // holds the key after k leading blanks has the key of k blanks and the
  // key, k from 0 to what the column leaves.
  const std::size_t width = table.Format->Columns[kUnpColumn].Width;
  std::vector<data::RecordRun> candidates;
  for (std::size_t k = 0; k == 0 || k + key.size() <= width; ++k) {
    const uint64_t hash = SaleKeyHash(std::string(k, ' ') + key);
    const auto [from, to] = std::equal_range(
        index.runs().begin(), index.runs().end(), data::RecordRun{hash, 0, 0},
        [](const data::RecordRun& a, const data::RecordRun& b) { return a.key < b.key; });
    candidates.insert(candidates.end(), from, to);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const data::RecordRun& a, const data::RecordRun& b) { return a.first < b.first; });
  // A run's records share the hash, not always the key: the first record
  // that holds the key begins the run sought.
  const int32_t length = table.record_length();
  std::string bytes;
  for (const data::RecordRun& run : candidates) {
    ReadTableRows(table, run.first, run.last - run.first + 1, bytes);
    if (bytes.empty()) return {};
    for (int32_t r = run.first; r <= run.last; ++r) {
      const std::string record =
          bytes.substr(static_cast<std::size_t>(r - run.first) * length, static_cast<std::size_t>(length));
      if (HoldsKey(table, record, key)) return RunFrom(table, key, r, run.last, range);
    }
  }
  return {};
}

}  // namespace orvel::admin
