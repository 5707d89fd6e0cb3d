// The stock records of imported lines: an item found by its barcode or name
// and updated as the line's flags ask, a new item with the next code, an
// item left alone without flags, and the stock table not read at all when
// the lines are taken as they are.
#include "documents/imported_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/registers.h"
#include "data/registers_lock.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/table_status.h"
#include "documents/documents_test_fixture.h"
#include "data/browser_state.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "mainwindow/grid.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/table_builder.h"

namespace orvel::documents {
namespace {

class ImportedLinesTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    data::CreateDefinitionRegistries();
    platform::make_dir(data::RegsDirName);
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        data::stock::kFile, "7,43,10,28,2,12,12,12", data::testing::titles_of(data::stock::kFile, ""),
        {{"000122", "ХЛЯБ"_cp, "    1.00", "3800000000011", "1", "01.01.2024", "", ""},
         {"000123", "МЛЯКО"_cp, "    2.00", "", "0", "01.01.2024", "02.01.2024", "03.01.2024"}}));
    OrderHeader = OrderHeaderRec{};
    data::BrowserCurrentRowHook = [] { return mainwindow::GridViewState.CurrentRow; };
  }
  void TearDown() override {
    data::BrowserCurrentRowHook = nullptr;
    DocumentsTest::TearDown();
  }

  // The lines added; a fatal error fails the test with its message.
  static void add(ImportLineBuffer& buffer, bool touchStock) {
    try {
      AddImportedLines(buffer, touchStock);
    } catch (const platform::ProcessExit&) {
      ADD_FAILURE() << "fatal error: " << platform::cp1251_to_utf8(data::LastErrorMessage);
    }
  }

  static std::vector<std::string> events() {
    std::vector<std::string> codes;
    const std::string log = data::CurrentRegisterFileName(data::event_register::kKind);
    if (!platform::file_exists(log)) return codes;
    for (const auto& row : data::testing::disk_table_rows(log)) codes.push_back(row[data::event_register::kEvent - 1]);
    return codes;
  }
};

TEST_F(ImportedLinesTest, EveryLineGetsItsStockRecordAsItsFlagsSay) {
  ImportLineBuffer buffer(3);
  buffer[0] = {"", "ДРУГО ИМЕ"_cp, "3800000000011", 1, 1.5, 1.5, "", "", kImportStorePrice | kImportStoreBarcode};
  buffer[1] = {"X1", "МЛЯКО"_cp, "", 1, 9, 9, "", "", 0};
  buffer[2] = {"", "нова стока"_cp, "4000000000001", 2, 5, 10, "", "", kImportStorePrice};
  OrderHeader.LineCount = 3;
  add(buffer, true);
  const std::string today = data::NthWord(data::TodayStr(), 1);
  // The new item as the record editor builds one: its name upper-cased and
  // padded, no group, the unit БР; created today, its other dates blank (not
  // the last record's).
  const std::string new_name = data::PadField("НОВА СТОКА"_cp, 38, 2, " ") + "  " + "БР"_cp;
  EXPECT_EQ(data::testing::disk_table_rows(data::stock::kFile),
            (data::testing::Rows{{"000122", "ХЛЯБ"_cp, "1.50", "3800000000011", "1", "01.01.2024", today, ""},
                                 {"000123", "МЛЯКО"_cp, "2.00", "", "0", "01.01.2024", "02.01.2024", "03.01.2024"},
                                 {"000124", new_name, "5.00", "4000000000001", "1", today, "", ""}}));
  EXPECT_EQ(buffer[0].Code, "000122");
  EXPECT_EQ(buffer[1].Code, "X1");
  EXPECT_EQ(buffer[2].Code, "000124");
  EXPECT_EQ(buffer[2].Name, new_name);
  // Each change logged with the stock row it changed.
  EXPECT_EQ(events(), (std::vector<std::string>{"33", "34"}));
  const auto log = data::testing::disk_table_rows(data::CurrentRegisterFileName(data::event_register::kKind));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0][data::event_register::kRow - 1], "3");
  EXPECT_EQ(log[1][data::event_register::kRow - 1], "5");
  // The registers lock, taken once for all the changes, is let go again.
  EXPECT_FALSE(data::RegistersLockHeld());
  EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
  // The price is right-aligned in its 8 characters.
  data::BaseFObj t;
  ASSERT_TRUE(t.Open(data::stock::kFile));
  std::string price;
  t.GetCell(5, data::stock::kPrice, price);
  EXPECT_EQ(price, "    5.00");
  t.Close();

  // The same bare name again finds that item: no second one is made.
  ImportLineBuffer again(1);
  again[0] = {"", "Нова Стока"_cp, "", 1, 6, 6, "", "", kImportStorePrice};
  OrderHeader.LineCount = 1;
  add(again, true);
  const auto rows = data::testing::disk_table_rows(data::stock::kFile);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][data::stock::kPrice - 1], "6.00");
  EXPECT_EQ(again[0].Code, "000124");
}

TEST_F(ImportedLinesTest, LinesTakenAsTheyAreLeaveTheStockTableAlone) {
  std::string before, after;
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, before));
  ImportLineBuffer buffer(1);
  buffer[0] = {"000777", "НОВА СТОКА"_cp, "", 1, 5, 5, "", "", kImportStorePrice | kImportStoreBarcode};
  OrderHeader.LineCount = 1;
  add(buffer, false);
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(buffer[0].Code, "000777");
  EXPECT_TRUE(events().empty());
}

// The largest numeric code of a table read many records at a time: the
// answer of reading record by record, wherever the largest stands (either
// side of where one read of the file ends and the next begins), in plain and
// in scrambled storage.
TEST_F(ImportedLinesTest, TheLargestNumericCodeIsFoundInEveryPartOfALargeTable) {
  // Records of 250 bytes: one read takes 4,194 of them (rows 1 .. 4194).
  constexpr int32_t kRows = 9000;
  const struct {
    const char* what;
    bool scrambled;
    int32_t largest_at;  // the data row (from 1) holding the largest code; 0: no number at all
    int32_t column = 1;  // 2: the codes stand after the names
    const char* other = nullptr;  // the code of row 7 instead
    int64_t largest = 5000;       // the answer (with a number somewhere)
  } cases[] = {
      {"in the first row", false, 1},
      {"in the last row of the first read", false, 4194},
      {"in the first row of the second read", true, 4195},
      {"in the last row", true, kRows},
      {"no numeric code", false, 0},
      {"in the first row, after the names", false, 1, 2},
      {"in the last row of the first read, after the names", true, 4194, 2},
      {"in the last row, after the names", true, kRows, 2},
      {"beside a code of more digits than a number holds", false, 4195, 1, "99999999999999999999"},
      {"beside a larger code with a sign", true, kRows, 2, "+6000 ", 6000},
      {"beside a larger code of 18 digits", false, 1, 1, "100000000000000000", 100000000000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data::DeleteTableFiles("BIG.TLK");
    data::testing::Rows rows;
    for (int32_t r = 1; r <= kRows; ++r) {
      std::string code = c.largest_at == 0 ? "A" + std::to_string(r) : std::to_string(r % 97);
      if (r == c.largest_at) code = "5000";
      if (r == 7 && c.other) code = c.other;
      const std::string name = "ред "_cp + std::to_string(r);
      rows.push_back(c.column == 1 ? data::testing::Rows::value_type{code, name}
                                   : data::testing::Rows::value_type{name, code});
    }
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table("BIG.TLK", c.column == 1 ? "20,230" : "230,20",
                                                           c.column == 1 ? "КОД,ИМЕ"_cp : "ИМЕ,КОД"_cp, rows));
    if (c.scrambled) data::ScrambleTableOn("BIG.TLK");
    data::BaseFObj t;
    ASSERT_TRUE(t.Open("BIG.TLK"));
    ASSERT_EQ(t.IsScrambled(), c.scrambled);
    EXPECT_EQ(LargestNumericCode(t, c.column), c.largest_at == 0 ? 0 : c.largest);
  }
}

}  // namespace
}  // namespace orvel::documents
