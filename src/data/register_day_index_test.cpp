#include "data/register_day_index.h"

#include <gtest/gtest.h>

#include <functional>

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
  static std::string runs_text(const std::string& name, int32_t* covered = nullptr) {
    BaseFObj t;
    EXPECT_TRUE(t.Open(name));
    RecordRunIndex index;
    EXPECT_TRUE(index.update(t, 7, key_of));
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
  const std::string index_ = RecordRunIndexName(DataFileName(RegsDirName + "\\R18_1_2402"));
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
    ASSERT_TRUE(platform::file_exists(index_));
    {
      BaseFObj t;
      ASSERT_TRUE(t.Open(name_));
      c.change(t);
    }
    EXPECT_EQ(platform::file_exists(index_), c.kept);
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
