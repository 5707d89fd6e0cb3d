/*
 * Runs the routines set by FillQueryRoutines on the fixture's device and compares the commands
 * sent, the texts returned and the state left behind with expected values. connect chooses the
 * family, replies maps a command code to a canned answer, and sent() collects what went out.
 * Parameterised tests repeat one body per family or case, while the parser tests call their
 * functions directly with handmade replies. DocNumber, DefaultTaxGroup, FDSerial and the like are
 * global, so a test has to set the values it depends on.
 */
#include "device/query_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/lookups.h"
#include "data/settings.h"
#include "support/command_test_fixture.h"
#include "device/families.h"
#include "device/receipt_commands.h"
#include "platform/text.h"

namespace orvel::device {
namespace {

using testing_device::CommandFixture;
using testing_device::Sent;


TEST(TremolDateTextTest, DayMonthAndShortYear) {
  // The second case has single digits and surplus blanks: day and month are padded, the time
  // "9:07" is passed on as it is. 1999 modulo 1000 is 999, hence the three-digit year.
  const std::pair<const char*, const char*> cases[] = {
      {"05.03.2024 14:07:09", "05-03-24 14:07:09"},
      {" 5.3.2024   9:07 ", "05-03-24 9:07"},
      {"31.12.1999 23:59:59", "31-12-999 23:59:59"},
      {"01.01.2000 00:00:00", "01-01-00 00:00:00"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TremolDateText(in), out) << in;
}

// The commands of the simple queries, byte for byte, for every family.
struct QueryCase {
  const char* name;
  // Receives the routine table of the connected family. Cases for ComGetLastDocNo and
  // ComReadDepartment ignore it and call the free function.
  std::function<void(const DeviceRoutines&)> run;
  std::map<std::string, std::vector<Sent>> sent;  // by family; a family not listed sends nothing
};

// The parameter is a family name in the form connect takes.
class QueryCommandsTest : public CommandFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(QueryCommandsTest, CommandsPerFamily) {
  const std::string all_datecs[] = {"DATECS FP-2000", "DATECS DP-150", "DAISY", "ELTRADE"};
  // Gives the four DATECS-style families the same single command and leaves TREMOL out; exceptions
  // are laid over it by the next helper.
  auto datecs = [&](Sent s) {
    std::map<std::string, std::vector<Sent>> m;
    for (const auto& f : all_datecs) m[f] = {s};
    return m;
  };
  // Takes the map by value and returns the changed copy, so calls nest. For "ComGetStatus 1" the
  // four families start with "W", then DAISY's entry is replaced by empty data and TREMOL's is
  // added. An entry with an empty list, as for ELTRADE in ComGetOpInfo, means the same as no
  // entry.
  auto with = [](std::map<std::string, std::vector<Sent>> m, const std::string& family, std::vector<Sent> s) {
    m[family] = std::move(s);
    return m;
  };
  // Shared by the cases through reference captures, so text carries over from one case to the
  // next. The ComReadNapData case therefore sets it to "4" before the call.
  std::string text;
  std::array<uint8_t, 7> status{};
  // FP-2000 has a second command, 0x20, after ComReadNapData: the query by which keep_last_error
  // fetches the error text. DP-150 and DAISY keep none and send 0x25 alone. ComSetOpName and
  // ComReadDepartments are missing here because they have their own tests below.
  const std::vector<QueryCase> cases = {
      {"ComGetDate", [&](const DeviceRoutines& r) { r.ComGetDate(text); }, with(datecs({0x3E, ""}), "TREMOL", {{0x68, ""}})},
      {"ComSetDate", [&](const DeviceRoutines& r) { r.ComSetDate("05.03.2024 14:07:09"); },
       with(datecs({0x3D, "05.03.2024 14:07:09"}), "TREMOL", {{0x48, "05-03-24 14:07:09"}})},
      {"ComGetStatus 1", [&](const DeviceRoutines& r) { r.ComGetStatus(1, status); },
       with(with(datecs({0x4A, "W"}), "DAISY", {{0x4A, ""}}), "TREMOL", {{0x20, ""}})},
      {"ComGetStatus 0", [&](const DeviceRoutines& r) { r.ComGetStatus(0, status); },
       with(with(datecs({0x4A, "X"}), "DAISY", {{0x4A, ""}}), "TREMOL", {{0x20, ""}})},
      {"ComReadTaxGroups", [&](const DeviceRoutines& r) { r.ComReadTaxGroups(text); }, with(datecs({0x61, ""}), "TREMOL", {{0x62, ""}})},
      {"ComGetOpInfo", [&](const DeviceRoutines& r) { r.ComGetOpInfo(12, text); },
       with(with(datecs({0x70, "12"}), "ELTRADE", {}), "TREMOL", {{0x6A, "12"}})},
      {"ComGetLastDocNo", [&](const DeviceRoutines&) { ComGetLastDocNo(); }, with(datecs({0x71, ""}), "TREMOL", {{0x71, ""}})},
      {"ComGetLastError", [&](const DeviceRoutines& r) { r.ComGetLastError(text); }, {{"DATECS FP-2000", {{0x20, ""}}}}},
      {"ComClearLastError", [&](const DeviceRoutines& r) { r.ComClearLastError(text); }, {{"DATECS FP-2000", {{0x20, "CLEAR"}, {0x20, ""}}}}},
      {"ComGetCurrentCheckInfo", [&](const DeviceRoutines& r) { r.ComGetCurrentCheckInfo(text); },
       with(datecs({0x67, ""}), "TREMOL", {{0x72, ""}})},
      {"ComGetFiscalTransaction", [&](const DeviceRoutines& r) { r.ComGetFiscalTransaction(text); },
       with(datecs({0x4C, "T"}), "TREMOL", {{0x72, ""}})},
      {"ComGetDiagnosticInfo", [&](const DeviceRoutines& r) { r.ComGetDiagnosticInfo(1, text); },
       {{"TREMOL", {{0x60, ""}, {0x21, ""}}},
        {"DATECS FP-2000", {{0x5A, "0"}}},
        {"DATECS DP-150", {{0x5A, "1"}}},
        {"DAISY", {{0x5A, "0"}}},
        {"ELTRADE", {{0x5A, "1"}}}}},
      {"ComReadNapData", [&](const DeviceRoutines& r) { text = "4"; r.ComReadNapData(text); },
       {{"DATECS FP-2000", {{0x25, "4"}, {0x20, ""}}}, {"DATECS DP-150", {{0x25, "4"}}}, {"DAISY", {{0x25, "4"}}}}},
      {"ComReadParam70", [&](const DeviceRoutines& r) { r.ComReadParam70(); }, {{"TREMOL", {{0x70, ""}}}}},
      {"ComSetOpPassword", [&](const DeviceRoutines& r) { r.ComSetOpPassword(3, "1", "22"); }, {{"DAISY", {{0x65, "3,1,22,1,1,1"}}}}},
      {"ComReadDepartment", [&](const DeviceRoutines&) { ComReadDepartment(3, text); },
       with(datecs({0x67, "03;\""}), "TREMOL", {{0x67, "03;\""}})},
  };
  const std::string family = GetParam();
  connect(family);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // sent() keeps growing over the loop, so the length before the call marks where this case's
    // commands begin.
    const std::size_t before = sent().size();
    c.run(routines());
    auto it = c.sent.find(family);
    // Comparing the full list also catches a command too many, including for a family the case
    // does not list.
    EXPECT_EQ(sent_since(before), it == c.sent.end() ? std::vector<Sent>{} : it->second);
  }
}

TEST_P(QueryCommandsTest, FamiliesWithoutTheCommandGiveEmptyTexts) {
  // The answers are set whatever the family, so a routine that asks when it should not would bring
  // back a letter instead of the empty text. For TREMOL 0x20 is the status command, yet the error
  // routines must not send it.
  replies[0x20] = "E";
  replies[0x25] = "N";
  replies[0x6A] = "I";
  replies[0x70] = "I";
  const std::string family = GetParam();
  connect(family);
  // Starting from "old" tells a text that was emptied from one that was never touched. nap starts
  // as "1" because it is also the kind that goes out with 0x25.
  std::string error = "old", cleared = "old", nap = "1", info = "old";
  routines().ComGetLastError(error);
  routines().ComClearLastError(cleared);
  routines().ComReadNapData(nap);
  routines().ComGetOpInfo(1, info);
  const bool fp = family == "DATECS FP-2000";
  EXPECT_EQ(error, fp ? "E" : "");
  // FP-2000 sends 0x20 for both the clearing and the plain query, so "E" is the expected text in
  // either case.
  EXPECT_EQ(cleared, fp ? "E" : "");
  EXPECT_EQ(nap, family == "TREMOL" || family == "ELTRADE" ? "" : "N");
  EXPECT_EQ(info, family == "ELTRADE" ? "" : "I");
}

INSTANTIATE_TEST_SUITE_P(Families, QueryCommandsTest, ::testing::ValuesIn(family_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may hold letters, digits and underscores only, so "DATECS
                           // FP-2000" becomes "DATECSFP2000". Names must still differ after this
                           // filter.
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
                           return name;
                         });

class QueryRepliesTest : public CommandFixture {};

TEST_F(QueryRepliesTest, StatusBytesAreCopiedAndMissingOnesAreZero) {
  // Bytes above 127, which would come out negative from a signed char, check the conversion to
  // uint8_t.
  replies[0x4A] = std::string("\x80\x81\x82", 3);
  connect("DATECS FP-2000");
  std::array<uint8_t, 7> status;
  // The filler separates zeroed from untouched: positions 3 to 5 must turn to 0, while the seventh
  // byte keeps 0xEE because these families copy six.
  status.fill(0xEE);
  routines().ComGetStatus(1, status);
  EXPECT_EQ(status, (std::array<uint8_t, 7>{0x80, 0x81, 0x82, 0, 0, 0, 0xEE}));
}

TEST_F(QueryRepliesTest, TremolStatusTakesSevenBytes) {
  // Eight characters for a seven-byte status: H must be dropped.
  replies[0x20] = "ABCDEFGH";
  connect("TREMOL");
  std::array<uint8_t, 7> status{};
  routines().ComGetStatus(1, status);
  EXPECT_EQ(status, (std::array<uint8_t, 7>{'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
}

TEST_F(QueryRepliesTest, LastDocumentNumberFallsBackToDocNumber) {
  // A text that does not convert, so the result has to come from DocNumber, which itself must not
  // move.
  replies[0x71] = "abc";
  connect("DAISY");
  DocNumber = 77;
  EXPECT_EQ(ComGetLastDocNo(), 77);
  EXPECT_EQ(DocNumber, 77);
}

TEST_F(QueryRepliesTest, LastDocumentNumberReadsTheReply) {
  replies[0x71] = "123";
  connect("TREMOL");
  // Differs from the reply, so 123 can only have been read from the device.
  DocNumber = 77;
  EXPECT_EQ(ComGetLastDocNo(), 123);
}

TEST_F(QueryRepliesTest, ClearLastErrorKeepsTheClearReply) {
  // LastDeviceReply is written twice during the clearing, by the plain query and then by the
  // "CLEAR" reply; "old" must be gone afterwards.
  replies[0x20] = "P";  // the device answers CLEAR and the plain query alike
  connect("DATECS FP-2000");
  LastDeviceReply = "old";
  std::string text;
  routines().ComClearLastError(text);
  EXPECT_EQ(text, "P");
  EXPECT_EQ(LastDeviceReply, "P");
  routines().ComGetLastError(text);
  EXPECT_EQ(text, "P");
}

// One family a test: the fixture's device lives for the test.
class SetOpNameTest : public CommandFixture,
                      public ::testing::WithParamInterface<std::tuple<const char*, const char*, std::string, std::vector<Sent>>> {};

TEST_P(SetOpNameTest, SendsTheFamilysNameAndPassword) {
  const auto& [family, password, name, expected] = GetParam();
  connect(family);
  // Only ELTRADE's operator function writes DeviceOperatorName, so for the other families this
  // marker has to survive.
  DeviceOperatorName = "before";
  routines().ComSetOpName(5, password, name);
  // The whole list is compared, so connect must not send anything of its own; the TREMOL case
  // expects it to be empty.
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(DeviceOperatorName, std::string(family) == "ELTRADE" ? name : "before");
}

// "Опер.5" loses the point and the digit, and the password "9999" gives way to the operator number
// 5. The two ELTRADE passwords lie below and above the 4 to 8 character range. DAISY's TAB and LF
// each turn into one blank. Cases are named by index because the parameters contain text that a
// test name cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Families, SetOpNameTest,
    ::testing::Values(
        std::make_tuple("DATECS DP-150", "9999", "Опер.5"_cp, std::vector<Sent>{{0x66, "5,5," + "ОПЕР"_cp}}),
        std::make_tuple("DATECS DP-150", "9999", "иван петров дълго"_cp,
                        std::vector<Sent>{{0x66, "5,5," + "ИВАНПЕТРО"_cp}}),
        std::make_tuple("ELTRADE", "7", "Иван"_cp, std::vector<Sent>{{0x66, "5,0007," + "Иван"_cp}}),
        std::make_tuple("ELTRADE", "1234567890", "Иван"_cp, std::vector<Sent>{{0x66, "5,12345678," + "Иван"_cp}}),
        std::make_tuple("DAISY", "1", std::string("a\tb\nc"), std::vector<Sent>{{0x66, "5,1,a b c"}}),
        std::make_tuple("DATECS FP-2000", "1", std::string("Op"), std::vector<Sent>{{0x66, "5,1,Op"}, {0x20, ""}}),
        std::make_tuple("TREMOL", "1", std::string("Op"), std::vector<Sent>{})),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// TREMOL's current receipt number goes to DocNumber; the DATECS-style one to
// CurrentCheckValue, DocNumber staying.
TEST_F(QueryRepliesTest, CurrentCheckInfoKeepsTheNumbers) {
  // Field 3, the one read for А, holds 1.50 and field 20 holds 321. In the reply below, 654 is
  // field 11.
  replies[0x72] = "a;b;1.50;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;321";
  replies[0x67] = "1,2,3,4,5,6,7,8,9,10,654";
  connect("TREMOL");
  data::DefaultTaxGroup = "А"_cp;
  DocNumber = 5;
  std::string reply;
  routines().ComGetCurrentCheckInfo(reply);
  EXPECT_EQ(reply, replies[0x72]);
  EXPECT_EQ(DocNumber, 321);

  // DocNumber is 321 after the TREMOL part, so it is set back to 5 before the second family to
  // show that 654 goes to CurrentCheckValue alone.
  switch_family("DAISY");
  data::DefaultTaxGroup = "Б"_cp;
  DocNumber = 5;
  routines().ComGetCurrentCheckInfo(reply);
  EXPECT_EQ(CurrentCheckValue, 654);
  EXPECT_EQ(DocNumber, 5);
}

TEST(ReceiptInfoParseTest, AmountOfTheDefaultTaxGroupAndNumber) {
  std::string tremol;  // field n holds n/100, field 20 the number
  // The value of a field is its own position, 15.00 in field 15, so a wrong amount shows directly
  // which field was read.
  for (int i = 1; i <= 19; ++i) tremol += std::to_string(i) + ".00;";
  tremol += "4711";
  std::string datecs;  // field n holds n, field 11 the number
  for (int i = 1; i <= 10; ++i) datecs += std::to_string(i) + ",";
  datecs += "815";
  const std::pair<std::string, double> tremol_groups[] = {{"А"_cp, 3},  {"Б"_cp, 4},  {"В"_cp, 5},  {"Г"_cp, 15},
                                                          {"Д"_cp, 16}, {"Е"_cp, 17}, {"Ж"_cp, 18}, {"З"_cp, 19}};
  // Unlike either number in the replies, so a fallback cannot pass for a number that was read.
  DocNumber = 9;
  for (int i = 0; i < 8; ++i) {
    data::DefaultTaxGroup = tremol_groups[i].first;
    // -1 occurs in neither reply and would reveal an amount the parser did not set.
    double amount = -1;
    int32_t number = 0;
    ParseTremolReceiptInfo(tremol, amount, number);
    EXPECT_DOUBLE_EQ(amount, tremol_groups[i].second) << i;
    EXPECT_EQ(number, 4711);
    ParseDatecsReceiptInfo(datecs, amount, number);
    // i runs from 0 for А to 7 for З, which are the fields 2 to 9.
    EXPECT_DOUBLE_EQ(amount, 2 + i) << i;
    EXPECT_EQ(number, 815);
  }
  // Fewer fields than the number's: it stays DocNumber; an unknown group gives 0.
  data::DefaultTaxGroup = "X";
  // "X" is a single character but lies outside the eight letters, so the amount is 0 although the
  // reply has fields to read. Field 20 is absent from the first reply, and field 11 of the second
  // is "x"; both leave 9.
  double amount = -1;
  int32_t number = 0;
  ParseTremolReceiptInfo("1;2;3;4", amount, number);
  EXPECT_EQ(amount, 0);
  EXPECT_EQ(number, 9);
  ParseDatecsReceiptInfo("1,2,3,4,5,6,7,8,9,10,x", amount, number);
  EXPECT_EQ(number, 9);
}

TEST(TremolParseDiagnosticTest, ProbeAndSessionSetUpReadTheNumbers) {
  // Both modes take the same branch, so the start values are restored in each round to keep the
  // first from hiding a failure of the second.
  for (int mode : {1, 2}) {
    data::FDSerial = "old";
    FiscalMemoryNumber = "old";
    // Must survive: this branch returns before the copy to the workplace numbers.
    data::WorkplaceFDSerial = "WP";
    TremolParseDiagnostic("ZK123456;50123456", mode);
    EXPECT_EQ(data::FDSerial, "ZK123456") << mode;
    EXPECT_EQ(FiscalMemoryNumber, "50123456") << mode;
    EXPECT_EQ(data::WorkplaceFDSerial, "WP") << mode;
    // An empty reply returns at once, so the serial read just before is kept rather than emptied.
    TremolParseDiagnostic("", mode);
    EXPECT_EQ(data::FDSerial, "ZK123456") << mode;
  }
  // 40 characters are cut to the 30 that kMaxFDSerialLength allows.
  TremolParseDiagnostic(std::string(40, 'S') + ";1", 1);
  EXPECT_EQ(data::FDSerial, std::string(30, 'S'));
}

TEST(TremolParseDiagnosticTest, OtherModesCopyAnEightCharacterSerialToTheWorkplace) {
  data::WorkplaceFDSerial = "WP";
  data::WorkplaceFiscalMemoryNumber = "WFM";
  // Seven characters, one short of the required length, so the first call copies nothing; the
  // eight characters set further down let the second one through. "ZK" never reaches FDSerial, as
  // mode 3 does not read the reply.
  data::FDSerial = "1234567";
  FiscalMemoryNumber = "FM";
  TremolParseDiagnostic("ZK;1", 3);
  EXPECT_EQ(data::WorkplaceFDSerial, "WP");
  EXPECT_EQ(data::FDSerial, "1234567");
  data::FDSerial = "12345678";
  TremolParseDiagnostic("ZK;1", 3);
  EXPECT_EQ(data::WorkplaceFDSerial, "12345678");
  EXPECT_EQ(data::WorkplaceFiscalMemoryNumber, "FM");
}

TEST_F(QueryRepliesTest, SessionSetUpThroughTheOperationReadsTremolNumbers) {
  // Enters through getdisgnosticinfo instead of the parser, which checks that the answer to 0x60
  // and mode 2 really get as far as TremolParseDiagnostic.
  replies[0x60] = "ZK999999;44556677";
  connect("TREMOL");
  data::EmulatorMode = 0;
  getdisgnosticinfo(2);
  EXPECT_EQ(data::FDSerial, "ZK999999");
  EXPECT_EQ(FiscalMemoryNumber, "44556677");
}

TEST(ParseDepartmentReplyTest, ListAndLastRecord) {
  std::string list;
  bool last = false;
  // Fields count from 1 with "P" as the first: 2 is "1", 3 is "Хляб", 6 is "12.50" and 9 is "3".
  // The ninth is placed before the sixth in the list.
  ParseDepartmentReply("P,1,Хляб,x,y,12.50,z,w,3"_cp, list, last);
  EXPECT_EQ(list, "1,Хляб,3,12.50"_cp);
  EXPECT_FALSE(last);
  // With 0 in field 9 the list has three entries instead of four and last turns true. The former
  // list is replaced.
  ParseDepartmentReply("P,2,Мляко,x,y,7.00,z,w,0"_cp, list, last);
  EXPECT_EQ(list, "2,Мляко,7.00"_cp);
  EXPECT_TRUE(last);
  // Has to be reset by hand, since the parser does not set it back to false.
  last = false;
  // Three fields only: the missing sixth leaves an empty entry after the last comma, and the
  // missing ninth counts as the last record.
  ParseDepartmentReply("P,2,Мляко"_cp, list, last);
  EXPECT_EQ(list, "2,Мляко,"_cp);
  EXPECT_TRUE(last);
}

TEST_F(QueryRepliesTest, DaisyDepartmentsStopAfterTheFourth) {
  // Field 9 is 5 in each answer, so no record is the last and only the limit kMaxDepartmentRecords
  // ends the walk.
  replies[0x83] = "P,1,Dep,x,y,1.00,z,w,5";
  connect("DAISY");
  // A left-over count: 3 plus four new records would give 7, so the 4 expected below proves the
  // reset.
  data::FiscalMemoryRecordCount = 3;
  std::string list;
  routines().ComReadDepartments(list);
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x83, "R1"}, {0x83, "R2"}, {0x83, "R3"}, {0x83, "R4"}}));
  EXPECT_EQ(list, "1,Dep,5,1.00");
  EXPECT_EQ(data::FiscalMemoryRecordCount, 4);
}

TEST_F(QueryRepliesTest, Fp2000DepartmentsEndAtTheLastRecord) {
  // Field 9 is 0, so the first record is also the last. It is still stored, which makes the count
  // 1, and the error query 0x20 follows the command before the walk ends.
  replies[0x58] = "P,1,Dep,x,y,1.00,z,w,0";
  connect("DATECS FP-2000");
  std::string list;
  routines().ComReadDepartments(list);
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x58, "1"}, {0x20, ""}}));
  EXPECT_EQ(data::FiscalMemoryRecordCount, 1);
}

TEST_F(QueryRepliesTest, DepartmentWalkEndsOnAFailureOrAnotherFamily) {
  // Does not begin with "P", so the walk stops after R1, before the list is cleared; "kept" must
  // remain.
  replies[0x83] = "F,1";
  connect("DAISY");
  data::FiscalMemoryRecordCount = 2;
  std::string list = "kept";
  routines().ComReadDepartments(list);
  EXPECT_EQ(sent(), (std::vector<Sent>{{0x83, "R1"}}));
  EXPECT_EQ(list, "kept");
  EXPECT_EQ(data::FiscalMemoryRecordCount, 0);
  switch_family("ELTRADE");
  data::FiscalMemoryRecordCount = 2;
  routines().ComReadDepartments(list);
  // sent() is not emptied by switch_family: the one entry is DAISY's R1, and ELTRADE has added
  // nothing, though it still resets the count.
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(data::FiscalMemoryRecordCount, 0);
}

TEST(FillQueryRoutinesTest, SetsItsMembersOnly) {
  for (const Family& family : kFamilies) {
    // A fresh table for each family, so members set for the previous one cannot cover up a gap.
    DeviceRoutines r;
    FillQueryRoutines(family, r);
    EXPECT_TRUE(r.ComGetDate && r.ComSetDate && r.ComGetStatus && r.ComReadTaxGroups && r.ComGetOpInfo &&
                r.ComSetOpName && r.ComSetOpPassword && r.ComGetLastDocNo && r.ComGetLastError &&
                r.ComClearLastError && r.ComGetCurrentCheckInfo && r.ComGetFiscalTransaction &&
                r.ComGetDiagnosticInfo && r.ComReadNapData && r.ComReadParam70 && r.ComReadDepartments)
        << family.name;
    // Three members that the query routines must leave empty, taken as samples of those outside
    // their task.
    EXPECT_FALSE(r.ComSell || r.ComInitFP || r.ComDailyReport) << family.name;
  }
}

}  // namespace
}  // namespace orvel::device
