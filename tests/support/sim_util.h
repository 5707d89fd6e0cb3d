// Test support: the small pieces every part of the fiscal device simulator
// shares: checksums, reply frames, and locale-free number and text handling.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::device::simulator {

inline constexpr uint8_t kSOH = 0x01, kSTX = 0x02, kETX = 0x03, kACK = 0x06, kPing = 0x09, kLF = 0x0A,
                         kAskAgain = 0x0E, kNAK = 0x15, kSYN = 0x16;

// DATECS-style BCC: the byte sum of LEN .. 05 as four characters 0x30 + nibble.
inline std::string datecs_bcc(std::string_view body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(static_cast<char>(0x30 + ((sum >> shift) & 0xF)));
  return out;
}

// TREMOL CS: the XOR of LEN .. the last data byte as two characters 0x30 + nibble.
inline std::string tremol_cs(std::string_view body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  return {static_cast<char>(0x30 + ((x >> 4) & 0xF)), static_cast<char>(0x30 + (x & 0xF))};
}

// A DATECS-style reply: SOH LEN SEQ CMD data 04 status 05 BCC 03.
inline std::string datecs_frame(uint8_t seq, uint8_t cmd, const std::string& data, const std::string& status) {
  std::string body;
  body.push_back(static_cast<char>(0x2B + data.size()));
  body.push_back(static_cast<char>(seq));
  body.push_back(static_cast<char>(cmd));
  body += data;
  body.push_back(0x04);
  body += status;
  body.push_back(0x05);
  return std::string(1, static_cast<char>(kSOH)) + body + datecs_bcc(body) + static_cast<char>(kETX);
}

// A TREMOL data reply: STX LEN NBL CMD data CS 0A.
inline std::string tremol_data_frame(uint8_t nbl, uint8_t cmd, const std::string& data) {
  std::string body;
  body.push_back(static_cast<char>(0x23 + data.size()));
  body.push_back(static_cast<char>(nbl));
  body.push_back(static_cast<char>(cmd));
  body += data;
  return std::string(1, static_cast<char>(kSTX)) + body + tremol_cs(body) + static_cast<char>(kLF);
}

// A TREMOL acknowledgement: 06 NBL, two error characters ("00" = done), CS 0A.
inline std::string tremol_ack_frame(uint8_t nbl, const std::string& error_field) {
  const std::string body = std::string(1, static_cast<char>(nbl)) + error_field;
  return std::string(1, static_cast<char>(kACK)) + body + tremol_cs(body) + static_cast<char>(kLF);
}

// A decimal number at text[pos] ("-" allowed), locale-free; pos moves past it.
inline bool read_number(const std::string& text, size_t& pos, double& value) {
  if (pos > text.size()) return false;
  const char* begin = text.data() + pos;
  auto r = std::from_chars(begin, text.data() + text.size(), value);
  if (r.ec != std::errc() || !std::isfinite(value)) return false;
  pos += static_cast<size_t>(r.ptr - begin);
  return true;
}

// The whole text as a number; false when anything else is in it.
inline bool read_whole_number(const std::string& text, double& value) {
  size_t pos = 0;
  return read_number(text, pos, value) && pos == text.size();
}

inline int64_t cents(double x) { return static_cast<int64_t>(std::llround(x * 100)); }

// Cents as an amount text with two decimals, "-" in front when negative.
inline std::string money(int64_t c) {
  std::string sign = c < 0 ? "-" : "";
  const int64_t a = c < 0 ? -c : c;
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return sign + std::to_string(a / 100) + "." + frac;
}

inline std::string number_text(double x, int decimals = 3) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// n as exactly width digits (the lowest ones), zeros in front.
inline std::string digits(int64_t n, size_t width) {
  int64_t mod = 1;
  for (size_t i = 0; i < width; ++i) mod *= 10;
  std::string s = std::to_string(n % mod);
  while (s.size() < width) s = "0" + s;
  return s;
}

// Digits only, at least one.
inline bool all_digits(const std::string& t) {
  if (t.empty()) return false;
  for (char ch : t)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// The whole text as a number of at most max_digits digits (no sign).
inline bool read_digits(const std::string& t, size_t max_digits, int64_t& v) {
  if (!all_digits(t) || t.size() > max_digits) return false;
  v = 0;
  for (char ch : t) v = v * 10 + (ch - '0');
  return true;
}

// The two digits at t[at] as a number (the caller has checked they are digits).
inline int two_digits(const std::string& t, size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); }

inline std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

}  // namespace orvel::device::simulator
