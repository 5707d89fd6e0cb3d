// What the benchmark programs share: the name and registration of a case of
// a family timed by the case itself; the running of a program's benchmarks in
// rounds, the two sides of each bar back to back; a reporter that keeps each
// run's time per iteration; the check of a bar that compares one benchmark
// with a floor or a peer measured in the same rounds; and the frame of a
// benchmark of the whole program on the headless backend.
//
// How a bar is decided: the benchmarks run in rounds (run_rounds), each round
// every benchmark once, and in each round the two sides of a bar run back to
// back, in alternating order from round to round (the work, then its floor;
// the floor, then the work; ...). Each round gives one ratio of the two sides,
// measured under the same load of the machine, and the bar is decided on the
// median of those ratios: a moment of load falls on one round and moves the
// median by one place, whichever side it slowed. The least times of the
// sides, and every round's ratio, are printed beside it.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "mainwindow/main_form.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::bench {

// Which time of a benchmark a bar is decided on: the CPU time where the work
// is bound by the processor (a busy machine stretches its wall time, not its
// CPU time), the wall time where it waits for the disk, the X server or
// another process.
enum class Basis { kCpu, kWall };

// The times per iteration (seconds) of one benchmark's runs, in the order
// they ran.
struct Timings {
  std::vector<double> wall, cpu;

  static double least(const std::vector<double>& v) {
    return v.empty() ? -1.0 : *std::min_element(v.begin(), v.end());
  }
  double least_wall() const { return least(wall); }
  double least_cpu() const { return least(cpu); }
  const std::vector<double>& of(Basis basis) const { return basis == Basis::kCpu ? cpu : wall; }
  double least_of(Basis basis) const { return least(of(basis)); }
};

// The counter a benchmark sets (per iteration, benchmark::Counter::kAvgIterations)
// when it measures its own CPU time, in milliseconds: it replaces the
// library's CPU time (which would include what the benchmark leaves out).
inline constexpr char kCpuMsCounter[] = "cpu_ms";

// The number of rounds of a program whose benchmarks do not say otherwise.
inline constexpr int kDefaultRounds = 5;

// Two benchmarks run back to back in every round: a bar's work and its floor
// (or peer), or a pair shown side by side.
struct Pair {
  std::string work, floor;
};

// What run_rounds runs: the pairs, back to back, and the benchmarks shown
// alone, each once a round.
struct Rounds {
  std::vector<Pair> pairs;
  std::vector<std::string> alone;
  int rounds = kDefaultRounds;

  // The benchmarks in the order of an even round (an odd one runs them in
  // the reverse order): the pairs chained where they share a benchmark (a
  // pair that shares one with an end of the chain the pair before it ended
  // in joins that chain there, so that the shared run stands beside both its
  // partners and runs once for both), then those alone.
  std::vector<std::string> order() const {
    std::vector<std::string> seq;
    std::size_t chain = 0;  // where the last chain begins
    for (const Pair& p : pairs) {
      const auto other = [&](const std::string& end) { return end == p.work ? p.floor : p.work; };
      if (seq.size() > chain && (seq.back() == p.work || seq.back() == p.floor)) {
        seq.push_back(other(seq.back()));
      } else if (seq.size() > chain && (seq[chain] == p.work || seq[chain] == p.floor)) {
        seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(chain), other(seq[chain]));
      } else {
        chain = seq.size();
        seq.push_back(p.work);
        seq.push_back(p.floor);
      }
    }
    seq.insert(seq.end(), alone.begin(), alone.end());
    return seq;
  }
};

// The middle of values (the mean of the two middle ones of an even count);
// -1 when there are none.
inline double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Shows the runs as the console reporter does (its heading once, however many
// times the library is started) and keeps each benchmark's times per
// iteration, wall and CPU, of every run (the wall time is the manual time
// where a benchmark measures its own), and which round and place of the
// rounds (Rounds::order) each run of run_rounds filled.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the library's own reporter; the
  // counters beside each run rather than in columns (the runs of a round
  // alternate between benchmarks with other counters, and each change of the
  // columns would print the heading again).
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Color : OO_None) {}

  std::map<std::string, Timings> timings;
  // The iterations of each benchmark's first run.
  std::map<std::string, benchmark::IterationCount> iterations;
  bool failed = false;

  bool ReportContext(const Context& context) override {
    if (!context_shown_) {
      context_shown_ = true;
      return ConsoleReporter::ReportContext(context);
    }
    // A later start of the library: the heading again only where the names
    // need a wider column.
    if (context.name_field_width > name_field_width_) {
      name_field_width_ = context.name_field_width;
      printed_header_ = false;
    }
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
      const double n = static_cast<double>(run.iterations);
      const double wall = run.real_accumulated_time / n;
      double cpu = run.cpu_accumulated_time / n;
      if (const auto c = run.counters.find(kCpuMsCounter); c != run.counters.end()) cpu = c->second.value / 1e3;
      Timings& t = timings[run.run_name.function_name];
      t.wall.push_back(wall);
      t.cpu.push_back(cpu);
      iterations.emplace(run.run_name.function_name, run.iterations);
      if (slot_ && !*slot_) *slot_ = Sample{wall, cpu};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const Timings* find(const std::string& name) const {
    const auto it = timings.find(name);
    return it == timings.end() ? nullptr : &it->second;
  }

  // The rounds about to run (run_rounds).
  void begin_rounds(std::vector<std::string> order, int rounds) {
    order_ = std::move(order);
    samples_.assign(static_cast<std::size_t>(std::max(rounds, 0)),
                    std::vector<std::optional<Sample>>(order_.size()));
  }
  // The run that fills place of round, or none (-1).
  void fill(int round, int place) {
    slot_ = round < 0 ? nullptr : &samples_[static_cast<std::size_t>(round)][static_cast<std::size_t>(place)];
  }

  // The ratio a / b on basis in each round, where a and b ran back to back
  // (none for a round where either gave no time); empty when they were not
  // run side by side.
  std::vector<std::optional<double>> paired_rounds(const std::string& a, const std::string& b, Basis basis) const {
    std::vector<std::optional<double>> ratios;
    for (std::size_t i = 0; i + 1 < order_.size(); ++i) {
      const std::size_t ia = order_[i] == a ? i : i + 1, ib = order_[i] == a ? i + 1 : i;
      if (order_[ia] != a || order_[ib] != b) continue;
      for (const auto& round : samples_) {
        std::optional<double>& ratio = ratios.emplace_back();
        if (round[ia] && round[ib] && round[ib]->of(basis) > 0) ratio = round[ia]->of(basis) / round[ib]->of(basis);
      }
      break;
    }
    return ratios;
  }
  // The ratios of paired_rounds that there are.
  std::vector<double> paired_ratios(const std::string& a, const std::string& b, Basis basis) const {
    std::vector<double> ratios;
    for (const std::optional<double>& r : paired_rounds(a, b, basis))
      if (r) ratios.push_back(*r);
    return ratios;
  }

 private:
  struct Sample {
    double wall, cpu;
    double of(Basis basis) const { return basis == Basis::kCpu ? cpu : wall; }
  };
  bool context_shown_ = false;
  std::vector<std::string> order_;
  std::vector<std::vector<std::optional<Sample>>> samples_;  // by round, then place
  std::optional<Sample>* slot_ = nullptr;
};

// The benchmarks registered with ORVEL_BENCHMARK, by name.
inline std::map<std::string, benchmark::internal::Benchmark*>& benchmarks_in_rounds() {
  static std::map<std::string, benchmark::internal::Benchmark*> registered;
  return registered;
}
inline benchmark::internal::Benchmark* register_in_rounds(const char* name, void (*function)(benchmark::State&)) {
  return benchmarks_in_rounds()[name] = benchmark::RegisterBenchmark(name, function);
}
#define ORVEL_BENCHMARK_CONCAT2(a, b) a##b
#define ORVEL_BENCHMARK_CONCAT(a, b) ORVEL_BENCHMARK_CONCAT2(a, b)
// BENCHMARK(function) for a benchmark that leaves its iteration count to the
// library (and sets no MinTime): run_rounds keeps the count the library chose
// in the first round for the later ones, which then run as long as that one
// without finding the count again each time.
#define ORVEL_BENCHMARK(function)                                                                   \
  static ::benchmark::internal::Benchmark* const ORVEL_BENCHMARK_CONCAT(orvel_benchmark_, __LINE__) = \
      ::orvel::bench::register_in_rounds(#function, function)

// Whether name is among the benchmarks the command line's --benchmark_filter
// chose (a regular expression, as the library reads it; a leading "-" turns
// it round).
inline bool chosen_by_filter(const std::string& name) {
  std::string filter = benchmark::GetBenchmarkFilter();
  if (filter.empty() || filter == "." || filter == "all") return true;
  const bool negative = filter[0] == '-';
  if (negative) filter.erase(0, 1);
  try {
    return std::regex_search(name, std::regex(filter, std::regex::extended)) != negative;
  } catch (const std::regex_error&) {
    return false;
  }
}

// Runs the benchmarks of rounds, round by round, each once a round in the
// order Rounds::order gives (reversed in the odd rounds), each run started by
// itself, so that the library runs exactly that one then (a benchmark gives
// its own repetitions none: one run is one round's). A name the library does
// not know fails the run.
inline void run_rounds(RatioReporter& reporter, const Rounds& rounds) {
  const std::vector<std::string> order = rounds.order();
  reporter.begin_rounds(order, rounds.rounds);
  const int n = static_cast<int>(order.size());
  for (int round = 0; round < rounds.rounds; ++round) {
    for (int i = 0; i < n; ++i) {
      const int place = round % 2 == 0 ? i : n - 1 - i;
      const std::string& name = order[static_cast<std::size_t>(place)];
      if (!chosen_by_filter(name)) continue;
      reporter.fill(round, place);
      if (benchmark::RunSpecifiedBenchmarks(&reporter, "^" + name + "(/|$)") == 0) {
        std::printf("%s: no such benchmark\n", name.c_str());
        reporter.failed = true;
      }
      reporter.fill(-1, -1);
      // The count found in the first round is kept (ORVEL_BENCHMARK).
      const auto kept = benchmarks_in_rounds().find(name);
      const auto first = reporter.iterations.find(name);
      if (round == 0 && kept != benchmarks_in_rounds().end() && first != reporter.iterations.end() &&
          first->second > 0)
        kept->second->Iterations(first->second);
    }
  }
}

// Prints and decides a bar on the ratios of its rounds (each already divided
// by what base_scale stands for): the median at most bar. Both sides' least
// wall and CPU times are printed with it (the baseline's times base_scale x),
// and each round's ratio.
inline bool decide_bar(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                       double bar, Basis basis, double base_scale, const std::vector<double>& ratios) {
  const Timings& ours = *reporter.find(name);
  const Timings& base = *reporter.find(baseline);
  const char* on = basis == Basis::kCpu ? "cpu" : "wall";
  const double middle = median(ratios);
  const double least = ours.least_of(basis) / (base_scale * base.least_of(basis));
  const bool met = !ratios.empty() && middle <= bar;
  std::string each;
  for (const double r : ratios) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%s%.3g", each.empty() ? "" : " ", r);
    each += figure;
  }
  std::printf("%s: wall %.4g ms, cpu %.4g ms; %g x %s: wall %.4g ms, cpu %.4g ms; on %s time the median of %zu "
              "paired rounds %.4g x (rounds: %s; least times %.4g x; bar: at most %g x): %s\n",
              name.c_str(), ours.least_wall() * 1e3, ours.least_cpu() * 1e3, base_scale, baseline.c_str(),
              base_scale * base.least_wall() * 1e3, base_scale * base.least_cpu() * 1e3, on, ratios.size(), middle,
              each.c_str(), least, bar, met ? "met" : "MISSED");
  return met;
}

// Whether the bar "name at most bar x baseline" can be decided: true with
// both found; else the verdict printed and given in met (a benchmark that
// did not run, filtered out, is reported and counts as met; one that ran
// without its baseline, or not back to back with it, misses).
inline bool bar_sides_ran(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                          double bar, Basis basis, bool& met) {
  const char* on = basis == Basis::kCpu ? "cpu" : "wall";
  if (!reporter.find(name)) {
    std::printf("%s did not run: its bar is not checked\n", name.c_str());
    met = true;
    return false;
  }
  const Timings* base = reporter.find(baseline);
  if (!base || base->least_of(basis) <= 0 || reporter.paired_ratios(name, baseline, basis).empty()) {
    std::printf("%s: no baseline %s run back to back with it (bar: at most %.2f x it on %s time): MISSED\n",
                name.c_str(), baseline.c_str(), bar, on);
    met = false;
    return false;
  }
  return true;
}

// Decides a bar "name at most bar x baseline" on the basis given, on the
// median of the two sides' ratios in the rounds (run_rounds, where the pair
// ran back to back), and prints it with both sides' least wall and CPU times
// and each round's ratio. A base_scale other than 1 compares with that many
// times the baseline. True when the bar is met.
inline bool check_ratio(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                        double bar, Basis basis, double base_scale = 1) {
  bool met = false;
  if (!bar_sides_ran(reporter, name, baseline, bar, basis, met)) return met;
  std::vector<double> ratios = reporter.paired_ratios(name, baseline, basis);
  for (double& r : ratios) r /= base_scale;
  return decide_bar(reporter, name, baseline, bar, basis, base_scale, ratios);
}

// check_ratio with the baseline scaled by what two other figures of the run
// cost against each other, a pair of its own in the rounds: a bar held
// against work whose files cost more or less than ours in a proportion the
// run measures. Each round's ratio is divided by that round's scale, and the
// bar decided on the median of those; the median scale is printed. A figure
// of the scale missing is a miss (the bar is not checked when name itself did
// not run).
inline bool check_scaled_ratio(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                               double bar, Basis basis, const std::string& scale_of, const std::string& scale_base) {
  bool met = false;
  if (!bar_sides_ran(reporter, name, baseline, bar, basis, met)) return met;
  const char* on = basis == Basis::kCpu ? "cpu" : "wall";
  const std::vector<std::optional<double>> ours = reporter.paired_rounds(name, baseline, basis);
  const std::vector<std::optional<double>> scale_rounds = reporter.paired_rounds(scale_of, scale_base, basis);
  std::vector<double> ratios, scales;
  for (std::size_t k = 0; k < ours.size() && k < scale_rounds.size(); ++k) {
    if (!ours[k] || !scale_rounds[k]) continue;
    ratios.push_back(*ours[k] / *scale_rounds[k]);
    scales.push_back(*scale_rounds[k]);
  }
  if (scales.empty()) {
    std::printf("%s: no %s and %s run back to back in its rounds, which scale its bar against %s: MISSED\n",
                name.c_str(), scale_of.c_str(), scale_base.c_str(), baseline.c_str());
    return false;
  }
  const double scale = median(scales);
  std::printf("%s against %s: the median of %zu paired rounds %.3g x on %s time, the scale of %s's bar against %s "
              "(each round's ratio divided by that round's scale):\n",
              scale_of.c_str(), scale_base.c_str(), scales.size(), scale, on, name.c_str(), baseline.c_str());
  return decide_bar(reporter, name, baseline, bar, basis, scale, ratios);
}

// Prints a benchmark's least wall and CPU times, a figure shown beside the bars.
inline void print_figure(const RatioReporter& reporter, const std::string& name) {
  if (const Timings* t = reporter.find(name))
    std::printf("%s: wall %.4g ms, cpu %.4g ms (least of %zu rounds)\n", name.c_str(), t->least_wall() * 1e3,
                t->least_cpu() * 1e3, t->wall.size());
}

// The floor a piece of work's files impose: the files it writes, each with
// the most bytes it held, and the parts of the other files it reads (its
// input: the registers a report goes through), recorded while the work runs
// over the operating system's file system (FileSystemOverride); then
// FileFloor::run writes that many bytes under each name written and reads
// them back, removes again the files the work left removed, and reads each
// part of the input once, each run of pages in one read. What the work costs
// beyond that is its own.
class FileFloor final : public platform::FileSystem {
 public:
  std::unique_ptr<platform::File> open(const std::string& path, platform::OpenMode mode) override {
    return watched(path, mode, base_.open(path, mode));
  }
  std::unique_ptr<platform::File> open_private(const std::string& path, platform::OpenMode mode) override {
    return watched(path, mode, base_.open_private(path, mode));
  }
  bool rename(const std::string& from, const std::string& to) override {
    // A temporary file renamed over its name counts as that name's bytes.
    // (-1: a name renamed away; its entry stays, a file still open may refer
    // to it).
    if (const auto it = sizes_.find(from); it != sizes_.end() && it->second >= 0) {
      sizes_[to] = std::max(sizes_[to], it->second);
      it->second = -1;
    }
    made_.insert(to);
    return base_.rename(from, to);
  }
  bool link(const std::string& from, const std::string& to) override {
    made_.insert(to);
    return base_.link(from, to);
  }
  bool remove(const std::string& path) override { return base_.remove(path); }
  bool sync_dir(const std::string& path) override { return base_.sync_dir(path); }

  // The input read: its files and their bytes (in whole pages).
  std::size_t input_files() const { return input_runs().size(); }
  int64_t input_bytes() const {
    int64_t n = 0;
    for (const auto& [path, runs] : input_runs()) n += bytes_of(runs);
    return n;
  }

  // The files recorded and their bytes.
  std::size_t files() const {
    return static_cast<std::size_t>(
        std::count_if(sizes_.begin(), sizes_.end(), [](const auto& entry) { return entry.second >= 0; }));
  }
  int64_t bytes() const {
    int64_t n = 0;
    for (const auto& [path, size] : sizes_) n += std::max<int64_t>(size, 0);
    return n;
  }

  // Prints each file recorded with its bytes (those renamed away are left
  // out), under a heading.
  void print(const char* heading) const {
    std::printf("%s: %zu files, %.2f MB\n", heading, files(), static_cast<double>(bytes()) / 1e6);
    for (const auto& [path, size] : sizes_)
      if (size >= 0) std::printf("  %12lld  %s\n", static_cast<long long>(size), path.c_str());
    std::printf("  and %zu files read, %.2f MB:\n", input_files(), static_cast<double>(input_bytes()) / 1e6);
    for (const auto& [path, runs] : input_runs())
      std::printf("  %12lld  %s (%zu runs of pages)\n", static_cast<long long>(bytes_of(runs)), path.c_str(),
                  runs.size());
  }

  // Keeps what the files the work left hold, to be written as they are (the
  // others are written as blanks): after run, every file holds what the work
  // left in it. Called once the work has run.
  void keep_contents() {
    for (const auto& [path, size] : sizes_) {
      if (size < 0 || !platform::read_whole_file(path, contents_[path])) contents_.erase(path);
    }
    // The input is what was there before the work: a file it made (a copy
    // linked or renamed into place, read back afterwards) is none.
    for (const std::string& path : made_) pages_read_.erase(path);
  }

  // Writes and reads back the recorded bytes under the recorded names; false
  // when a file could not be written or read.
  bool run() const {
    platform::FileSystem& fs = platform::posix_file_system();
    std::string blanks, back;
    for (const auto& [path, recorded_size] : sizes_) {
      if (recorded_size < 0) continue;
      const auto kept = contents_.find(path);
      if (kept == contents_.end()) blanks.assign(static_cast<std::size_t>(recorded_size), ' ');
      const std::string& bytes = kept == contents_.end() ? blanks : kept->second;
      const int64_t size = static_cast<int64_t>(bytes.size());
      back.resize(bytes.size());
      std::unique_ptr<platform::File> out = fs.open(path, platform::OpenMode::kCreate);
      if (!out || !out->write_at(0, bytes.data(), size) || !out->close()) return false;
      std::unique_ptr<platform::File> in = fs.open(path, platform::OpenMode::kRead);
      if (!in || in->read_at(0, back.data(), size) != size || !in->close()) return false;
      if (kept == contents_.end() && !fs.remove(path)) return false;
    }
    // An input file gone since (a format file that a later run of other work
    // removed with its copy; a page, no more) is left out.
    for (const auto& [path, runs] : input_runs()) {
      std::unique_ptr<platform::File> in = fs.open(path, platform::OpenMode::kRead);
      if (!in) continue;
      for (const auto& [first, count] : runs) {
        back.resize(static_cast<std::size_t>(count * kPage));
        if (in->read_at(first * kPage, back.data(), count * kPage) < 0) return false;
      }
      if (!in->close()) return false;
    }
    return true;
  }

 private:
  static constexpr int64_t kPage = 4096;
  using Pages = std::set<int64_t>;
  // Runs of consecutive pages: first page and count.
  using PageRuns = std::vector<std::pair<int64_t, int64_t>>;
  static int64_t bytes_of(const PageRuns& runs) {
    int64_t n = 0;
    for (const auto& [first, count] : runs) n += count * kPage;
    return n;
  }

  // The pages a read of count bytes at offset that gave n of them touched.
  static void note_read(Pages& pages, int64_t offset, int64_t n) {
    for (int64_t page = offset / kPage; n > 0 && page <= (offset + n - 1) / kPage; ++page) pages.insert(page);
  }

  // The pages read of each file not written (those are read back whole), as
  // runs of consecutive pages.
  std::map<std::string, PageRuns> input_runs() const {
    std::map<std::string, PageRuns> runs;
    for (const auto& [path, pages] : pages_read_) {
      if (const auto it = sizes_.find(path); (it != sizes_.end() && it->second >= 0) || pages.empty()) continue;
      auto& of = runs[path];
      for (const int64_t page : pages) {
        if (!of.empty() && of.back().first + of.back().second == page)
          ++of.back().second;
        else
          of.emplace_back(page, 1);
      }
    }
    return runs;
  }

  class Watched final : public platform::File {
   public:
    // size: the most bytes the file held, noted when it was written (none for
    // a file opened only to be read); pages: the pages read of it.
    Watched(std::unique_ptr<platform::File> file, int64_t* size, Pages& pages, bool wrote)
        : file_(std::move(file)), size_(size), pages_(pages), wrote_(wrote) {}
    ~Watched() override {
      if (!closed_) note();
    }
    int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
      const int64_t n = file_->read_at(offset, buffer, count);
      note_read(pages_, offset, n);
      return n;
    }
    bool write_at(int64_t offset, const void* data, int64_t count) override {
      wrote_ = true;
      return file_->write_at(offset, data, count);
    }
    bool append(const void* data, int64_t count) override {
      wrote_ = true;
      return file_->append(data, count);
    }
    int64_t size() override { return file_->size(); }
    bool truncate(int64_t size) override {
      wrote_ = true;
      note();
      return file_->truncate(size);
    }
    bool sync() override { return file_->sync(); }
    bool close() override {
      note();
      closed_ = true;
      return file_->close();
    }
    void take_metadata_of(const std::string& path) override { file_->take_metadata_of(path); }

   private:
    // A file opened to be written but only read is left out.
    void note() {
      if (!wrote_ || !size_) return;
      const int64_t n = std::max<int64_t>(file_->size(), 0);
      if (n > *size_) *size_ = n;
    }
    std::unique_ptr<platform::File> file_;
    int64_t* size_;
    Pages& pages_;
    bool wrote_;
    bool closed_ = false;
  };

  std::unique_ptr<platform::File> watched(const std::string& path, platform::OpenMode mode,
                                          std::unique_ptr<platform::File> file) {
    if (!file) return file;
    Pages& pages = pages_read_[path];
    if (mode == platform::OpenMode::kRead) return std::make_unique<Watched>(std::move(file), nullptr, pages, false);
    if (mode != platform::OpenMode::kReadWrite) made_.insert(path);
    // kCreate empties a file that is there: a write already.
    return std::make_unique<Watched>(std::move(file), &sizes_.emplace(path, -1).first->second, pages,
                                     mode != platform::OpenMode::kReadWrite);
  }

  platform::FileSystem& base_ = platform::posix_file_system();
  // std::map: the references the open files hold stay valid.
  std::map<std::string, int64_t> sizes_;
  std::map<std::string, std::string> contents_;
  std::map<std::string, Pages> pages_read_;
  std::set<std::string> made_;
};

// The CPU time this thread has used, in seconds.
inline double thread_cpu_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The main function of a benchmark of the whole program on the headless
// backend: in a new temporary data directory (made current, removed at the
// end), setup builds the state measured (false: it failed, and what says
// what was to be set up); then the benchmarks run and check tells whether
// their bars are met. The exit status: 0 every bar met, 1 one missed (or a
// benchmark failed, or the program ended), 2 the setup failed. The fatal-error
// routine throws here. The benchmarks run as rounds says (run_rounds).
inline int run_program_benchmarks(int argc, char** argv, const char* name, const char* what,
                                  const std::function<bool(const std::string& dir)>& setup,
                                  const std::function<bool(const RatioReporter&)>& check,
                                  const Rounds& rounds) {
  namespace headless = platform::ui::headless;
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
      run_rounds(reporter, rounds);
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
