#include "data/schema.h"
#include "data/table_create.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/register_layouts.h"
#include "data/strings.h"
#include "support/temp_dir.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;

using testing::read_file;

class TableCreateTest : public testing::TempDirTest {};

// The reports make their tables again and again with the same layouts: a
// format file that holds the layout is left as it is, and one changed from
// outside is written again, also once the program has found it holding the
// layout before.
TEST_F(TableCreateTest, AReportFormatFileIsWrittenOnlyWhenItDiffers) {
  ASSERT_TRUE(platform::make_dir("REPORTS"));
  const std::string name = "REPORTS\\T.FMT";
  const std::filesystem::path path = "REPORTS/T.FMT";
  FMTObj fmt;
  fmt.ParseWidths("4,6");
  const std::string text = FormatFileText(fmt);
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* what;
    std::string found;  // what the file holds before, dated long ago
    bool written;       // whether it is written again
  } cases[] = {
      {"the layout", text, false},
      {"the layout again", text, false},
      {"another layout of the same size", "4\r\n7\r\n", true},
      {"the layout after it was written", text, false},
      {"another layout", "4\r\n16\r\n", true},
  };
  int k = 0;
  for (const Case& c : cases) {
    // Each case's file dated a second apart: what it holds shows in its stamp.
    const auto dated = long_ago + std::chrono::seconds(++k);
    testing::write_file(name, c.found);
    std::filesystem::last_write_time(path, dated);
    ASSERT_TRUE(WriteFormatFileOnce(fmt, name)) << c.what;
    EXPECT_EQ(read_file(name), text) << c.what;
    EXPECT_EQ(std::filesystem::last_write_time(path) != dated, c.written) << c.what;
  }
}

TEST_F(TableCreateTest, PlainTableGetsFormatFileAndTwoBlankRecords) {
  CreateDefinitionRegistries();
  ASSERT_TRUE(CreateTableFromWidthStr2("new", "4 ^18,30"));  // the suffix is ignored
  EXPECT_EQ(read_file("NEW.FMT"), "4\r\n30\r\n");
  EXPECT_EQ(read_file("NEW.TLK"), std::string(68, ' '));
}

TEST_F(TableCreateTest, DefinedTableTakesItsFlags) {
  CreateDefinitionRegistries();
  TableDefRec def;
  GetDefByName(*TableRegistry, clients::kFile, def);
  ASSERT_TRUE(CreateTableFromWidthStr2("klienti", def.Widths));
  EXPECT_FALSE(platform::file_exists(BareTableName(clients::kFile) + ".FMT"));  // internal format
  const std::string raw = read_file(clients::kFile);
  ASSERT_EQ(raw.size(), 2u * 236);
  EXPECT_EQ(raw.substr(0, 236), std::string(236, ' '));  // record 0 stays plain
  EXPECT_NE(raw.substr(236), std::string(236, ' '));     // record 1 is stored scrambled
  BaseFObj t;
  ASSERT_TRUE(t.Open(BareTableName(clients::kFile)));
  EXPECT_TRUE(t.IsScrambled());
  EXPECT_TRUE(t.IsProtected());
  EXPECT_TRUE(t.IsInternalFormat());
  ASSERT_TRUE(t.ReadRecord(1));
  EXPECT_EQ(t.Buffer, std::string(236, ' '));
  t.Close();

  // A V-disk table without storage flags gets a plain format file.
  ASSERT_TRUE(CreateTableFromWidthStr2(BareTableName(stock_groups::kFile), "3,20"));
  EXPECT_EQ(read_file(BareTableName(stock_groups::kFile) + ".FMT"), "3\r\n20\r\n");
}

// A table created with its titles in one write holds the very bytes of one
// created blank and given its header afterwards, scrambled or plain.
TEST_F(TableCreateTest, CreationWithTitlesGivesTheBytesOfCreationAndHeader) {
  CreateDefinitionRegistries();
  ASSERT_TRUE(platform::make_dir("REGS"));
  TableDefRec stock;
  GetDefByName(*TableRegistry, stock::kFile, stock);
  struct Case {
    std::string name, widths, titles;
  } cases[] = {
      {"PLAIN.TLK", "4,30", " код , име на стока ,излишно"_cp},
      {stock::kFile, stock.Widths, stock.Titles},
      {"REGS\\LOG_2403.TLK", RegisterWidths(200), RegisterTitles(200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CreateTableFromWidthStr2(c.name, c.widths));
    BaseFObj t;
    ASSERT_TRUE(t.Open(c.name));
    ASSERT_TRUE(t.InitHeader(c.titles));
    t.Close();
    const std::string expected = read_file(c.name);
    const bool has_format = platform::file_exists(FormatFileName(c.name));
    const std::string format = has_format ? read_file(FormatFileName(c.name)) : "";
    DeleteTableFiles(c.name);

    ASSERT_TRUE(CreateTableWithTitles(c.name, c.widths, c.titles));
    EXPECT_EQ(read_file(c.name), expected);
    ASSERT_EQ(platform::file_exists(FormatFileName(c.name)), has_format);
    if (has_format) {
      EXPECT_EQ(read_file(FormatFileName(c.name)), format);
    }
    ASSERT_TRUE(t.Open(c.name));
    EXPECT_TRUE(t.RequireHeader());
  }
}

TEST_F(TableCreateTest, ScrambledRecordOneReadsBackBlank) {
  CreateDefinitionRegistries();
  ASSERT_TRUE(platform::make_dir("REGS"));
  ASSERT_TRUE(CreateTableFromWidthStr2("regs\\r18_4_2403", RegisterWidths(4)));
  EXPECT_FALSE(platform::file_exists("REGS\\R18_4_2403.FMT"));
  BaseFObj t;
  ASSERT_TRUE(t.Open("REGS\\R18_4_2403.TLK"));
  EXPECT_EQ(t.LastRecord, 1);
  ASSERT_TRUE(t.ReadRecord(1));
  EXPECT_EQ(t.Buffer, std::string(203, ' '));

  ASSERT_TRUE(t.InitHeader(RegisterTitles(4)));
  EXPECT_EQ(t.LastRecord, 2);
  std::string cell;
  t.GetCell(1, 1, cell);
  EXPECT_EQ(cell, "УНП"_cp);
  t.GetCell(1, 16, cell);
  EXPECT_EQ(cell, "оп.к"_cp);  // "оп.код" cut to its width 4
  t.GetCell(2, 4, cell);
  EXPECT_EQ(cell, std::string(43, '='));
}

TEST_F(TableCreateTest, HeaderReplacesEverythingFromItsRow) {
  ASSERT_TRUE(CreateTableFromWidthStr2("H", "3,5,4"));
  BaseFObj t;
  ASSERT_TRUE(t.Open("H"));
  for (int row = 2; row <= 6; ++row) ASSERT_TRUE(t.WriteRecord(row));
  ASSERT_TRUE(t.InitHeader("  abcdef , b"));
  EXPECT_EQ(t.LastRecord, 2);
  t.Close();
  EXPECT_EQ(read_file("H.TLK"), std::string(12, ' ') + "abcb        " + std::string(12, '='));
  ASSERT_TRUE(t.Open("H"));
  ASSERT_TRUE(t.InitHeaderAt("x,y,z", 2));
  EXPECT_EQ(t.LastRecord, 3);
  std::string cell;
  t.GetCell(1, 1, cell);
  EXPECT_EQ(cell, "abc");
  t.GetCell(2, 3, cell);
  EXPECT_EQ(cell, "z");
}

// A table made again over an older one ends after its new rows, while it is
// filled and once it is closed, whether the older file was longer, shorter or
// missing; scrambled or plain; a report table written over in place, any
// other emptied first.
TEST_F(TableCreateTest, ARemadeTableEndsAfterItsNewRows) {
  ASSERT_TRUE(platform::make_dir("REPORTS"));
  struct Case {
    const char* name;
    int older;  // data rows of the table before; -1: no table
    int rows;   // rows of the table made again
    bool scrambled;
  } cases[] = {
      {"REPORTS\\C", 9, 3, true}, {"REPORTS\\C", 2, 6, false}, {"REPORTS\\C", 4, 4, true},
      {"REPORTS\\C", 5, 0, false}, {"REPORTS\\NEW", -1, 2, true}, {"PLAIN", 7, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.older) + " -> " + std::to_string(c.rows));
    auto row_text = [](char mark, int k) {
      std::string text = std::string(1, mark) + std::to_string(k) + " rows";
      text.resize(10, ' ');
      return text;
    };
    FMTObj fmt;
    fmt.ParseWidths("4,6");
    fmt.Flags = c.scrambled ? kFlagScrambled : 0;
    BaseFObj t;
    if (c.older >= 0) {
      ASSERT_TRUE(RemakeTableWithHeader(fmt, c.name, "old titles", std::string(10, '='), t));
      for (int k = 1; k <= c.older; ++k) ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, row_text('o', k)));
      t.Close();
    }
    ASSERT_TRUE(RemakeTableWithHeader(fmt, c.name, "new titles", std::string(10, '='), t));
    EXPECT_EQ(t.LastRecord, 2);
    for (int k = 1; k <= c.rows; ++k) {
      std::string block = row_text('n', k);
      ASSERT_EQ(t.WriteBlock(t.LastRecord + 1, 1, block), 1);
    }
    ASSERT_EQ(t.LastRecord, 2 + c.rows);
    std::string record;
    ASSERT_TRUE(t.ReadRecordTo(t.LastRecord, record));
    EXPECT_EQ(record, c.rows > 0 ? row_text('n', c.rows) : std::string(10, '='));
    t.Close();
    ASSERT_FALSE(ErrorPending());
    EXPECT_EQ(platform::file_size(DataFileName(c.name)), (3 + c.rows) * 10);
    ASSERT_TRUE(t.Open(c.name));
    ASSERT_EQ(t.LastRecord, 2 + c.rows);
    ASSERT_TRUE(t.ReadRecordTo(1, record));
    EXPECT_EQ(record, "new titles");
    for (int k = 1; k <= c.rows; ++k) {
      ASSERT_TRUE(t.ReadRecordTo(2 + k, record));
      EXPECT_EQ(record, row_text('n', k));
    }
    t.Close();
  }

  // Made from widths over a longer report table and cut back to record 0
  // before its head is written, as a report writes its table: it ends after
  // what was written after the cut.
  ASSERT_TRUE(CreateTableFromWidthStr2("REPORTS\\W", "4,6"));
  BaseFObj t;
  ASSERT_TRUE(t.Open("REPORTS\\W"));
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, "old  rows"));
  t.Close();
  ASSERT_TRUE(RemakeTableFromWidthStr("REPORTS\\W", "4,6", t));
  EXPECT_EQ(t.LastRecord, 1);
  ASSERT_TRUE(t.TruncateAt(1));
  EXPECT_EQ(t.LastRecord, 0);
  for (const char* row : {"head line", "rule line", "row  one"}) ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, row));
  EXPECT_EQ(t.LastRecord, 3);
  t.Close();
  EXPECT_EQ(read_file("REPORTS/W.TLK"), std::string(10, ' ') + "head line rule line row  one  ");
}

TEST_F(TableCreateTest, BadWidthsStopTheProgram) {
  std::string text = "10";
  for (int i = 0; i < 12; ++i) text += ",20";
  ASSERT_TRUE(CreateTableFromWidthStr2("EDGE", text));  // exactly 250
  expect_fatal(6, "Too wide table WIDE", [&] { CreateTableFromWidthStr2("WIDE", text + ",1"); });
  expect_fatal(14, "Bad format NONE", [] { CreateTableFromWidthStr2("NONE", "x,5"); });
  EXPECT_FALSE(platform::file_exists("WIDE.TLK"));
}

}  // namespace
}  // namespace orvel::data
