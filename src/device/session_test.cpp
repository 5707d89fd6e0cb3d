/*
 * Checks the session routines at three levels: a pseudo-terminal and a loopback socket for opening
 * and closing the link, a scripted device for the commands sent, and recording lambdas for the
 * order of the repair steps. Settings, flag arrays, InitFPDepth and the receipt texts are global,
 * so the tests write them directly before a call and read them back after it.
 */
#include "device/session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "platform/tcp.h"
#include "support/pty_terminal.h"
#include "support/scripted_device.h"

namespace orvel::device {
namespace {

using testing_device::Request;
using testing_device::ScriptedDevice;

// Dirties the whole state first, so that finding zeroed arrays afterwards proves that ComInitFP
// cleared them and did not just find them clear.
void set_all_flags() {
  DatecsFlags.fill(1);
  TremolFlags.fill(1);
  DeviceStatusBytes.fill(0xFF);
}

// A terminal for the serial port to open, which nothing answers on.
TEST(SerialSession, TimeOutByFamilyAndFlagsCleared) {
  testing_device::PtyTerminal terminal;
  // A fatal check, because a serial port that cannot be opened ends the program and would take the
  // whole test run with it.
  ASSERT_TRUE(terminal.open());
  struct Case {
    const char* family;
    int32_t setting;
    int32_t timeout;
  };
  // A family with its own time-out overrides the setting, as DAISY turns 3000 into 6000. TREMOL is
  // listed twice because 3000 staying 3000 could also be a family value; 4500 staying 4500 shows
  // that the setting is kept.
  const std::vector<Case> cases = {{"DATECS FP-2000", 3000, 3000}, {"DATECS DP-150", 3000, 6000},
                                   {"DAISY", 3000, 6000},          {"ELTRADE", 3000, 6000},
                                   {"TREMOL", 3000, 3000},         {"TREMOL", 4500, 4500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::DeviceTimeout = c.setting;
    set_all_flags();
    ComInitFP(*find_family(c.family));
    EXPECT_EQ(data::DeviceTimeout, c.timeout);
    EXPECT_TRUE(com_port_is_open());
    // Every flag cleared, the TREMOL error answer included.
    EXPECT_EQ(DatecsFlags, DatecsFlagArray{});
    EXPECT_EQ(TremolFlags, TremolFlagArray{});
    EXPECT_EQ(DeviceStatusBytes, StatusBytes{});
    ComDoneFP();
    EXPECT_FALSE(com_port_is_open());
  }
}

TEST(TcpSession, ConnectsOnceAndKeepsTheLink) {
  uint16_t port = 0;
  // The call fills port, which is then put into the settings as the port of the device.
  const int listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  data::ConnectionType = "TCPIP";
  data::DeviceIpAddress = "127.0.0.1";
  data::DeviceTcpPort = std::to_string(port);
  // FP-2000 asks for 3000 as well, so the 6000 expected below can only come from opening the TCP
  // link.
  data::DeviceTimeout = 3000;
  set_all_flags();
  const Family& fp2000 = family_row(FamilyId::kFp2000);
  ComInitFP(fp2000);
  EXPECT_EQ(data::DeviceTimeout, 6000);
  EXPECT_EQ(TcpConnected, 1);
  EXPECT_EQ(DatecsFlags, DatecsFlagArray{});
  EXPECT_EQ(TremolFlags, TremolFlagArray{});
  // Accepting shows that a connection really reached the listener, not only that TcpConnected says
  // so.
  const int peer = platform::tcp_accept(listener, 1000);
  ASSERT_GE(peer, 0);
  // Kept for comparison after the second ComInitFP: the same number, with TcpConnected still 1 in
  // between, means that the first connection was used again.
  const int32_t socket = TcpSocket;
  ComDoneFP();  // an open connection stays for the next bracket
  EXPECT_EQ(TcpConnected, 1);
  ComInitFP(fp2000);
  EXPECT_EQ(TcpSocket, socket);
  ComDoneFP();
  // ComDoneFP leaves a healthy link open, so the test has to disconnect by itself.
  TCPDisconnect();
  close(peer);
  close(listener);
}

TEST(TcpSession, FailureSetsNoResponseAndLeavesNothingOpen) {
  uint16_t port = 0;
  const int listener = platform::tcp_listen_loopback(port);
  ASSERT_GE(listener, 0);
  // Listening and then closing gives a port number on which a connection attempt is refused.
  close(listener);  // nobody listens there now
  data::ConnectionType = "TCPIP";
  data::DeviceIpAddress = "127.0.0.1";
  data::DeviceTcpPort = std::to_string(port);
  // ComGeneralError chooses its flag array by PrinterFamily, not by the family handed to
  // ComInitFP, so both have to name TREMOL here.
  data::PrinterFamily = "TREMOL";
  data::DeviceTimeout = 300;
  ComInitFP(family_row(FamilyId::kTremol));
  EXPECT_EQ(data::DeviceTimeout, 6000);
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 1);
  EXPECT_TRUE(ComGeneralError());
  EXPECT_EQ(TcpConnected, 0);
  EXPECT_LT(TcpState, 0);
  // TcpState is below 0 at this point, the case in which ComDoneFP does close the TCP side.
  ComDoneFP();
  EXPECT_LE(TcpSocket, 0);
}

TEST(SessionRoutines, CancelCommandByFamily) {
  const std::vector<std::pair<std::string, uint8_t>> cases = {
      {"TREMOL", 0x39}, {"DAISY", 0x82}, {"DATECS FP-2000", 0x3C}, {"DATECS DP-150", 0x3C}, {"ELTRADE", 0x3C}};
  ScriptedDevice device;
  // Among these families only TREMOL cancels with 0x39, so the command byte is enough to choose
  // the format. The different data, T and D, show below that the answer was read in the matching
  // format.
  device.answer(testing_device::answer_each([](const Request& r) {
    // A TREMOL request has no 05 before its checksum; answer each in its own format.
    return r.cmd == 0x39 ? replies::tremol_data(r.seq, r.cmd, "T") : replies::datecs_reply(r.seq, r.cmd, "D");
  }));
  data::DeviceTimeout = 400;
  for (const auto& [family, command] : cases) {
    device.connect(family);
    DeviceRoutines routines;
    FillSessionRoutines(*find_family(family), routines);
    std::string reply;
    routines.ComCancelFiscalCheck(reply);
    EXPECT_EQ(reply, family == "TREMOL" ? "T" : "D") << family;
  }
  const auto& requests = device.requests();
  // A fatal check, since the loop below indexes requests by the positions of cases.
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(requests[i].cmd, cases[i].second) << cases[i].first;
    EXPECT_EQ(requests[i].data, "");
  }
}

TEST(SessionRoutines, LastShortUnpIsNotAskedOfTheDevice) {
  UNPNumberText = "0001234";
  // Neither SERIAL nor TCPIP, so the expected text can only come from UNPNumberText.
  data::ConnectionType = "none";
  DeviceRoutines routines;
  FillSessionRoutines(family_row(FamilyId::kDaisy), routines);
  std::string text;
  routines.ComGetLastShortUNP(text);
  EXPECT_EQ(text, "0001234");
}

// The repair, with recording routines in place of the device.
class RepairTest : public testing::Test {
 protected:
  void SetUp() override {
    data::PrinterFamily = "DATECS FP-2000";
    ReceiptCounter = 17;
    routines_.ComInitFP = [this] {
      calls_.push_back("init");
      // With the flags gone after the first init, the test for both receipts would miss the cancel
      // step if RepairOpenDocument read the fiscal flag any later than at its start.
      DatecsFlags = {};  // as the real one clears them
    };
    routines_.ComDoneFP = [this] { calls_.push_back("done"); };
    routines_.ComCloseNonFiscalCheck = [this](int32_t& number) {
      calls_.push_back("close " + std::to_string(number));
    };
    routines_.ComCancelFiscalCheck = [this](std::string&) { calls_.push_back("cancel"); };
  }
  void install(const std::string& family) { RegisterDeviceRoutines(family, routines_); }
  DeviceRoutines routines_;
  std::vector<std::string> calls_;
};

TEST_F(RepairTest, ClosesNonFiscalThenCancelsFiscalEachInItsBracket) {
  install("DATECS FP-2000");
  DatecsFlags[kDatecsNonFiscalOpen] = 1;
  DatecsFlags[kDatecsFiscalOpen] = 1;
  RepairOpenDocument();
  // The 17 is ReceiptCounter from SetUp, passed on to the close routine. Two init and done pairs
  // show that the steps do not share a bracket.
  EXPECT_EQ(calls_, (std::vector<std::string>{"init", "close 17", "done", "init", "cancel", "done"}));
  EXPECT_EQ(InitFPDepth, 0);
}

TEST_F(RepairTest, OnlyWhatIsOpen) {
  install("DAISY");
  data::PrinterFamily = "DAISY";
  DatecsFlags[kDatecsFiscalOpen] = 1;
  RepairOpenDocument();
  EXPECT_EQ(calls_, (std::vector<std::string>{"init", "cancel", "done"}));
  calls_.clear();
  DatecsFlags = {};
  RepairOpenDocument();
  EXPECT_TRUE(calls_.empty());
}

// Both families have recording routines and both receipts are flagged open, so an empty call list
// can only come from the guards: the first call stops on TREMOL, the second on the bracket depth
// of 1.
TEST_F(RepairTest, NothingForTremolOrWhileABracketIsOpen) {
  install("TREMOL");
  install("DATECS FP-2000");
  DatecsFlags[kDatecsNonFiscalOpen] = 1;
  DatecsFlags[kDatecsFiscalOpen] = 1;
  data::PrinterFamily = "TREMOL";
  RepairOpenDocument();
  data::PrinterFamily = "DATECS FP-2000";
  InitFPDepth = 1;
  RepairOpenDocument();
  // The depth is global and would make the device look busy to whatever runs next.
  InitFPDepth = 0;
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace orvel::device
