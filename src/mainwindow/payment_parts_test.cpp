/*
 * Checks the payment text functions and SplitInThree with tables of inputs and expected results.
 * The payment tests use the dialog fixture because the letters come from a lookup of payment
 * kinds; SplitInThree needs no kinds and is tested without it. The inputs are Windows-1251, so
 * failure messages turn them into UTF-8 first.
 */
#include "mainwindow/payment_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/dialogs/dialog_test_fixture.h"
#include "platform/text.h"

namespace orvel::mainwindow {
namespace {

using PaymentPartsTest = testing::DialogTest;

TEST_F(PaymentPartsTest, PartsSplitIntoKindAndAmount) {
  struct Case {
    std::string part;
    char letter;
    double amount;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"КАРТА:70"_cp, 'D', 70, "КАРТА"_cp},
      {"БРОЙ:12.5"_cp, 'P', 12.5, "БРОЙ"_cp},
      {"k_Карта:3"_cp, 'k', 3, "k_Карта"_cp},
      {"НЕПОЗНАТ:8"_cp, '\0', 8, "НЕПОЗНАТ"_cp},  // no such kind: still the amount
      {"БРОЙ:abc"_cp, 'P', 0, "БРОЙ"_cp},
      {"БРОЙ:1:2"_cp, 'P', 0, "БРОЙ"_cp},  // split at the first ":"
      {"БРОЙ"_cp, 'P', 0, "БРОЙ"_cp},      // no ":": all name
      {":5", '\0', 5, ""},
  };
  for (const Case& c : cases) {
    // No case expects these starting values, so an output that ParsePaymentPart left unset would
    // fail.
    char letter = 'x';
    double amount = -1;
    std::string name = "x";
    ParsePaymentPart(c.part, letter, amount, name);
    EXPECT_EQ(letter, c.letter) << platform::cp1251_to_utf8(c.part);
    EXPECT_DOUBLE_EQ(amount, c.amount) << platform::cp1251_to_utf8(c.part);
    EXPECT_EQ(name, c.name) << platform::cp1251_to_utf8(c.part);
  }
}

TEST_F(PaymentPartsTest, SumAndCashCountOfAPaymentText) {
  struct Case {
    std::string parts;
    double sum;
    int cash;
  };
  // In the last text "КАРТА" adds nothing, "КАРТА:x" adds 0 and "КАРТА:5" adds 5; all three are
  // card parts, so none is counted as cash.
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"БРОЙ:30 КАРТА:70"_cp, 100, 1},
      {"  БРОЙ:30   БРОЙ:70.5  "_cp, 100.5, 2},
      {"ДРУГО:50 КАРТА:50"_cp, 100, 1},  // a name of no kind counts as cash
      {"КАРТА КАРТА:x КАРТА:5"_cp, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(PaymentPartsSum(c.parts), c.sum) << platform::cp1251_to_utf8(c.parts);
    EXPECT_EQ(CashPaymentPartCount(c.parts), c.cash) << platform::cp1251_to_utf8(c.parts);
  }
  // Blanks at the ends and runs between the parts must give no empty part.
  EXPECT_EQ(SplitPaymentParts("  БРОЙ:30   КАРТА:70 "_cp), (std::vector<std::string>{"БРОЙ:30"_cp, "КАРТА:70"_cp}));
}

TEST(SplitInThree, FirstThreeWordsUpperCased) {
  struct Case {
    std::string text;
    std::string w1, w2, w3;
  };
  const std::vector<Case> cases = {
      {"ф0000123 01.02.2024 150.00 остатък"_cp, "Ф0000123"_cp, "01.02.2024", "150.00"},
      {"  a   b  ", "A", "B", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // Shows that a text with fewer than three words empties the third global instead of leaving
    // the old word there.
    SplitPart3 = "old";
    SplitInThree(c.text);
    EXPECT_EQ(SplitPart1, c.w1);
    EXPECT_EQ(SplitPart2, c.w2);
    EXPECT_EQ(SplitPart3, c.w3);
  }
}

}  // namespace
}  // namespace orvel::mainwindow
