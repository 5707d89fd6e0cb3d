/*
 * Drives the device operations through fake routine sets and checks the shared results they leave
 * behind. Each test selects a dispatch path with EmulatorMode and PrinterFamily, registers lambdas
 * where a device answer is needed, calls operations or parsers, then reads globals such as
 * DeviceSums, DocNumber and the flag arrays. Those globals outlive a test, so a test sets the mode
 * and the starting values it depends on, while the fixture resets the family, the flags and the
 * emulator state.
 */
#include "device/operations.h"

#include <gtest/gtest.h>

#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/emulator.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::device {
namespace {

// The call log's rows as "name=count".
std::vector<std::string> call_log() {
  std::vector<std::string> rows;
  // A table that cannot be pushed reads as an empty log. Nothing is popped on this path, because
  // the pop below pairs only with a successful push.
  if (!data::PushTable(kDeviceCallLogTable)) return rows;
  data::BaseFObj& t = *data::CurrentTable();
  for (int32_t r = 1; r <= t.LastRecord; ++r) {
    std::string name, count;
    t.GetCell(r, 1, name);
    t.GetCell(r, 2, count);
    if (!name.empty()) rows.push_back(name + "=" + count);
  }
  data::PopTable();
  return rows;
}

// Gives each test a temporary directory with the virtual disk opened on top of it. Teardown runs
// in the reverse order, so the disk is closed before the base class finishes.
class OperationsTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    data::VDiskInit();
    data::PrinterFamily = "DATECS FP-2000";
    clear_device_flags();
  }
  void TearDown() override {
    EmulatorState.reset();
    data::VDiskDone();
    TempDirTest::TearDown();
  }
};

// Mode 0 runs the family's routine, 1 the emulator, anything else neither; the
// afterwards part runs in every mode.
TEST_F(OperationsTest, DispatchByMode) {
  std::vector<std::string> calls;
  DeviceRoutines r;
  r.ComInitFP = [&] { calls.push_back("init"); };
  r.ComDoneFP = [&] { calls.push_back("done"); };
  r.ComReadTaxGroups = [&](std::string& reply) { reply = "0,20,20,9,0,0,0,0"; calls.push_back("tax"); };
  r.ComGetOpInfo = [&](int32_t op, std::string& reply) { reply = "op" + std::to_string(op); };
  r.ComGetLastDocNo = [] { return 314; };
  r.ComGetDate = [](std::string& t) { t = "05-03-24 14:07:09"; };
  RegisterDeviceRoutines("DATECS FP-2000", r);
  // A nonzero operator code takes precedence over the argument, so getopinfo(5) below is answered
  // with "op3" in mode 0.
  data::CurrentDocument.DeviceOperatorCode = 3;

  struct Case {
    int32_t mode;
    const char* rates;
    const char* opinfo;
    int32_t docno;
    const char* date;
  };
  // The emulator row has no expected date because its answer comes from the clock. Its document
  // number is 0 because the loop resets DocNumber, which the emulator returns.
  const std::vector<Case> cases = {
      {0, "0,20,20,9,0,0,0,0", "op3", 314, "05-03-24 14:07:09"},
      {1, "0,20,20,9,1,2,3,4", "1,1,0,0,0,0,", 0, nullptr},
      {2, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    data::EmulatorMode = c.mode;
    calls.clear();
    DocNumber = 0;
    // The filler shows that parsing overwrites the rates even when no routine ran: in mode 2 the
    // empty reply turns "x" into "".
    data::TaxGroupRates.fill("x");
    initfp();
    EXPECT_TRUE(DeviceBusy());
    std::string reply, opinfo, date = "old";
    readtxgroups(reply);
    getopinfo(5, opinfo);
    const int32_t docno = getlastdocno();
    getdate(date);
    donefp();
    EXPECT_FALSE(DeviceBusy());
    EXPECT_EQ(reply, c.rates);
    EXPECT_EQ(opinfo, c.opinfo);
    EXPECT_EQ(docno, c.docno);
    if (c.date) {
      EXPECT_EQ(date, c.date);
    }
    EXPECT_EQ(DeviceDateReply, date);
    EXPECT_EQ(data::TaxGroupRates[3], c.mode == 2 ? "" : "9");
    EXPECT_EQ(data::TaxGroupRates[7], c.mode == 1 ? "4" : (c.mode == 0 ? "0" : ""));
    // Only three of the fakes record themselves, so the list shows the bracket order around the
    // tax query, not every routine that ran.
    const std::vector<std::string> expected_calls =
        c.mode == 0 ? std::vector<std::string>{"init", "tax", "done"} : std::vector<std::string>{};
    EXPECT_EQ(calls, expected_calls);
    EXPECT_FALSE(generalerror());
  }
}

// A family without a routine for an operation sends nothing; the no-response
// flag makes generalerror report the failure instead of success.
TEST_F(OperationsTest, MissingRoutineReportsNoResponse) {
  data::EmulatorMode = 0;
  // The empty name stands for a family with no registered set; like DAISY, it reports through
  // DatecsFlags.
  for (const char* family : {"DAISY", "TREMOL", ""}) {
    SCOPED_TRACE(family);
    data::PrinterFamily = family;
    DatecsFlags.fill(0);
    TremolFlags.fill(0);
    std::string reply = "kept";
    initfp();
    getnetworkstate(reply);
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(generalerror());
    const bool tremol = std::string(family) == "TREMOL";
    EXPECT_EQ(tremol ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse], 1);
    donefp();
    EXPECT_EQ(InitFPDepth, 0);
  }
}

TEST_F(OperationsTest, GeneralErrorUsesFamilyFlags) {
  data::EmulatorMode = 0;
  DatecsFlags[kDatecsGeneralError] = 1;
  EXPECT_TRUE(generalerror());
  data::PrinterFamily = "TREMOL";
  // The DATECS flag is still set here, but it does not count once the family is TREMOL.
  EXPECT_FALSE(generalerror());
  TremolFlags[kTremolErrorAnswer] = 1;
  EXPECT_TRUE(generalerror());
  data::EmulatorMode = 1;
  // Both flag arrays still hold an error, yet the emulator mode reports none.
  EXPECT_FALSE(generalerror());
}

TEST_F(OperationsTest, CallLogCountsEveryOperationInEveryMode) {
  data::LogDeviceCommands = 1;
  data::EmulatorMode = 2;
  std::string text = "x";
  sell("a", "", "Б"_cp, 1, 1, "", "", 0);
  sell("a", "", "Б"_cp, 1, 1, "", "", 0);
  getlastshortunp(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(getlastdocno(), 0);
  printfiscaktext("t");
  // A repeat after other operations raises the existing row from 2 to 3, so rows stay in order of
  // first call.
  sell("a", "", "Б"_cp, 1, 1, "", "", 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"sell=3", "getlastshortunp=1", "getlastdocno=1",
                                                  "printfiscaktext=1"}));
}

TEST_F(OperationsTest, NoCallLogUnlessSwitchedOn) {
  data::EmulatorMode = 2;
  // The value 2 shows that only 1 switches the log on, not just any nonzero setting.
  for (int32_t setting : {0, 2}) {
    data::LogDeviceCommands = setting;
    sell("a", "", "Б"_cp, 1, 1, "", "", 0);
  }
  EXPECT_FALSE(platform::file_exists(kDeviceCallLogTable));
}

TEST_F(OperationsTest, TaxSumsByFamily) {
  struct Case {
    const char* family;
    const char* reply;
    std::array<double, 8> sums;
  };
  // DAISY amounts are taken as decimals and only the first four fields are kept. The DATECS reply
  // is in hundredths, so 150 becomes 1.5 and 1000 becomes 10, while an unreadable or empty field
  // gives 0.
  const std::vector<Case> cases = {
      {"DAISY", "1.5,2.25,3,4,5,6,7,8", {1.5, 2.25, 3, 4, 0, 0, 0, 0}},
      {"DATECS DP-150", "150,225,x,,1000", {1.5, 2.25, 0, 0, 10, 0, 0, 0}},
      {"TREMOL", "", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    // Starting from 9 proves that all eight sums are rewritten, even by an empty reply.
    DeviceSums.fill(9);
    ParseTaxSums(c.reply);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(DeviceSums[i], c.sums[i]) << i;
  }
}

TEST_F(OperationsTest, DiagnosticFieldsByFamily) {
  const std::string reply = "a,b,c,d,SER12345,FM998877,FM7";
  struct Case {
    const char* family;
    const char* serial;
    const char* memory;
  };
  // ELTRADE has its serial in field 6 and the memory number in field 7; DAISY has them one field
  // earlier.
  for (const Case& c : std::vector<Case>{{"ELTRADE", "FM998877", "FM7"}, {"DAISY", "SER12345", "FM998877"}}) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    ParseDiagnostic(reply, 1);
    EXPECT_EQ(data::FDSerial, c.serial);
    EXPECT_EQ(FiscalMemoryNumber, c.memory);
  }
  ParseDiagnostic("", 2);  // an empty reply changes nothing
  EXPECT_EQ(data::FDSerial, "SER12345");
  // The serial is cut to 30 characters, so 40 sevens are stored as 30.
  ParseDiagnostic("a,b,c,d," + std::string(40, '7'), 1);
  EXPECT_EQ(data::FDSerial, std::string(30, '7'));
}

TEST_F(OperationsTest, CashAndNapReplies) {
  DeviceAmount = 7;
  // Without the leading "P" the amount is ignored and the earlier 7 stays.
  ParseCashReply("F,0001250");
  EXPECT_DOUBLE_EQ(DeviceAmount, 7);
  // This family replies in stotinki: 0001250 times 0.01 is 12.5.
  ParseCashReply("P,0001250");
  EXPECT_DOUBLE_EQ(DeviceAmount, 12.5);

  // For kind "1" the second field must be 1 after trimming; the counter then comes from field 3
  // and the document number from field 5.
  ParseNapData("05.03.2024 14:07, 1 ,17,x,4321", "1");
  EXPECT_EQ(DeviceDateReply, "05.03.2024 14:07");
  EXPECT_EQ(FiscalReceiptCounter, 17);
  EXPECT_EQ(DocNumber, 4321);
  // A second field of 0 rejects the reply, so the document number stays 4321 instead of becoming
  // 1.
  ParseNapData("05.03.2024,0,99,x,1", "1");
  EXPECT_EQ(DocNumber, 4321);
  ParseNapData("a,b,c,d,123.45", "4");
  EXPECT_DOUBLE_EQ(DeviceAmount, 123.45);

  // The day's total of a daily report.
  data::EmulatorMode = 2;
  // In mode 2 no routine replaces the text, so dailyreport parses exactly what is passed in.
  // TREMOL gives 88.10 directly, ELTRADE 8810 hundredths.
  std::string text = "P;88.10";
  data::PrinterFamily = "TREMOL";
  dailyreport('0', 1, text);
  EXPECT_DOUBLE_EQ(DeviceSums[0], 88.10);
  text = "P,8810";
  data::PrinterFamily = "ELTRADE";
  dailyreport('0', 1, text);
  EXPECT_DOUBLE_EQ(DeviceSums[0], 88.10);
}

TEST_F(OperationsTest, TremolCurrentCash) {
  data::EmulatorMode = 0;
  data::PrinterFamily = "TREMOL";
  DeviceRoutines r;
  r.ComCurrentCach = [](std::string& reply, double) { reply = "P;150.25;0;0;0;0;0;0;33.5"; };
  RegisterDeviceRoutines("TREMOL", r);
  double amount = 0;
  std::string reply;
  currentcach(amount, reply);
  EXPECT_DOUBLE_EQ(amount, 150.25);
  // The full reply is replaced by its second field, so a caller no longer sees the other sums
  // there; field 9 survives in DeviceSums[2].
  EXPECT_EQ(reply, "150.25");
  EXPECT_DOUBLE_EQ(DeviceSums[0], 150.25);
  EXPECT_DOUBLE_EQ(DeviceSums[2], 33.5);
}

// The cash figure's bracket is closed also when the device reports an error
// at its start, so no bracket stays open.
TEST_F(OperationsTest, CashAmountClosesItsBracket) {
  data::EmulatorMode = 0;
  int opened = 0, closed = 0;
  DeviceRoutines r;
  r.ComInitFP = [&] { ++opened; };
  r.ComDoneFP = [&] { ++closed; };
  r.ComReadNapData = [](std::string& t) { t = "a,b,c,d,640.5"; };
  r.ComReadTaxSums = [](std::string& t) { t = "100,200"; };
  RegisterDeviceRoutines("DATECS FP-2000", r);
  std::string text = "kept";
  // Set before the call, so the error is already visible when the bracket opens and the text is
  // left untouched.
  DatecsFlags[kDatecsGeneralError] = 1;
  FPReadCashAmount(text);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(DeviceBusy());

  DatecsFlags[kDatecsGeneralError] = 0;
  FPReadCashAmount(text);
  EXPECT_EQ(text, "640.5");
  // The same routines are registered under another name, so the "no data" answer depends on the
  // family, not on which routines exist.
  data::PrinterFamily = "OTHER";
  RegisterDeviceRoutines("OTHER", r);
  FPReadCashAmount(text);
  EXPECT_EQ(text, "няма сведения"_cp);
  // Three calls, three closings: the error path and the family without a figure also end their
  // brackets.
  EXPECT_EQ(closed, 3);
}

}  // namespace
}  // namespace orvel::device
