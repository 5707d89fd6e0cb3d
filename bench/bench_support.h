// What the benchmark programs share: the name and registration of a case of
// a family timed by the case itself, a reporter that keeps each benchmark's
// time per iteration, for the bars that compare one benchmark with a baseline
// measured in the same run, the check of such a bar, and the frame of a
// benchmark of the whole program on the headless backend.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/errors.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::bench {

// Shows the runs as the console reporter does and keeps each benchmark's time
// per iteration (seconds; the manual time where a benchmark measures its own;
// the least of its repetitions when it has several).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the library's own reporter.
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  std::map<std::string, double> seconds;
  bool failed = false;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
      // Of several repetitions the fastest, the one least disturbed by the
      // rest of the machine.
      const double t = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto [it, added] = seconds.emplace(run.run_name.function_name, t);
      if (!added && t < it->second) it->second = t;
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

// benchmark::Initialize with the repetitions of the benchmarks run in a random
// interleaved order (unless the command line says otherwise): the two sides of
// a bar, each given several repetitions, are then measured in turns under the
// same load of the machine, instead of one side's runs all before the other's.
// With the least of its repetitions kept (RatioReporter), each side is taken
// at its least disturbed round.
inline void initialize_interleaved(int* argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // What the library left unparsed goes back into argv (never more than it
  // had: the flag added is always taken).
  count = std::min(count, *argc);
  for (int i = 0; i < count; ++i) argv[i] = args[static_cast<std::size_t>(i)];
  *argc = count;
}

// The main function of a benchmark of the whole program on the headless
// backend: in a new temporary data directory (made current, removed at the
// end), setup builds the state measured (false: it failed, and what says
// what was to be set up); then the benchmarks run and check tells whether
// their bars are met. The exit status: 0 every bar met, 1 one missed (or a
// benchmark failed, or the program ended), 2 the setup failed. The fatal-error
// routine throws here. With interleave, the repetitions of the benchmarks run
// interleaved (initialize_interleaved).
inline int run_program_benchmarks(int argc, char** argv, const char* name, const char* what,
                                  const std::function<bool(const std::string& dir)>& setup,
                                  const std::function<bool(const RatioReporter&)>& check,
                                  bool interleave = false) {
  namespace headless = platform::ui::headless;
  if (interleave)
    initialize_interleaved(&argc, argv);
  else
    benchmark::Initialize(&argc, argv);
  headless::install();
  platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });

  std::string dir = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(dir.data())) return 2;
  const std::string old_dir = platform::current_dir_system();

  int status = 0;
  try {
    if (!setup(dir)) {
      std::fprintf(stderr, "%s: %s could not be set up: %s\n", name, what,
                   platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
      status = 2;
    } else {
      RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      if (reporter.failed || !check(reporter)) status = 1;
    }
  } catch (const platform::ProcessExit& e) {
    std::fprintf(stderr, "%s: fatal error: %s\n", name, platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
    status = e.status == 0 ? 1 : e.status;
  } catch (const headless::UnexpectedDialog& e) {
    std::fprintf(stderr, "%s: unexpected dialog: %s\n", name, e.what());
    status = 2;
  }

  delete mainwindow::Form1;
  mainwindow::Form1 = nullptr;
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);
  benchmark::Shutdown();
  return status;
}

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
