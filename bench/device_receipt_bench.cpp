// A fiscal receipt of 20 sale lines (open, 20 sales, total, close, inside one
// initfp … donefp bracket) against the simulated device of each family, over
// the serial line (a pseudo-terminal at 115200 baud) and over TCP. The device
// answers at once, so the time a receipt takes is the program's own:
//   - its CPU time (the thread that runs the device layer) must stay under 5 %
//     of the wall time: the waits sleep instead of spinning;
//   - its wall time must stay within 1.2 times what the protocol prescribes:
//     the pauses the routines and the link ask for, plus the bytes on the line
//     at the port's rate (10 bits a byte; nothing for TCP).
// Both are reported for every case in the same run; the program ends with
// status 1 when a case misses either bar.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/hooks.h"
#include "device/tcp_unit.h"
#include "device/wait.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "bench_support.h"
#include "support/device_simulator.h"

namespace {

using namespace orvel;
using device::simulator::DeviceSimulator;
using device::simulator::Transport;

constexpr int kLines = 20;
constexpr int kIterations = 1;
constexpr double kBaud = 115200;
constexpr double kCpuShareBar = 0.05;
constexpr double kWallRatioBar = 1.2;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Result {
  std::string name;
  double wall = 0, cpu = 0, prescribed = 0;  // seconds, summed over the iterations
  bool failed = false;
};
std::vector<Result> results;

void one_receipt() {
  using namespace device;
  initfp();
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
  for (int i = 1; i <= kLines; ++i)
    sell("АРТИКУЛ "_cp + std::to_string(i), "", i % 2 ? "А"_cp : "Б"_cp, 1.25, 2, "", "", 0);
  char status = '\0';
  double amount = 0;
  maketotal("", "", "", 0, status, amount);
  closefiscalcheck(receipt, fiscal);
  donefp();
}

void run_case(benchmark::State& state, const std::string& family, Transport transport, size_t slot) {
  Result& r = results[slot];
  DeviceSimulator sim(family);
  data::PrinterFamily = family;
  data::EmulatorMode = 0;
  data::LogDeviceCommands = 0;
  data::DefaultTaxGroup = "А"_cp;
  device::DeviceOperatorCodeText = "1";
  device::DeviceOperatorPassword = "0000";
  device::DeviceOperatorName = "ОПЕРАТОР"_cp;
  device::OrderFileRunHook = [] { return false; };
  if (!sim.start(transport)) {
    state.SkipWithError("the simulator did not start");
    r.failed = true;
    return;
  }
  const double seconds_per_byte = transport == Transport::kSerial ? 10.0 / kBaud : 0.0;
  for (auto _ : state) {
    const auto before = sim.state();
    const uint64_t waits_before = device::PrescribedWaitTotalMs;
    const double cpu_before = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    one_receipt();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = thread_cpu_seconds() - cpu_before;
    const auto after = sim.state();
    if (after.fiscal_receipt_number != before.fiscal_receipt_number + 1 || after.day_sums.empty()) {
      state.SkipWithError("the receipt was not closed on the device");
      r.failed = true;
      break;
    }
    const double bytes = static_cast<double>(after.bytes_in - before.bytes_in + after.bytes_out - before.bytes_out);
    r.wall += wall;
    r.cpu += cpu;
    r.prescribed += static_cast<double>(device::PrescribedWaitTotalMs - waits_before) / 1000.0 + bytes * seconds_per_byte;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_share_%"] = r.wall > 0 ? 100 * r.cpu / r.wall : 0;
  state.counters["wall/prescribed"] = r.prescribed > 0 ? r.wall / r.prescribed : 0;
  state.counters["prescribed_ms"] = benchmark::Counter(1000 * r.prescribed, benchmark::Counter::kAvgIterations);
  device::CloseComPort();
  device::TCPDisconnect();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::ui::headless::install();
  device::RegisterAllFamilies();
  for (const std::string& family : device::family_names()) {
    for (Transport transport : {Transport::kSerial, Transport::kTcp}) {
      const std::string name =
          bench::case_name("BM_Receipt20Lines/", family, transport == Transport::kSerial ? "/Serial" : "/Tcp");
      const size_t slot = results.size();
      results.push_back({name});
      bench::register_case(name, kIterations,
                           [family, transport, slot](benchmark::State& s) { run_case(s, family, transport, slot); });
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  bool ok = true;
  std::printf("\n%-36s %10s %14s %10s %16s\n", "receipt of 20 lines", "wall ms", "prescribed ms", "cpu %",
              "wall/prescribed");
  for (const Result& r : results) {
    if (r.wall <= 0) continue;  // filtered out, or failed (reported above)
    const double share = r.cpu / r.wall, ratio = r.wall / r.prescribed;
    const bool pass = !r.failed && share < kCpuShareBar && ratio <= kWallRatioBar;
    ok = ok && pass;
    std::printf("%-36s %10.1f %14.1f %10.2f %16.3f %s\n", r.name.c_str(), 1000 * r.wall / kIterations, 1000 * r.prescribed / kIterations,
                100 * share, ratio, pass ? "" : "  MISSES THE BAR");
  }
  for (const Result& r : results) ok = ok && !r.failed;
  std::printf("bars: cpu under %.0f %% of wall, wall within %.1fx of prescribed: %s\n", 100 * kCpuShareBar,
              kWallRatioBar, ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
