// A cashier's sale killed at random moments: whatever the moment, the working
// tables in the store's state file on disk hold the basket as the screen
// showed it before the kill, or with the step under way done, never a torn or
// mixed state; the state file loads, the annulled lines appended to the period
// register are whole, and the program starts again on what the kill left,
// where the cashier's next log-in rebuilds that very basket.
//
// The program makes a data set with stock items and a cashier once; each run
// is a child process (the whole program on the headless backend) on a copy of
// it, which logs in by typing the cashier's key and fills a basket from a
// keystroke script (codes, quantity and code, barcodes, "+", "-", a new
// quantity), reporting on a pipe what the basket shows after each step. The
// parent kills it with SIGKILL after a random delay, or the child kills itself
// just before a chosen one of its file-system changes (which reaches the
// narrow moments between two writes); then the parent loads the state file
// with the program's own code, as the next start does, and compares the
// working tables with the reports. A run of the same script without a kill
// gives the state the step under way would have left.
//
// ORVEL_CRASH_RUNS sets the number of kills (12 by default, for CI; a few
// hundred for a long run), ORVEL_CRASH_SEED the seed of the scripts and the
// kill points (printed, so a failure can be repeated: a kill at a file-system
// change repeats exactly, a kill after a delay as near as timing allows).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/vdisk.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/crash_child.h"
#include "support/program_fixture.h"
#include "support/registers_wait.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

// One step of the cashier's script.
struct Step {
  enum Kind { kEnter, kPlus, kMinus, kNewQuantity } kind;
  std::string text;  // typed before Enter; the quantity of kNewQuantity
};

std::string describe(const Step& s) {
  switch (s.kind) {
    case Step::kEnter:
      return "\"" + s.text + "\" Enter";
    case Step::kPlus:
      return "+";
    case Step::kMinus:
      return "-";
    case Step::kNewQuantity:
      return "q " + s.text;
  }
  return "?";
}

// A script of steps from the generator: mostly lines added (by code, quantity
// and code, barcode), with "+", "-" and new quantities among them.
std::vector<Step> make_script(std::mt19937& rng, int steps) {
  const std::vector<std::string> added = {
      "4", "5", "6", "12", "3*12", "2 4", "0.125*5", "10*6", "7*4", barcode_of("000004"), barcode_of("000012")};
  std::vector<Step> script;
  for (int i = 0; i < steps; ++i) {
    const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
    if (pick < 6)
      script.push_back({Step::kEnter, added[std::uniform_int_distribution<size_t>(0, added.size() - 1)(rng)]});
    else if (pick < 8)
      script.push_back({Step::kPlus, ""});
    else if (pick < 9)
      script.push_back({Step::kMinus, ""});
    else
      script.push_back({Step::kNewQuantity, std::to_string(std::uniform_int_distribution<int>(2, 9)(rng))});
  }
  return script;
}

// What the basket shows: its lines and the total panel.
struct Shown {
  std::vector<Line> lines;
  std::string total;
  bool operator==(const Shown&) const = default;
};

std::string encode(const Shown& s) {
  std::string out = s.total + "#";
  for (const Line& l : s.lines)
    out += l.code + "|" + l.quantity + "|" + l.price + "|" + l.value + "|" + l.discount + ";";
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

Shown decode(const std::string& text) {
  Shown s;
  const size_t hash = text.find('#');
  s.total = text.substr(0, hash);
  for (const std::string& line : split(text.substr(hash + 1), ';')) {
    std::vector<std::string> f = split(line, '|');
    f.resize(5);
    s.lines.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return s;
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  out << s.lines.size() << " lines, total " << s.total << ":";
  for (const Line& l : s.lines) out << " " << l;
  return out;
}

// ---- The child: the cashier ----

class Cashier : public ProgramTest {
 public:
  void TestBody() override {}

  // Makes the data set in the current directory of this (child) process: a
  // new one with the cashier and the stock items, the program closed again.
  void prepare(int) {
    try {
      make_data_set();
      add_operators({TestOperator{}});
      start();
      if (!add_stock_items(test_stock())) ::_exit(3);
      platform::ui::Application.MainForm = nullptr;
      form().Close();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(data::ErrorPending() || ::testing::Test::HasFailure() ? 3 : 0);
  }

  // The next start of the program on the data set in the current directory
  // of this (child) process, a cashier's start and log-in, reporting on fd
  // the basket the log-in rebuilt. The registers lock of the killed process
  // is taken over without the waiting window; were the window shown, its
  // break button is clicked. Ends with kStarted, or kStartedAfterBreak when
  // the window was shown; any other status says what ended the start.
  static constexpr int kStarted = 0, kStartedAfterBreak = 10;
  void next_start(int fd) {
    static bool broken = false;
    break_gone_registers_lock_when_offered(broken);
    int status = kStarted;
    try {
      start();
      if (data::ErrorPending() || data::TerminateFlag) ::_exit(3);
      log_in();
      if (data::ErrorPending() || data::TerminateFlag || data::CurrentDocument.ScreenMode != 1) ::_exit(6);
      report(fd, "S " + encode(shown()));
    } catch (const platform::ProcessExit&) {
      status = 4;
    } catch (const std::exception&) {
      status = 5;
    }
    ::_exit(status == kStarted && broken ? kStartedAfterBreak : status);
  }

  // Starts the program on the data set in the current directory of this
  // (child) process, logs in and runs the script, reporting on fd with the
  // number of file-system changes so far; killed before change kill_at when
  // it is not 0. Never returns.
  [[noreturn]] void run(const std::vector<Step>& script, int fd, long kill_at) {
    static KillingFileSystem fs(kill_at);
    static platform::FileSystemOverride use(fs);
    const auto say = [fd](const std::string& what) { Cashier::report(fd, what + " " + std::to_string(fs.changes())); };
    try {
      start();
      if (data::ErrorPending() || ::testing::Test::HasFailure()) fail(fd, "the program did not start");
      say("R");
      log_in();
      if (data::CurrentDocument.ScreenMode != 1) fail(fd, "the log-in did not open the sale screen");
      say("S " + encode(shown()));
      for (const Step& step : script) {
        perform(step);
        if (data::ErrorPending() || data::TerminateFlag || ::testing::Test::HasFailure())
          fail(fd, "step " + describe(step) + " ended in an error: " + data::LastErrorMessage);
        say("S " + encode(shown()));
      }
      say("D");
    } catch (const std::exception& e) {
      fail(fd, e.what());
    } catch (const platform::ProcessExit& e) {
      fail(fd, "the program ended with " + std::to_string(e.status) + ": " + data::LastErrorMessage);
    }
    for (;;) ::pause();
  }

 private:
  static void report(int fd, const std::string& text) {
    const std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
  }
  [[noreturn]] static void fail(int fd, const std::string& why) {
    report(fd, "X " + why);
    ::_exit(3);
  }

  // The cashier's key typed on the password line of the window made usable.
  static void log_in() {
    form().Show();
    bool done = true;
    platform::ui::Application.OnIdle(done);
    headless::type_text(form(), TestOperator{}.key);
    headless::press_key(form(), ui::VK_RETURN);
  }

  static Shown shown() {
    Shown s;
    const mainwindow::TSGrid& g = *form().FGrid;
    for (int32_t r = 1; r <= data::CurrentDocument.LineCount; ++r)
      s.lines.push_back(
          {data::TrimStr(g.Cell(mainwindow::kBasketCode, r)), data::TrimStr(g.Cell(mainwindow::kBasketQuantity, r)),
           data::TrimStr(g.Cell(mainwindow::kBasketPrice, r)), data::TrimStr(g.Cell(mainwindow::kBasketValue, r)),
           data::TrimStr(g.Cell(mainwindow::kBasketDiscount, r))});
    s.total = form().SumPanel->Visible ? data::TrimStr(form().SumPanel->Caption) : "";
    return s;
  }

  // Types the step. The only line of quantity 1 asks before "-" removes it
  // (the sale would be annulled): the cashier says no.
  static void perform(const Step& step) {
    using mainwindow::TAddPFrm;
    switch (step.kind) {
      case Step::kEnter:
        headless::type_text(form(), step.text);
        headless::press_key(form(), ui::VK_RETURN);
        break;
      case Step::kPlus:
        headless::type_text(form(), "+");
        break;
      case Step::kMinus:
        if (data::CurrentDocument.LineCount == 1)
          headless::expect_form("TAddPFrm",
                                [](ui::Form& f) { headless::click(*dynamic_cast<TAddPFrm&>(f).CancelBtn); });
        headless::type_text(form(), "-");
        break;
      case Step::kNewQuantity:
        headless::expect_form("TAddPFrm", [q = step.text](ui::Form& f) {
          auto& d = dynamic_cast<TAddPFrm&>(f);
          d.Edit1->user_changed_text(q);
          headless::click(*d.OkBtn);
        });
        headless::type_text(form(), "q");
        break;
    }
    // A question the step did not lead to is not waited for.
    headless::clear_script();
  }
};

// ---- The parent ----

// What a child run reported, and how it ended.
struct ChildRun {
  std::vector<Shown> states;  // after the log-in, then after each step
  std::vector<long> changes;  // the file-system changes made until each state
  long changes_ready = 0, changes_done = 0;
  bool ready = false, done = false;
  std::string failure;            // the child's "X" report
  Clock::duration login_time{};   // from the start of the log-in to the sale screen
  Clock::duration script_time{};  // from the start of the log-in to the end
  bool killed_after_end = false;
};

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

class BasketCrashTest : public TempDirTest {
 protected:
  // Runs body (which never returns) in a child in dir; its exit status, or
  // -1 when it did not exit.
  // Runs body (which never returns) in a child in dir; its exit status, or
  // -1 when it did not exit. output := what it reported.
  static int in_child(const std::filesystem::path& dir, void (Cashier::*body)(int), std::string* output = nullptr) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return -1;
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      ::alarm(120);  // a child that never ends fails instead of hanging
      if (!platform::set_current_dir_system(dir.string())) ::_exit(2);
      (Cashier().*body)(pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    if (output) *output = text;
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The data set every run starts from, made by the program in a child.
  void make_template() {
    template_ = dir_ + "/template";
    std::filesystem::create_directory(template_);
    ASSERT_EQ(in_child(template_, &Cashier::prepare), 0) << "the data set could not be made";
  }

  // A copy of the data set in dir, with its files' attribute masks.
  void copy_template(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::copy(template_, dir, fs::copy_options::recursive);
    for (const auto& e : fs::recursive_directory_iterator(template_)) {
      const fs::path target = dir / fs::relative(e.path(), template_);
      platform::set_file_attributes(platform::from_system_path(target.string()),
                                    platform::file_attributes(platform::from_system_path(e.path().string())));
    }
  }

  // Where a child is killed: delay after the start of its log-in (none when
  // negative), or just before its file-system change number at_change (none
  // when 0); without either, once it reports the end.
  struct Kill {
    Clock::duration delay = Clock::duration(-1);
    long at_change = 0;
  };

  // Runs the script in a child on a copy of the data set in dir, killed as
  // kill says.
  ChildRun run_child(const std::vector<Step>& script, const std::filesystem::path& dir, const Kill& kill) {
    const Clock::duration delay = kill.delay;
    ChildRun run;
    copy_template(dir);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
      run.failure = "no pipe";
      return run;
    }
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      if (!platform::set_current_dir_system(dir.string())) ::_exit(4);
      Cashier().run(script, pipe_fds[1], kill.at_change);
    }
    ::close(pipe_fds[1]);
    std::string pending;
    Clock::time_point started{}, deadline = Clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open) {
      const auto now = Clock::now();
      if (now >= deadline || run.done || !run.failure.empty()) break;
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
      timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
      pollfd p{pipe_fds[0], POLLIN, 0};
      if (::ppoll(&p, 1, &wait, nullptr) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        break;
      }
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        take(run, line, started);
        if (line.rfind("R ", 0) == 0 && delay >= Clock::duration::zero()) deadline = started + delay;
      }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // What the child wrote before it died.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      pending.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    // A report cut by the kill (no end of line) is no report.
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      take(run, pending.substr(0, eol), started);
      pending.erase(0, eol + 1);
    }
    if (run.done && (delay >= Clock::duration::zero() || kill.at_change > 0)) run.killed_after_end = true;
    return run;
  }

  static void take(ChildRun& run, const std::string& line, Clock::time_point& started) {
    const size_t blank = line.rfind(' ');
    const std::string what = line.substr(0, 2), text = line.substr(2, blank == std::string::npos ? 0 : blank - 2);
    const long changes = blank == std::string::npos ? 0 : std::atol(line.c_str() + blank + 1);
    if (what == "R ") {
      run.ready = true;
      run.changes_ready = changes;
      started = Clock::now();
    } else if (what == "D ") {
      run.done = true;
      run.changes_done = changes;
      run.script_time = Clock::now() - started;
    } else if (what == "S ") {
      if (run.states.empty()) run.login_time = Clock::now() - started;
      run.states.push_back(decode(text));
      run.changes.push_back(changes);
    } else if (what == "X ") {
      run.failure = line.substr(2);
    }
  }

  // The working table of operator 7 for the register kind, from the store as
  // loaded.
  static Rows work_rows(data::RegisterKind kind) {
    return store_rows(data::OperatorWorkFile(kind, "U007", "N007", "F007"));
  }

  // The working tables of the state file in dir, loaded as the next start
  // loads them; "" in loaded when the file does not load.
  struct OnDisk {
    bool loaded = false;
    std::string why;
    Rows sales, payments, items;
  };
  static OnDisk load_state(const std::filesystem::path& dir) {
    OnDisk disk;
    const std::string back = platform::current_dir_system();
    platform::set_current_dir_system(dir.string());
    try {
      data::CreateDefinitionRegistries();
      data::VDiskInit();
      disk.loaded = data::VDiskLoadState();
      if (!disk.loaded) disk.why = "no state file";
      // The replaced file carries the store's attribute mask from the start.
      if (disk.loaded && attributes_checkable() &&
          platform::file_attributes(data::kVDiskStateFile) != data::ProtectedAttributes) {
        disk.loaded = false;
        disk.why =
            "the state file has the attributes " + std::to_string(platform::file_attributes(data::kVDiskStateFile));
      }
      disk.sales = work_rows(data::sales_register::kKind);
      disk.payments = work_rows(data::payments_register::kKind);
      disk.items = work_rows(data::items_register::kKind);
    } catch (const platform::ProcessExit&) {
      disk.loaded = false;
      disk.why = "the state file does not load: " + data::LastErrorMessage;
    }
    data::VDiskDone();
    data::LastErrorCode = 0;
    data::LastErrorMessage.clear();
    data::TerminateFlag = false;
    platform::set_current_dir_system(back);
    return disk;
  }

  static double number(const std::vector<std::string>& row, size_t col) {
    return col < row.size() ? data::NumberOrZero(row[col]) : NAN;
  }

  // "" when the working tables hold exactly the basket shown, else what
  // differs.
  static std::string mismatch(const Shown& shown, const OnDisk& disk) {
    if (shown.lines.empty())
      return disk.items.empty() && disk.sales.empty() && disk.payments.empty() ? "" : "rows of an empty basket";
    if (disk.items.size() != shown.lines.size()) return std::to_string(disk.items.size()) + " item rows";
    double total = 0;
    for (size_t i = 0; i < shown.lines.size(); ++i) {
      const Line& l = shown.lines[i];
      const std::vector<std::string>& row = disk.items[i];
      if (row.size() < 11 || row[data::items_register::kCode - 1] != l.code ||
          row[data::items_register::kQuantity - 1] != l.quantity ||
          std::fabs(number(row, data::items_register::kValue - 1) - data::NumberOrZero(l.value)) > 0.005)
        return "item row " + std::to_string(i + 1);
      if (row[data::items_register::kUnp - 1] != disk.items[0][data::items_register::kUnp - 1])
        return "item row " + std::to_string(i + 1) + " of another document";
      total += data::NumberOrZero(l.value);
    }
    if (std::fabs(total - data::NumberOrZero(shown.total)) > 0.005) return "the shown total is not its lines' sum";
    if (disk.sales.size() != 1 ||
        disk.sales[0][data::sales_register::kUnp - 1] != disk.items[0][data::items_register::kUnp - 1] ||
        std::fabs(number(disk.sales[0], data::sales_register::kDue - 1) - total) > 0.005)
      return "the sales row";
    if (disk.payments.size() != 1 ||
        disk.payments[0][data::payments_register::kUnp - 1] != disk.items[0][data::items_register::kUnp - 1] ||
        std::fabs(number(disk.payments[0], data::payments_register::kDue - 1) - total) > 0.005)
      return "the payment row";
    return "";
  }

  // "" when the basket the log-in rebuilt shows the lines and the total of
  // the basket on disk (the prices may be written differently), else what
  // differs.
  static std::string rebuilt_mismatch(const Shown& on_disk, const Shown& rebuilt) {
    if (rebuilt.lines.size() != on_disk.lines.size()) return std::to_string(rebuilt.lines.size()) + " lines";
    for (size_t i = 0; i < on_disk.lines.size(); ++i) {
      const Line &a = on_disk.lines[i], &b = rebuilt.lines[i];
      if (a.code != b.code || a.quantity != b.quantity ||
          std::fabs(data::NumberOrZero(a.value) - data::NumberOrZero(b.value)) > 0.005)
        return "line " + std::to_string(i + 1);
    }
    if (std::fabs(data::NumberOrZero(on_disk.total) - data::NumberOrZero(rebuilt.total)) > 0.005) return "the total";
    return "";
  }

  // This month's annulled lines of dir: the header, then whole records only,
  // each of a stock item the script sells.
  static std::string annulled_mismatch(const std::filesystem::path& dir) {
    const std::string back = platform::current_dir_system();
    platform::set_current_dir_system(dir.string());
    std::string why;
    const std::string name = data::CurrentRegisterFileName(data::annulled_register::kKind);
    // An empty data file counts as no table: the next append makes it anew.
    if (data::TableExists(name)) try {
        data::BaseFObj t;
        const int64_t size = platform::file_size(data::DataFileName(name));
        if (!t.Open(name))
          why = "the annulled lines do not open";
        else if (size % t.record_length() != 0)
          why = "a torn record in the annulled lines (" + std::to_string(size) + " bytes)";
        std::string separator;
        if (why.empty() && t.LastRecord >= 2) t.GetRowText(2, separator);
        if (why.empty() && (separator.empty() || separator.find_first_not_of('=') != std::string::npos))
          why = "the annulled lines have no header (" + std::to_string(t.LastRecord + 1) + " records)";
        for (int32_t r = 3; why.empty() && r <= t.LastRecord; ++r) {
          std::string code;
          t.GetCell(r, data::annulled_register::kCode, code);
          code = data::TrimStr(code);
          if (code != "000004" && code != "000005" && code != "000006" && code != "000012")
            why = "annulled row " + std::to_string(r) + " holds \"" + code + "\"";
        }
      } catch (const platform::ProcessExit&) {
        why = "the annulled lines end the program: " + data::LastErrorMessage;
      }
    data::LastErrorCode = 0;
    data::LastErrorMessage.clear();
    data::TerminateFlag = false;
    platform::set_current_dir_system(back);
    return why;
  }

  std::filesystem::path template_;
};

// Half the kills come after a random delay, half just before a random one of
// the file-system changes the run makes (which reaches the narrow moments
// between two writes, and repeats exactly with the seed).
TEST_F(BasketCrashTest, AKillAtAnyMomentLeavesTheShownBasketOnDisk) {
  const int kills = std::max(1, env_int("ORVEL_CRASH_RUNS", 12));
  const unsigned seed =
      static_cast<unsigned>(env_int("ORVEL_CRASH_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
  std::cout << "crash test: seed " << seed << " (ORVEL_CRASH_SEED), " << kills << " kills (ORVEL_CRASH_RUNS)"
            << std::endl;
  SCOPED_TRACE("ORVEL_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  ASSERT_NO_FATAL_FAILURE(make_template());
  constexpr int kKillsPerScript = 6;
  constexpr int kSteps = 24;

  int done = 0, at_changes = 0, after_end = 0, mid_step = 0, lines_checked = 0, locks_broken = 0, run_number = 0;
  while (done < kills) {
    const std::vector<Step> script = make_script(rng, kSteps);
    // The same script without a kill: every state it passes through.
    const std::filesystem::path whole_dir = dir_ + "/run" + std::to_string(run_number++);
    const ChildRun whole = run_child(script, whole_dir, Kill{});
    ASSERT_TRUE(whole.failure.empty()) << whole.failure;
    ASSERT_TRUE(whole.done);
    ASSERT_EQ(whole.states.size(), script.size() + 1);
    std::filesystem::remove_all(whole_dir);

    for (int k = 0; k < kKillsPerScript && done < kills; ++k, ++done) {
      Kill kill;
      std::string what = "kill " + std::to_string(done + 1);
      if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        kill.at_change = std::uniform_int_distribution<long>(whole.changes_ready + 1, whole.changes_done)(rng);
        what += " before file-system change " + std::to_string(kill.at_change) + " of " +
                std::to_string(whole.changes_done);
        ++at_changes;
      } else {
        // Most fall among the steps, one in eight in the log-in.
        const bool in_login = std::uniform_int_distribution<int>(0, 7)(rng) == 0;
        const auto from = in_login ? Clock::duration::zero() : whole.login_time;
        const auto to = in_login ? whole.login_time : whole.script_time;
        kill.delay = from + std::chrono::duration_cast<Clock::duration>(
                                (to - from) * std::uniform_real_distribution<double>(0, 1)(rng));
        what += " after " + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(kill.delay).count()) +
                " us";
      }
      const std::filesystem::path dir = dir_ + "/run" + std::to_string(run_number++);
      const ChildRun run = run_child(script, dir, kill);
      what += ", " + std::to_string(run.states.size()) + " states shown";
      ASSERT_TRUE(run.failure.empty()) << what << ": " << run.failure;
      ASSERT_TRUE(run.ready) << what;
      // The killed run showed what the whole one did, as far as it came, with
      // the same file-system changes.
      ASSERT_LE(run.states.size(), whole.states.size()) << what;
      for (size_t i = 0; i < run.states.size(); ++i) {
        ASSERT_EQ(run.states[i], whole.states[i]) << what << ", state " << i;
        ASSERT_EQ(run.changes[i], whole.changes[i]) << what << ", state " << i;
      }
      // Killed at a change, it showed every state reached before that change.
      if (kill.at_change > 0) {
        const auto reached =
            std::count_if(whole.changes.begin(), whole.changes.end(), [&](long c) { return c < kill.at_change; });
        ASSERT_EQ(run.states.size(), static_cast<size_t>(reached)) << what;
      }

      const OnDisk disk = load_state(dir);
      ASSERT_TRUE(disk.loaded) << what << ": " << disk.why;
      // The last state shown, or the one the step under way leads to.
      const size_t last = run.states.size();  // states shown: 0 .. last - 1
      const std::string as_shown = mismatch(last == 0 ? Shown{} : run.states[last - 1], disk);
      const std::string as_next = last < whole.states.size() ? mismatch(whole.states[last], disk) : "none";
      EXPECT_TRUE(as_shown.empty() || as_next.empty())
          << what << ": the working tables hold neither the basket shown (" << as_shown << ") nor the next one ("
          << as_next << ")\nshown: " << (last == 0 ? Shown{} : run.states[last - 1])
          << (last > 0 && last <= script.size() ? "\nunder way: " + describe(script[last - 1]) : "");
      const std::string annulled = annulled_mismatch(dir);
      EXPECT_TRUE(annulled.empty()) << what << ": " << annulled;
      // And the program itself starts on what the kill left, and the
      // cashier's log-in rebuilds that basket.
      std::string reported;
      const int next = in_child(dir, &Cashier::next_start, &reported);
      // A lock the killed process held is taken over without the window.
      EXPECT_EQ(next, Cashier::kStarted) << what << ": the next start failed (" << next << ", "
                                         << Cashier::kStartedAfterBreak << ": it waited for the registers lock)";
      const Shown on_disk = as_shown.empty() ? (last == 0 ? Shown{} : run.states[last - 1]) : whole.states[last];
      const std::string rebuilt = reported.rfind("S ", 0) == 0
                                      ? rebuilt_mismatch(on_disk, decode(reported.substr(2, reported.size() - 3)))
                                      : "nothing reported";
      EXPECT_TRUE(rebuilt.empty()) << what << ": the log-in after the kill rebuilt another basket (" << rebuilt
                                   << ")\nrebuilt: " << reported;
      if (next == Cashier::kStartedAfterBreak) ++locks_broken;
      if (::testing::Test::HasFailure()) return;

      if (run.killed_after_end) ++after_end;
      if (!as_shown.empty()) ++mid_step;
      if (last > 0)
        lines_checked += static_cast<int>((as_shown.empty() ? run.states[last - 1] : whole.states[last]).lines.size());
      std::filesystem::remove_all(dir);
    }
  }
  std::cout << "crash test: " << done << " kills (" << at_changes << " at a file-system change, " << done - at_changes
            << " after a delay; " << after_end << " after the script's end, " << mid_step
            << " with the step under way already on disk), " << lines_checked << " lines checked, " << locks_broken
            << " next starts broke the registers lock the killed process held" << std::endl;
}

}  // namespace
}  // namespace orvel::testing
