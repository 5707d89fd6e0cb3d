#include "mainwindow/number_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "data/strings.h"

namespace orvel::mainwindow {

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

}  // namespace orvel::mainwindow
