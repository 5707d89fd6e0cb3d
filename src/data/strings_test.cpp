/*
 * Checks the shared text, number and path helpers, largely through tables of inputs and expected
 * results walked by one loop each, with the input streamed into the failure message so the failing
 * row can be found. The expected values fix the behaviour at the edges: positions outside a text,
 * widths of INT_MAX, overflowing digits, negative zero. Most tests are independent of each other,
 * but SizeFactor, StartDir and the current folder belong to the whole process, so the tests that
 * change them put them back or clear them. The hash values at the end are a file format rather
 * than a mere result.
 */
#include "data/schema.h"
#include "data/strings.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"
#include "support/test_files.h"

namespace orvel::data {
namespace {

// ---- Texts ----

TEST(ShortText, CopyStrSkipsPositionsOutsideTheText) {
  // The count runs over positions before the text too: index 0 with count 3 covers positions 0, 1
  // and 2, of which only 1 and 2 exist, hence "ab". From -5, seven positions end at 1 and give
  // "a". The INT_MAX rows would overflow an int if index and count were simply added.
  struct Case { int index, count; const char* want; } cases[] = {
      {5, 10, "ef"}, {7, 1, ""}, {1, 3, "abc"}, {0, 3, "ab"}, {-5, 7, "a"},
      {2, 0, ""}, {2, -3, ""}, {3, INT_MAX, "cdef"}, {INT_MAX, INT_MAX, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CopyStr("abcdef", c.index, c.count), c.want) << c.index << "," << c.count;
}

TEST(ShortText, InsertStrAtStartMiddleAndPastTheEnd) {
  // A position below 1 counts as the start and one past the end as an append, so the inserted text
  // is kept for every position here.
  struct Case { int pos; const char* want; } cases[] = {
      {1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {9, "abcXY"}, {0, "XYabc"}, {-7, "XYabc"},
  };
  for (const auto& c : cases) {
    std::string s = "abc";
    InsertStr("XY", s, c.pos);
    EXPECT_EQ(s, c.want) << c.pos;
  }
  // The 255 limit applies after the insertion: the new characters stay and the last two of the old
  // text fall off the end.
  std::string full(255, 'a');
  InsertStr("XY", full, 1);
  EXPECT_EQ(full, "XY" + std::string(253, 'a'));
}

TEST(ShortText, PosStrAndCharCode) {
  EXPECT_EQ(PosStr("cd", "abcdcd"), 3);
  EXPECT_EQ(PosStr("x", "abc"), 0);
  // An empty search text is reported as not found, so 0 does not by itself mean that the text
  // lacks something.
  EXPECT_EQ(PosStr("", "abc"), 0);
  EXPECT_EQ(PosStr("abcd", "abc"), 0);
  EXPECT_EQ(CharCode('\xFF'), 255);  // bytes are unsigned
  // The letter я is byte 0xFF in Windows-1251. Where char is signed, a plain conversion to int
  // would give -1 here.
  EXPECT_EQ(CharCode("я"_cp[0]), 255);
}

TEST(ShortText, CaseFoldingUsesTheWindows1251Tables) {
  // The letter ё keeps its case in both directions, unlike the letters а to я. Texts differing
  // only in ё and Ё therefore stay different after folding.
  EXPECT_EQ(UpperCaseStr("abc xyz абвгд юя ё 09.,-"_cp), "ABC XYZ АБВГД ЮЯ ё 09.,-"_cp);
  EXPECT_EQ(LowerCaseStr("ABC XYZ АБВГД ЮЯ Ё 09.,-"_cp), "abc xyz абвгд юя Ё 09.,-"_cp);
  EXPECT_EQ(UpCaseCp1251("ж"_cp[0]), "Ж"_cp[0]);
  EXPECT_EQ(LoCaseCp1251("Ж"_cp[0]), "ж"_cp[0]);
  EXPECT_EQ(UpCaseCp1251('1'), '1');
  EXPECT_EQ(UpperCaseStr(std::string(300, 'a')), std::string(255, 'A'));
  // A document number's kind by its first characters, whatever their case.
  EXPECT_TRUE(BeginsWithUpper("  к.0000012"_cp, "К."_cp));
  // Only the case may differ: another first letter fails, and so does a text shorter than the
  // prefix, as in the next check.
  EXPECT_FALSE(BeginsWithUpper("ф.0000012"_cp, "к."_cp));
  EXPECT_FALSE(BeginsWithUpper("к"_cp, "к."_cp));
}

TEST(ShortText, TrimmingRemovesOnlyBlanks) {
  // The tabs sit inside the outer blanks, so trimming stops at them; a trim that took all white
  // space would fail here.
  const std::string s = "  \tab c\t  ";
  EXPECT_EQ(TrimStr(s), "\tab c\t");
  EXPECT_EQ(TrimLeftStr(s), "\tab c\t  ");
  EXPECT_EQ(TrimRightStr(s), "  \tab c\t");
  EXPECT_EQ(TrimSideStr(s, 1), TrimLeftStr(s));
  EXPECT_EQ(TrimSideStr(s, 2), TrimRightStr(s));
  // Mode 1 trims the left side and mode 2 the right; mode 3 leaves the text as it is.
  EXPECT_EQ(TrimSideStr(s, 3), s);
  EXPECT_EQ(TrimStr("    "), "");
  EXPECT_EQ(TrimLeftStr("   "), "");
  EXPECT_EQ(TrimRightStr("   "), "");
  const std::string long_text = " " + std::string(400, 'x') + " ";
  EXPECT_EQ(TrimLongStr(long_text), std::string(400, 'x'));
  // The leading blank goes before the cut. Cutting first would leave only 254 of the x characters.
  EXPECT_EQ(TrimStr(long_text), std::string(255, 'x'));
}

TEST(ShortText, SplitAtTrimsOnlyWhenTheSeparatorIsFound) {
  std::string head, tail;
  // The split is at the first separator, so later ones stay in the tail, and both parts lose their
  // outer blanks.
  SplitAt("  ab , cd , ef ", head, tail, ',');
  EXPECT_EQ(head, "ab");
  EXPECT_EQ(tail, "cd , ef");
  // Without a separator the head is the whole text, blanks included, and the tail is emptied, so
  // nothing is left over from the previous call.
  SplitAt("  ab cd ", head, tail, ',');
  EXPECT_EQ(head, "  ab cd ");
  EXPECT_EQ(tail, "");
  // Leading blanks are passed over before the split; otherwise the first blank would give an empty
  // head.
  SplitAtSpace("   one   two three ", head, tail);
  EXPECT_EQ(head, "one");
  EXPECT_EQ(tail, "two three");

  // The text may be one of the outputs itself.
  std::string rest = "a;b;c";
  // The source is passed by reference and is also the tail, so both parts must be worked out
  // before either output is written. Loops that peel fields off one string depend on this.
  SplitAt(rest, head, rest, ';');
  EXPECT_EQ(head, "a");
  EXPECT_EQ(rest, "b;c");
  std::string same = "x;y";
  SplitAt(same, same, tail, ';');
  EXPECT_EQ(same, "x");
  EXPECT_EQ(tail, "y");
}

TEST(ShortText, ReplaceChar) {
  std::string s = "a.b.c";
  ReplaceChar(s, '.', ',');
  EXPECT_EQ(s, "a,b,c");
}

TEST(ShortText, PaddingAndCentring) {
  // Mode 1 pads in front and mode 2 behind. A text longer than the width keeps its first
  // characters in either mode: "abcdef" at width 3 is "abc", even when padding in front. A width
  // of zero or less gives an empty text.
  struct Case { const char* s; int width, mode; const char* pad, *want; } cases[] = {
      {"12", 5, 1, "0", "00012"},
      {"12", 5, 2, " ", "12   "},
      {"abcdef", 3, 2, " ", "abc"},
      {"abcdef", 3, 1, "0", "abc"},
      {"abc", 6, 3, " ", "abc"},     // other modes only cut
      {"abc", 0, 2, " ", ""},
      {"abc", -4, 1, "0", ""},
      {"ab", 6, 2, "xy", "abxyxy"},
      {"ab", 5, 1, "xy", "xyxyab"},  // whole pads: one past the width
      {"ab", 6, 2, "", "ab"},        // an empty pad cannot fill anything
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadField(c.s, c.width, c.mode, c.pad), c.want) << c.s << " " << c.width << " " << c.mode;
  EXPECT_EQ(PadField("7", INT_MAX, 2, " "), "7" + std::string(254, ' '));
  // Front padding fills all 255 places and the text itself is cut off, whereas padding behind, one
  // line up, keeps the 7.
  EXPECT_EQ(PadField("7", INT_MAX, 1, "0"), std::string(255, '0'));

  // An odd spare blank goes to the right: 7 - 2 leaves 5, split as 2 before and 3 after.
  EXPECT_EQ(CenterStr("ab", 7), "  ab   ");
  EXPECT_EQ(CenterStr("abc", 3), "abc");
  EXPECT_EQ(CenterStr("abc", 1), "abc");
  // Half of this width is already more than 255 blanks, so the cut leaves only padding and the
  // text is gone.
  EXPECT_EQ(CenterStr("ab", INT_MAX), std::string(255, ' '));
  // The number forms add only the left half: (8 - 3) / 2 is 2 blanks, and nothing follows the
  // number, so the result is shorter than the width. A number wider than the field is kept whole.
  EXPECT_EQ(CenterIntStr(-12, 8), "  -12");
  EXPECT_EQ(CenterIntStr(12345, 2), "12345");
  EXPECT_EQ(CenterFloatStr(8, 12.5), "  12.5");
  EXPECT_EQ(CenterFloatStr(1, 3.0), "3");
}

// ---- Words and fields ----

TEST(ShortText, WordsOfALine) {
  // The argument is the word to start from, not the number of words to drop: 1 or less returns the
  // text untouched, outer blanks included, while 2 drops one word and trims what remains.
  EXPECT_EQ(SkipWords("  a  b   c d ", 1), "  a  b   c d ");
  EXPECT_EQ(SkipWords("  a  b   c d ", 0), "  a  b   c d ");
  EXPECT_EQ(SkipWords("  a  b   c d ", 2), "b   c d");
  EXPECT_EQ(SkipWords("  a  b   c d ", 4), "d");
  EXPECT_EQ(SkipWords("a b", 9), "");
  // A huge count has to end with the text, not run on to the count.
  EXPECT_EQ(SkipWords("a b", INT_MAX), "");

  // Out-of-range numbers are pulled to the nearest word: 5 of "a b" gives the last word and 0 the
  // first. Only a text without words gives an empty result.
  struct Case { const char* s; int n; const char* want; } words[] = {
      {"a b", 1, "a"}, {"a b", 2, "b"}, {"a b", 5, "b"}, {"  one   two  ", 2, "two"},
      {"", 1, ""}, {"   ", 3, ""}, {"a b", 0, "a"}, {"a b", INT_MAX, "b"},
  };
  for (const auto& c : words) EXPECT_EQ(NthWord(c.s, c.n), c.want) << c.s << " " << c.n;
}

TEST(ShortText, FieldsOfALine) {
  // Unlike words, fields out of range are empty, and two separators in a row enclose an empty
  // field that counts: in "a,,b" the b is field 3.
  struct Case { const char* s; int n; const char* want; } fields[] = {
      {"a, b ,c", 2, "b"}, {"a,b", 5, ""}, {"a,b", 0, ""}, {"a,,b", 2, ""},
      {"a,,b", 3, "b"}, {"a,b,", 3, ""}, {"", 1, ""}, {" only ", 1, "only"},
  };
  for (const auto& c : fields) EXPECT_EQ(NthField(c.s, c.n, ','), c.want) << c.s << " " << c.n;

  // A separator at the very end opens no further field, so "a,b," counts 2 and "," counts 1, but a
  // leading one does: ",a" counts 2. An empty text still counts as one field.
  struct Count { const char* s; int want; } counts[] = {
      {"", 1}, {"abc", 1}, {"a,b", 2}, {"a,b,", 2}, {"a,,b", 3}, {",", 1}, {",a", 2},
  };
  for (const auto& c : counts) EXPECT_EQ(FieldCount(c.s, ','), c.want) << c.s;
}

TEST(LongText, NthPieceAndFirstLine) {
  const std::string text = "one\ntwo\n\n" + std::string(300, 'x');
  EXPECT_EQ(NthPieceOfText(text, '\n', 1), "one");
  EXPECT_EQ(NthPieceOfText(text, '\n', 2), "two");
  EXPECT_EQ(NthPieceOfText(text, '\n', 3), "");
  // The source may be longer than 255 characters; only the piece returned is cut.
  EXPECT_EQ(NthPieceOfText(text, '\n', 4), std::string(255, 'x'));
  EXPECT_EQ(NthPieceOfText(text, '\n', 5), "");
  EXPECT_EQ(NthPieceOfText(text, '\n', 0), "");

  std::string long_text = "first line\n   second line\nthird";
  std::string line;
  TakeFirstLine(long_text, line);
  EXPECT_EQ(line, "first line");
  // The LF goes with the line, and the blanks that began the next line go too.
  EXPECT_EQ(long_text, "second line\nthird");
  TakeFirstLine(long_text, line);
  EXPECT_EQ(line, "second line");
  EXPECT_EQ(long_text, "third");
  TakeFirstLine(long_text, line);  // no LF: nothing taken
  EXPECT_EQ(line, "");
  EXPECT_EQ(long_text, "third");

  std::string big = std::string(300, 'y') + "\n  ";
  TakeFirstLine(big, line);
  // The whole 300-character line is removed from the text though only 255 characters are returned,
  // so the excess is lost rather than left for the next call.
  EXPECT_EQ(line, std::string(255, 'y'));
  EXPECT_EQ(big, "");
}

// ---- Numbers ----

TEST(NumberText, IntegerConversionReportsTheFirstWrongCharacter) {
  // On failure n holds the digits read so far without their sign, and code points at the character
  // that stopped the reading. For "2147483648" the first nine digits fit and the tenth would pass
  // the limit, so n is 214748364 and code 10; a leading minus moves the code to 11. An empty text
  // gives 1, a lone sign 2, one past its end.
  struct Case { const char* s; int32_t n; int code; } cases[] = {
      {"42", 42, 0},
      {"  -42  ", -42, 0},
      {"+7", 7, 0},
      {"007", 7, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"-0", 0, 0},
      {"67,", 67, 3},
      {"-67x", 67, 4},  // the digits before the wrong character, without sign
      {"1 2", 1, 2},
      {"1.5", 1, 2},
      {"", 0, 1},
      {"   ", 0, 1},
      {"-", 0, 2},
      {"+-1", 0, 2},
      {"x1", 0, 1},
      {"$10", 0, 1},   // no hexadecimal forms
      {"0x10", 0, 2},
      {"2147483648", 214748364, 10},   // the digit that overflows
      {"-2147483649", 214748364, 11},
      {"99999999999999999999", 999999999, 10},
  };
  for (const auto& c : cases) {
    // Both outputs start at a value no row expects, so an output that was never written shows up
    // as a failure.
    int32_t n = -999;
    int code = -999;
    StrToIntTrim(c.s, n, code);
    EXPECT_EQ(n, c.n) << '"' << c.s << '"';
    EXPECT_EQ(code, c.code) << '"' << c.s << '"';
  }
  EXPECT_EQ(StrToIntOrZero(" 15 "), 15);
  EXPECT_EQ(StrToIntOrZero("15a"), 0);
  // Overflow counts as failure here, so the digits that did fit are dropped and the result is 0.
  EXPECT_EQ(StrToIntOrZero("2147483648"), 0);
}

TEST(NumberText, SixtyFourSixteenAndEightBitConversions) {
  int64_t n64 = 0;
  int code = -1;
  StrToInt64Trim("-9223372036854775808", n64, code);
  EXPECT_EQ(n64, INT64_MIN);
  EXPECT_EQ(code, 0);
  StrToInt64Trim(" 9223372036854775807 ", n64, code);
  EXPECT_EQ(n64, INT64_MAX);
  EXPECT_EQ(code, 0);
  StrToInt64Trim("9223372036854775808", n64, code);
  EXPECT_EQ(code, 19);
  // The 19 digits before the last one make 9223372036854775808, which fits only as a negative.
  // Since a failed reading reports them without the sign, n stops at INT64_MAX.
  StrToInt64Trim("-92233720368547758080", n64, code);  // the digits before it do not fit
  EXPECT_EQ(code, 21);
  EXPECT_EQ(n64, INT64_MAX);
  StrToInt64Trim("12a", n64, code);
  EXPECT_EQ(n64, 12);
  EXPECT_EQ(code, 3);
  // A whole number: a device invoice number past 32 bits is one, a blank or a
  // text with more than digits is none.
  for (const auto& [text, whole] : std::vector<std::pair<std::string, bool>>{
           {" 4294967296 ", true}, {"-12", true}, {"", false}, {"   ", false}, {"12a", false}, {"ф.12", false}}) {
    int64_t n = 0;
    EXPECT_EQ(ReadWholeNumber(text, n), whole) << '"' << text << '"';
  }

  uint16_t w = 0;
  StrToWordTrim("65535", w, code);
  EXPECT_EQ(w, 65535);
  EXPECT_EQ(code, 0);
  StrToWordTrim("65537", w, code);  // the low 16 bits
  EXPECT_EQ(w, 1);
  EXPECT_EQ(code, 0);
  // Narrow conversions wrap instead of failing: -1 becomes 65535, and below 258 becomes 258 - 256
  // = 2 in a byte, both with code 0. A caller that needs a range must check it on a wider type.
  StrToWordTrim("-1", w, code);
  EXPECT_EQ(w, 65535);
  StrToWordTrim("12x", w, code);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(code, 3);

  uint8_t b = 0;
  StrToByteTrim("258", b, code);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(code, 0);
  StrToByteTrim("", b, code);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(code, 1);
}

TEST(NumberText, FloatConversion) {
  // As with integers, a failure leaves the value read so far without its sign: "-1.5x" gives 1.5
  // and 5. An exponent without digits is reported just past the end, so "1e" gives 3. Too small a
  // number succeeds as 0, but too large a one fails at its last character with 0.
  struct Case { const char* s; double x; int code; } cases[] = {
      {"1.5", 1.5, 0},
      {"  -2.25 ", -2.25, 0},
      {"+3", 3, 0},
      {".5", 0.5, 0},
      {"5.", 5, 0},
      {"1e3", 1000, 0},
      {"2.5E-2", 0.025, 0},
      {"-1e+2", -100, 0},
      {"0.1", 0.1, 0},
      {"1e-400", 0, 0},   // too small to tell from zero
      {"1,5", 1, 2},      // never a comma
      {"-1.5x", 1.5, 5},
      {"1e", 1, 3},
      {"1e+", 1, 4},
      {"2e3x", 2000, 4},
      {"1.2.3", 1.2, 4},
      {"", 0, 1},
      {".", 0, 1},
      {"-", 0, 2},
      {"-.e1", 0, 2},
      {"abc", 0, 1},
      {"inf", 0, 1},
      {"nan", 0, 1},
      {"0x10", 0, 2},
      {"1e400", 0, 5},    // out of range
  };
  for (const auto& c : cases) {
    double x = -999;
    int code = -999;
    StrToFloatTrim(c.s, x, code);
    EXPECT_DOUBLE_EQ(x, c.x) << '"' << c.s << '"';
    EXPECT_EQ(code, c.code) << '"' << c.s << '"';
  }
  double x = 1;
  int code = 1;
  StrToFloatTrim("-0.0", x, code);
  EXPECT_EQ(code, 0);
  // Negative zero equals zero in a comparison, so the sign bit has to be tested by itself.
  EXPECT_FALSE(std::signbit(x));
}

TEST(NumberText, IntegerTexts) {
  EXPECT_EQ(IntToShortStr(-42), "-42");
  EXPECT_EQ(IntToStrS(0), "0");
  // This value has no positive counterpart in 64 bits, so simply negating it to print the digits
  // would overflow.
  EXPECT_EQ(Int64ToShortStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStrZeroPad(7, 3), "007");
  // The zeros go in front of the finished text, sign included, and the sign counts towards the
  // width.
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
  EXPECT_EQ(IntToStrZeroPad(12345, 2), "12345");  // never cut
  EXPECT_EQ(Int64ToStrZeroPad(12, 9876543210LL), "009876543210");
  // The width is capped at 255 with the digit kept, unlike PadField, which loses the text when
  // padding in front to such a width.
  EXPECT_EQ(IntToStrZeroPad(1, INT_MAX), std::string(254, '0') + "1");
}

TEST(NumberText, FloatTexts) {
  // The first form has four decimals; the second rounds to eight and drops trailing zeros and a
  // bare point. The sign depends on what is shown: -0.0000001 is zero in the first form and loses
  // it there, but keeps it in the second.
  struct Case { double x; const char* fixed4, *trimmed; } cases[] = {
      {12.5, "12.5000", "12.5"},
      {3, "3.0000", "3"},
      {0.125, "0.1250", "0.125"},
      {100, "100.0000", "100"},
      {-1.5, "-1.5000", "-1.5"},
      {0.123456789, "0.1235", "0.12345679"},
      {-0.0000001, "0.0000", "-0.0000001"},
      {-0.000000001, "0.0000", "0"},  // prints as zero: no sign
      {-0.0, "0.0000", "0"},
      {1e-9, "0.0000", "0"},
      {-0.00005, "-0.0001", "-0.00005"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToFixedStr(c.x), c.fixed4) << c.x;
    EXPECT_EQ(FloatToStrTrimmed(c.x), c.trimmed) << c.x;
  }
  // The number has 301 digits before the point, so the cut falls inside them and the text no
  // longer shows its size.
  EXPECT_EQ(FloatToFixedStr(1e300).size(), 255u);
}

TEST(NumberText, RoundFloatRoundsHalvesStoredJustBelowUp) {
  // Halves go towards positive infinity, so 2.675 becomes 2.68 but -2.675 becomes -2.67. A value
  // slightly under a half is taken as one: 0.0004999 at three decimals scales to 0.4999 and still
  // gives 0.001.
  struct Case { int decimals; double x, want; } cases[] = {
      {2, 2.675, 2.68},    // 2.675 is stored as 2.67499999...
      {2, -2.675, -2.67},
      {2, 1.005, 1.01},
      {0, 2.5, 3},
      {0, -2.5, -2},
      {2, 10, 10},
      {3, 0.0004999, 0.001},
      {-3, 7.4, 7},        // no negative decimals
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundFloat(c.decimals, c.x), c.want) << c.x;
  const double zero = RoundFloat(2, -0.001);
  EXPECT_EQ(zero, 0);
  EXPECT_FALSE(std::signbit(zero));
  EXPECT_EQ(FloatToStrTrimmed(zero), "0");
  EXPECT_TRUE(std::isinf(RoundFloat(2, INFINITY)));
}

TEST(NumberText, ScaleSizeRoundsTiesToEven) {
  // The ties show the rule: 1.5 x 3 = 4.5 goes down to 4 and 1.5 x 5 = 7.5 up to 8. Products
  // beyond an int stop at its limits.
  struct Case { double factor; int n, want; } cases[] = {
      {1.0, 17, 17}, {1.5, 1, 2}, {1.5, 3, 4}, {1.5, 5, 8}, {1.5, -3, -4},
      {1.25, 10, 12}, {0.5, 3, 2}, {1e12, 5, INT_MAX}, {-1e12, 5, INT_MIN},
  };
  for (const auto& c : cases) {
    SizeFactor = c.factor;
    EXPECT_EQ(ScaleSize(c.n), c.want) << c.factor << " x " << c.n;
  }
  // The factor is shared by the whole process, so it goes back to its starting value for whatever
  // runs next.
  SizeFactor = 1.0;
}

TEST(NumberText, ClampInt) {
  int32_t v = -5;
  ClampInt(v, 0, 10);
  EXPECT_EQ(v, 0);
  v = 50;
  ClampInt(v, 0, 10);
  EXPECT_EQ(v, 10);
  v = 5;
  ClampInt(v, 0, 10);
  EXPECT_EQ(v, 5);
}

TEST(NumberText, IpAddresses) {
  struct Case { const char* s; bool valid; } cases[] = {
      {"192.0.2.1", true}, {" 10 . 0 . 0 . 255 ", true}, {"1.2.3.4.5", true},
      {"1.2.3.4.x", true},  // fields past the fourth are not examined
      {"1.2.3", false}, {"1.2.3.256", false}, {"1.2.3.-1", false}, {"a.b.c.d", false},
      {"1.2..4", false}, {"", false}, {"1.2.3.4x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidIPAddress(c.s), c.valid) << c.s;
}

// ---- Paths and files ----

TEST(FileNames, ExtensionsAreSetOnTheLastComponent) {
  // The dot is looked for only after the last folder separator: "a.b\\c" has no extension and
  // gains one, while "a.b.c" loses just its last part. Without force an existing extension stays,
  // though it is still upper-cased.
  struct Case { std::string name, ext; bool force; std::string want; } cases[] = {
      {"d\\stoki", "TLK", true, "D\\STOKI.TLK"},
      {"a.b\\c", "FMT", true, "A.B\\C.FMT"},
      {"x.txt", "TLK", false, "X.TXT"},
      {"x.txt", "TLK", true, "X.TLK"},
      {"  stoki  ", "TLK", false, stock::kFile},
      {"a.b.c", "FMT", true, "A.B.FMT"},
      {"стоки"_cp, "TLK", true, "СТОКИ.TLK"_cp},
      // A path of the system keeps its case; only its extension is upper-cased.
      {"/srv/Поръчки/order"_cp, "TLK", true, "/srv/Поръчки/order.TLK"_cp},
      {" \\home\\kasa\\Order.tlk ", "FMT", true, "\\home\\kasa\\Order.FMT"},
      {"orders/Order.txt", "TLK", false, "orders/Order.TXT"},
      {"/srv/v1.2/order", "TLK", true, "/srv/v1.2/order.TLK"},
  };
  for (const auto& c : cases) EXPECT_EQ(SetFileExtStr(c.name, c.ext, c.force), c.want) << c.name;
  // The extension is replaced even when the name brings its own, so a format file's name leads to
  // its data file.
  EXPECT_EQ(DataFileName("regs\\r2403.fmt"), "REGS\\R2403.TLK");
  EXPECT_EQ(FormatFileName("stoki"), "STOKI.FMT");
}

TEST(FileNames, PartsOfAName) {
  EXPECT_EQ(ExtractFileNameStr("a\\b\\ c.tlk "), "c.tlk");
  // Blanks are trimmed only when a folder part was taken off; a bare name comes back exactly as
  // given.
  EXPECT_EQ(ExtractFileNameStr(" name "), "name");
  EXPECT_EQ(ExtractFileDirStr(" a\\b\\c.tlk"), "a\\b");
  EXPECT_EQ(ExtractFileDirStr("c.tlk"), "");
  // The extension comes without its dot and in the case it was written.
  EXPECT_EQ(ExtractFileExtStr("a\\b.c.tlk "), "tlk");
  EXPECT_EQ(ExtractFileExtStr("name"), "");
  EXPECT_EQ(StripFileExtStr(" a\\b.c.tlk"), "a\\b.c");
  EXPECT_EQ(StripFileExtStr(" name "), "name");
  // A "." in a folder name is no extension.
  EXPECT_EQ(ExtractFileExtStr("a.b\\c"), "");
  EXPECT_EQ(StripFileExtStr("a.b\\c"), "a.b\\c");
}

// Runs in a fresh temporary folder made current; the old one comes back after.
class FullPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    // The process number keeps test processes running at the same time out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() / ("orvel_strings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "base" / "sub");
    std::filesystem::create_directories(root_ / "base2");
    std::filesystem::current_path(root_ / "base");
    // Must follow the change of folder, since it records the folder current at this moment. It is
    // upper-cased because the full paths compared with it are too.
    StartDir = UpperCaseStr(platform::current_dir());
  }
  void TearDown() override {
    StartDir.clear();
    // Leave the folder before deleting it; otherwise the process would stand in a folder that no
    // longer exists and later relative paths would fail.
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path old_dir_, root_;
};

TEST_F(FullPaths, FullPathIsUpperCasedAndRelativeToTheStartFolder) {
  // A copy, because StartDir is cleared further down while the expected path still needs the
  // folder.
  const std::string base = StartDir;
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(FullPathUpper("  sub\\a.tlk "), base + "\\SUB\\A.TLK");
  EXPECT_EQ(RelativeToBaseDir("sub\\a.tlk"), "SUB\\A.TLK");
  EXPECT_EQ(RelativeToBaseDir(base + "\\x.txt"), "X.TXT");
  // A sibling whose name begins with the start folder's name is not inside it.
  const std::string sibling = base.substr(0, base.size() - 4) + "BASE2\\X.TXT";
  // The start folder must match up to a separator. Comparing only its characters would accept
  // BASE2 as inside BASE and return "2\\X.TXT".
  EXPECT_EQ(RelativeToBaseDir("..\\base2\\x.txt"), sibling);
  StartDir.clear();  // nothing known to strip
  EXPECT_EQ(RelativeToBaseDir("sub\\a.tlk"), base + "\\SUB\\A.TLK");
}

TEST_F(FullPaths, FilesAndFoldersExist) {
  testing::write_file("sub\\a.tlk", "x");
  EXPECT_TRUE(FileExistsStr("sub\\a.tlk"));
  EXPECT_FALSE(FileExistsStr("sub\\b.tlk"));
  // Each check looks at the kind as well as the name: a folder is no file, and a file is no
  // folder.
  EXPECT_FALSE(FileExistsStr("sub"));
  EXPECT_TRUE(DirExistsStr("sub"));
  EXPECT_FALSE(DirExistsStr("sub\\a.tlk"));
  EXPECT_FALSE(DirExistsStr("none"));
}

TEST(Strings, FixedDecimalsAndNumbersOfTexts) {
  // Rounding may carry into the whole part, so 0.9999 shows as 1.00.
  EXPECT_EQ(FloatToDecimalsStr(0.9999, 2), "1.00");
  EXPECT_EQ(FloatToDecimalsStr(70, 2), "70.00");
  EXPECT_EQ(FloatToDecimalsStr(-0.001, 2), "0.00");
  EXPECT_EQ(FloatToDecimalsStr(-3.5, 1), "-3.5");
  EXPECT_EQ(NumberOrZero(" 12.5 "), 12.5);
  // A failed conversion gives 0, not the 12 read before the comma.
  EXPECT_EQ(NumberOrZero("12,5"), 0);
  EXPECT_EQ(NumberOrZero(""), 0);
}

}  // namespace
}  // namespace orvel::data

namespace orvel::data {
namespace {

// The run indexes keep keys as these hashes in their files: the hash of a
// text stays what it was when such a file was written.
TEST(HashBytes, GivesTheHashesStoredIndexesHold) {
  // The lengths cover the paths through the hash: 0, 1 and 7 bytes use only the rest, 8 and 16
  // leave no rest, and 9 and 21 load the last eight bytes and shift. For "123456789" that load is
  // "23456789", and a shift by 56 bits leaves just the 9. Changed values would mean that keys in
  // existing index files are no longer found.
  const std::pair<const char*, uint64_t> cases[] = {
      {"", 0x2ad0938b4c26d017ull},         {"P", 0xd6b8318c815bbdafull},
      {"1234567", 0x2b556589d18d5737ull},  {"12345678", 0x4504279aefd889d6ull},
      {"123456789", 0x7e90ddd59ba0cbeaull}, {"DT000001-0007-0000001", 0x322167144bc50c5aull},
      {"ABCDEFGHIJKLMNOP", 0x4f50cb6157eb9865ull}};
  for (const auto& [text, hash] : cases) EXPECT_EQ(HashBytes(text), hash) << text;
}

}  // namespace
}  // namespace orvel::data
