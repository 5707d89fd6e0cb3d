// Order runs killed (SIGKILL) just before one of their file-system changes, at
// many points of a run, and while the save dialog waits for a person, each
// followed by the same order sent again, against the simulated fiscal device:
// the order sent again always ends with its six result lines, the device
// prints it once and the sales register holds it once, and a basket a killed
// run left is never taken by another order.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "device/com_port.h"
#include "device/operations.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/order_file.h"
#include "platform/file_system.h"
#include "support/crash_child.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"
#include "support/simulator_fixture.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;
namespace simulator = device::simulator;

const char kOrder[] =
    "\tОПЕР\t=5Q7\r\n\tЗАПИСИ\t2\r\n\tДОК\tA-15\r\n\tДАТА\t01.02.2025\r\n\t=======\r\n"
    "\t000004\t\t2\r\n\t000012\t\t1\r\n";
// The same order with a key that does not answer the save dialog by itself
// (the key is no part of what the order is).
const char kAttendedOrder[] =
    "\tОПЕР\t5Q7\r\n\tЗАПИСИ\t2\r\n\tДОК\tA-15\r\n\tДАТА\t01.02.2025\r\n\t=======\r\n"
    "\t000004\t\t2\r\n\t000012\t\t1\r\n";
// Another order.
const char kOtherOrder[] =
    "\tОПЕР\t=5Q7\r\n\tЗАПИСИ\t1\r\n\tДОК\tB-7\r\n\tДАТА\t01.02.2025\r\n\t=======\r\n"
    "\t000005\t\t1\r\n";

class OrderCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_order_crash_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::path(pattern);
    device::use_simulated_device("DATECS FP-2000");
    ASSERT_TRUE(sim_.start(simulator::Transport::kSerial));
    port_ = data::ComPortName;
    fs::create_directories(root_ / "base");
    ASSERT_EQ(in_child([this] { prepare(root_ / "base"); }, 0), 0);
  }
  void TearDown() override {
    device::CloseComPort();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs work in a child process killed just before its file-system change
  // kill_at (never when 0); its exit status, or -SIGKILL when it was killed.
  // The simulator's thread is stopped while the process forks, so that no lock
  // it may hold (the allocator's) is copied held into the child, and runs
  // again in this process for the child to talk to.
  template <class Work>
  int in_child(Work work, long kill_at) {
    std::fflush(nullptr);
    sim_.stop();
    const pid_t pid = ::fork();
    if (pid != 0) sim_.start(simulator::Transport::kSerial);
    if (pid == 0) {
      static KillingFileSystem killing(kill_at);
      killing.watch(documents::kPrinterStateFile);
      static platform::FileSystemOverride use(killing);
      try {
        work();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        ::_exit(3);
      } catch (const platform::ProcessExit& e) {
        std::fprintf(stderr, "child: the program ended with %d: %s\n", e.status, data::LastErrorMessage.c_str());
        ::_exit(3);
      } catch (...) {
        ::_exit(3);
      }
      std::ofstream(".changes") << killing.changes();
      std::ofstream(".device") << killing.first_watched_change();
      ::_exit(::testing::Test::HasFailure() ? 4 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }

  // The program started in dir on the simulated device, as its start leaves it.
  void start_in(const fs::path& dir) {
    ASSERT_TRUE(start_program(dir.string()));
    use_device();
  }
  void use_device() {
    device::use_simulated_device("DATECS FP-2000");
    data::ConnectionType = "SERIAL";
    data::ComPortName = port_;
  }

  // The data set: the test stock, the cashier, the workplace with the
  // device's numbers.
  void prepare(const fs::path& dir) {
    ASSERT_TRUE(start_program(dir.string()));
    ASSERT_TRUE(add_stock_items(test_stock()));
    ASSERT_TRUE(add_cashier());
    const simulator::DeviceState state = sim_.state();
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, state.serial_number));
    ASSERT_TRUE(
        data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, state.fiscal_memory_number));
    data::SaveVDiskOnExit();
  }

  // One order run in dir: the program started, the order processed as a run
  // without interaction does.
  void run_order(const fs::path& dir) {
    start_in(dir);
    mainwindow::InteractiveMode = 0;
    Form1->Show();
    documents::OrderFileName = (dir / "ORDER.TXT").string();
    documents::ProcessOrderFile();
    std::ofstream(dir / ".sales") << month_rows(data::sales_register::kKind).size();
  }

  // The cashier logs in at the window of the program started in dir.
  void log_in_at_the_window(const fs::path& dir) {
    start_in(dir);
    mainwindow::InteractiveMode = 1;
    EXPECT_TRUE(log_in_by_key());
  }

  static void write_order(const fs::path& dir, const char* order = kOrder) {
    ASSERT_TRUE(platform::write_file_atomic((dir / "ORDER.TXT").string(), platform::utf8_to_cp1251(order)));
  }

  static std::string read(const fs::path& file) {
    std::string bytes;
    platform::read_whole_file(file.string(), bytes);
    return bytes;
  }

  // This month's sales register rows of the data set in dir, as the last
  // order run there counted them.
  static size_t sales_in(const fs::path& dir) { return std::stoul("0" + read(dir / ".sales")); }

  fs::path root_;
  std::string port_;
  simulator::DeviceSimulator sim_{"DATECS FP-2000"};
};

TEST_F(OrderCrashTest, AKilledOrderSentAgainIsPrintedOnceAndAnswersItsResult) {
  // An order run that is not killed: how many changes it makes.
  const fs::path whole = root_ / "whole";
  fs::copy(root_ / "base", whole, fs::copy_options::recursive);
  write_order(whole);
  const int32_t printed_before = sim_.state().fiscal_receipt_number;
  ASSERT_EQ(in_child([&] { run_order(whole); }, 0), 0);
  ASSERT_EQ(sim_.state().fiscal_receipt_number, printed_before + 1);
  const std::string counted = read(whole / ".changes");
  ASSERT_FALSE(counted.empty());
  const long changes = std::stol(counted);
  ASSERT_GT(changes, 10);
  // From the receipt's first state on, the device may print: every third
  // change there is a kill point (each write whole takes several), about
  // thirty before.
  const long device_part = std::stol("0" + read(whole / ".device"));
  ASSERT_GT(device_part, 0);

  // Every kill point starts from the data set and the device as they were:
  // a receipt a killed run left open belongs to its own data set.
  const simulator::DeviceState fresh = sim_.state();
  const long stride = std::max<long>(1, device_part / 30);
  int left_under_way = 0;
  for (long kill_at = 1; kill_at <= changes; kill_at += kill_at < device_part ? stride : 3) {
    SCOPED_TRACE("killed before change " + std::to_string(kill_at));
    const fs::path dir = root_ / ("k" + std::to_string(kill_at));
    fs::copy(root_ / "base", dir, fs::copy_options::recursive);
    write_order(dir);
    sim_.set_state(fresh);
    const int32_t before = fresh.fiscal_receipt_number;
    in_child([&] { run_order(dir); }, kill_at);
    // A document the killed run left under way is settled by the next
    // log-in: every other time a cashier's at the window, else the order's.
    // A basket of which nothing was printed is the cashier's open sale
    // after a log-in at the window: the order then leaves it alone.
    bool at_the_window = false;
    if (fs::exists(dir / documents::kPrinterStateFile) && ++left_under_way % 2 == 0) {
      at_the_window = true;
      ASSERT_EQ(in_child([&] { log_in_at_the_window(dir); }, 0), 0);
    }
    SCOPED_TRACE(at_the_window ? "a cashier logged in first" : "the order sent again first");
    // Whatever the killed run left, the calling program sends the same order
    // again and gets the order's own result: the device printed the
    // document once and the registers hold it once.
    const std::string left = read(dir / "ORDER.TXT");
    write_order(dir);
    ASSERT_EQ(in_child([&] { run_order(dir); }, 0), 0);
    const std::string result = read(dir / "ORDER.TXT");
    const int32_t printed = sim_.state().fiscal_receipt_number - before;
    if (at_the_window && printed == 0) {
      EXPECT_NE(result.find(std::string(documents::kParkedWord) + "\r\n"), std::string::npos) << result;
      EXPECT_EQ(sales_in(dir), 0u) << result;
    } else {
      EXPECT_EQ(result.rfind("UNP: ", 0), 0u) << result << " left: " << left;
      EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 6) << result;
      EXPECT_EQ(printed, 1) << result << " left: " << left;
      EXPECT_EQ(sales_in(dir), 1u) << result << " left: " << left;
    }
    // Once more: the answer stays and nothing more is printed.
    write_order(dir);
    ASSERT_EQ(in_child([&] { run_order(dir); }, 0), 0);
    EXPECT_EQ(read(dir / "ORDER.TXT"), result);
    EXPECT_EQ(sim_.state().fiscal_receipt_number - before, printed);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  EXPECT_GT(left_under_way, 1);
}

// An order killed while its save dialog waits for a person has its key
// blanked already and printed nothing. The basket it left is no other
// order's to take: that one is refused. The same order sent again makes
// its basket anew and is printed once.
TEST_F(OrderCrashTest, AnOrderKilledAtItsDialogKeepsItsBasketAndRunsAgainWhenSentAgain) {
  const fs::path dir = root_ / "dialog";
  fs::copy(root_ / "base", dir, fs::copy_options::recursive);
  write_order(dir, kAttendedOrder);
  const int32_t before = sim_.state().fiscal_receipt_number;
  ASSERT_EQ(in_child(
                [&] {
                  headless::expect_form("TSaveSellDlg", [](ui::Form&) { ::raise(SIGKILL); });
                  run_order(dir);
                },
                0),
            -SIGKILL);
  const std::string left = read(dir / "ORDER.TXT");
  EXPECT_EQ(left.find("5Q7"), std::string::npos) << left;
  EXPECT_NE(left.find("ЗАПИСИ"_cp), std::string::npos) << left;

  write_order(dir, kOtherOrder);
  ASSERT_EQ(in_child([&] { run_order(dir); }, 0), 0);
  const std::string refused = read(dir / "ORDER.TXT");
  EXPECT_NE(refused.find(std::string(documents::kParkedWord) + "\r\n"), std::string::npos) << refused;
  EXPECT_EQ(sim_.state().fiscal_receipt_number, before);

  write_order(dir);
  ASSERT_EQ(in_child([&] { run_order(dir); }, 0), 0);
  const std::string result = read(dir / "ORDER.TXT");
  EXPECT_EQ(result.rfind("UNP: ", 0), 0u) << result;
  EXPECT_NE(result.find("AMO: 5.19"), std::string::npos) << result;
  EXPECT_EQ(sim_.state().fiscal_receipt_number, before + 1);
  EXPECT_EQ(sales_in(dir), 1u);
}

}  // namespace
}  // namespace orvel::testing
