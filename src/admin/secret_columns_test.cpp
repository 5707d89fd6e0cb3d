// Copies of the entry-key table and of the operators hold asterisks where the
// keys and the device passwords stand; a search reads them as blanks; other
// tables and the header rows are left as they are.
#include "admin/secret_columns.h"

#include <gtest/gtest.h>

#include "admin/report_fixture_test.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/table_create.h"

namespace orvel::admin::testing {
namespace {

using data::testing::Rows;

TEST_F(ReportTest, SecretCellsOfACopyAreMaskedAndASearchReadsThemBlank) {
  platform::make_dir(data::ReportsDirName);
  struct Case {
    std::string source;
    int32_t column;  // 0: nothing secret
  };
  for (const Case& c : {Case{data::cash_operators::kFile, data::cash_operators::kKeyHash},
                        Case{std::string("D\\") + data::operators::kFile, data::operators::kDevicePassword},
                        Case{data::stock::kFile, 0}}) {
    SCOPED_TRACE(c.source);
    const std::string copy = "REPORTS\\IZVADKA.TLK";
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(copy, "5,10,15,6", "а,б,ключ,парола"_cp,
                                                           Rows{{"1", "Иван"_cp, "ABCDEFGHIJKLMNO", "1234"},
                                                                {"2", "Петър"_cp, "QRSTUVWXYZ23456", ""}}));
    EXPECT_EQ(SecretColumns(c.source), c.column ? std::vector<int32_t>{c.column} : std::vector<int32_t>{});
    ASSERT_TRUE(run([&] { MaskSecretCopy(c.source, copy); }));
    const auto rows = data::testing::disk_table_rows(copy);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
      EXPECT_EQ(row[2] == std::string(15, '*'), c.column == 3);
      EXPECT_EQ(row[3] == std::string(6, '*'), c.column == 4);
    }
    EXPECT_EQ(rows[0][2], c.column == 3 ? std::string(15, '*') : "ABCDEFGHIJKLMNO");
    EXPECT_EQ(rows[1][1], "Петър"_cp);
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(copy));
    std::string titles;
    t.GetCell(1, 3, titles);
    EXPECT_EQ(titles, "ключ"_cp);
  }
  // A search sees blanks: the key text is nowhere in the record.
  data::FMTObj layout;
  ASSERT_TRUE(data::CreateTableFromWidthStr(layout, "5,10,15"));
  std::string record = "7    ИВАН      SECRETKEY12345 "_cp;
  MaskSecretCells(SecretColumns(data::cash_operators::kFile), layout, record, ' ');
  EXPECT_EQ(record.find("SECRET"), std::string::npos);
  EXPECT_EQ(record.substr(0, 15), "7    ИВАН      "_cp);
}

}  // namespace
}  // namespace orvel::admin::testing
