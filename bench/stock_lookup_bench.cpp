// The stock lookups of the sale screen on a large stock table: a lookup by
// code and by barcode through the column index, against one sequential scan
// of the table measured in the same run. The bar: a lookup costs under 1 % of
// the scan. The program ends with status 1 when a lookup misses it.
//
// The generated STOKI.TLK holds 100,000 items, stored as the program stores
// its stock table (scrambled, protected), in a temporary data directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/column_index.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "bench_support.h"

namespace {

using namespace orvel;
using data::KeyCompare;

constexpr int32_t kItems = 100'000;
constexpr int32_t kFirstDataRow = 3;

std::string code_of(int32_t item) { return testing::generated_stock_code(item); }
std::string barcode_of(int32_t item) { return testing::generated_stock_barcode(item); }

// Writes STOKI.TLK with kItems items in code order (item i in record i + 2).
bool generate_stock_table() {
  data::CreateDefinitionRegistries();
  data::CreateTableFromWidthStr2(data::stock::kFile, "7,43,10,28,2,12,12,12");
  {
    data::BaseFObj t;
    t.Open(data::stock::kFile);
    t.InitHeader("код,наименование,цена,баркод,а.,д1,д2,д3"_cp);
  }
  return testing::append_generated_stock(1, kItems);
}

// The items looked up: the last thousand and a thousand spread over the table.
std::vector<int32_t> probe_items() {
  std::vector<int32_t> items;
  for (int32_t i = kItems - 999; i <= kItems; ++i) items.push_back(i);
  for (int32_t i = 1; i <= kItems; i += kItems / 1000) items.push_back(i);
  return items;
}

data::BaseFObj& stock() { return *data::CurrentTable(); }

void BM_SequentialScan(benchmark::State& state) {
  for (auto _ : state) {
    // A barcode no item has: the scan reads every record.
    int32_t row = 1;
    benchmark::DoNotOptimize(stock().FindNext("0000000000000", row, data::stock::kBarcode, true));
  }
}
BENCHMARK(BM_SequentialScan)->Unit(benchmark::kMillisecond);

void lookup(benchmark::State& state, int32_t col, KeyCompare compare, std::string (*key)(int32_t)) {
  const std::vector<int32_t> items = probe_items();
  std::vector<std::string> keys;
  for (int32_t i : items) keys.push_back(key(i));
  std::size_t k = 0;
  for (auto _ : state) {
    const int32_t row = data::IndexedFindRow(stock(), col, keys[k], kFirstDataRow, compare);
    if (row != items[k] + 2) {
      state.SkipWithError("lookup found the wrong record");
      break;
    }
    k = (k + 1) % keys.size();
  }
}

void BM_LookupByCode(benchmark::State& state) { lookup(state, data::stock::kCode, KeyCompare::kExact, code_of); }
BENCHMARK(BM_LookupByCode)->Unit(benchmark::kMicrosecond);

void BM_LookupByBarcode(benchmark::State& state) {
  lookup(state, data::stock::kBarcode, KeyCompare::kTrimmedUpper, barcode_of);
}
BENCHMARK(BM_LookupByBarcode)->Unit(benchmark::kMicrosecond);

// The first lookup after a change of the table: the index is built anew.
void BM_FirstLookupAfterAChange(benchmark::State& state) {
  for (auto _ : state) {
    data::DropColumnIndexes();
    benchmark::DoNotOptimize(data::IndexedFindRow(stock(), data::stock::kBarcode, barcode_of(kItems), kFirstDataRow,
                                                  KeyCompare::kTrimmedUpper));
  }
}
BENCHMARK(BM_FirstLookupAfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::ui::headless::install();

  std::string dir = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(dir.data())) return 2;
  const std::string old_dir = platform::current_dir_system();
  platform::set_current_dir_system(dir);
  if (!generate_stock_table() || !data::PushTable(data::stock::kFile)) {
    std::fprintf(stderr, "stock_lookup_bench: the stock table could not be generated\n");
    return 2;
  }

  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  data::PopTable();
  data::DropColumnIndexes();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);

  int status = reporter.failed ? 1 : 0;
  const auto scan = reporter.seconds.find("BM_SequentialScan");
  if (scan != reporter.seconds.end()) {
    for (const char* name : {"BM_LookupByCode", "BM_LookupByBarcode"}) {
      const auto it = reporter.seconds.find(name);
      if (it == reporter.seconds.end()) continue;
      const double percent = 100.0 * it->second / scan->second;
      const bool ok = percent < 1.0;
      std::printf("%-20s %.4f %% of one sequential scan of %d items (bar: under 1 %%): %s\n", name, percent,
                  kItems, ok ? "met" : "MISSED");
      if (!ok) status = 1;
    }
  }
  benchmark::Shutdown();
  return status;
}
