/*
 * Checks the file names built for register kinds and the operator data loaded into a document
 * record. The name tests are table driven: a row gives the input and the exact text expected, with
 * "" meaning that no such file exists. They run in a temporary folder because some of the name
 * functions create the reports folder as a side effect. The operator tests add an in-memory
 * operators table, built in SetUp and dropped in TearDown, from which OperatorDeviceCode and
 * LoadOperator take the device number.
 */
#include "data/registers.h"

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

class RegistersTest : public testing::TempDirTest {};

// Every name of every kind, for period "2403" and operator 7.
struct KindNames {
  RegisterKind kind;
  const char* period_file;
  const char* sample;
  const char* work;
  const char* report_copy;
  const char* temp_report;
};

// An empty text means the kind has no file of that sort: kind 102 has report names alone. Kinds
// 300 and 301 keep one file per year, so "2403" gives "24" in their names. Kind 301 has no table
// per operator, and its work name is the sample itself.
const KindNames kNames[] = {
    {1, "REGS\\R18_1_2403.TLK", "UD_18_1_SAMPLE.TLK", "U007_18_1.TLK", "REPORTS\\R18_1.TLK", "REPORTS\\TR18_1.TLK"},
    {2, "REGS\\R18_2_2403.TLK", "UD_18_2_SAMPLE.TLK", "U007_18_2.TLK", "REPORTS\\R18_2.TLK", "REPORTS\\TR18_2.TLK"},
    {3, "REGS\\R18_3_2403.TLK", "UD_18_3_SAMPLE.TLK", "U007_18_3.TLK", "REPORTS\\R18_3.TLK", "REPORTS\\TR18_3.TLK"},
    {4, "REGS\\R18_4_2403.TLK", "UD_18_4_SAMPLE.TLK", "U007_18_4.TLK", "REPORTS\\R18_4.TLK", "REPORTS\\TR18_4.TLK"},
    {5, "REGS\\R18_5_2403.TLK", "UD_18_5_SAMPLE.TLK", "U007_18_5.TLK", "REPORTS\\R18_5.TLK", "REPORTS\\TR18_5.TLK"},
    {101, "REGS\\RN_2403.TLK", "U_NF_SAMPLE.TLK", "N007_101.TLK", "REPORTS\\RN.TLK", "REPORTS\\TRN.TLK"},
    {102, "", "", "", "REPORTS\\PAYMENT_REPORT.TLK", "REPORTS\\TPAYMENT_REPORT.TLK"},
    {200, "REGS\\LOG_2403.TLK", "LOG_SAMPLE.TLK", "", "REPORTS\\LOG.TLK", "REPORTS\\TLOG.TLK"},
    {300, "REGS\\TURN_24.TLK", "", "", "REPORTS\\TURN.TLK", ""},
    {301, "REGS\\EXRQ_24.TLK", "UD_18_X_SAMPLE.TLK", "UD_18_X_SAMPLE.TLK", "REPORTS\\EXRQ.TLK", ""},
    {601, "REGS\\RF_2403.TLK", "UF_SAMPLE.TLK", "F007_601.TLK", "REPORTS\\F.TLK", "REPORTS\\TF_601.TLK"},
    // Kinds no register has.
    {0, "", "", "", "", ""},
    {6, "", "", "", "", ""},
    {7, "", "", "", "", ""},
    {100, "", "", "", "", ""},
    {-3, "", "", "", "", ""},
    {15, "", "", "", "", ""},
};

TEST_F(RegistersTest, EveryNameOfEveryKind) {
  // All three prefixes go into every call and the kind decides which is used: U for kinds 1 to 5,
  // N for 101 and F for 601.
  const std::string u = WorkFilePrefix('U', 7), n = WorkFilePrefix('N', 7), f = WorkFilePrefix('F', 7);
  for (const KindNames& k : kNames) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(RegisterFileName("2403", k.kind), k.period_file);
    EXPECT_EQ(RegisterSampleFile(k.kind), k.sample);
    EXPECT_EQ(OperatorWorkFile(k.kind, u, n, f), k.work);
    EXPECT_EQ(ReportCopyName(k.kind), k.report_copy);
    EXPECT_EQ(TempReportName(k.kind), k.temp_report);
  }
  EXPECT_EQ(ExtractTableFileName(), "REPORTS\\IZVADKA.TLK");
  EXPECT_EQ(TempTableName(), "REPORTS\\TEMPTABLE.TLK");
}

TEST_F(RegistersTest, PeriodFilesFollowThePeriod) {
  struct PeriodCase {
    const char* period;
    RegisterKind kind;
    const char* name;
  };
  // Year files accept a month period and drop its month, so "2512" gives TURN_25, or take the two
  // digits of a year directly. The other kinds need exactly four digits, which is why "24" names a
  // file for 301 but none for kind 3.
  const PeriodCase cases[] = {
      {"9912", 1, "REGS\\R18_1_9912.TLK"},
      {"0001", 601, "REGS\\RF_0001.TLK"},
      {"2512", 300, "REGS\\TURN_25.TLK"},
      {"25", 301, "REGS\\EXRQ_25.TLK"},  // a year period as such
      // Texts that are no period name no file at all.
      {"", 3, ""},
      {"", 300, ""},
      {"24", 3, ""},
      {"240", 200, ""},
      {"24031", 101, ""},
      {"24.3", 2, ""},
      {"..\\X", 1, ""},
      {"2A03", 5, ""},
      {"2", 301, ""},
      {"\\.", 300, ""},
  };
  for (const PeriodCase& c : cases)
    EXPECT_EQ(RegisterFileName(c.period, c.kind), c.name) << '"' << c.period << "\" " << c.kind;
}

TEST_F(RegistersTest, CurrentNamesTakeThePeriodFromTheLocalClock) {
  // The fixed time is late on the last day of January 2031. The month kinds must give "3101" and
  // the year kind "31"; a date that slipped into the next day would give "3102".
  platform::SYSTEMTIME t;
  t.wYear = 2031;
  t.wMonth = 1;
  t.wDay = 31;
  t.wHour = 23;
  platform::set_fixed_clock(&t);
  EXPECT_EQ(CurrentRegisterFileName(4), "REGS\\R18_4_3101.TLK");
  EXPECT_EQ(CurrentRegisterFileName(300), "REGS\\TURN_31.TLK");
  EXPECT_EQ(CurrentRegisterFileName(102), "");
  EXPECT_EQ(CurrentLogFileName(), "REGS\\LOG_3101.TLK");
  platform::set_fixed_clock(nullptr);
}

TEST_F(RegistersTest, OnlyReportNamesMakeTheReportsFolder) {
  EXPECT_EQ(RegisterFileName("2403", 1), "REGS\\R18_1_2403.TLK");
  EXPECT_EQ(ExtractTableFileName(), "REPORTS\\IZVADKA.TLK");
  // Both calls above only put a name together. The extract table's name lies in the reports
  // folder, yet asking for it must not create that folder.
  EXPECT_FALSE(platform::dir_exists("REGS"));
  EXPECT_FALSE(platform::dir_exists(ReportsDirName));

  using NameFn = std::string (*)();
  // Lambdas without captures convert to a plain function pointer, so functions with different
  // parameters can share one array.
  const NameFn makers[] = {[] { return ReportCopyName(3); }, [] { return TempReportName(601); },
                           [] { return TempTableName(); }};
  for (NameFn make : makers) {
    // The folder is removed before each call. Otherwise the second and third functions would pass
    // on the folder the first one made.
    ASSERT_TRUE(!platform::dir_exists(ReportsDirName) || platform::remove_dir(ReportsDirName));
    EXPECT_FALSE(make().empty());
    EXPECT_TRUE(platform::dir_exists(ReportsDirName));
  }
}

TEST_F(RegistersTest, ReportFolderThatCannotBeMadeStillGivesTheName) {
  // A file in the folder's place: the name is given and the table operation
  // that uses it fails later.
  testing::write_file(ReportsDirName, "");
  EXPECT_EQ(ReportCopyName(601), "REPORTS\\F.TLK");
  EXPECT_EQ(TempTableName(), "REPORTS\\TEMPTABLE.TLK");
  // The plain file keeps its place: it is not replaced by a folder, and it does not count as one.
  EXPECT_FALSE(platform::dir_exists(ReportsDirName));
}

TEST_F(RegistersTest, PeriodFilesMatchTheirRegisterDefinitions) {
  CreateDefinitionRegistries();
  // Kind 102 is left out because RegisterFileName gives it no name to look up.
  for (RegisterKind kind : {1, 2, 3, 4, 5, 101, 200, 300, 301, 601}) {
    SCOPED_TRACE(kind);
    TableDefRec def;
    ASSERT_TRUE(DefinitionForTable(RegisterFileName("2403", kind), def));
    // Ties two separate sources together: the definition found through the file name must carry
    // the same titles as the kind itself.
    EXPECT_EQ(def.Titles, RegisterTitles(kind));
  }
}

TEST_F(RegistersTest, WorkFilePrefixesHaveThreeDigitsForCodesOneTo999) {
  EXPECT_EQ(WorkFilePrefix('U', 7), "U007");
  EXPECT_EQ(WorkFilePrefix('N', 1), "N001");
  EXPECT_EQ(WorkFilePrefix('F', 999), "F999");
  // Nobody, and codes that a three-digit prefix cannot name, have no tables.
  for (int32_t code : {0, -7, 1000, 1234, 2147483647}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(WorkFilePrefix('U', code), "");
    const std::string u = WorkFilePrefix('U', code), n = WorkFilePrefix('N', code),
                      f = WorkFilePrefix('F', code);
    // An empty prefix must give an empty name, not a file such as "_18_1.TLK" that all operators
    // without a prefix would share.
    EXPECT_EQ(OperatorWorkFile(1, u, n, f), "");
    EXPECT_EQ(OperatorWorkFile(101, u, n, f), "");
    EXPECT_EQ(OperatorWorkFile(601, u, n, f), "");
    // Kind 301 uses no prefix, so its name stays the same even for a code that has none.
    EXPECT_EQ(OperatorWorkFile(301, u, n, f), "UD_18_X_SAMPLE.TLK");
  }
}

// The fields LoadOperator fills, and one it must leave alone.
// A record whose other fields must survive LoadOperator.
DocumentRec record_with_name() {
  DocumentRec doc;
  // A value that no test expects back, so a LoadOperator that skipped the field would be noticed.
  doc.DeviceOperatorCode = -1;
  doc.OperatorName = "kept";
  return doc;
}

class LoadOperatorTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    VDiskInit();
    // Columns: code, name, device number (as OPERATORI.TLK has them first).
    VDiskCreateTableFromWidthStr(operators::kFile, "5,40,5");
    // Opening makes the table current, and the rows below are written through CurrentVTable until
    // VDiskPopCurrent.
    ASSERT_TRUE(VDiskOpenTable(operators::kFile));
    CurrentVTable->InitHeader("code,name,fu", 1);
    // Pairs of code and device number. "007" stands before "7" to show that codes are compared as
    // text, and the other cells try numbers with trailing letters, leading letters or nothing at
    // all.
    const char* rows[][2] = {{"007", "99"}, {"7", "12"}, {"5", "3ab"}, {"9", ""},
                             {"11", "x4"}, {"12", "99999"}, {"ab", "8"}};
    for (const auto& r : rows) {
      VTableObj& t = *CurrentVTable;
      // Blanks the buffer first, so no cell of the previous row is carried over and the unset name
      // stays blank.
      t.FillBuffer(' ');
      t.PutCell(1, r[0]);
      t.PutCell(3, r[1]);
      ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
    }
    VDiskPopCurrent();
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the tables go before the temporary folder.
    VDiskDone();
    TempDirTest::TearDown();
  }
};

TEST_F(LoadOperatorTest, DeviceCodeComesFromTheOperatorsRow) {
  struct Case {
    int32_t code;
    int32_t device;
  };
  const Case cases[] = {
      {7, 12},    // "7", not the "007" row before it
      {5, 3},     // the cell's leading digits
      {9, 0},     // an empty cell
      {11, 0},    // no leading digit
      {12, 99999},
      {8, 0},     // no row
      {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OperatorDeviceCode(c.code), c.device) << c.code;
}

TEST_F(LoadOperatorTest, FillsCodePrefixesAndDeviceCode) {
  DocumentRec doc = record_with_name();
  LoadOperator(doc, 7);
  EXPECT_EQ(doc.OperatorCode, 7);
  EXPECT_EQ(doc.DeviceOperatorCode, 12);
  EXPECT_EQ(doc.WorkPrefixU, "U007");
  EXPECT_EQ(doc.WorkPrefixN, "N007");
  EXPECT_EQ(doc.WorkPrefixF, "F007");
  EXPECT_EQ(doc.OperatorName, "kept");
  EXPECT_EQ(OperatorWorkFile(601, doc), "F007_601.TLK");
  EXPECT_EQ(OperatorWorkFile(3, doc), "U007_18_3.TLK");
  // Kind 200 has no work table, so the name is empty although all three prefixes are set.
  EXPECT_EQ(OperatorWorkFile(200, doc), "");

  // An operator without a row: no device number, the prefixes all the same.
  LoadOperator(doc, 42);
  EXPECT_EQ(doc.OperatorCode, 42);
  // The record is reused on purpose: the 12 from the first load must be replaced by 0, not left
  // standing.
  EXPECT_EQ(doc.DeviceOperatorCode, 0);
  EXPECT_EQ(doc.WorkPrefixU, "U042");
  EXPECT_EQ(OperatorWorkFile(101, doc), "N042_101.TLK");
}

}  // namespace
}  // namespace orvel::data
