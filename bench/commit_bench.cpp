// The commit of a finished document to the period registers (a 3-line cash
// receipt: registers 1, 2 and 3, the counters and the store saved, under the
// registers lock), alone: the working tables are written and the receipt's
// state recorded outside the timing. Measured twice in the same run: on a
// month whose registers are still empty, and on a month that already holds
// 120,000 item rows in register 3 (24,000 documents of 5 lines, with their
// sales and payment rows). The bar: the commit on the busy month costs at most
// 1.5 times the commit on the empty one, on CPU time, measured with the
// disk's flushes left out (their number is the same on both months, and on a shared disk
// their time is mostly other programs' traffic); the program ends with status
// 1 when it misses it (the check for rows already appended must look only at
// the register's end, never read it whole). The same pair with real flushes
// is reported beside it.
//
// Each month lives in a data directory of its own, a new data set made by the
// data layer (InitializeDatabase); the month's rows by the register generator
// of tests/support.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "documents/commit.h"
#include "documents/document_state_file.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "bench_support.h"
#include "platform/file_system.h"
#include "support/no_sync_files.h"
#include "support/register_month.h"

namespace {

using namespace orvel;
using data::CurrentDocument;

constexpr int32_t kOperator = 100;
constexpr int32_t kMonthDocuments = 24'000;
constexpr int32_t kMonthLines = 5;
constexpr double kBar = 1.5;

std::string period_now() {
  std::string period, unused;
  data::GetDateTimeStrs(1, period, unused);
  return period;
}

// A data directory with a new data set, the settings of one workplace, and
// the month's registers: empty (made from their samples) or with the busy
// month's rows.
bool make_data_dir(const std::string& dir, bool busy) {
  if (!platform::make_dir(platform::from_system_path(dir)) || !platform::set_current_dir_system(dir)) return false;
  data::VDiskInit();
  data::InitializeDatabase();
  data::FDSerial = "DT123456";
  data::EmulatorMode = 1;
  data::VatIncluded = 1;
  data::DefaultTaxGroup = "Б"_cp;
  data::TaxGroupRates = {"0", "20", "20", "9", "0", "0", "0", "0"};
  data::SiteCode = "0001";
  data::SiteName = "ОБЕКТ"_cp;
  data::WorkplaceCode = "0001";
  data::LoadOperator(CurrentDocument, kOperator);
  CurrentDocument.ScreenMode = 1;
  testing::RegisterMonth month;
  month.period = period_now();
  month.documents = busy ? kMonthDocuments : 0;
  month.lines = kMonthLines;
  month.serial = data::FDSerial;
  month.operator_code = kOperator;
  return testing::write_register_month(month) && !data::ErrorPending();
}

int32_t next_document = 0;

// The next receipt, closed on the device: its working tables written and its
// state recorded, as the receipt leaves them for the commit.
void close_next_receipt() {
  ++next_document;
  mainwindow::TSGrid basket;
  for (int32_t row = 1; row <= 3; ++row) {
    basket.SetCell(mainwindow::kBasketCode, row, data::IntToStrZeroPad(row, 6));
    basket.SetCell(mainwindow::kBasketName, row, "СТОКА "_cp + std::to_string(row));
    basket.SetCell(mainwindow::kBasketQuantity, row, "2");
    basket.SetCell(mainwindow::kBasketPrice, row, "1.25");
  }
  CurrentDocument.LineCount = 3;
  CurrentDocument.Total = 7.5;
  CurrentDocument.DiscountTotal = 0;
  CurrentDocument.DocType = "1";
  CurrentDocument.PaymentKindName = "БРОЙ"_cp;
  CurrentDocument.DocNumber = kMonthDocuments + next_document;
  const std::string sequence = data::IntToStrZeroPad(kMonthDocuments + next_document, 7);
  CurrentDocument.UNP = data::FDSerial + "-" + data::IntToStrZeroPad(kOperator, 4) + "-" + sequence;
  data::GetDateTimeStrs(0, CurrentDocument.DocDate, CurrentDocument.DocTime);
  CurrentDocument.CloseDate = CurrentDocument.DocDate;
  CurrentDocument.CloseTime = CurrentDocument.DocTime;
  device::DocNumber = CurrentDocument.DocNumber;
  device::UNPNumberText = sequence;
  documents::SaveDocumentToRegisters(basket);
  documents::WriteReceiptClosed(CurrentDocument.DocNumber, CurrentDocument.UNP, CurrentDocument.CloseDate,
                                CurrentDocument.CloseTime);
}

void commit(benchmark::State& state, const std::string& dir) {
  if (!platform::set_current_dir_system(dir)) {
    state.SkipWithError("no data directory");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    close_next_receipt();
    state.ResumeTiming();
    const documents::CommitResult result = documents::CommitDocumentToRegisters(0, 1);
    state.PauseTiming();
    if (result != documents::CommitResult::kCommitted || data::ErrorPending()) {
      state.SkipWithError("the commit failed");
      state.ResumeTiming();
      break;
    }
    documents::ClearAllWorkRegisters();
    documents::RemoveDocumentState();
    state.ResumeTiming();
  }
  data::BaseFObj items;
  if (items.Open(data::RegisterFileName(period_now(), 3)))
    state.counters["register3_rows"] = items.LastRecord - data::kHeaderRecords + 1;
}

std::string empty_dir, busy_dir;

// The commit's flushes cost the same whatever the register holds, and on a
// busy disk they are most of its time: the pair measured with the flushes
// left out shows what grows with the register (the bar); the pair with real
// flushes is the commit as a workplace sees it (reported).
void with_flushes_left_out(benchmark::State& state, const std::string& dir) {
  testing::NoSyncFileSystem no_sync;
  platform::FileSystemOverride fast(no_sync);
  commit(state, dir);
}

void BM_CommitOnEmptyRegisters(benchmark::State& state) { with_flushes_left_out(state, empty_dir); }
void BM_CommitAfterAMonthOf120000ItemRows(benchmark::State& state) { with_flushes_left_out(state, busy_dir); }
void BM_FlushedCommitOnEmptyRegisters(benchmark::State& state) { commit(state, empty_dir); }
void BM_FlushedCommitAfterAMonthOf120000ItemRows(benchmark::State& state) { commit(state, busy_dir); }
// Each commit benchmark: in milliseconds, for at least 0.3 s a round.
void in_rounds(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3); }
BENCHMARK(BM_CommitOnEmptyRegisters)->Apply(in_rounds);
BENCHMARK(BM_CommitAfterAMonthOf120000ItemRows)->Apply(in_rounds);
BENCHMARK(BM_FlushedCommitOnEmptyRegisters)->Apply(in_rounds);
BENCHMARK(BM_FlushedCommitAfterAMonthOf120000ItemRows)->Apply(in_rounds);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::ui::headless::install();
  // A fatal error ends the run with its message, not silently.
  platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
  data::TempMessageHook = [](const std::string&, const std::string&, double) {};
  data::RegistersLockWaitHook = [](const data::RegistersLockWait&) { return data::RegistersLockChoice::kWait; };

  std::string root = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(root.data())) return 2;
  const std::string old_dir = platform::current_dir_system();
  empty_dir = root + "/empty";
  busy_dir = root + "/busy";

  int status = 0;
  bench::RatioReporter reporter;
  try {
    // The busy month's data set stays loaded: the store's tables are the same
    // in both directories, only the registers differ.
    if (!make_data_dir(empty_dir, false) || !make_data_dir(busy_dir, true))
      throw platform::ProcessExit{data::LastErrorCode == 0 ? 1 : data::LastErrorCode};
    std::printf("register 3 of the busy month: %d item rows\n", kMonthDocuments * kMonthLines);
    bench::run_rounds(reporter, bench::Rounds{{{"BM_CommitAfterAMonthOf120000ItemRows", "BM_CommitOnEmptyRegisters"},
                                               {"BM_FlushedCommitAfterAMonthOf120000ItemRows",
                                                "BM_FlushedCommitOnEmptyRegisters"}},
                                              {}});
  } catch (const platform::ProcessExit& e) {
    std::fprintf(stderr, "commit_bench: fatal error: %s\n", platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
    status = e.status == 0 ? 1 : e.status;
  }
  if (reporter.failed) status = 1;

  if (status == 0) {
    // With the flushes left out the commit is bound by the processor: decided
    // on CPU time. The pair with real flushes waits for the disk: its wall
    // times are shown.
    if (!bench::check_ratio(reporter, "BM_CommitAfterAMonthOf120000ItemRows", "BM_CommitOnEmptyRegisters", kBar,
                            bench::Basis::kCpu))
      status = 1;
    bench::print_figure(reporter, "BM_FlushedCommitOnEmptyRegisters");
    bench::print_figure(reporter, "BM_FlushedCommitAfterAMonthOf120000ItemRows");
  }

  data::VDiskDone();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(root);
  benchmark::Shutdown();
  return status;
}
