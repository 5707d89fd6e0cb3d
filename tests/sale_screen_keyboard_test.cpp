// The input line by keyboard: what it shows after a code that is not found.
#include <gtest/gtest.h>

#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

TEST_F(SaleScreenTest, AnUnknownCodeStaysSelectedSoTheNextTypingReplacesIt) {
  enter("999999");
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(Form1->CodeEdit->Text(), "999999");
  EXPECT_EQ(Form1->CodeEdit->SelStart(), 0);
  EXPECT_EQ(Form1->CodeEdit->SelLength(), 6);
  enter("4");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}}));
  EXPECT_TRUE(Form1->CodeEdit->Text().empty());
  // Backspace takes the whole selection away.
  enter("12345");
  press(ui::VK_BACK);
  EXPECT_EQ(Form1->CodeEdit->Text(), "");
}

}  // namespace
}  // namespace orvel::testing
