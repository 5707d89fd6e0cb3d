// Sales killed at random moments against the simulated fiscal device: a
// cashier's process sells one sale after another (cash with change, card,
// combined parts, a service receipt followed by the fiscal one, cash in and
// out, an annulment, a document only saved) and is killed with SIGKILL after a
// random delay or just before a random one of its file-system changes; the
// next process starts on what the kill left, logs in (the
// recovery settles the device and any pending commit) and sells on. The
// simulated device runs in this (parent) process, so its tape, its open
// receipt and its numbers outlive every kill.
//
// After each kill the store's state file loads; after each log-in a sale whose
// receipt the device closed or cancelled (or whose cash the device moved) is
// not offered again. At the end: every receipt the device closed has exactly
// one sales row with its УНП in register 1, its sold lines once in register 3
// and its payments once in register 2; every receipt it cancelled has its
// annulled lines once in register 5; every cash in and out the device made has
// one row in register 101; no sale was opened twice on the device; every УНП
// in register 1 is distinct; no registers lock and no document state are left.
//
// ORVEL_CRASH_SALE_KILLS sets the number of kills (8 by default, for CI; a few
// hundred for a long run), ORVEL_CRASH_SALE_FAMILY the device family ("DATECS
// FP-2000" by default), ORVEL_CRASH_SALE_TRANSPORT "serial" (the default) or
// "tcp", ORVEL_CRASH_SEED the seed of the sales and the kill moments (printed,
// so a failure can be repeated as near as timing allows).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/registers_lock.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/families.h"
#include "device/hooks.h"
#include "documents/document_state_file.h"
#include "documents/save_dialog.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/crash_child.h"
#include "support/device_simulator.h"
#include "support/finish_fixture.h"
#include "support/program_fixture.h"
#include "support/registers_wait.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

namespace simulator = device::simulator;
using Clock = std::chrono::steady_clock;
using documents::TSaveSellDlg;

// ---- The sales ----

enum class Kind : char {
  kCash = 'P',
  kCard = 'D',
  kCombined = 'X',
  kService = 'S',  // a service receipt, then the fiscal receipt in cash
  kCashIn = 'I',
  kCashOut = 'O',
  kAnnul = 'A',
  kSavedOnly = 'W',
  kRebuilt = 'R',  // a sale the log-in put back on the screen, paid in cash
};

struct Sale {
  Kind kind;
  std::vector<std::string> codes;  // typed, each followed by Enter
};

// Sale i of the run of seed: the first one brings cash into the drawer, so
// that a cash out always finds some.
Sale sale_at(unsigned seed, int i) {
  if (i == 0) return {Kind::kCashIn, {}};
  std::mt19937 rng(seed * 7919u + static_cast<unsigned>(i));
  static const Kind kinds[] = {Kind::kCash,    Kind::kCash,   Kind::kCash,  Kind::kCard,     Kind::kCombined,
                               Kind::kService, Kind::kCashIn, Kind::kCashOut, Kind::kAnnul, Kind::kSavedOnly};
  Sale s{kinds[std::uniform_int_distribution<size_t>(0, std::size(kinds) - 1)(rng)], {}};
  if (s.kind == Kind::kCashIn || s.kind == Kind::kCashOut) return s;
  static const char* codes[] = {"4", "5", "6", "12", "3*4", "2*12"};
  const int lines = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int l = 0; l < lines; ++l) s.codes.push_back(codes[std::uniform_int_distribution<size_t>(0, 5)(rng)]);
  return s;
}

// ---- The child: the cashier ----

// The simulated device as the parent set it up, for the program in the child.
struct DeviceSetup {
  std::string family, connection, port, baud, address, tcp_port;
};

class Cashier : public CrashChild {
 public:
  // Makes the data set in the current directory of this (child) process, its
  // workplace with the device's numbers.
  void prepare(const simulator::DeviceState& device) {
    make_cashier_data_set([&] {
      data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, device.serial_number);
      data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, device.fiscal_memory_number);
    });
  }

  // Starts the program, logs in and sells sales from first on, reporting on
  // out and waiting for the parent's word on in where the report asks for it;
  // with only_log_in, ends after the log-in. Killed just before its
  // file-system change kill_at when that is not 0. Never returns.
  [[noreturn]] void run(const DeviceSetup& device, unsigned seed, int first, bool only_log_in, long kill_at, int out,
                        int in) {
    static KillingFileSystem fs(kill_at);
    static platform::FileSystemOverride use(fs);
    fs_ = &fs;
    out_ = out;
    in_ = in;
    static bool broken = false;
    break_gone_registers_lock_when_offered(broken);
    try {
      start();
      if (data::ErrorPending() || ::testing::Test::HasFailure()) fail("the program did not start");
      data::EmulatorMode = 0;
      data::PrinterFamily = device.family;
      data::ConnectionType = device.connection;
      data::ComPortName = device.port;
      data::ComBaudRate = device.baud;
      data::DeviceIpAddress = device.address;
      data::DeviceTcpPort = device.tcp_port;
      data::LogDeviceCommands = 0;
      data::DeviceTimeout = 300;
      device::OrderFileRunHook = [] { return false; };
      documents::ProduceA4PageHook = [](const documents::A4Input&) { return std::string(); };
      form().Show();
      bool done = true;
      platform::ui::Application.OnIdle(done);
      headless::type_text(form(), TestOperator{}.key);
      headless::press_key(form(), ui::VK_RETURN);
      if (data::TerminateFlag) fail("the log-in ended the program: " + data::LastErrorMessage);
      if (data::CurrentDocument.ScreenMode != 1) fail("the log-in did not open the sale screen");
      ask("L " + std::to_string(data::CurrentDocument.LineCount) + (broken ? " broke" : ""));
      if (only_log_in) {
        report("D");
        ::_exit(0);
      }
      if (data::CurrentDocument.LineCount > 0) {
        sell_rebuilt();
        ended("E -1");
      }
      for (int i = first;; ++i) {
        const Sale sale = sale_at(seed, i);
        report("B " + std::to_string(i));
        for (const std::string& code : sale.codes) {
          headless::type_text(form(), code);
          headless::press_key(form(), ui::VK_RETURN);
          checked("line " + code);
        }
        sell(sale, i);
        ended("E " + std::to_string(i));
      }
    } catch (const std::exception& e) {
      fail(e.what());
    } catch (const platform::ProcessExit& e) {
      fail("the program ended with " + std::to_string(e.status) + ": " + data::LastErrorMessage);
    }
  }

 private:
  void report(const std::string& text) const {
    const std::string line = text + "\n";
    (void)!::write(out_, line.data(), line.size());
  }
  // Reports and waits for the parent's word.
  void ask(const std::string& text) const {
    report(text);
    char c;
    if (::read(in_, &c, 1) != 1) ::_exit(4);
  }
  [[noreturn]] void fail(const std::string& why) const {
    report("X " + why);
    ::_exit(3);
  }
  void checked(const std::string& step) const {
    if (data::ErrorPending() || data::TerminateFlag || ::testing::Test::HasFailure())
      fail(step + " ended in an error: " + data::LastErrorMessage);
    headless::clear_script();
  }
  // The sale is done: nothing on the screen, no document state.
  void ended(const std::string& text) const {
    checked(text);
    if (data::CurrentDocument.LineCount != 0) fail(text + ": the basket still holds lines");
    if (platform::file_exists(documents::kPrinterStateFile)) fail(text + ": a document state is left");
    report(text + " " + std::to_string(fs_->changes()));
  }

  static std::string total_text() { return data::FloatToDecimalsStr(data::CurrentDocument.Total, 2); }

  static void pay_cash(const std::string& amount) {
    expect_dialog([amount](TSaveSellDlg& f) {
      choose_payment(f, "БРОЙ"_cp);
      f.PEdit->user_changed_text(amount);
      headless::click(*f.FiscBtn);
    });
  }
  static void press_enter() { headless::press_key(form(), ui::VK_RETURN); }

  // The attempt at the device is announced (kind, basket lines) and waited
  // for, so the parent knows which device records follow from it.
  void finish_step(int i, Kind kind, const std::function<void()>& act) {
    ask("F " + std::to_string(i) + " " + static_cast<char>(kind) + " " +
        std::to_string(data::CurrentDocument.LineCount));
    act();
    checked(std::string("finishing sale ") + std::to_string(i));
  }

  void sell(const Sale& sale, int i) {
    switch (sale.kind) {
      case Kind::kCash:
        return finish_step(i, sale.kind, [] {
          pay_cash("100");
          press_enter();
        });
      case Kind::kCard:
        return finish_step(i, sale.kind, [] {
          expect_dialog([](TSaveSellDlg& f) {
            choose_payment(f, "КАРТА"_cp);
            headless::click(*f.FiscBtn);
          });
          press_enter();
        });
      case Kind::kCombined:
        return finish_step(i, sale.kind, [] {
          const std::string parts =
              "БРОЙ:1.00 КАРТА:"_cp + data::FloatToDecimalsStr(data::CurrentDocument.Total - 1.0, 2);
          expect_dialog([parts](TSaveSellDlg& f) { pay_in_parts(f, parts); });
          press_enter();
        });
      case Kind::kService:
        finish_step(i, sale.kind, [] {
          expect_dialog([](TSaveSellDlg& f) { headless::click(*f.NnFiscBtn); });
          headless::click(*form().SumPanel);
        });
        return finish_step(i, Kind::kCash, [] {
          pay_cash(total_text());
          press_enter();
        });
      case Kind::kCashIn:
      case Kind::kCashOut:
        expect_add_p(sale.kind == Kind::kCashIn ? "5" : "-1");
        headless::type_text(form(), "n");
        checked("the service sum");
        return finish_step(i, sale.kind, [] {
          expect_dialog([](TSaveSellDlg& f) { headless::click(*f.ServMonBtn); });
          press_enter();
        });
      case Kind::kAnnul:
        return finish_step(i, sale.kind, [] { headless::click(*form().AnulBtn); });
      case Kind::kSavedOnly:
        data::CurrentClient.Name = "ФИРМА ООД"_cp;
        data::CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
        data::CurrentDocument.ClientCode = "58";
        return finish_step(i, sale.kind, [] {
          expect_dialog([](TSaveSellDlg& f) {
            choose_payment(f, "КРЕДИТ"_cp);
            headless::expect_form("TAddPFrm", [](ui::Form& input) {
              headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
            });
            headless::click(*f.SuptoInvBtn);
            headless::click(*f.SaveOnlyBtn);
          });
          press_enter();
        });
      case Kind::kRebuilt: break;
    }
  }

  // A sale the log-in rebuilt: a service sum is moved again, anything else is
  // paid in cash.
  void sell_rebuilt() {
    const bool service_sum = data::TrimStr(form().FGrid->Cell(mainwindow::kBasketCode, 1)) == data::ServiceCashItemCode;
    finish_step(-1, Kind::kRebuilt, [service_sum] {
      if (service_sum)
        expect_dialog([](TSaveSellDlg& f) { headless::click(*f.ServMonBtn); });
      else
        pay_cash(total_text());
      press_enter();
    });
  }

  int out_ = -1, in_ = -1;
  const KillingFileSystem* fs_ = nullptr;
};

// ---- The parent ----

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string env_text(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

bool starts_with(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// One try of the child to finish a sale on the device: what it was, and where
// the device's tape stood just before.
struct Attempt {
  int sale = 0;
  Kind kind = Kind::kCash;
  int lines = 0;
  size_t tape_from = 0;
};

// A receipt on the device's tape.
struct Receipt {
  int document = 0;
  std::string unp;
  bool closed = false, cancelled = false;
  int sales = 0, payments = 0;
  size_t opened_at = 0;  // its OPEN line
};

class SaleCrashTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    static const bool registered = [] {
      device::RegisterAllFamilies();
      return true;
    }();
    (void)registered;
  }

  // A child of this process: the simulator's thread is stopped while the
  // process forks, so that no lock it may hold (the allocator's) is copied
  // held into the child; the device's state stays as it is.
  pid_t fork_child() {
    std::cout.flush();
    sim_->stop();
    const pid_t child = ::fork();
    if (child != 0) sim_->start(transport_);
    return child;
  }

  static int wait_child(pid_t child) {
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What one child session did.
  struct Session {
    bool logged_in = false, lock_broken = false, done = false;
    int rebuilt_lines = 0;
    int sales_ended = 0;
    int last_begun = -1;  // the last sale begun
    long changes = 0;     // file-system changes until the last sale ended
    bool begun_after_attempt = false;
    std::string failure;
    Clock::duration login_time{}, run_time{};
  };

  // Where a child is killed: delay after its start (in_login) or after its
  // log-in ended (none when delay is negative), or just before its
  // file-system change number at_change (none when 0).
  struct Kill {
    bool in_login = false;
    Clock::duration delay = Clock::duration(-1);
    long at_change = 0;
  };

  // Runs a child from sale first; killed as kill says or, when stop_after is
  // above 0, once that many sales ended.
  Session run_child(int first, const Kill& kill, int stop_after, bool only_log_in) {
    Session run;
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) {
      run.failure = "no pipe";
      return run;
    }
    const pid_t child = fork_child();
    if (child == 0) {
      ::close(up[0]);
      ::close(down[1]);
      ::alarm(60);  // a child that never ends fails instead of hanging
      if (!platform::set_current_dir_system(data_dir_.string())) ::_exit(2);
      Cashier().run(device_, seed_, first, only_log_in, kill.at_change, up[1], down[0]);
    }
    ::close(up[1]);
    ::close(down[0]);
    const Clock::time_point started = Clock::now();
    const bool timed = kill.delay >= Clock::duration::zero();
    Clock::time_point deadline = timed && kill.in_login ? started + kill.delay : started + std::chrono::seconds(60);
    ChildReports reports(up[0]);
    reports.read([&] { return deadline; },
                 [&](const std::string& line) {
                   const bool was_in = run.logged_in;
                   take(run, line, started, down[1]);
                   if (timed && !kill.in_login && !was_in && run.logged_in) deadline = Clock::now() + kill.delay;
                   if (stop_after > 0 && run.sales_ended >= stop_after) run.done = true;
                   return run.failure.empty() && !run.done;
                 });
    // A last start that ended its log-in ends by itself.
    if (!(only_log_in && run.done)) ::kill(child, SIGKILL);
    const int status = wait_child(child);
    if (only_log_in && run.failure.empty() && status != 0) run.failure = "the last start ended with " + std::to_string(status);
    // A sale the child began after the parent stopped reading (before the
    // kill reached it) is begun all the same: the next log-in may rebuild it.
    reports.drain([&](const std::string& line) {
      if (line.rfind("B ", 0) != 0) return;
      std::istringstream in(line.substr(2));
      in >> run.last_begun;
      begun_after_attempt_ = true;
    });
    ::close(up[0]);
    ::close(down[1]);
    run.run_time = Clock::now() - started;
    // The device finishes what the killed process sent it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim_->wait_quiet();
    return run;
  }

  void take(Session& run, const std::string& line, Clock::time_point started, int answer) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    const auto say_go = [answer] { (void)!::write(answer, "1", 1); };
    if (what == "L") {
      run.logged_in = true;
      run.login_time = Clock::now() - started;
      in >> run.rebuilt_lines;
      std::string word;
      run.lock_broken = static_cast<bool>(in >> word) && word == "broke";
      check_not_offered_again(run);
      say_go();
    } else if (what == "B") {
      in >> run.last_begun;
      run.begun_after_attempt = true;
      begun_after_attempt_ = true;
    } else if (what == "F") {
      Attempt a;
      char kind = 0;
      in >> a.sale >> kind >> a.lines;
      a.kind = static_cast<Kind>(kind);
      a.tape_from = sim_->state().tape.size();
      attempts_.push_back(a);
      begun_after_attempt_ = false;
      say_go();
    } else if (what == "E") {
      int sale = 0;
      in >> sale >> run.changes;
      ++run.sales_ended;
      ++sales_ended_;
    } else if (what == "D") {
      run.done = true;
    } else if (what == "X") {
      run.failure = line.substr(2);
    }
  }

  // At a log-in: when the last attempt before it ended on the device (a
  // receipt closed or cancelled, cash moved), the sale is not on the screen.
  void check_not_offered_again(Session& run) {
    if (attempts_.empty() || begun_after_attempt_ || run.rebuilt_lines == 0) return;
    const Attempt& last = attempts_.back();
    const std::vector<std::string> tape = sim_->state().tape;
    for (size_t i = last.tape_from; i < tape.size(); ++i)
      if (starts_with(tape[i], "CLOSE ") || starts_with(tape[i], "CANCEL ") || starts_with(tape[i], "CASH ")) {
        run.failure = "sale " + std::to_string(last.sale) + " was offered again after \"" + tape[i] +
                      "\": " + std::to_string(run.rebuilt_lines) + " lines on the screen";
        return;
      }
  }

  // The state file as the next start loads it; "" when it loads.
  std::string state_file_problem() {
    const std::string back = platform::current_dir_system();
    platform::set_current_dir_system(data_dir_.string());
    std::string why;
    try {
      data::CreateDefinitionRegistries();
      data::VDiskInit();
      if (!data::VDiskLoadState()) why = "the state file does not load";
    } catch (const platform::ProcessExit&) {
      why = "the state file ends the program: " + data::LastErrorMessage;
    }
    data::VDiskDone();
    data::LastErrorCode = 0;
    data::LastErrorMessage.clear();
    data::TerminateFlag = false;
    platform::set_current_dir_system(back);
    return why;
  }

  // The receipts on the tape, in order.
  static std::vector<Receipt> receipts_of(const simulator::DeviceState& s) {
    std::vector<Receipt> out;
    for (size_t i = 0; i < s.tape.size(); ++i) {
      const std::string& line = s.tape[i];
      if (starts_with(line, "OPEN ")) {
        Receipt r;
        r.document = std::atoi(line.c_str() + 5);
        r.opened_at = i;
        const auto unp = s.unps.find(r.document);
        if (unp != s.unps.end()) r.unp = unp->second;
        out.push_back(r);
      } else if (!out.empty() && !out.back().closed && !out.back().cancelled) {
        Receipt& r = out.back();
        if (starts_with(line, "SALE ")) ++r.sales;
        if (starts_with(line, "PAID ")) ++r.payments;
        if (starts_with(line, "CLOSE ")) r.closed = true;
        if (starts_with(line, "CANCEL ")) r.cancelled = true;
      }
    }
    return out;
  }

  // The attempt a tape line followed from.
  const Attempt* attempt_of(size_t tape_index) const {
    const Attempt* found = nullptr;
    for (const Attempt& a : attempts_)
      if (a.tape_from <= tape_index) found = &a;
    return found;
  }

  // The УНП (column 1, with its dashes as the registers keep it) of a row.
  static std::string dashed(const std::string& unp) {
    std::string t = unp;
    if (t.size() >= 14) t[8] = '-', t[13] = '-';
    return t;
  }

  std::filesystem::path data_dir_;
  DeviceSetup device_;
  unsigned seed_ = 0;
  std::unique_ptr<simulator::DeviceSimulator> sim_;
  simulator::Transport transport_ = simulator::Transport::kSerial;
  std::vector<Attempt> attempts_;
  bool begun_after_attempt_ = false;
  int sales_ended_ = 0;
};

TEST_F(SaleCrashTest, EveryReceiptTheDeviceMadeIsRegisteredOnceWhateverTheKills) {
  const int kills = std::max(1, env_int("ORVEL_CRASH_SALE_KILLS", 8));
  const std::string family = env_text("ORVEL_CRASH_SALE_FAMILY", "DATECS FP-2000");
  const bool tcp = env_text("ORVEL_CRASH_SALE_TRANSPORT", "serial") == "tcp";
  seed_ = static_cast<unsigned>(env_int("ORVEL_CRASH_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
  std::cout << "sale crash test: seed " << seed_ << " (ORVEL_CRASH_SEED), " << kills
            << " kills (ORVEL_CRASH_SALE_KILLS), family " << family << " (ORVEL_CRASH_SALE_FAMILY) over "
            << (tcp ? "tcp" : "serial") << " (ORVEL_CRASH_SALE_TRANSPORT)" << std::endl;
  SCOPED_TRACE("ORVEL_CRASH_SEED=" + std::to_string(seed_));
  std::mt19937 rng(seed_);

  sim_ = std::make_unique<simulator::DeviceSimulator>(family);
  transport_ = tcp ? simulator::Transport::kTcp : simulator::Transport::kSerial;
  ASSERT_TRUE(sim_->start(transport_));
  device_ = {family, data::ConnectionType, data::ComPortName, data::ComBaudRate, data::DeviceIpAddress,
             data::DeviceTcpPort};
  data_dir_ = dir_ + "/data";
  std::filesystem::create_directory(data_dir_);
  {
    const simulator::DeviceState device = sim_->state();
    const pid_t child = fork_child();
    if (child == 0) {
      if (!platform::set_current_dir_system(data_dir_.string())) ::_exit(2);
      Cashier().prepare(device);
    }
    ASSERT_EQ(wait_child(child), 0) << "the data set could not be made";
  }

  // A first run without a kill, until a few sales ended, gives the span in
  // which the kills fall: the log-in and about three sales.
  int next = 0;
  Session first = run_child(next, Kill{}, 4, false);
  ASSERT_TRUE(first.failure.empty()) << first.failure;
  ASSERT_GE(first.sales_ended, 4);
  next = first.last_begun + 1;
  const Clock::duration sale_time = (first.run_time - first.login_time) / first.sales_ended;

  int killed_in_login = 0, locks_broken = 0, rebuilt = 0, at_changes = 0;
  for (int k = 0; k < kills; ++k) {
    // Half the kills come just before one of the file-system changes of a
    // start, a log-in and four sales (the narrow moments between two
    // writes); of the others, one in four falls in the start and the log-in
    // (the recovery), the rest in the next three sales or so.
    Kill kill;
    std::string what = "kill " + std::to_string(k + 1);
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
      kill.at_change = std::uniform_int_distribution<long>(1, first.changes)(rng);
      what += " before file-system change " + std::to_string(kill.at_change);
      ++at_changes;
    } else {
      kill.in_login = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
      const double at = std::uniform_real_distribution<double>(0, 1)(rng);
      kill.delay = std::chrono::duration_cast<Clock::duration>((kill.in_login ? first.login_time : 3 * sale_time) * at);
      what += (kill.in_login ? " after the start + " : " after the log-in + ") +
              std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(kill.delay).count()) + " us";
    }
    what += ", from sale " + std::to_string(next);
    const Session run = run_child(next, kill, 0, false);
    ASSERT_TRUE(run.failure.empty()) << what << ": " << run.failure;
    if (!run.logged_in) ++killed_in_login;
    // A lock the killed process held is taken over without the window.
    EXPECT_FALSE(run.lock_broken) << "a start after a kill waited for the registers lock";
    if (run.lock_broken) ++locks_broken;
    if (run.rebuilt_lines > 0) ++rebuilt;
    if (run.last_begun >= next) next = run.last_begun + 1;
    const std::string problem = state_file_problem();
    ASSERT_TRUE(problem.empty()) << what << ": " << problem;
  }
  // The last start only logs in: whatever the last kill left is settled.
  const Session last = run_child(next, Kill{}, 0, true);
  ASSERT_TRUE(last.failure.empty()) << last.failure;
  EXPECT_FALSE(last.lock_broken) << "a start after a kill waited for the registers lock";
  if (last.lock_broken) ++locks_broken;

  // ---- What the device made against the registers ----
  ASSERT_TRUE(platform::set_current_dir_system(data_dir_.string()));
  const std::string lock = data::RegsDirName + "\\" + data::kRegistersLockFile;
  EXPECT_FALSE(platform::file_exists(lock)) << "a registers lock is left";
  EXPECT_FALSE(platform::file_exists(documents::kPrinterStateFile)) << "a document state is left";
  data::CreateDefinitionRegistries();
  const auto rows = [](data::RegisterKind kind) { return register_rows(data::CurrentRegisterFileName(kind)); };
  const auto sales = rows(1), payments = rows(2), items = rows(3), annulled = rows(5), service = rows(101);
  using Counts = std::map<std::string, int>;
  Counts sales_of, payments_of, items_of, annulled_of;
  const auto count = [](const Counts& c, const std::string& unp) {
    const auto found = c.find(unp);
    return found == c.end() ? 0 : found->second;
  };
  for (const auto& r : sales) ++sales_of[r[0]];
  for (const auto& r : payments) ++payments_of[r[0]];
  for (const auto& r : items) ++items_of[r[0]];
  for (const auto& r : annulled) ++annulled_of[r[0]];

  const simulator::DeviceState device = sim_->state();
  const std::vector<Receipt> receipts = receipts_of(device);
  int closed = 0, cancelled = 0, rows_checked = 0;
  std::set<std::string> device_unps;
  for (const Receipt& r : receipts) {
    const std::string unp = dashed(r.unp);
    device_unps.insert(unp);
    SCOPED_TRACE("receipt " + std::to_string(r.document) + " " + unp);
    if (r.closed) {
      ++closed;
      EXPECT_EQ(count(sales_of, unp), 1);
      EXPECT_EQ(count(items_of, unp), r.sales);
      EXPECT_GE(count(payments_of, unp), 1);
      EXPECT_LE(count(payments_of, unp), std::max(1, r.payments));
      EXPECT_EQ(count(annulled_of, unp), 0);
      rows_checked += count(sales_of, unp) + count(items_of, unp) + count(payments_of, unp);
    } else if (r.cancelled) {
      ++cancelled;
      const Attempt* a = attempt_of(r.opened_at);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(count(annulled_of, unp), a->lines);
      EXPECT_EQ(count(sales_of, unp), 0);
      rows_checked += count(annulled_of, unp);
    } else {
      ADD_FAILURE() << "a receipt is still open on the device";
    }
  }
  // Each try at the device opened at most one receipt.
  for (size_t i = 0; i < attempts_.size(); ++i) {
    const size_t to = i + 1 < attempts_.size() ? attempts_[i + 1].tape_from : device.tape.size();
    const auto opened = std::count_if(device.tape.begin() + static_cast<long>(attempts_[i].tape_from),
                                      device.tape.begin() + static_cast<long>(to),
                                      [](const std::string& l) { return starts_with(l, "OPEN "); });
    EXPECT_LE(opened, 1) << "sale " << attempts_[i].sale << " opened " << opened << " receipts";
  }
  // Register 1 holds the closed receipts and the saved-only documents, each
  // under its own УНП.
  int saved_only_tries = 0;
  for (const Attempt& a : attempts_) saved_only_tries += a.kind == Kind::kSavedOnly ? 1 : 0;
  int saved_only = 0;
  for (const auto& [unp, n] : sales_of) {
    EXPECT_EQ(n, 1) << unp << " stands " << n << " times in register 1";
    if (!device_unps.count(unp)) ++saved_only;
  }
  EXPECT_LE(saved_only, saved_only_tries);
  // Every cash in and out the device made has its row.
  const auto moved = std::count_if(device.tape.begin(), device.tape.end(),
                                   [](const std::string& l) { return starts_with(l, "CASH "); });
  EXPECT_EQ(static_cast<long>(service.size()), moved) << "cash moved by the device against register 101";
  rows_checked += static_cast<int>(service.size());

  std::cout << "sale crash test: a log-in took " << std::chrono::duration_cast<std::chrono::milliseconds>(first.login_time).count()
            << " ms, a sale " << std::chrono::duration_cast<std::chrono::milliseconds>(sale_time).count() << " ms" << std::endl;
  std::cout << "sale crash test: " << kills << " kills (" << at_changes << " at a file-system change, "
            << killed_in_login << " before the log-in ended), "
            << sales_ended_ << " sales ended, " << attempts_.size() << " tries at the device, " << closed
            << " receipts closed, " << cancelled << " cancelled, " << moved << " cash movements, " << saved_only
            << " saved-only documents, " << rebuilt << " sales rebuilt at a log-in, " << locks_broken
            << " stale registers locks broken, " << rows_checked << " register rows checked" << std::endl;
}

}  // namespace
}  // namespace orvel::testing
