/*
 * Checks the identifier rules with tables of texts, each row giving the expected verdict and the
 * reason for it. The numbers are chosen so that each branch of the remainder rule is reached: the
 * first weight set, the second set, and 10 from both. Further tests call the weighted sum, the two
 * ЕИК lengths and the EAN-13 digit directly.
 */
#include "data/check_digits.h"

#include <gtest/gtest.h>

namespace orvel::data {
namespace {

// why is printed with the text when a row fails, so it should name the rule the row exercises.
struct Case {
  const char* text;
  bool valid;
  const char* why;
};

TEST(CheckDigitsTest, Egn) {
  // "3170669070" sums to 285, and 285 mod 11 is 10, so its check digit must be 0. The rows with a
  // blank prove that nothing is trimmed.
  const Case cases[] = {
      {"", true, "not given"},
      {"2914177765", true, "remainder 5"},
      {"3170669070", true, "remainder 10 read as 0"},
      {"2914177764", false, "wrong check digit"},
      {"3170669071", false, "remainder 10 is not 1"},
      {"2914177765 ", false, "blank appended"},
      {" 2914177765", false, "blank in front"},
      {"29141777A5", false, "letter"},
      {"291417776", false, "nine digits: no check digit"},
      {"29141777650", false, "eleven digits"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEGN(c.text), c.valid) << c.text << ": " << c.why;
}

TEST(CheckDigitsTest, Bulstat) {
  // For "595748905" the first set sums to 197, remainder 10, and the second to 291, remainder 5.
  // "383165852" must fail although the second set gives its 2: the first set gave 1, so the second
  // may not be consulted. In "1213961230193" the characters 3, 0, 1, 9 give 54, remainder 10, then
  // 80, remainder 3.
  const Case cases[] = {
      {"", true, "not given"},
      // Nine digits.
      {"121396123", true, "first set, remainder 3"},
      {"595748905", true, "first set gives 10, second set 5"},
      {"186144270", true, "both sets give 10: check digit 0"},
      {"383165852", false, "only the second set matches, the first gave 1"},
      {"291417773", false, "only the second set matches, the first gave 4"},
      {"291417774", true, "the same number with the first set's digit"},
      {"121396124", false, "wrong check digit"},
      {"12139612A", false, "letter as check digit"},
      {"1213A6123", false, "letter among the first eight"},
      {"12139612", false, "eight digits"},
      {"1213961230", false, "ten digits"},
      {"121396123 ", false, "blank appended"},
      // Thirteen digits.
      {"1213961230342", true, "branch digits, first set"},
      {"1213961230193", true, "branch digits: first set 10, second set 3"},
      {"1213961230710", true, "branch digits: both sets 10, check digit 0"},
      {"1213961230343", false, "wrong last digit"},
      {"1213961240342", false, "first nine are no valid number"},
      {"3831658520342", false, "first nine valid only by the second set"},
      {"121396123034", false, "twelve digits"},
      {"12139612303420", false, "fourteen digits"},
      {"121396123034X", false, "letter as last digit"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidBulstat(c.text), c.valid) << c.text << ": " << c.why;
}

// IsValidBulstat accepts the empty text as not given, but the two functions for a fixed length do
// not; only the dispatcher makes that exception.
TEST(CheckDigitsTest, BulstatPartsKeepToTheirLength) {
  EXPECT_TRUE(IsValidBulstat9("121396123"));
  EXPECT_FALSE(IsValidBulstat9(""));
  EXPECT_FALSE(IsValidBulstat9("1213961230342"));
  EXPECT_TRUE(IsValidBulstat13("1213961230342"));
  EXPECT_FALSE(IsValidBulstat13(""));
  EXPECT_FALSE(IsValidBulstat13("121396123"));
}

// The sums are tested without a check digit, so the limits on n, text and weights show directly.
TEST(CheckDigitsTest, WeightedMod11) {
  EXPECT_EQ(WeightedMod11(kEgnWeights, "", 10), -1);
  EXPECT_EQ(WeightedMod11(kEgnWeights, "29141777A5", 10), -1);
  // Characters beyond n are not looked at, digits or not.
  EXPECT_EQ(WeightedMod11(kBulstat9First, "38316585X", 8), 1);
  // A shorter text gives the sum of what it has: 1*1 + 2*2 = 5.
  EXPECT_EQ(WeightedMod11(kBulstat9First, "12", 8), 5);
  // n beyond the weight set stays inside it.
  EXPECT_EQ(WeightedMod11(kBulstat9First, "1111111111111111111111111111111111", 40), 36 % 11);
}

TEST(CheckDigitsTest, Ean13) {
  // "0000000000000" has the sum 0 and needs the outer modulo to give 0 instead of 10. The rows
  // with fourteen characters prove that the cut to 13 comes before the digit test.
  const Case cases[] = {
      {"4006381333931", true, "check digit 1"},
      {"4006381333932", false, "wrong check digit"},
      {"400638133393", true, "twelve digits"},
      {"40063813339310", true, "fourteen digits: the first 13 judged"},
      {"4006381333931X", true, "fourteen characters: the 14th is not looked at"},
      {"40063813339320", false, "fourteen digits, first 13 wrong"},
      {"40063813339", false, "eleven digits"},
      {"", false, "empty"},
      {"400638133393A", false, "letter"},
      {" 400638133393", false, "blank in front"},
      {"0000000000000", true, "all zeros"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateEan13(c.text), c.valid) << c.text << ": " << c.why;

  EXPECT_EQ(Ean13CheckDigit("400638133393"), "1");
  // Characters after the twelfth are ignored, even a thirteenth that is not the check digit.
  EXPECT_EQ(Ean13CheckDigit("4006381333939999"), "1");
  // The sum is 17 + 3 x 22 = 83, so the digit is 10 - 3 = 7.
  EXPECT_EQ(Ean13CheckDigit("590123412345"), "7");
  EXPECT_EQ(Ean13CheckDigit("40063813339"), "");
  EXPECT_EQ(Ean13CheckDigit("40063813339A"), "");
}

}  // namespace
}  // namespace orvel::data
