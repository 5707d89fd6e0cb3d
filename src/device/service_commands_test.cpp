/*
 * Runs the service routines of each family against a scripted device and compares the commands
 * sent, with their data and order, with the expected list. A test puts answers into replies by
 * command code, or makes a command fail through refused or statuses, then connects a family and
 * calls its routines. Results also show in shared globals: DocNumber, the TREMOL flags and the
 * reply time-out, which has to be back at its old value after a long command. Tests that go
 * through several families on one connection compare only what was sent since the case began.
 */
#include "device/service_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/lookups.h"
#include "data/settings.h"
#include "support/command_test_fixture.h"
#include "device/families.h"
#include "device/receipt_commands.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::device {
namespace {

using testing_device::CommandFixture;
using testing_device::Sent;
namespace headless = platform::ui::headless;

class ServiceCommandsTest : public CommandFixture {
 protected:
  // TREMOL commands that open a service receipt or move cash start with the operator code and
  // password, hence the "1;0000" in the expected data.
  void SetUp() override {
    DeviceOperatorCodeText = "1";
    DeviceOperatorPassword = "0000";
    data::DefaultTaxGroup = "Б"_cp;
  }
};

TEST_F(ServiceCommandsTest, TremolServiceReceipt) {
  // Only the last of the twenty fields is needed here, so letters can stand in the others; 42 must
  // replace the 5 set in DocNumber below.
  replies[0x72] = "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;42";
  connect("TREMOL");
  DocNumber = 5;
  int32_t number = 9;
  uint8_t status = 7;
  routines().ComOpenNonFiscalCheck(number, status);
  EXPECT_EQ(TremolFlags[kTremolServiceOpen], 1);
  EXPECT_EQ(DocNumber, 42);
  EXPECT_EQ(number, 9);
  // Lines are sent with exactly 34 characters: 40 are cut to 34, and the 10 of the next text get
  // 24 blanks. Its ";" becomes a blank because TREMOL separates fields with it.
  routines().ComPrintNonFiscalText(std::string(40, 'x'));
  routines().ComPrintNonFiscalText("ten chars;");
  routines().ComCloseNonFiscalCheck(number);
  EXPECT_EQ(TremolFlags[kTremolServiceOpen], 0);
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x2E, "1;0000;0;1"},
                                       {0x72, ""},
                                       {0x37, std::string(34, 'x')},
                                       {0x37, "ten chars " + std::string(24, ' ')},
                                       {0x2F, ""}}));
}

// An error answer to 0x2E must stop the routine before it asks for the receipt number and sets the
// open flag; otherwise the program would believe in a service receipt the device never opened.
TEST_F(ServiceCommandsTest, TremolRefusedOpeningLeavesTheReceiptClosed) {
  refused.insert(0x2E);
  connect("TREMOL");
  int32_t number = 0;
  uint8_t status = 0;
  routines().ComOpenNonFiscalCheck(number, status);
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
  EXPECT_EQ(TremolFlags[kTremolServiceOpen], 0);
  // Compares codes only, so the test holds however many times the refused command is sent.
  for (const Sent& s : sent()) EXPECT_EQ(s.first, 0x2E);  // no receipt information asked
}

// Needs no operator settings, since the service receipt commands of these families carry no
// operator or password.
class DatecsServiceReceiptTest : public CommandFixture,
                                 public ::testing::WithParamInterface<std::string> {};

TEST_P(DatecsServiceReceiptTest, OpenTextsAndClose) {
  const std::string family = GetParam();
  // Characters 1 to 4 are the number and character 6 is the status, so this gives status 5.
  replies[0x26] = "0012,5";
  replies[0x27] = "0034";
  connect(family);
  // The routine takes a copy of the receipt counter: the number the opening
  // reply starts with is not given back.
  int32_t number = 0;
  uint8_t status = 9;
  routines().ComOpenNonFiscalCheck(number, status);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(status, 5);
  // Only DATECS FP-2000 turns the leading "+" into TAB "1H,". The prefix is added after the text
  // is cleaned, or its own TAB would become a blank.
  routines().ComPrintNonFiscalText("+Total");
  // TAB and LF would break the data of these families and become blanks; ";" is no separator for
  // them and stays.
  routines().ComPrintNonFiscalText("a\tb\nc;d");
  routines().ComCloseNonFiscalCheck(number);
  EXPECT_EQ(number, 34);
  const bool fp = family == "DATECS FP-2000";
  std::vector<Sent> expected = {{0x26, ""}, {0x2A, fp ? "\t1H,Total" : "+Total"}, {0x2A, "a b c;d"}};
  // The last error text is read before the closing command, so 0x20 comes ahead of 0x27.
  if (fp) expected.push_back({0x20, ""});
  expected.push_back({0x27, ""});
  EXPECT_EQ(sent(), expected);
}

INSTANTIATE_TEST_SUITE_P(Families, DatecsServiceReceiptTest,
                         ::testing::Values("DATECS FP-2000", "DATECS DP-150", "DAISY", "ELTRADE"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest does not accept blanks or hyphens in test names, so
                           // "DATECS FP-2000" becomes "DATECSFP2000".
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
                           return name;
                         });

// Both variables start at 9 to show that they are overwritten. "12" is too short to hold a status,
// which gives 0, and "none" is not an integer, which also gives 0.
TEST_F(ServiceCommandsTest, DatecsNumbersThatDoNotReadGiveZeroOrNoStatus) {
  replies[0x26] = "12";
  replies[0x27] = "none";
  connect("DAISY");
  int32_t number = 9;
  uint8_t status = 9;
  routines().ComOpenNonFiscalCheck(number, status);
  EXPECT_EQ(status, 0);
  routines().ComCloseNonFiscalCheck(number);
  EXPECT_EQ(number, 0);
}

TEST_F(ServiceCommandsTest, DisplayLinesPerFamily) {
  struct Case {
    const char* family;
    std::vector<Sent> sent;  // for lines 1, 2 and 3 with the text "Hi"
  };
  const Case cases[] = {
      {"DATECS FP-2000", {{0x2F, "Hi"}, {0x23, "Hi"}, {0x2F, "Hi"}}},
      {"DATECS DP-150", {{0x21, ""}, {0x23, "Hi"}}},
      {"DAISY", {{0x2F, "Hi"}, {0x23, "Hi"}}},
      {"ELTRADE", {{0x2F, "Hi"}, {0x23, "Hi"}}},
      {"TREMOL", {}},
  };
  connect("DAISY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    switch_family(c.family);
    // The record of sent commands grows over the cases; this marks where the current one begins.
    const std::size_t before = sent().size();
    for (uint8_t line : {1, 2, 3}) routines().ComDisplayText(line, "Hi");
    EXPECT_EQ(sent_since(before), c.sent);
  }
}

TEST_F(ServiceCommandsTest, CashAmountTexts) {
  struct Case {
    const char* family;
    double amount;
    const char* data;
  };
  // DAISY gets the short "0" only when the amount is exactly 0; 0.004 is not, so it is formatted
  // and rounds to "0.00". In the same way 1234.567 rounds to "1234.57".
  const Case cases[] = {
      {"DAISY", 0, "0"},          {"DATECS FP-2000", 0, "0.00"}, {"DATECS FP-2000", -20, "-20.00"},
      {"ELTRADE", 12.5, "12.50"}, {"DAISY", 0.004, "0.00"},      {"DATECS DP-150", 1234.567, "1234.57"},
  };
  replies[0x46] = "P,100";
  replies[0x71] = "88";
  connect("DAISY");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.data);
    switch_family(c.family);
    // Cleared for each case, so that 88 can only come from the 0x71 sent after this cash movement.
    DocNumber = 0;
    const std::size_t before = sent().size();
    std::string reply;
    routines().ComCachInput(reply, c.amount);
    EXPECT_EQ(reply, "P,100");
    EXPECT_EQ(DocNumber, 88);
    EXPECT_EQ(sent_since(before), (std::vector<Sent>{{0x46, c.data}, {0x71, ""}}));
  }
}

TEST_F(ServiceCommandsTest, DatecsCashErrorGivesTheLastErrorText) {
  replies[0x46] = "F";
  replies[0x20] = "E: no cash";
  statuses[0x46] = std::string("\xA0\x80\x80\x80\x80\x80", 6);  // general error
  connect("DATECS FP-2000");
  std::string reply;
  routines().ComCachInput(reply, -5);
  EXPECT_EQ(reply, "E: no cash");
  // The error text is fetched first and becomes the reply; the document number is asked for even
  // though the movement failed.
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x46, "-5.00"}, {0x20, ""}, {0x71, ""}}));
}

TEST_F(ServiceCommandsTest, TremolCashReplies) {
  replies[0x71] = "17";
  connect("TREMOL");
  std::string reply;
  routines().ComCachInput(reply, 12.5);
  EXPECT_EQ(reply, "P");  // an acknowledgement carries no data
  EXPECT_EQ(DocNumber, 17);
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x3B, "1;0000;0;12.50"}, {0x71, ""}}));
}

// The error flag is tested after the empty answer has been turned into "P", so "F" wins whatever
// the answer held.
TEST_F(ServiceCommandsTest, TremolCashErrorAnswerIsF) {
  refused.insert(0x3B);
  connect("TREMOL");
  std::string reply;
  routines().ComCachInput(reply, -3);
  EXPECT_EQ(reply, "F");
}

// The daily report, closure and department report: what each family sends.
struct ReportCase {
  const char* family;
  char kind;
  uint8_t print;
  const char* option;  // text on entry
  // Goes into FiscalMemoryRecordCount; it matters only when the text on entry is "9".
  int32_t departments;
  std::vector<Sent> sent;
  bool refused;  // a message says the department report is not sent
};

class DailyReportTest : public CommandFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(DailyReportTest, SendsTheReportOrNothing) {
  const ReportCase& c = GetParam();
  // The two report commands answer differently, so the text shows which one filled it. For TREMOL
  // it also shows that the reply to the following 0x7C is dropped.
  replies[0x45] = "P,12345";
  replies[0x6D] = "P;123.45";
  connect(c.family);
  data::FiscalMemoryRecordCount = c.departments;
  // The message comes up inside ComDailyReport, so it is announced before the call.
  if (c.refused) headless::expect_message("департамент"_cp);
  std::string text = c.option;
  routines().ComDailyReport(c.kind, c.print, text);
  EXPECT_EQ(sent(), c.sent);
  // While the report runs the time-out is 300 * 14 = 4200. Refused reports return before it is
  // raised.
  EXPECT_EQ(data::DeviceTimeout, 300);  // restored
  if (c.sent.empty())
    EXPECT_EQ(text, c.option);
  else
    EXPECT_EQ(text, c.sent[0].first == 0x6D ? "P;123.45" : "P,12345");
}

// DAISY sends "0" even for kind 2 without printing, because its fixed option replaces both kind
// and "N". Option "9" passes only for DAISY with departments read; the other families refuse it
// even with 2 departments. A kind outside 0 to 3 sends nothing and shows no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyReportTest,
    ::testing::Values(ReportCase{"TREMOL", '0', 1, "", 0, {{0x6D, "0"}, {0x7C, "Z"}}, false},
                      ReportCase{"TREMOL", '2', 0, "", 0, {{0x6D, "2N"}, {0x7C, "Z"}}, false},
                      ReportCase{"DATECS FP-2000", '0', 1, "", 0, {{0x45, "0"}}, false},
                      ReportCase{"DATECS DP-150", '1', 0, "", 0, {{0x45, "1N"}}, false},
                      ReportCase{"ELTRADE", '3', 1, "", 0, {{0x45, "3"}}, false},
                      ReportCase{"DAISY", '2', 0, "", 0, {{0x45, "0"}}, false},
                      ReportCase{"DAISY", '0', 1, "9", 2, {{0x45, "9"}}, false},
                      ReportCase{"DAISY", '0', 1, "9", 0, {}, true},
                      ReportCase{"TREMOL", '0', 1, "9", 2, {}, true},
                      ReportCase{"DATECS FP-2000", '0', 1, "9", 2, {}, true},
                      ReportCase{"DATECS DP-150", '0', 1, "9", 2, {}, true},
                      ReportCase{"ELTRADE", '0', 1, "9", 2, {}, true},
                      ReportCase{"DAISY", '5', 1, "", 0, {}, false},
                      ReportCase{"TREMOL", 'Z', 1, "", 0, {}, false}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ServiceCommandsTest, PeriodReportSumsAndDuplicate) {
  struct Case {
    const char* family;
    // A closure, because the table is built before connect: routines() must be looked up when the
    // case runs, after switch_family has chosen the family.
    std::function<void()> run;
    std::vector<Sent> sent;
  };
  std::string reply;
  // A period without an end date sends the start date alone, with no comma; one without a start
  // date sends nothing.
  const Case cases[] = {
      {"TREMOL", [this] { routines().ComSumsByPeriod("010324", "310324"); }, {{0x7B, "010324;310324"}}},
      {"DATECS FP-2000", [this] { routines().ComSumsByPeriod("010324", "310324"); }, {{0x4F, "010324,310324"}, {0x20, ""}}},
      {"DATECS DP-150", [this] { routines().ComSumsByPeriod("010324", ""); }, {{0x4F, "010324"}}},
      {"DAISY", [this] { routines().ComSumsByPeriod("", "310324"); }, {}},
      {"TREMOL", [&] { routines().ComReadTaxSums(reply); }, {{0x6E, "0"}}},
      {"ELTRADE", [&] { routines().ComReadTaxSums(reply); }, {{0x6E, ""}}},
      {"TREMOL", [this] { routines().ComPrintDuplicate("x"); }, {{0x6D, "1"}}},
      {"DAISY", [this] { routines().ComPrintDuplicate("x"); }, {{0x6D, "1"}}},
      {"DATECS FP-2000", [this] { routines().ComPrintDuplicate("x"); }, {{0x6D, "1"}, {0x20, ""}}},
  };
  connect("TREMOL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    switch_family(c.family);
    const std::size_t before = sent().size();
    c.run();
    EXPECT_EQ(sent_since(before), c.sent);
    EXPECT_EQ(data::DeviceTimeout, 300);
  }
}

// Goes through the public operations first, then fills an empty routine set directly to show that
// only the service routines are set and those for sales and dates stay empty.
TEST_F(ServiceCommandsTest, FillThroughTheOperations) {
  replies[0x26] = "0003,1";
  connect("DATECS DP-150");
  data::EmulatorMode = 0;
  uint8_t status = 0;
  // The reply starts with 0003, but that number does not reach ReceiptCounter; only the status 1
  // comes back.
  opennonfidcalcheck(ReceiptCounter, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReceiptCounter, 0);  // the operation passes a copy
  displaytext(1, "x");
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x26, ""}, {0x21, ""}}));

  DeviceRoutines filled;
  FillServiceRoutines(family_row(FamilyId::kDp150), filled);
  EXPECT_TRUE(filled.ComDailyReport && filled.Delay);
  EXPECT_FALSE(filled.ComSell || filled.ComGetDate);
}

}  // namespace
}  // namespace orvel::device
