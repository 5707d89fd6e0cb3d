#include "device/families.h"

#include <gtest/gtest.h>

#include <array>

#include "data/settings.h"
#include "device/operations.h"
#include "support/scripted_device.h"

namespace orvel::device {
namespace {

TEST(FamiliesTest, NamesAreExactAndFoundInOrder) {
  EXPECT_EQ(family_names(),
            (std::vector<std::string>{"TREMOL", "DATECS FP-2000", "DATECS DP-150", "DAISY", "ELTRADE"}));
  for (const Family& f : kFamilies) EXPECT_EQ(find_family(f.name), &family_row(f.id)) << f.name;
  EXPECT_EQ(find_family("DATECS"), nullptr);
  EXPECT_EQ(find_family("tremol"), nullptr);
  data::PrinterFamily = "DAISY";
  EXPECT_EQ(current_family(), &family_row(FamilyId::kDaisy));
  EXPECT_EQ(&CurrentFamily(), &family_row(FamilyId::kDaisy));
  data::PrinterFamily = "UNKNOWN";
  EXPECT_EQ(current_family(), nullptr);
  EXPECT_EQ(&CurrentFamily(), &family_row(FamilyId::kOther));
  EXPECT_STREQ(CurrentFamily().name, "");
}

// Every family gets the routines a fiscal receipt needs from open to close, so
// no step of a receipt ends in "no routine" for any family.
TEST(FamiliesTest, EveryFamilyHasTheRoutinesOfAWholeReceipt) {
  RegisterAllFamilies();
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    const DeviceRoutines* r = FindDeviceRoutines(family.name);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->ComInitFP && r->ComDoneFP);
    EXPECT_TRUE(r->ComOpenFiscalCheck && r->ComSell && r->ComMakeTotal && r->ComCloseFiscalCheck);
    EXPECT_TRUE(r->ComMakePayment && r->ComCancelFiscalCheck && r->ComPrintFiscalText);
    EXPECT_TRUE(r->ComOpenNonFiscalCheck && r->ComPrintNonFiscalText && r->ComCloseNonFiscalCheck);
    EXPECT_TRUE(r->ComGetStatus && r->ComGetDate && r->ComSetDate && r->ComDailyReport);
    EXPECT_TRUE(r->ComGeneralError && r->DecodeStatus && r->Delay);
  }
  EXPECT_EQ(FindDeviceRoutines("UNKNOWN"), nullptr);
}

// A family's routines speak that family's protocol whatever PrinterFamily
// says: the family is known where they were registered.
TEST(FamiliesTest, RoutinesDoNotAskPrinterFamily) {
  RegisterAllFamilies();
  testing_device::ScriptedDevice device;
  device.answer(testing_device::datecs_answer(""));
  device.connect("DAISY");
  data::PrinterFamily = "TREMOL";
  std::array<uint8_t, 7> status{};
  FindDeviceRoutines("DAISY")->ComGetStatus(1, status);
  FindDeviceRoutines("DATECS FP-2000")->ComGetStatus(1, status);
  ASSERT_EQ(device.requests().size(), 2u);
  EXPECT_EQ(device.requests()[0].cmd, 0x4A);
  EXPECT_EQ(device.requests()[0].data, "");   // DAISY's status command has no data
  EXPECT_EQ(device.requests()[1].data, "W");  // the others say which status
}

}  // namespace
}  // namespace orvel::device
