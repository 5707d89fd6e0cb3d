// The deciding of the benchmarks' bars (bench_support.h): on the median of
// the ratios of rounds in which the two sides ran back to back, in turns.
#include "bench_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

// A run of name that took seconds a time (wall and CPU alike).
Run run_of(const std::string& name, double seconds) {
  Run run;
  run.run_name.function_name = name;
  run.iterations = 1;
  run.real_accumulated_time = seconds;
  run.cpu_accumulated_time = seconds;
  return run;
}

// The reporter after rounds of "work" beside "floor", in that order within
// each round, with the times given.
void report_rounds(RatioReporter& reporter, const std::vector<double>& work, const std::vector<double>& floor) {
  reporter.begin_rounds({"work", "floor"}, static_cast<int>(work.size()));
  for (std::size_t k = 0; k < work.size(); ++k) {
    reporter.fill(static_cast<int>(k), 0);
    reporter.ReportRuns({run_of("work", work[k])});
    reporter.fill(static_cast<int>(k), 1);
    reporter.ReportRuns({run_of("floor", floor[k])});
  }
  reporter.fill(-1, -1);
}

TEST(BenchBar, IsDecidedOnTheMedianOfThePairedRounds) {
  struct Case {
    const char* why;
    std::vector<double> work, floor;
    double bar;
    bool met;
  } cases[] = {
      // 1.2 x in every round but one, where the floor alone was slow (0.12
      // x): no single round decides, and the least times (1.2 x) neither.
      {"one slow floor round", {0.012, 0.012, 0.012, 0.012, 0.012}, {0.01, 0.01, 0.1, 0.01, 0.01}, 1.0, false},
      // One slow round of the work: the median still holds the bar.
      {"one slow work round", {0.008, 0.008, 0.08, 0.008, 0.008}, {0.01, 0.01, 0.01, 0.01, 0.01}, 1.0, true},
      // The two middle rounds of an even count: 0.9 and 1.1, mean 1.0.
      {"even count", {0.007, 0.009, 0.011, 0.013}, {0.01, 0.01, 0.01, 0.01}, 1.0, true},
      {"even count, missed", {0.007, 0.009, 0.0111, 0.013}, {0.01, 0.01, 0.01, 0.01}, 1.0, false},
  };
  for (const Case& c : cases) {
    RatioReporter reporter;
    report_rounds(reporter, c.work, c.floor);
    EXPECT_EQ(check_ratio(reporter, "work", "floor", c.bar, Basis::kCpu), c.met) << c.why;
  }
}

TEST(BenchBar, MissesWithoutItsFloorBesideIt) {
  RatioReporter reporter;
  reporter.begin_rounds({"work", "other", "floor"}, 1);
  reporter.fill(0, 0);
  reporter.ReportRuns({run_of("work", 0.001)});
  reporter.fill(0, 2);
  reporter.ReportRuns({run_of("floor", 0.01)});
  EXPECT_FALSE(check_ratio(reporter, "work", "floor", 1.0, Basis::kCpu));
}

TEST(BenchRounds, PairsSharingABenchmarkAreChainedAroundIt) {
  const Rounds rounds{{{"a", "f"}, {"b", "f"}, {"c", "d"}, {"c", "e"}}, {"alone"}, 3};
  EXPECT_EQ(rounds.order(), (std::vector<std::string>{"a", "f", "b", "e", "c", "d", "alone"}));
}

// The runs of run_rounds, in the order they ran.
std::vector<std::string> g_ran;

TEST(BenchRounds, RunTheSidesBackToBackInTurns) {
  for (const char* name : {"BM_TestWork", "BM_TestFloor"})
    benchmark::RegisterBenchmark(name, [name](benchmark::State& state) {
      for (auto _ : state) {
      }
      g_ran.push_back(name);
    })->Iterations(1);
  RatioReporter reporter;
  run_rounds(reporter, Rounds{{{"BM_TestWork", "BM_TestFloor"}}, {}, 4});
  EXPECT_EQ(g_ran, (std::vector<std::string>{"BM_TestWork", "BM_TestFloor", "BM_TestFloor", "BM_TestWork",
                                             "BM_TestWork", "BM_TestFloor", "BM_TestFloor", "BM_TestWork"}));
  EXPECT_EQ(reporter.paired_ratios("BM_TestWork", "BM_TestFloor", Basis::kWall).size(), 4u);
  EXPECT_FALSE(reporter.failed);
}

}  // namespace
}  // namespace orvel::bench
