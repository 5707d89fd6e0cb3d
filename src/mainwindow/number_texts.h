// Numbers rounded as the dialogs show them (the texts: data/strings.h).
#pragma once

#include <string>

namespace orvel::mainwindow {

// x rounded to this many decimals (0 .. 30): scaled by the power of ten,
// rounded to the nearest whole number with halves away from zero, and scaled
// back. A value within a few units of the last binary place of a decimal half
// counts as that half, so 12.345 and 1.005 give 12.35 and 1.01 at 2 decimals
// as they are written, although both are stored a little off.
double RoundToDecimals(int decimals, double x);

}  // namespace orvel::mainwindow
