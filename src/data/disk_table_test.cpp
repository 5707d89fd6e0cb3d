#include "data/disk_table.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_create.h"
#include "support/temp_dir.h"
#include "platform/files.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/text.h"

namespace orvel::data {
namespace {

using namespace std::string_literals;
using testing::expect_fatal;

using testing::read_file;
using testing::write_file;

// A record of the given length: text left-aligned, blank-padded.
std::string record(const std::string& text, std::size_t length) {
  std::string r = text.substr(0, length);
  r.resize(length, ' ');
  return r;
}

class DiskTableTest : public testing::TempDirTest {
 protected:
  // A table with the format lines given and `records` blank records, opened.
  void make_table(BaseFObj& table, const std::string& name, const std::string& format_text,
                  int records, int length) {
    write_file(name + ".FMT", format_text);
    write_file(name + ".TLK", std::string(static_cast<std::size_t>(records * length), ' '));
    ASSERT_TRUE(table.Open(name));
    ASSERT_EQ(table.record_length(), length);
  }
  // Rows 1 .. n of a 24-byte table (12,5,7) with distinct contents.
  void fill_rows(BaseFObj& table, int n) {
    for (int row = 1; row <= n; ++row) {
      table.FillBuffer(' ');
      table.PutCell(1, "row" + std::to_string(row));
      table.PutCell(2, std::to_string(row * 3));
      table.PutCell(3, "\xE0\xFF\x01z");  // bytes that wrap when scrambled
      ASSERT_TRUE(table.WriteRecord(row));
    }
  }
};

TEST_F(DiskTableTest, RecordRangesOfReadsAndWrites) {
  BaseFObj t;
  make_table(t, "T", "12\r\n5\r\n7\r\n", 6, 24);
  EXPECT_EQ(t.TableName, "T.TLK");
  EXPECT_EQ(t.LastRecord, 5);
  EXPECT_TRUE(t.IsOpen());
  expect_fatal(10, "Line under the botton of table T.TLK", [&] { t.ReadRecord(6); });
  t.FillBuffer('a');
  EXPECT_TRUE(t.WriteRecord(6));
  EXPECT_EQ(t.LastRecord, 6);
  expect_fatal(10, "Line under the botton of table T.TLK", [&] { t.WriteRecord(8); });
  expect_fatal(11, "Line number is negative T.TLK", [&] { t.ReadRecord(-1); });
  expect_fatal(11, "Line number is negative T.TLK", [&] { t.WriteRecord(-1); });

  EXPECT_TRUE(t.TruncateAt(3));
  EXPECT_EQ(t.LastRecord, 2);
  EXPECT_TRUE(t.TruncateAt(3));  // last + 1 removes nothing
  EXPECT_EQ(platform::file_size("T.TLK"), 72);
  expect_fatal(10, "Line under the botton of table T.TLK", [&] { t.TruncateAt(5); });
  t.Close();
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(t.ReadRecord(1));  // a closed table does nothing
  t.Close();
}

TEST_F(DiskTableTest, TrailingPartialRecordIsNotCounted) {
  BaseFObj t;
  make_table(t, "P", "10\r\n", 0, 10);
  t.Close();
  write_file("P.TLK", std::string(35, ' '));
  int reports = 0;
  TempMessageHook = [&](const std::string&, const std::string&, double) { ++reports; };
  ASSERT_TRUE(t.Open("P"));
  EXPECT_EQ(t.LastRecord, 2);
  EXPECT_EQ(reports, 1);
}

// A last record cut short (a crash in the middle of an append) is reported
// once, left alone by writes into the whole records, and cut off before the
// next row is appended, so the new row starts where the last whole one ends.
TEST_F(DiskTableTest, ALastRecordCutShortIsReportedAndCutOffBeforeTheNextAppend) {
  std::vector<std::string> reports;
  TempMessageHook = [&](const std::string& heading, const std::string& text, double) {
    reports.push_back(heading + "|" + text);
  };
  const std::string whole = record("r0", 10) + record("r1", 10) + record("r2", 10);
  write_file("Q.FMT", "10\r\n");
  write_file("Q.TLK", whole + "half");
  BaseFObj t;
  ASSERT_TRUE(t.Open("Q"));
  EXPECT_EQ(t.LastRecord, 2);
  EXPECT_EQ(t.TailBytes, 4);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Q.TLK"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("4 "), std::string::npos) << reports[0];

  t.FillBuffer('x');
  ASSERT_TRUE(t.WriteRecord(1));  // a whole record: the tail stays
  EXPECT_EQ(read_file("Q.TLK"), record("r0", 10) + std::string(10, 'x') + record("r2", 10) + "half");
  t.FillBuffer('n');
  ASSERT_TRUE(t.WriteRecord(3));  // an append: the tail goes first
  EXPECT_EQ(read_file("Q.TLK"), record("r0", 10) + std::string(10, 'x') + record("r2", 10) + std::string(10, 'n'));
  EXPECT_EQ(t.TailBytes, 0);
  t.Close();

  // Once a run: opening the same file again says nothing more.
  write_file("Q.TLK", whole + "half");
  ASSERT_TRUE(t.Open("Q"));
  EXPECT_EQ(reports.size(), 1u);
  // A block appended also starts after the last whole record.
  std::string block = std::string(10, 'b') + std::string(10, 'c');
  EXPECT_EQ(t.WriteBlock(3, 2, block), 2);
  EXPECT_EQ(read_file("Q.TLK"), whole + std::string(10, 'b') + std::string(10, 'c'));
  TempMessageHook = nullptr;
}

// A table with a definition always begins with records 0 and 1 (titles), and
// the registers and disk tables written after their header with the rule too:
// an empty file and a shorter one are damaged, one whose header records are
// not a table's (bytes of any kind, even of a whole number of records) is
// refused with what is wrong, and a refused file is left exactly as it was
// found, its attribute mask included.
TEST_F(DiskTableTest, ADefinedTableThatIsNoTableOfItsKindIsRefusedUnchanged) {
  CreateDefinitionRegistries();
  // NOM_GRUPI has a format file of its own (23-byte records); STOKI's widths
  // are built in (126-byte scrambled records) and so are its titles.
  ASSERT_TRUE(CreateTableFromWidthStr2("NOM_GRUPI", "3,20"));
  const std::string groups = read_file(stock_groups::kFile);
  ASSERT_EQ(groups.size(), 46u);
  ASSERT_TRUE(CreateTableWithTitles("STOKI", "7,43,10,28,2,12,12,12", "код,име"_cp));
  const std::string other_titles = read_file(stock::kFile);
  ASSERT_TRUE(CreateTableWithTitles("STOKI", "7,43,10,28,2,12,12,12", "код,наименование,цена,баркод,а.,д1,д2,д3"_cp));
  const std::string stock = read_file(stock::kFile);
  ASSERT_EQ(stock.size(), 3u * 126);
  const std::string noise = orvel::testing::noise_bytes(4 * 126);
  const std::string rule_gone = "ред 2 не е ред от знаци \"=\""_cp;
  const std::string titles_gone = "заглавията на колоните в ред 1 не са на таблицата"_cp;
  const bool masks = orvel::testing::attributes_checkable();
  struct Case {
    const char* what;
    const char* table;
    std::string bytes;
    int code;           // of the open; 0: it opens
    std::string fatal;  // its message
    bool header_kept;   // RequireHeader passes
  } cases[] = {
      {"empty", "NOM_GRUPI", "", 4, "File Read error NOM_GRUPI.TLK: "s + "файлът е празен (0 байта)"_cp, false},
      {"shorter than records 0 and 1", "NOM_GRUPI", groups.substr(0, 30), 4, "File Read error NOM_GRUPI.TLK", false},
      {"records 0 and 1 without the rule", "NOM_GRUPI", groups, 0, "", false},
      {"the whole header", "NOM_GRUPI", groups + std::string(23, '='), 0, "", true},
      {"a rule with a gap", "NOM_GRUPI", groups + std::string(22, '=') + " ",
       14, "Bad format NOM_GRUPI.TLK: "s + "повреден файл - "_cp + rule_gone, false},
      {"bytes of two whole records", "NOM_GRUPI", noise.substr(0, 46), 0, "", false},
      {"bytes of four whole records", "NOM_GRUPI", noise.substr(0, 92),
       14, "Bad format NOM_GRUPI.TLK: "s + "повреден файл - "_cp + rule_gone, false},
      {"built-in: the whole header", "STOKI", stock, 0, "", true},
      {"built-in: records 0 and 1", "STOKI", stock.substr(0, 2 * 126), 0, "", false},
      {"built-in: blank titles", "STOKI", stock.substr(0, 126) + std::string(126, ' ') + stock.substr(2 * 126),
       14, "Bad format STOKI.TLK: "s + "повреден файл - "_cp + titles_gone, false},
      {"built-in: other titles", "STOKI", other_titles,
       14, "Bad format STOKI.TLK: "s + "повреден файл - "_cp + titles_gone, false},
      {"built-in: bytes of two whole records", "STOKI", noise.substr(0, 2 * 126),
       14, "Bad format STOKI.TLK: "s + "повреден файл - "_cp + titles_gone, false},
      {"built-in: bytes of four whole records", "STOKI", noise,
       14, "Bad format STOKI.TLK: "s + "повреден файл - "_cp + titles_gone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string(c.table) + ".TLK";
    write_file(file, c.bytes);
    if (masks) {
      ASSERT_TRUE(platform::set_file_attributes(file, 7));
    }
    BaseFObj t;
    if (c.code != 0) {
      expect_fatal(c.code, c.fatal, [&] { t.Open(c.table); });
    } else {
      ASSERT_TRUE(t.Open(c.table));
      if (c.header_kept) {
        EXPECT_TRUE(t.RequireHeader());
        t.Close();
        continue;
      }
      expect_fatal(4, "File Read error " + file, [&] { t.RequireHeader(); });
    }
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(read_file(file), c.bytes);
    if (masks) {
      EXPECT_EQ(platform::file_attributes(file), 7);
    }
  }
  // A table without a definition may hold anything: a work table cut back to
  // record 0 is one.
  write_file("WORK.FMT", "5\r\n");
  write_file("WORK.TLK", "");
  BaseFObj work;
  EXPECT_TRUE(work.Open("WORK"));
  EXPECT_EQ(work.LastRecord, -1);
}

// A full disk in the middle of an append: what reached the file is cut off
// again, so the table keeps exactly its whole records, and the table error
// follows.
TEST_F(DiskTableTest, AnAppendCutShortByAFullDiskLeavesTheFileAsItWas) {
  BaseFObj t;
  make_table(t, "F", "12\r\n5\r\n7\r\n", 3, 24);
  fill_rows(t, 2);
  t.Close();
  const std::string before = read_file("F.TLK");
  struct Case {
    const char* what;
    std::function<void()> append;
  } cases[] = {
      {"a record", [&] { t.FillBuffer('r'); t.WriteRecord(3); }},
      {"a block", [&] { std::string block(48, 'b'); t.WriteBlock(3, 2, block); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FaultInjectingFileSystem faults;
    platform::FileSystemOverride use(faults);
    ASSERT_TRUE(t.Open("F"));
    faults.cut_nth_write(1, 13);  // room for a part of a record only
    expect_fatal(kErrWriteFile, "Write File error F.TLK: "s + "няма място на диска"_cp, c.append);
    EXPECT_EQ(read_file("F.TLK"), before);
    EXPECT_EQ(t.LastRecord, 2);
    t.Close();
    // Any other failure of the write is a write error of the file too.
    ASSERT_TRUE(t.Open("F"));
    faults.fail_nth(platform::FaultInjectingFileSystem::Op::kWrite, 1);
    expect_fatal(kErrWriteFile, "Write File error F.TLK", c.append);
    EXPECT_EQ(read_file("F.TLK"), before);
    t.Close();
  }
}

// What an append wrote survives a power cut once the table was flushed; a row
// appended after the flush is lost with the power, and the table keeps its
// whole records.
TEST_F(DiskTableTest, FlushedAppendsSurviveAPowerCut) {
  BaseFObj t;
  make_table(t, "F", "12\r\n5\r\n7\r\n", 3, 24);
  fill_rows(t, 2);
  t.Close();
  {
    platform::FaultInjectingFileSystem faults;
    platform::FileSystemOverride use(faults);
    ASSERT_TRUE(t.Open("F"));
    t.FillBuffer('a');
    ASSERT_TRUE(t.WriteRecord(3));
    ASSERT_TRUE(t.Flush());
    t.FillBuffer('b');
    ASSERT_TRUE(t.WriteRecord(4));
    faults.power_cut();
    t.Close();
  }
  ASSERT_TRUE(t.Open("F"));
  EXPECT_EQ(t.LastRecord, 3);
  ASSERT_TRUE(t.ReadRecord(3));
  EXPECT_EQ(t.Buffer, std::string(24, 'a'));

  // A flush that fails is the table error.
  t.Close();
  platform::FaultInjectingFileSystem faults;
  platform::FileSystemOverride use(faults);
  ASSERT_TRUE(t.Open("F"));
  faults.fail_nth(platform::FaultInjectingFileSystem::Op::kSync, 1);
  expect_fatal(kErrWriteFile, "Write File error F.TLK", [&] { t.Flush(); });
}

TEST_F(DiskTableTest, CellsArePaddedCutAndReadWithoutTrailingBlanks) {
  BaseFObj t;
  make_table(t, "C", "12\r\n7\r\n5\r\n", 3, 24);
  t.FillBuffer(' ');
  t.PutCell(2, "abcdefghijklmnopqrst");
  t.PutCell(1, "  ab   ");
  ASSERT_TRUE(t.WriteRecord(2));
  EXPECT_EQ(read_file("C.TLK").substr(48, 24), "  ab        abcdefg     ");
  std::string cell;
  t.GetCell(2, 2, cell);
  EXPECT_EQ(cell, "abcdefg");
  t.GetCell(2, 1, cell);
  EXPECT_EQ(cell, "  ab");

  std::string buffer = "short";  // a given buffer is padded to a record first
  t.PutCellTo(buffer, 3, "xyz");
  EXPECT_EQ(buffer, record("short", 19) + "xyz  ");
  t.ExtractCell(buffer, 3, cell);
  EXPECT_EQ(cell, "xyz");

  EXPECT_TRUE(t.SetCell(2, 3, "Z"));
  t.GetCell(2, 3, cell);
  EXPECT_EQ(cell, "Z");
  t.GetCell(2, 2, cell);
  EXPECT_EQ(cell, "abcdefg");

  EXPECT_TRUE(t.IsValidCell(1, 3));
  EXPECT_FALSE(t.IsValidCell(0, 1));
  EXPECT_FALSE(t.IsValidCell(3, 1));
  EXPECT_FALSE(t.IsValidCell(1, 4));
  for (int col : {0, 4})
    expect_fatal(8, "Column is out of table C.TLK", [&] { t.PutCell(col, "x"); });
  expect_fatal(8, "Column is out of table C.TLK", [&] { t.SetCell(1, 4, "x"); });
}

TEST_F(DiskTableTest, FloatCells) {
  BaseFObj t;
  make_table(t, "F", "10\r\n6\r\n", 2, 16);
  struct Case {
    const char* cell;
    double value;
  };
  const Case cases[] = {{"12,5", 0}, {" 12.50 ", 12.5}, {"-3", -3}, {"abc", 0}, {"", 0}};
  for (const auto& c : cases) {
    t.FillBuffer(' ');
    t.PutCell(1, c.cell);
    EXPECT_EQ(t.GetFloatCell(1), c.value) << c.cell;
  }
  t.FillBuffer(' ');
  t.PutFloatCell(1, 12.5);
  t.PutFloatCell(2, 1234567.125);  // longer than the cell: cut
  EXPECT_EQ(t.Buffer, "   12.5   123456");
}

TEST_F(DiskTableTest, ScrambledTableStoresEveryByteShiftedByItsPosition) {
  BaseFObj t;
  make_table(t, "S", "12 ^16\r\n5\r\n7\r\n", 1, 24);
  ASSERT_TRUE(t.IsScrambled());
  fill_rows(t, 4);

  std::string given = record("given", 24);
  given[23] = '\xF0';
  const std::string given_before = given;
  t.FillBuffer('q');
  ASSERT_TRUE(t.WriteRecordFrom(5, given));
  EXPECT_EQ(given, given_before);
  EXPECT_EQ(t.Buffer, std::string(24, 'q'));

  const std::string raw = read_file("S.TLK");
  ASSERT_EQ(raw.size(), 6u * 24);
  for (int row = 1; row <= 5; ++row) {
    std::string plain;
    ASSERT_TRUE(t.ReadRecordTo(row, plain));
    for (int i = 0; i < 24; ++i) {
      const std::size_t p = static_cast<std::size_t>(row * 24 + i);
      EXPECT_EQ(static_cast<uint8_t>(raw[p]),
                static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + ScrambleKey[p % 256]))
          << "row " << row << " byte " << i;
    }
  }
  std::string back;
  ASSERT_TRUE(t.ReadRecordTo(5, back));
  EXPECT_EQ(back, given);
  std::string cell;
  t.GetCell(3, 1, cell);
  EXPECT_EQ(cell, "row3");
}

TEST_F(DiskTableTest, PendingErrorStopsWritesAndFailsOperations) {
  BaseFObj t;
  make_table(t, "G", "12\r\n5\r\n7\r\n", 4, 24);
  fill_rows(t, 3);
  t.FillBuffer('x');
  const std::string before = read_file("G.TLK");

  LastErrorCode = 1;
  EXPECT_FALSE(t.SetCell(2, 1, "changed"));
  EXPECT_EQ(read_file("G.TLK"), before);
  EXPECT_EQ(t.Buffer.substr(0, 4), "row2");  // the record was read
  EXPECT_FALSE(t.ReadRecord(1));
  std::string cell = "old";
  t.GetCell(1, 1, cell);
  EXPECT_EQ(cell, "");
  int32_t row = 1;
  EXPECT_FALSE(t.FindNext("row1", row, 1, true));

  BaseFObj other;
  EXPECT_FALSE(other.Open("G"));
  EXPECT_FALSE(CreateTableFromWidthStr2("NEW", "4,5"));
  EXPECT_FALSE(platform::file_exists("NEW.TLK"));
  EXPECT_FALSE(platform::file_exists("NEW.FMT"));
  FMTObj fmt;
  EXPECT_FALSE(fmt.LoadFormat("G"));
  EXPECT_FALSE(CopyFileBlocks("G.TLK", "H.TLK"));
  EXPECT_FALSE(platform::file_exists("H.TLK"));

  LastErrorCode = 0;
  EXPECT_TRUE(t.SetCell(2, 1, "changed"));
  t.GetCell(2, 1, cell);
  EXPECT_EQ(cell, "changed");
}

TEST_F(DiskTableTest, OpenFailures) {
  write_file("NOCOL.FMT", "x\r\n");
  write_file("NOCOL.TLK", "");
  BaseFObj t;
  EXPECT_FALSE(t.Open("NOCOL"));
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(ErrorPending());

  write_file("NODATA.FMT", "5\r\n");
  expect_fatal(1, "File Not Found NODATA.TLK", [&] { t.Open("nodata"); });
  expect_fatal(1, "File Not Found GONE.FMT", [&] { t.Open("GONE.TLK"); });
}

TEST_F(DiskTableTest, BlocksHoldAtMost4000Bytes) {
  BaseFObj t;
  make_table(t, "B", "60 ^16\r\n", 101, 60);  // rows 1 .. 100
  for (int row = 1; row <= 100; ++row) {
    t.FillBuffer(' ');
    t.PutCell(1, std::to_string(row));
    ASSERT_TRUE(t.WriteRecord(row));
  }
  std::string block;
  int32_t bytes = 0;
  EXPECT_EQ(t.ReadBlock(1, 100, bytes, block), 66);
  EXPECT_EQ(bytes, 3960);
  EXPECT_EQ(block.substr(65 * 60, 2), "66");  // unscrambled, each with its own row
  expect_fatal(3, "Bad pointer B.TLK", [&] { t.ReadBlock(1, 1, bytes, block); });

  block.clear();
  EXPECT_EQ(t.ReadBlock(90, 100, bytes, block), 11);  // up to the last row
  EXPECT_EQ(bytes, 3960);
  block.clear();
  EXPECT_EQ(t.ReadBlock(0, 5, bytes, block), 0);
  EXPECT_EQ(t.ReadBlock(101, 5, bytes, block), 0);
  EXPECT_TRUE(block.empty());

  std::string empty;
  expect_fatal(3, "Bad pointer B.TLK", [&] { t.WriteBlock(1, 1, empty); });
  std::string two = record("A", 60) + record("B", 60);
  EXPECT_EQ(t.WriteBlock(101, 2, two), 2);
  EXPECT_EQ(t.LastRecord, 102);
  std::string cell;
  t.GetCell(102, 1, cell);
  EXPECT_EQ(cell, "B");
  std::string one = record("C", 60);
  expect_fatal(13, "Write File error B.TLK", [&] { t.WriteBlock(103, 2, one); });
  EXPECT_TRUE(one.empty());
}

TEST_F(DiskTableTest, AppendRowsFromMinusOneKeepsRowNumbers) {
  BaseFObj source;
  make_table(source, "SRC", "12 ^16\r\n5\r\n7\r\n", 1, 24);
  fill_rows(source, 400);  // several blocks of 166 rows
  ASSERT_TRUE(CreateTableFromWidthStr2("DST", "12,5,7"));
  BaseFObj target;
  ASSERT_TRUE(target.Open("DST"));
  EXPECT_EQ(target.LastRecord, 1);
  source.AppendRowsTo(target, -1);
  EXPECT_EQ(target.LastRecord, 400);
  for (int row : {1, 2, 166, 167, 333, 400}) {
    std::string a, b;
    source.GetRowText(row, a);
    target.GetRowText(row, b);
    EXPECT_EQ(a, b) << row;
  }
  // From a row: the rows after it go after the target's last.
  source.AppendRowsTo(target, 398);
  EXPECT_EQ(target.LastRecord, 402);
  std::string text;
  target.GetRowText(402, text);
  EXPECT_EQ(text.substr(0, 6), "row400");
  // A table appended to itself copies its rows once.
  target.AppendRowsTo(target, 400);
  EXPECT_EQ(target.LastRecord, 404);

  BaseFObj narrow;
  make_table(narrow, "NARROW", "5\r\n", 2, 5);
  expect_fatal(14, "Bad format NARROW.TLK", [&] { source.AppendRowsTo(narrow, -1); });
}

TEST_F(DiskTableTest, CopyTableToMakesAPlainCopyWithEqualRows) {
  CreateDefinitionRegistries();
  BaseFObj source;
  make_table(source, "ORIG", "12 ^18\r\n5\r\n7\r\n", 1, 24);
  ASSERT_TRUE(source.InitHeader("a,b,c"));
  fill_rows(source, 5);
  ASSERT_TRUE(CopyTableTo(source, "copy"));
  EXPECT_EQ(read_file("COPY.FMT"), "12\r\n5\r\n7\r\n");
  BaseFObj copy;
  ASSERT_TRUE(copy.Open("COPY"));
  EXPECT_EQ(copy.LastRecord, source.LastRecord);
  for (int row = 1; row <= source.LastRecord; ++row) {
    std::string a, b;
    source.GetRowText(row, a);
    copy.GetRowText(row, b);
    EXPECT_EQ(a, b) << row;
  }
  // The source's own file is never the target.
  const std::string before = read_file("ORIG.TLK");
  EXPECT_FALSE(CopyTableTo(source, "orig.tlk"));
  EXPECT_EQ(read_file("ORIG.TLK"), before);
}

TEST_F(DiskTableTest, FindNextFoldsCaseAndTrims) {
  BaseFObj t;
  make_table(t, "N", "10\r\n", 3, 10);
  const std::vector<std::string> cells = {" xABy", "\xE0\xE1\xE2", "exact", ""};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    t.FillBuffer(' ');
    t.PutCell(1, cells[i]);
    ASSERT_TRUE(t.WriteRecord(static_cast<int32_t>(3 + i)));
  }
  struct Case {
    std::string value;
    bool exact;
    int32_t from;
    bool found;
    int32_t row;
  };
  const Case cases[] = {
      {"ab", false, 3, true, 3},
      {" AB ", false, 4, false, 4},               // row unchanged when nothing matches
      {"\xC1", false, 1, true, 4},                // capital Б finds small б
      {"", false, 3, false, 3},                   // an empty value never matches inexactly
      {"", true, 3, true, 6},                     // but equals an empty cell exactly
      {"EXACT", true, 3, true, 5},
      {"exac", true, 3, false, 3},
  };
  for (const auto& c : cases) {
    int32_t row = c.from;
    EXPECT_EQ(t.FindNext(c.value, row, 1, c.exact), c.found) << c.value;
    EXPECT_EQ(row, c.row) << c.value;
  }
}

TEST_F(DiskTableTest, BinarySearchGivesTheRowOrTheInsertPosition) {
  BaseFObj t;
  make_table(t, "BS", "4\r\n", 3, 4);
  for (const char* v : {"A", "C", "D"}) {
    t.FillBuffer(' ');
    t.PutCell(1, v);
    ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
  }
  struct Case {
    std::string value;
    int32_t from, to;
    bool found;
    int32_t row;
  };
  const Case cases[] = {
      {"B", 3, 0, false, 4}, {"E", 3, 0, false, 6}, {"C", 3, 0, true, 4},
      {"C  ", 3, 0, true, 4}, {"0", 3, 0, false, 3}, {"D", 3, 5, true, 5},
      {"A", 4, 5, false, 4},
  };
  for (const auto& c : cases) {
    int32_t row = -7;
    EXPECT_EQ(t.BinarySearch(c.value, row, 1, c.from, c.to), c.found) << c.value;
    EXPECT_EQ(row, c.row) << c.value;
  }
}

TEST_F(DiskTableTest, RowsAsText) {
  BaseFObj t;
  make_table(t, "R", "4\r\n6\r\n3\r\n", 1, 13);
  t.InitHeader("k,name,x");
  t.FillBuffer(' ');
  t.PutCell(1, "1");
  t.PutCell(2, "ab");
  ASSERT_TRUE(t.WriteRecord(3));
  std::string row;
  t.GetRowText(3, row);
  EXPECT_EQ(row, "1   ab       ");
  std::string none = "x";
  t.GetRowText(4, none);
  EXPECT_EQ(none, "");
  std::string text;
  t.GetColumnsText(row, "3,1, 2,9,x", text);
  EXPECT_EQ(text, "    1    ab    ");

  t.ExportTextFile("ALL.TXT", 0);
  EXPECT_EQ(read_file("ALL.TXT"), "k   name  x\r\n=============\r\n1   ab\r\n");
  t.ExportTextFile("ONE.TXT", 1);
  EXPECT_EQ(read_file("ONE.TXT"), "k\r\n====\r\n1\r\n");
  t.ExportTextFile("BIG.TXT", 9);
  EXPECT_EQ(read_file("BIG.TXT"), read_file("ALL.TXT"));
}

TEST_F(DiskTableTest, WholeFileOperations) {
  write_file("D.TLK", "data");
  EXPECT_TRUE(DeleteTableFiles("d"));  // no format file: still true
  EXPECT_FALSE(platform::file_exists("D.TLK"));
  write_file("D.TLK", "data");
  write_file("D.FMT", "4\r\n");
  EXPECT_TRUE(DeleteTableFiles("D.TLK"));
  EXPECT_FALSE(platform::file_exists("D.FMT"));
  EXPECT_TRUE(DeleteTableFiles("D"));

  std::string big;
  for (int i = 0; i < 10001; ++i) big += static_cast<char>(i % 251);
  write_file("SRC.TLK", big);
  write_file("SRC.FMT", "1\r\n");
  EXPECT_TRUE(CopyTableFiles("SRC", "DST"));
  EXPECT_EQ(read_file("DST.TLK"), big);
  EXPECT_EQ(read_file("DST.FMT"), "1\r\n");
  write_file("EMPTY.TLK", "");
  EXPECT_TRUE(CopyTableFiles("EMPTY", "E2"));
  EXPECT_EQ(read_file("E2.TLK"), "");
  EXPECT_FALSE(platform::file_exists("E2.FMT"));
  EXPECT_TRUE(CopyFileBlocks("SRC.TLK", "SRC.TLK"));  // onto itself: left as it is
  EXPECT_EQ(read_file("SRC.TLK"), big);
  expect_fatal(1, "File Not Found NONE.TLK", [] { CopyFileBlocks("NONE.TLK", "X.TLK"); });
}

TEST_F(DiskTableTest, CloseGivesTheProtectedSet) {
  BaseFObj t;
  make_table(t, "PR", "4 ^2\r\n", 2, 4);
  ORVEL_NEED_ATTRIBUTES();
  t.Close();
  ASSERT_TRUE(platform::set_file_attributes("PR.TLK", 7));
  ASSERT_TRUE(t.Open("PR"));
  EXPECT_EQ(t.Attributes, 7);
  EXPECT_EQ(platform::file_attributes("PR.TLK"), 32);
  t.Close();
  EXPECT_EQ(t.Attributes, 39);
  EXPECT_EQ(platform::file_attributes("PR.TLK"), 39);
}

// The reports read the registers: a table opened only to read keeps the set
// it has (a protected register is never given the normal set for a read) and
// takes no write.
TEST_F(DiskTableTest, ATableOpenedToReadKeepsItsSetAndTakesNoWrite) {
  BaseFObj t;
  make_table(t, "RO", "4 ^2\r\n", 3, 4);
  ASSERT_TRUE(t.WriteRecordFrom(3, "abcd"));
  t.Close();
  ORVEL_NEED_ATTRIBUTES();
  const std::string before = read_file("RO.TLK");
  ASSERT_EQ(platform::file_attributes("RO.TLK"), 39);
  ASSERT_TRUE(t.OpenToRead("RO"));
  EXPECT_EQ(platform::file_attributes("RO.TLK"), 39);
  EXPECT_EQ(t.LastRecord, 3);
  std::string row;
  ASSERT_TRUE(t.ReadRecordTo(3, row));
  EXPECT_EQ(row, "abcd");
  try {
    t.WriteRecordFrom(4, "efgh");
    ADD_FAILURE() << "a table opened to read took a write";
  } catch (const platform::ProcessExit&) {
    EXPECT_EQ(LastErrorCode, kErrWriteFile);
  }
  LastErrorCode = 0;
  LastErrorMessage.clear();
  TerminateFlag = false;
  t.Close();
  EXPECT_EQ(platform::file_attributes("RO.TLK"), 39);
  EXPECT_EQ(read_file("RO.TLK"), before);
  expect_fatal(1, "File Not Found NONE.TLK", [&] {
    write_file("NONE.FMT", "4\r\n");
    t.OpenToRead("NONE");
  });
}

}  // namespace
}  // namespace orvel::data
