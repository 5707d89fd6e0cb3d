// Saving the in-memory store as the program does after every change that must
// survive (SaveVDiskOnExit: the state file "DStack.set" written whole to a
// temporary file, flushed and renamed), with an operator's full working set
// loaded: the master lists of a new data set plus the operator's seven working
// register tables, whose three item registers hold a whole document of 180
// lines each. Each save follows a change of one cell of one working table, as
// a keystroke of the sale screen makes it. With the control copies on
// ("контролен запис в d" = 1) the save also writes the copies under the
// working folder of the tables changed since their last copy. The bar: a save
// with the control copies on at most 1.5 x the floor of its files (the state
// file and the changed table's copy replaced durably side by side with plain
// system calls), on wall time (both wait for the disk's flushes), on the
// median of the rounds' ratios (bench_support.h); beyond the
// floor the save builds and scrambles the state file's image and looks the
// copies over, some 0.3 ms on a quiet disk. And the save with the copies on
// at most 1.5 x the same save with them off, scaled by the floor with the
// copies against the floor without them (the state file alone replaced
// durably): two files replaced durably in two folders are on this kind of
// disk 1.2 to 1.8 x one, a wait no save with copies can leave out. The
// program ends with status 1 when either is missed. Shown beside them: the
// save with the copies against the save without them as it stands.
//
// The data set is created by the data layer itself (InitializeDatabase) in a
// temporary data directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace {

using namespace orvel;

constexpr int32_t kOperator = 1;
const data::RegisterKind kWorkingKinds[] = {1, 2, 3, 4, 5, 101, 601};

// One row appended to the current working copy: cells in column order, as many
// as given.
void append_row(data::VTableObj& t, const std::vector<std::string>& cells) {
  t.FillBuffer(' ');
  for (std::size_t c = 0; c < cells.size(); ++c) t.PutCell(static_cast<int32_t>(c) + 1, cells[c]);
  t.WriteRecord(t.LastRecord + 1);
}

std::string item_name(int32_t line) {
  std::string name = "СТОКА ЗА ПРОДАЖБА "_cp + std::to_string(line);
  name.resize(38, ' ');
  return name + "А БР."_cp;
}

// The rows a working register holds in the middle of a 180-line document:
// one document row in the sales and payment registers, the cash row and the
// invoice row, and 180 item lines in each item register (sold, storno,
// annulled).
void fill_working_table(data::VTableObj& t, data::RegisterKind kind) {
  const std::string unp = "DT123456-0001-0000042";
  switch (kind) {
    case 1:
      append_row(t, {unp, "42", "DT123456", "15.03.2024", "10:15:00", "1", "1", "1", "0.00", "1234.56",
                     "7407.36", "", "", "15.03.2024", "10:21:30", "1", "", ""});
      return;
    case 2:
      append_row(t, {unp, "42", "15.03.2024", "15.03.2024", "7407.36", "15.03.2024", "1", "6172.80",
                     "1234.56", "P", "1"});
      return;
    case 101:
      append_row(t, {"DT123456", "43", "1", "100.00", "1", "", "15.03.2024", "10:30:00", ""});
      return;
    case 601:
      append_row(t, {"0000000042", "15.03.2024", "42", unp, "7407.36", "P", "2", "СЛУЖЕБЕН ВНОС"_cp, "", "1"});
      return;
    default:
      break;
  }
  for (int32_t line = 1; line <= data::kMaxDocumentLines; ++line) {
    std::vector<std::string> cells = {unp, "42", data::IntToStrZeroPad(line, 6), item_name(line),
                                      "1.000", "41.15", "0.00", "20", "6.86", "41.15"};
    if (kind == 3) cells.push_back("");
    if (kind == 4) cells.insert(cells.end(), {"15.03.2024", "10:15:00", "15.03.2024", "10:21:30", "DT123456", "1"});
    if (kind == 5) cells.insert(cells.end(), {"15.03.2024", "10:15:00", "15.03.2024", "10:21:30", "1"});
    append_row(t, cells);
  }
}

// The operator's working tables, as OperatorWorkFile names them, with the
// register layouts and their title rows.
void load_working_set() {
  data::DocumentRec document;
  data::LoadOperator(document, kOperator);
  for (data::RegisterKind kind : kWorkingKinds) {
    const std::string name = data::OperatorWorkFile(kind, document);
    data::VDiskCreateTableFromWidthStr(name, data::RegisterWidths(kind));
    if (!data::VDiskOpenTable(name)) continue;
    data::VTableObj& t = *data::CurrentVTable;
    t.InitHeader(data::RegisterTitles(kind), 1);
    fill_working_table(t, kind);
    data::VDiskPopCurrent();
  }
}

int64_t state_file_bytes() { return platform::file_size(data::kVDiskStateFile); }

// A cell of the sales register's working table, given another value before
// each save: one table changed.
void change_one_table(int k) {
  data::DocumentRec document;
  data::LoadOperator(document, kOperator);
  data::VDiskSetCell(data::OperatorWorkFile(1, document), 3, 2, std::to_string(k % 1000));
}

void save(benchmark::State& state) {
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change_one_table(++k);
    state.ResumeTiming();
    data::SaveVDiskOnExit();
  }
  if (data::ErrorPending()) {
    state.SkipWithError("the save failed");
    return;
  }
  state.counters["state_bytes"] = static_cast<double>(state_file_bytes());
  state.counters["tables"] = data::VDiskTableCount();
}

// The save as a new data set has it: no control copies.
void BM_SaveVDiskOnExit(benchmark::State& state) {
  data::ControlRecordFlag = 0;
  save(state);
}
ORVEL_BENCHMARK(BM_SaveVDiskOnExit)->Unit(benchmark::kMillisecond)->UseRealTime();

// With the control copies on.
void BM_SaveVDiskOnExitWithControlCopies(benchmark::State& state) {
  data::ControlRecordFlag = 1;
  save(state);
  data::ControlRecordFlag = 0;
}
ORVEL_BENCHMARK(BM_SaveVDiskOnExitWithControlCopies)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ;

// The files of a save with the control copies on, one table changed: the state
// file and that table's copy, each with the bytes the save left, replaced
// durably (a temporary file written and flushed, renamed over the file, its
// folder flushed), the two side by side on two threads so that their waits for
// the disk overlap. Plain system calls: what the disk alone asks of such a
// save, however the program goes about it.
struct FloorFile {
  std::string folder, name, bytes;
};
std::vector<FloorFile> floor_files;

bool replace_durably(const FloorFile& f) {
  const std::string path = f.folder + "/" + f.name, temp = path + ".~floor";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size()) &&
                       ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) return false;
  const int dir = ::open(f.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  return ::close(dir) == 0 && synced;
}

// Whether the floor's files were found; the benchmark fails when not.
bool floor_files_found(benchmark::State& state) {
  if (floor_files.size() == 2) return true;
  state.SkipWithError("the files of a save with control copies were not found");
  return false;
}

void BM_FloorOfTheSaveWithControlCopies(benchmark::State& state) {
  if (!floor_files_found(state)) return;
  bool ok = true;
  for (auto _ : state) {
    bool copy_ok = true;
    std::thread copy([&] { copy_ok = replace_durably(floor_files[1]); });
    ok = replace_durably(floor_files[0]) && ok;
    copy.join();
    ok = ok && copy_ok;
  }
  if (!ok) state.SkipWithError("a file of the floor could not be replaced");
}
ORVEL_BENCHMARK(BM_FloorOfTheSaveWithControlCopies)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ;

// The floor of the save without the copies: the state file alone, replaced
// durably the same way.
void BM_FloorOfTheSave(benchmark::State& state) {
  if (!floor_files_found(state)) return;
  bool ok = true;
  for (auto _ : state) ok = replace_durably(floor_files[0]) && ok;
  if (!ok) state.SkipWithError("a file of the floor could not be replaced");
}
ORVEL_BENCHMARK(BM_FloorOfTheSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor's files: the state file as a save with the copies on leaves it and
// the copy of the sales register's working table, the table the benchmark
// changes, in the working folder, under names of their own beside them.
void find_floor_files() {
  data::ControlRecordFlag = 1;
  change_one_table(0);
  data::SaveVDiskOnExit();
  data::ControlRecordFlag = 0;
  data::DocumentRec document;
  data::LoadOperator(document, kOperator);
  const std::string copy = data::DataFileName(data::OperatorWorkFile(1, document));
  FloorFile state{".", "FLOOR_STATE", {}}, table{data::WorkDirName, "FLOOR_COPY", {}};
  if (platform::read_whole_file(data::kVDiskStateFile, state.bytes) &&
      platform::read_whole_file(data::WorkDirName + "\\" + copy, table.bytes))
    floor_files = {state, table};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::ui::headless::install();
  // A fatal error of the data layer ends the run with its message, not silently.
  platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });

  std::string dir = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(dir.data())) return 2;
  const std::string old_dir = platform::current_dir_system();
  platform::set_current_dir_system(dir);

  int status = 0;
  try {
    data::VDiskInit();
    data::InitializeDatabase();
    load_working_set();
    data::SaveVDiskOnExit();
    if (data::ErrorPending()) throw platform::ProcessExit{data::LastErrorCode};
    std::printf("in-memory store: %d tables, state file %lld bytes\n", data::VDiskTableCount(),
                static_cast<long long>(state_file_bytes()));
    find_floor_files();
    // Chained: the save without the copies, with them, their floor and the
    // floor without them, each pair of the bars side by side.
    bench::RatioReporter reporter;
    bench::run_rounds(reporter,
                      bench::Rounds{{{"BM_SaveVDiskOnExitWithControlCopies", "BM_SaveVDiskOnExit"},
                                     {"BM_SaveVDiskOnExitWithControlCopies", "BM_FloorOfTheSaveWithControlCopies"},
                                     {"BM_FloorOfTheSaveWithControlCopies", "BM_FloorOfTheSave"}},
                                    {}});
    if (reporter.failed ||
        !bench::check_ratio(reporter, "BM_SaveVDiskOnExitWithControlCopies", "BM_FloorOfTheSaveWithControlCopies",
                            1.5, bench::Basis::kWall))
      status = 1;
    // The save with the copies against the same save without them, scaled by
    // what their files alone cost against each other: a second file replaced
    // durably, in another folder, is a wait for the disk the copies cannot do
    // without.
    if (!bench::check_scaled_ratio(reporter, "BM_SaveVDiskOnExitWithControlCopies", "BM_SaveVDiskOnExit", 1.5,
                                   bench::Basis::kWall, "BM_FloorOfTheSaveWithControlCopies", "BM_FloorOfTheSave"))
      status = 1;
    // Shown beside them: the save without the copies as it stands.
    bench::check_ratio(reporter, "BM_SaveVDiskOnExitWithControlCopies", "BM_SaveVDiskOnExit", 1.5,
                       bench::Basis::kWall);
    // What was saved last must load back whole.
    const int32_t saved = data::VDiskTableCount();
    data::VDiskInit();
    if (!data::VDiskLoadState() || data::VDiskTableCount() != saved) {
      std::fprintf(stderr, "vdisk_save_bench: the saved state file does not load back whole\n");
      status = 1;
    }
  } catch (const platform::ProcessExit& e) {
    std::fprintf(stderr, "vdisk_save_bench: fatal error: %s\n",
                 platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
    status = e.status == 0 ? 1 : e.status;
  }

  data::VDiskDone();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);
  benchmark::Shutdown();
  return status;
}
