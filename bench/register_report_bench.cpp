// The register reports on a busy month and on a year of such months, each
// against what its files alone cost and against one sequential read of the
// registers it covers, measured in the same run:
//   - the month's sums by payment kind (report 11, every register linked): at
//     most 3 x one read of the month's register files on CPU time, and at
//     most 0.5 x the SQLite queries below;
//   - the month's sold positions (report 21) with the goods summary: at most
//     1.3 x its floor on wall time and 2 x on CPU time, and at most 1 x the
//     SQLite queries of the same job (below);
//   - the year's report 11: at most 1.1 x the reports of its twelve months
//     run one after another, and at most 1.1 x twelve times the busy month's
//     scaled by what one read of the year costs against twelve of the
//     month's (the files of the year do not cost twelve times the month's),
//     on CPU time (twelve times the busy month as it stands is shown beside
//     them);
//   - the administrator's login view (the payment summary of today) on the
//     30th of the busy month, its registers' day indexes made the day before
//     (so the view first brings the 30th's rows into them): at most 1.5 x its
//     floor and 1.5 x the same view on the 2nd (the registers holding two
//     days), on wall and on CPU time; one read of the 30th's rows is shown
//     beside it;
//   - where SQLite is at hand, each report's job done by SQLite on the same
//     rows loaded into indexed tables beforehand (the queries' time only):
//     for report 11 the month's payment summary over every payment kind and
//     the amounts of the receipts, the sold items and the service sums; for
//     report 21, which the program runs on the cash payments when no payment
//     kind is chosen, those payments, their receipts, every column the report
//     shows of their sold positions in register order, the goods summary
//     grouped by code in code order and the cash service sums. (Report 21
//     was compared with report 11's queries before: another selection, fewer
//     columns and no grouping.)
// A floor (bench_support.h, FileFloor) is what the files of one run of the
// work cost alone: the files it writes, the same bytes under the same names,
// written and read back (for the view the REPORTS copies it keeps, the report
// tables and the day index of register 3 rewritten whole; for report 21 some
// 40 MB), and the parts of the registers and their indexes it reads, read
// once (about 1 MB for the view, 28 MB for report 21).
// Each bar is printed as met or MISSED with the wall and CPU times of both
// sides, and decided as bench_support.h decides a bar (the median of the
// ratios of rounds in which the two sides ran back to back). The program ends with status 1 when a report
// fails or a bar is missed.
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
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "admin/goods_summary.h"
#include "bench_support.h"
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
#include "platform/file_system.h"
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
    t.PutCell(data::payment_kinds::kActive, "1");
    t.WriteRecord(t.LastRecord + 1);
  }
  data::VDiskPopCurrent();
}

bool generate() {
  testing::RegisterMonths wanted = testing::busy_months("2411", g_months);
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
ORVEL_BENCHMARK(BM_OneReadOfTheMonth)->Unit(benchmark::kMillisecond);

void BM_MonthSumsByPaymentKind(benchmark::State& state) {
  mainwindow::BrowserViewId = 0;
  for (auto _ : state) {
    set_period("01.11.2024", "30.11.2024");
    admin::BuildCrossRegisterReport(11, 0);
  }
}
ORVEL_BENCHMARK(BM_MonthSumsByPaymentKind)->Unit(benchmark::kMillisecond);

// Report 21 of the month with its goods summary, its files removed after it;
// false when there was no summary.
bool sold_positions_with_goods_summary() {
  mainwindow::BrowserViewId = 0;
  set_period("01.11.2024", "30.11.2024");
  admin::BuildCrossRegisterReport(21, 1);
  std::string result;
  const std::string items = data::ReportCopyName(data::items_register::kKind);
  const bool summed = admin::SortBrowserTable(items, 1, true, data::items_register::kCode, false, -1, 0, result);
  admin::DeleteReportFiles();
  return summed;
}

void BM_MonthSoldPositionsWithGoodsSummary(benchmark::State& state) {
  for (auto _ : state) {
    if (!sold_positions_with_goods_summary()) {
      state.SkipWithError("no goods summary");
      break;
    }
  }
}
ORVEL_BENCHMARK(BM_MonthSoldPositionsWithGoodsSummary)->Unit(benchmark::kMillisecond);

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
// Three runs a round: one run of the year is a single pass through its
// files, whose first touches weigh more than in the month's many runs.
BENCHMARK(BM_YearSumsByPaymentKind)->Unit(benchmark::kMillisecond)->Iterations(3);

// Report 11 of each of the year's months in turn, the year's files each read
// once a run as the year's report reads them: the months' own sum, which the
// year is held against. (The busy month run again and again finds much of
// its files still in the processor's cache from the run before, which the
// year's twelve times as many files cannot; the year against twelve of that
// month is shown beside it.)
void BM_MonthsOfTheYearOneByOne(benchmark::State& state) {
  mainwindow::BrowserViewId = 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (auto _ : state) {
    int32_t month = 11 - (g_months - 1), year = 2024;
    while (month < 1) month += 12, --year;
    for (int32_t i = 0; i < g_months; ++i) {
      const int days = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
      const std::string tail = "." + data::IntToStrZeroPad(month, 2) + "." + data::IntToStrZeroPad(year, 4);
      set_period("01" + tail, data::IntToStrZeroPad(days, 2) + tail);
      admin::BuildCrossRegisterReport(11, 0);
      if (++month > 12) month = 1, ++year;
    }
  }
}
BENCHMARK(BM_MonthsOfTheYearOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

// The login view of the 30th as the administrator meets it: his previous view
// was yesterday's, so the day indexes of the registers it reads cover their
// rows up to the end of the 29th. They are made so once: the rows of the
// 30th are cut off the month's files, the view of the 29th is shown (which
// makes the indexes), and the rows are appended again (which keeps them).
// Before each iteration, untimed, those indexes are put back, so each timed
// view brings the 30th's rows into them (reading their date and sale
// columns) before it reads the day.
const std::vector<data::RegisterKind> kLoginKinds = {1, 2, 3, 101, 601};

// The date of day d of November 2024 as the registers hold it.
std::string date_of(int32_t d) { return data::IntToStrZeroPad(d, 2) + ".11.2024"; }

// The first record of a day in a register file of November: by its date
// column, and for the sold items the first row of the day's first sale.
int32_t first_row_of_day(data::BaseFObj& t, data::RegisterKind kind, const std::string& date,
                         const std::string& first_unp) {
  const int32_t column = kind == 3 ? 1 : admin::RegisterDateColumn(kind);
  std::string cell;
  for (int32_t r = 3; r <= t.LastRecord; ++r) {
    t.GetCell(r, column, cell);
    if (kind == 3 ? cell == first_unp : cell == date) return r;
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

// The records of the login view's registers, as stored, by kind.
using StoredRows = std::map<data::RegisterKind, std::string>;

// Cuts the records of day d and after off the month's files of the login
// view's registers; what was cut.
StoredRows cut_from_day(int32_t d) {
  StoredRows cut;
  std::string first_unp;
  {
    data::BaseFObj sales;
    if (!sales.Open(data::RegisterFileName("2411", data::sales_register::kKind))) return cut;
    const int32_t r = first_row_of_day(sales, data::sales_register::kKind, date_of(d), "");
    if (r <= sales.LastRecord) sales.GetCell(r, data::sales_register::kUnp, first_unp);
  }
  for (data::RegisterKind kind : kLoginKinds) {
    data::BaseFObj t;
    if (!t.Open(data::RegisterFileName("2411", kind))) return {};
    const int32_t from = first_row_of_day(t, kind, date_of(d), first_unp);
    const int64_t length = t.record_length();
    std::string& bytes = cut[kind];
    bytes.resize(static_cast<std::size_t>((t.LastRecord + 1 - from) * length));
    t.DataFile.File.read_at(from * length, bytes.data(), static_cast<int64_t>(bytes.size()));
    t.TruncateAt(from);
  }
  return cut;
}

// Appends what cut_from_day cut, as stored, after the last record: the day
// indexes stay as they are.
void append_back(const StoredRows& cut) {
  for (const auto& [kind, bytes] : cut) {
    data::BaseFObj t;
    if (!t.Open(data::RegisterFileName("2411", kind))) return;
    t.DataFile.File.write_at((t.LastRecord + 1) * static_cast<int64_t>(t.record_length()), bytes.data(),
                             static_cast<int64_t>(bytes.size()));
  }
}

// The names of the index files of the login view's registers: by day and by
// sale.
std::vector<std::string> index_names() {
  std::vector<std::string> names;
  for (data::RegisterKind kind : kLoginKinds)
    for (uint32_t family : {1u, data::kSaleKeyFamily})
      names.push_back(data::RecordRunIndexName(data::RegisterFileName("2411", kind), family << 24));
  return names;
}

// The index files of the login view's registers that exist, by name.
std::map<std::string, std::string> current_indexes() {
  std::map<std::string, std::string> kept;
  for (const std::string& index : index_names()) {
    std::string bytes;
    if (platform::read_whole_file(index, bytes)) kept[index] = std::move(bytes);
  }
  return kept;
}

// Puts the index files back as current_indexes found them.
void put_indexes_back(const std::map<std::string, std::string>& kept) {
  for (const std::string& index : index_names()) {
    const auto it = kept.find(index);
    if (it != kept.end()) {
      platform::write_file_atomic(index, it->second);
    } else if (platform::file_exists(index)) {
      platform::delete_file(index);
    }
  }
}

// The index files as the view of day d - 1 left them when the registers held
// the rows up to the end of day d - 1, by name; the registers are whole again
// afterwards (with only the rows up to day last, when last is before the
// 30th: the rest is in later).
std::map<std::string, std::string> indexes_of_the_day_before(int32_t d, int32_t last, StoredRows& later) {
  later = last < 30 ? cut_from_day(last + 1) : StoredRows{};
  const StoredRows cut = cut_from_day(d);
  set_day(d - 1);
  show_login_view();
  append_back(cut);
  return current_indexes();
}

// The index files as the view of the 29th left them, by name.
std::map<std::string, std::string> yesterdays_indexes() {
  StoredRows none;
  return indexes_of_the_day_before(30, 30, none);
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
      const int32_t r = first_row_of_day(t, kind, date_of(30), first_unp);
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
ORVEL_BENCHMARK(BM_OneReadOfThe30th)->Unit(benchmark::kMillisecond);

const std::map<std::string, std::string>& kept_indexes() {
  static const std::map<std::string, std::string> kept = yesterdays_indexes();
  return kept;
}

// The 30th with yesterday's indexes put back, as the view finds them.
void before_the_view_of_the_30th() {
  for (const auto& [name, bytes] : kept_indexes()) platform::write_file_atomic(name, bytes);
  set_day(30);
}

void BM_AdministratorLoginView(benchmark::State& state) {
  // (Each register has an index of its own at least.)
  if (kept_indexes().size() < kLoginKinds.size()) state.SkipWithError("no indexes of the 29th");
  for (auto _ : state) {
    state.PauseTiming();
    before_the_view_of_the_30th();
    state.ResumeTiming();
    show_login_view();
  }
  mainwindow::BrowserViewId = 0;
  platform::set_fixed_clock(nullptr);
  admin::DeleteReportFiles();
}
ORVEL_BENCHMARK(BM_AdministratorLoginView)->Unit(benchmark::kMillisecond);

// The same view on the 2nd of the month, the registers holding the 1st and
// the 2nd, their indexes made by the view of the 1st: what the view costs
// before the month has filled. The registers and their indexes are put back
// as they were afterwards.
void BM_AdministratorLoginViewOnThe2nd(benchmark::State& state) {
  const std::map<std::string, std::string> before = current_indexes();
  StoredRows later;
  const std::map<std::string, std::string> kept = indexes_of_the_day_before(2, 2, later);
  // (A register without rows of the 1st gets no index from its view.)
  if (kept.empty() || later.size() != kLoginKinds.size()) state.SkipWithError("no indexes of the 1st");
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [name, bytes] : kept) platform::write_file_atomic(name, bytes);
    set_day(2);
    state.ResumeTiming();
    show_login_view();
  }
  append_back(later);
  put_indexes_back(before);
  mainwindow::BrowserViewId = 0;
  platform::set_fixed_clock(nullptr);
  admin::DeleteReportFiles();
}
ORVEL_BENCHMARK(BM_AdministratorLoginViewOnThe2nd)->Unit(benchmark::kMillisecond);

// The floor of a piece of work: the files one run of it writes (recorded
// once, on first use), written and read back under their names, and the parts
// of the registers and indexes it reads, read once.
void floor_of(benchmark::State& state, const bench::FileFloor& floor) {
  for (auto _ : state) {
    if (!floor.run()) {
      state.SkipWithError("the floor's files could not be written");
      break;
    }
  }
  state.counters["files"] = static_cast<double>(floor.files());
  state.counters["MB"] = static_cast<double>(floor.bytes()) / 1e6;
  state.counters["read_MB"] = static_cast<double>(floor.input_bytes()) / 1e6;
}

const bench::FileFloor& recorded(const std::function<void()>& work) {
  auto* floor = new bench::FileFloor;  // kept to the end of the run
  {
    platform::FileSystemOverride watch(*floor);
    work();
  }
  floor->keep_contents();
  return *floor;
}

void BM_FloorOfTheLoginView(benchmark::State& state) {
  static const bench::FileFloor& floor = []() -> const bench::FileFloor& {
    before_the_view_of_the_30th();
    const bench::FileFloor& of_the_view = recorded(show_login_view);
    of_the_view.print("the files of the login view");
    mainwindow::BrowserViewId = 0;
    platform::set_fixed_clock(nullptr);
    return of_the_view;
  }();
  floor_of(state, floor);
}
ORVEL_BENCHMARK(BM_FloorOfTheLoginView)->Unit(benchmark::kMillisecond);

void BM_FloorOfTheSoldPositions(benchmark::State& state) {
  static const bench::FileFloor& floor = [] () -> const bench::FileFloor& {
    const bench::FileFloor& of_the_report = recorded([] { sold_positions_with_goods_summary(); });
    of_the_report.print("the files of report 21 with the goods summary");
    return of_the_report;
  }();
  floor_of(state, floor);
}
ORVEL_BENCHMARK(BM_FloorOfTheSoldPositions)->Unit(benchmark::kMillisecond);

#ifdef ORVEL_BENCH_SQLITE
// The month's rows in SQLite tables with indexes on the УНП and the date.
sqlite3* g_db = nullptr;

void load_sqlite() {
  sqlite3_open(":memory:", &g_db);
  sqlite3_exec(g_db,
               "CREATE TABLE sales(unp TEXT, day TEXT, amount REAL);"
               "CREATE TABLE payments(unp TEXT, day TEXT, amount REAL, letter TEXT);"
               "CREATE TABLE items(unp TEXT, code TEXT, quantity REAL, amount REAL);"
               "CREATE TABLE service(day TEXT, amount REAL);"
               "CREATE TABLE sold_items(unp TEXT, sale TEXT, code TEXT, name TEXT, quantity REAL, unit_price REAL, "
               "discount TEXT, value REAL, part TEXT);",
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
      {service::kKind, "INSERT INTO service VALUES(?,?)", {service::kDate, service::kAmount}, {false, true}},
      {items::kKind, "INSERT INTO sold_items VALUES(?,?,?,?,?,?,?,?,?)",
       {items::kUnp, items::kSaleNumber, items::kCode, items::kName, items::kQuantity, items::kUnitPrice,
        items::kDiscount, items::kValue, items::kPartNumber},
       {false, false, false, false, true, true, false, true, false}}};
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
               "CREATE INDEX items_unp ON items(unp);CREATE INDEX service_day ON service(day);"
               "CREATE INDEX sold_items_unp ON sold_items(unp);",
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
ORVEL_BENCHMARK(BM_SQLiteMonthSumsByPaymentKind)->Unit(benchmark::kMillisecond);

// Every column of every row of a query, as a program takes them to write the
// rows out: numbers as numbers, texts as texts; the texts' bytes and the sum
// of the numbers.
double sqlite_all_columns(const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr);
  double sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
        sum += sqlite3_column_double(st, c);
      } else {
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        sum += sqlite3_column_bytes(st, c);
      }
    }
  sqlite3_finalize(st);
  return sum;
}

// The work of report 21 with its goods summary, in SQLite: the month's cash
// payments (the payment filter report 21 takes when no kind is chosen) and
// their sum, the receipts of those payments, the sold positions of those
// receipts with every column the report shows (in register order, as the
// report lists them), the goods summary of those positions (by code, with the
// summed quantity, value and unit price, in code order) and the month's cash
// service sums. The payment summary peer above is report 11's: every
// payment kind, and only the amounts of the sold items. The sold positions
// are read by a scan in register order ("+unp" keeps SQLite off the index on
// the УНП): it is faster than finding them through that index and sorting
// them back into register order.
void BM_SQLiteMonthSoldPositions(benchmark::State& state) {
  static const char* const kCashPayments =
      "(SELECT unp FROM payments WHERE day BETWEEN '2024.11.01' AND '2024.11.30' AND letter = 'P')";
  const std::string payments =
      "SELECT letter, SUM(amount), COUNT(*) FROM payments WHERE day BETWEEN '2024.11.01' AND '2024.11.30' AND "
      "letter = 'P' GROUP BY letter";
  const std::string receipts = std::string("SELECT unp, day, amount FROM sales WHERE unp IN ") + kCashPayments;
  const std::string positions =
      std::string("SELECT sale, code, name, quantity, value, discount, part FROM sold_items WHERE +unp IN ") +
      kCashPayments + " ORDER BY rowid";
  const std::string goods = std::string(
                                "SELECT code, name, SUM(quantity), SUM(value), SUM(unit_price) FROM sold_items "
                                "WHERE +unp IN ") +
                            kCashPayments + " GROUP BY code ORDER BY code";
  const std::string service =
      "SELECT day, SUM(amount) FROM service WHERE day BETWEEN '2024.11.01' AND '2024.11.30'";
  for (auto _ : state)
    for (const std::string* sql : {&payments, &receipts, &positions, &goods, &service})
      benchmark::DoNotOptimize(sqlite_all_columns(sql->c_str()));
}
ORVEL_BENCHMARK(BM_SQLiteMonthSoldPositions)->Unit(benchmark::kMillisecond);
#endif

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

  const char* kRead = "BM_OneReadOfTheMonth";
  const char* kMonth = "BM_MonthSumsByPaymentKind";
  const char* kSold = "BM_MonthSoldPositionsWithGoodsSummary";
  const char* kYear = "BM_YearSumsByPaymentKind";
  const char* kMonths = "BM_MonthsOfTheYearOneByOne";
  const char* kLogin = "BM_AdministratorLoginView";
  const char* kSQLite = "BM_SQLiteMonthSumsByPaymentKind";
  const char* kSQLiteSold = "BM_SQLiteMonthSoldPositions";
  const char* kLoginFloor = "BM_FloorOfTheLoginView";
  const char* kLogin2nd = "BM_AdministratorLoginViewOnThe2nd";
  const char* kSoldFloor = "BM_FloorOfTheSoldPositions";
  const char* kYearRead = "BM_OneReadOfTheYear";
  const char* k30th = "BM_OneReadOfThe30th";

  // Each bar's two sides back to back in every round, chained where they
  // share one: the month's report beside SQLite's, its read and (through the
  // read) the read of the year; the year beside its months and the month; the
  // sold positions beside SQLite's and their floor; the login view beside the
  // view on the 2nd and its floor.
  bench::Rounds rounds;
#ifdef ORVEL_BENCH_SQLITE
  rounds.pairs.push_back({kMonth, kSQLite});
#endif
  for (const bench::Pair& pair : std::vector<bench::Pair>{{kMonth, kRead}, {kYearRead, kRead}, {kYear, kMonth},
                                                          {kYear, kMonths}, {kSold, kSoldFloor}})
    rounds.pairs.push_back(pair);
#ifdef ORVEL_BENCH_SQLITE
  rounds.pairs.push_back({kSold, kSQLiteSold});
#endif
  rounds.pairs.push_back({kLogin, kLoginFloor});
  rounds.pairs.push_back({kLogin, kLogin2nd});
  rounds.alone = {k30th};
  bench::RatioReporter reporter;
  if (generated) bench::run_rounds(reporter, rounds);

#ifdef ORVEL_BENCH_SQLITE
  sqlite3_close(g_db);
#endif
  data::VDiskDone();
  platform::set_current_dir_system(old_dir);
  std::filesystem::remove_all(dir);

  using bench::Basis;
  bool met = generated && !reporter.failed;
  // The reports' work is bound by the processor once the registers are in the
  // page cache: their bars against one read are decided on CPU time; those
  // against SQLite on wall time; those against the floors, which also wait
  // for the file system, on both. A floor holds what the work's files cost
  // alone: the files it writes, written and read back, and the parts of the
  // registers and indexes it reads, read once (28 MB of the month's registers
  // for report 21, about 1 MB for the view).
  met &= bench::check_ratio(reporter, kSold, kSoldFloor, 2, Basis::kCpu);
  met &= bench::check_ratio(reporter, kSold, kSoldFloor, 1.3, Basis::kWall);
  met &= bench::check_ratio(reporter, kMonth, kRead, 3, Basis::kCpu);
  // Met on each of seven runs on a busy machine (one beside eight spinning
  // processes, one while the test suite ran), by their least times or by a
  // round: the reports against SQLite (report 11 0.21 to 0.47 x, report 21
  // 0.36 to 0.47 x). The year against its months run one by one: 0.94 to
  // 1.09 x. Both held too in two runs where the processor itself was slow
  // (our reports and SQLite 1.5 to 1.6 x their usual times).
  met &= bench::check_ratio(reporter, kYear, kMonths, 1.1, Basis::kCpu);
#ifdef ORVEL_BENCH_SQLITE
  met &= bench::check_ratio(reporter, kMonth, kSQLite, 0.5, Basis::kWall);
  met &= bench::check_ratio(reporter, kSold, kSQLiteSold, 1, Basis::kWall);
#endif
  // The login view against its floor, and against the view on the 2nd, the
  // same work over two days' rows (both sides are the view's own work, so a
  // busy machine weighs on them alike).
  met &= bench::check_ratio(reporter, kLogin, kLoginFloor, 1.5, Basis::kWall);
  met &= bench::check_ratio(reporter, kLogin, kLoginFloor, 1.5, Basis::kCpu);
  met &= bench::check_ratio(reporter, kLogin, kLogin2nd, 1.5, Basis::kWall);
  met &= bench::check_ratio(reporter, kLogin, kLogin2nd, 1.5, Basis::kCpu);
  // The year against twelve times the busy month, the month scaled by what
  // the files of the year cost against the month's: one plain read of the
  // year takes 1.1 to 1.7 x twelve of the month's, as the month's runs follow
  // one another over files much of which the processor's cache still holds,
  // while the year's come from memory each time. Twelve times the month as
  // it stands is shown beside it.
  met &= bench::check_scaled_ratio(reporter, kYear, kMonth, 1.1, Basis::kCpu, kYearRead, kRead);
  std::printf("-- shown beside them:\n");
  bench::check_ratio(reporter, kYear, kMonth, 1.1, Basis::kCpu, g_months);
  std::printf("-- side by side (ours, the floor, one read, SQLite):\n");
  for (const char* figure : {kMonth, kRead, kSQLite, kSold, kSoldFloor, kSQLiteSold, kLogin, kLoginFloor, kLogin2nd,
                             k30th, kYear, kMonths, kYearRead})
    bench::print_figure(reporter, figure);
  benchmark::Shutdown();
  return met ? 0 : 1;
}
