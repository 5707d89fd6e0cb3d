/*
 * Checks key hashing against salt files in a temporary directory: the form of the stored text, its
 * dependence on key and salt, and the empty result when either is unusable.
 */
#include "data/entry_key.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

class EntryKeyTest : public testing::TempDirTest {};

TEST_F(EntryKeyTest, StoredTextIsFifteenBase32CharactersAndNeverTheKey) {
  ASSERT_TRUE(CreateEntryKeySalt());
  const std::string text = HashEntryKey("4711");
  ASSERT_EQ(text.size(), kEntryKeyTextLength);
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos);
  EXPECT_EQ(text.find("4711"), std::string::npos);
  std::string salt;
  ASSERT_TRUE(platform::read_whole_file(kEntryKeySaltFile, salt));
  EXPECT_EQ(salt.find("4711"), std::string::npos);
}

TEST_F(EntryKeyTest, EqualKeysGiveEqualTextsOnlyWithinOneDataSet) {
  ASSERT_TRUE(CreateEntryKeySalt());
  const std::string a = HashEntryKey("ключ"_cp);
  EXPECT_EQ(HashEntryKey(" КЛЮЧ "_cp), a);  // trimmed and upper-cased first
  EXPECT_NE(HashEntryKey("ключ2"_cp), a);
  // Dropping the cached salt forces the next hash to parse the file, which proves that the written
  // hex restores the same bytes.
  ResetEntryKeySalt();
  EXPECT_EQ(HashEntryKey("ключ"_cp), a);  // the salt is read back from the data set
  ASSERT_TRUE(CreateEntryKeySalt());      // another data set
  EXPECT_NE(HashEntryKey("ключ"_cp), a);
}

TEST_F(EntryKeyTest, NoSaltOrNoKeyMatchesNothing) {
  // Needs an empty salt cache, since a cached salt would be used without looking for the file.
  EXPECT_EQ(HashEntryKey("123"), "");
  testing::write_file(kEntryKeySaltFile, "not hex\r\n");
  // The text fails the length check before a digit is parsed.
  EXPECT_EQ(HashEntryKey("123"), "");
  ASSERT_TRUE(CreateEntryKeySalt());
  EXPECT_EQ(HashEntryKey("   "), "");
}

}  // namespace
}  // namespace orvel::data
