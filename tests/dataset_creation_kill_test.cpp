// A new data set's creation killed at many points along its way: every next
// start either finds a whole data set or offers to create it (again), and a
// yes then makes it whole. A start never refuses such a folder for good.
//
// The creation runs in a child process (the whole program on the headless
// backend, answering yes to the new data set), which is killed after a delay
// spread over the time a creation takes; the next start runs in a child of its
// own, so each start begins with fresh globals as a new process does.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/dataset.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/schema.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/registers_wait.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
using Clock = std::chrono::steady_clock;

// What the next start found.
enum Outcome : int {
  kWholeFound = 0,        // a whole data set, no question
  kNewSetOffered = 1,     // the new data set question (the kill came before anything was written)
  kCreatedAgain = 2,      // the interrupted creation offered again
  kFatal = 10,            // the fatal-error routine ended the start
  kUnexpectedDialog = 11, // a box the script did not expect (a refusal)
  kNotWhole = 12,         // the start went on, but the data set is not whole
};

const char* describe(int status) {
  switch (status) {
    case kWholeFound: return "whole data set found";
    case kNewSetOffered: return "new data set offered";
    case kCreatedAgain: return "interrupted creation offered again";
    case kFatal: return "fatal error";
    case kUnexpectedDialog: return "unexpected box (a refusal)";
    case kNotWhole: return "data set not whole";
  }
  return "child ended abnormally";
}

// Starts the program on dir in this (child) process, answering yes to the
// new data set question if it comes.
void start_program(const fs::path& dir) {
  static std::vector<std::string> args;
  static std::vector<char*> argv;
  args = {"orvel", "P:" + dir.string()};
  argv.clear();
  for (auto& a : args) argv.push_back(a.data());
  platform::set_command_line(static_cast<int>(argv.size()), argv.data());
  headless::clear_script();
  headless::expect_confirm("Внимание! Нов комплект"_cp, true);
  // A creation killed while it held the registers lock leaves it behind.
  static bool lock_broken = false;
  testing::break_gone_registers_lock_when_offered(lock_broken);
  mainwindow::Form1 = new mainwindow::TForm1();
}

// A whole data set: its folders, tables with their rows, the state file, and
// no creation marker.
bool whole_data_set(const fs::path& dir) {
  for (const char* folder : {"D", "REGS", "ACCOUNTEXPORT"})
    if (!fs::is_directory(dir / folder)) return false;
  for (const char* file : {"DStack.set", "ENTRYKEY.SLT"})
    if (!fs::exists(dir / file)) return false;
  if (fs::exists(dir / data::kCreationMarkerFile)) return false;
  data::BaseFObj stock;
  if (!stock.Open(data::stock::kFile) || stock.LastRecord != 5) return false;
  data::BaseFObj clients;
  return clients.Open(data::clients::kFile) && clients.LastRecord == 4;
}

// The next start, in this (child) process.
[[noreturn]] void next_start(const fs::path& dir) {
  try {
    start_program(dir);
  } catch (const platform::ProcessExit&) {
    ::_exit(kFatal);
  } catch (...) {
    ::_exit(kUnexpectedDialog);
  }
  if (data::ErrorPending() || data::TerminateFlag || !whole_data_set(dir)) ::_exit(kNotWhole);
  for (const headless::ShownDialog& d : headless::shown_dialogs()) {
    if (d.kind != headless::ShownDialog::Kind::kConfirm) continue;
    ::_exit(d.text.find("прекъснато"_cp) != std::string::npos ? kCreatedAgain : kNewSetOffered);
  }
  ::_exit(kWholeFound);
}

// Runs body in a child process; its exit status, or 100 + the signal that
// ended it.
int in_child(const std::function<void()>& body, pid_t* started = nullptr,
             const std::function<void(pid_t)>& while_running = nullptr) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    body();
    ::_exit(0);
  }
  if (started) *started = child;
  if (while_running) while_running(child);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CreationKillTest : public ::testing::TestWithParam<int> {
 protected:
  static constexpr int kSlices = 4;       // the test cases the kill points are shared among
  static constexpr int kPointsEach = 6;   // kill points per test case

  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_kill_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(root_.parent_path(), ec);
    fs::remove_all(root_, ec);
  }
  fs::path fresh_dir(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directory(dir);
    return dir;
  }

  fs::path root_;
};

TEST_P(CreationKillTest, EveryNextStartFindsAWholeDataSetOrOffersToCreateIt) {
  // How long a whole creation (and the rest of the start) takes here.
  const fs::path timed = fresh_dir("timed");
  const auto begin = Clock::now();
  ASSERT_EQ(in_child([&] {
              start_program(timed);
              ::_exit(whole_data_set(timed) ? 0 : 1);
            }),
            0);
  const auto whole_time = Clock::now() - begin;

  for (int k = 0; k < kPointsEach; ++k) {
    const int point = GetParam() + k * kSlices;  // 0 .. kSlices * kPointsEach - 1
    // From at once to half as long again as a whole start takes.
    const auto delay = whole_time * 3 * point / (2 * (kSlices * kPointsEach - 1));
    SCOPED_TRACE("kill after " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
                 " ms");
    const fs::path dir = fresh_dir("set" + std::to_string(point));
    const int killed = in_child([&] { start_program(dir); }, nullptr, [&](pid_t child) {
      std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
    });
    ASSERT_TRUE(killed == 100 + SIGKILL || killed == 0) << killed;

    const int next = in_child([&] { next_start(dir); });
    EXPECT_TRUE(next == kWholeFound || next == kNewSetOffered || next == kCreatedAgain) << describe(next);
    // And the start after that finds the data set whole.
    if (next != kWholeFound) {
      EXPECT_EQ(in_child([&] { next_start(dir); }), kWholeFound);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, CreationKillTest, ::testing::Range(0, 4));

}  // namespace
}  // namespace orvel
