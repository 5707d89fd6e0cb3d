/*
 * Converts text between Windows-1251 and UTF-8 at run time and changes its case byte by byte. Both
 * directions go through Unicode code points and share the table in the header, so they agree with
 * the compile-time literals. Bad input does not stop a conversion; a question mark takes its
 * place.
 */
#include "platform/text.h"

namespace orvel::platform {

char32_t cp1251_to_unicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return detail::kCp1251High[byte - 0x80];
}

unsigned char unicode_to_cp1251(char32_t code_point) {
  int e = detail::encode_cp1251(code_point);
  return e < 0 ? '?' : static_cast<unsigned char>(e);
}

std::string cp1251_to_utf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) {
    char32_t cp = cp1251_to_unicode(static_cast<unsigned char>(ch));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes carry 11 bits, enough for the Cyrillic letters. Other signs need the three-byte
      // form: byte 0x88 is U+20AC and becomes E2 82 AC.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string utf8_to_cp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0, n = utf8.size();
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
  while (i < n) {
    unsigned char c = b(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Counts the continuation bytes the lead byte promises. C0 and C1 could begin nothing but
    // overlong forms, so they are refused like a stray continuation byte.
    int extra = (c >= 0xF8) ? -1 : (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC2) ? 1 : -1;
    char32_t cp = 0;
    bool ok = extra > 0 && i + extra < n;
    if (ok) {
      // The mask keeps the lead byte's payload bits: D0 92 gives 0x10, then 0x412, which is stored
      // as byte 0xC2.
      cp = c & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (b(i + k) & 0x3F);
      }
    }
    if (!ok) {
      // One mark stands for the whole broken run. A byte that is not a continuation is read
      // afresh, so D0 followed by z gives "?z".
      out += '?';
      ++i;
      // Skip the continuation bytes of the broken sequence.
      while (i < n && (b(i) & 0xC0) == 0x80) ++i;
      continue;
    }
    out += static_cast<char>(unicode_to_cp1251(cp));
    i += extra + 1;
  }
  return out;
}

std::string upper_cp1251(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(upcase_cp1251(static_cast<unsigned char>(ch)));
  return out;
}

std::string lower_cp1251(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(locase_cp1251(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace orvel::platform
