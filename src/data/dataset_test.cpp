#include "data/dataset.h"

#include <gtest/gtest.h>

#include <string>

#include "data/definitions.h"
#include "data/schema.h"
#include "data/strings.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using FindServiceItemsTest = testing::TempDirTest;

std::string service_name(const std::string& word) { return PadField(word, 38, 2, " ") + "- НР"_cp; }

// The service items are found wherever they stand, in any letter case, the
// first record of a name winning; a name the table lacks leaves its code.
TEST_F(FindServiceItemsTest, TakesTheFirstRecordOfEachNameAnywhereInTheTable) {
  CreateDefinitionRegistries();
  ServiceCashItemCode = "000777";
  testing::make_disk_table(stock::kFile, "7,43,10,28,2,12,12,12", testing::titles_of(stock::kFile, ""),
                           {{"000004", "ХЛЯБ"_cp},
                            {"000005", service_name("плащания"_cp)},
                            {"000006", service_name("ПЛАЩАНИЯ"_cp)},
                            {"000007", service_name("Услуги"_cp) + "   "}});
  FindServiceItems();
  EXPECT_EQ(ServicesItemCode, "000007");
  EXPECT_EQ(PaymentItemCode, "000005");
  EXPECT_EQ(ServiceCashItemCode, "000777");
}

}  // namespace
}  // namespace orvel::data
