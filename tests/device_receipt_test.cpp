// Whole fiscal receipts through the operation set against the simulated device,
// for each family over a serial line (pty) and TCP, and what the program's
// flags say when the device stays silent, refuses (for ever or once), asks
// again, stays busy, acknowledges with an error, answers late, garbles a
// checksum, splits its replies, drops the TCP link or reports status bits.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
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
#include "platform/ui/headless/headless.h"
#include "support/device_replies.h"
#include "support/device_simulator.h"
#include "support/simulator_fixture.h"
#include "support/temp_dir.h"

namespace orvel::device {
namespace {

using simulator::DeviceSimulator;
using simulator::Faults;
using simulator::Transport;

using DeviceReceiptTest = SimulatorTest;
// The cases of one protocol style or transport, instantiated only for them.
using TremolReceiptTest = SimulatorTest;
using TremolSerialReceiptTest = SimulatorTest;
using DatecsStyleReceiptTest = SimulatorTest;
using TcpReceiptTest = SimulatorTest;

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
  const std::string paid = tremol_family() ? "8.55" : "10.00";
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
  if (tremol_family()) {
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

// A damaged reply to a command that only reads the device's state: the device
// runs every frame it gets, so the query is simply asked again with the same
// frame and its next answer is taken; damaged for ever, the link gives up after
// its repeats with the no-response flag and one message naming the check.
// (Commands that change the device's state are never sent again:
// device_reply_fault_test.cpp.)
TEST_P(DeviceReceiptTest, DamagedReplyToAQueryIsAskedAgain) {
  struct Damage {
    const char* name;
    Faults faults;  // one damaged reply
    const char* datecs_message;
    const char* tremol_message;
  };
  const Damage damages[] = {
      {"bad checksum", {.bad_checksum = 1}, "bcc", "tremol cs"},
      {"wrong separator byte", {.bad_separator = 1}, "byte<>04", "tremol end byte<>10"},
      {"LEN below the minimum", {.short_len = 1}, "len out of range", "tremol len"},
      {"wrong command", {.wrong_command = 1}, "cmd", "tremol cmd"},
      {"wrong sequence number", {.wrong_sequence = 1}, "seq", "tremol seq"},
  };
  const uint8_t query = tremol_family() ? 0x72 : 0x67;  // the current receipt's figures
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  ASSERT_FALSE(generalerror());
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Faults once = d.faults;
    once.only_command = query;
    simulator::DeviceState before = sim_.state();
    sim_.set_faults(once);
    std::string reply;
    getcurrentcheckinfo(reply);
    EXPECT_FALSE(generalerror());
    EXPECT_NE(reply.find("1.20"), std::string::npos) << reply;
    EXPECT_EQ(sim_.state().commands_run, before.commands_run + 2);  // the query, then its repeat

    Faults always = once;
    for (int* count : {&always.bad_checksum, &always.bad_separator, &always.short_len, &always.wrong_command,
                       &always.wrong_sequence})
      if (*count) *count = 1000;
    before = sim_.state();
    sim_.set_faults(always);
    platform::ui::headless::expect_message(tremol_family() ? d.tremol_message : d.datecs_message);
    getcurrentcheckinfo(reply);
    EXPECT_TRUE(generalerror());
    EXPECT_EQ(tremol_family() ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse], 1);
    EXPECT_FALSE(ReplyOutcomeUnknown);
    EXPECT_EQ(sim_.state().commands_run, before.commands_run + 1 + kLinkResends);
    sim_.set_faults({});
  }
  EXPECT_EQ(sim_.state().sales, 1);
  donefp();
}

// TREMOL pings before each request: up to kTremolPingTries pings, each given
// kTremolPingTryMs for its answer, whatever the reply time-out. A device that
// answers no ping for longer than the time-out is still found ready within the
// tries; one that never answers ends the program with "Not Ready" after the
// last of them.
TEST_P(TremolReceiptTest, PingIsTriedUpToItsTriesWhateverTheTimeOut) {
  const bool tcp = transport_of(GetParam()) == Transport::kTcp;
  begin();
  // A try lasts at least its wait for the answer, over TCP also the pause
  // after the send: these unanswered pings take longer than the time-out.
  const int try_ms = kTremolPingTryMs + (tcp ? kTcpPauseMs : 0);
  const int unanswered = data::DeviceTimeout / try_ms + 2;
  ASSERT_LT(unanswered, kTremolPingTries);
  sim_.set_faults({.unanswered_pings = unanswered});
  open_receipt();
  EXPECT_EQ(sim_.state().pings_ignored, unanswered);
  EXPECT_TRUE(sim_.state().receipt_open);

  // A device that never answers: on the serial line only, where all the tries
  // take little more than a second (over TCP each also costs the pause).
  if (!tcp) {
    sim_.set_faults({.unanswered_pings = 1000000});
    const int runs = sim_.state().commands_run;
    data::testing::expect_fatal(data::kErrFileNotFound, "File Not Found Not Ready",
                                [] { sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0); });
    // The device may read the last ping a moment after the link gave up.
    auto pings = [&] { return sim_.state().pings_ignored - unanswered; };
    for (int i = 0; i < 400 && pings() < kTremolPingTries; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pings(), kTremolPingTries);
    EXPECT_EQ(sim_.state().commands_run, runs);
  }
  donefp();
}

// A TREMOL device that answers every ping 150 ms late (far longer than a
// ping's try, well within its time-out): each answer counts, the answers to
// the pings tried meanwhile that come after the frame are skipped, and a whole
// receipt is printed without an error.
TEST_P(TremolSerialReceiptTest, LatePingAnswersStillServeEveryCommand) {
  begin();
  data::DeviceTimeout = 3000;
  sim_.set_faults({.late_pings_ms = 150});
  std::array<uint8_t, 7> bytes{};
  getstatus(1, bytes);
  EXPECT_FALSE(generalerror());
  std::string date;
  getdate(date);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(date, sim_.state().clock);
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0);
  EXPECT_FALSE(generalerror());
  char status = '\0';
  double due = 0;
  maketotal("", "", "P", 0, status, due);
  EXPECT_FALSE(generalerror());
  EXPECT_DOUBLE_EQ(due, 2.40);
  makepayment("", "", "P", due, status);
  EXPECT_FALSE(generalerror());
  int32_t receipt = 0, second = 0;
  closefiscalcheck(receipt, second);
  EXPECT_FALSE(generalerror());
  donefp();
  const std::vector<std::string> tape = {"OPEN 1", "SALE " + "Хляб"_cp + " 192 1.20 x 2.000 = 2.40", "TOTAL 2.40",
                                         "PAID 2.40", "CLOSE 1 1"};
  EXPECT_EQ(sim_.state().tape, tape);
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

// A refusal once: the DATECS-style link sends the frame again and the command
// runs once; TREMOL takes 15 as a refusal (error flag) and the next command is
// served as usual.
TEST_P(DeviceReceiptTest, RefusalOnceIsRetriedOrReported) {
  begin();
  open_receipt();
  const size_t frames = sim_.state().requests.size();
  sim_.set_faults({.refuse_once = 1});
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  if (!tremol_family()) {
    // The refused frame again, byte for byte, under its sequence number.
    const std::vector<std::string> requests = sim_.state().requests;
    ASSERT_GE(requests.size(), frames + 2);
    EXPECT_EQ(requests[frames + 1], requests[frames]);
  }
  if (tremol_family()) {
    EXPECT_TRUE(generalerror());
    EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
    EXPECT_EQ(TremolFlags[kTremolNoResponse], 0);
    EXPECT_EQ(sim_.state().sales, 0);
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  }
  EXPECT_FALSE(generalerror());
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(s.sales, 1);
  EXPECT_EQ(s.receipt_sums.at(0xC0), 120);
  EXPECT_EQ(s.tape.size(), 2u);  // OPEN and the one sale
  donefp();
}

// TREMOL's "ask again" (0E): the frame is repeated byte for byte under its
// sequence number and its answer read, up to three times; a fourth 0E is a
// refusal. The device runs the line once.
TEST_P(TremolReceiptTest, AskAgainIsRepeatedAtMostThreeTimes) {
  struct AskCase {
    int asks;
    bool error;
    int sales_after;
  };
  const AskCase cases[] = {{1, false, 1}, {3, false, 2}, {4, true, 2}};
  begin();
  data::DeviceTimeout = 1000;  // room for three repeats (TCP pauses after each send)
  open_receipt();
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.asks);
    const size_t frames = sim_.state().requests.size();
    sim_.set_faults({.ask_again = c.asks});
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
    EXPECT_EQ(generalerror(), c.error);
    EXPECT_EQ(sim_.state().sales, c.sales_after);
    const std::vector<std::string> requests = sim_.state().requests;
    ASSERT_EQ(requests.size(), frames + std::min(c.asks, kTremolAskAgainRepeats) + 1);
    for (size_t i = frames + 1; i < requests.size(); ++i) EXPECT_EQ(requests[i], requests[frames]);
  }
  sim_.set_faults({});
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(sim_.state().sales, 3);
  donefp();
}

// A device that keeps sending 16 (busy) for longer than the time-out counts as
// not answering; once it is quiet the next command goes through.
TEST_P(DatecsStyleReceiptTest, BusyStormLongerThanTheTimeOutIsNoResponse) {
  begin();
  open_receipt();
  sim_.set_faults({.busy_storm = 1});
  std::array<uint8_t, 7> bytes{};
  getstatus(1, bytes);  // a single request
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
  sim_.wait_quiet();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(sim_.state().sales, 1);
  donefp();
}

// A device that refuses every frame of the sale line (a NAK storm), its
// refusals coming at once or each one late: the link repeats the frame only
// after the device's pause, under the refused frame's number, and gives up at
// the time-out with the no-response flag. No refusal of the sale, however
// late, is taken for one of the commands after it: each goes out once, under
// the next number (DATECS FP-2000 reads its last error after the sale, then
// the status query).
TEST_P(DatecsStyleReceiptTest, RefusalStormIsRepeatedAtTheDevicePaceAndEndsWithTheWait) {
  struct StormCase {
    const char* name;
    int late_nak_ms;
  };
  // 700 ms late: the refusal of the first repeat comes after the 1000 ms wait
  // and the pause after the sale line.
  const StormCase cases[] = {{"refusals at once", 0}, {"each refusal late", 700}};
  begin();
  open_receipt();
  data::DeviceTimeout = 1000;
  for (const StormCase& c : cases) {
    SCOPED_TRACE(c.name);
    const simulator::DeviceState before = sim_.state();
    sim_.set_faults({.refuse = true, .only_command = 0x31, .late_nak_ms = c.late_nak_ms});
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
    EXPECT_TRUE(generalerror());
    EXPECT_EQ(DatecsFlags[kDatecsNoResponse], 1);
    std::array<uint8_t, 7> bytes{};
    getstatus(1, bytes);
    EXPECT_FALSE(generalerror());

    const std::vector<std::string> all = sim_.state().requests;
    const std::vector<std::string> frames(all.begin() + static_cast<std::ptrdiff_t>(before.requests.size()),
                                          all.end());
    size_t sale_frames = 0;
    while (sale_frames < frames.size() && frames[sale_frames][3] == 0x31) ++sale_frames;
    ASSERT_GE(sale_frames, 2u);
    // A repeat follows a refusal and the pause after it, within the wait.
    EXPECT_LE(sale_frames, static_cast<size_t>(1 + data::DeviceTimeout / kDevicePauseMs));
    for (size_t i = 1; i < sale_frames; ++i) EXPECT_EQ(frames[i], frames[0]) << "repeat " << i;
    ASSERT_GT(frames.size(), sale_frames);
    uint8_t seq = static_cast<uint8_t>(frames[0][2]);
    for (size_t i = sale_frames; i < frames.size(); ++i) {
      seq = seq == 0x7F ? 0x20 : static_cast<uint8_t>(seq + 1);
      EXPECT_EQ(static_cast<uint8_t>(frames[i][2]), seq) << "frame " << i << " command " << int(frames[i][3]);
    }
    EXPECT_EQ(frames.back()[3], 0x4A);
    EXPECT_EQ(sim_.state().sales, before.sales);
    sim_.set_faults({});
  }
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(sim_.state().sales, 1);
  donefp();
}

// A TREMOL acknowledgement with an error field: the error flag, the word kept
// as hexadecimal text and shown; the next good acknowledgement clears it.
TEST_P(TremolReceiptTest, ErrorAcknowledgementIsAnError) {
  begin();
  open_receipt();
  sim_.set_faults({.error_field = "32"});
  platform::ui::headless::expect_message("tremol qwit word 3332");
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(TremolErrorCodeText, "3332");
  EXPECT_EQ(sim_.state().sales, 0);
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(TremolErrorCodeText, "3030");
  EXPECT_EQ(sim_.state().sales, 1);
  donefp();
}

// An answer that comes after the program stopped waiting (here to a status
// query) arrives in front of the next command's answer: it is skipped, and
// every command after gets its own answer.
TEST_P(DeviceReceiptTest, LateReplyIsNotTakenForTheNextCommand) {
  begin();
  sim_.set_faults({.late_reply = 1});
  std::array<uint8_t, 7> bytes{};
  getstatus(1, bytes);  // a single request
  EXPECT_TRUE(generalerror());
  sim_.set_faults({});
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  char status = '\0';
  double remaining = 0;
  maketotal("", "", "", 10.00, status, remaining);
  EXPECT_FALSE(generalerror());
  if (tremol_family()) {
    EXPECT_DOUBLE_EQ(remaining, 1.20);
  } else {
    EXPECT_EQ(status, 'D');
    EXPECT_DOUBLE_EQ(remaining, 8.80);
  }
  int32_t receipt = 0, second = 0;
  closefiscalcheck(receipt, second);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().tape.back(), "CLOSE 1 1");
}

// The device closes the TCP connection: the link is closed, and the next
// device bracket connects again to the same device state.
TEST_P(TcpReceiptTest, DroppedLinkIsConnectedAgainByTheNextBracket) {
  begin();
  open_receipt();
  const int connections = sim_.state().connections;
  sim_.set_faults({.drop_link = true});
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(TcpConnected, 0);
  donefp();
  begin();
  EXPECT_EQ(TcpConnected, 1);
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  donefp();
  const simulator::DeviceState s = sim_.state();
  EXPECT_GT(s.connections, connections);
  EXPECT_TRUE(s.receipt_open);
  EXPECT_EQ(s.sales, 1);
}

// Status bits the device reports, read through the status query: a general
// error (DATECS-style), the paper state (paper out before near end) and
// DAISY's printing permission.
TEST_P(DeviceReceiptTest, StatusBitsReachTheSummaries) {
  struct StatusCase {
    const char* name;
    Faults faults;
    bool datecs_only;
    bool general_error;
    int32_t paper;
  };
  const StatusCase cases[] = {
      {"none", {}, false, false, 0},
      {"general error", {.general_error = true}, true, true, 0},
      {"near end", {.paper_near_end = true}, false, false, 1},
      {"out", {.paper_out = true}, false, false, 2},
      {"out and near end", {.paper_out = true, .paper_near_end = true}, false, false, 2},
  };
  begin();
  for (const StatusCase& c : cases) {
    if (c.datecs_only && tremol_family()) continue;
    SCOPED_TRACE(c.name);
    sim_.set_faults(c.faults);
    getstatus(1, DeviceStatusBytes);
    reconfpstate();
    EXPECT_EQ(generalerror(), c.general_error);
    EXPECT_EQ(FPPaperState(), c.paper);
  }
  if (family_ == "DAISY") {
    sim_.set_faults({});
    getstatus(1, DeviceStatusBytes);
    reconfpstate();
    CheckDaisyPrintAllowed();  // allowed: no box
    sim_.set_faults({.printing_not_allowed = true});
    getstatus(1, DeviceStatusBytes);
    reconfpstate();
    EXPECT_EQ(DatecsFlags[kDatecsPrintAllowed], 0);
    platform::ui::headless::expect_message("Няма разрешение за печат на документи"_cp);
    CheckDaisyPrintAllowed();
  }
  donefp();
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceReceiptTest, ::testing::ValuesIn(simulator_cases(all_families())),
                         simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Tremol, TremolReceiptTest, ::testing::ValuesIn(simulator_cases({"TREMOL"})),
                         simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Tremol, TremolSerialReceiptTest,
                         ::testing::ValuesIn(simulator_cases({"TREMOL"}, {Transport::kSerial})),
                         simulator_case_name);
INSTANTIATE_TEST_SUITE_P(DatecsStyle, DatecsStyleReceiptTest,
                         ::testing::ValuesIn(simulator_cases(datecs_style_families())), simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Families, TcpReceiptTest,
                         ::testing::ValuesIn(simulator_cases(all_families(), {Transport::kTcp})),
                         simulator_case_name);

// The simulator's own stream handling, which the tests above rely on: bytes
// that start no frame are skipped, every well-formed frame runs (a repeated
// sequence number too), and with detect_repeats a repeat gets the last answer
// without the command running again.
TEST(DeviceSimulatorCore, ResyncsAndRunsEveryFrame) {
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
    std::vector<simulator::Chunk> out = core.feed(garbage + f.request.substr(0, 3));
    EXPECT_TRUE(out.empty());
    out = core.feed(f.request.substr(3));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(core.state().commands_run, 1);
    EXPECT_EQ(core.state().requests, std::vector<std::string>{f.request});
    const std::vector<simulator::Chunk> second = core.feed(f.request);
    EXPECT_EQ(core.state().commands_run, 2);
    core.faults().detect_repeats = true;
    EXPECT_EQ(core.feed(f.request), second);
    EXPECT_EQ(core.state().commands_run, 2);
    EXPECT_EQ(core.state().repeats_answered, 1);
    // A frame with a broken checksum is refused.
    std::string bad = f.request;
    bad[bad.size() - 2] ^= 0x01;
    EXPECT_EQ(core.feed(bad), std::vector<simulator::Chunk>{{"\x15"}});
  }
}

}  // namespace
}  // namespace orvel::device
