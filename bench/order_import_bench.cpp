// An order of 180 stock lines, 100 of them new items, read and taken into
// STOKI.TLK (the order file imported into IMP.TLK, its rows read, every line
// found or created in the stock table) on a stock table of 100,000 items,
// against one sequential read of that table measured in the same run. The
// bar: the order costs at most 3 times the read. Nothing is printed: the
// measure is the reading and the stock work, which grow with the table. Each
// run starts from the same stock table, its index built afresh.
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <ctime>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "data/column_index.h"
#include "data/disk_table.h"
#include "data/schema.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "documents/document_state.h"
#include "documents/imported_lines.h"
#include "documents/order_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/data_generators.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;

constexpr int32_t kItems = 100'000;
constexpr int32_t kLines = 180;
constexpr int32_t kNewLines = 100;

std::string g_stock_bytes;
std::string g_order;

// The order: 80 lines of items spread over the table by their codes, then 100
// lines of new items by their names.
std::string make_order() {
  std::string text = "\tОПЕР\t=5Q7\r\n\tЗАПИСИ\t"_cp + std::to_string(kLines) + "\r\n\t=======\r\n";
  for (int32_t i = 0; i < kLines - kNewLines; ++i)
    text += "\t" + testing::generated_stock_code(1 + i * (kItems / (kLines - kNewLines))) + "\t\t1\t\r\n";
  for (int32_t i = 0; i < kNewLines; ++i) text += "\t\t" + "НОВА СТОКА "_cp + std::to_string(i) + "\t1\t2.50\r\n";
  return text;
}

bool setup(const std::string& dir) {
  if (!testing::start_program(dir) || !testing::add_cashier()) return false;
  // The data set's three service items, then the generated ones.
  if (!testing::append_generated_stock(4, kItems - 3)) return false;
  g_order = make_order();
  return platform::read_whole_file(data::stock::kFile, g_stock_bytes) &&
         platform::write_file_atomic("ORDER.TXT", g_order);
}

// The stock table dated an hour back, as a table between edits is: its
// column index then counts as settled.
void settle_stock() {
  const time_t back = ::time(nullptr) - 3600;
  const struct timeval times[2] = {{back, 0}, {back, 0}};
  ::utimes(platform::to_system_path(data::stock::kFile).c_str(), times);
}

void BM_ReadStockOnce(benchmark::State& state) {
  for (auto _ : state) {
    data::BaseFObj t;
    t.Open(data::stock::kFile);
    // A barcode no item has: the search reads every record.
    int32_t row = 1;
    benchmark::DoNotOptimize(t.FindNext("0000000000000", row, data::stock::kBarcode, true));
  }
}
ORVEL_BENCHMARK(BM_ReadStockOnce)->Unit(benchmark::kMillisecond);

void BM_OrderOf180Lines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::write_file_atomic(data::stock::kFile, g_stock_bytes, platform::Durability::kCacheOnly);
    settle_stock();
    data::DropColumnIndexes();
    documents::OrderHeader = documents::OrderHeaderRec{};
    state.ResumeTiming();
    data::DeleteTableFiles(documents::kImportTable);
    data::CreateTableFromWidthStr2(documents::kImportTable, documents::kImportTableWidths);
    documents::OrderRead read;
    {
      data::BaseFObj table;
      table.Open(documents::kImportTable);
      data::ImportTextToTable(table, "ORDER.TXT", "\t");
      documents::ReadOrderRows(table, read);
    }
    if (read.Refused || documents::OrderHeader.LineCount != kLines) {
      state.SkipWithError("the order was not read whole");
      break;
    }
    documents::AddImportedLines(read.Lines, true);
  }
}
BENCHMARK(BM_OrderOf180Lines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_program_benchmarks(
      argc, argv, "order_import_bench", "the stock table and the order", setup,
      [](const bench::RatioReporter& reporter) {
        return bench::check_ratio(reporter, "BM_OrderOf180Lines", "BM_ReadStockOnce", 3.0, bench::Basis::kCpu);
      },
      bench::Rounds{{{"BM_OrderOf180Lines", "BM_ReadStockOnce"}}, {}, 3});
}
