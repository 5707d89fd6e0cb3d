// What the benchmark programs share: a reporter that keeps each benchmark's
// time per iteration, for the bars that compare one benchmark with a baseline
// measured in the same run, and the check of such a bar.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvel::bench {

// Shows the runs as the console reporter does and keeps each benchmark's time
// per iteration (seconds; the manual time where a benchmark measures its own).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  bool failed = false;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Prints how many times the baseline's time the benchmark took, against the
// bar (at most bar times): true when the bar is met. A benchmark that did not
// run (filtered out) is reported and counts as met; one that ran without its
// baseline misses.
inline bool check_ratio(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                        double bar) {
  const auto it = reporter.seconds.find(name);
  if (it == reporter.seconds.end()) {
    std::printf("%s did not run: its bar is not checked\n", name.c_str());
    return true;
  }
  const auto base = reporter.seconds.find(baseline);
  if (base == reporter.seconds.end() || base->second <= 0) {
    std::printf("%s: no baseline %s in this run (bar: at most %.1f x it): MISSED\n", name.c_str(),
                baseline.c_str(), bar);
    return false;
  }
  const double ratio = it->second / base->second;
  const bool met = ratio <= bar;
  std::printf("%s: %.3f ms = %.2f x %s (%.3f ms; bar: at most %.1f x): %s\n", name.c_str(), it->second * 1e3, ratio,
              baseline.c_str(), base->second * 1e3, bar, met ? "met" : "MISSED");
  return met;
}

}  // namespace orvel::bench
