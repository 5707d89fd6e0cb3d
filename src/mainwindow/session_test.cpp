/*
 * Checks that a table edited in its file is loaded back into the in-memory store, and that the
 * file pair stays or goes by the flag passed. Each test flushes the stored table to disk, changes
 * one cell in the file alone and calls RecreateCurrentTable, so a store not reloaded would still
 * give the old text.
 */
#include "mainwindow/session.h"

#include <gtest/gtest.h>

#include <string>

#include "data/browser_state.h"
#include "data/disk_table.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

class RecreateCurrentTableTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    data::VDiskInit();
    data::testing::make_vtable("T.TLK", "4,6", "k,n", {{"1", "ONE"}});
    // RecreateCurrentTable takes no table name; it works on whatever this global names.
    data::BrowserTableName = "T.TLK";
  }
  void TearDown() override {
    data::VDiskDone();
    TempDirTest::TearDown();
  }

  // The browsed table written to its file and changed there, as the editor of
  // the browser does.
  static void edit_in_its_file(const std::string& text) {
    data::VTableObj* t = nullptr;
    int32_t index = -1;
    data::VDiskFind("T.TLK", t, index);
    ASSERT_TRUE(t && data::VDiskFlushTable(*t, "T.TLK", true));
    data::BaseFObj file;
    ASSERT_TRUE(file.Open("T.TLK"));
    // Record 3 is the first data row, after the titles and the rule, so this replaces "ONE".
    ASSERT_TRUE(file.SetCell(3, 2, text));
  }

  static std::string stored() {
    std::string cell;
    data::VDiskGetCell("T.TLK", 3, 2, cell);
    return cell;
  }
};

TEST_F(RecreateCurrentTableTest, TheStoreTakesTheFilesContentAndANewFileGoesAgain) {
  edit_in_its_file("TWO");
  RecreateCurrentTable(true, false);
  EXPECT_EQ(stored(), "TWO");
  EXPECT_FALSE(platform::file_exists("T.TLK"));
  EXPECT_FALSE(platform::file_exists("T.FMT"));

  // The pair was just deleted, so this flush has to write it again from the store.
  edit_in_its_file("THREE");
  RecreateCurrentTable(true, true);
  EXPECT_EQ(stored(), "THREE");
  EXPECT_TRUE(platform::file_exists("T.TLK"));
}

TEST_F(RecreateCurrentTableTest, ATableOpenOnTopStaysOpenWithTheNewContent) {
  ASSERT_TRUE(data::VDiskOpenTable("T.TLK"));
  edit_in_its_file("TWO");
  RecreateCurrentTable(true, true);
  ASSERT_NE(data::CurrentVTable, nullptr);
  EXPECT_EQ(data::CurrentVTable->Name, "T.TLK");
  std::string cell;
  data::CurrentVTable->GetCell(3, 2, cell);
  EXPECT_EQ(cell, "TWO");
  data::VDiskPopCurrent();
  // One pop must empty the chain: the reload reopens the table once, not twice.
  EXPECT_EQ(data::VDiskOpenCount(), 0);
}

}  // namespace
}  // namespace orvel::mainwindow
