// Numbers written and rounded as the dialogs show them.
#pragma once

#include <string>

namespace orvel::mainwindow {

// x with exactly this many decimals (0 .. 30), "." as the point, no sign on a
// value that shows as zero ("-0.00" is "0.00"): 0.9999 with 2 gives "1.00".
std::string FloatToDecimalsStr(double x, int decimals);

// x rounded to this many decimals (0 .. 30): scaled by the power of ten,
// rounded to the nearest whole number with halves away from zero, and scaled
// back. A value within a few units of the last binary place of a decimal half
// counts as that half, so 12.345 and 1.005 give 12.35 and 1.01 at 2 decimals
// as they are written, although both are stored a little off.
double RoundToDecimals(int decimals, double x);

// The trimmed text as a number; 0 for a text that is not one.
double NumberOrZero(const std::string& text);

}  // namespace orvel::mainwindow
