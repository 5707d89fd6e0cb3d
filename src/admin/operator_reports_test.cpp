// The cashier's report menu and the register reports it leads to: the period
// and payment kind it starts with and stores, its day buttons, up-downs and
// date checks, the number keys, the command line's TD key, the code of each
// button; and the receipts and goods reports of a generated register set as
// the viewer shows them.
#include "admin/operator_reports.h"

#include <gtest/gtest.h>

#include <map>

#include "admin/operator_report_menu.h"
#include "admin/report_fixture_test.h"
#include "admin/report_tables.h"
#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "documents/report_viewer.h"
#include "mainwindow/grid.h"
#include "mainwindow/startup.h"
#include "platform/clock.h"
#include "platform/ui/headless/headless.h"

namespace orvel::admin::testing {
namespace {

namespace headless = platform::ui::headless;
using data::CurrentDocument;
using data::testing::disk_table_rows;

class OperatorReportsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The combined kind, which no register row carries.
    ASSERT_TRUE(data::VDiskOpenTable(data::payment_kinds::kFile));
    data::testing::append_rows(*data::CurrentVTable, {{"КОМБИНИРАНО"_cp, "X", "800", "1"}});
    data::VDiskPopCurrent();
    CurrentDocument = data::DocumentRec{};
    CurrentDocument.OperatorCode = 7;
    CurrentDocument.DeviceOperatorCode = 1;
    data::EmulatorMode = 1;
    ReportPeriod = ReportPeriodRec{};
    data::ReceiptDaysBack = 3;
    CommandLineTD = 0;
    platform::make_dir(data::WorkDirName);
    mainwindow::TempTable2Path = data::WorkDirName + "\\TEMP_TABLE2.TLK";
    pin_clock(15, 3, 2024);
    headless::clear_shown_dialogs();
    documents::BuildReportHook = BuildViewerReport;
  }
  void TearDown() override {
    documents::BuildReportHook = nullptr;
    platform::set_fixed_clock(nullptr);
    CommandLineTD = 0;
    ReportTest::TearDown();
  }

  void pin_clock(int day, int month, int year) {
    clock_ = platform::SYSTEMTIME{};
    clock_.wYear = static_cast<uint16_t>(year);
    clock_.wMonth = static_cast<uint16_t>(month);
    clock_.wDay = static_cast<uint16_t>(day);
    clock_.wHour = 10;
    platform::set_fixed_clock(&clock_);
  }

  // Shows the menu, runs action in it and returns the menu's code.
  static int32_t menu(std::function<void(TMenuSellDlg&)> action) {
    headless::expect_form("TMenuSellDlg", [action](ui::Form& form) { action(dynamic_cast<TMenuSellDlg&>(form)); });
    const int32_t code = ShowMenuSellDlg();
    headless::verify_script_done();
    return code;
  }
  static void set_dates(TMenuSellDlg& f, const std::string& d1, const std::string& d2) {
    f.LEDat1->user_changed_text(d1);
    f.LEDat2->user_changed_text(d2);
  }
  static void type_key(TMenuSellDlg& f, char ch) {
    std::string text(1, ch);
    headless::type_text(f, text);
  }

  platform::SYSTEMTIME clock_{};
};

TEST_F(OperatorReportsTest, TheMenuStartsWithTodayEveryPaymentKindAndTheOperator) {
  EXPECT_EQ(menu([](TMenuSellDlg& f) {
              EXPECT_EQ(f.Caption, "Отчети за оператор"_cp);
              EXPECT_EQ(f.HeadLabel->Caption, "Отчети и приключване"_cp);
              EXPECT_EQ(f.LEDat1->Text(), "15.03.2024");
              EXPECT_EQ(f.LEDat2->Text(), "15.03.2024");
              EXPECT_EQ(f.PAYCombo->Text(), "ВСИЧКИ"_cp);
              EXPECT_EQ(f.OperCombo->Items.items(), std::vector<std::string>{"0007"});
              EXPECT_FALSE(f.OperCombo->Enabled);
              EXPECT_EQ(f.LEChecks->Text(), "3");
              EXPECT_EQ(f.ActiveControl(), f.FReportShort);
              EXPECT_TRUE(f.FReportInv->Visible);
              // The choice of a payment kind and a day, then "Изход".
              headless::choose(*f.PAYCombo, 1);
              set_dates(f, "1.3.2024", "05.03.2024");
              headless::click(*f.CancelBtn);
            }),
            0);
  EXPECT_EQ(ReportPeriod.FromDate, "01.03.2024");
  EXPECT_EQ(ReportPeriod.ToDate, "05.03.2024");
  EXPECT_EQ(ReportPeriod.Day1, 1);
  EXPECT_EQ(ReportPeriod.Month2, 3);
  EXPECT_EQ(ReportPeriod.PaymentFilter, "КАРТА"_cp);
  // The next showing keeps the period and starts again with every kind.
  menu([](TMenuSellDlg& f) {
    EXPECT_EQ(f.LEDat1->Text(), "01.03.2024");
    EXPECT_EQ(f.PAYCombo->Text(), "ВСИЧКИ"_cp);
    type_key(f, '*');
  });
}

TEST_F(OperatorReportsTest, TheDayButtonsSetThePeriodAndLeaveTheMenuOpen) {
  menu([](TMenuSellDlg& f) {
    headless::choose(*f.PAYCombo, 1);
    set_dates(f, "01.01.2024", "02.01.2024");
    headless::click(*f.MonthBtn);
    EXPECT_EQ(f.ModalResult, ui::mrNone);
    EXPECT_EQ(f.LEDat1->Text(), "01.03.2024");
    EXPECT_EQ(f.LEDat2->Text(), "31.03.2024");
    headless::click(*f.DayBtn);
    EXPECT_EQ(f.ModalResult, ui::mrNone);
    EXPECT_EQ(f.LEDat1->Text(), "15.03.2024");
    EXPECT_EQ(f.LEDat2->Text(), "15.03.2024");
    EXPECT_EQ(f.PAYCombo->Text(), "КАРТА"_cp);
    headless::click(*f.CancelBtn);
  });
}

// The up-downs move the day within its month; the month never changes.
TEST_F(OperatorReportsTest, TheUpDownsMoveTheDayWithinItsMonth) {
  struct Case {
    const char* date;
    int direction;
    const char* after;
  };
  const std::vector<Case> cases = {{"31.01.2024", +1, "31.01.2024"}, {"01.03.2024", -1, "01.03.2024"},
                                   {"28.02.2024", +1, "29.02.2024"}, {"28.02.2023", +1, "28.02.2023"},
                                   {"5.3.2024", -1, "04.03.2024"},   {"no date", +1, "no date"}};
  menu([&cases](TMenuSellDlg& f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.date);
      set_dates(f, c.date, c.date);
      // Up is the upper half of the control.
      headless::mouse_down(*f.UpDown1, ui::TMouseButton::mbLeft, 0, 5, c.direction > 0 ? 2 : f.UpDown1->Height - 2);
      EXPECT_EQ(f.LEDat1->Text(), c.after);
      EXPECT_EQ(f.LEDat2->Text(), c.date);
      f.UpDown1ChangingEx(f.UpDown2, c.direction);
      EXPECT_EQ(f.LEDat2->Text(), c.after);
      EXPECT_GE(f.UpDown2->Position, 0);
      EXPECT_LE(f.UpDown2->Position, 32);
    }
    headless::click(*f.CancelBtn);
  });
}

// The register reports take only a period: two dates, the second not before
// the first.
TEST_F(OperatorReportsTest, TheRegisterReportsTakeOnlyAValidPeriod) {
  struct Case {
    const char* d1;
    const char* d2;
    bool period;
  };
  const std::vector<Case> cases = {
      {"01.03.2024", "31.03.2024", true}, {"15.03.2024", "15.03.2024", true}, {"1.3.2024", "15.03.2024", true},
      {"16.03.2024", "15.03.2024", false}, {"1.3.2024", "28.2.2024", false}, {"29.02.2023", "01.03.2023", false},
      {"01.03.2024", "31.04.2024", false}, {"01.03.1899", "01.03.2024", false}, {"", "", false},
      {"01.03.2024", "x", false}};
  menu([&cases](TMenuSellDlg& f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.d1) + " " + c.d2);
      set_dates(f, c.d1, c.d2);
      for (ui::Button* b : {f.FReportShort, f.FRepF1, f.FRepStorno, f.FRepAnul, f.FRepStock, f.ByNameBtn,
                            f.ByQuanBtn, f.BySumBtn, f.ByCodeBtn, f.FReportInv})
        EXPECT_EQ(b->Enabled, c.period) << platform::cp1251_to_utf8(b->Caption);
      // The device's reports do not depend on the period fields.
      EXPECT_TRUE(f.ReportZeroBtn->Enabled);
    }
    headless::click(*f.CancelBtn);
  });
}

TEST_F(OperatorReportsTest, EachButtonClosesTheMenuWithItsCode) {
  struct Case {
    ui::Button* TMenuSellDlg::*button;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {&TMenuSellDlg::FReportShort, 1},  {&TMenuSellDlg::FRepStock, 21},  {&TMenuSellDlg::FRepStorno, 4},
      {&TMenuSellDlg::FRepAnul, 5},      {&TMenuSellDlg::ByNameBtn, 501}, {&TMenuSellDlg::ByQuanBtn, 502},
      {&TMenuSellDlg::BySumBtn, 503},    {&TMenuSellDlg::ByCodeBtn, 504}, {&TMenuSellDlg::FRepF1, 11},
      {&TMenuSellDlg::FReportInv, 601},  {&TMenuSellDlg::ReportZeroBtn, 1000},
      {&TMenuSellDlg::ReportDocBtn, 1002}, {&TMenuSellDlg::ReportMonthBtn, 1002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(menu([&c](TMenuSellDlg& f) { headless::click(*(f.*c.button)); }), c.code);
  }
}

// The device's period report refuses what is no date, and a period that ends
// before it begins, naming the date; the menu closes all the same.
TEST_F(OperatorReportsTest, TheDevicePeriodReportNamesAWrongDate) {
  struct Case {
    const char* d1;
    const char* d2;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {{"32.01.2024", "31.03.2024", {"Невалидна дата 32.01.2024"_cp}},
                                   {"01.03.2024", "", {"Невалидна дата "_cp}},
                                   {"x", "1.13.2024", {"Невалидна дата x"_cp, "Невалидна дата 1.13.2024"_cp}},
                                   {"02.03.2024", "01.03.2024", {"Невалидна дата 01.03.2024"_cp}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.d1) + " " + c.d2);
    EXPECT_EQ(menu([&c](TMenuSellDlg& f) {
                set_dates(f, c.d1, c.d2);
                for (const std::string& m : c.messages) headless::expect_message(m);
                headless::click(*f.ReportMonthBtn);
              }),
              1002);
    EXPECT_EQ(headless::shown_messages(), c.messages);
    headless::clear_shown_dialogs();
  }
}

// "2" and "6" move to the next button, "4" and "8" to the previous one,
// passing over labels, fields and hidden or disabled buttons and wrapping
// around; "*" closes the menu.
TEST_F(OperatorReportsTest, TheNumberKeysMoveBetweenTheButtons) {
  EXPECT_EQ(menu([](TMenuSellDlg& f) {
              type_key(f, '6');
              EXPECT_EQ(f.ActiveControl(), f.FRepF1);
              type_key(f, '2');
              EXPECT_EQ(f.ActiveControl(), f.DayBtn);
              type_key(f, '8');
              type_key(f, '4');
              EXPECT_EQ(f.ActiveControl(), f.FReportShort);
              type_key(f, '4');
              EXPECT_EQ(f.ActiveControl(), f.CancelBtn);
              type_key(f, '6');
              EXPECT_EQ(f.ActiveControl(), f.FReportShort);
              // A date field keeps the digits typed into it.
              headless::focus(*f.LEDat1);
              f.LEDat1->SetText("");
              type_key(f, '4');
              EXPECT_EQ(f.LEDat1->Text(), "4");
              EXPECT_EQ(f.ActiveControl(), f.LEDat1);
              // The period is no longer one: the register buttons are passed over.
              headless::focus(*f.ReportMonthBtn);
              type_key(f, '4');
              EXPECT_EQ(f.ActiveControl(), f.ReportZeroBtn);
              type_key(f, '4');
              EXPECT_EQ(f.ActiveControl(), f.MonthBtn);
              type_key(f, '*');
            }),
            0);
}

TEST_F(OperatorReportsTest, TheDaysFieldSetsHowFarReceiptListsReachBack) {
  menu([](TMenuSellDlg& f) {
    f.LEChecks->user_changed_text("12x");
    EXPECT_EQ(data::ReceiptDaysBack, 12);
    f.LEChecks->user_changed_text("");
    EXPECT_EQ(data::ReceiptDaysBack, 0);
    EXPECT_EQ(f.DaysReasonLabel->Caption, "");
    // More days than the operator's screen state keeps are refused, saying so.
    for (const char* refused : {"370", "99999", "9999999999"}) {
      SCOPED_TRACE(refused);
      f.LEChecks->user_changed_text("30");
      f.LEChecks->user_changed_text(refused);
      EXPECT_EQ(data::ReceiptDaysBack, 30);
      EXPECT_EQ(f.LEChecks->Text(), "30");
      EXPECT_EQ(f.DaysReasonLabel->Caption, "Бонове отпреди най-много 369 дни"_cp);
    }
    f.LEChecks->user_changed_text("369");
    EXPECT_EQ(data::ReceiptDaysBack, 369);
    EXPECT_EQ(f.DaysReasonLabel->Caption, "");
    headless::click(*f.CancelBtn);
  });
}

TEST_F(OperatorReportsTest, TheTdKeyLeavesOnlyTheDeviceReports) {
  CommandLineTD = 1;
  menu([](TMenuSellDlg& f) {
    for (ui::Control* c : f.Controls()) {
      auto* b = dynamic_cast<ui::Button*>(c);
      if (!b) continue;
      const bool device = b->Parent() == f.PReportBox || b == f.CancelBtn;
      EXPECT_EQ(b->Showing(), device) << platform::cp1251_to_utf8(b->Caption);
    }
    headless::click(*f.CancelBtn);
  });
}

// ---- The register reports of a generated register set ----

class GeneratedReportsTest : public OperatorReportsTest {
 protected:
  void SetUp() override {
    OperatorReportsTest::SetUp();
    generate(3);
    data::ReportOperatorFilter = "0002";
    SetReportPeriod("10.01.2024", "10.01.2024");
    ReportPeriod.PaymentFilter = "ВСИЧКИ"_cp;
  }
  void TearDown() override {
    data::ReportOperatorFilter.clear();
    OperatorReportsTest::TearDown();
  }

  // The sales of the day by operator 2 in the sales register: sale number and
  // amount due.
  static std::map<std::string, double> day_sales() {
    std::map<std::string, double> sales;
    for (const auto& row : disk_table_rows(data::RegisterFileName("2401", 1)))
      if (ReportDateKey(row[3]) == ReportDateKey("10.01.2024") && row[0].substr(9, 4) == "0002")
        sales[row[1]] = data::NumberOrZero(row[10]);
    return sales;
  }

  // The lines of the viewer for the report of code, with the files it leaves.
  static std::vector<std::string> shown_lines(int32_t code) {
    std::vector<std::string> lines;
    headless::expect_form("TtilkwReportFrm", [&lines](ui::Form& form) {
      auto& f = dynamic_cast<documents::TtilkwReportFrm&>(form);
      lines = f.rBox->Items.items();
      headless::click(*f.CancelBtn);
    });
    EXPECT_TRUE(run([code] { ShowRegisterReport(code); }));
    headless::verify_script_done();
    return lines;
  }

  // The data lines: between the "=" line under the heading and the closing
  // "=" line.
  static std::vector<std::string> data_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : lines) {
      const bool rule = !line.empty() && line.find_first_not_of('=') == std::string::npos;
      if (rule && in) break;
      if (in) out.push_back(line);
      if (rule) in = true;
    }
    return out;
  }
};

TEST_F(GeneratedReportsTest, TheReceiptListShowsTheOperatorsReceiptsOfTheDay) {
  const std::map<std::string, double> expected = day_sales();
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> lines = shown_lines(1);
  std::map<std::string, double> shown;
  for (const std::string& line : data_lines(lines))
    shown[data::NthWord(line, 1)] = data::NumberOrZero(line.substr(33, 14));
  EXPECT_EQ(shown, expected);
  EXPECT_NE(lines[0].find("0002"), std::string::npos);
  EXPECT_EQ(data::TrimStr(lines.back()).rfind(data::IntToStrS(static_cast<int64_t>(expected.size())) + " ", 0), 0u);
  // Nothing of the report is left.
  EXPECT_TRUE(report_files().empty());
}

// The goods sold by code: one line per stock code with the quantity and the
// value summed over the day's sold positions of the operator's sales.
TEST_F(GeneratedReportsTest, TheGoodsByCodeSumTheDaysSoldPositions) {
  const std::map<std::string, double> sales = day_sales();
  std::map<std::string, std::pair<double, double>> expected;
  for (const auto& row : disk_table_rows(data::RegisterFileName("2401", 3)))
    if (sales.count(row[1])) {
      expected[row[2]].first += data::NumberOrZero(row[4]);
      expected[row[2]].second += data::NumberOrZero(row[9]);
    }
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> lines = shown_lines(504);
  std::map<std::string, std::pair<double, double>> shown;
  std::vector<std::string> codes;
  for (const std::string& line : data_lines(lines)) {
    codes.push_back(data::NthWord(line, 1));
    // code (6), name (43), quantity, value, unit price.
    const std::string rest = line.substr(std::min<std::size_t>(line.size(), 49));
    shown[codes.back()] = {data::NumberOrZero(data::NthWord(rest, 1)), data::NumberOrZero(data::NthWord(rest, 2))};
  }
  ASSERT_EQ(shown.size(), expected.size());
  for (const auto& [code, sums] : expected) {
    SCOPED_TRACE(code);
    EXPECT_NEAR(shown[code].first, sums.first, 1e-6);
    EXPECT_NEAR(shown[code].second, sums.second, 0.005);
  }
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_FALSE(platform::file_exists(mainwindow::TempTable2Path));
  EXPECT_FALSE(data::TableExists(data::ReportTableFile(21)));
  EXPECT_FALSE(platform::file_exists(kReportTextFile));
}

// An empty day shows no goods report at all.
TEST_F(GeneratedReportsTest, AnEmptyDayShowsNoGoodsReport) {
  SetReportPeriod("10.05.2024", "10.05.2024");
  EXPECT_TRUE(run([] { ShowRegisterReport(501); }));
  EXPECT_TRUE(headless::shown_dialogs().empty());
  EXPECT_FALSE(platform::file_exists(kReportTextFile));
}

}  // namespace
}  // namespace orvel::admin::testing
