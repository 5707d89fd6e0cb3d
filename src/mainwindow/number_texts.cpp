#include "mainwindow/number_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "data/strings.h"

namespace orvel::mainwindow {

std::string FloatToDecimalsStr(double x, int decimals) {
  decimals = std::clamp(decimals, 0, 30);
  if (!std::isfinite(x)) x = 0;
  char buf[512];  // the largest double with 30 decimals needs about 340
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

double RoundToDecimals(int decimals, double x) {
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 30));
  double scaled = x * scale;
  if (!std::isfinite(scaled)) return x;
  // A decimal half such as 1.005 is stored a little below or above it; a few
  // units of the last binary place away from zero make it the half it was
  // written as.
  scaled += std::copysign(std::fabs(scaled) * 8 * std::numeric_limits<double>::epsilon(), scaled);
  const double rounded = std::round(scaled) / scale;
  return rounded == 0 ? 0.0 : rounded;
}

double NumberOrZero(const std::string& text) {
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(text, x, code);
  return code == 0 && std::isfinite(x) ? x : 0;
}

}  // namespace orvel::mainwindow
