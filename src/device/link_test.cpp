/*
 * Runs the link end to end against a scripted device: a test installs an answer function, sends
 * commands through the fixture, and checks the reply, the shared flags and the request frames the
 * device recorded. The answer function gets the request and its index, counted from 0 with repeats
 * included, so a test scripts a conversation by index. A Piece is bytes with an optional delay in
 * milliseconds. The flags, the sequence number and the time-out are globals, so a test that
 * depends on one sets it first, and pings are counted apart from requests.
 */
#include "device/link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/frames.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/scripted_device.h"

namespace orvel::device {
namespace {

using replies::datecs_reply;
using replies::tremol_ack;
using replies::tremol_data;
using testing_device::datecs_answer;
using testing_device::Piece;
using testing_device::Request;
using testing_device::ScriptedDevice;

// The link on the scripted device, for one family at a time.
class LinkTest : public testing::Test {
 protected:
  // The link never resets SeqNumber, so it is set here to let tests expect 0x20 for their first
  // request. DeviceTimeout goes back to 400 ms because several tests shorten it.
  void SetUp() override {
    data::DeviceTimeout = 400;
    SeqNumber = 0x20;
    use("DATECS FP-2000");
  }
  // PrinterFamily and the connected link must name the same family: the link takes its frame
  // format from connect, while other code reads the setting. A test may switch family midway; the
  // requests recorded so far are kept.
  void use(const std::string& family) {
    data::PrinterFamily = family;
    device_.connect(family);
  }
  // One full exchange. ReceiveReply must follow each SendCommand, since it sets the no-response
  // flag that the tests read next.
  std::string command(uint8_t cmd, const std::string& data) {
    SendCommand(cmd, data);
    std::string reply;
    ReceiveReply(reply);
    return reply;
  }
  ScriptedDevice device_;
};

// The six status bytes travel inside the reply and must land in DeviceStatusBytes in order. The
// third is 0x88, binary 1000 1000, so bit 3 is set and the open-receipt flag follows from it
// without a separate status command.
TEST_F(LinkTest, DatecsCommandAndReply) {
  device_.answer([](const Request& r, int) {
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "P,1234", std::string("\x80\x80\x88\x80\x86\x80", 6))}};
  });
  EXPECT_EQ(command(0x46, "0"), "P,1234");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
  EXPECT_EQ(DeviceStatusBytes[2], 0x88);
  EXPECT_EQ(DeviceStatusBytes[4], 0x86);
  // The reply's status is decoded at once: byte 2 bit 3 is the open receipt.
  EXPECT_EQ(DatecsFlags[kDatecsFiscalOpen], 1);
  auto requests = device_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].seq, 0x20);
  EXPECT_EQ(requests[0].data, "0");
  EXPECT_EQ(SeqNumber, 0x21);
}

// The first seven bytes come at once and the rest 50 ms later, well inside the 400 ms time-out. A
// reader that took a pause for the end of the frame would fail here.
TEST_F(LinkTest, ReplySplitOverTwoWritesIsReadWhole) {
  device_.answer([](const Request& r, int) {
    std::string reply = datecs_reply(r.seq, r.cmd, "split");
    return std::vector<Piece>{{reply.substr(0, 7)}, {reply.substr(7), 50}};
  });
  EXPECT_EQ(command(0x4A, "W"), "split");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
}

TEST_F(LinkTest, SilenceSetsNoResponse) {
  device_.answer(testing_device::silent());
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
}

// Index 0 is the first command and index 1 the second, because the ping before each one is not a
// request; two commands therefore give two pings. "3030" is the error field "00" written as
// hexadecimal character codes, '0' being 0x30.
TEST_F(LinkTest, TremolPingDataReplyAndAcknowledgement) {
  use("TREMOL");
  device_.answer([](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{tremol_data(r.seq, r.cmd, "1;2;3")}};
    return std::vector<Piece>{{tremol_ack(r.seq, "00")}};
  });
  EXPECT_EQ(command(0x20, ""), "1;2;3");
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
  EXPECT_EQ(command(0x30, "x"), "");
  EXPECT_EQ(TremolErrorCodeText, "3030");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
  EXPECT_EQ(device_.pings(), 2);
}

// The protocol's fault handling.
TEST_F(LinkTest, NakRepeatsTheSameFrameAndNumbering) {
  device_.answer([](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{"\x15"}};
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "ok")}};
  });
  EXPECT_EQ(command(0x4A, "W"), "ok");
  EXPECT_EQ(command(0x4A, "W"), "ok");
  auto requests = device_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].seq, 0x20);
  EXPECT_EQ(requests[1].seq, 0x20);  // the repeat reuses the refused number
  EXPECT_EQ(requests[2].seq, 0x21);
}

// Requests come in pairs: the even index gets the damaged reply, the odd one the good reply, and
// index / 2 selects the case, so requests 4 and 5 belong to cases[2]. Both requests of a pair must
// carry one number, and the next case the following one. This needs a command that only reads
// state, as 4A is here; another kind would not be asked again.
TEST_F(LinkTest, BadRepliesAreDroppedAndAskedAgain) {
  // Each kind of damage, then the good answer to the repeat.
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"checksum", [](std::string s) { s[s.size() - 2] ^= 1; return s; }},
      {"separator 04", [](std::string s) { s[4 + 2] = 0x07; return s; }},
      {"terminator", [](std::string s) { s.back() = 0x00; return s; }},
      {"LEN below minimum", [](std::string s) { s[1] = 0x22; return s.substr(0, 3); }},
      {"command", [](std::string s) { return datecs_reply(static_cast<uint8_t>(s[2]), 0x4B, "ok"); }},
      // A number no recent request had: a damaged reply, not a late one.
      {"sequence", [](std::string s) { return datecs_reply(static_cast<uint8_t>(s[2] + 1), 0x4A, "ok"); }},
  };
  device_.answer([&](const Request& r, int index) {
    std::string good = datecs_reply(r.seq, r.cmd, "ok");
    if (index % 2 == 0) return std::vector<Piece>{{cases[index / 2].damage(good)}};
    return std::vector<Piece>{{good}};
  });
  uint8_t seq = SeqNumber;
  for (const Case& c : cases) {
    EXPECT_EQ(command(0x4A, "W"), "ok") << c.name;
    EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0) << c.name;
    auto requests = device_.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].seq, seq) << c.name;
    EXPECT_EQ(requests.back().seq, seq) << c.name;
    ++seq;
  }
}

// The damage never stops, so the link sends the first request and kLinkResends repeats, 1 + 2 = 3
// frames, and then gives up. The single expected message shows that the failed check is reported
// at the end and not once for each bad reply.
TEST_F(LinkTest, PersistentlyBadRepliesGiveUpAfterTwoRepeats) {
  device_.answer([](const Request& r, int) {
    std::string s = datecs_reply(r.seq, r.cmd, "ok");
    s[s.size() - 2] ^= 1;
    return std::vector<Piece>{{s}};
  });
  platform::ui::headless::expect_message("bcc");
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(device_.requests().size(), 3u);
}

// A command that changes the device's state may have run when its reply comes
// back damaged: it is not sent again, its outcome is unknown and the message
// says so; the next command starts with a clean outcome.
TEST_F(LinkTest, DamagedReplyToAStateChangingCommandIsNotSentAgain) {
  struct Case {
    const char* family;
    uint8_t command;
    const char* check;
  } cases[] = {{"DATECS FP-2000", 0x31, "bcc"}, {"TREMOL", 0x31, "tremol cs"}};
  device_.answer([](const Request& r, int) {
    std::string reply = data::PrinterFamily == "TREMOL" ? tremol_ack(r.seq, "00") : datecs_reply(r.seq, r.cmd, "");
    if (r.cmd == 0x31) reply[reply.size() - 2] ^= 1;
    return std::vector<Piece>{{reply}};
  });
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    use(c.family);
    platform::ui::headless::expect_message(std::string(c.check) + " - резултатът от командата е неизвестен"_cp);
    EXPECT_EQ(command(c.command, "a"), "");
    EXPECT_TRUE(ReplyOutcomeUnknown);
    EXPECT_EQ(c.family == std::string("TREMOL") ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse], 1);
    EXPECT_EQ(device_.requests().size(), seen + 1);
    command(0x4A, "W");
    EXPECT_FALSE(ReplyOutcomeUnknown);
    seen = device_.requests().size();
  }
}

// The first answer is delayed 300 ms against a time-out of 200, so the first command fails. Its
// reply still carries 0x20 while the second command waits for 0x21, and that number is what lets
// the link skip it.
TEST_F(LinkTest, LateReplyIsNotTakenForTheNextCommand) {
  // The late answer comes about 100 ms into the next command's wait, before
  // that command's own answer.
  data::DeviceTimeout = 200;
  device_.answer([](const Request& r, int index) {
    if (index == 0) return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "late"), 300}};
    return std::vector<Piece>{{datecs_reply(r.seq, r.cmd, "current"), 150}};
  });
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(command(0x4A, "W"), "current");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
}

// Fifteen busy bytes 25 ms apart last 375 ms, beyond the 200 ms time-out. Busy bytes must not
// extend the wait without end, or a device that keeps sending them would hold the program.
TEST_F(LinkTest, SynStormLongerThanTheTimeOut) {
  data::DeviceTimeout = 200;
  device_.answer([](const Request&, int) {
    std::vector<Piece> storm;
    for (int i = 0; i < 15; ++i) storm.push_back({"\x16", 25});
    return storm;
  });
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
}

// Both frames are checked because the wrap happens after 0x7F has been used: the first still goes
// out with it and the next one starts again at 0x20.
TEST_F(LinkTest, SequenceWrapsFrom7FTo20) {
  device_.answer(datecs_answer(""));
  SeqNumber = 0x7F;
  command(0x4A, "W");
  command(0x4A, "W");
  auto requests = device_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].seq, 0x7F);
  EXPECT_EQ(requests[1].seq, 0x20);
}

// The flags are cleared first so that the general error can come only from this command. At 220
// bytes no frame is written and the number is not used up; at 219 the frame goes out, so the limit
// is tested from both sides.
TEST_F(LinkTest, OversizedDataIsNotSent) {
  device_.answer(datecs_answer(""));
  DatecsFlags.fill(0);
  EXPECT_EQ(command(0x30, std::string(220, 'a')), "");
  EXPECT_EQ(DatecsFlags[kDatecsGeneralError], 1);
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_EQ(SeqNumber, 0x20);
  EXPECT_EQ(command(0x30, std::string(219, 'a')), "");  // the longest that fits goes out
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 0);
  ASSERT_EQ(device_.requests().size(), 1u);
  EXPECT_EQ(device_.requests()[0].data.size(), 219u);
}

// ConnectionType is read when the link opens: neither "SERIAL" nor "TCPIP"
// is no line at all.
TEST_F(LinkTest, UnknownConnectionTypeSendsAndReadsNothing) {
  device_.answer(datecs_answer("x"));
  data::ConnectionType = "TCP";
  EXPECT_TRUE(open_link(family_row(FamilyId::kFp2000)));
  EXPECT_EQ(command(0x4A, "W"), "");
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  EXPECT_TRUE(device_.requests().empty());
}

// Four commands use five script steps, because the third is asked for again and takes indexes 2
// and 3 under one number. A refusal and an unknown first byte set the error flag; after the
// refusal the no-response flag stays 0, since the device did answer.
TEST_F(LinkTest, TremolAnswers) {
  use("TREMOL");
  device_.answer([](const Request& r, int index) {
    switch (index) {
      case 0: return std::vector<Piece>{{tremol_ack(r.seq, "01")}};          // error word
      case 1: return std::vector<Piece>{{"\x15"}};                           // refusal
      case 2: return std::vector<Piece>{{"\x0E"}};                           // ask again ...
      case 3: return std::vector<Piece>{{tremol_data(r.seq, r.cmd, "again")}};  // ... answered
      default: return std::vector<Piece>{{"\x7E"}};                          // no answer starts so
    }
  });
  platform::ui::headless::expect_message("tremol qwit word 3031");
  EXPECT_EQ(command(0x30, "a"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
  EXPECT_EQ(TremolErrorCodeText, "3031");

  EXPECT_EQ(command(0x31, "b"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);

  EXPECT_EQ(command(0x32, "c"), "again");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  auto requests = device_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].seq, requests[2].seq);

  EXPECT_EQ(command(0x33, "d"), "");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
}

// A 40 that answers a ping after the frame was sent is no refusal: it is
// skipped and the reply after it taken.
TEST_F(LinkTest, TremolPingAnswerAfterTheFrameIsSkipped) {
  use("TREMOL");
  device_.answer([](const Request& r, int) {
    return std::vector<Piece>{{"\x40"}, {tremol_data(r.seq, r.cmd, "late ping"), 10}};
  });
  EXPECT_EQ(command(0x20, ""), "late ping");
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
}

// Pings go on while none is answered, for all their tries however short the
// time-out; then the program ends and no frame goes out.
TEST_F(LinkTest, TremolDeviceNotAnsweringThePingEndsTheProgram) {
  use("TREMOL");
  data::DeviceTimeout = 250;
  device_.answer(datecs_answer(""));
  device_.answer_pings = false;
  platform::ui::headless::expect_message("Not Ready");
  try {
    SendCommand(0x20, "");
    ADD_FAILURE() << "the program went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(TremolFlags[kTremolNoResponse], 1);
  EXPECT_EQ(device_.pings(), kTremolPingTries);
  EXPECT_TRUE(device_.requests().empty());
}

}  // namespace
}  // namespace orvel::device
