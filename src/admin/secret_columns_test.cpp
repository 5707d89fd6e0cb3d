// Copies of the entry-key table, of the operators and of the general settings
// hold asterisks where the keys, the device passwords and the numbering access
// word stand; a search reads them as blanks; other cells, other tables and the
// header rows are left as they are.
#include "admin/secret_columns.h"

#include <gtest/gtest.h>

#include "admin/report_fixture_test.h"
#include "data/numbering_word.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"

namespace orvel::admin::testing {
namespace {

using data::testing::Rows;

TEST_F(ReportTest, SecretCellsOfACopyAreMaskedAndASearchReadsThemBlank) {
  platform::make_dir(data::ReportsDirName);
  const std::string key = std::string(15, '*'), password = std::string(6, '*'), word = std::string(16, '*');
  // The word's row is found whatever the case and the blanks around its key.
  const std::string word_row = " " + data::UpperCaseStr(data::kNumberingWordKey);
  const Rows rows = {{"1", "Иван"_cp, "ABCDEFGHIJKLMNO", "1234"},
                     {"2", "Петър"_cp, "QRSTUVWXYZ23456", ""},
                     {"каса номер"_cp, "1", "", ""},
                     {word_row, "SECRETWORDHASH16", "", ""}};
  struct Case {
    std::string source;
    Rows masked;
  };
  const Case cases[] = {
      {data::cash_operators::kFile,
       {{"1", "Иван"_cp, key, "1234"}, {"2", "Петър"_cp, key, ""}, {"каса номер"_cp, "1", key, ""},
        {data::TrimStr(word_row), "SECRETWORDHASH16", key, ""}}},
      {std::string("D\\") + data::operators::kFile,
       {{"1", "Иван"_cp, "ABCDEFGHIJKLMNO", password}, {"2", "Петър"_cp, "QRSTUVWXYZ23456", password},
        {"каса номер"_cp, "1", "", password}, {data::TrimStr(word_row), "SECRETWORDHASH16", "", password}}},
      {data::general_settings::kFile,
       {{"1", "Иван"_cp, "ABCDEFGHIJKLMNO", "1234"}, {"2", "Петър"_cp, "QRSTUVWXYZ23456", ""},
        {"каса номер"_cp, "1", "", ""}, {data::TrimStr(word_row), word, "", ""}}},
      {data::stock::kFile, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string copy = "REPORTS\\IZVADKA.TLK";
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(copy, "30,16,15,6", "а,б,ключ,парола"_cp, rows));
    EXPECT_EQ(SecretCellsOf(c.source).empty(), c.masked.empty());
    ASSERT_TRUE(run([&] { MaskSecretCopy(c.source, copy); }));
    Rows expected = c.masked.empty() ? rows : c.masked;
    for (auto& row : expected)
      for (auto& cell : row) cell = data::TrimStr(cell);
    EXPECT_EQ(data::testing::disk_table_rows(copy), expected);
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(copy));
    std::string titles;
    t.GetCell(1, 3, titles);
    EXPECT_EQ(titles, "ключ"_cp);
  }
  // A search sees blanks: the secret text is nowhere in the record.
  data::FMTObj layout;
  ASSERT_TRUE(data::CreateTableFromWidthStr(layout, "5,10,15"));
  std::string record = "7    ИВАН      SECRETKEY12345 "_cp;
  MaskSecretCells(SecretCellsOf(data::cash_operators::kFile), layout, record, ' ');
  EXPECT_EQ(record.find("SECRET"), std::string::npos);
  EXPECT_EQ(record.substr(0, 15), "7    ИВАН      "_cp);
  ASSERT_TRUE(data::CreateTableFromWidthStr(layout, "30,16"));
  record = data::kNumberingWordKey + " SECRETWORDHASH16";
  MaskSecretCells(SecretCellsOf(data::general_settings::kFile), layout, record, ' ');
  EXPECT_EQ(record, data::kNumberingWordKey + std::string(17, ' '));
}

}  // namespace
}  // namespace orvel::admin::testing
