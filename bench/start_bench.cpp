// The start of the program to the password line, in the real window: from the
// opening of the display through the main window's creation (the start-up
// steps) and the first idle moment, which shows and focuses the input line, to
// the window drawn on the X server. Reported against the start of a bare FLTK
// window of the main window's size (the display opened, the window shown and
// drawn) measured in the same run. The bar: at most 2 x the bare window. The
// program ends with status 1 when the start misses it.
//
// The starts of the two sides run in rounds, five starts of each back to back
// in every round and the bar decided on the median of the rounds' ratios
// (bench_support.h), so that a moment of load on a busy machine (other builds,
// the disk flushing) weighs on both sides alike instead of on whichever ran
// then.
//
// Each start runs in a child process of its own, as a start of the program
// does (nothing of one start is left for the next), and measures itself; the
// parent only collects the times. The data set has 100,000 stock items and a
// year of registers (40 sales a day), generated with the program's own table
// code in a temporary data directory. Needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "admin/program.h"
#include "bench_support.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;
using Clock = std::chrono::steady_clock;

// The generated stock items follow the three service items of a new data set.
constexpr int32_t kFirstItem = 4;
constexpr int32_t kItems = 100'000;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 738;
// The rounds, and the starts of each side in a round.
constexpr int kRounds = 8;
constexpr int kStartsPerRound = 5;

std::string g_data_dir;

// Runs body in a child process; body returns its time in seconds, or a
// negative number when it failed. The parent's result: that time, or -1.
double run_in_child(const std::function<double()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(pipe_fds[0]);
    double seconds = -1;
    try {
      seconds = body();
    } catch (...) {
      seconds = -1;
    }
    std::fflush(nullptr);
    const ssize_t written = ::write(pipe_fds[1], &seconds, sizeof seconds);
    ::_exit(written == sizeof seconds ? 0 : 3);
  }
  ::close(pipe_fds[1]);
  double seconds = -1;
  if (::read(pipe_fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

// Every shown window exposed and drawn, and the X server done with it.
void wait_until_drawn() {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->wait_for_expose();
  Fl::flush();
  XSync(fl_display, False);
}

double bare_window_start() {
  const Clock::time_point start = Clock::now();
  fl_open_display();
  Fl_Double_Window window(kWindowWidth, kWindowHeight, "Orvel");
  window.end();
  window.show();
  wait_until_drawn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's entry as far as the password line: what src/app/main.cpp
// does, with the message loop ended at the first idle moment.
double program_start() {
  const Clock::time_point start = Clock::now();
  testing::ProgramCommandLine command_line({"orvel", "P:" + g_data_dir});
  if (!platform::ui::fltk::install()) return -1;
  admin::CreateProgram();
  const auto idle = platform::ui::Application.OnIdle;
  platform::ui::Application.OnIdle = [idle](bool& done) {
    if (idle) idle(done);
    if (mainwindow::HiddenEntryFlag) platform::ui::Application.Terminate();
  };
  platform::ui::Application.Run();
  wait_until_drawn();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The password line it must have come to.
  const mainwindow::TForm1& form = *mainwindow::Form1;
  const bool at_password = data::LastErrorCode == 0 && mainwindow::InputState == 1 && form.CodeEdit->Visible &&
                           form.CodeEdit->Focused() && form.CodeEdit->PasswordChar == '*';
  return at_password ? seconds : -1;
}

void measure(benchmark::State& state, double (*start)()) {
  for (auto _ : state) {
    const double seconds = run_in_child(start);
    if (seconds < 0) {
      state.SkipWithError("the start failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_BareWindowStart(benchmark::State& state) { measure(state, bare_window_start); }
BENCHMARK(BM_BareWindowStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStartsPerRound);

void BM_ProgramStart(benchmark::State& state) { measure(state, program_start); }
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kStartsPerRound);

// The data set, made in a child process too, so the parent stays as a fresh
// process is: a new data set as the program's start makes it, the stock items
// and the year of registers ending with this month.
double generate_data_set() {
  const Clock::time_point start = Clock::now();
  platform::ui::headless::install();
  if (!testing::start_program(g_data_dir)) return -1;
  if (!testing::append_generated_stock(kFirstItem, kItems)) return -1;
  const std::string log = data::CurrentRegisterFileName(data::event_register::kKind);
  testing::RegisterMonths months;
  months.last_period = log.substr(log.size() - 8, 4);
  months.first_item = kFirstItem;
  months.items = kItems;
  testing::GeneratedRegisters written;
  if (!testing::generate_registers(months, written)) {
    std::fprintf(stderr, "start_bench: %s\n", platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
    return -1;
  }
  std::printf("data set: %d stock items; %lld sales with %lld item rows in %d months of registers\n", kItems,
              static_cast<long long>(written.documents), static_cast<long long>(written.item_rows), months.months);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The parent's own connection keeps the X server from resetting itself each
  // time a start's connection, the only other one, closes.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "start_bench: needs a display; run it under xvfb-run\n");
    return 2;
  }
  platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
  g_data_dir = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(g_data_dir.data())) return 2;

  int status = 0;
  const double generated = run_in_child(generate_data_set);
  if (generated < 0) {
    std::fprintf(stderr, "start_bench: the data set could not be generated\n");
    status = 2;
  } else {
    std::printf("generated in %.1f s\n", generated);
    bench::RatioReporter reporter;
    bench::run_rounds(reporter, bench::Rounds{{{"BM_ProgramStart", "BM_BareWindowStart"}}, {}, kRounds});
    // The start waits for the X server: decided on wall time.
    if (reporter.failed ||
        !bench::check_ratio(reporter, "BM_ProgramStart", "BM_BareWindowStart", 2.0, bench::Basis::kWall))
      status = 1;
  }
  std::filesystem::remove_all(g_data_dir);
  XCloseDisplay(display);
  benchmark::Shutdown();
  return status;
}
