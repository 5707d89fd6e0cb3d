#include "device/command_support.h"

#include <algorithm>

#include "data/settings.h"
#include "data/strings.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/operations.h"

namespace orvel::device {

using data::PrinterFamily;

bool family_is(const char* name) { return PrinterFamily == name; }

bool datecs_style() {
  return family_is(kFp2000) || family_is(kDp150) || family_is(kDaisy) || family_is(kEltrade);
}

bool known_family(const std::string& family) {
  return family == kTremol || family == kFp2000 || family == kDp150 || family == kDaisy || family == kEltrade;
}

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

std::string pad(const std::string& text, std::size_t n) {
  std::string s = text.substr(0, std::min(text.size(), n));
  s.resize(n, ' ');
  return s;
}

std::string free_text(std::string text, bool keep_line_feed) {
  const bool tremol = family_is(kTremol);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n' && keep_line_feed && !tremol) continue;
    if (b < 0x20 || (tremol && c == ';')) c = ' ';
  }
  return text;
}

bool flags_show_error(const std::string& family) {
  if (family == kTremol) return TremolFlags[kTremolNoResponse] || TremolFlags[kTremolErrorAnswer];
  return DatecsFlags[kDatecsGeneralError] || DatecsFlags[kDatecsNoResponse];
}

bool device_error() {
  const DeviceRoutines* r = FindDeviceRoutines(PrinterFamily);
  if (r && r->ComGeneralError) return r->ComGeneralError();
  return flags_show_error(PrinterFamily);
}

}  // namespace orvel::device
