// The register reports on a busy month and on a year of such months, each
// against one sequential read of the registers it covers, measured in the
// same run:
//   - the month's sums by payment kind (report 11, every register linked) and
//     the month's sold positions (report 21) with the goods summary: at most
//     3 x one read of the month's register files;
//   - the year's report 11: at most 1.2 x the month's times the months;
//   - the administrator's login view (the payment summary of today) on the
//     30th of the busy month, its registers' day indexes made the day before
//     (so the view first brings the 30th's rows into them): under 2 % of the
//     month's report 11;
//   - where SQLite is at hand, the month's payment summary and its sold items
//     computed by SQLite from the same rows loaded into indexed tables
//     beforehand (the queries' time only), shown beside them.
// Each bar is printed as met or MISSED, on the wall-clock times, with the
// CPU times beside them (a loaded machine stretches the wall-clock times of
// the reports more than the read's). The program ends with status 1 when a
// report fails, and also when a bar is missed if ORVEL_BENCH_ENFORCE is 1.
// No bar is enforced otherwise yet. The month's report 11 meets its bar
// (1.9 .. 2.9 x), but a busy machine has stretched it past 3 x before. The
// year's mostly holds, but its time swings between runs on one machine (430 ..
// 720 ms for the same build and data), so its ratio does too (0.99 .. 1.57).
// Of the others, report 21 keeps its copies, writes the report table and its
// text, and writes the sorted sold positions and reads them back for the
// summary; and a day's view reads only the day's rows through the registers'
// day indexes, but it brings those indexes up to date, and it makes and
// keeps its REPORTS copies (seven tables, each created anew with its format
// file), which alone cost more than the day's rows, so it stays well above
// the day's share of the month (1/30). One read of the 30th's rows of those
// registers alone is printed beside it: about 1.6 % of the month's report 11.
//
// The busy month is November 2024: 800 receipts a day (24,000), 1 .. 9 lines
// each (about 120,000 item rows), three cashiers and two devices, card and
// combined payments, storno and annulled lines, invoices and service sums,
// stored as the program stores its registers (scrambled, protected). The year
// is the twelve months up to it; ORVEL_BENCH_MONTHS sets fewer (the year's bar
// then compares with that many months).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "admin/goods_summary.h"
#include "admin/register_extract.h"
#include "admin/report_state.h"
#include "admin/report_tables.h"
#include "data/browser_state.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/register_day_index.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "mainwindow/grid.h"
#include "mainwindow/startup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#ifdef ORVEL_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using namespace orvel;

int32_t g_months = 12;

void make_payment_kinds() {
  const std::string name = data::payment_kinds::kFile;
  data::VDiskCreateTableFromWidthStr(name, "12,5,10,2,10,10,10");
  data::VDiskOpenTable(name);
  data::VTableObj& t = *data::CurrentVTable;
  t.InitHeader("плащане,код,макс.,а.,дата нач.,дата пп,дата деак."_cp, 1);
  for (const auto& [kind, code] : std::vector<std::pair<std::string, std::string>>{
           {"БРОЙ"_cp, "P"}, {"КАРТА"_cp, "D"}, {"КРЕДИТ"_cp, "N"}, {"ВСИЧКИ"_cp, "."}}) {
    t.FillBuffer(' ');
    t.PutCell(data::payment_kinds::kName, kind);
    t.PutCell(data::payment_kinds::kCode, code);
    t.PutCell(data::payment_kinds::kActivated, "1");
    t.WriteRecord(t.LastRecord + 1);
  }
  data::VDiskPopCurrent();
}

bool generate() {
  testing::RegisterMonths wanted;
  wanted.last_period = "2411";
  wanted.months = g_months;
  wanted.documents_per_day = 800;
  wanted.max_lines = 9;
  wanted.items = 5000;
  wanted.operators = 3;
  wanted.second_device_serial = "DT000002";
  wanted.card_every = 4;
  wanted.combined_every = 20;
  wanted.storno_every = 200;
  wanted.receipt_invoices = true;
  wanted.withdrawals = true;
  testing::GeneratedRegisters out;
  const bool ok = testing::generate_registers(wanted, out);
  std::printf("generated %d months: %lld receipts, %lld item rows, %lld payment rows\n", g_months,
              static_cast<long long>(out.documents), static_cast<long long>(out.item_rows),
              static_cast<long long>(out.payment_rows));
  return ok;
}

void set_period(const std::string& from, const std::string& to) {
  admin::SetReportPeriod(from, to);
  admin::ReportPeriod.PaymentFilter.clear();
  admin::ReportPaymentFilter.clear();
  data::ReportOperatorFilter.clear();
  admin::ReportSerialFilter.clear();
}

std::string first_month() {
  int32_t month = 11 - (g_months - 1), year = 2024;
  while (month < 1) month += 12, --year;
  return "01." + data::IntToStrZeroPad(month, 2) + "." + data::IntToStrZeroPad(year, 4);
}

// One read of a register file's records from first on through the table
// layer's block reads; the bytes read.
int64_t read_from(const std::string& name, int32_t first) {
  data::BaseFObj t;
  if (!t.Open(name)) return 0;
  int64_t bytes = 0;
  const int32_t per = std::max(1, data::kBlockBytes / t.record_length());
  for (int32_t r = first; r <= t.LastRecord; r += per) {
    std::string block;
    int32_t n = 0;
    t.ReadBlock(r, std::min(per, t.LastRecord + 1 - r), n, block);
    bytes += n;
  }
  return bytes;
}

// One read of a set of register files.
int64_t read_files(const std::vector<std::string>& files) {
  int64_t bytes = 0;
  for (const std::string& name : files) bytes += read_from(name, 1);
  return bytes;
}

std::vector<std::string> month_files(const std::string& period) {
  std::vector<std::string> files;
  for (data::RegisterKind kind : {1, 2, 3, 4, 5, 101, 200, 601}) files.push_back(data::RegisterFileName(period, kind));
  return files;
}

void BM_OneReadOfTheMonth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_files(month_files("2411")));
}
BENCHMARK(BM_OneReadOfTheMonth)->Unit(benchmark::kMillisecond);

void BM_MonthSumsByPaymentKind(benchmark::State& state) {
  mainwindow::BrowserViewId = 0;
  for (auto _ : state) {
    set_period("01.11.2024", "30.11.2024");
    admin::BuildCrossRegisterReport(11, 0);
  }
}
BENCHMARK(BM_MonthSumsByPaymentKind)->Unit(benchmark::kMillisecond);

void BM_MonthSoldPositionsWithGoodsSummary(benchmark::State& state) {
  mainwindow::BrowserViewId = 0;
  for (auto _ : state) {
    set_period("01.11.2024", "30.11.2024");
    admin::BuildCrossRegisterReport(21, 1);
    std::string result;
    const std::string items = data::ReportCopyName(data::items_register::kKind);
    if (!admin::SortBrowserTable(items, 1, true, data::items_register::kCode, false, -1, 0, result)) {
      state.SkipWithError("no goods summary");
      break;
    }
    admin::DeleteReportFiles();
  }
}
BENCHMARK(BM_MonthSoldPositionsWithGoodsSummary)->Unit(benchmark::kMillisecond);

void BM_OneReadOfTheYear(benchmark::State& state) {
  std::vector<std::string> files;
  int32_t month = 11 - (g_months - 1), year = 2024;
  while (month < 1) month += 12, --year;
  for (int32_t i = 0; i < g_months; ++i) {
    for (const std::string& f : month_files(data::IntToStrZeroPad(year % 100, 2) + data::IntToStrZeroPad(month, 2)))
      files.push_back(f);
    if (++month > 12) month = 1, ++year;
  }
  for (auto _ : state) benchmark::DoNotOptimize(read_files(files));
}
BENCHMARK(BM_OneReadOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_YearSumsByPaymentKind(benchmark::State& state) {
  mainwindow::BrowserViewId = 0;
  for (auto _ : state) {
    set_period(first_month(), "30.11.2024");
    admin::BuildCrossRegisterReport(11, 0);
  }
}
BENCHMARK(BM_YearSumsByPaymentKind)->Unit(benchmark::kMillisecond)->Iterations(2);

// The login view of the 30th as the administrator meets it: his previous view
// was yesterday's, so the day indexes of the registers it reads cover their
// rows up to the end of the 29th. They are made so once: the rows of the
// 30th are cut off the month's files, the view of the 29th is shown (which
// makes the indexes), and the rows are appended again (which keeps them).
// Before each iteration, untimed, those indexes are put back, so each timed
// view brings the 30th's rows into them (reading their date and sale
// columns) before it reads the day.
const std::vector<data::RegisterKind> kLoginKinds = {1, 2, 3, 101, 601};

// The first record of the 30th in a register file of November: by its date
// column, and for the sold items the first row of the 30th's first sale.
int32_t first_row_of_30th(data::BaseFObj& t, data::RegisterKind kind, const std::string& first_unp) {
  const int32_t column = kind == 3 ? 1 : admin::RegisterDateColumn(kind);
  std::string cell;
  for (int32_t r = 3; r <= t.LastRecord; ++r) {
    t.GetCell(r, column, cell);
    if (kind == 3 ? cell == first_unp : cell == "30.11.2024") return r;
  }
  return t.LastRecord + 1;
}

void show_login_view() {
  admin::SetPeriodToday(1);
  admin::SetReportPeriod("", "");
  mainwindow::BrowserViewId = 102;
  admin::BuildCrossRegisterReport(11, 1);
  int32_t head = 0, last = 0;
  admin::AddTitlePage(102, head, last);
}

void set_day(int32_t d) {
  static platform::SYSTEMTIME day{};
  day = platform::SYSTEMTIME{};
  day.wYear = 2024;
  day.wMonth = 11;
  day.wDay = static_cast<uint16_t>(d);
  day.wHour = 9;
  platform::set_fixed_clock(&day);
}

// The index files as the view of the 29th left them, by name.
std::map<std::string, std::string> yesterdays_indexes() {
  std::map<std::string, std::string> kept;
  std::string first_unp;
  {
    data::BaseFObj sales;
    if (!sales.Open(data::RegisterFileName("2411", data::sales_register::kKind))) return kept;
    const int32_t r = first_row_of_30th(sales, data::sales_register::kKind, "");
    if (r <= sales.LastRecord) sales.GetCell(r, data::sales_register::kUnp, first_unp);
  }
  std::map<data::RegisterKind, std::string> cut;  // the 30th's records as stored
  for (data::RegisterKind kind : kLoginKinds) {
    data::BaseFObj t;
    if (!t.Open(data::RegisterFileName("2411", kind))) return kept;
    const int32_t from = first_row_of_30th(t, kind, first_unp);
    const int64_t length = t.record_length();
    std::string& bytes = cut[kind];
    bytes.resize(static_cast<std::size_t>((t.LastRecord + 1 - from) * length));
    t.DataFile.File.read_at(from * length, bytes.data(), static_cast<int64_t>(bytes.size()));
    t.TruncateAt(from);
  }
  set_day(29);
  show_login_view();
  for (data::RegisterKind kind : kLoginKinds) {
    const std::string name = data::RegisterFileName("2411", kind);
    data::BaseFObj t;
    if (!t.Open(name)) return kept;
    // Appended as stored, after the last record: the index stays.
    t.DataFile.File.write_at((t.LastRecord + 1) * static_cast<int64_t>(t.record_length()), cut[kind].data(),
                             static_cast<int64_t>(cut[kind].size()));
    t.Close();
    const std::string index = data::RecordRunIndexName(name);
    platform::read_whole_file(index, kept[index]);
  }
  return kept;
}

// One read of the 30th's rows of the registers the login view reads, through
// the table layer's block reads as the month's one read: what a view that
// reads only the day's rows costs at the least.
void BM_OneReadOfThe30th(benchmark::State& state) {
  static const std::vector<std::pair<std::string, int32_t>> days = [] {
    std::vector<std::pair<std::string, int32_t>> from;
    std::string first_unp;
    for (data::RegisterKind kind : kLoginKinds) {
      data::BaseFObj t;
      if (!t.Open(data::RegisterFileName("2411", kind))) continue;
      const int32_t r = first_row_of_30th(t, kind, first_unp);
      if (kind == data::sales_register::kKind && r <= t.LastRecord) t.GetCell(r, data::sales_register::kUnp, first_unp);
      from.emplace_back(data::RegisterFileName("2411", kind), r);
    }
    return from;
  }();
  for (auto _ : state) {
    int64_t bytes = 0;
    for (const auto& [name, first] : days) bytes += read_from(name, first);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_OneReadOfThe30th)->Unit(benchmark::kMillisecond);

void BM_AdministratorLoginView(benchmark::State& state) {
  static const std::map<std::string, std::string> kept = yesterdays_indexes();
  if (kept.size() != kLoginKinds.size()) state.SkipWithError("no indexes of the 29th");
  set_day(30);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [name, bytes] : kept) platform::write_file_atomic(name, bytes);
    state.ResumeTiming();
    show_login_view();
  }
  mainwindow::BrowserViewId = 0;
  platform::set_fixed_clock(nullptr);
  admin::DeleteReportFiles();
}
BENCHMARK(BM_AdministratorLoginView)->Unit(benchmark::kMillisecond);

#ifdef ORVEL_BENCH_SQLITE
// The month's rows in SQLite tables with indexes on the УНП and the date.
sqlite3* g_db = nullptr;

void load_sqlite() {
  sqlite3_open(":memory:", &g_db);
  sqlite3_exec(g_db,
               "CREATE TABLE sales(unp TEXT, day TEXT, amount REAL);"
               "CREATE TABLE payments(unp TEXT, day TEXT, amount REAL, letter TEXT);"
               "CREATE TABLE items(unp TEXT, code TEXT, quantity REAL, amount REAL);"
               "CREATE TABLE service(day TEXT, amount REAL);",
               nullptr, nullptr, nullptr);
  struct Load {
    data::RegisterKind kind;
    const char* sql;
    std::vector<int32_t> columns;  // text columns then numbers, as the statement takes them
    std::vector<bool> number;
  };
  namespace sales = data::sales_register;
  namespace payments = data::payments_register;
  namespace items = data::items_register;
  namespace service = data::service_register;
  const std::vector<Load> loads = {
      {sales::kKind, "INSERT INTO sales VALUES(?,?,?)", {sales::kUnp, sales::kOpenDate, sales::kDue},
       {false, false, true}},
      {payments::kKind, "INSERT INTO payments VALUES(?,?,?,?)",
       {payments::kUnp, payments::kOpenDate, payments::kDue, payments::kPaymentKind}, {false, false, true, false}},
      {items::kKind, "INSERT INTO items VALUES(?,?,?,?)", {items::kUnp, items::kCode, items::kQuantity, items::kValue},
       {false, false, true, true}},
      {service::kKind, "INSERT INTO service VALUES(?,?)", {service::kDate, service::kAmount}, {false, true}}};
  sqlite3_exec(g_db, "BEGIN", nullptr, nullptr, nullptr);
  for (const Load& load : loads) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(g_db, load.sql, -1, &st, nullptr);
    data::BaseFObj t;
    if (!t.Open(data::RegisterFileName("2411", load.kind))) continue;
    for (int32_t r = 3; r <= t.LastRecord; ++r) {
      t.ReadRecord(r);
      for (std::size_t i = 0; i < load.columns.size(); ++i) {
        std::string cell;
        t.ExtractCell(t.Buffer, load.columns[i], cell);
        if (load.number[i]) {
          sqlite3_bind_double(st, static_cast<int>(i) + 1, data::NumberOrZero(cell));
        } else {
          if (load.columns[i] == 4 || load.columns[i] == 3 || load.columns[i] == 7)
            if (load.kind != 3) cell = admin::ReportDateKey(cell);
          sqlite3_bind_text(st, static_cast<int>(i) + 1, cell.c_str(), -1, SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_exec(g_db,
               "COMMIT;CREATE INDEX sales_unp ON sales(unp);CREATE INDEX sales_day ON sales(day);"
               "CREATE INDEX payments_day ON payments(day);CREATE INDEX payments_unp ON payments(unp);"
               "CREATE INDEX items_unp ON items(unp);CREATE INDEX service_day ON service(day);",
               nullptr, nullptr, nullptr);
}

double sqlite_rows(const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr);
  double sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 1);
  sqlite3_finalize(st);
  return sum;
}

void BM_SQLiteMonthSumsByPaymentKind(benchmark::State& state) {
  for (auto _ : state) {
    // The payment summary, the receipts, the sold items of the month's
    // payments and the service sums.
    benchmark::DoNotOptimize(sqlite_rows(
        "SELECT letter, SUM(amount), COUNT(*) FROM payments WHERE day BETWEEN '2024.11.01' AND '2024.11.30' "
        "GROUP BY letter"));
    benchmark::DoNotOptimize(
        sqlite_rows("SELECT unp, amount FROM sales WHERE day BETWEEN '2024.11.01' AND '2024.11.30'"));
    benchmark::DoNotOptimize(sqlite_rows(
        "SELECT i.unp, i.amount FROM items i WHERE i.unp IN (SELECT unp FROM payments WHERE day BETWEEN "
        "'2024.11.01' AND '2024.11.30')"));
    benchmark::DoNotOptimize(
        sqlite_rows("SELECT day, SUM(amount) FROM service WHERE day BETWEEN '2024.11.01' AND '2024.11.30'"));
  }
}
BENCHMARK(BM_SQLiteMonthSumsByPaymentKind)->Unit(benchmark::kMillisecond);
#endif

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds, cpu_seconds;
  bool failed = false;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed = true;
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        cpu_seconds[run.run_name.function_name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::ui::headless::install();
  if (const char* months = std::getenv("ORVEL_BENCH_MONTHS")) g_months = std::max(1, std::min(12, std::atoi(months)));

  std::string dir = std::filesystem::temp_directory_path().string() + "/orvel_bench_XXXXXX";
  if (!::mkdtemp(dir.data())) return 2;
  const std::string old_dir = platform::current_dir_system();
  platform::set_current_dir_system(dir);
  data::VDiskInit();
  data::CreateDefinitionRegistries();
  data::ProgressCallback = [](const std::string&, const std::string&, double) {};
  make_payment_kinds();
  platform::make_dir(data::RegsDirName);
  platform::make_dir(data::WorkDirName);
  mainwindow::TempTable2Path = data::WorkDirName + "\\TEMP_TABLE2.TLK";
  const auto start = std::chrono::steady_clock::now();
  const bool generated = generate();
  std::printf("generation took %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
#ifdef ORVEL_BENCH_SQLITE
  load_sqlite();
#endif

  RatioReporter reporter;
  if (generated) benchmark::RunSpecifiedBenchmarks(&reporter);

#ifdef ORVEL_BENCH_SQLITE
  sqlite3_close(g_db);
#endif
  data::VDiskDone();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);

  int status = reporter.failed || !generated ? 1 : 0;
  const char* enforce_text = std::getenv("ORVEL_BENCH_ENFORCE");
  const bool enforce = enforce_text && std::string(enforce_text) == "1";
  auto time_in = [&](const std::map<std::string, double>& times, const char* name) {
    const auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  };
  auto time_of = [&](const char* name) { return time_in(reporter.seconds, name); };
  auto cpu_of = [&](const char* name) { return time_in(reporter.cpu_seconds, name); };
  // enforced: a miss ends with status 1 whatever ORVEL_BENCH_ENFORCE says.
  auto bar = [&](const char* what, double ours, double base, double cpu_ours, double cpu_base, double limit,
                 const char* unit, bool enforced) {
    if (ours < 0 || base <= 0) return;
    const double ratio = ours / base;
    const bool ok = ratio <= limit;
    std::printf("%-44s %8.3f %s (cpu %.3f; bar: at most %g %s): %s\n", what, ratio, unit,
                cpu_base > 0 ? cpu_ours / cpu_base : -1.0, limit, unit, ok ? "met" : "MISSED");
    if (!ok && (enforce || enforced)) status = 1;
  };
  const char* kRead = "BM_OneReadOfTheMonth";
  const char* kMonth = "BM_MonthSumsByPaymentKind";
  const char* kSold = "BM_MonthSoldPositionsWithGoodsSummary";
  const char* kYear = "BM_YearSumsByPaymentKind";
  const char* kLogin = "BM_AdministratorLoginView";
  const double read = time_of(kRead), cpu_read = cpu_of(kRead);
  const double month = time_of(kMonth), cpu_month = cpu_of(kMonth);
  bar("month's report 11 / one read of the month", month, read, cpu_month, cpu_read, 3, "x", false);
  bar("month's report 21 and goods summary / one read", time_of(kSold), read, cpu_of(kSold), cpu_read, 3, "x",
      false);
  bar("year's report 11 / months x month's report 11", time_of(kYear), month * g_months, cpu_of(kYear),
      cpu_month * g_months, 1.2, "x", false);
  bar("login view / month's report 11", time_of(kLogin) * 100, month, cpu_of(kLogin) * 100, cpu_month, 2, "%",
      false);
  if (const double day = time_of("BM_OneReadOfThe30th"); day > 0 && month > 0)
    std::printf("%-44s %8.3f %% (cpu %.3f): what reading only the day's rows costs\n",
                "one read of the 30th / month's report 11", day * 100 / month,
                cpu_month > 0 ? cpu_of("BM_OneReadOfThe30th") * 100 / cpu_month : -1.0);
  std::printf("side by side, ms (cpu): report 11 of the month %.1f (%.1f), report 21 %.1f (%.1f), one read %.1f (%.1f)",
              month * 1e3, cpu_month * 1e3, time_of(kSold) * 1e3, cpu_of(kSold) * 1e3, read * 1e3, cpu_read * 1e3);
#ifdef ORVEL_BENCH_SQLITE
  std::printf(", SQLite queries %.1f (%.1f)", time_of("BM_SQLiteMonthSumsByPaymentKind") * 1e3,
              cpu_of("BM_SQLiteMonthSumsByPaymentKind") * 1e3);
#endif
  std::printf("; login view %.1f (%.1f); year: report 11 %.1f (%.1f), one read %.1f (%.1f)\n", time_of(kLogin) * 1e3,
              cpu_of(kLogin) * 1e3, time_of(kYear) * 1e3, cpu_of(kYear) * 1e3, time_of("BM_OneReadOfTheYear") * 1e3,
              cpu_of("BM_OneReadOfTheYear") * 1e3);
  benchmark::Shutdown();
  return status;
}
