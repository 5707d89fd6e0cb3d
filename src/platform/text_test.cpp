/*
 * Checks the Windows-1251 conversions against the system's iconv, then the replacement of bad
 * input, the compile-time literals and the case rules. The iconv helper supplies expected values
 * that do not depend on the program's own table.
 */
#include "platform/text.h"

#include <iconv.h>

#include <gtest/gtest.h>

namespace orvel::platform {
namespace {

// glibc's iconv is an independent table to check ours against.
std::string iconv_convert(const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Four output bytes per input byte leave ample room for either encoding. iconv counts dst_left
  // down as it writes, so the resize below trims the string to what was produced.
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<fail>";
  out.resize(out.size() - dst_left);
  return out;
}

TEST(Cp1251, EveryByteMatchesIconvBothWays) {
  for (int b = 1; b < 256; ++b) {
    // This byte cannot make the round trip: it decodes to U+FFFD, which encodes as a question
    // mark.
    if (b == 0x98) continue;  // unassigned in Windows-1251
    std::string one(1, static_cast<char>(b));
    std::string utf8 = cp1251_to_utf8(one);
    EXPECT_EQ(utf8, iconv_convert("CP1251", "UTF-8", one)) << "byte " << b;
    EXPECT_EQ(utf8_to_cp1251(utf8), one) << "byte " << b;
  }
}

TEST(Cp1251, UnmappableAndMalformedBecomeQuestionMarks) {
  // This sequence and the next are well formed, but their code points have no byte in the code
  // page, so each whole character gives one mark.
  EXPECT_EQ(utf8_to_cp1251("a\xE4\xB8\xADz"), "a?z");        // a CJK character
  EXPECT_EQ(utf8_to_cp1251("a\xF0\x9F\x98\x80z"), "a?z");    // an emoji
  EXPECT_EQ(utf8_to_cp1251("a\xD0z"), "a?z");                // truncated sequence
  EXPECT_EQ(utf8_to_cp1251("a\x80\x80z"), "a?z");            // stray continuation bytes
  EXPECT_EQ(utf8_to_cp1251("\xD0"), "?");                    // truncated at the end
}

TEST(Cp1251, LiteralSuffixConvertsAtCompileTime) {
  EXPECT_EQ("Вход"_cp, std::string("\xC2\xF5\xEE\xE4"));
  EXPECT_EQ("Orvel - СУПТО"_cp, utf8_to_cp1251("Orvel - СУПТО"));
  // These two signs lie outside the contiguous Cyrillic range, so they exercise the table search:
  // indexes 57 and 8 give 0xB9 and 0x88.
  EXPECT_EQ("№ €"_cp, std::string("\xB9 \x88"));
  EXPECT_EQ(""_cp, std::string());
}

TEST(Cp1251, CaseFoldingFollowsTheProgramsOwnRules) {
  EXPECT_EQ(upper_cp1251("abc xyz абв юя ё 1.,"_cp), "ABC XYZ АБВ ЮЯ ё 1.,"_cp);
  EXPECT_EQ(lower_cp1251("ABC XYZ АБВ ЮЯ Ё 1.,"_cp), "abc xyz абв юя Ё 1.,"_cp);
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<unsigned char>(b);
    // Where upper-casing changes a byte, lower-casing must bring it back, as in 224 to 192 to 224.
    if (upcase_cp1251(c) != c) {
      EXPECT_EQ(locase_cp1251(upcase_cp1251(c)), c);
    }
  }
}

}  // namespace
}  // namespace orvel::platform
