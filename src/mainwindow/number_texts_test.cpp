/*
 * Runs RoundToDecimals over a table of decimal halves, near misses and values that round to zero.
 */
#include "mainwindow/number_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvel::mainwindow {
namespace {

TEST(NumberTexts, RoundingTakesDecimalHalvesAwayFromZero) {
  struct Case {
    int decimals;
    double x, rounded;
  };
  // 12.344999 scales to 1234.4999, too far below the half for the small nudge to lift it.
  const std::vector<Case> cases = {
      {2, 12.345, 12.35}, {2, 1.005, 1.01}, {2, 2.675, 2.68},   {2, -1.005, -1.01},
      {2, 12.344999, 12.34}, {4, 1.0 / 3, 0.3333}, {2, 99.99 / 3, 33.33}, {2, 0.004, 0},
      {0, 2.5, 3},        {2, -0.001, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundToDecimals(c.decimals, c.x), c.rounded) << c.x;
}

}  // namespace
}  // namespace orvel::mainwindow
