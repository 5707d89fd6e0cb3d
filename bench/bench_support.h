// What the benchmark programs share: the name and registration of a case of
// a family timed by the case itself, a reporter that keeps each benchmark's
// time per iteration, for the bars that compare one benchmark with a baseline
// measured in the same run, the check of such a bar, and the frame of a
// benchmark of the whole program on the headless backend.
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

// The times per iteration (seconds) of one benchmark's repetitions, in the
// order they ran.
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

// Shows the runs as the console reporter does and keeps each benchmark's
// times per iteration, wall and CPU, of every repetition (the wall time is the
// manual time where a benchmark measures its own). seconds is the least wall
// time of the repetitions, the one least disturbed by the rest of the machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the library's own reporter.
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  std::map<std::string, Timings> timings;
  std::map<std::string, double> seconds;
  bool failed = false;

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
      seconds[run.run_name.function_name] = t.least_wall();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const Timings* find(const std::string& name) const {
    const auto it = timings.find(name);
    return it == timings.end() ? nullptr : &it->second;
  }
};

// Decides a bar "name at most bar x baseline" on the basis given and prints
// it with both sides' least wall and CPU times. The ratio is that of the least
// times of the repetitions; and since the repetitions of the two sides run in
// turns (initialize_interleaved), the k-th repetition of one is set against
// the k-th of the other too: the bar is missed only when the least times miss
// it and so does every such round, a miss that held over all the repetitions
// and not a moment of load. A benchmark that did not run (filtered out) is
// reported and counts as met; one that ran without its baseline misses. True
// when the bar is met.
// A base_scale other than 1 compares with that many times the baseline.
inline bool check_ratio(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                        double bar, Basis basis, double base_scale = 1) {
  const Timings* ours = reporter.find(name);
  if (!ours) {
    std::printf("%s did not run: its bar is not checked\n", name.c_str());
    return true;
  }
  const Timings* base = reporter.find(baseline);
  const char* on = basis == Basis::kCpu ? "cpu" : "wall";
  if (!base || base->least_of(basis) <= 0) {
    std::printf("%s: no baseline %s in this run (bar: at most %.2f x it on %s time): MISSED\n", name.c_str(),
                baseline.c_str(), bar, on);
    return false;
  }
  const double ratio = ours->least_of(basis) / (base_scale * base->least_of(basis));
  const std::vector<double>& a = ours->of(basis);
  const std::vector<double>& b = base->of(basis);
  const std::size_t rounds = std::min(a.size(), b.size());
  double best_round = -1;
  for (std::size_t k = 0; k < rounds; ++k)
    if (b[k] > 0 && (best_round < 0 || a[k] / (base_scale * b[k]) < best_round))
      best_round = a[k] / (base_scale * b[k]);
  const bool met = ratio <= bar || (best_round >= 0 && best_round <= bar);
  std::printf("%s: wall %.4g ms, cpu %.4g ms; %g x %s: wall %.4g ms, cpu %.4g ms; on %s time %.4g x (best of %zu "
              "rounds %.4g x; bar: at most %g x): %s\n",
              name.c_str(), ours->least_wall() * 1e3, ours->least_cpu() * 1e3, base_scale, baseline.c_str(),
              base_scale * base->least_wall() * 1e3, base_scale * base->least_cpu() * 1e3, on, ratio, rounds, best_round,
              bar, met ? "met" : "MISSED");
  return met;
}

// check_ratio with the baseline scaled by what two other figures of the run
// cost against each other (their least times on the basis): a bar held
// against work whose files cost more or less than ours in a proportion the
// run measures. The scale is printed; a figure of it missing is a miss (the
// bar is not checked when name itself did not run).
inline bool check_scaled_ratio(const RatioReporter& reporter, const std::string& name, const std::string& baseline,
                               double bar, Basis basis, const std::string& scale_of, const std::string& scale_base) {
  if (!reporter.find(name)) return check_ratio(reporter, name, baseline, bar, basis);
  const Timings* of = reporter.find(scale_of);
  const Timings* base = reporter.find(scale_base);
  const char* on = basis == Basis::kCpu ? "cpu" : "wall";
  if (!of || !base || of->least_of(basis) <= 0 || base->least_of(basis) <= 0) {
    std::printf("%s: no %s or %s in this run, which scale its bar against %s: MISSED\n", name.c_str(),
                scale_of.c_str(), scale_base.c_str(), baseline.c_str());
    return false;
  }
  const double scale = of->least_of(basis) / base->least_of(basis);
  std::printf("%s against %s: %.3g x on %s time, the scale of %s's bar against %s:\n", scale_of.c_str(),
              scale_base.c_str(), scale, on, name.c_str(), baseline.c_str());
  return check_ratio(reporter, name, baseline, bar, basis, scale);
}

// Prints a benchmark's least wall and CPU times, a figure shown beside the bars.
inline void print_figure(const RatioReporter& reporter, const std::string& name) {
  if (const Timings* t = reporter.find(name))
    std::printf("%s: wall %.4g ms, cpu %.4g ms (least of %zu repetitions)\n", name.c_str(), t->least_wall() * 1e3,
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

// The number of repetitions of each benchmark with a bar.
inline constexpr int kRepetitions = 5;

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
