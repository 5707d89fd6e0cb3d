// The invoice over earlier receipts on a busy month: eight receipts spread
// over November 2024 (800 receipts a day, 24,000 in all, some 120,000 item
// rows, card and combined payments, three cashiers and two devices) loaded as
// one invoice (LoadEarlierReceipt for each: its lines, its payment rows and
// the client of the first), each receipt's rows found through the run index
// by sale of its month's sold items and payments, the index the reports use.
// The bar: at most 3 x one read of each receipt's rows measured in the same
// run (for each receipt the two files opened and its records read where they
// lie, as if that were known), on CPU time, the index kept from the load
// before (the registers unchanged since).
// Shown beside it, every run: the same rows read with the two files opened
// once for all eight; the load after the registers changed (each file's
// index read again from its file); with no index yet (the first load makes
// it, reading each file once); and found by reading each file from its first
// record, as the load did before it had the index.
// The bar is decided as bench_support.h decides a bar (the least of several
// repetitions, interleaved). The program ends with status 1 when the load
// fails or the bar is missed.
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "admin/invoice_from_receipts.h"
#include "admin/register_rows.h"
#include "bench_support.h"
#include "data/client_record.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/register_day_index.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/imported_lines.h"
#include "platform/files.h"
#include "support/data_generators.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;

const std::string kPeriod = "2411";
constexpr int kReceipts = 8;

// A chosen receipt: its sale number and УНП, and where its rows lie in the
// sold items and the payments (first record, count).
struct Receipt {
  std::string sale, unp;
  int32_t item_first = 0, item_count = 0;
  int32_t payment_first = 0, payment_count = 0;
};
std::vector<Receipt> g_receipts;

bool generate() {
  testing::GeneratedRegisters out;
  const bool ok = testing::generate_registers(testing::busy_months(kPeriod, 1), out);
  std::printf("generated the month: %lld receipts, %lld item rows, %lld payment rows\n",
              static_cast<long long>(out.documents), static_cast<long long>(out.item_rows),
              static_cast<long long>(out.payment_rows));
  return ok;
}

// The register files dated an hour back, as between sales: the column index
// of the sales register (the client's lookup) then counts as settled.
void settle(const std::string& name) {
  const time_t back = ::time(nullptr) - 3600;
  const struct timeval times[2] = {{back, 0}, {back, 0}};
  ::utimes(platform::to_system_path(name).c_str(), times);
}

// The run of the УНП's rows in a register file, by reading it whole.
bool locate(const std::string& name, const std::string& unp, int32_t& first, int32_t& count) {
  data::BaseFObj t;
  if (!t.Open(name)) return false;
  first = count = 0;
  std::string cell;
  for (int32_t r = 3; r <= t.LastRecord; ++r) {
    t.GetCell(r, data::items_register::kUnp, cell);
    if (cell == unp) {
      if (count == 0) first = r;
      ++count;
    } else if (count > 0) {
      break;
    }
  }
  return count > 0;
}

bool setup(const std::string& dir) {
  if (!testing::start_program(dir) || !testing::log_in_cashier() || !generate()) return false;
  for (data::RegisterKind kind : {1, 2, 3}) settle(data::RegisterFileName(kPeriod, kind));
  // Receipts spread over the month, the last of its last day among them.
  data::BaseFObj sales;
  if (!sales.Open(data::RegisterFileName(kPeriod, data::sales_register::kKind))) return false;
  for (int i = 1; i <= kReceipts; ++i) {
    const int32_t row = 3 + static_cast<int32_t>(static_cast<int64_t>(sales.LastRecord - 3) * i / kReceipts);
    Receipt r;
    sales.GetCell(row, data::sales_register::kUnp, r.unp);
    sales.GetCell(row, data::sales_register::kSaleNumber, r.sale);
    r.unp = data::TrimStr(r.unp);
    r.sale = data::TrimStr(r.sale);
    if (!locate(data::RegisterFileName(kPeriod, data::items_register::kKind), r.unp, r.item_first, r.item_count) ||
        !locate(data::RegisterFileName(kPeriod, data::payments_register::kKind), r.unp, r.payment_first,
                r.payment_count))
      return false;
    g_receipts.push_back(r);
  }
  return true;
}

// One read of the chosen receipts' rows: each file opened and each
// receipt's records read through the table layer's block read.
// One read of each receipt's rows: for each chosen receipt, its month's sold
// items and payments opened (as each receipt is loaded on its own) and its
// records read where they lie, through the table layer's block read.
void BM_OneReadOfEachReceiptsRows(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes;
    int64_t n = 0;
    for (const Receipt& r : g_receipts) {
      data::BaseFObj items, payments;
      items.Open(data::RegisterFileName(kPeriod, data::items_register::kKind));
      payments.Open(data::RegisterFileName(kPeriod, data::payments_register::kKind));
      admin::ReadTableRows(items, r.item_first, r.item_count, bytes);
      n += static_cast<int64_t>(bytes.size());
      admin::ReadTableRows(payments, r.payment_first, r.payment_count, bytes);
      n += static_cast<int64_t>(bytes.size());
    }
    benchmark::DoNotOptimize(n);
  }
}
ORVEL_BENCHMARK(BM_OneReadOfEachReceiptsRows)->Unit(benchmark::kMillisecond);

// The same rows with the two files opened once for all the receipts.
void BM_OneReadOfTheReceiptsRows(benchmark::State& state) {
  for (auto _ : state) {
    data::BaseFObj items, payments;
    items.Open(data::RegisterFileName(kPeriod, data::items_register::kKind));
    payments.Open(data::RegisterFileName(kPeriod, data::payments_register::kKind));
    std::string bytes;
    int64_t n = 0;
    for (const Receipt& r : g_receipts) {
      admin::ReadTableRows(items, r.item_first, r.item_count, bytes);
      n += static_cast<int64_t>(bytes.size());
      admin::ReadTableRows(payments, r.payment_first, r.payment_count, bytes);
      n += static_cast<int64_t>(bytes.size());
    }
    benchmark::DoNotOptimize(n);
  }
}
ORVEL_BENCHMARK(BM_OneReadOfTheReceiptsRows)->Unit(benchmark::kMillisecond);

// The chosen receipts loaded as one invoice; false when one of them was not
// loaded whole.
bool load_receipts(admin::ReceiptRowSearch search) {
  data::CurrentDocument.DocDate.clear();
  data::CurrentClient = data::ClientRec{};
  documents::OrderHeader = documents::OrderHeaderRec{};
  admin::ReceiptPaymentList.clear();
  const std::string sample = data::RegisterSampleFile(data::invoice_register::kKind);
  while (data::VDiskContains(sample)) data::VDiskCloseTable(sample);
  static documents::ImportLineBuffer buffer(200);
  int32_t payment_rows = 0;
  int32_t lines = 0, payments = 0;
  for (const Receipt& r : g_receipts) {
    admin::LoadEarlierReceipt(kPeriod, r.sale, r.unp, buffer, payment_rows, search);
    lines += r.item_count;
    payments += r.payment_count;
  }
  return documents::OrderHeader.LineCount == lines && payment_rows == payments;
}

// Where each iteration starts from: the index kept from the last load, the
// registers changed since (their index files read again), no index yet.
enum class Start { kKept, kChanged, kNoIndex };

void run_loads(benchmark::State& state, admin::ReceiptRowSearch search, Start start) {
  int shift = 0;
  for (auto _ : state) {
    if (start != Start::kKept) {
      state.PauseTiming();
      for (data::RegisterKind kind : {2, 3}) {
        const std::string name = data::RegisterFileName(kPeriod, kind);
        if (start == Start::kNoIndex) data::DropRecordRunIndex(name);
        // Another modification time (still settled): the index kept in
        // memory no longer counts, the one in its file is read.
        const time_t back = ::time(nullptr) - 3600 - (++shift % 600);
        const struct timeval times[2] = {{back, 0}, {back, 0}};
        ::utimes(platform::to_system_path(name).c_str(), times);
      }
      state.ResumeTiming();
    }
    if (!load_receipts(search)) {
      state.SkipWithError("a receipt was not loaded whole");
      break;
    }
  }
}

void BM_InvoiceOverReceipts(benchmark::State& state) {
  run_loads(state, admin::ReceiptRowSearch::kRunIndex, Start::kKept);
}
ORVEL_BENCHMARK(BM_InvoiceOverReceipts)->Unit(benchmark::kMillisecond);

void BM_InvoiceOverReceiptsAfterSales(benchmark::State& state) {
  run_loads(state, admin::ReceiptRowSearch::kRunIndex, Start::kChanged);
}
ORVEL_BENCHMARK(BM_InvoiceOverReceiptsAfterSales)->Unit(benchmark::kMillisecond);

void BM_InvoiceOverReceiptsFirstIndexed(benchmark::State& state) {
  run_loads(state, admin::ReceiptRowSearch::kRunIndex, Start::kNoIndex);
}
ORVEL_BENCHMARK(BM_InvoiceOverReceiptsFirstIndexed)->Unit(benchmark::kMillisecond);

void BM_InvoiceOverReceiptsByScan(benchmark::State& state) {
  run_loads(state, admin::ReceiptRowSearch::kScan, Start::kKept);
}
ORVEL_BENCHMARK(BM_InvoiceOverReceiptsByScan)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_program_benchmarks(
      argc, argv, "invoice_receipts_bench", "the busy month", setup,
      [](const bench::RatioReporter& reporter) {
        const bool met = bench::check_ratio(reporter, "BM_InvoiceOverReceipts", "BM_OneReadOfEachReceiptsRows", 3.0,
                                            bench::Basis::kCpu);
        for (const char* figure : {"BM_OneReadOfTheReceiptsRows", "BM_InvoiceOverReceiptsAfterSales",
                                   "BM_InvoiceOverReceiptsFirstIndexed", "BM_InvoiceOverReceiptsByScan"})
          bench::print_figure(reporter, figure);
        return met;
      },
      // The lookup beside its peer in every round; the slower figures (the
      // scan reads the whole month) fewer times, once a round.
      bench::Rounds{{{"BM_InvoiceOverReceipts", "BM_OneReadOfEachReceiptsRows"}},
                    {"BM_OneReadOfTheReceiptsRows", "BM_InvoiceOverReceiptsAfterSales",
                     "BM_InvoiceOverReceiptsFirstIndexed", "BM_InvoiceOverReceiptsByScan"}});
}
