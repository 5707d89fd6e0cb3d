/*
 * Turns values into the texts that commands carry and replies back into numbers; nothing here
 * keeps state of its own. The number readers go through the trimmed conversions in data, where a
 * code of 0 is what counts as success. The amount and free-text helpers each build one piece of a
 * command's data.
 */
#include "device/command_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/strings.h"
#include "device/link.h"
#include "device/receipt_commands.h"

namespace orvel::device {

std::string exchange(uint8_t command, const std::string& data) {
  SendCommand(command, data);
  std::string reply;
  ReceiveReply(reply);
  return reply;
}

int32_t read_integer(const std::string& text, bool& ok) {
  int32_t v = 0;
  int code = 0;
  data::StrToIntTrim(text, v, code);
  ok = code == 0;
  return v;
}

int32_t integer_or(const std::string& text, int32_t fallback) {
  bool ok = false;
  const int32_t v = read_integer(text, ok);
  return ok ? v : fallback;
}

double read_decimal(const std::string& text) {
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(text, x, code);
  return x;
}

std::string number_text(int64_t n) { return data::IntToShortStr(n); }

std::string fixed_text(double x, int decimals) {
  if (!std::isfinite(x)) x = 0;
  // The largest finite double has 309 digits before the point; with a sign and the point that
  // leaves 89 characters for decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // -0.004 with 2 decimals comes out as "-0.00", which holds nothing but '-', '0' and '.', so the
  // sign is dropped; "-0.01" keeps it.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string amount_text(double x) { return fixed_text(data::RoundFloat(2, x), 2); }

std::string pad(const std::string& text, std::size_t n) {
  std::string s = text.substr(0, std::min(text.size(), n));
  s.resize(n, ' ');
  return s;
}

std::string tremol_operator() { return DeviceOperatorCodeText + ";" + DeviceOperatorPassword; }

std::string tremol_free_text(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == ';') c = ' ';
  return text;
}

std::string datecs_free_text(std::string text, bool keep_line_feed) {
  for (char& c : text) {
    if (c == '\n' && keep_line_feed) continue;
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

}  // namespace orvel::device
