#include "data/column_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "data/definitions.h"
#include "data/schema.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// STOKI.TLK stored as the program stores it (scrambled, protected), with
// codes and barcodes that differ only in case and blanks, and repeats.
class ColumnIndexTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    DropColumnIndexes();
    CreateDefinitionRegistries();
    ASSERT_TRUE(CreateTableFromWidthStr2(stock::kFile, "7,43,10,28,2,12,12,12"));
    ASSERT_TRUE(PushTable(stock::kFile));
    table().InitHeader("код,наименование,цена,баркод,а.,д1,д2,д3"_cp);
    for (const auto& row : Rows{{"000001", "хляб"_cp, "1.00", "3800000000011", "1"},
                                {"000002", "ХЛЯБ"_cp, "1.20", " 3800000000011", "1"},
                                {"000003", "мляко"_cp, "2.00", "abc", "0"},
                                {" 000004", "Мляко "_cp, "2.10", "ABC", "1"},
                                {"000005", "", "", "", "1"},
                                {"000001", "дубъл"_cp, "9.99", "abc", "1"}})
      append(row);
    ASSERT_TRUE(table().IsScrambled());
  }
  void TearDown() override {
    while (OpenTableCount > 0) PopTable();
    DropColumnIndexes();
    testing::TempDirTest::TearDown();
  }


 public:
  BaseFObj& table() { return *CurrentTable(); }

  void append(const std::vector<std::string>& row) {
    BaseFObj& t = table();
    t.FillBuffer(' ');
    for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
    t.WriteRecord(t.LastRecord + 1);
  }

  // Every probe gives the index the answer of the scan, and the record found
  // is in the table's buffer.
  void expect_index_agrees() {
    const std::vector<std::string> values = {
        "000001", "000004", " 000004", "000004 ", "ХЛЯБ"_cp, "хляб"_cp, "мляко"_cp, "3800000000011",
        " 3800000000011", "abc", "ABC", "", "  ", "none", "нов"_cp, "НОВ"_cp, "000099"};
    for (int32_t col : {1, 2, 4}) {
      for (const std::string& value : values) {
        for (int32_t first : {0, 1, 3, 4, 6, 8, 50}) {
          for (KeyCompare compare : {KeyCompare::kTrimmedUpper, KeyCompare::kUpper, KeyCompare::kExact}) {
            const int32_t scanned = ScanFindRow(table(), col, value, first, compare);
            const int32_t indexed = IndexedFindRow(table(), col, value, first, compare);
            ASSERT_EQ(indexed, scanned) << "col " << col << " value '" << value << "' from " << first
                                        << " compare " << static_cast<int>(compare);
            if (indexed > 0) {
              std::string record;
              table().ReadRecordTo(indexed, record);
              ASSERT_EQ(table().Buffer, record);
            }
          }
        }
      }
    }
  }

  // Makes the data file look as if its last change were long ago, so that its
  // index counts as settled and only a later change of the file renews it.
  void age_file() {
    const std::filesystem::path path = platform::to_system_path(stock::kFile);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
  }
};

TEST_F(ColumnIndexTest, IndexAndScanFindTheSameRecords) {
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  // A few answers spelled out: the first match, from the given record on.
  EXPECT_EQ(IndexedFindRow(table(), 1, "000001", 0, KeyCompare::kExact), 3);
  EXPECT_EQ(IndexedFindRow(table(), 1, "000001", 4, KeyCompare::kExact), 8);
  EXPECT_EQ(IndexedFindRow(table(), 1, "000004", 0, KeyCompare::kTrimmedUpper), 6);
  EXPECT_EQ(IndexedFindRow(table(), 1, "000004", 0, KeyCompare::kUpper), 0);
  EXPECT_EQ(IndexedFindRow(table(), 4, "abc", 0, KeyCompare::kUpper), 5);
  EXPECT_EQ(IndexedFindRow(table(), 4, "ABC", 0, KeyCompare::kExact), 6);
  EXPECT_EQ(IndexedFindRow(table(), 2, "код"_cp, 0, KeyCompare::kUpper), 0);
  EXPECT_EQ(IndexedFindRow(table(), 2, "наименование"_cp, 0, KeyCompare::kUpper), 1);
}

TEST_F(ColumnIndexTest, ChangesOfTheFileAreSeenAtOnce) {
  struct Step {
    const char* what;
    std::function<void(ColumnIndexTest&)> change;
  } steps[] = {
      {"append", [](ColumnIndexTest& t) { t.append({"000006", "НОВ"_cp, "1", "none", "1"}); }},
      {"change a cell", [](ColumnIndexTest& t) { t.table().SetCell(4, 1, "000099"); }},
      {"change a cell back", [](ColumnIndexTest& t) { t.table().SetCell(4, 1, "000002"); }},
      {"through another handle", [](ColumnIndexTest&) {
         BaseFObj other;
         ASSERT_TRUE(other.Open(stock::kFile));
         other.SetCell(3, 4, "abc");
         other.SetCell(5, 2, "нов"_cp);
       }},
      {"truncate", [](ColumnIndexTest& t) { t.table().TruncateAt(6); }},
      {"whole file replaced", [](ColumnIndexTest& t) {
         PopTable();
         ASSERT_TRUE(CopyFileBlocks(stock::kFile, "STOKI_TEMP.TLK"));
         ASSERT_TRUE(PushTable(stock::kFile));
         t.append({"000007", "мляко"_cp, "1", "ABC", "1"});
         PopTable();
         ASSERT_TRUE(CopyFileBlocks("STOKI_TEMP.TLK", stock::kFile));
         ASSERT_TRUE(PushTable(stock::kFile));
       }},
  };
  for (bool settled : {false, true}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.what) + (settled ? " (settled)" : ""));
      if (settled) age_file();
      ASSERT_NO_FATAL_FAILURE(expect_index_agrees());  // builds the indexes
      ASSERT_NO_FATAL_FAILURE(step.change(*this));
      ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
    }
  }
}

TEST_F(ColumnIndexTest, AChangeWithinTheClockTickOfTheBuildIsSeen) {
  const std::filesystem::path path = platform::to_system_path(stock::kFile);
  const auto written = std::filesystem::last_write_time(path);  // just now
  EXPECT_EQ(IndexedFindRow(table(), 1, "000001", 4, KeyCompare::kExact), 8);
  {
    BaseFObj other;
    ASSERT_TRUE(other.Open(stock::kFile));
    other.SetCell(4, 1, "000001");
  }
  // A file system whose clock had not moved on leaves the same time behind.
  std::filesystem::last_write_time(path, written);
  EXPECT_EQ(IndexedFindRow(table(), 1, "000001", 4, KeyCompare::kExact), 4);
}

// The table layer's own changes are read into the indexes record by record:
// the lookups after them agree with a scan, and no index is read whole again,
// however soon after the change the lookups come.
TEST_F(ColumnIndexTest, TheTableLayersChangesAreBroughtInWithoutReadingTheFileAgain) {
  struct Step {
    const char* what;
    std::function<void(ColumnIndexTest&)> change;
  } steps[] = {
      {"a price changed", [](ColumnIndexTest& t) { t.table().SetCell(4, 3, "1.30"); }},
      {"a barcode given to another item", [](ColumnIndexTest& t) { t.table().SetCell(3, 4, "ABC"); }},
      {"a code moved to a key of its own", [](ColumnIndexTest& t) { t.table().SetCell(8, 1, "000099"); }},
      {"an item appended", [](ColumnIndexTest& t) { t.append({"000006", "НОВ"_cp, "1", "none", "1"}); }},
      {"the last items cut off", [](ColumnIndexTest& t) { t.table().TruncateAt(7); }},
      {"cut and appended again", [](ColumnIndexTest& t) {
         t.table().TruncateAt(5);
         t.append({"000001", "нов"_cp, "1", "abc", "1"});
         t.append({" 000004", "", "", "3800000000011", "1"});
       }},
      {"through another handle", [](ColumnIndexTest&) {
         BaseFObj other;
         ASSERT_TRUE(other.Open(stock::kFile));
         other.SetCell(3, 1, "000004");
       }},
      {"many items appended, the index's keys outgrowing their table", [](ColumnIndexTest& t) {
         for (int i = 0; i < 60; ++i)
           t.append({i % 7 ? "1" + std::to_string(1000 + i) : "000001", "НОВ"_cp + std::to_string(i), "1",
                     std::to_string(3800000001000 + i), "1"});
       }},
      {"several changes before a lookup", [](ColumnIndexTest& t) {
         for (int i = 0; i < 20; ++i) t.table().SetCell(3 + i % 4, 2, i % 2 ? "мляко"_cp : "хляб"_cp);
       }},
  };
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());  // builds the indexes
  const uint64_t builds = ColumnIndexBuildCount();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_NO_FATAL_FAILURE(step.change(*this));
    ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
    EXPECT_EQ(ColumnIndexBuildCount(), builds);
  }
}

// A change the table layer did not make (another process's write) is found
// by the file's stamp and the index is read whole: once, and once more only
// when the file has settled.
TEST_F(ColumnIndexTest, AChangeFromOutsideTheTableLayerIsReadWhole) {
  age_file();
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  const uint64_t builds = ColumnIndexBuildCount();
  {
    // Record 3's code, as stored (scrambled), written past the table layer.
    std::string record;
    ASSERT_TRUE(table().ReadRecordTo(8, record));
    platform::RecordFile raw;
    ASSERT_TRUE(raw.open_existing(stock::kFile));
    const int64_t length = table().record_length();
    std::string stored(static_cast<std::size_t>(length), ' ');
    ASSERT_EQ(raw.read_at(8 * length, stored.data(), length), length);
    ASSERT_TRUE(raw.write_at(3 * length, stored.data(), length));
    ASSERT_TRUE(raw.close());
  }
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  // Index of three columns, each read once for the change; not again while
  // the file has not settled.
  EXPECT_EQ(ColumnIndexBuildCount(), builds + 3);
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  EXPECT_EQ(ColumnIndexBuildCount(), builds + 3);
  age_file();
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  ASSERT_NO_FATAL_FAILURE(expect_index_agrees());
  EXPECT_LE(ColumnIndexBuildCount(), builds + 6);
}

TEST_F(ColumnIndexTest, AColumnOutsideTheTableIsFatal) {
  testing::expect_fatal(kErrColumnOutOfTable, "Column is out of table STOKI.TLK",
                        [this] { IndexedFindRow(table(), 9, "x", 0, KeyCompare::kExact); });
  EXPECT_EQ(IndexedFindRow(table(), 1, "000001", 0, KeyCompare::kExact), 3);
}

}  // namespace
}  // namespace orvel::data
