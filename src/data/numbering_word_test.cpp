/*
 * Runs the write and the check against an in-memory store set up anew for each test, with a salt
 * and a small settings table. The variable is cleared before and after, since the environment
 * belongs to the whole process and would change the word in later tests. One test follows the
 * build default from no row to a match, the other a word set in the environment.
 */
#include "data/numbering_word.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "data/entry_key.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

class NumberingWordTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    ::unsetenv("ORVEL_NUMBERING_WORD");
    VDiskInit();
    // Comes before any hashing, which needs the salt.
    ASSERT_TRUE(CreateEntryKeySalt());
    ASSERT_NO_FATAL_FAILURE(testing::make_vtable(general_settings::kFile, "40,25,10,10",
                                                 "променлива,съдържание,дата_нач.,дата_пп"_cp,
                                                 {{"каса номер"_cp, "1"}}));
  }
  void TearDown() override {
    ::unsetenv("ORVEL_NUMBERING_WORD");
    VDiskDone();
    testing::TempDirTest::TearDown();
  }
};

TEST_F(NumberingWordTest, TheBuildDefaultIsStoredOnlyAsItsHash) {
  EXPECT_EQ(InitialNumberingWord(), "9807");
  EXPECT_FALSE(NumberingWordMatches("9807"));  // no row yet: nothing matches
  WriteNumberingWord();
  int32_t row = 0;
  std::string stored;
  ASSERT_TRUE(VDiskLookup(kNumberingWordKey, general_settings::kFile, settings_table::kName, settings_table::kValue, row, stored));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(stored, HashEntryKey("9807"));
  EXPECT_EQ(stored.find("9807"), std::string::npos);
  EXPECT_TRUE(NumberingWordMatches("9807"));
  // Outer blanks in the typed word do not count, though NumberingWordMatches itself trims only the
  // stored side.
  EXPECT_TRUE(NumberingWordMatches(" 9807 "));
  EXPECT_FALSE(NumberingWordMatches("9808"));
  EXPECT_FALSE(NumberingWordMatches(""));
}

TEST_F(NumberingWordTest, TheEnvironmentChoosesTheWordOfANewDataSet) {
  ::setenv("ORVEL_NUMBERING_WORD", "  тайна  ", 1);
  EXPECT_EQ(InitialNumberingWord(), "тайна"_cp);
  WriteNumberingWord();
  EXPECT_TRUE(NumberingWordMatches("тайна"_cp));
  EXPECT_FALSE(NumberingWordMatches("9807"));
  ::setenv("ORVEL_NUMBERING_WORD", "   ", 1);
  // Five characters of input are not needed to fall back: three blanks trim to nothing.
  EXPECT_EQ(InitialNumberingWord(), "9807");
}

}  // namespace
}  // namespace orvel::data
