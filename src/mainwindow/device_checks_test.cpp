#include "mainwindow/device_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "data/document_record.h"
#include "data/settings.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "mainwindow/dialogs/question_form.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using data::CurrentDocument;

class DeviceChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data::EmulatorMode = 0;
    CurrentDocument = data::DocumentRec{};
    CurrentDocument.OperatorName = "ИВАН ПЕТРОВ"_cp;
    CurrentDocument.DevicePassword = "1234";
    CurrentDocument.DeviceOperatorCode = 3;
  }
  void TearDown() override { platform::set_fixed_clock(nullptr); }
};

// The fields of the operator's record are scanned from the left; the first
// that begins the operator's name ends the scan, and TREMOL's third field is
// the device password unless an earlier field named the operator.
TEST_F(DeviceChecksTest, TheOperatorsRecordIsScannedFromTheLeft) {
  struct Case {
    const char* family;
    std::string reply;
    uint8_t print_name;
    std::string password;
  } cases[] = {
      {"DATECS FP-2000", "0,0.00,0.00,0.00,0.00,ИВАН"_cp, 0, "1234"},
      {"DATECS FP-2000", "0,0.00,0.00,0.00,0.00,ПЕТЪР"_cp, 1, "1234"},
      {"DATECS DP-150", "0,,ИВАН ПЕТРОВ"_cp, 0, "1234"},  // an empty field never matches
      {"TREMOL", "3;ИВАН;0000"_cp, 0, "1234"},            // the name came first
      {"TREMOL", "3;ПЕТЪР;0000"_cp, 1, "0000"},
      {"TREMOL", "3;ПЕТЪР;1234"_cp, 1, "1234"},
      {"TREMOL", "3;ПЕТЪР;0000;ИВАН"_cp, 0, "0000"},
      {"TREMOL", "", 1, "1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + platform::cp1251_to_utf8(c.reply));
    data::PrinterFamily = c.family;
    CurrentDocument.DevicePassword = "1234";
    PrintOperatorName = 9;
    ApplyDeviceOperatorInfo(c.reply);
    EXPECT_EQ(PrintOperatorName, c.print_name);
    EXPECT_EQ(CurrentDocument.DevicePassword, c.password);
  }
  // Nothing with the emulator.
  data::EmulatorMode = 1;
  PrintOperatorName = 9;
  ApplyDeviceOperatorInfo("ПЕТЪР"_cp);
  EXPECT_EQ(PrintOperatorName, 9);
}

// A DAISY operator without all three rights is offered them (or told it has
// none when its device password is "0"); one with all three is asked nothing.
TEST_F(DeviceChecksTest, ADaisyOperatorWithoutItsRightsIsAsked) {
  data::PrinterFamily = "DAISY";
  const std::string head = "0,0.00,0.00,0.00,0.00,ИВАН ПЕТРОВ"_cp;

  SetupDeviceOperatorDaisy(head + "\t1,1,1");
  EXPECT_EQ(device::DeviceOperatorName, "ИВАН ПЕТРОВ"_cp);
  EXPECT_EQ(PrintOperatorName, 0);
  EXPECT_TRUE(headless::shown_dialogs().empty());

  headless::expect_form("Желаете ли сторно разрешения /РОД/? 101"_cp, [](platform::ui::Form& f) {
    headless::click(*static_cast<TAddPFrm&>(f).OkBtn);
  });
  SetupDeviceOperatorDaisy("0,0,0,0,0,ИВАН\t1,0,1"_cp);
  EXPECT_EQ(device::DeviceOperatorName, "ИВАН"_cp);
  EXPECT_EQ(PrintOperatorName, 1);

  CurrentDocument.DevicePassword = "0";
  headless::expect_message("Този оператор 3 няма сторно разрешения /РОД/? 001"_cp);
  SetupDeviceOperatorDaisy(head + "\t0,0,1");
}

TEST_F(DeviceChecksTest, AnEltradeOperatorIsNamedByItsNumber) {
  data::PrinterFamily = "ELTRADE";
  ApplyDeviceOperatorInfo("");
  EXPECT_EQ(device::DeviceOperatorName, "ОПЕРАТОР3"_cp);
}

TEST_F(DeviceChecksTest, NetworkSettingsDifferInAnyOfTheirFourFields) {
  data::DeviceIpAddress = "10.0.0.5";
  data::DeviceIpMask = "255.255.255.0";
  data::DeviceTcpPort = "9100";
  data::DeviceIpGateway = "10.0.0.1";
  EXPECT_FALSE(NetworkStateDiffers("10.0.0.5,255.255.255.0,9100,10.0.0.1"));
  for (const char* reply : {"10.0.0.5,255.255.255.0,9101,10.0.0.1", "10.0.0.5,255.255.255.0,9100", "",
                            "10.0.0.6,255.255.255.0,9100,10.0.0.1"})
    EXPECT_TRUE(NetworkStateDiffers(reply)) << reply;
}

// The clock difference is counted on the same day only, whatever year digits
// and separators the device writes its date with.
TEST_F(DeviceChecksTest, TheClockDifferenceCountsOnTheSameDayOnly) {
  const platform::SYSTEMTIME now{2026, 3, 4, 5, 14, 7, 9, 0};
  platform::set_fixed_clock(&now);
  struct Case {
    const char* family;
    const char* device;
    int32_t seconds;
    const char* computer;
  } cases[] = {
      {"DATECS FP-2000", "05-03-26 14:06:18", 51, "05-03-26 14:07:09"},
      {"DAISY", "05-03-26 14:08:00", -51, "05-03-26 14:07:09"},
      {"ELTRADE", "04-03-26 14:07:09", 0, "05-03-26 14:07:09"},
      {"TREMOL", "05-03-26 14:02:58", 251, "05.03.2026 14:07:09"},
      {"TREMOL", "05-03-2026 14:07:09", 0, "05.03.2026 14:07:09"},
      {"TREMOL", "06-03-26 10:00:00", 0, "05.03.2026 14:07:09"},
      {"DATECS DP-150", "", 0, "05-03-26 14:07:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.device);
    data::PrinterFamily = c.family;
    device::DeviceDateReply = c.device;
    std::string computer;
    EXPECT_EQ(ClockDifference(computer), c.seconds);
    EXPECT_EQ(computer, c.computer);
  }
  data::PrinterFamily = "TREMOL";
  EXPECT_EQ(ClockToleranceSeconds(), 250);
  data::PrinterFamily = "DAISY";
  EXPECT_EQ(ClockToleranceSeconds(), 50);
}

}  // namespace
}  // namespace orvel::mainwindow
