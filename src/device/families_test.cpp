#include "device/families.h"

#include <gtest/gtest.h>

#include "device/operations.h"

namespace orvel::device {
namespace {

// Every family gets the routines a fiscal receipt needs from open to close, so
// no step of a receipt ends in "no routine" for any family.
TEST(FamiliesTest, EveryFamilyHasTheRoutinesOfAWholeReceipt) {
  RegisterAllFamilies();
  for (const std::string& family : kPrinterFamilies) {
    SCOPED_TRACE(family);
    const DeviceRoutines* r = FindDeviceRoutines(family);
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

}  // namespace
}  // namespace orvel::device
