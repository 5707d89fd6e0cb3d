// Whole fiscal receipts through the operation set against the simulated device,
// for each family over a serial line (pty) and TCP, and what the program's
// flags say when the device stays silent, refuses, garbles a checksum or splits
// its replies.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "platform/text.h"
#include "support/device_replies.h"
#include "support/device_simulator.h"

namespace orvel::device {
namespace {

using simulator::DeviceSimulator;
using simulator::Faults;
using simulator::Transport;

using Case = std::tuple<std::string, Transport>;

class DeviceReceiptTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      RegisterAllFamilies();
      return true;
    }();
    (void)registered;
    family_ = std::get<0>(GetParam());
    data::PrinterFamily = family_;
    data::EmulatorMode = 0;
    data::LogDeviceCommands = 0;
    data::DefaultTaxGroup = "А"_cp;
    data::DeviceTimeout = 300;
    DeviceOperatorCodeText = "1";
    DeviceOperatorPassword = "0000";
    DeviceOperatorName = "ОПЕРАТОР"_cp;
    InitFPDepth = 0;
    InstallStatusDecoder();
    ASSERT_TRUE(sim_.start(std::get<1>(GetParam())));
  }
  void TearDown() override {
    CloseComPort();
    TCPDisconnect();
    ReplyStatusHook = nullptr;
    InitFPDepth = 0;
  }

  bool tremol() const { return family_ == "TREMOL"; }

  // initfp with the short test time-out (the session sets the family's own).
  void begin() {
    initfp();
    data::DeviceTimeout = 300;
  }
  void open_receipt() {
    int32_t receipt = 0, fiscal = 0;
    openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
    ASSERT_FALSE(generalerror());
  }

  std::string family_;
  DeviceSimulator sim_{std::get<0>(GetParam())};
};

TEST_P(DeviceReceiptTest, WholeReceiptIsPrintedAndCounted) {
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0);
  sell("Мляко"_cp, "", "Б"_cp, 2.50, 1, "", "", 0);
  sell("Сирене"_cp, "", "А"_cp, 7.30, 0.5, "", "", 0);
  EXPECT_FALSE(generalerror());
  char status = '\0';
  double remaining = 0;
  maketotal("", "", "", 10.00, status, remaining);
  EXPECT_FALSE(generalerror());
  int32_t receipt = 0, second = 0;
  closefiscalcheck(receipt, second);
  EXPECT_FALSE(generalerror());
  donefp();

  // TREMOL's payment takes no amount: the device books the receipt's total.
  const std::string paid = tremol() ? "8.55" : "10.00";
  const std::vector<std::string> tape = {
      "OPEN 1",
      "SALE " + "Хляб"_cp + " 192 1.20 x 2.000 = 2.40",
      "SALE " + "Мляко"_cp + " 193 2.50 x 1.000 = 2.50",
      "SALE " + "Сирене"_cp + " 192 7.30 x 0.500 = 3.65",
      "TOTAL 8.55",
      "PAID " + paid,
      "CLOSE 1 1",
  };
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(s.tape, tape);
  EXPECT_FALSE(s.receipt_open);
  EXPECT_EQ(s.fiscal_receipt_number, 1);
  EXPECT_EQ(s.day_sums.at(0xC0), 605);
  EXPECT_EQ(s.day_sums.at(0xC1), 250);
  if (tremol()) {
    EXPECT_DOUBLE_EQ(remaining, 8.55);
    EXPECT_EQ(DocNumber, 1);
  } else {
    EXPECT_EQ(status, 'D');
    EXPECT_DOUBLE_EQ(remaining, 1.45);  // the change
    EXPECT_EQ(receipt, 1);
    EXPECT_EQ(second, 1);
  }

  // A second bracket on the same device: the counters go on.
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  maketotal("", "", "", 0, status, remaining);
  closefiscalcheck(receipt, second);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().tape.back(), "CLOSE 2 2");
  EXPECT_EQ(sim_.state().day_sums.at(0xC0), 725);
}

TEST_P(DeviceReceiptTest, SilenceAndRefusalAreErrorsAndRunNothing) {
  struct Fault {
    const char* name;
    Faults faults;
  };
  const Fault faults[] = {{"silence", {.silence = true}}, {"refusal", {.refuse = true}}};
  begin();
  open_receipt();
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    const int ran = sim_.state().commands_run;
    sim_.set_faults(f.faults);
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
    EXPECT_TRUE(generalerror());
    sim_.set_faults({});
    EXPECT_EQ(sim_.state().commands_run, ran);
    EXPECT_EQ(sim_.state().sales, 0);
  }
  // The device answers again once the fault is gone.
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(sim_.state().sales, 1);
  donefp();
}

TEST_P(DeviceReceiptTest, BadChecksumIsAskedAgainAndTheCommandRunsOnce) {
  begin();
  open_receipt();
  sim_.set_faults({.bad_checksum = 1});
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  // Booked once: the repeat was answered from the device's memory.
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(s.repeats_answered, 1);
  EXPECT_EQ(s.sales, 1);
  EXPECT_EQ(s.receipt_sums.at(0xC0), 120);
  donefp();
}

TEST_P(DeviceReceiptTest, SplitRepliesAreReadWhole) {
  sim_.set_faults({.split_replies = true});
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 3, "", "", 0);
  char status = '\0';
  double remaining = 0;
  maketotal("", "", "", 0, status, remaining);
  int32_t receipt = 0, second = 0;
  closefiscalcheck(receipt, second);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().tape.back(), "CLOSE 1 1");
  EXPECT_EQ(sim_.state().day_sums.at(0xC0), 360);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : std::get<0>(info.param))
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  return name + (std::get<1>(info.param) == Transport::kSerial ? "Serial" : "Tcp");
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceReceiptTest,
                         ::testing::Combine(::testing::ValuesIn(kPrinterFamilies),
                                            ::testing::Values(Transport::kSerial, Transport::kTcp)),
                         case_name);

// The simulator's own stream handling, which the tests above rely on: bytes
// that start no frame are skipped, and a repeated sequence number gets the last
// answer without the command running again.
TEST(DeviceSimulatorCore, ResyncsAndAnswersARepeatFromMemory) {
  struct Format {
    const char* family;
    std::string request;
  };
  // Hand-built requests: a DATECS-style open (01 LEN SEQ CMD 05 BCC 03) and a
  // TREMOL open (02 LEN NBL CMD CS 0A).
  const Format formats[] = {
      {"DATECS FP-2000", std::string("\x01\x24\x21\x30\x05\x30\x30\x37\x3A\x03", 10)},
      {"TREMOL", "\x02" + replies::tremol_tail(std::string("\x23\x21\x30", 3)) + "\x0A"},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.family);
    simulator::SimulatorCore core(f.family);
    std::string garbage("\x7F\x01\x10\x00\x03", 5);  // a start byte with a LEN too small
    std::vector<std::string> out = core.feed(garbage + f.request.substr(0, 3));
    EXPECT_TRUE(out.empty());
    out = core.feed(f.request.substr(3));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(core.state().commands_run, 1);
    EXPECT_EQ(core.state().tape, std::vector<std::string>{"OPEN 1"});
    const std::vector<std::string> again = core.feed(f.request);
    EXPECT_EQ(again, out);
    EXPECT_EQ(core.state().commands_run, 1);
    EXPECT_EQ(core.state().repeats_answered, 1);
    // A frame with a broken checksum is refused.
    std::string bad = f.request;
    bad[bad.size() - 2] ^= 0x01;
    EXPECT_EQ(core.feed(bad), std::vector<std::string>{"\x15"});
  }
}

}  // namespace
}  // namespace orvel::device
