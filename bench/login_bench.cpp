// The cashier's log-in to the sale screen: the entry key typed on the password
// line and Enter, through the key check, the session's start with the
// receipt emulator (the device checks, the counters, the unique sale number,
// the stock table opened for the session and its list loaded) to the sale
// screen laid out. Reported against one sequential read of the stock table's
// data file STOKI.TLK (whole, from its first byte to its last) measured in the
// same run.
//
// The key check hashes the typed key with the data set's slow keyed hash
// (data/entry_key.h: Argon2id, tens of milliseconds by design, whatever the
// data set), which alone is many times the read; it is measured by itself too
// (BM_EntryKeyHash). The bar: the log-in less that hash at most 3 x the read.
// The program ends with status 1 when the log-in misses it. All three times
// are printed.
//
// The whole program runs on the headless backend, on a new data set made by
// the program in a temporary data directory with 100,000 generated stock
// items. Between log-ins (outside the time measured) the cashier logs out
// again.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;
using data::CurrentDocument;
using mainwindow::Form1;
namespace headless = platform::ui::headless;

// The generated stock items follow the three service items of a new data set.
constexpr int32_t kFirstItem = 4;
constexpr int32_t kItems = 100'000;

// The stock table's data file read whole in blocks of 64 KiB; its size, or -1.
long long read_stock_file() {
  const int fd = ::open("STOKI.TLK", O_RDONLY);
  if (fd < 0) return -1;
  std::vector<char> block(1 << 16);
  long long total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n <= 0) {
      ::close(fd);
      return n < 0 ? -1 : total;
    }
    total += n;
  }
}

void BM_ReadStockFile(benchmark::State& state) {
  long long bytes = 0;
  for (auto _ : state) {
    bytes = read_stock_file();
    if (bytes < 0) {
      state.SkipWithError("STOKI.TLK could not be read");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadStockFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(4);

void BM_EntryKeyHash(benchmark::State& state) {
  for (auto _ : state) {
    if (data::HashEntryKey(testing::kCashierKey).empty()) {
      state.SkipWithError("the key could not be hashed");
      break;
    }
  }
}
BENCHMARK(BM_EntryKeyHash)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(4);

void BM_LogIn(benchmark::State& state) {
  for (auto _ : state) {
    const bool logged_in = testing::log_in_by_key();
    state.PauseTiming();
    if (!logged_in || data::ErrorPending() || data::TerminateFlag) {
      state.SkipWithError("the cashier did not come to the sale screen");
      break;
    }
    mainwindow::EndOperatorSession();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LogIn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(4);

// The log-in less the key's hash against the read, at most bar times it, in
// CPU time (the wall-clock times are printed too: on a busy machine the
// difference of two wall-clock times is mostly noise). A benchmark that did
// not run counts as met, as in bench::check_ratio.
bool check_login_bar(const bench::RatioReporter& reporter, double bar) {
  const auto of = [](const std::map<std::string, double>& times, const char* name) {
    const auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  };
  if (of(reporter.seconds, "BM_LogIn") < 0) {
    std::printf("BM_LogIn did not run: its bar is not checked\n");
    return true;
  }
  if (of(reporter.seconds, "BM_EntryKeyHash") < 0 || of(reporter.seconds, "BM_ReadStockFile") <= 0 ||
      of(reporter.cpu_seconds, "BM_ReadStockFile") <= 0) {
    std::printf("BM_LogIn: BM_EntryKeyHash and BM_ReadStockFile must run with it (bar: at most %.1f x the read "
                "without the hash): MISSED\n",
                bar);
    return false;
  }
  bool met = true;
  for (const auto* times : {&reporter.seconds, &reporter.cpu_seconds}) {
    const bool cpu = times == &reporter.cpu_seconds;
    const double login = of(*times, "BM_LogIn"), hash = of(*times, "BM_EntryKeyHash"),
                 read = of(*times, "BM_ReadStockFile");
    const double rest = login > hash ? login - hash : 0;
    std::printf("BM_LogIn (%s): %.3f ms = %.2f x BM_ReadStockFile (%.3f ms); the entry key's hash %.3f ms of it; "
                "without the hash %.3f ms = %.2f x the read",
                cpu ? "CPU time" : "wall clock", login * 1e3, login / read, read * 1e3, hash * 1e3, rest * 1e3,
                rest / read);
    if (cpu) {
      met = rest <= bar * read;
      std::printf(" (bar: at most %.1f x): %s", bar, met ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_program_benchmarks(
      argc, argv, "login_bench", "the data set with a cashier",
      [](const std::string& dir) {
        if (!testing::start_program(dir) || !testing::append_generated_stock(kFirstItem, kItems) ||
            !testing::add_cashier() || !testing::log_in_by_key())
          return false;
        mainwindow::EndOperatorSession();
        std::printf("stock table of %lld bytes (%d generated items)\n",
                    static_cast<long long>(platform::file_size("STOKI.TLK")), kItems);
        return true;
      },
      [](const bench::RatioReporter& reporter) { return check_login_bar(reporter, 3.0); });
}
