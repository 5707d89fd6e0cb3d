#include "documents/commit.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/hooks.h"
#include "data/register_layouts.h"
#include "data/register_files.h"
#include "data/registers_lock.h"
#include "data/schema.h"
#include "data/strings.h"
#include "device/operations.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/documents_test_fixture.h"
#include "documents/register_kinds.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "platform/files.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"
#include "support/lock_holder.h"
#include "support/no_sync_files.h"
#include "support/table_builder.h"

namespace orvel::documents {
namespace {

namespace reg = register_kinds;
namespace counters = data::document_counters;

using data::CurrentClient;
using data::CurrentDocument;
using Cells = std::vector<std::string>;

constexpr const char* kUnp = "DT123456-0007-0000124";
constexpr const char* kCloseDate = "05.03.2024";
constexpr const char* kCloseTime = "14:08:30";

// The data rows (records 3 on) of a register file, cell by cell; none when
// the file is not there.
std::vector<Cells> register_rows(const std::string& name) {
  return data::testing::disk_table_rows(name, data::kHeaderRecords);
}

// This month as the registers' names give it (YYMM).
std::string this_period() {
  std::string period, unused;
  data::GetDateTimeStrs(1, period, unused);
  return period;
}

std::string register_of(data::RegisterKind kind) { return data::CurrentRegisterFileName(kind); }
std::vector<Cells> rows_of(data::RegisterKind kind) { return register_rows(register_of(kind)); }

class CommitTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    testing::DocumentsTest::SetUp();
    data::CreateDefinitionRegistries();
    install_hooks();
    prepare_document();
  }
  void TearDown() override {
    data::TempMessageHook = nullptr;
    data::RegistersLockWaitHook = nullptr;
    testing::DocumentsTest::TearDown();
  }
  static void install_hooks() {
    data::TempMessageHook = [](const std::string&, const std::string&, double) {};
    data::RegistersLockWaitHook = [](const data::RegistersLockWait& w) {
      if (!w.Ended) ADD_FAILURE() << "waited for the registers lock";
      return data::RegistersLockChoice::kCancel;
    };
  }
  // The document as a receipt leaves it on the device: number 42, its УНП,
  // closed at 14:08:30.
  static void prepare_document() {
    CurrentDocument.OrigInvoiceText.clear();
    CurrentDocument.InvoiceNumberText.clear();
    CurrentDocument.InvoiceDateText.clear();
    CurrentDocument.UseDeviceUNP = 0;
    CurrentDocumentKind.clear();
    CurrentDocument.OperatorName = "Иван Петров"_cp;
    CurrentDocument.CloseDate = kCloseDate;
    CurrentDocument.CloseTime = kCloseTime;
    CurrentDocument.PaymentKindName = "БРОЙ"_cp;
    device::UNPNumberText = "0000124";
    device::DocNumber = 42;
  }
  // One line 2 x 1.25 at 20 % VAT included.
  void one_line() {
    set_line(1, "000001", "ХЛЯБ"_cp, "2", "1.25");
    CurrentDocument.Total = 2.5;
  }
  // The working tables written, then the receipt closed on the device as
  // document 42 (the state "03"); an invoice printed by the device gets its
  // number from it.
  void close_receipt(const std::string& type) {
    CurrentDocument.DocType = type;
    SaveDocumentToRegisters(basket);
    ASSERT_FALSE(data::ErrorPending());
    CurrentDocument.DocNumber = 42;
    if (type == "2") {
      CurrentDocument.OrigInvoiceText = "0000000123";
      CurrentDocument.InvoiceDateText = "05.03.2024";
    }
    ASSERT_TRUE(WriteReceiptClosed(42, kUnp, kCloseDate, kCloseTime));
  }
  static void expect_committed_state(const std::vector<data::RegisterKind>& kinds) {
    DocumentState state;
    std::string problem;
    ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead) << problem;
    EXPECT_EQ(state.Stage, DocumentStage::kCommitting);
    for (data::RegisterKind kind : kinds) EXPECT_TRUE(state.Commit.done(kind)) << kind;
    EXPECT_EQ(state.Commit.InProgress, 0);
    EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
  }
  // The titles of a register file as stored (record 1).
  static Cells titles_of(data::RegisterKind kind) {
    const std::vector<Cells> rows = data::testing::disk_table_rows(register_of(kind), 1, 1);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? Cells{} : rows[0];
  }};

// The register rows of a table of sales, cell by cell as the layouts give
// them, after the commit.
TEST_F(CommitTest, TheRowsOfEachKindOfSaleAreInTheirRegistersCellByCell) {
  const std::string d = kCloseDate, t = kCloseTime;
  const Cells bread3 = {kUnp, "0000042", "000001", "ХЛЯБ"_cp, "2", "1.04167", "", "20", "0.4167", "2.5000", ""};
  struct Case {
    const char* what;
    std::function<void()> fill;
    std::string type;
    int32_t mode, flag;
    std::map<data::RegisterKind, std::vector<Cells>> rows;
    std::vector<Cells> events;  // cells 3 .. 7 of the event log rows
  } cases[] = {
      {"one line 2 x 1.25 at 20 % VAT included",
       [this] { one_line(); },
       "1",
       0,
       1,
       {{1, {{kUnp, "0000042", "0001 офис"_cp, "05.03.2024", "14:07:09", "0001", "0003", "2.0833", "0", "0.4167",
              "2.5", "", "", d, t, "", "", ""}}},
        {2, {{kUnp, "0000042", "05.03.2024", d, "2.5", d, "0003", "2.08", "0.42", "P", "DT123456"}}},
        {3, {bread3}}},
       {}},
      {"discounts by percent and by amount",
       [this] {
         set_line(1, "000002", "СИРЕНЕ"_cp, "1", "33.335", "p10");
         set_line(2, "000003", "МЛЯКО"_cp, "2", "2.40", "a1.5");
         CurrentDocument.Total = 33.31;
         CurrentDocument.DiscountTotal = 4.83;
       },
       "1",
       0,
       1,
       {{1, {{kUnp, "0000042", "0001 офис"_cp, "05.03.2024", "14:07:09", "0001", "0003", "27.7592", "4.83", "5.5508",
              "33.31", "", "", d, t, "", "", ""}}},
        {2, {{kUnp, "0000042", "05.03.2024", d, "33.31", d, "0003", "27.76", "5.55", "P", "DT123456"}}},
        {3,
         {{kUnp, "0000042", "000002", "СИРЕНЕ"_cp, "1", "27.77917", "p10", "20", "5.0008", "30.0100", ""},
          {kUnp, "0000042", "000003", "МЛЯКО"_cp, "2", "2", "a1.5", "20", "0.5500", "3.3000", ""}}}},
       {}},
      // Cash given beyond the total: the device pays 1.50 back, so cash is
      // registered as 18.50.
      {"combined payment БРОЙ:20.00 КАРТА:5.00 on 23.50",
       [this] {
         set_line(1, "000004", "ВИНО"_cp, "1", "23.50");
         CurrentDocument.Total = 23.5;
         CurrentClient.PaymentCode = 'X';
         CurrentDocument.PaymentParts = "БРОЙ:20.00 КАРТА:5.00"_cp;
       },
       "1",
       0,
       1,
       {{1, {{kUnp, "0000042", "0001 офис"_cp, "05.03.2024", "14:07:09", "0001", "0003", "19.5833", "0", "3.9167",
              "23.5", "", "", d, t, "", "", ""}}},
        {2,
         {{kUnp, "0000042", "05.03.2024", d, "18.5", d, "0003", "15.42", "3.08", "P", "DT123456"},
          {kUnp, "0000042", "05.03.2024", d, "5", d, "0003", "4.17", "0.83", "D", "DT123456"}}},
        {3, {{kUnp, "0000042", "000004", "ВИНО"_cp, "1", "19.58333", "", "20", "3.9167", "23.5000", ""}}}},
       {}},
      {"a credit sale",
       [this] {
         one_line();
         SuptoNumber = 89;
         CurrentClient.PaymentCode = 'N';
         CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
         CurrentDocument.ClientCode = "12";
       },
       "1",
       0,
       1,
       {{1, {{kUnp, "S0000089", "0001 офис"_cp, "05.03.2024", "14:07:09", "0001", "0003", "2.0833", "0", "0.4167",
              "2.5", "", "", "", "", "12", "", ""}}},
        {2, {{kUnp, "S0000089", "05.03.2024", "", "2.5", "", "0003", "2.08", "0.42", "N", ""}}},
        {3, {{kUnp, "S0000089", "000001", "ХЛЯБ"_cp, "2", "1.04167", "", "20", "0.4167", "2.5000", ""}}}},
       {}},
      {"a storno",
       [this] { one_line(); },
       "6",
       0,
       1,
       {{4,
         {{kUnp, "0000042", "000001", "ХЛЯБ"_cp, "2", "1.04167", "", "20", "0.4167", "2.5000", "05.03.2024",
           "14:07:09", d, t, "DT123456", "0007"}}}},
       {{"0007", "Иван Петров"_cp, "7", "стор."_cp, kUnp}}},
      // The annulled lines keep the УНП they were written with.
      {"an annulment",
       [this] {
         one_line();
         WriteAnnulledToRegisters(basket, 0);
         CurrentDocument.UNP = "DT123456-0007-0000999";
       },
       "1",
       5,
       0,
       {{5,
         {{kUnp, "0000042", "000001", "ХЛЯБ"_cp, "2", "1.04167", "", "20", "0.4167", "2.5000", "05.03.2024",
           "14:07:09", d, t, "0007"}}}},
       {{"0007", "Иван Петров"_cp, "8", "анул."_cp, "DT123456-0007-0000999"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(make_data_set());
    prepare_document();
    CurrentClient = data::ClientRec{};
    CurrentDocument.ClientCode.clear();
    CurrentDocument.PaymentParts.clear();
    CurrentDocument.DiscountTotal = 0;
    CurrentDocument.LineCount = 0;
    basket = mainwindow::TSGrid{};
    platform::make_dir("REGS");
    for (const platform::DirEntry& e : platform::list_directory("REGS")) platform::delete_file("REGS\\" + e.name);

    c.fill();
    ASSERT_NO_FATAL_FAILURE(close_receipt(c.type));
    ASSERT_EQ(CommitDocumentToRegisters(c.mode, c.flag), CommitResult::kCommitted);
    for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind,
                                    reg::storno::kKind, reg::annulled::kKind}) {
      SCOPED_TRACE(kind);
      const auto expected = c.rows.find(kind);
      EXPECT_EQ(rows_of(kind), expected == c.rows.end() ? std::vector<Cells>{} : expected->second);
      if (expected == c.rows.end()) continue;
      Cells titles;
      for (int32_t col = 1;; ++col) {
        const std::string title = data::NthField(data::RegisterTitles(kind), col, ',');
        if (title.empty()) break;
        titles.push_back(data::TrimStr(title));
      }
      titles.back() = kind == 4 || kind == 5 ? "оп.к"_cp : titles.back();  // cut to its width
      EXPECT_EQ(titles_of(kind), titles);
    }
    std::vector<Cells> events;
    for (const Cells& row : register_rows(data::CurrentLogFileName()))
      events.push_back(Cells(row.begin() + 2, row.end()));
    EXPECT_EQ(events, c.events);
    expect_committed_state(c.mode == 0 ? std::vector<data::RegisterKind>{} : std::vector<data::RegisterKind>{5});
  }
}

// Which registers a document reaches, by its class.
TEST_F(CommitTest, TheClassOfTheDocumentChoosesItsRegisters) {
  struct Case {
    const char* what;
    std::string type, kind;
    bool saved_only;
    std::string invoice;
    std::vector<data::RegisterKind> kinds;
    int32_t storno_events;
  } cases[] = {
      {"a fiscal receipt", "1", "", false, "", {1, 2, 3}, 0},
      {"a device invoice", "2", "", false, "", {1, 2, 3, 601}, 0},
      {"a storno receipt", "6", "", false, "", {4}, 1},
      {"an invoice over an earlier receipt", "7", "04 фактура стар бон"_cp, false, "ф.0000000007"_cp, {601}, 0},
      {"a credit note over an earlier receipt", "6", "14 кр.изв стар бон"_cp, false, "к.0000000008"_cp, {601}, 1},
      {"a receipt over earlier ones", "7", "10 разписка стари"_cp, false, "р.0000003"_cp, {601}, 0},
      {"a saved-only document", "7", "09 разписка банка"_cp, true, "р.0000004"_cp, {1, 2, 3, 601}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(make_data_set());
    prepare_document();
    for (const platform::DirEntry& e : platform::list_directory("REGS")) platform::delete_file("REGS\\" + e.name);
    one_line();
    CurrentDocumentKind = c.kind;
    CurrentDocument.UseDeviceUNP = c.saved_only ? 1 : 0;
    CurrentDocument.InvoiceNumberText = c.invoice;
    CurrentDocument.InvoiceDateText = c.invoice.empty() ? "" : "05.03.2024";
    ASSERT_NO_FATAL_FAILURE(close_receipt(c.type));
    ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
    for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind,
                                    reg::storno::kKind, reg::invoices::kKind}) {
      const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(!rows_of(kind).empty(), expected) << kind;
    }
    EXPECT_EQ(static_cast<int32_t>(register_rows(data::CurrentLogFileName()).size()), c.storno_events);
    // The working table of the invoices leaves the store with the commit.
    EXPECT_FALSE(data::VDiskContains(work_table(reg::invoices::kKind)));
  }
  // The A4 numbers moved their counters: the credit note the invoices', the
  // receipts theirs.
  EXPECT_EQ(InvoiceNumber, 8);
  EXPECT_EQ(ReceiptNumber, 4);
}

TEST_F(CommitTest, ACashMovementGoesToTheServiceSumsRegister) {
  CurrentDocument.ServiceKind = 3;
  set_line(1, "999999", "СЛУЖЕБНО"_cp, "1", "150");
  basket.SetCell(mainwindow::kBasketValue, 1, "150.00");
  CurrentDocument.Total = 150;
  ASSERT_NO_FATAL_FAILURE(close_receipt("4"));
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  const std::vector<Cells> rows = rows_of(reg::service::kKind);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Cells{"DT123456", "0000042", "0007", "150.00", "", "", "05.03.2024", "14:07:09", ""}));
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind, reg::storno::kKind})
    EXPECT_TRUE(rows_of(kind).empty()) << kind;
}

// The invoice rows carry the number and УНП of the commit, not those the
// working rows were written with.
TEST_F(CommitTest, TheInvoiceRowsAreStampedWithTheCommittedNumberAndUnp) {
  one_line();
  ASSERT_NO_FATAL_FAILURE(close_receipt("2"));
  EXPECT_EQ(vcell(work_table(reg::invoices::kKind), 1, reg::invoices::kSaleNumber), "0000041");
  CurrentDocument.UNP = "DT123456-0007-0000125";  // the УНП the device printed
  device::UNPNumberText = "0000125";
  ASSERT_TRUE(WriteReceiptClosed(42, CurrentDocument.UNP, kCloseDate, kCloseTime));
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  const std::vector<Cells> rows = rows_of(reg::invoices::kKind);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kInvoiceNumber), "0000000123");  // the device's invoice number
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kInvoiceDate), "05.03.2024");
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kSaleNumber), "0000042");
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kUnp), "DT123456-0007-0000125");
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kAmount), "2.50");
  EXPECT_EQ(cell_at(rows[0], reg::invoices::kPaymentKind), "P");  // no payment code of the client: cash
  EXPECT_EQ(cell_at(rows_of(reg::items::kKind)[0], reg::items::kUnp), "DT123456-0007-0000125");
}

// After a saved-only document the next УНП follows the one it used, even
// though the device never printed that one.
TEST_F(CommitTest, ASavedOnlyDocumentMovesTheUnpSequence) {
  one_line();
  CurrentDocument.UseDeviceUNP = 1;
  NewUNPSequence = "0000125";
  CurrentDocument.UNP = "DT123456-0007-0000125";
  ASSERT_NO_FATAL_FAILURE(close_receipt("7"));
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  EXPECT_EQ(device::UNPNumberText, "0000125");
  EXPECT_EQ(vcell(counters::kFile, 3, counters::kUnpCounter), "0000125");
  // The device still says 124: the next document takes 126.
  CurrentDocument.UseDeviceUNP = 0;
  std::string sequence, unp;
  NextDocumentUNP(sequence, '-', unp);
  EXPECT_EQ(sequence, "0000126");
}

TEST_F(CommitTest, ADocumentWithoutAPaymentKindIsACashSale) {
  one_line();
  CurrentDocument.PaymentKindName = "";
  ASSERT_NO_FATAL_FAILURE(close_receipt("1"));
  EXPECT_EQ(vcell(work_table(reg::payments::kKind), 1, reg::payments::kPaymentKind), "");
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  EXPECT_EQ(CurrentDocument.PaymentKindName, "БРОЙ"_cp);
  EXPECT_EQ(cell_at(rows_of(reg::payments::kKind)[0], reg::payments::kPaymentKind), "P");
}

// The accounting copies go to ACCOUNTEXPORT; the commit clears there only the
// files it writes itself.
TEST_F(CommitTest, TheAccountingCopiesReplaceOnlyTheCommitsOwnFiles) {
  ASSERT_TRUE(platform::make_dir(data::AccountExportDirName));
  const std::string clients_csv = data::BareTableName(data::clients::kFile) + ".CSV";
  for (const std::string& name :
       std::vector<std::string>{"OTHER.CSV", "R18_1.CSV", "U012_18_3.CSV", "F012_601.CSV", clients_csv, "U12_18_3.CSV"})
    data::testing::write_file(data::AccountExportDirName + "\\" + name, "x");
  ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(data::clients::kFile, "7,25", "код,име"_cp, {{"12", "ФИРМА"_cp}}));
  one_line();
  CurrentDocument.ClientCode = "12";
  ASSERT_NO_FATAL_FAILURE(close_receipt("1"));
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  std::vector<std::string> names;
  for (const platform::DirEntry& e : platform::list_directory(data::AccountExportDirName)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{clients_csv, "OTHER.CSV", "R18_1.CSV", "U007_18_1.CSV",
                                             "U007_18_2.CSV", "U007_18_3.CSV", "U12_18_3.CSV"}));
  const std::string items = data::testing::read_file(data::AccountExportDirName + "\\U007_18_3.CSV");
  EXPECT_EQ(items.substr(0, items.find('\t')), kUnp);
  EXPECT_NE(items.find("\t0000042\t"), std::string::npos);  // stamped before the copy
  EXPECT_NE(data::testing::read_file(data::AccountExportDirName + "\\" + clients_csv).find("ФИРМА"_cp),
            std::string::npos);
}

// A repeated commit (the recovery's, after the first one ended or was
// stopped) appends nothing twice; it keeps to the registers and numbers the
// first one fixed, also when the month has changed since.
TEST_F(CommitTest, ARepeatedCommitAppendsNothingTwiceAndKeepsItsPeriod) {
  one_line();
  ASSERT_NO_FATAL_FAILURE(close_receipt("2"));
  const data::DocumentRec document = CurrentDocument;
  ASSERT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
  DocumentState state;
  std::string problem;
  ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead);
  CurrentDocument = document;
  ASSERT_EQ(CommitFromState(state), CommitResult::kCommitted);
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind})
    EXPECT_EQ(rows_of(kind).size(), 1u) << kind;

  // A commit of February that stopped before any row: its rows go to
  // February's registers.
  ASSERT_NO_FATAL_FAILURE(make_data_set());
  prepare_document();
  one_line();
  ASSERT_NO_FATAL_FAILURE(close_receipt("1"));
  state = DocumentStateOfCurrent(DocumentStage::kCommitting);
  state.Commit.Mode = 0;
  state.Commit.Flag = 1;
  state.Commit.Class = kCommitClassSale;
  state.Commit.DocType = "1";
  state.Commit.Period = "2402";
  state.Commit.NumberText = "0000042";
  ASSERT_TRUE(WriteDocumentState(state));
  const std::size_t before = rows_of(reg::items::kKind).size();
  ASSERT_EQ(CommitFromState(state), CommitResult::kCommitted);
  EXPECT_EQ(rows_of(reg::items::kKind).size(), before);
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind})
    EXPECT_EQ(register_rows(data::RegisterFileName("2402", kind)).size(), 1u) << kind;

  // A state of a stage before the close commits nothing.
  state.Stage = DocumentStage::kPaid;
  EXPECT_EQ(CommitFromState(state), CommitResult::kFailed);
}

// A resumed commit of a credit document whose counters were loaded again
// from before it: the "S" counter is brought up to the number it registered,
// so the next credit document does not repeat it.
TEST_F(CommitTest, AResumedCreditCommitBringsTheProgramsCounterUpToItsNumber) {
  one_line();
  SuptoNumber = 89;
  CurrentClient.PaymentCode = 'N';
  CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
  ASSERT_NO_FATAL_FAILURE(close_receipt("1"));
  DocumentState state = DocumentStateOfCurrent(DocumentStage::kCommitting);
  state.Commit.Mode = 0;
  state.Commit.Flag = 1;
  state.Commit.Class = kCommitClassSale;
  state.Commit.DocType = "1";
  state.Commit.PaymentCode = 'N';
  state.Commit.Period = this_period();
  state.Commit.NumberText = "S0000089";
  ASSERT_TRUE(WriteDocumentState(state));
  SuptoNumber = 88;  // as the counters were saved before the document
  ASSERT_EQ(CommitFromState(state), CommitResult::kCommitted);
  EXPECT_EQ(cell_at(rows_of(reg::sales::kKind)[0], reg::sales::kSaleNumber), "S0000089");
  EXPECT_EQ(SuptoNumber, 89);
  EXPECT_EQ(vcell(counters::kFile, 3, counters::kDeviceSerial).substr(0, 17), "DT123456 S0000089");
}

// A document whose receipt ended on the device, or whose commit is under
// way, is never lost to the commit of another one.
TEST_F(CommitTest, AnotherDocumentStillToBeCommittedIsNeverOverwritten) {
  one_line();
  SaveDocumentToRegisters(basket);
  for (DocumentStage stage : {DocumentStage::kClosed, DocumentStage::kCancelled, DocumentStage::kCommitting}) {
    SCOPED_TRACE(static_cast<int>(stage));
    DocumentState other = DocumentStateOfCurrent(stage);
    other.DocNumber = other.DeviceDocNumber = 40;
    other.UNP = other.DeviceUNP = "DT123456-0007-0000123";
    other.Commit.Period = "2403";
    ASSERT_TRUE(WriteDocumentState(other));
    const std::string before = data::testing::read_file(kPrinterStateFile);
    CurrentDocument.DocNumber = 42;
    CurrentDocument.UNP = kUnp;
    platform::ui::headless::expect_message("Документ DT123456-0007-0000123 още не е записан в регистрите"_cp);
    EXPECT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kFailed);
    EXPECT_EQ(data::testing::read_file(kPrinterStateFile), before);
    for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind})
      EXPECT_TRUE(rows_of(kind).empty()) << kind;
    EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
  }
  // A state of this document's own receipt is taken up.
  ASSERT_TRUE(WriteReceiptClosed(42, kUnp, kCloseDate, kCloseTime));
  EXPECT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCommitted);
}

// A cashier who gives up waiting for another workplace leaves the document
// pending under its state, and nothing in the registers.
TEST_F(CommitTest, AGivenUpWaitLeavesTheDocumentPending) {
  one_line();
  ASSERT_NO_FATAL_FAILURE(close_receipt("1"));
  ASSERT_TRUE(platform::make_dir(data::RegsDirName));
  const int parent = static_cast<int>(::getppid());
  data::testing::write_file(data::RegistersLockFileName(),
                            "1\r\nhost=" + platform::host_name() + "\r\npid=" + std::to_string(parent) + "\r\nstart=" +
                                platform::process_start_stamp(parent) + "\r\nutc=0\r\nend\r\n");
  orvel::testing::LockHolder holder(data::RegistersLockFileName());  // a workplace that lives
  ASSERT_TRUE(holder.started());
  int rounds = 0;
  data::RegistersLockWaitHook = [&](const data::RegistersLockWait& w) {
    if (!w.Ended) ++rounds;
    EXPECT_TRUE(w.Ended || w.Cancellable);
    return data::RegistersLockChoice::kCancel;
  };
  EXPECT_EQ(CommitDocumentToRegisters(0, 1), CommitResult::kCancelled);
  EXPECT_EQ(rounds, 1);
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind})
    EXPECT_TRUE(rows_of(kind).empty()) << kind;
  DocumentState state;
  std::string problem;
  ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead);
  EXPECT_EQ(state.Stage, DocumentStage::kClosed);
  EXPECT_TRUE(data::VDiskContains(work_table(reg::items::kKind)));
}

TEST_F(CommitTest, AnAnnulledReceiptsWorkingTableIsDiscarded) {
  one_line();
  SaveDocumentToRegisters(basket);
  WriteAnnulledToRegisters(basket, 0);
  ASSERT_TRUE(platform::make_dir(data::WorkDirName));
  data::VTableObj* annulled = nullptr;
  int32_t index = 0;
  data::VDiskFind(work_table(reg::annulled::kKind), annulled, index);
  ASSERT_NE(annulled, nullptr);
  ASSERT_TRUE(data::VDiskFlushTable(*annulled, data::WorkDirName + "\\" + work_table(reg::annulled::kKind), true));
  DiscardWorkRegister5();
  EXPECT_FALSE(data::VDiskContains(work_table(reg::annulled::kKind)));
  EXPECT_FALSE(platform::file_exists(data::WorkDirName + "\\U007_18_5.TLK"));
  EXPECT_TRUE(data::VDiskContains(work_table(reg::items::kKind)));
  // The store was saved without it.
  data::VDiskDone();
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  EXPECT_FALSE(data::VDiskContains(work_table(reg::annulled::kKind)));
  EXPECT_TRUE(data::VDiskContains(work_table(reg::items::kKind)));
}


// ---- Crashes ----

// The rows of a register (or the event log) that carry this УНП.
std::size_t rows_with_unp(const std::string& name, data::RegisterKind kind, const std::string& unp) {
  const std::size_t col = kind == 601 ? 3 : kind == 200 ? 6 : 0;
  std::size_t n = 0;
  for (const Cells& row : register_rows(name)) n += row[col] == unp ? 1 : 0;
  return n;
}

// Every register the commit may write, with two rows of another document
// already in it, as a busy month has.
void add_rows_of_another_document(const std::string& period) {
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind, reg::storno::kKind,
                                  reg::annulled::kKind, reg::invoices::kKind, reg::event_log::kKind}) {
    const std::string name = data::RegisterFileName(period, kind);
    ASSERT_TRUE(data::EnsureRegisterFile(kind, name));
    ASSERT_TRUE(data::AppendToRegister(name, [&](data::BaseFObj& t) {
      for (int i = 0; i < 2; ++i) {
        t.FillBuffer(' ');
        t.PutCell(kind == 601 ? 4 : kind == 200 ? 7 : 1, "DT123456-0007-0000100");
        t.WriteRecord(t.LastRecord + 1);
      }
    }));
  }
}

// A commit stopped at every one of its file operations (the process ended
// there), with and without a power cut that drops what was not flushed, then
// repeated as the next log-in's recovery does: every kind's rows are in their
// registers exactly once, the other document's rows are untouched, the events
// are logged once, and no lock is left.
TEST_F(CommitTest, ACommitStoppedAnywhereAndRepeatedLeavesEveryRowOnce) {
  struct Scenario {
    const char* what;
    std::string type;
    int32_t mode, flag;
    std::map<data::RegisterKind, std::size_t> rows;  // 200: the events
  } scenarios[] = {
      {"a device invoice", "2", 0, 1, {{1, 1}, {2, 1}, {3, 2}, {4, 0}, {5, 0}, {601, 1}, {200, 0}}},
      {"a storno", "6", 0, 1, {{1, 0}, {2, 0}, {3, 0}, {4, 2}, {5, 0}, {601, 0}, {200, 1}}},
      {"an annulled storno", "6", 5, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 2}, {601, 0}, {200, 2}}},
  };
  const std::string period = this_period();
  // The disk is not flushed for real: the fault-injecting file system keeps
  // its own account of what a power cut keeps.
  orvel::testing::NoSyncFileSystem no_sync;
  platform::FileSystemOverride fast(no_sync);
  int runs = 0;
  for (const Scenario& sc : scenarios) {
    for (const bool power_cut : {false, true}) {
      for (int step = 0;; ++step) {
        SCOPED_TRACE(std::string(sc.what) + (power_cut ? ", power cut" : ", stop") + " after step " +
                     std::to_string(step));
        const std::string run = dir_ + "/run" + std::to_string(runs++);
        ASSERT_TRUE(platform::make_dir(platform::from_system_path(run)));
        ASSERT_TRUE(platform::set_current_dir_system(run));
        ASSERT_NO_FATAL_FAILURE(make_data_set());
        prepare_document();
        CurrentClient = data::ClientRec{};
        CurrentDocument.LineCount = 0;
        basket = mainwindow::TSGrid{};
        set_line(1, "000001", "ХЛЯБ"_cp, "2", "1.25");
        set_line(2, "000002", "СИРЕНЕ"_cp, "1", "33.335", "p10");
        CurrentDocument.Total = 32.51;
        CurrentDocument.DiscountTotal = 3.33;
        ASSERT_NO_FATAL_FAILURE(add_rows_of_another_document(period));
        if (sc.mode == 5) {
          CurrentDocument.DocType = sc.type;
          SaveDocumentToRegisters(basket);
          WriteAnnulledToRegisters(basket, 0);
          CurrentDocument.DocNumber = 42;
          ASSERT_TRUE(WriteReceiptCancelled(42, kUnp, kCloseDate, kCloseTime));
        } else {
          ASSERT_NO_FATAL_FAILURE(close_receipt(sc.type));
        }
        const data::DocumentRec document = CurrentDocument;
        const data::ClientRec client = CurrentClient;

        // Reached its end before the stop: the last round.
        bool untouched = false;
        {
          platform::FaultInjectingFileSystem faults(no_sync);
          platform::FileSystemOverride use(faults);
          faults.stop_after(step);
          try {
            untouched = CommitDocumentToRegisters(sc.mode, sc.flag) == CommitResult::kCommitted;
          } catch (const platform::ProcessExit&) {
          } catch (const platform::ui::headless::UnexpectedDialog&) {
          }
          untouched = untouched && faults.steps() < step;
          if (power_cut) faults.power_cut();
        }
        data::LastErrorCode = 0;
        data::LastErrorMessage.clear();
        data::TerminateFlag = false;

        // The next log-in: the store as its state file kept it, the document
        // rebuilt, the commit repeated from the document state.
        data::VDiskDone();
        data::VDiskInit();
        ASSERT_TRUE(data::VDiskLoadState());
        CurrentDocument = document;
        CurrentClient = client;
        DocumentState state;
        std::string problem;
        ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead) << problem;
        ASSERT_EQ(CommitFromState(state), CommitResult::kCommitted);

        for (const auto& [kind, count] : sc.rows) {
          const std::string name = data::RegisterFileName(period, kind);
          EXPECT_EQ(rows_with_unp(name, kind, kUnp), count) << kind;
          EXPECT_EQ(rows_with_unp(name, kind, "DT123456-0007-0000100"), 2u) << kind;
          EXPECT_EQ(register_rows(name).size(), count + 2) << kind;
        }
        EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
        EXPECT_FALSE(data::VDiskContains(work_table(reg::invoices::kKind)));
        if (::testing::Test::HasFailure()) return;
        if (untouched) break;
        ASSERT_LT(step, 1000);
      }
    }
  }
  std::printf("commits stopped and repeated: %d\n", runs);
}
}  // namespace
}  // namespace orvel::documents
