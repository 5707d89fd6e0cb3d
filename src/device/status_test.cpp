#include "device/status.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/settings.h"
#include "device/families.h"
#include "device/link.h"
#include "device/status_dialog.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/scripted_device.h"

namespace orvel::device {
namespace {

namespace headless = platform::ui::headless;
using testing_device::Request;
using testing_device::ScriptedDevice;

const Family& row(const std::string& family) { return *find_family(family); }

template <std::size_t N>
std::vector<int> set_flags(const std::array<uint8_t, N>& flags) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N; ++i)
    if (flags[i]) out.push_back(static_cast<int>(i));
  return out;
}

StatusBytes with_byte(int index, uint8_t value) {
  StatusBytes bytes{};
  bytes[static_cast<std::size_t>(index)] = value;
  return bytes;
}

struct DecodeCase {
  const char* family;
  int byte;
  uint8_t value;
  std::vector<int> flags;
};

TEST(StatusDecode, DatecsStyleBitsPerFamily) {
  const std::vector<DecodeCase> cases = {
      {"DATECS FP-2000", 0, 0x20, {2}},
      {"DATECS FP-2000", 0, 0xFF, {1, 2, 3, 4, 5, 6, 7}},  // bit 7 never decoded
      {"ELTRADE", 2, 0x0A, {20, 22}},
      {"DATECS DP-150", 3, 0x7F, {25, 26, 27, 28, 29, 30, 31}},
      {"DAISY", 3, 0x7F, {}},
      {"DAISY", 4, 0x44, {33, 37}},
      {"DATECS FP-2000", 5, 0x3F, {42, 43, 44, 45, 46, 47}},
      {"DAISY", 5, 0x3F, {43, 44, 47}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " byte " + std::to_string(c.byte));
    DatecsFlagArray flags{};
    DecodeDatecsStatus(with_byte(c.byte, c.value), flags, row(c.family));
    EXPECT_EQ(set_flags(flags), c.flags);
  }
}

TEST(StatusDecode, UndecodedFlagsKeepTheirValues) {
  DatecsFlagArray flags{};
  flags[kDatecsNoResponse] = 1;
  flags[28] = 1;  // byte 3, which DAISY does not decode
  flags[42] = 1;
  flags[2] = 1;   // decoded: cleared by a status without the bit
  DecodeDatecsStatus(StatusBytes{}, flags, row("DAISY"));
  EXPECT_EQ(set_flags(flags), (std::vector<int>{28, 42, 48}));
}

TEST(StatusDecode, TremolBits) {
  const std::vector<DecodeCase> cases = {
      {"TREMOL", 0, 0x08, {4}},
      {"TREMOL", 3, 0x20, {26}},
      {"TREMOL", 2, 0x03, {22, 23}},
      {"TREMOL", 4, 0x7F, {34, 35, 37, 38, 39}},
      {"TREMOL", 5, 0x7F, {41, 42, 45, 46, 47}},
      {"TREMOL", 6, 0xFF, {51, 52, 53, 54, 55}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    TremolFlagArray flags{};
    flags[kTremolNoResponse] = 1;
    flags[kTremolErrorAnswer] = 1;
    DecodeTremolStatus(with_byte(c.byte, c.value), flags);
    std::vector<int> expected = c.flags;
    expected.push_back(kTremolNoResponse);
    expected.push_back(kTremolErrorAnswer);
    EXPECT_EQ(set_flags(flags), expected);
  }
}

TEST(StatusDecode, DecodeStatusChoosesTheArrayByFamily) {
  DatecsFlagArray datecs{};
  TremolFlagArray tremol{};
  DecodeStatus(with_byte(0, 0x20), datecs, tremol, row("TREMOL"));
  EXPECT_EQ(set_flags(tremol), std::vector<int>{2});
  EXPECT_TRUE(set_flags(datecs).empty());
  DecodeStatus(with_byte(0, 0x20), datecs, tremol, row("DAISY"));
  EXPECT_EQ(set_flags(datecs), std::vector<int>{2});
}

TEST(StatusTexts, DatecsGeneralErrorAndNoResponse) {
  data::PrinterFamily = "DATECS FP-2000";
  DeviceStatusBytes = with_byte(0, 0xA0);
  DeviceStatusBytes[2] = 0x88;  // fiscal receipt open
  DatecsFlags[kDatecsNoResponse] = 1;
  StatusTexts t = CurrentStatusTexts();
  EXPECT_EQ(t.errors, (std::vector<std::string>{"05 Обща грешка"_cp, "77 Принтерът не отговаря"_cp}));
  EXPECT_EQ(t.flags, std::vector<std::string>{"23 Отворен е фискален бон"_cp});
  // The texts come from a copy: the flags themselves are not decoded here.
  EXPECT_EQ(DatecsFlags[kDatecsGeneralError], 0);
}

TEST(StatusTexts, DaisyOnlyTexts) {
  data::PrinterFamily = "DAISY";
  data::EmulatorMode = 0;
  DeviceStatusBytes = StatusBytes{0x80, 0x80, 0x80, 0x00, 0x82, 0x80, 0};  // no print bit, byte 3 bit 7 clear
  StatusTexts t = DatecsStatusTexts(row("DAISY"));
  EXPECT_EQ(t.flags, std::vector<std::string>{"26 Не е разрешен печат на документи"_cp});
  EXPECT_EQ(t.errors, (std::vector<std::string>{"41 Проблем в данъчния терминал"_cp, "128 ДейзиГрешка"_cp}));

  // The same bytes from another family show none of them.
  t = DatecsStatusTexts(row("ELTRADE"));
  EXPECT_TRUE(t.flags.empty());
  EXPECT_TRUE(t.errors.empty());

  DeviceStatusBytes = StatusBytes{0x80, 0x80, 0xC0, 0x80, 0x80, 0x80, 0};  // printing allowed
  t = DatecsStatusTexts(row("DAISY"));
  EXPECT_TRUE(t.flags.empty());
  EXPECT_TRUE(t.errors.empty());
}

TEST(StatusTexts, TremolTextsAndFlagsLeftAlone) {
  data::PrinterFamily = "TREMOL";
  DeviceStatusBytes = with_byte(0, 0x08);
  TremolFlags[kTremolFiscalOpen] = 1;  // the receipt flag the TREMOL routines keep
  StatusTexts t = CurrentStatusTexts();
  EXPECT_TRUE(t.errors.empty());
  // The copy decoded from the older status bytes clears 22; the flag itself stays.
  EXPECT_EQ(t.flags, std::vector<std::string>{"03 несверен часовник"_cp});
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);

  DeviceStatusBytes = with_byte(3, 0x20);
  TremolFlags[kTremolNoResponse] = 1;
  TremolFlags[kTremolErrorAnswer] = 1;
  t = TremolStatusTexts();
  EXPECT_EQ(t.flags, (std::vector<std::string>{"35 фискализиран"_cp, "77 Принтерът не отговаря"_cp,
                                               "99 Грешка в квитанцията"_cp}));
}

TEST(StatusSummaries, GeneralErrorByFamily) {
  struct Case {
    const char* family;
    int datecs_flag;  // -1: none
    int tremol_flag;
    bool error;
  };
  const std::vector<Case> cases = {
      {"DATECS FP-2000", 2, -1, true},  {"DAISY", 48, -1, true},  {"ELTRADE", -1, 56, false},
      {"TREMOL", -1, 56, true},         {"TREMOL", -1, 57, true}, {"TREMOL", 2, -1, false},
      {"DATECS DP-150", 3, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    DatecsFlags = {};
    TremolFlags = {};
    if (c.datecs_flag >= 0) DatecsFlags[static_cast<std::size_t>(c.datecs_flag)] = 1;
    if (c.tremol_flag >= 0) TremolFlags[static_cast<std::size_t>(c.tremol_flag)] = 1;
    data::PrinterFamily = c.family;
    EXPECT_EQ(ComGeneralError(), c.error);
    DeviceRoutines routines;
    FillStatusRoutines(row(c.family), routines);
    EXPECT_EQ(routines.ComGeneralError(), c.error);
  }
}

TEST(StatusSummaries, OpenDocumentAndPaper) {
  struct Case {
    const char* family;
    std::vector<int> flags;
    int32_t open_level;
    int32_t paper;
  };
  const std::vector<Case> cases = {
      {"DATECS FP-2000", {}, 0, 0},
      {"DATECS FP-2000", {20}, 1, 0},
      {"ELTRADE", {20, 11}, 2, 0},
      {"DAISY", {20, 11, 18}, 3, 0},
      {"DATECS DP-150", {22}, 0, 1},
      {"DATECS DP-150", {22, 23}, 0, 2},  // paper out wins over near end
      {"TREMOL", {22}, 1, 0},
      {"TREMOL", {22, 23}, 3, 0},
      {"TREMOL", {51}, 0, 1},
      {"TREMOL", {15, 51}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    DatecsFlags = {};
    TremolFlags = {};
    const bool tremol = std::string(c.family) == "TREMOL";
    for (int f : c.flags) (tremol ? TremolFlags[static_cast<std::size_t>(f)] : DatecsFlags[static_cast<std::size_t>(f)]) = 1;
    data::PrinterFamily = c.family;
    EXPECT_EQ(OpenDocumentLevel(), c.open_level);
    EXPECT_EQ(ComHasOpenDocument(), c.open_level != 0);
    EXPECT_EQ(ComPaperState(), c.paper);
  }
}

TEST(StatusSummaries, StatusLevelAsksTheDeviceFirst) {
  data::PrinterFamily = "TREMOL";
  DeviceRoutines routines;
  FillStatusRoutines(row("TREMOL"), routines);
  int asked = 0;
  routines.ComGetStatus = [&](uint8_t flag, std::array<uint8_t, 7>& status) {
    ++asked;
    EXPECT_EQ(flag, 1);
    status = with_byte(2, 0x01);  // service receipt open
  };
  RegisterDeviceRoutines("TREMOL", routines);
  TremolFlags[kTremolFiscalOpen] = 1;
  EXPECT_EQ(routines.ComStatusLevel(), 3);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 0);  // decoded from the fresh status
}

TEST(StatusSummaries, DaisyPrintPermissionMessage) {
  data::PrinterFamily = "DAISY";
  data::EmulatorMode = 0;
  headless::expect_message("Няма разрешение за печат на документи. Може би не е направен Дневен отчет?"_cp);
  CheckDaisyPrintAllowed();
  DatecsFlags[kDatecsPrintAllowed] = 1;
  CheckDaisyPrintAllowed();  // allowed: no box
  DatecsFlags[kDatecsPrintAllowed] = 0;
  data::EmulatorMode = 1;
  CheckDaisyPrintAllowed();  // the emulator prints anyway
  data::EmulatorMode = 0;
  data::PrinterFamily = "ELTRADE";
  CheckDaisyPrintAllowed();
  EXPECT_EQ(headless::shown_messages().size(), 1u);
}

TEST(StatusSummaries, TremolPaymentCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DX", "7"}, {"D", "7"}, {"N", "8"}, {"P", "0"}, {"", "0"}, {"d", "0"}};
  for (const auto& [letter, code] : cases) EXPECT_EQ(TremolPaymentCode(letter), code) << letter;
}

// What the link does with the status of every reply.
TEST(ReplyStatus, DatecsReplyDecodedKeepingNoResponse) {
  const Family& eltrade = row("ELTRADE");
  DatecsFlags[kDatecsNoResponse] = 1;
  DeviceStatusBytes = with_byte(0, 0x20);
  note_reply_status(eltrade, true);
  EXPECT_EQ(set_flags(DatecsFlags), (std::vector<int>{2, 48}));
  // No valid reply: the older status bytes are not decoded again.
  DeviceStatusBytes = with_byte(0, 0x02);
  note_reply_status(eltrade, false);
  EXPECT_EQ(set_flags(DatecsFlags), (std::vector<int>{2, 48}));
}

TEST(ReplyStatus, TremolReplyLeavesReceiptFlags) {
  TremolFlags[kTremolFiscalOpen] = 1;
  DeviceStatusBytes = StatusBytes{};
  note_reply_status(row("TREMOL"), true);
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);
}

TEST(ReplyStatus, RefreshesTheDialogWhileItExists) {
  const Family& fp2000 = row("DATECS FP-2000");
  DeviceStatusBytes = with_byte(0, 0x20);
  note_reply_status(fp2000, true);  // no dialog yet: nothing to refresh
  CreateFPStateDlg();
  note_reply_status(fp2000, true);
  EXPECT_EQ(FPStateDlg->eMemo->Lines.items(), std::vector<std::string>{"05 Обща грешка"_cp});
  DeviceStatusBytes = with_byte(2, 0x20);  // non-fiscal receipt open
  note_reply_status(fp2000, true);
  EXPECT_EQ(FPStateDlg->eMemo->Lines.Count(), 0);
  EXPECT_EQ(FPStateDlg->sMemo->Lines.items(), std::vector<std::string>{"25 Отворен е нефискален бон"_cp});
}

// The small commands on the wire, and the decoding of a real reply.
class StatusCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    data::DeviceTimeout = 400;
    SeqNumber = 0x20;
  }
  DeviceRoutines connect(const std::string& family) {
    data::PrinterFamily = family;
    device_.connect(family);
    DeviceRoutines routines;
    FillStatusRoutines(row(family), routines);
    return routines;
  }
  ScriptedDevice device_;
};

TEST_F(StatusCommandTest, TremolPaymentAndCurrentCash) {
  const DeviceRoutines routines = connect("TREMOL");
  device_.answer(testing_device::answer_each([](const Request& r) {
    return r.cmd == 0x6E ? replies::tremol_data(r.seq, r.cmd, "0;12.50;0;0") : replies::tremol_ack(r.seq, "00");
  }));
  char status = 0;
  routines.ComMakePayment("", "", "D", 12.5, status);
  routines.ComMakePayment("", "", "N", 3, status);
  routines.ComMakePayment("", "", "P", 1.005, status);
  std::string reply = "old";
  routines.ComCurrentCach(reply, 0);
  EXPECT_EQ(reply, "0;12.50;0;0");
  EXPECT_EQ(device_.sent(),
            (std::vector<testing_device::Sent>{{0x35, "7;0;12.50"}, {0x35, "8;0;3.00"}, {0x35, "0;0;1.01"}, {0x6E, "0"}}));
}

TEST_F(StatusCommandTest, DatecsFamiliesSendNoPaymentOrCashCommand) {
  const DeviceRoutines routines = connect("DAISY");
  device_.answer(testing_device::datecs_answer(""));
  char status = 0;
  routines.ComMakePayment("", "", "P", 1, status);
  std::string reply = "unchanged";
  routines.ComCurrentCach(reply, 0);
  EXPECT_EQ(reply, "unchanged");
  EXPECT_TRUE(device_.requests().empty());
}

TEST_F(StatusCommandTest, NetworkStateAndDecodedReplyStatus) {
  const DeviceRoutines routines = connect("DATECS FP-2000");
  device_.answer(testing_device::answer_each([](const Request& r) {
    const std::string status = r.data.empty() ? replies::kIdleStatus : std::string("\xA0\x80\x80\x80\x80\x80", 6);
    return replies::datecs_reply(r.seq, r.cmd, r.data.empty() ? "192.168.0.5,255.255.255.0,4999,192.168.0.1" : "P",
                                 status);
  }));
  std::string settings;
  routines.ComGetNetworkState(settings);
  EXPECT_EQ(settings, "192.168.0.5,255.255.255.0,4999,192.168.0.1");
  EXPECT_FALSE(routines.ComGeneralError());
  std::string reply;
  routines.ComSetNetworkState("10.0.0.2,255.0.0.0,4999,10.0.0.1", reply);
  EXPECT_EQ(reply, "P");
  // The device reported a general error in the set command's reply.
  EXPECT_TRUE(routines.ComGeneralError());
  EXPECT_EQ(device_.sent(),
            (std::vector<testing_device::Sent>{{0x24, ""}, {0x24, "10.0.0.2,255.0.0.0,4999,10.0.0.1"}}));
}

}  // namespace
}  // namespace orvel::device
