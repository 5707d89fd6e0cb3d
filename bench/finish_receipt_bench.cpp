// Finishing a sale of 20 lines on the whole program against the simulated
// device of each family over the serial line (a pseudo-terminal at 115200
// baud): from the cashier's Enter on the empty input line, through the save
// dialog (answered at once), the receipt on the device and the commit to the
// period registers, to the empty sale screen. The device answers at once, so
// the time is the program's own, reported against what the protocol
// prescribes in the same run: the pauses the routines and the link ask for,
// plus the bytes on the line at the port's rate (10 bits a byte). The bar is
// 1.2 times that; the program ends with status 1 when a case misses it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/hooks.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/wait.h"
#include "documents/install_hooks.h"
#include "documents/save_dialog.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "bench_support.h"
#include "support/cashier_state.h"
#include "support/device_simulator.h"

namespace {

using namespace orvel;
namespace headless = platform::ui::headless;
using device::simulator::DeviceSimulator;
using device::simulator::Transport;
using mainwindow::Form1;

constexpr int kLines = 20;
constexpr int kIterations = 3;
constexpr double kBaud = 115200;
constexpr double kWallRatioBar = 1.2;

struct Result {
  std::string name;
  double wall = 0, prescribed = 0;  // seconds, summed over the iterations
  bool failed = false;
};
std::vector<Result> results;

std::string stock_code(int i) { return data::IntToStrZeroPad(100 + i, 6); }

// A data set made by the program's own start in a fresh folder, 20 stock
// items, and the cashier on the sale screen as a log-in leaves it.
bool start_program(std::vector<std::string>& args, std::vector<char*>& argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvel_finish_bench_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return false;
  if (!platform::set_current_dir_system(pattern)) return false;
  args = {"orvel", "P:" + pattern};
  for (auto& a : args) argv.push_back(a.data());
  platform::set_command_line(static_cast<int>(argv.size()), argv.data());
  headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp, true);
  documents::InstallDocumentHooks();
  Form1 = new mainwindow::TForm1();
  if (data::LastErrorCode != 0 || !data::PushTable(data::stock::kFile)) return false;
  data::BaseFObj& t = *data::CurrentTable();
  for (int i = 1; i <= kLines; ++i) {
    t.FillBuffer(' ');
    t.PutCell(data::stock::kCode, stock_code(i));
    t.PutCell(data::stock::kName, data::PadField("АРТИКУЛ "_cp + std::to_string(i), 38, 2, " ") + "Б БР"_cp);
    t.PutCell(data::stock::kPrice, data::PadField(i % 2 ? "1.25" : "2.40", 8, 1, " "));
    t.PutCell(data::stock::kActive, "1");
    t.WriteRecord(t.LastRecord + 1);
  }
  data::PopTable();

  if (!testing::take_cashier_state("ОПЕРАТОР"_cp)) return false;
  data::DocumentRec& doc = data::CurrentDocument;
  doc.DeviceOperatorCode = 1;
  doc.DevicePassword = "0000";
  return data::LastErrorCode == 0;
}

void enter_line(const std::string& text) {
  headless::type_text(*Form1, text);
  headless::press_key(*Form1, platform::ui::VK_RETURN);
}

void run_case(benchmark::State& state, const std::string& family, size_t slot) {
  Result& r = results[slot];
  DeviceSimulator sim(family);
  data::EmulatorMode = 0;
  data::PrinterFamily = family;
  data::LogDeviceCommands = 0;
  data::DefaultTaxGroup = "А"_cp;
  data::FDSerial = sim.state().serial_number;
  device::DeviceOperatorName = "ОПЕРАТОР"_cp;
  device::OrderFileRunHook = [] { return false; };
  if (!sim.start(Transport::kSerial)) {
    state.SkipWithError("the simulator did not start");
    r.failed = true;
    return;
  }
  const double seconds_per_byte = 10.0 / kBaud;
  for (auto _ : state) {
    for (int i = 1; i <= kLines; ++i) enter_line(stock_code(i));
    if (data::CurrentDocument.LineCount != kLines) {
      state.SkipWithError("the basket did not take the lines");
      r.failed = true;
      break;
    }
    const auto before = sim.state();
    headless::expect_form("TSaveSellDlg", [](platform::ui::Form& form) {
      headless::click(*dynamic_cast<documents::TSaveSellDlg&>(form).FiscBtn);
    });
    const uint64_t waits_before = device::PrescribedWaitTotalMs;
    const auto start = std::chrono::steady_clock::now();
    headless::press_key(*Form1, platform::ui::VK_RETURN);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = sim.state();
    if (after.fiscal_receipt_number != before.fiscal_receipt_number + 1 || data::CurrentDocument.LineCount != 0 ||
        headless::pending_expectations() != 0) {
      state.SkipWithError("the sale was not printed and committed");
      r.failed = true;
      headless::clear_script();
      break;
    }
    const double bytes = static_cast<double>(after.bytes_in - before.bytes_in + after.bytes_out - before.bytes_out);
    r.wall += wall;
    r.prescribed +=
        static_cast<double>(device::PrescribedWaitTotalMs - waits_before) / 1000.0 + bytes * seconds_per_byte;
    state.SetIterationTime(wall);
  }
  state.counters["wall/prescribed"] = r.prescribed > 0 ? r.wall / r.prescribed : 0;
  state.counters["prescribed_ms"] = benchmark::Counter(1000 * r.prescribed, benchmark::Counter::kAvgIterations);
  device::CloseComPort();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  headless::install();
  platform::set_exit_handler([](int code) {
    std::fprintf(stderr, "the program ended with code %d\n", code);
    std::exit(2);
  });
  device::RegisterAllFamilies();
  std::vector<std::string> args;
  std::vector<char*> program_argv;
  if (!start_program(args, program_argv)) {
    std::fprintf(stderr, "the program did not start on its data set\n");
    return 1;
  }
  for (const std::string& family : device::family_names()) {
    const std::string name = bench::case_name("BM_FinishReceipt20Lines/", family, "/Serial");
    const size_t slot = results.size();
    results.push_back({name});
    bench::register_case(name, kIterations, [family, slot](benchmark::State& s) { run_case(s, family, slot); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  bool ok = true;
  std::printf("\n%-40s %10s %14s %16s\n", "finishing a sale of 20 lines", "wall ms", "prescribed ms",
              "wall/prescribed");
  for (const Result& r : results) {
    if (r.wall <= 0) continue;  // filtered out, or failed (reported above)
    const double ratio = r.wall / r.prescribed;
    const bool pass = !r.failed && ratio <= kWallRatioBar;
    ok = ok && pass;
    std::printf("%-40s %10.1f %14.1f %16.3f %s\n", r.name.c_str(), 1000 * r.wall / kIterations,
                1000 * r.prescribed / kIterations, ratio, pass ? "" : "  MISSES THE BAR");
  }
  for (const Result& r : results) ok = ok && !r.failed;
  std::printf("bar: wall within %.1fx of prescribed: %s\n", kWallRatioBar, ok ? "met" : "MISSED");
  delete Form1;
  Form1 = nullptr;
  std::error_code ec;
  const std::filesystem::path data_dir = args[1].substr(2);
  std::filesystem::current_path(data_dir.parent_path(), ec);
  std::filesystem::remove_all(data_dir, ec);
  return ok ? 0 : 1;
}
