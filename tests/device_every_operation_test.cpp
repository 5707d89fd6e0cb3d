// Every named operation of the fiscal operation set, run against the simulated
// device of each family over the serial line and over TCP inside one initfp …
// donefp bracket: a day's work from the clock and the settings through a
// receipt, a storno receipt, a service receipt, a cancelled receipt and the
// reports to the daily closure. Each operation must run without an error the
// device reports, and the operation call log AP_LOGFPCOMMANDS.TLK must count
// every one of them.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/table_file.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/device_flags.h"
#include "device/operations.h"
#include "platform/files.h"
#include "support/simulator_fixture.h"

namespace orvel::device {
namespace {

using simulator::Transport;

class EveryOperationTest : public SimulatorTest {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_ops_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_dir_system();
    ASSERT_TRUE(platform::set_current_dir_system(dir_));
    data::VDiskInit();
    SimulatorTest::SetUp();
    data::LogDeviceCommands = 1;
  }
  void TearDown() override {
    SimulatorTest::TearDown();
    data::LogDeviceCommands = 0;
    data::VDiskDone();
    platform::set_current_dir_system(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The call log: operation name -> count.
  std::map<std::string, int> call_log() {
    std::map<std::string, int> log;
    if (!data::PushTable(kDeviceCallLogTable)) return log;
    data::BaseFObj& t = *data::CurrentTable();
    for (int32_t r = 1; r <= t.LastRecord; ++r) {
      std::string name, count;
      t.GetCell(r, 1, name);
      t.GetCell(r, 2, count);
      if (!name.empty()) log[name] = std::stoi(count);
    }
    data::PopTable();
    return log;
  }

  // The reversed receipt's date and time in the family's own form.
  std::string source_date_time() const {
    if (tremol_family()) return "19-12-26 10:05:00";
    return family_ == "DAISY" ? "19-12-26 10:05" : "191226100500";
  }

  std::string dir_, old_dir_;
};

TEST_P(EveryOperationTest, EachRunsInOneBracketAndIsCounted) {
  struct Step {
    const char* operation;
    std::function<void()> run;
  };
  std::string text, reply;
  std::array<uint8_t, 7> status{};
  int32_t first = 0, second = 0;
  uint8_t byte = 0;
  char letter = '\0';
  double amount = 0;
  const std::string unp = sim_.state().serial_number + "-0001-0000001";
  const std::vector<Step> steps = {
      {"getdate", [&] { getdate(text); }},
      {"setdate", [&] { setdate(tremol_family() ? "19.12.2026 10:00:00" : text); }},
      {"getstatus", [&] { getstatus(1, status); }},
      {"reconfpstate", [&] { reconfpstate(); }},
      {"readtxgroups", [&] { readtxgroups(reply); }},
      {"getopinfo", [&] { getopinfo(1, reply); }},
      {"setopname", [&] { setopname(1, "0000", "ОПЕРАТОР"_cp); }},
      {"setoppassword", [&] { setoppassword(1, "0000", "0000"); }},
      {"getdisgnosticinfo", [&] { getdisgnosticinfo(1); }},
      {"readnapdata", [&] { text = "1"; readnapdata(text); }},
      {"getnetworkstate", [&] { getnetworkstate(text); }},
      {"setnetworkstate", [&] { setnetworkstate(text, reply); }},
      {"displaytext", [&] { displaytext(1, "ДОБРЕ ДОШЛИ"_cp); }},
      {"cachinput", [&] { cachinput(reply, 20.00); }},
      {"currentcach", [&] { currentcach(amount, reply); }},
      // A fiscal receipt.
      {"openfiscalcheck", [&] { openfiscalcheck(1, "0000", 1, 0, unp, first, second); }},
      {"sell", [&] { sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0); }},
      {"getcurrentcheckinfo", [&] { getcurrentcheckinfo(reply); }},
      {"getfiscaltransaction", [&] { getfiscaltransaction(reply); }},
      {"printfiscaktext", [&] { printfiscaktext("Благодарим Ви!"_cp); }},
      {"makepayment", [&] { makepayment("", "", "P", 1.00, letter); }},
      {"maketotal", [&] { maketotal("", "", "P", 5.00, letter, amount); }},
      {"closefiscalcheck", [&] { closefiscalcheck(first, second); }},
      {"getlastdocno", [&] { getlastdocno(); }},
      {"getlastshortunp", [&] { getlastshortunp(text); }},
      {"getlasterror", [&] { getlasterror(text); }},
      {"clearlasterror", [&] { clearlasterror(text); }},
      // A storno receipt of it, paid back in cash.
      {"openstornocheck",
       [&] {
         openstornocheck(1, "0000", 1, 0, "", unp, "1", unp, source_date_time(), sim_.state().fiscal_memory_number,
                         "E"_cp, first, second);
       }},
      {"sell", [&] { sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0); }},
      {"maketotal",
       [&] {
         letter = '\x01';
         maketotal("", "", "P", 1.20, letter, amount);
       }},
      {"closefiscalcheck", [&] { closefiscalcheck(first, second); }},
      // A service receipt.
      {"opennonfidcalcheck", [&] { opennonfidcalcheck(0, byte); }},
      {"printnonfiscaltext", [&] { printnonfiscaltext("СЛУЖЕБЕН БОН"_cp); }},
      {"closenonfiscalcheck", [&] { closenonfiscalcheck(first); }},
      // A receipt given up.
      {"openfiscalcheck", [&] { openfiscalcheck(1, "0000", 1, 0, "", first, second); }},
      {"sell", [&] { sell("Мляко"_cp, "", "Б"_cp, 2.50, 1, "", "", 0); }},
      {"cancelfiscalcheck", [&] { cancelfiscalcheck(reply); }},
      // The reports.
      {"printdouble", [&] { printdouble(""); }},
      {"waitlines", [&] { waitlines(1); }},
      {"sumsbyperiod", [&] { sumsbyperiod("191226", "191226"); }},
      {"dailyreport",
       [&] {
         text.clear();
         dailyreport('0', 1, text);
       }},
  };

  begin();
  std::map<std::string, int> expected = {{"initfp", 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.operation);
    s.run();
    EXPECT_FALSE(generalerror());
    ++expected[s.operation];
    ++expected["generalerror"];  // the check is an operation of the set too
  }
  donefp();
  ++expected["donefp"];

  EXPECT_EQ(call_log(), expected);
  const simulator::DeviceState d = sim_.state();
  EXPECT_FALSE(d.receipt_open);
  EXPECT_FALSE(d.service_open);
  EXPECT_EQ(d.fiscal_receipt_number, 1);
  EXPECT_EQ(d.daily_closures, 1);
  EXPECT_TRUE(d.day_sums.empty());  // cleared by the closure
}

INSTANTIATE_TEST_SUITE_P(Families, EveryOperationTest, ::testing::ValuesIn(simulator_cases(all_families())),
                         simulator_case_name);

}  // namespace
}  // namespace orvel::device
