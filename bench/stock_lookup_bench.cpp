// The stock lookups of the sale screen on a large stock table: a lookup by
// code and by barcode through the column index, against one sequential scan
// of the table measured in the same run; and the lookups just after a change
// of an item through the table layer. The bars, on CPU time: a lookup, also
// the second one after a change, costs at most 1 % of the scan; the first
// lookup after a change at most 0.2 x one plain read of the file. The program
// ends with status 1 when a lookup misses its bar.
//
// The generated STOKI.TLK holds 100,000 items, stored as the program stores
// its stock table (scrambled, protected), in a temporary data directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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
ORVEL_BENCHMARK(BM_SequentialScan)->Unit(benchmark::kMillisecond);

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
ORVEL_BENCHMARK(BM_LookupByCode)->Unit(benchmark::kMicrosecond);

void BM_LookupByBarcode(benchmark::State& state) {
  lookup(state, data::stock::kBarcode, KeyCompare::kTrimmedUpper, barcode_of);
}
ORVEL_BENCHMARK(BM_LookupByBarcode)->Unit(benchmark::kMicrosecond);

// One plain read of STOKI.TLK, whole, in blocks of 64 KiB.
void BM_ReadStockFile(benchmark::State& state) {
  std::vector<char> block(1 << 16);
  for (auto _ : state) {
    const int fd = ::open(data::stock::kFile, O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("the stock file could not be read");
      break;
    }
    int64_t at = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) at += n;
    ::close(fd);
    benchmark::DoNotOptimize(at);
    state.counters["bytes"] = static_cast<double>(at);
  }
}
ORVEL_BENCHMARK(BM_ReadStockFile)->Unit(benchmark::kMillisecond);

// A cashier's change of an item from the sale screen: the last item's barcode
// (written through the table layer as the stock editor writes it), in turns
// to another barcode (k odd) and back (k even); the barcode looked up is the
// one it now has.
std::string change_last_item(int k) {
  const std::string barcode = k % 2 ? "2000000000000" : barcode_of(kItems);
  stock().SetCell(kItems + 2, data::stock::kBarcode, barcode);
  return barcode;
}

// The first lookup after such a change.
void BM_FirstLookupAfterAChange(benchmark::State& state) {
  const uint64_t builds = data::ColumnIndexBuildCount();
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string barcode = change_last_item(++k);
    state.ResumeTiming();
    const int32_t row =
        data::IndexedFindRow(stock(), data::stock::kBarcode, barcode, kFirstDataRow, KeyCompare::kTrimmedUpper);
    if (row != kItems + 2) {
      state.SkipWithError("the changed item was not found");
      break;
    }
  }
  // Indexes read whole for the changes: none, a change is brought in.
  state.counters["index_builds"] = static_cast<double>(data::ColumnIndexBuildCount() - builds);
  change_last_item(0);  // the item as the other benchmarks probe it
}
ORVEL_BENCHMARK(BM_FirstLookupAfterAChange)->Unit(benchmark::kMillisecond);

// The lookup after that first one, while the change is still fresh.
void BM_LaterLookupAfterAChange(benchmark::State& state) {
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string barcode = change_last_item(++k);
    data::IndexedFindRow(stock(), data::stock::kBarcode, barcode, kFirstDataRow, KeyCompare::kTrimmedUpper);
    state.ResumeTiming();
    const int32_t row = data::IndexedFindRow(stock(), data::stock::kCode, code_of(kItems - k % 100), kFirstDataRow,
                                             KeyCompare::kExact);
    if (row != kItems - k % 100 + 2) {
      state.SkipWithError("lookup found the wrong record");
      break;
    }
  }
  change_last_item(0);
}
ORVEL_BENCHMARK(BM_LaterLookupAfterAChange)->Unit(benchmark::kMicrosecond);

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

  // The lookups beside the scan, and the first lookup after a change beside
  // the read: each pair back to back in every round.
  bench::RatioReporter reporter;
  bench::run_rounds(reporter, bench::Rounds{{{"BM_LookupByCode", "BM_SequentialScan"},
                                             {"BM_LookupByBarcode", "BM_SequentialScan"},
                                             {"BM_LaterLookupAfterAChange", "BM_SequentialScan"},
                                             {"BM_FirstLookupAfterAChange", "BM_ReadStockFile"}},
                                            {}});

  data::PopTable();
  data::DropColumnIndexes();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);

  // A lookup and the scan are bound by the processor (the table is in the
  // page cache): decided on CPU time.
  bool met = !reporter.failed;
  for (const char* name : {"BM_LookupByCode", "BM_LookupByBarcode"})
    met &= bench::check_ratio(reporter, name, "BM_SequentialScan", 0.01, bench::Basis::kCpu);
  met &= bench::check_ratio(reporter, "BM_LaterLookupAfterAChange", "BM_SequentialScan", 0.01, bench::Basis::kCpu);
  met &= bench::check_ratio(reporter, "BM_FirstLookupAfterAChange", "BM_ReadStockFile", 0.2, bench::Basis::kCpu);
  const int status = met ? 0 : 1;
  benchmark::Shutdown();
  return status;
}
