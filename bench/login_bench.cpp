// The cashier's log-in to the sale screen: the entry key typed on the password
// line and Enter, through the key check, the session's start with the
// receipt emulator (the device checks, the counters, the unique sale number,
// the stock table opened for the session and its list loaded) to the sale
// screen laid out. Reported against one sequential read of the stock table's
// data file STOKI.TLK (whole, from its first byte to its last) measured in the
// same run.
//
// The key check hashes the typed key with the data set's slow keyed hash
// (data/entry_key.h: Argon2id through libsodium's crypto_pwhash, tens of
// milliseconds by design, whatever the data set), which alone is many times
// the read. The benchmark times the hash where it is called: it defines its
// own crypto_pwhash, which the program's call reaches before libsodium's (a
// symbol of the executable comes first), times libsodium's through
// dlsym(RTLD_NEXT) and adds the time up. BM_LogIn is the log-in without the
// time of its hash; its counter key_hash_ms is the hash's time per log-in.
// The bar: BM_LogIn at most 3 x the read, on CPU time (both are bound by the
// processor: the read copies the file from the page cache; a busy machine
// stretches their wall times unevenly), the hash's CPU time left out as its
// wall time is. Both times are printed. The program ends with status 1 when
// the log-in misses it on the median of its rounds.
//
// The whole program runs on the headless backend, on a new data set made by
// the program in a temporary data directory with 100,000 generated stock
// items. Between log-ins (outside the time measured) the cashier logs out
// again. The log-ins and the reads run in rounds, a log-in and a read back to
// back in each (bench_support.h), so that a moment of load on a busy machine
// weighs on both sides alike.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>  // the declaration the timed crypto_pwhash below must match
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/errors.h"
#include "data/schema.h"
#include "mainwindow/session.h"
#include "platform/files.h"
#include "support/data_generators.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;

// The generated stock items follow the three service items of a new data set.
constexpr int32_t kFirstItem = 4;
constexpr int32_t kItems = 100'000;
// The rounds.
constexpr int kRounds = 6;

using Clock = std::chrono::steady_clock;

// The time spent in the entry key's hash, and the number of hashes, since the
// last reset.
double g_hash_seconds = 0;
double g_hash_cpu_seconds = 0;
int g_hashes = 0;

}  // namespace

// The program's crypto_pwhash: libsodium's, timed.
extern "C" int crypto_pwhash(unsigned char* const out, unsigned long long outlen, const char* const passwd,
                             unsigned long long passwdlen, const unsigned char* const salt,
                             unsigned long long opslimit, size_t memlimit, int alg) {
  using Hash = int (*)(unsigned char*, unsigned long long, const char*, unsigned long long, const unsigned char*,
                       unsigned long long, size_t, int);
  static const Hash libsodium = reinterpret_cast<Hash>(::dlsym(RTLD_NEXT, "crypto_pwhash"));
  if (!libsodium) return -1;
  const Clock::time_point start = Clock::now();
  const double cpu_start = orvel::bench::thread_cpu_seconds();
  const int result = libsodium(out, outlen, passwd, passwdlen, salt, opslimit, memlimit, alg);
  g_hash_cpu_seconds += orvel::bench::thread_cpu_seconds() - cpu_start;
  g_hash_seconds += std::chrono::duration<double>(Clock::now() - start).count();
  ++g_hashes;
  return result;
}

namespace {

// The stock table's data file read whole in blocks of 64 KiB; its size, or -1.
long long read_stock_file() {
  const int fd = ::open(data::stock::kFile, O_RDONLY);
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
      state.SkipWithError((std::string(data::stock::kFile) + " could not be read").c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
ORVEL_BENCHMARK(BM_ReadStockFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogIn(benchmark::State& state) {
  double hash_seconds = 0;
  double cpu_seconds = 0;
  for (auto _ : state) {
    g_hash_seconds = 0;
    g_hash_cpu_seconds = 0;
    g_hashes = 0;
    const Clock::time_point start = Clock::now();
    const double cpu_start = bench::thread_cpu_seconds();
    const bool logged_in = testing::log_in_by_key();
    const double cpu = bench::thread_cpu_seconds() - cpu_start;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!logged_in || data::ErrorPending() || data::TerminateFlag) {
      state.SkipWithError("the cashier did not come to the sale screen");
      break;
    }
    if (g_hashes != 1) {
      state.SkipWithError("the log-in's key hash was not timed once");
      break;
    }
    state.SetIterationTime(seconds - g_hash_seconds);
    hash_seconds += g_hash_seconds;
    cpu_seconds += cpu - g_hash_cpu_seconds;
    mainwindow::EndOperatorSession();
  }
  state.counters[bench::kCpuMsCounter] = benchmark::Counter(cpu_seconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["key_hash_ms"] =
      benchmark::Counter(hash_seconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LogIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
                    static_cast<long long>(platform::file_size(data::stock::kFile)), kItems);
        return true;
      },
      [](const bench::RatioReporter& reporter) {
        return bench::check_ratio(reporter, "BM_LogIn", "BM_ReadStockFile", 3.0, bench::Basis::kCpu);
      },
      bench::Rounds{{{"BM_LogIn", "BM_ReadStockFile"}}, {}, kRounds});
}
