/*
 * Checks the register layouts in two ways: as texts, where widths and titles must agree with a
 * table of expected counts and lengths, and through real tables in a temporary folder, where the
 * titles row is read back cell by cell.
 */
#include "data/register_layouts.h"

#include <gtest/gtest.h>

#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

struct Layout {
  int32_t kind;
  int columns;
  int record_length;
};

// Column counts and record lengths every writer and reader relies on.
const Layout kLayouts[] = {
    {1, 18, 224}, {2, 11, 119}, {3, 11, 165}, {4, 16, 203},  {5, 15, 195},
    {101, 9, 103}, {200, 7, 83}, {300, 3, 37}, {301, 15, 192}, {601, 10, 131},
};

TEST(RegisterLayoutsTest, WidthsAndTitlesAgree) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.kind);
    const std::string widths = RegisterWidths(l.kind);
    // The counts are asserted, not just expected, because the loop below picks the widths by
    // number up to l.columns.
    ASSERT_EQ(FieldCount(widths, ','), l.columns);
    ASSERT_EQ(FieldCount(RegisterTitles(l.kind), ','), l.columns);
    int total = 0;
    for (int i = 1; i <= l.columns; ++i) total += StrToIntOrZero(NthField(widths, i, ','));
    EXPECT_EQ(total, l.record_length);
  }
  // The item registers share their first ten columns.
  for (int32_t kind : {4, 5})
    for (int i = 1; i <= 10; ++i) {
      EXPECT_EQ(NthField(RegisterWidths(kind), i, ','), NthField(RegisterWidths(3), i, ',')) << kind << ' ' << i;
      EXPECT_EQ(TrimStr(NthField(RegisterTitles(kind), i, ',')), TrimStr(NthField(RegisterTitles(3), i, ',')));
    }
  // 102 is tested as a kind without a layout although the report names know it.
  for (int32_t kind : {0, 6, 102, 7, -1}) {
    EXPECT_EQ(RegisterWidths(kind), "") << kind;
    EXPECT_EQ(RegisterTitles(kind), "") << kind;
  }
}

class RegisterTableTest : public testing::TempDirTest {};

// The titles row as a table made from a layout stores it: trimmed and cut to
// each column's width.
TEST_F(RegisterTableTest, TitlesAreStoredTrimmedAndCut) {
  struct Title {
    int32_t kind;
    int32_t col;
    std::string text;
  };
  // Covers a blank after the comma that is trimmed ("н.фу"), a blank inside that stays ("дата
  // час"), and "оп.код" cut to "оп.к" by a width of 4.
  const Title titles[] = {
      {1, 8, "сделка"_cp},                {1, 17, "клиент идентификатор"_cp},
      {4, 15, "н.фу"_cp},                 {4, 16, "оп.к"_cp},
      {5, 15, "оп.к"_cp},                 {2, 1, "УНП фу_оп_бон"_cp},
      {300, 1, "дата час"_cp},            {601, 10, "какъв док."_cp},
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.kind);
    // Kinds 1 and 4 come twice, so their tables are created again under the same name.
    const std::string name = "REG" + IntToShortStr(t.kind);
    ASSERT_TRUE(CreateTableFromWidthStr2(name, RegisterWidths(t.kind)));
    BaseFObj table;
    ASSERT_TRUE(table.Open(name));
    ASSERT_TRUE(table.InitHeader(RegisterTitles(t.kind)));
    std::string cell;
    // Record 1 is the titles row; record 0 is blank.
    table.GetCell(1, t.col, cell);
    EXPECT_EQ(cell, t.text) << t.col;
  }
}

}  // namespace
}  // namespace orvel::data
