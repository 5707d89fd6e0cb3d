// The cashier's report menu on the whole program against the simulated fiscal
// device of every family: "*" on an empty line opens it; the daily closure
// and the report for a period are printed by the device, the sums by payment
// kind read from it, and the receipt list printed on it as a service receipt;
// every device bracket is closed again, also when the device stops answering.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/operator_reports.h"
#include "admin/operator_report_menu.h"
#include "data/registers.h"
#include "data/schema.h"
#include "device/families.h"
#include "device/hooks.h"
#include "device/status_dialog.h"
#include "documents/report_viewer.h"
#include "support/sale_screen_fixture.h"
#include "support/simulator_fixture.h"

namespace orvel::testing {
namespace {

namespace simulator = device::simulator;
using admin::TMenuSellDlg;
using documents::TtilkwReportFrm;

class OperatorReportsDeviceTest : public SaleScreenTest, public ::testing::WithParamInterface<device::SimulatorCase> {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    mainwindow::Admin.ShowRegisterReportMenuHook = admin::ShowRegisterReportMenu;
    documents::BuildReportHook = admin::BuildViewerReport;
    device::use_simulated_device(family_);
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
    simulator::DeviceState state = sim_.state();
    state.day_payments = {{'P', 1250}};
    state.cash = 1250;
    sim_.set_state(state);
    ASSERT_TRUE(sim_.start(device::transport_of(GetParam())));
  }
  void TearDown() override {
    device::CloseComPort();
    device::TCPDisconnect();
    mainwindow::Admin.ShowRegisterReportMenuHook = nullptr;
    documents::BuildReportHook = nullptr;
    SaleScreenTest::TearDown();
  }

  // "*" on the empty input line, with action run in the menu; the menu
  // shown again after a report is closed with "Изход".
  static void from_menu(std::function<void(TMenuSellDlg&)> action) {
    headless::expect_form("TMenuSellDlg", [action](ui::Form& form) { action(dynamic_cast<TMenuSellDlg&>(form)); });
  }
  static void leave_menu() {
    from_menu([](TMenuSellDlg& f) { headless::click(*f.CancelBtn); });
  }
  static void in_viewer(std::function<void(TtilkwReportFrm&)> action) {
    headless::expect_form("TtilkwReportFrm", [action](ui::Form& form) { action(dynamic_cast<TtilkwReportFrm&>(form)); });
  }
  static void star() {
    type("*");
    headless::verify_script_done();
    EXPECT_EQ(device::InitFPDepth, 0);
  }

  std::vector<std::string> tape_from(size_t first) {
    const std::vector<std::string> tape = sim_.state().tape;
    return {tape.begin() + static_cast<std::ptrdiff_t>(std::min(first, tape.size())), tape.end()};
  }
  static bool has_line(const std::vector<std::string>& tape, const std::string& start) {
    return std::any_of(tape.begin(), tape.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  // How many rows of this month's event log have the event code.
  static std::ptrdiff_t events(const std::string& code) {
    std::ptrdiff_t n = 0;
    for (const auto& row : register_rows(data::CurrentLogFileName()))
      n += row[data::event_register::kEvent - 1] == code;
    return n;
  }

  bool tremol_family() const { return family_ == "TREMOL"; }
  // The device's command that opens a service receipt.
  int service_open_command() const { return tremol_family() ? 0x2E : 0x26; }

  std::string family_ = device::family_of(GetParam());
  simulator::DeviceSimulator sim_{device::family_of(GetParam())};
};

TEST_P(OperatorReportsDeviceTest, TheDevicePrintsTheClosureAndThePeriodReport) {
  const size_t before = sim_.state().tape.size();
  from_menu([](TMenuSellDlg& f) {
    EXPECT_EQ(f.Caption, "Отчети за оператор"_cp);
    headless::click(*f.ReportZeroBtn);
  });
  from_menu([](TMenuSellDlg& f) {
    f.LEDat1->user_changed_text("01.03.2024");
    f.LEDat2->user_changed_text("31.03.2024");
    headless::click(*f.ReportMonthBtn);
  });
  leave_menu();
  star();
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(s.daily_closures, 1);
  const std::vector<std::string> tape = tape_from(before);
  EXPECT_TRUE(has_line(tape, "Z REPORT"));
  EXPECT_TRUE(has_line(tape, "PERIOD 010324 310324"));
  EXPECT_EQ(events("100"), 1);
}

TEST_P(OperatorReportsDeviceTest, TheSumsByPaymentKindAreReadFromTheDevice) {
  from_menu([](TMenuSellDlg& f) { headless::click(*f.FRepF1); });
  in_viewer([](TtilkwReportFrm& f) {
    EXPECT_EQ(f.Caption, "Суми по вид плащане"_cp);
    EXPECT_EQ(f.PrintBtn->Caption, "От принтера"_cp);
    headless::click(*f.PrintBtn);
  });
  headless::expect_message("Суми прочетени от фискалния принтер"_cp);
  leave_menu();
  headless::clear_shown_dialogs();
  star();
  const std::vector<std::string> messages = headless::shown_messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string& text = messages[0];
  EXPECT_NE(text.find("БРОЙ   12.5\r\n"_cp), std::string::npos) << platform::cp1251_to_utf8(text);
  EXPECT_NE(text.find("Налични: 12.5"_cp), std::string::npos) << platform::cp1251_to_utf8(text);
  EXPECT_NE(text.find(tremol_family() ? "за оператора"_cp : "за всички оператори"_cp), std::string::npos);
}

TEST_P(OperatorReportsDeviceTest, TheReceiptListIsPrintedAsAServiceReceipt) {
  const size_t before = sim_.state().tape.size();
  std::vector<std::string> shown;
  from_menu([](TMenuSellDlg& f) { headless::click(*f.FReportShort); });
  in_viewer([&shown](TtilkwReportFrm& f) {
    EXPECT_EQ(f.Caption, "Списък бонове"_cp);
    shown = f.rBox->Items.items();
    f.rBox->ItemIndex = 0;
    f.rBoxClick();
    headless::click(*f.PrintBtn);
  });
  leave_menu();
  star();
  const std::vector<std::string> tape = tape_from(before);
  ASSERT_FALSE(tape.empty());
  EXPECT_EQ(tape.front().rfind("SERVICE OPEN", 0), 0u);
  EXPECT_EQ(tape.back().rfind("SERVICE CLOSE", 0), 0u);
  EXPECT_TRUE(has_line(tape, "TEXT " + "Каса  1 Оператор "_cp));
  // The heading line and every line of the list.
  EXPECT_EQ(std::count_if(tape.begin(), tape.end(), [](const std::string& l) { return l.rfind("TEXT", 0) == 0; }),
            static_cast<std::ptrdiff_t>(shown.size() + 1));
  EXPECT_FALSE(sim_.state().service_open);
}

// A device that refuses, from the start or from the service receipt's
// opening on: the print stops and its bracket is closed; a closure the device
// did not make, and sums it did not give, show the device's status instead.
TEST_P(OperatorReportsDeviceTest, ADeviceErrorLeavesNoBracketOpen) {
  simulator::Faults refusing;
  refusing.not_run = 1000;
  simulator::Faults midway;
  midway.after_command = service_open_command();
  midway.then = {refusing};
  // TREMOL's routines name each refusal in a message of their own.
  struct Case {
    const char* what;
    simulator::Faults faults;
    bool opened;
    int tremol_messages;
  };
  for (const Case& c :
       std::vector<Case>{{"from the start", refusing, false, 1}, {"after the opening", midway, true, 1}}) {
    SCOPED_TRACE(c.what);
    const size_t before = sim_.state().tape.size();
    sim_.set_faults(c.faults);
    from_menu([](TMenuSellDlg& f) { headless::click(*f.FReportShort); });
    in_viewer([](TtilkwReportFrm& f) {
      f.rBox->ItemIndex = 0;
      f.rBoxClick();
      headless::click(*f.PrintBtn);
      EXPECT_EQ(device::InitFPDepth, 0);
    });
    for (int i = 0; tremol_family() && i < c.tremol_messages; ++i) headless::expect_message("");
    leave_menu();
    star();
    sim_.set_faults({});
    const std::vector<std::string> tape = tape_from(before);
    EXPECT_EQ(has_line(tape, "SERVICE OPEN"), c.opened);
    EXPECT_FALSE(has_line(tape, "TEXT"));
  }
  sim_.set_faults(refusing);
  from_menu([](TMenuSellDlg& f) { headless::click(*f.ReportZeroBtn); });
  // TREMOL refuses the report and the closure that follows it.
  for (int i = 0; tremol_family() && i < 2; ++i) headless::expect_message("");
  headless::expect_form("TFPStateDlg", [](ui::Form& form) { form.ModalResult = ui::mrOk; });
  leave_menu();
  star();
  EXPECT_EQ(sim_.state().daily_closures, 0);
  EXPECT_EQ(events("100"), 0);

  // Sums the device did not give are not shown as zeros: its status is.
  from_menu([](TMenuSellDlg& f) { headless::click(*f.FRepF1); });
  in_viewer([](TtilkwReportFrm& f) { headless::click(*f.PrintBtn); });
  for (int i = 0; tremol_family() && i < 2; ++i) headless::expect_message("");
  headless::expect_form("TFPStateDlg", [](ui::Form& form) { form.ModalResult = ui::mrOk; });
  leave_menu();
  headless::clear_shown_dialogs();
  star();
  for (const std::string& m : headless::shown_messages()) EXPECT_EQ(m.find("Суми прочетени"_cp), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Families, OperatorReportsDeviceTest,
                         ::testing::ValuesIn(device::simulator_cases(device::all_families(),
                                                                     {simulator::Transport::kSerial})),
                         device::simulator_case_name);

}  // namespace
}  // namespace orvel::testing
