// The register generator's months hold what the program would have written:
// every document's header, payment and item rows agree, as the program's sum
// check demands, and the counts it reports are the rows in the files.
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
  wanted.months = 2;
  wanted.documents_per_day = 3;
  wanted.max_lines = 4;
  wanted.items = 20;
  GeneratedRegisters out;
  ASSERT_TRUE(generate_registers(wanted, out));
  EXPECT_EQ(out.documents, 60 * 3);

  std::map<std::string, double> item_gross;
  int64_t item_rows = 0, annulled = 0, service = 0, invoices = 0, log = 0;
  double gross = 0;
  for (const char* period : {"2401", "2402"}) {
    for (const auto& row : disk_table_rows(data::RegisterFileName(period, 3))) {
      item_gross[row[0]] += number(row[9]);
      gross += number(row[9]);
      ++item_rows;
    }
    annulled += static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, 5)).size());
    service += static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, 101)).size());
    invoices += static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, 601)).size());
    log += static_cast<int64_t>(disk_table_rows(data::RegisterFileName(period, 200)).size());

    const auto sales = disk_table_rows(data::RegisterFileName(period, 1));
    const auto payments = disk_table_rows(data::RegisterFileName(period, 2));
    ASSERT_EQ(sales.size(), payments.size());
    for (std::size_t i = 0; i < sales.size(); ++i) {
      const auto& sale = sales[i];
      SCOPED_TRACE(sale[0]);
      EXPECT_EQ(payments[i][0], sale[0]);
      EXPECT_NEAR(number(sale[10]), item_gross[sale[0]], 0.003);
      EXPECT_NEAR(number(sale[7]) + number(sale[9]), number(sale[10]), 0.003);
      EXPECT_NEAR(number(payments[i][4]), number(sale[10]), 0.003);
      EXPECT_NEAR(number(payments[i][7]) + number(payments[i][8]), number(payments[i][4]), 0.003);
    }
  }
  EXPECT_EQ(static_cast<int64_t>(item_gross.size()), out.documents);
  EXPECT_EQ(item_rows, out.item_rows);
  EXPECT_EQ(annulled, out.annulled_rows);
  EXPECT_EQ(service, 60);
  EXPECT_EQ(service, out.service_rows);
  EXPECT_EQ(invoices, out.invoice_rows);
  EXPECT_EQ(log, 60 * 4);
  EXPECT_EQ(log, out.log_rows);
  EXPECT_NEAR(gross, out.gross, 0.01);
  // The first sale of the first day follows the day's service deposit.
  EXPECT_EQ(disk_table_rows(data::RegisterFileName("2401", 1)).front()[0], "DT000001-0001-0000002");
}

}  // namespace
}  // namespace orvel::testing
