// What the benchmark programs share: the name of a case of a family, and its
// registration as a benchmark timed by the case itself over a fixed number of
// iterations.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace orvel::bench {

// prefix + the family's name without blanks and dashes + suffix.
inline std::string case_name(const std::string& prefix, const std::string& family, const std::string& suffix) {
  std::string name = prefix;
  for (char c : family)
    if (c != ' ' && c != '-') name.push_back(c);
  return name + suffix;
}

inline void register_case(const std::string& name, int iterations, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(run))
      ->UseManualTime()
      ->Iterations(iterations)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace orvel::bench
