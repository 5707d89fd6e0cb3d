// Windows-1251 text: the code page every text inside the program is kept in.
//
// Source files are UTF-8; a Bulgarian literal is written as "Вход"_cp and turned
// into Windows-1251 bytes at compile time (a character outside the code page is a
// compile error). Conversion to and from UTF-8 happens only at the edges: the UI
// backends, the clipboard and paths that come from the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::platform {

// The Unicode code point of a Windows-1251 byte (0x98, the one unassigned byte,
// maps to U+FFFD).
char32_t cp1251_to_unicode(unsigned char byte);

// The Windows-1251 byte of a code point; '?' for a character outside the code page.
unsigned char unicode_to_cp1251(char32_t code_point);

// Whole-text conversions. Malformed UTF-8 sequences and unmappable characters
// become '?'.
std::string cp1251_to_utf8(std::string_view cp1251);
std::string utf8_to_cp1251(std::string_view utf8);

// The program's own case rules: a..z and the bytes 224..255 (а..я) are the small
// letters; upper-casing subtracts 32 from them, lower-casing adds 32 to A..Z and
// 192..223. No other byte changes (ё/Ё stay as they are). Never the C locale.
constexpr unsigned char upcase_cp1251(unsigned char c) {
  return ((c >= 'a' && c <= 'z') || c >= 224) ? static_cast<unsigned char>(c - 32) : c;
}
constexpr unsigned char locase_cp1251(unsigned char c) {
  return ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223)) ? static_cast<unsigned char>(c + 32) : c;
}
std::string upper_cp1251(std::string_view s);
std::string lower_cp1251(std::string_view s);

namespace detail {

// Windows-1251 bytes 0x80..0xBF (0xC0..0xFF are U+0410..U+044F in order).
inline constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// -1 when the code point has no Windows-1251 byte.
constexpr int encode_cp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (int i = 0; i < 64; ++i)
    if (kCp1251High[i] == cp && cp != 0xFFFD) return 0x80 + i;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// Decodes one UTF-8 sequence at i; advances i. Throws (a compile error in a
// constant expression) on malformed input.
constexpr char32_t decode_utf8_at(const char* s, std::size_t n, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) { ++i; return c; }
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0 || i + extra >= n) throw "malformed UTF-8 in a _cp literal";
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) throw "malformed UTF-8 in a _cp literal";
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

template <Utf8Literal L>
consteval std::size_t cp1251_length() {
  constexpr std::size_t n = sizeof(L.bytes) - 1;  // without the terminating zero
  std::size_t count = 0;
  for (std::size_t i = 0; i < n;) {
    decode_utf8_at(L.bytes, n, i);
    ++count;
  }
  return count;
}

template <std::size_t M>
struct Cp1251Bytes {
  char bytes[M + 1]{};
};

template <Utf8Literal L>
consteval auto to_cp1251() {
  constexpr std::size_t n = sizeof(L.bytes) - 1;
  Cp1251Bytes<cp1251_length<L>()> out{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < n;) {
    int e = encode_cp1251(decode_utf8_at(L.bytes, n, i));
    if (e < 0) throw "character outside Windows-1251 in a _cp literal";
    out.bytes[k++] = static_cast<char>(e);
  }
  return out;
}

template <Utf8Literal L>
inline constexpr auto kCp1251Literal = to_cp1251<L>();

}  // namespace detail
}  // namespace orvel::platform

namespace orvel {

// "Вход"_cp: the Windows-1251 bytes of a UTF-8 literal, converted at compile time.
template <platform::detail::Utf8Literal L>
inline std::string operator""_cp() {
  constexpr auto& lit = platform::detail::kCp1251Literal<L>;
  return std::string(lit.bytes, sizeof(lit.bytes) - 1);
}

}  // namespace orvel
