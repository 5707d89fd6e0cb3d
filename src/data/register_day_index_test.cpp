#include "data/register_day_index.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/column_index.h"
#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::Rows;

// A register-like table in REGS whose key is the first character of column 1
// ('A' 65, 'B' 66, ..., the rule's '=' 61; a blank cell is of unknown key).
class RunIndexTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    platform::make_dir(RegsDirName);
  }
  static uint64_t key_of(std::string_view record) {
    return record.empty() || record[0] == ' ' ? kUnknownRunKey : static_cast<unsigned char>(record[0]);
  }
  // The runs of the table's index brought up to date, as text: "key:first-last" by key.
  static std::string runs_text(const std::string& name, int32_t* covered = nullptr, uint32_t tag = 7) {
    BaseFObj t;
    EXPECT_TRUE(t.Open(name));
    RecordRunIndex index;
    EXPECT_TRUE(index.update(t, tag, key_of));
    if (covered) *covered = index.covered();
    std::string text;
    for (const RecordRun& r : index.runs())
      text += (r.key == kUnknownRunKey ? std::string("?") : std::to_string(r.key)) + ":" + std::to_string(r.first) +
              "-" + std::to_string(r.last) + " ";
    return text;
  }
  static void append(const std::string& name, const Rows& rows) {
    BaseFObj t;
    ASSERT_TRUE(t.Open(name));
    testing::append_rows(t, rows);
  }
  const std::string name_ = RegsDirName + "\\R18_1_2402";
  const std::string index_ = RecordRunIndexName(DataFileName(RegsDirName + "\\R18_1_2402"), 7);
  // An index of the same register by sale key.
  static constexpr uint32_t kSaleTag = kSaleKeyFamily << 24 | 1;
  const std::string sale_index_ = RecordRunIndexName(DataFileName(RegsDirName + "\\R18_1_2402"), kSaleTag);
};

TEST_F(RunIndexTest, RunsAreConsecutiveRecordsOfOneKeySoASetBackClockAddsRuns) {
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}, {"A"}, {"B"}, {"A"}, {"C"}, {"C"}}));
  // Records 1 and 2 (the titles "K", the rule "=") have keys of their own.
  int32_t covered = 0;
  EXPECT_EQ(runs_text(name_, &covered), "61:2-2 65:3-4 65:6-6 66:5-5 67:7-8 75:1-1 ");
  EXPECT_EQ(covered, 8);
  EXPECT_TRUE(platform::file_exists(index_));

  // Appended rows continue the last run or start new ones, and the index so
  // grown is the one made from the whole table.
  ASSERT_NO_FATAL_FAILURE(append(name_, {{"C"}, {"A"}, {" "}}));
  const std::string grown = runs_text(name_, &covered);
  EXPECT_EQ(grown, "61:2-2 65:3-4 65:6-6 65:10-10 66:5-5 67:7-9 75:1-1 ?:11-11 ");
  EXPECT_EQ(covered, 11);
  platform::delete_file(index_);
  EXPECT_EQ(runs_text(name_), grown);

  BaseFObj t;
  ASSERT_TRUE(t.Open(name_));
  RecordRunIndex index;
  ASSERT_TRUE(index.update(t, 7, key_of));
  std::string between;
  for (const RecordRun& r : index.RunsBetween(65, 66)) between += std::to_string(r.first) + " ";
  EXPECT_EQ(between, "3 6 10 5 11 ");
}

// Records appended in blocks, keyed 'A' .. 'E' by runs of 300 from the
// record numbered base on (so runs go on across blocks).
void append_keyed(BaseFObj& t, int32_t base, int32_t count) {
  const std::size_t length = static_cast<std::size_t>(t.record_length());
  std::string block(length * static_cast<std::size_t>(count), ' ');
  for (int32_t i = 0; i < count; ++i) block[static_cast<std::size_t>(i) * length] = static_cast<char>('A' + (base + i) / 300 % 5);
  ASSERT_TRUE(t.WriteBlock(t.LastRecord + 1, count, block));
}

// A reader that brings many records into the index appends them to its file
// as a segment; one that finds many segments writes the index whole. Either
// way the index is the one made from the whole table, and a spoilt segment
// makes it again.
TEST_F(RunIndexTest, ManyNewRecordsAreAppendedAsASegmentAndManySegmentsAreWrittenWhole) {
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}}));
  runs_text(name_);
  // The index file before and after 2100 records are appended and a reader
  // brings them in, and the index made from the whole table then, in text
  // and bytes (the file as the reader left it is put back).
  struct Growth {
    std::string before, after, expected, whole;
  };
  const auto grow = [&](Growth& g) {
    g.before = testing::read_file(index_);
    {
      BaseFObj t;
      ASSERT_TRUE(t.Open(name_));
      ASSERT_NO_FATAL_FAILURE(append_keyed(t, t.LastRecord, 2100));
    }
    const std::string text = runs_text(name_);
    g.after = testing::read_file(index_);
    platform::delete_file(index_);
    g.expected = runs_text(name_);
    g.whole = testing::read_file(index_);
    testing::write_file(index_, g.after);
    EXPECT_EQ(text, g.expected);
  };
  // Growths 1 .. 7 append the 2nd .. 8th segment, the 8th writes the index
  // whole (one segment again), the 9th appends.
  std::string written_whole;
  for (int32_t growth = 1; growth <= 9; ++growth) {
    SCOPED_TRACE(growth);
    Growth g;
    ASSERT_NO_FATAL_FAILURE(grow(g));
    if (g.after.size() <= g.before.size() || g.after.compare(0, g.before.size(), g.before) != 0) {
      EXPECT_EQ(g.after, g.whole);
      written_whole += std::to_string(growth) + " ";
    }
    // The index as the file now holds it is the one made whole.
    EXPECT_EQ(runs_text(name_), g.expected);
  }
  EXPECT_EQ(written_whole, "8 ");

  // A segment appended, then spoilt: cut short, or appended twice as two
  // readers appending at once would leave it.
  struct Case {
    const char* what;
    std::function<std::string(const Growth&)> spoil;
  };
  const std::vector<Case> cases = {
      {"cut short", [](const Growth& g) { return g.after.substr(0, g.after.size() - 9); }},
      {"appended twice", [](const Growth& g) { return g.after + g.after.substr(g.before.size()); }},
      {"its first run's key made 1, the runs still in key order",
       [](const Growth& g) {
         std::string bytes = g.after;
         bytes[g.before.size() + 24] = 1;  // after the segment's 24-byte head
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Growth g;
    ASSERT_NO_FATAL_FAILURE(grow(g));
    ASSERT_GT(g.after.size(), g.before.size());
    testing::write_file(index_, c.spoil(g));
    EXPECT_EQ(runs_text(name_), g.expected);
    EXPECT_EQ(testing::read_file(index_), g.whole);
  }
}

// What the table layer does to a register file keeps or removes its index.
TEST_F(RunIndexTest, WritingExistingRecordsCuttingOrDeletingRemovesTheIndexAppendingKeepsIt) {
  struct Case {
    const char* what;
    std::function<void(BaseFObj&)> change;
    bool kept = false;
  };
  const std::vector<Case> cases = {
      {"append", [](BaseFObj& t) { testing::append_rows(t, {{"B"}}); }, true},
      {"append a block",
       [](BaseFObj& t) {
         std::string block(static_cast<std::size_t>(t.record_length()) * 2, 'C');
         t.WriteBlock(t.LastRecord + 1, 2, block);
       },
       true},
      {"write in place", [](BaseFObj& t) { t.SetCell(4, 1, "B"); }, false},
      {"write a block in place",
       [](BaseFObj& t) {
         std::string block(static_cast<std::size_t>(t.record_length()), 'C');
         t.WriteBlock(3, 1, block);
       },
       false},
      {"cut", [](BaseFObj& t) { t.TruncateAt(4); }, false},
      {"delete", [](BaseFObj& t) { t.Close(); DeleteTableFiles(RegsDirName + "\\R18_1_2402"); }, false},
      {"scrambled: the file replaced whole",
       [](BaseFObj& t) {
         t.Close();
         ScrambleTableOn(RegsDirName + "\\R18_1_2402");
       }},
      {"saved whole from the in-memory store",
       [](BaseFObj& t) {
         t.Close();
         const std::string name = RegsDirName + "\\R18_1_2402";
         ASSERT_TRUE(VDiskLoadTable(name));
         ASSERT_TRUE(VDiskOpenTable(DataFileName(name)));
         ASSERT_TRUE(VDiskFlushTable(*CurrentVTable, name, false));
         VDiskPopCurrent();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}, {"A"}}));
    runs_text(name_);
    runs_text(name_, nullptr, kSaleTag);
    ASSERT_TRUE(platform::file_exists(index_));
    ASSERT_TRUE(platform::file_exists(sale_index_));
    {
      BaseFObj t;
      ASSERT_TRUE(t.Open(name_));
      c.change(t);
    }
    EXPECT_EQ(platform::file_exists(index_), c.kept);
    EXPECT_EQ(platform::file_exists(sale_index_), c.kept);
  }
  // A table made anew loses it too.
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}}));
  runs_text(name_);
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"B"}}));
  EXPECT_FALSE(platform::file_exists(index_));

  // Tables outside the registers folder have no index the layer looks for.
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table("T", "3,4", "K,V", {{"A"}}));
  runs_text("T");
  ASSERT_TRUE(platform::file_exists("T.DIX"));
  {
    BaseFObj t;
    ASSERT_TRUE(t.Open("T"));
    t.SetCell(3, 1, "B");
  }
  EXPECT_TRUE(platform::file_exists("T.DIX"));
}

// A register is indexed by day and by sale: each index has a file of its
// own, so bringing one up to date never makes the other again.
TEST_F(RunIndexTest, AnIndexByDayAndOneBySaleAreKeptSideBySide) {
  ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}, {"B"}, {"B"}}));
  const std::string by_day = runs_text(name_);
  const std::string by_sale = runs_text(name_, nullptr, kSaleTag);
  EXPECT_NE(index_, sale_index_);
  FileStamp day_file, sale_file;
  ASSERT_TRUE(FileStampOf(index_, day_file));
  ASSERT_TRUE(FileStampOf(sale_index_, sale_file));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(runs_text(name_), by_day);
    EXPECT_EQ(runs_text(name_, nullptr, kSaleTag), by_sale);
  }
  // Neither file was written again (an index made anew is a new file).
  FileStamp day_now, sale_now;
  EXPECT_TRUE(FileStampOf(index_, day_now) && day_now == day_file);
  EXPECT_TRUE(FileStampOf(sale_index_, sale_now) && sale_now == sale_file);
}

// A damaged index, or one of a file changed behind the program, is made anew.
TEST_F(RunIndexTest, ADamagedOrStaleIndexIsMadeAgain) {
  const std::string expected = "61:2-2 65:3-3 66:4-5 75:1-1 ";
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<Case> cases = {
      {"cut short", [&] { testing::write_file(index_, testing::read_file(index_).substr(0, 20)); }},
      {"a run changed",
       [&] {
         std::string bytes = testing::read_file(index_);
         bytes[bytes.size() - 5] ^= 1;
         testing::write_file(index_, bytes);
       }},
      {"record N replaced from outside",
       [&] {
         // The last record rewritten without the table layer, as another
         // program would: the index still says record 5 is of key 2.
         const std::string data = DataFileName(name_);
         std::string bytes = testing::read_file(data);
         bytes[bytes.size() - 7] = 'A';
         testing::write_file(data, bytes);
       }},
      {"another key function", [&] {
         BaseFObj t;
         ASSERT_TRUE(t.Open(name_));
         RecordRunIndex index;
         ASSERT_TRUE(index.update(t, 8, [](std::string_view) { return uint64_t{5}; }));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(testing::make_disk_table(name_, "3,4", "K,V", {{"A"}, {"B"}, {"B"}}));
    ASSERT_EQ(runs_text(name_), expected);
    c.spoil();
    const bool replaced = std::string(c.what) == "record N replaced from outside";
    EXPECT_EQ(runs_text(name_), replaced ? "61:2-2 65:3-3 65:5-5 66:4-4 75:1-1 " : expected);
  }
}

}  // namespace
}  // namespace orvel::data
