// The DATECS-style families' device commands other than receipt lines,
// through the operation set against the simulated device, over a serial line
// and TCP: cash in and out, the day's sums and the daily and period reports,
// the duplicate, the display, the clock, tax groups, operators, document
// numbers, the open receipt, identification, revenue-agency data,
// departments, the network settings and FP-2000's last error. Each test checks
// what the program parsed and what the device did.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/lookups.h"
#include "data/settings.h"
#include "device/operations.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "device/service_commands.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/sim_util.h"
#include "support/simulator_fixture.h"

namespace orvel::device {
namespace {

using simulator::DeviceState;
using simulator::Transport;


class DatecsDeviceTest : public SimulatorTest {
 protected:
  bool fp2000() const { return family_ == "DATECS FP-2000"; }
  bool dp150() const { return family_ == "DATECS DP-150"; }
  bool daisy() const { return family_ == "DAISY"; }
  bool eltrade() const { return family_ == "ELTRADE"; }

  // A whole cash receipt through the operation set.
  struct Line {
    std::string name, group;
    double price, quantity;
  };
  void cash_receipt(const std::vector<Line>& lines, double paid) {
    open_receipt();
    for (const Line& l : lines) sell(l.name, "", l.group, l.price, l.quantity, "", "", 0);
    char status = '\0';
    double remaining = 0;
    maketotal("", "", "", paid, status, remaining);
    int32_t receipt = 0, second = 0;
    closefiscalcheck(receipt, second);
    ASSERT_FALSE(generalerror());
  }

  // Changes the device's state before the commands of a test.
  template <class F>
  void with_state(F change) {
    DeviceState s = sim_.state();
    change(s);
    sim_.set_state(s);
  }

  // A refused command: the general-error status reaches generalerror on every
  // family; FP-2000, asked its last error right after, also keeps the device's
  // text in LastDeviceReply (the clean status of that answer hides nothing).
  void expect_refused_with_follow_up() {
    EXPECT_TRUE(generalerror());
    if (fp2000()) {
      EXPECT_EQ(LastDeviceReply.rfind("ERR ", 0), 0u) << LastDeviceReply;
    }
  }
};

// ---- Cash ----

TEST_P(DatecsDeviceTest, CashInAndOutMoveTheDrawerAndReadBack) {
  begin();
  std::string reply;
  cachinput(reply, 20);
  EXPECT_EQ(reply.substr(0, 2), "P,");
  EXPECT_DOUBLE_EQ(DeviceAmount, 20.00);
  cachinput(reply, -5.50);
  EXPECT_DOUBLE_EQ(DeviceAmount, 14.50);
  EXPECT_EQ(DocNumber, 2);  // each movement printed a document
  cachinput(reply, 0);
  EXPECT_DOUBLE_EQ(DeviceAmount, 14.50);
  EXPECT_FALSE(generalerror());

  // More out than the drawer holds: refused, nothing moves; the reply is no
  // "P" (FP-2000 gives the device's error text, the others nothing).
  DeviceAmount = -1;
  cachinput(reply, -100);
  EXPECT_NE(reply.substr(0, 1), "P");
  if (fp2000()) {
    EXPECT_EQ(reply, "ERR 46 NOT ENOUGH CASH");
  } else {
    EXPECT_EQ(reply, "");
  }
  // The refusal stays visible after the document-number query that follows.
  EXPECT_TRUE(generalerror());
  EXPECT_DOUBLE_EQ(DeviceAmount, -1);
  donefp();

  const DeviceState s = sim_.state();
  EXPECT_EQ(s.cash, 1450);
  EXPECT_EQ(s.cash_in, 2000);
  EXPECT_EQ(s.cash_out, 550);
  EXPECT_EQ(s.tape, (std::vector<std::string>{"CASH IN 20.00", "CASH OUT 5.50"}));

  // The report viewer's cash figure, in its own bracket (FP-2000 reads it from
  // the revenue-agency data, the others from the cash command).
  std::string text;
  FPReadCashAmount(text);
  EXPECT_EQ(text, "14.5");
}

TEST_P(DatecsDeviceTest, CashMovementIsRefusedWhileAReceiptIsOpen) {
  begin();
  open_receipt();
  std::string reply;
  DeviceAmount = -1;
  cachinput(reply, 10);
  EXPECT_NE(reply.substr(0, 1), "P");
  EXPECT_TRUE(generalerror());
  EXPECT_DOUBLE_EQ(DeviceAmount, -1);
  EXPECT_EQ(sim_.state().cash_in, 0);
  donefp();
}

// ---- The day: sums by payment kind, closure, X report ----

TEST_P(DatecsDeviceTest, DayOfReceiptsIsSummedClosedAndCleared) {
  begin();
  cash_receipt({{"Хляб"_cp, "А"_cp, 1.20, 2}, {"Мляко"_cp, "Б"_cp, 2.50, 1}}, 10.00);
  cash_receipt({{"Сирене"_cp, "А"_cp, 7.30, 0.5}}, 3.65);
  std::string reply;
  FPReadTaxSums(reply);
  EXPECT_FALSE(generalerror());
  EXPECT_DOUBLE_EQ(DeviceSums[0], 8.55);  // cash, the change given back
  for (int i = 1; i < 8; ++i) EXPECT_EQ(DeviceSums[static_cast<size_t>(i)], 0) << i;

  DeviceSums[0] = -1;
  std::string text;
  dailyreport('0', 1, text);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(reply_field(text, 1, ','), "1");  // the first closure
  if (daisy())
    EXPECT_EQ(DeviceSums[0], -1);  // the program reads no total from DAISY
  else
    EXPECT_DOUBLE_EQ(DeviceSums[0], 8.55);

  FPReadTaxSums(reply);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DeviceSums[static_cast<size_t>(i)], 0) << i;
  donefp();

  const DeviceState s = sim_.state();
  EXPECT_EQ(s.tape.back(), "Z REPORT 1 8.55");
  EXPECT_EQ(s.daily_closures, 1);
  EXPECT_TRUE(s.day_sums.empty());
  EXPECT_TRUE(s.day_payments.empty());
  EXPECT_EQ(s.cash, 855);  // the drawer keeps its cash
}

// Each payment kind lands in the field the program shows under its label
// (cash, credit, card, cheque): the letters as each family's total command
// sends them.
TEST_P(DatecsDeviceTest, SumsByPaymentKindFillTheirFields) {
  const char card = family_ == "DATECS FP-2000" ? 'D' : eltrade() ? 'L' : 'C';
  const char credit = eltrade() ? 'M' : 'N';
  with_state([&](DeviceState& s) {
    s.day_payments = {{'P', 1050}, {credit, 200}, {card, 3099}};
  });
  begin();
  std::string reply;
  FPReadTaxSums(reply);
  donefp();
  EXPECT_DOUBLE_EQ(DeviceSums[0], 10.50);
  EXPECT_DOUBLE_EQ(DeviceSums[1], 2.00);
  EXPECT_DOUBLE_EQ(DeviceSums[2], 30.99);
  EXPECT_DOUBLE_EQ(DeviceSums[3], 0);
}

// The options of the daily report (for DAISY the program always sends the
// printed closure "0").
TEST_P(DatecsDeviceTest, ReportsWithAndWithoutClosure) {
  struct ReportCase {
    char kind;
    uint8_t print;
    bool closure;
    std::string tape;  // the last tape line, "" when nothing is printed
  };
  const std::vector<ReportCase> cases = {
      {'2', 1, false, "X REPORT 1 12.50"},
      {'3', 0, false, ""},
      {'0', 0, true, ""},
      {'0', 1, true, "Z REPORT 1 12.50"},
  };
  for (const ReportCase& rc : cases) {
    if (daisy() && (rc.kind != '0' || !rc.print)) continue;
    SCOPED_TRACE(std::string(1, rc.kind) + (rc.print ? "" : "N"));
    with_state([](DeviceState& s) {
      s.day_sums = {{0xC0, 1000}, {0xC1, 250}};
      s.day_payments = {{'P', 1250}};
      s.daily_closures = 0;
      s.x_reports = 0;
      s.tape.clear();
    });
    begin();
    DeviceSums[0] = -1;
    std::string text;
    dailyreport(rc.kind, rc.print, text);
    EXPECT_FALSE(generalerror());
    if (!daisy()) {
      EXPECT_DOUBLE_EQ(DeviceSums[0], 12.50);
    }
    donefp();
    const DeviceState s = sim_.state();
    EXPECT_EQ(s.tape.empty() ? "" : s.tape.back(), rc.tape);
    EXPECT_EQ(s.daily_closures, rc.closure ? 1 : 0);
    EXPECT_EQ(s.x_reports, rc.closure ? 0 : 1);
    EXPECT_EQ(s.day_sums.empty(), rc.closure);
    EXPECT_EQ(s.day_payments.empty(), rc.closure);
  }
}

TEST_P(DatecsDeviceTest, ClosureIsRefusedWhileAReceiptIsOpen) {
  begin();
  open_receipt();
  std::string text;
  dailyreport('0', 1, text);
  EXPECT_TRUE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().daily_closures, 0);
}

// ---- Period report, duplicate, display ----

TEST_P(DatecsDeviceTest, PeriodReportChecksItsDates) {
  struct PeriodCase {
    std::string from, to;
    std::string tape;  // "" when refused
  };
  const std::vector<PeriodCase> cases = {
      {"010126", "311226", "PERIOD 010126 311226"},
      {"290224", "", "PERIOD 290224"},  // a leap day, no end date
      {"290225", "", ""},               // no such day
      {"320126", "311226", ""},
      {"010126", "011326", ""},
      {"311226", "010126", ""},  // the end before the start
  };
  begin();
  for (const PeriodCase& pc : cases) {
    SCOPED_TRACE(pc.from + "," + pc.to);
    LastDeviceReply.clear();
    const size_t printed = sim_.state().tape.size();
    sumsbyperiod(pc.from, pc.to);
    const DeviceState s = sim_.state();
    if (pc.tape.empty()) {
      EXPECT_EQ(s.tape.size(), printed);
      expect_refused_with_follow_up();
    } else {
      EXPECT_FALSE(generalerror());
      ASSERT_EQ(s.tape.size(), printed + 1);
      EXPECT_EQ(s.tape.back(), pc.tape);
    }
  }
  donefp();
}

TEST_P(DatecsDeviceTest, DuplicateNeedsAnEarlierReceipt) {
  begin();
  LastDeviceReply.clear();
  printdouble("1");
  expect_refused_with_follow_up();
  EXPECT_TRUE(sim_.state().tape.empty());
  cash_receipt({{"Хляб"_cp, "А"_cp, 1.20, 1}}, 1.20);
  printdouble("1");
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().tape.back(), "DUPLICATE");
}

TEST_P(DatecsDeviceTest, DisplayShowsBothLines) {
  begin();
  displaytext(1, "ХЛЯБ 1.20"_cp);
  displaytext(2, "ОБЩО 12.50 и още дълъг текст"_cp);
  EXPECT_FALSE(generalerror());
  donefp();
  const DeviceState s = sim_.state();
  // DP-150's first line is its display-clearing command: the text is not sent.
  const std::string first = dp150() ? "" : "ХЛЯБ 1.20"_cp;
  const std::string second = "ОБЩО 12.50 и още дъл"_cp;  // cut to the display's 20 characters
  EXPECT_EQ(s.display[0], first);
  EXPECT_EQ(s.display[1], second);
  EXPECT_EQ(s.tape, (std::vector<std::string>{dp150() ? "DISPLAY CLEAR" : "DISPLAY 1 " + first, "DISPLAY 2 " + second}));
}

// ---- Clock ----

TEST_P(DatecsDeviceTest, ClockIsSetAndReadBack) {
  begin();
  setdate("05-03-26 14:07:09");
  EXPECT_FALSE(generalerror());
  std::string read;
  getdate(read);
  EXPECT_EQ(read, "05-03-26 14:07:09");
  EXPECT_EQ(DeviceDateReply, "05-03-26 14:07:09");

  const std::vector<std::string> malformed = {"05.03.2026 14:07:09", "32-01-26 10:00:00", "29-02-25 10:00:00",
                                              "05-03-26 24:00:00", "05-03-26 14:07:9", ""};
  for (const std::string& text : malformed) {
    SCOPED_TRACE(text);
    setdate(text);
    EXPECT_TRUE(generalerror());
    getdate(read);
    EXPECT_EQ(read, "05-03-26 14:07:09");
  }
  donefp();
}

// ---- Tax groups ----

TEST_P(DatecsDeviceTest, TaxGroupsBecomeTheProgramsRates) {
  const std::vector<std::string> rates = {"20.00", "9.00", "0.00", "5.00", "0.00", "0.00", "0.00", "12.00"};
  with_state([&](DeviceState& s) { s.vat_rates = rates; });
  begin();
  std::string reply;
  readtxgroups(reply);
  EXPECT_FALSE(generalerror());
  donefp();
  for (size_t i = 0; i < rates.size(); ++i) EXPECT_EQ(data::TaxGroupRates[i], rates[i]) << i;
}

// ---- Operators ----

TEST_P(DatecsDeviceTest, OperatorNameIsSetAndReadBack) {
  begin();
  std::string reply;
  getopinfo(1, reply);
  EXPECT_FALSE(generalerror());
  if (eltrade()) {
    EXPECT_EQ(reply, "");  // the program does not ask ELTRADE
  } else {
    EXPECT_EQ(reply_field(reply.substr(0, reply.find('\t')), 6, ','), "ОПЕРАТОР 1"_cp);
    if (daisy()) {  // the operator's rights
      EXPECT_EQ(reply.substr(reply.find('\t') + 1), "1,1,1");
    }
  }

  // ELTRADE gets the password filled to four digits, DP-150 the operator
  // number as the password and a name of capital letters only.
  setopname(1, eltrade() ? "0" : "0000", "Петя 5"_cp);
  EXPECT_EQ(LastDeviceReply, "");
  EXPECT_FALSE(generalerror());
  const std::string stored = dp150() ? "ПЕТЯ"_cp : "Петя 5"_cp;
  EXPECT_EQ(sim_.state().operators.at(1).name, stored);
  if (eltrade()) {
    EXPECT_EQ(DeviceOperatorName, "Петя 5"_cp);
  }
  if (!eltrade()) {
    getopinfo(1, reply);
    EXPECT_EQ(reply_field(reply.substr(0, reply.find('\t')), 6, ','), stored);
  }
  donefp();
}

TEST_P(DatecsDeviceTest, OperatorNameIsRefusedByTheDevicesRules) {
  begin();
  if (dp150()) {
    setopname(1, "0000", "12345"_cp);  // nothing of it is a capital letter
  } else {
    setopname(1, "9999", "Петя"_cp);  // not the operator's password
  }
  expect_refused_with_follow_up();
  donefp();
  EXPECT_EQ(sim_.state().operators.at(1).name, "ОПЕРАТОР 1"_cp);
}

// Only DAISY sets passwords.
using DaisyDeviceTest = DatecsDeviceTest;
TEST_P(DaisyDeviceTest, PasswordNeedsTheOldOne) {
  begin();
  setoppassword(2, "1111", "1234");
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(sim_.state().operators.at(2).password, "0000");
  setoppassword(2, "0000", "1234");
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(sim_.state().operators.at(2).password, "1234");
  donefp();
}

// ---- Document numbers, the open receipt, identification ----

TEST_P(DatecsDeviceTest, LastDocumentNumberFollowsTheDevice) {
  with_state([](DeviceState& s) { s.document_number = 41; });
  begin();
  EXPECT_EQ(getlastdocno(), 41);
  cash_receipt({{"Хляб"_cp, "А"_cp, 1.20, 1}}, 1.20);
  EXPECT_EQ(getlastdocno(), 42);
  donefp();
}

TEST_P(DatecsDeviceTest, OpenReceiptIsReportedAsTheProgramReadsIt) {
  with_state([](DeviceState& s) { s.document_number = 9; });
  begin();
  std::string reply;
  getcurrentcheckinfo(reply);
  EXPECT_EQ(CurrentCheckValue, 10);  // the number of the next document

  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0);
  sell("Мляко"_cp, "", "Б"_cp, 2.50, 1, "", "", 0);
  getcurrentcheckinfo(reply);
  EXPECT_FALSE(generalerror());
  double amount = 0;
  int32_t number = 0;
  data::DefaultTaxGroup = "Б"_cp;
  ParseDatecsReceiptInfo(reply, amount, number);
  EXPECT_DOUBLE_EQ(amount, 2.50);
  EXPECT_EQ(number, 11);
  EXPECT_EQ(CurrentCheckValue, 11);

  // The recovery's view of the open receipt: the amount still to pay, in
  // stotinki (DAISY: the amount as a decimal and the rest as a whole number).
  getfiscaltransaction(reply);
  EXPECT_FALSE(generalerror());
  double total = 0, paid = 0;
  ASSERT_TRUE(simulator::read_whole_number(reply_field(reply, 3, ','), total)) << reply;
  ASSERT_TRUE(simulator::read_whole_number(reply_field(reply, 4, ','), paid)) << reply;
  const double rest = daisy() ? std::round(total * 100 - paid) : std::round(total - paid);
  EXPECT_EQ(rest, 490);
  if (daisy()) {
    EXPECT_EQ(reply_field(reply, 5, ','), "490");
  }
  donefp();
}

TEST_P(DatecsDeviceTest, DiagnosticNumbersReachTheProgram) {
  with_state([](DeviceState& s) {
    s.serial_number = "DT654321";
    s.fiscal_memory_number = "02654321";
  });
  begin();
  getdisgnosticinfo(1);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(data::FDSerial, "DT654321");
  EXPECT_EQ(FiscalMemoryNumber, "02654321");
}

TEST_P(DatecsDeviceTest, RevenueAgencyDataIsParsed) {
  with_state([](DeviceState& s) {
    s.clock = "05-03-26 14:07:09";
    s.fiscal_receipt_number = 17;
    s.document_number = 40;
    s.cash = 12345;
  });
  begin();
  std::string text = "1";
  readnapdata(text);
  std::string cash = "4";
  DeviceAmount = -1;
  readnapdata(cash);
  EXPECT_FALSE(generalerror());
  donefp();
  if (eltrade()) {  // the program does not ask ELTRADE
    EXPECT_EQ(text, "");
    EXPECT_DOUBLE_EQ(DeviceAmount, 0);
    return;
  }
  EXPECT_EQ(DeviceDateReply, "05-03-26 14:07:09");
  EXPECT_EQ(FiscalReceiptCounter, 17);
  EXPECT_EQ(DocNumber, 40);
  EXPECT_DOUBLE_EQ(DeviceAmount, 123.45);
}

// ---- Network settings ----

TEST_P(DatecsDeviceTest, NetworkSettingsAreReadAndSet) {
  begin();
  std::string settings;
  getnetworkstate(settings);
  EXPECT_EQ(settings, "192.168.0.100,255.255.255.0,4999,192.168.0.1");
  const std::string wanted = "10.0.0.5,255.255.0.0,5000,10.0.0.1";
  std::string reply;
  setnetworkstate(wanted, reply);
  EXPECT_FALSE(generalerror());
  getnetworkstate(settings);
  EXPECT_EQ(settings, wanted);

  const std::vector<std::string> malformed = {"10.0.0.5,255.255.0.0,5000", "10.0.0.256,255.255.0.0,5000,10.0.0.1",
                                              "10.0.0.5,255.255.0.0,0,10.0.0.1", "10.0.5,255.255.0.0,5000,10.0.0.1",
                                              "10.0.0.5,255.255.0.0,70000,10.0.0.1"};
  for (const std::string& text : malformed) {
    SCOPED_TRACE(text);
    setnetworkstate(text, reply);
    EXPECT_TRUE(generalerror());
  }
  donefp();
  EXPECT_EQ(sim_.state().network, wanted);
}

// ---- Departments and the department report ----

class DatecsDepartmentTest : public DatecsDeviceTest {
 protected:
  bool keeps_departments() const { return daisy() || fp2000(); }
  void SetUp() override {
    DatecsDeviceTest::SetUp();
    with_state([](DeviceState& s) {
      s.departments = {{1, "ХЛЯБ"_cp, 0xC0, 120, 360}, {2, "МЛЯКО"_cp, 0xC1, 250, 500}};
      s.day_sums = {{0xC0, 360}, {0xC1, 500}};
    });
  }
};

TEST_P(DatecsDepartmentTest, DepartmentsAreRead) {
  begin();
  const int ran = sim_.state().commands_run;
  std::string list;
  FPReadDepartments(list);
  EXPECT_FALSE(generalerror());
  donefp();
  if (!keeps_departments()) {
    EXPECT_EQ(data::FiscalMemoryRecordCount, 0);
    EXPECT_EQ(sim_.state().commands_run, ran);  // nothing was asked
    return;
  }
  ASSERT_EQ(data::FiscalMemoryRecordCount, 2);
  const std::string names[] = {"ХЛЯБ"_cp, "МЛЯКО"_cp};
  const char groups[] = {static_cast<char>(0xC0), static_cast<char>(0xC1)};
  const double sums[] = {3.60, 5.00};
  for (int i = 0; i < 2; ++i) {
    const data::DepartmentRec& rec = data::DepartmentRecords[static_cast<size_t>(i + 1)];
    EXPECT_EQ(rec.Number, i + 1);
    EXPECT_EQ(rec.Name, names[i]);
    EXPECT_EQ(rec.Flag, groups[i]);
    EXPECT_DOUBLE_EQ(rec.Amount, sums[i]);
  }
}

// The department report is DAISY's only, and only once its departments were
// read; everywhere else nothing is sent (the option would close the day).
TEST_P(DatecsDepartmentTest, DepartmentReportIsNeverAClosure) {
  begin();
  const int ran = sim_.state().commands_run;
  platform::ui::headless::expect_message(daisy() ? no_departments_read_text() : no_department_report_text());
  std::string text = "9";
  dailyreport('0', 1, text);
  EXPECT_EQ(sim_.state().commands_run, ran);
  if (daisy()) {
    std::string list;
    FPReadDepartments(list);
    text = "9";
    dailyreport('0', 1, text);
    EXPECT_FALSE(generalerror());
    const DeviceState s = sim_.state();
    EXPECT_EQ(s.tape, (std::vector<std::string>{"DEPARTMENT REPORT 8.60", "DEPARTMENT 1 " + "ХЛЯБ"_cp + " 3.60",
                                                "DEPARTMENT 2 " + "МЛЯКО"_cp + " 5.00"}));
  }
  donefp();
  const DeviceState s = sim_.state();
  EXPECT_EQ(s.daily_closures, 0);
  EXPECT_EQ(s.day_sums.size(), 2u);
  EXPECT_EQ(s.departments[0].day_sum, 360);
}

// ---- FP-2000's last error ----

// Only FP-2000 keeps a last error.
using Fp2000DeviceTest = DatecsDeviceTest;
TEST_P(Fp2000DeviceTest, LastErrorIsReadAndCleared) {
  begin();
  setdate("not a date");
  EXPECT_TRUE(generalerror());
  std::string text;
  getlasterror(text);
  EXPECT_EQ(text, "ERR 3D CLOCK");
  EXPECT_EQ(LastDeviceReply, "ERR 3D CLOCK");
  clearlasterror(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(LastDeviceReply, "");
  EXPECT_EQ(sim_.state().last_error, "");
  // A command that runs leaves no error behind.
  setdate("bad");
  setdate("05-03-26 14:07:09");
  getlasterror(text);
  EXPECT_EQ(text, "");
  donefp();
}

INSTANTIATE_TEST_SUITE_P(Families, DatecsDeviceTest, ::testing::ValuesIn(simulator_cases(datecs_style_families())),
                         simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Families, DatecsDepartmentTest,
                         ::testing::ValuesIn(simulator_cases(datecs_style_families())), simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Daisy, DaisyDeviceTest, ::testing::ValuesIn(simulator_cases({"DAISY"})),
                         simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Fp2000, Fp2000DeviceTest, ::testing::ValuesIn(simulator_cases({"DATECS FP-2000"})),
                         simulator_case_name);

}  // namespace
}  // namespace orvel::device
