// The register generator's months hold what the program would have written:
// every document's header, payment and item rows agree, as the program's sum
// check demands, and the counts it reports are the rows in the files.
#include "data/schema.h"
#include "support/data_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/definitions.h"
#include "data/registers.h"
#include "data/strings.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

using GeneratorTest = data::testing::TempDirTest;

using data::testing::disk_table_rows;

double number(const std::string& text) { return data::NumberOrZero(text); }

TEST_F(GeneratorTest, MonthsOfRegistersAddUpDocumentByDocument) {
  data::CreateDefinitionRegistries();
  RegisterMonths wanted;
  wanted.last_period = "2402";  // January and February 2024: 31 + 29 days
  // The months end at last_period, so two of them give 2401 and 2402, the periods the loop below
  // reads back.
  wanted.months = 2;
  wanted.documents_per_day = 3;
  wanted.max_lines = 4;
  wanted.items = 20;
  GeneratedRegisters out;
  ASSERT_TRUE(generate_registers(wanted, out));
  // 60 days at 3 documents a day make 180.
  EXPECT_EQ(out.documents, 60 * 3);

  // Item values summed by document number (kUnp). The column constants count from 1 and the row
  // vectors from 0, hence the "- 1" at every lookup.
  std::map<std::string, double> item_gross;
  int64_t item_rows = 0, annulled = 0, service = 0, invoices = 0, log = 0;
  double gross = 0;
  for (const char* period : {"2401", "2402"}) {
    // The item rows of a period are read before its sales, because the sales loop compares each
    // sale with the sum gathered here.
    for (const auto& row : disk_table_rows(data::RegisterFileName(period, data::items_register::kKind))) {
      item_gross[row[data::items_register::kUnp - 1]] += number(row[data::items_register::kValue - 1]);
      gross += number(row[data::items_register::kValue - 1]);
      ++item_rows;
    }
    annulled +=
        static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, data::annulled_register::kKind)).size());
    service +=
        static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, data::service_register::kKind)).size());
    invoices +=
        static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, data::invoice_register::kKind)).size());
    log += static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, data::event_register::kKind)).size());

    const auto sales = disk_table_rows(data::RegisterFileName(period, data::sales_register::kKind));
    const auto payments = disk_table_rows(data::RegisterFileName(period, data::payments_register::kKind));
    // Payments are matched to sales by position, so unequal counts must end the test before
    // payments[i] reads past the end.
    ASSERT_EQ(sales.size(), payments.size());
    for (std::size_t i = 0; i < sales.size(); ++i) {
      const auto& sale = sales[i];
      SCOPED_TRACE(sale[data::sales_register::kUnp - 1]);
      EXPECT_EQ(payments[i][data::payments_register::kUnp - 1], sale[data::sales_register::kUnp - 1]);
      // A sale without item rows gets a new zero entry from operator[], so it fails here unless
      // its due amount is about zero too. The 0.003 leaves room for rounding and floating-point
      // sums.
      EXPECT_NEAR(number(sale[data::sales_register::kDue - 1]), item_gross[sale[data::sales_register::kUnp - 1]],
                  0.003);
      EXPECT_NEAR(number(sale[data::sales_register::kNet - 1]) + number(sale[data::sales_register::kVat - 1]),
                  number(sale[data::sales_register::kDue - 1]), 0.003);
      EXPECT_NEAR(number(payments[i][data::payments_register::kDue - 1]), number(sale[data::sales_register::kDue - 1]),
                  0.003);
      // With the two checks above, this ties both the sale's and the payment's net plus VAT to the
      // same item total.
      EXPECT_NEAR(number(payments[i][data::payments_register::kPaidNet - 1]) +
                      number(payments[i][data::payments_register::kVat - 1]),
                  number(payments[i][data::payments_register::kDue - 1]), 0.003);
    }
  }
  // The map holds the numbers seen in item rows and those looked up from sales, so an item row
  // under a number of its own would push the size past 180.
  EXPECT_EQ(static_cast<int64_t>(item_gross.size()), out.documents);
  EXPECT_EQ(item_rows, out.item_rows);
  // The settings above give no expected figure for annulled rows or invoices, so these are held
  // only against the generator's own count.
  EXPECT_EQ(annulled, out.annulled_rows);
  EXPECT_EQ(service, 60);
  EXPECT_EQ(service, out.service_rows);
  EXPECT_EQ(invoices, out.invoice_rows);
  // Four log rows a day over 60 days, 240 in all.
  EXPECT_EQ(log, 60 * 4);
  EXPECT_EQ(log, out.log_rows);
  EXPECT_NEAR(gross, out.gross, 0.01);
  // The first sale of the first day follows the day's service deposit.
  EXPECT_EQ(disk_table_rows(data::RegisterFileName("2401", data::sales_register::kKind))
                .front()[data::sales_register::kUnp - 1],
            "DT000001-0001-0000002");
}

}  // namespace
}  // namespace orvel::testing
