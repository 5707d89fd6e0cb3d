// The device checks of a cashier's log-in against the simulated fiscal device
// of every family: the clock, the network settings of a DATECS FP-2000 on the
// serial line, the paper, the device numbers against the workplace, the
// device's operator, and a device that reports an error or does not answer.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dates.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/com_port.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/tcp_unit.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/document.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/program_fixture.h"
#include "support/simulator_fixture.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace simulator = device::simulator;
using data::CurrentDocument;
using device::SimulatorCase;
using mainwindow::OperatorLogin;

// The computer's clock for these tests: 19.12.2026 10:05:00.
const platform::SYSTEMTIME kNow{2026, 12, 6, 19, 10, 5, 0, 0};
const std::string kNowOnDevice = "19-12-26 10:05:00";

// Acts on the self-closing box once it is on the screen (the log-in shows it
// in the middle of its device work).
void when_the_box_shows(std::function<void()> act) {
  headless::post([act] {
    if (mainwindow::TempMessageVisible())
      act();
    else
      when_the_box_shows(act);
  });
}

class LoginDeviceTest : public testing::ProgramTest, public ::testing::WithParamInterface<SimulatorCase> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    platform::set_fixed_clock(&kNow);
  }
  void TearDown() override {
    device::CloseComPort();
    device::TCPDisconnect();
    platform::set_fixed_clock(nullptr);
    ProgramTest::TearDown();
  }

  bool tremol_family() const { return family_ == "TREMOL"; }

  // The program on a data set with the cashier (its store changed first by
  // prepare), then the simulated device of the case as its fiscal device. The
  // workplace holds the device's numbers unless prepare changed them.
  void start_on_device(const std::vector<std::string>& params = {}, const std::function<void()>& prepare = {}) {
    make_data_set();
    add_operators({cashier_});
    const simulator::DeviceState device = sim_.state();
    change_store([&] {
      ASSERT_TRUE(
          data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, device.serial_number));
      ASSERT_TRUE(
          data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, device.fiscal_memory_number));
      if (prepare) prepare();
    });
    start(params);
    ASSERT_EQ(data::LastErrorCode, 0);
    data::EmulatorMode = 0;
    data::PrinterFamily = family_;
    data::LogDeviceCommands = 0;
    data::DeviceTimeout = 300;  // TREMOL keeps the setting; the others set their own
    ASSERT_TRUE(sim_.start(device::transport_of(GetParam())));
  }

  void set_device_clock(const std::string& clock) {
    simulator::DeviceState s = sim_.state();
    s.clock = clock;
    sim_.set_state(s);
  }

  // The run ends: the box on the screen says why, and its OK ends the
  // application.
  void expect_the_run_ends_with(const std::string& head, const std::string& text) {
    EXPECT_TRUE(data::TerminateFlag);
    ASSERT_TRUE(mainwindow::TempMessageVisible());
    EXPECT_EQ(mainwindow::TempDlg->Caption, head);
    EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, text);
    EXPECT_FALSE(platform::ui::Application.Terminated());
    headless::click(*mainwindow::TempDlg->OkBtn);
    EXPECT_TRUE(platform::ui::Application.Terminated());
  }

  // A session that started on the sale screen with the device.
  void expect_sale_screen_on_the_device() {
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(CurrentDocument.ScreenMode, 1);
    EXPECT_EQ(data::EmulatorMode, 0);
    EXPECT_EQ(form().PrinterShape->Brush.Color, platform::ui::clLime);
    EXPECT_EQ(device::InitFPDepth, 0);
  }

  std::string family_ = device::family_of(GetParam());
  simulator::DeviceSimulator sim_{device::family_of(GetParam())};
  testing::TestOperator cashier_;
};

std::vector<SimulatorCase> serial_cases() {
  return device::simulator_cases(device::all_families(), {simulator::Transport::kSerial});
}

// ---- Every family, both transports ----

class EveryFamilyLoginTest : public LoginDeviceTest {};

// The device's own operator record is compared with the program's operator,
// as each family keeps it.
TEST_P(EveryFamilyLoginTest, TheDevicesOperatorIsSetUpAsItsFamilyKeepsIt) {
  struct Case {
    std::string name;  // the program's operator
    uint8_t print_name;
  };
  start_on_device();
  // The device's operator 1 is "ОПЕРАТОР 1": its name begins the program's
  // name, except for a DAISY, which must carry the name exactly.
  const bool exact = family_ == "DAISY";
  for (const Case& c : {Case{"ОПЕРАТОР 1"_cp, 0}, Case{"ОПЕРАТОР 1 ИВАНОВ"_cp, exact ? uint8_t{1} : uint8_t{0}},
                        Case{"ИВАН"_cp, 1}}) {
    SCOPED_TRACE(platform::cp1251_to_utf8(c.name));
    data::DocumentRec& slot = data::OperatorSessions[mainwindow::FindOperatorIndex(7)];
    slot.OperatorName = c.name;
    slot.DevicePassword = "9999";
    mainwindow::PrintOperatorName = 0;
    device::DeviceOperatorName.clear();

    OperatorLogin(cashier_.key);

    expect_sale_screen_on_the_device();
    EXPECT_EQ(mainwindow::DeviceTextWidth, family_ == "DATECS FP-2000" ? 36 : 25);
    if (family_ == "ELTRADE") {
      EXPECT_EQ(device::DeviceOperatorName, "ОПЕРАТОР1"_cp);
      EXPECT_EQ(mainwindow::PrintOperatorName, 0);
    } else {
      EXPECT_EQ(mainwindow::PrintOperatorName, c.print_name);
    }
    if (family_ == "DAISY") {
      EXPECT_EQ(device::DeviceOperatorName, "ОПЕРАТОР 1"_cp);
    }
    // TREMOL gives its operator's password when no earlier field named the
    // operator.
    EXPECT_EQ(CurrentDocument.DevicePassword, tremol_family() && c.print_name ? "0000" : "9999");
    mainwindow::EndOperatorSession();
  }
}

INSTANTIATE_TEST_SUITE_P(Families, EveryFamilyLoginTest,
                         ::testing::ValuesIn(device::simulator_cases(device::all_families())),
                         device::simulator_case_name);

// ---- Every family on the serial line ----

class SerialLoginTest : public LoginDeviceTest {};

// The device clock is set to the computer's when it is more than the
// tolerance away on the same day (50 s, TREMOL 250 s), never for another day.
TEST_P(SerialLoginTest, TheClockIsSetBeyondTheToleranceOnTheSameDayOnly) {
  start_on_device();
  const int tolerance = tremol_family() ? 250 : 50;
  auto device_time = [](int seconds_behind, const char* date) {
    const int t = 10 * 3600 + 5 * 60 - seconds_behind;
    char text[32];
    std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", date, t / 3600, t / 60 % 60, t % 60);
    return std::string(text);
  };
  struct Case {
    std::string clock;
    bool set;
  } cases[] = {{device_time(tolerance - 1, "19-12-26"), false},
               {device_time(tolerance + 1, "19-12-26"), true},
               {device_time(-(tolerance + 1), "19-12-26"), true},
               {device_time(-(tolerance - 1), "19-12-26"), false},
               {device_time(3000, "18-12-26"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    set_device_clock(c.clock);
    OperatorLogin(cashier_.key);
    expect_sale_screen_on_the_device();
    EXPECT_EQ(sim_.state().clock, c.set ? kNowOnDevice : c.clock);
    mainwindow::EndOperatorSession();
  }
}

// Paper out ends the run at every log-in, even when an earlier session's
// warning is still marked as shown; the document part of the session is not
// started.
TEST_P(SerialLoginTest, PaperOutIsReportedAtEveryLogin) {
  start_on_device();
  OperatorLogin(cashier_.key);
  expect_sale_screen_on_the_device();
  mainwindow::EndOperatorSession();
  mainwindow::PaperWarningShown = 1;  // as a near-end warning of a document leaves it
  simulator::Faults faults;
  faults.paper_out = true;
  sim_.set_faults(faults);

  OperatorLogin(cashier_.key);

  EXPECT_EQ(form().UserLabel->Caption, "");
  EXPECT_FALSE(platform::file_exists("LASTPROCESSID.TXT"));
  expect_the_run_ends_with("Внимание"_cp, "Свършила е хартиятя"_cp);
}

// Paper near its end is reported and the session goes on once the box has
// gone; while the start waits for the box only the box takes the user's
// input.
TEST_P(SerialLoginTest, PaperNearItsEndIsReportedAndTheStartWaitsForTheBox) {
  start_on_device();
  form().Show();
  simulator::Faults faults;
  faults.paper_near_end = true;
  sim_.set_faults(faults);
  int keys = 0;
  form().CodeEdit->OnKeyPress = [&](platform::ui::Component*, char&) { ++keys; };
  std::string shown;
  when_the_box_shows([&] {
    shown = mainwindow::TempDlg->MsgLabel->Caption;
    form().CodeEdit->SetFocus();
    headless::type_text(*form().CodeEdit, "12");
    headless::close_window(form());
    headless::click(*mainwindow::TempDlg->OkBtn);
  });

  OperatorLogin(cashier_.key);

  EXPECT_EQ(shown, "Останала е малко хартия"_cp);
  EXPECT_EQ(keys, 0);
  EXPECT_FALSE(mainwindow::TempMessageVisible());
  expect_sale_screen_on_the_device();
  EXPECT_EQ(form().UserLabel->Caption, "ОПЕРАТОР 1/оператор"_cp);
  // The close asked for meanwhile is done once the log-in has returned.
  EXPECT_EQ(platform::ui::Application.HeldCloseCount(), 1u);
  platform::ui::Application.Run();
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);
  EXPECT_TRUE(platform::ui::Application.Terminated());
}

// A device serial longer than the 8 characters an УНП carries ends the run at
// the log-in: its УНП would not fit the registers' column.
TEST_P(SerialLoginTest, ADeviceSerialTooLongForTheUnpEndsTheRun) {
  simulator::DeviceState device = sim_.state();
  device.serial_number = "DT0000012";
  sim_.set_state(device);
  start_on_device();

  OperatorLogin(cashier_.key);

  EXPECT_EQ(data::FDSerial, "DT0000012");
  expect_the_run_ends_with("Грешка - тази програма не може да продължи"_cp,
                           "Серийният номер на ФУ е по-дълъг от 8 знака: DT0000012"_cp);
}

// A device that reports an error at the session start ends the run; the box
// stays until OK.
TEST_P(SerialLoginTest, ADeviceErrorAtTheStartEndsTheRun) {
  start_on_device();
  simulator::Faults faults;
  faults.not_run = 1;
  faults.only_command = tremol_family() ? 0x68 : 0x3E;  // the clock's reading is refused
  sim_.set_faults(faults);
  if (tremol_family()) headless::expect_message("tremol qwit word");

  OperatorLogin(cashier_.key);

  EXPECT_EQ(form().UserLabel->Caption, "");
  EXPECT_EQ(mainwindow::TempDlg ? mainwindow::TempDlg->TicksAllowed : 0, 30000);
  expect_the_run_ends_with("грешка (принтер?)"_cp, "не може да продължи"_cp);
}

// A workplace without registered numbers takes the device's once the
// operator confirms them; the session then goes on.
TEST_P(SerialLoginTest, AnUnregisteredWorkplaceTakesTheDevicesNumbersOnceConfirmed) {
  start_on_device({}, [] {
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, ""));
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, "00000000"));
  });
  const simulator::DeviceState device = sim_.state();
  std::string question;
  headless::expect_form("Този принтер има различни номера - сериен и модулен"_cp, [&](platform::ui::Form& f) {
    auto& dialog = static_cast<mainwindow::TAddPFrm&>(f);
    question = dialog.Label1->Caption;
    headless::click(*dialog.OkBtn);
  });

  OperatorLogin(cashier_.key);

  EXPECT_EQ(question, "Моля потвърдете новите "_cp + "\r\n" + device.serial_number + " " +
                          device.fiscal_memory_number);
  expect_sale_screen_on_the_device();
  EXPECT_EQ(data::WorkplaceFDSerial, device.serial_number);
  EXPECT_EQ(data::WorkplaceFiscalMemoryNumber, device.fiscal_memory_number);
  EXPECT_EQ(store_cell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial), device.serial_number);
  EXPECT_EQ(store_cell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial), device.fiscal_memory_number);
  EXPECT_EQ(store_cell(data::workplaces::kFile, 3, data::workplaces::kActive), "1");
  const auto log = disk_rows(data::CurrentLogFileName());
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 1][data::event_register::kEvent - 1], "33");
  EXPECT_EQ(log[log.size() - 1][data::event_register::kDescription - 1],
            data::StripFileExtStr(data::workplaces::kFile));
  // The next start finds the numbers in the store's state file.
  std::string saved;
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  data::VDiskGetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, saved);
  EXPECT_EQ(data::TrimStr(saved), device.serial_number);
}

// A workplace registered with other numbers ends the run; so does an
// unregistered one whose new numbers the operator does not confirm.
TEST_P(SerialLoginTest, AWorkplaceOfOtherNumbersEndsTheRun) {
  start_on_device({}, [] {
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, "00000000"));
  });
  const simulator::DeviceState device = sim_.state();

  OperatorLogin(cashier_.key);

  EXPECT_EQ(data::WorkplaceFDSerial, "00000000");
  EXPECT_FALSE(platform::file_exists("LASTPROCESSID.TXT"));
  expect_the_run_ends_with("Неправилно записан принтер"_cp,
                           "Номерата на ФУ са различни "_cp + device.serial_number + " / " +
                               device.fiscal_memory_number + " =?= 00000000 / " + device.fiscal_memory_number);
}

TEST_P(SerialLoginTest, DecliningTheNewNumbersOfAnUnregisteredWorkplaceEndsTheRun) {
  start_on_device({}, [] {
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, "DT 00001"));
  });
  headless::expect_form("Този принтер има различни номера"_cp, [](platform::ui::Form& f) {
    headless::click(*static_cast<mainwindow::TAddPFrm&>(f).CancelBtn);
  });

  OperatorLogin(cashier_.key);

  EXPECT_EQ(data::WorkplaceFDSerial, "DT 00001");
  EXPECT_EQ(store_cell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial), "DT 00001");
  EXPECT_TRUE(data::TerminateFlag);
  ASSERT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Неправилно записан принтер"_cp);
}

INSTANTIATE_TEST_SUITE_P(Families, SerialLoginTest, ::testing::ValuesIn(serial_cases()),
                         device::simulator_case_name);

// ---- The network settings ----

// A DATECS FP-2000 on the serial line gets all four network settings of the
// program when any of them differs; over TCP, or another family, keeps its
// own.
class NetworkLoginTest : public LoginDeviceTest {};

TEST_P(NetworkLoginTest, AnFP2000OnTheSerialLineGetsTheProgramsNetworkSettings) {
  start_on_device();
  const std::string own = sim_.state().network;  // "192.168.0.100,255.255.255.0,4999,192.168.0.1"
  data::DeviceIpAddress = "192.168.0.100";
  data::DeviceIpMask = "255.255.255.0";
  data::DeviceTcpPort = "5000";  // only the port differs
  data::DeviceIpGateway = "192.168.0.1";
  const bool written = family_ == "DATECS FP-2000" && device::transport_of(GetParam()) == simulator::Transport::kSerial;

  OperatorLogin(cashier_.key);

  expect_sale_screen_on_the_device();
  EXPECT_EQ(sim_.state().network, written ? "192.168.0.100,255.255.255.0,5000,192.168.0.1" : own);
}

INSTANTIATE_TEST_SUITE_P(Devices, NetworkLoginTest,
                         ::testing::Values(SimulatorCase{"DATECS FP-2000", simulator::Transport::kSerial},
                                           SimulatorCase{"DAISY", simulator::Transport::kSerial}),
                         device::simulator_case_name);

// ---- A device that does not answer, a device without a serial ----

class OneDeviceLoginTest : public LoginDeviceTest {};

// An interactive run goes on with the emulator, and says so; the indicator
// turns red.
TEST_P(OneDeviceLoginTest, ASilentDeviceGivesWayToTheEmulator) {
  start_on_device();
  simulator::Faults faults;
  faults.silence = true;
  sim_.set_faults(faults);
  headless::expect_message("Принтерът не отговаря, програмата преминава в режим \"без печат и записи\""_cp);

  OperatorLogin(cashier_.key);

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(data::EmulatorMode, 1);
  EXPECT_EQ(CurrentDocument.ScreenMode, 1);
  EXPECT_EQ(form().PrinterShape->Brush.Color, platform::ui::clRed);
  EXPECT_EQ(device::InitFPDepth, 0);
}

// A run without interaction never goes on with the emulator: it ends, and
// ERROR.TXT says why.
TEST_P(OneDeviceLoginTest, ASilentDeviceEndsARunWithoutInteraction) {
  start_on_device({"A:1", "B:2"});
  ASSERT_EQ(mainwindow::InteractiveMode, 0);
  simulator::Faults faults;
  faults.silence = true;
  sim_.set_faults(faults);

  OperatorLogin(cashier_.key);

  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_EQ(device::InitFPDepth, 0);
  EXPECT_FALSE(platform::file_exists("LASTPROCESSID.TXT"));
  std::string error_txt;
  ASSERT_TRUE(platform::read_whole_file("ERROR.TXT", error_txt));
  EXPECT_EQ(error_txt, "Не може да работи без включен принтер - Принтерът не отговаря"_cp + "\r\n");
}

// A device that gives no serial number has no counters: the log-in says so,
// and nothing is written into the counters table.
TEST_P(OneDeviceLoginTest, ADeviceWithoutASerialHasNoCountersAndTheLoginSaysSo) {
  simulator::DeviceState device = sim_.state();
  device.serial_number = "";
  sim_.set_state(device);
  start_on_device();
  data::VDiskOpenTable(data::document_counters::kFile);
  const int32_t rows = data::CurrentVTable->LastRecord;
  data::VDiskPopCurrent();

  OperatorLogin(cashier_.key);

  expect_sale_screen_on_the_device();
  EXPECT_EQ(data::FDSerial, "");
  ASSERT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_NE(mainwindow::TempDlg->MsgLabel->Caption.find("броячите на документите не са заредени"_cp),
            std::string::npos);
  data::VDiskOpenTable(data::document_counters::kFile);
  EXPECT_EQ(data::CurrentVTable->LastRecord, rows);
  data::VDiskPopCurrent();
}

// A box shown earlier in the run and gone since never stands in for the one
// that says why the run ends: the condition that ends it is always seen.
TEST_P(OneDeviceLoginTest, AnEndingIsShownAlsoAfterAnEarlierBoxHasGone) {
  start_on_device();
  simulator::Faults faults;
  faults.paper_near_end = true;
  sim_.set_faults(faults);
  when_the_box_shows([] { headless::click(*mainwindow::TempDlg->OkBtn); });
  OperatorLogin(cashier_.key);
  ASSERT_NE(mainwindow::TempDlg, nullptr);
  ASSERT_FALSE(mainwindow::TempMessageVisible());
  mainwindow::EndOperatorSession();
  sim_.set_faults({});
  data::WorkplaceFDSerial = "00000000";

  OperatorLogin(cashier_.key);

  EXPECT_NE(mainwindow::TempDlg->MsgLabel->Caption.find("Номерата на ФУ са различни"_cp), std::string::npos);
  expect_the_run_ends_with("Неправилно записан принтер"_cp, mainwindow::TempDlg->MsgLabel->Caption);
}

// The line editor's device button reads the device's numbers, or says that the
// device does not answer; the log-in installs it.
TEST_P(OneDeviceLoginTest, TheDeviceProbeReadsTheDevicesNumbers) {
  start_on_device();
  OperatorLogin(cashier_.key);
  ASSERT_TRUE(static_cast<bool>(mainwindow::LineEditorLookupHook));
  const simulator::DeviceState device = sim_.state();
  bool ok = false;
  std::string text;
  mainwindow::LineEditorLookupHook(ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, device.serial_number + " " + device.fiscal_memory_number);
  EXPECT_EQ(device::InitFPDepth, 0);

  simulator::Faults faults;
  faults.silence = true;
  sim_.set_faults(faults);
  mainwindow::DeviceDiagnosticProbe(ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "Принтерът не отговаря"_cp);
  EXPECT_EQ(device::InitFPDepth, 0);
}

// TREMOL: the device answers its pings but no command, and the tests' short
// time-out is the family's own setting.
INSTANTIATE_TEST_SUITE_P(Tremol, OneDeviceLoginTest,
                         ::testing::Values(SimulatorCase{"TREMOL", simulator::Transport::kSerial}),
                         device::simulator_case_name);

}  // namespace
}  // namespace orvel
