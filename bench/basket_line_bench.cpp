// The 180th line of a basket, as the cashier adds it: Enter on a code in the
// input line with 179 lines in the basket, which looks the code up, adds the
// line, recomputes the basket, rewrites the operator's working register tables
// and saves the in-memory store (its state file written whole, flushed and
// renamed). Reported against one save of that store (SaveVDiskOnExit) measured
// in the same run. The bar: with the disk's flushes left out on both sides
// (their number is the same on both, and on a shared disk their time is
// mostly other programs' traffic), at most 1.5 x the save, on CPU time (the
// work left is bound by the processor). The pair with real flushes, as a
// workplace sees it, is shown beside it. The program ends with status 1 when
// the addition misses its bar on the median of its rounds.
//
// The whole program runs on the headless backend with a cashier logged in, on
// a new data set made by the program in a temporary data directory with 1,000
// generated stock items. The additions and the saves run in rounds, an
// addition and a save back to back in each (bench_support.h).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "data/column_index.h"
#include "data/errors.h"
#include "data/vdisk.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/data_generators.h"
#include "support/no_sync_files.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;
using data::CurrentDocument;
using mainwindow::Form1;
namespace headless = platform::ui::headless;

// The generated stock items follow the three service items of a new data set.
constexpr int32_t kFirstItem = 4;
constexpr int32_t kItems = 1000;
// The rounds. Most of either side is the save's work in the kernel (the
// rename over the state file, with the writes it starts), which swings from
// round to round with what the file system has pending (one save 0.18 to
// 0.33 ms of CPU time from run to run here, each side alone as cheap as the
// other within 10 %): the median of ten rounds settles more surely than that
// of five.
constexpr int kRounds = 10;

// Enter on the code of a generated item (the code entry adds its line).
void enter_item(int32_t n) {
  Form1->CodeEdit->SetTextQuietly(testing::generated_stock_code(n));
  headless::press_key(*Form1, platform::ui::VK_RETURN);
}

bool fill_basket(int32_t lines) {
  for (int32_t i = 0; i < lines; ++i) enter_item(kFirstItem + i);
  return CurrentDocument.LineCount == lines && !data::ErrorPending();
}

// Back to 179 lines: the last one removed as a cashier's Delete would do it,
// minus the register 5 row (no part of what is measured).
void remove_last_line() {
  mainwindow::TSGrid& grid = *Form1->FGrid;
  mainwindow::DeleteBasketRow(grid, CurrentDocument.LineCount);
  std::string total;
  mainwindow::RecalcSaleDocument(grid, total);
  mainwindow::SaveBasketToRegisters();
}

void save_store(benchmark::State& state) {
  for (auto _ : state) data::SaveVDiskOnExit();
  if (data::ErrorPending()) state.SkipWithError("the save failed");
  state.counters["state_bytes"] = static_cast<double>(platform::file_size(data::kVDiskStateFile));
}

void add_180th_line(benchmark::State& state) {
  for (auto _ : state) {
    enter_item(kFirstItem + mainwindow::kMaxBasketLines - 1);
    state.PauseTiming();
    if (CurrentDocument.LineCount != mainwindow::kMaxBasketLines || data::ErrorPending()) {
      state.SkipWithError("the 180th line was not added");
      break;
    }
    remove_last_line();
    state.ResumeTiming();
  }
}

void without_flushes(benchmark::State& state, void (*run)(benchmark::State&)) {
  testing::NoSyncFileSystem no_sync;
  platform::FileSystemOverride fast(no_sync);
  run(state);
}

void BM_SaveStore(benchmark::State& state) { without_flushes(state, save_store); }
void BM_Add180thLine(benchmark::State& state) { without_flushes(state, add_180th_line); }
void BM_FlushedSaveStore(benchmark::State& state) { save_store(state); }
void BM_FlushedAdd180thLine(benchmark::State& state) { add_180th_line(state); }
ORVEL_BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);
ORVEL_BENCHMARK(BM_Add180thLine)->Unit(benchmark::kMillisecond);
ORVEL_BENCHMARK(BM_FlushedSaveStore)->Unit(benchmark::kMillisecond)->UseRealTime();
ORVEL_BENCHMARK(BM_FlushedAdd180thLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run_program_benchmarks(
      argc, argv, "basket_line_bench", "the sale screen with 179 lines",
      [](const std::string& dir) {
        if (!testing::start_program(dir) || !testing::append_generated_stock(kFirstItem, kItems) ||
            !testing::log_in_cashier() || !fill_basket(mainwindow::kMaxBasketLines - 1))
          return false;
        // The 179 lines took a cashier minutes: by the 180th the stock file
        // and the work folder have long settled, and what the sale screen
        // learnt of them holds. Measured at once, every addition would be one
        // of the first seconds after the data set was made.
        platform::sleep_ms(static_cast<uint32_t>(data::kIndexSettleSeconds) * 1000 + 500);
        std::printf("basket of %d lines, in-memory store of %d tables\n", CurrentDocument.LineCount,
                    data::VDiskTableCount());
        return true;
      },
      [](const bench::RatioReporter& reporter) {
        const bool met = bench::check_ratio(reporter, "BM_Add180thLine", "BM_SaveStore", 1.5, bench::Basis::kCpu);
        bench::print_figure(reporter, "BM_FlushedSaveStore");
        bench::print_figure(reporter, "BM_FlushedAdd180thLine");
        return met;
      },
      bench::Rounds{{{"BM_Add180thLine", "BM_SaveStore"}, {"BM_FlushedAdd180thLine", "BM_FlushedSaveStore"}}, {},
                    kRounds});
}
