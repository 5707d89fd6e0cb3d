// The recovery at the log-in against the simulated fiscal device of every
// family, on both transports: a receipt left open at each point of its life
// (opened, paid, closed without an answer, cancelled, settled but not
// committed), another operator's open receipt, a service receipt left open;
// and the rebuild of the open sale from the working tables. Every settled
// receipt is on the device's tape and in the registers exactly once, however
// often the recovery runs.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "data/client_record.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/hooks.h"
#include "device/operations.h"
#include "device/tcp_unit.h"
#include "documents/commit.h"
#include "documents/counters.h"
#include "documents/document_state_file.h"
#include "documents/documents_test_fixture.h"
#include "documents/recovery.h"
#include "documents/service_documents.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/program_fixture.h"
#include "support/simulator_fixture.h"
#include "support/table_builder.h"

namespace orvel::documents {
namespace {

namespace headless = platform::ui::headless;
namespace simulator = device::simulator;
using data::CurrentClient;
using data::CurrentDocument;
using device::SimulatorCase;

constexpr int32_t kCashier = 7;
constexpr int32_t kOtherCashier = 12;
// No case waits for a silent device: a generous time-out keeps a busy
// machine from failing a step.
constexpr int32_t kTimeout = 2000;

// How far an earlier run got with its receipt before it ended.
enum class LeftAt {
  kOpened,          // opened with its lines, not paid; state "01"
  kPaid,            // paid, not closed; state "02"
  kClosedUnknown,   // closed on the device, the answer lost; state "02"
  kClosedRecorded,  // closed, the state "03" written; not committed
  kCommitCut,       // closed, its commit begun (state "05", no kind done)
                    // and cut before the counters were saved
  kCancelled,       // an annulment the device cancelled; state "01"
  kNeverOpened,     // the state "01" written, the device never reached
};

struct Scenario {
  const char* name;
  LeftAt left;
  // The device's tape lines the recovery adds (their keywords).
  std::vector<std::string> added;
  // What the registers hold afterwards: rows of register 1 and 3 (a sale) and
  // of register 5 (annulled lines).
  int sales;
  int annulled;
  // Basket lines rebuilt afterwards.
  int lines;
};

const Scenario kScenarios[] = {
    {"Opened", LeftAt::kOpened, {"CANCEL"}, 0, 2, 0},
    {"Paid", LeftAt::kPaid, {"TEXT", "TEXT", "TEXT", "TEXT", "CLOSE"}, 1, 0, 0},
    {"ClosedUnknown", LeftAt::kClosedUnknown, {}, 1, 0, 0},
    {"ClosedRecorded", LeftAt::kClosedRecorded, {}, 1, 0, 0},
    {"CommitCut", LeftAt::kCommitCut, {}, 1, 0, 0},
    {"Cancelled", LeftAt::kCancelled, {}, 0, 2, 0},
    {"NeverOpened", LeftAt::kNeverOpened, {}, 0, 0, 2},
};

// The data rows of this month's register of kind; none when it has no file.
std::vector<std::vector<std::string>> register_rows(data::RegisterKind kind) {
  const std::string name = data::CurrentRegisterFileName(kind);
  if (!platform::file_exists(name)) return {};
  return orvel::testing::disk_table_rows(name);
}

std::string keyword(const std::string& line) { return line.substr(0, line.find(' ')); }

// The event codes (column 5) of this month's event log, in order.
std::vector<std::string> logged_events() {
  std::vector<std::string> events;
  if (!platform::file_exists(data::CurrentLogFileName())) return events;
  for (const auto& row : orvel::testing::disk_table_rows(data::CurrentLogFileName()))
    events.push_back(row[data::event_register::kEvent - 1]);
  return events;
}

// A documents data set with operators 7 and 12, the simulated device of the
// case as the fiscal device, operator 7 logged in on the sale screen.
template <class Param>
class RecoveryTestOf : public testing::DocumentsTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    testing::DocumentsTest::SetUp();
    static const bool registered = [] {
      device::RegisterAllFamilies();
      return true;
    }();
    (void)registered;
    data::CreateDefinitionRegistries();
    mainwindow::InstallLowerLayerHooks();
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        data::stock::kFile, "7,43,10,28,2,12,12,12", "код,наименование,цена,баркод,а.,д1,д2,д3"_cp,
        {{"000001", "ХЛЯБ"_cp, "1.25", "3800000000011", "1"}, {"000002", "МЛЯКО"_cp, "3.00", "3800000000028", "1"}}));
    mainwindow::InteractiveMode = 1;
    family_ = std::get<0>(this->GetParam());
    data::PrinterFamily = family_;
    data::EmulatorMode = 0;
    data::LogDeviceCommands = 0;
    data::DeviceTimeout = kTimeout;
    data::DefaultTaxGroup = "А"_cp;
    data::TaxGroupRates = {"20", "20", "9", "0", "0", "0", "0", "0"};
    device::DeviceOperatorCodeText = "1";
    device::DeviceOperatorPassword = "0000";
    device::DeviceOperatorName = "ОПЕРАТОР"_cp;
    device::OrderFileRunHook = [] { return false; };
    device::InitFPDepth = 0;
    ASSERT_TRUE(sim_.start(std::get<1>(this->GetParam())));
    data::FDSerial = sim_.state().serial_number;
    CurrentDocument.OperatorName = "Иван Петров"_cp;
    CurrentDocument.DocNumber = 0;
    device::UNPNumberText = "0000000";
    device::DocNumber = 0;
  }
  void TearDown() override {
    device::CloseComPort();
    device::TCPDisconnect();
    device::InitFPDepth = 0;
    testing::DocumentsTest::TearDown();
  }

  bool tremol_family() const { return family_ == "TREMOL"; }

  // An open sale of two lines (2 x 1.25 and 1 x 3.00, 20 % included), cash,
  // in the working tables of the operator CurrentDocument holds.
  void open_sale() {
    set_line(1, "000001", "ХЛЯБ"_cp, "2", "1.25");
    set_line(2, "000002", "МЛЯКО"_cp, "1", "3.00");
    CurrentDocument.Total = 5.5;
    CurrentDocument.PaymentKindName = "БРОЙ"_cp;
    CurrentClient.PaymentCode = 'P';
    CurrentClient.PaidAmount = 5.5;
    SaveDocumentToRegisters(basket);
    ASSERT_FALSE(data::ErrorPending());
  }

  // The receipt of the open sale as the receipt sequence runs it, ended at
  // left: the number raised for the state, the state "01" and the annulled
  // lines, the device's opening and lines, the payment (state "02", the
  // annulled lines discarded), the close.
  void print_receipt(LeftAt left) {
    data::DocumentRec& doc = CurrentDocument;
    doc.DocNumber = 1;
    doc.UNP = BuildUNP("0000001", "-");
    ASSERT_NO_FATAL_FAILURE(open_sale());
    ASSERT_TRUE(MarkReceiptStarted(basket));
    if (left == LeftAt::kNeverOpened) return;
    device::initfp();
    data::DeviceTimeout = kTimeout;
    int32_t receipt = 0, fiscal = 0;
    device::openfiscalcheck(1, "0000", 1, 0, doc.UNP, receipt, fiscal);
    ASSERT_FALSE(device::generalerror());
    device::sell("ХЛЯБ"_cp, "", "А"_cp, 1.25, 2, "", "", 0);
    device::sell("МЛЯКО"_cp, "", "А"_cp, 3.00, 1, "", "", 0);
    ASSERT_FALSE(device::generalerror());
    if (left == LeftAt::kCancelled) {
      std::string reply;
      device::cancelfiscalcheck(reply);
    }
    if (left != LeftAt::kOpened && left != LeftAt::kCancelled) {
      char status = '\0';
      double remaining = 0;
      device::maketotal("", "", "P", 5.5, status, remaining);
      if (tremol_family()) device::makepayment("", "", "P", 5.5, status);
      ASSERT_FALSE(device::generalerror());
      ASSERT_TRUE(WritePrinterState(2));
      DiscardWorkRegister5();
    }
    if (left == LeftAt::kClosedUnknown || left == LeftAt::kClosedRecorded || left == LeftAt::kCommitCut) {
      device::closefiscalcheck(receipt, fiscal);
      ASSERT_FALSE(device::generalerror());
      if (left != LeftAt::kClosedUnknown) {
        doc.CloseDate = "19.12.2026";
        doc.CloseTime = "10:01:00";
        ASSERT_TRUE(WriteReceiptClosed(1, doc.UNP, doc.CloseDate, doc.CloseTime));
      }
      if (left == LeftAt::kCommitCut) {
        DocumentState state;
        std::string problem;
        ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead);
        state.Stage = DocumentStage::kCommitting;
        state.Commit.Mode = 0;
        state.Commit.Flag = 1;
        state.Commit.Class = kCommitClassSale;
        state.Commit.DocType = "1";
        state.Commit.PaymentCode = 'P';
        std::string unused;
        data::GetDateTimeStrs(1, state.Commit.Period, unused);
        state.Commit.NumberText = "0000001";
        ASSERT_TRUE(WriteDocumentState(state));
      }
    }
    device::donefp();
  }

  // The program as the next run finds it: the document and the client of the
  // operator's slot (empty), the counters as the last commit left them.
  void next_run(int32_t operatorCode = kCashier) {
    basket = mainwindow::TSGrid();
    CurrentDocument = data::DocumentRec{};
    data::LoadOperator(CurrentDocument, operatorCode);
    CurrentDocument.ScreenMode = 1;
    CurrentDocument.DocType = "0";
    CurrentDocument.OperatorName = operatorCode == kCashier ? "Иван Петров"_cp : "Мария Иванова"_cp;
    data::ClearCurrentClient();
    device::ReceiptView = {};
    device::UNPNumberText = "0000000";
    device::DocNumber = 0;
    CurrentDocument.UNP = BuildUNP("0000001", "-");
  }

  void recover() {
    RecoverOpenSale(basket);
    EXPECT_EQ(device::InitFPDepth, 0);
  }

  std::vector<std::string> tape_keywords() const {
    std::vector<std::string> out;
    for (const std::string& line : const_cast<simulator::DeviceSimulator&>(sim_).state().tape)
      out.push_back(keyword(line));
    return out;
  }

  static bool state_file_exists() { return platform::file_exists(kPrinterStateFile); }

  std::string family_;
  simulator::DeviceSimulator sim_{std::get<0>(this->GetParam())};
};

// ---- A receipt left at each point, every family, both transports ----

using ScenarioCase = std::tuple<std::string, simulator::Transport, Scenario>;
class LeftReceiptTest : public RecoveryTestOf<ScenarioCase> {};

TEST_P(LeftReceiptTest, IsSettledOnTheDeviceAndRegisteredOnce) {
  const Scenario& sc = std::get<2>(GetParam());
  ASSERT_NO_FATAL_FAILURE(print_receipt(sc.left));
  const std::vector<std::string> before = tape_keywords();
  const std::string unp = BuildUNP("0000001", "-");

  // The recovery runs at two log-ins in a row: the second finds nothing.
  for (int login = 1; login <= 2; ++login) {
    SCOPED_TRACE(login);
    next_run();
    recover();
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_FALSE(data::ErrorPending());
    const simulator::DeviceState device = sim_.state();
    EXPECT_FALSE(simulator::any_receipt_open(device));
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), sc.added.begin(), sc.added.end());
    EXPECT_EQ(tape_keywords(), expected);

    const auto sales = register_rows(data::sales_register::kKind);
    const auto items = register_rows(data::items_register::kKind);
    const auto annulled = register_rows(data::annulled_register::kKind);
    ASSERT_EQ(static_cast<int>(sales.size()), sc.sales);
    EXPECT_EQ(static_cast<int>(items.size()), sc.sales * 2);
    ASSERT_EQ(static_cast<int>(annulled.size()), sc.annulled);
    for (const auto& row : sales) {
      EXPECT_EQ(row[data::sales_register::kUnp - 1], unp);
      EXPECT_EQ(row[data::sales_register::kSaleNumber - 1], "0000001");
    }
    for (const auto& row : items) EXPECT_EQ(row[data::items_register::kUnp - 1], unp);
    for (const auto& row : annulled) {
      EXPECT_EQ(row[data::annulled_register::kUnp - 1], unp);
      EXPECT_EQ(row[data::annulled_register::kOperator - 1], "0007");
    }
    EXPECT_FALSE(state_file_exists());
    EXPECT_FALSE(data::VDiskContains(work_table(data::annulled_register::kKind)));
    EXPECT_EQ(CurrentDocument.LineCount, sc.lines);
    EXPECT_EQ(data::VDiskContains(work_table(data::items_register::kKind)), sc.lines > 0);
    // The counters follow the device, and the next receipt never takes the
    // УНП of this one.
    if (login == 1 && sc.sales > 0) {
      EXPECT_EQ(device::DocNumber, 1);
      EXPECT_EQ(device::UNPNumberText, "0000001");
    }
  }
  // The finished receipt names the interrupted one and logs the event "35".
  const std::vector<std::string> events = logged_events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "35"), sc.left == LeftAt::kPaid ? 1 : 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "8"), sc.annulled > 0 ? 1 : 0);
  if (sc.left == LeftAt::kPaid) {
    const std::vector<std::string> tape = sim_.state().tape;
    const auto text = std::find(tape.begin(), tape.end(), "TEXT " + "прекъснат 0000001"_cp);
    ASSERT_NE(text, tape.end());
    EXPECT_EQ(*(text + 3), "TEXT -----");
  }
}

std::vector<ScenarioCase> scenario_cases() {
  std::vector<ScenarioCase> cases;
  for (const SimulatorCase& c : device::simulator_cases(device::all_families()))
    for (const Scenario& s : kScenarios) cases.emplace_back(device::family_of(c), device::transport_of(c), s);
  return cases;
}

std::string scenario_case_name(const ::testing::TestParamInfo<ScenarioCase>& info) {
  const auto& [family, transport, scenario] = info.param;
  return device::simulator_case_name(::testing::TestParamInfo<SimulatorCase>(SimulatorCase{family, transport}, info.index)) +
         scenario.name;
}

INSTANTIATE_TEST_SUITE_P(Families, LeftReceiptTest, ::testing::ValuesIn(scenario_cases()), scenario_case_name);

// ---- Other cases, every family on the serial line ----

class RecoveryTest : public RecoveryTestOf<SimulatorCase> {};

// Operator 12's receipt was opened and not paid; operator 7 logs in: the
// receipt is cancelled under operator 7's register-5 table, and operator 12's
// working tables go.
TEST_P(RecoveryTest, AnotherOperatorsUnpaidReceiptIsCancelledUnderTheNewOperator) {
  next_run(kOtherCashier);
  ASSERT_NO_FATAL_FAILURE(print_receipt(LeftAt::kOpened));
  ASSERT_TRUE(data::VDiskContains("U012_18_5.TLK"));
  next_run(kCashier);
  recover();

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_FALSE(sim_.state().receipt_open);
  EXPECT_EQ(keyword(sim_.state().tape.back()), "CANCEL");
  const auto annulled = register_rows(data::annulled_register::kKind);
  ASSERT_EQ(annulled.size(), 2u);
  for (const auto& row : annulled) EXPECT_EQ(row[data::annulled_register::kOperator - 1], "0007");
  for (const char* t : {"U012_18_1.TLK", "U012_18_2.TLK", "U012_18_3.TLK", "U012_18_5.TLK", "U007_18_5.TLK"})
    EXPECT_FALSE(data::VDiskContains(t)) << t;
  EXPECT_FALSE(state_file_exists());
}

// Operator 12's receipt was paid: only operator 12 may finish it. The run
// ends with the message naming that operator; nothing is printed or
// registered, and the state stays for operator 12.
TEST_P(RecoveryTest, AnotherOperatorsPaidReceiptEndsTheRun) {
  next_run(kOtherCashier);
  ASSERT_NO_FATAL_FAILURE(print_receipt(LeftAt::kPaid));
  const std::vector<std::string> before = sim_.state().tape;
  next_run(kCashier);
  recover();

  EXPECT_TRUE(data::TerminateFlag);
  ASSERT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Грешка - тази програма не може да продължи"_cp);
  EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, "Има недовършен фискален бон от друг оператор Мария Иванова"_cp);
  EXPECT_TRUE(sim_.state().receipt_open);
  EXPECT_EQ(sim_.state().tape, before);
  EXPECT_TRUE(register_rows(data::sales_register::kKind).empty());
  EXPECT_TRUE(state_file_exists());
  EXPECT_TRUE(data::VDiskContains("U012_18_3.TLK"));
  EXPECT_EQ(CurrentDocument.LineCount, 0);
}

// A service receipt left open is closed, and the document number follows the
// device.
TEST_P(RecoveryTest, AServiceReceiptLeftOpenIsClosed) {
  device::initfp();
  data::DeviceTimeout = kTimeout;
  uint8_t status = 0;
  device::opennonfidcalcheck(0, status);
  device::printnonfiscaltext("ТЕКСТ"_cp);
  device::donefp();
  ASSERT_TRUE(sim_.state().service_open);
  next_run();
  recover();

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_FALSE(sim_.state().service_open);
  EXPECT_EQ(keyword(sim_.state().tape.back()), "SERVICE");
  EXPECT_EQ(device::DocNumber, sim_.state().document_number);
  EXPECT_EQ(CurrentDocument.DocNumber, device::DocNumber);
}

// A cash in left before its commit: the device made it and the state "03"
// says so, or the crash came between the device and that state ("01" only):
// it is committed once at the next log-in and not put back on the screen. One
// the device never made stays on the screen, to be made again.
TEST_P(RecoveryTest, ACashInLeftBeforeItsCommitIsCommittedOnceAndNotOfferedAgain) {
  struct Case {
    const char* what;
    bool moved, told;
    size_t rows;
    int32_t lines;
  };
  data::ServiceCashItemCode = "000003";
  size_t rows_before = 0;
  int64_t cash_in_before = 0;
  for (const Case& c : {Case{"the state written, the device untouched", false, false, 0, 1},
                        Case{"moved, the state not told yet", true, false, 1, 0},
                        Case{"moved and told", true, true, 1, 0}}) {
    SCOPED_TRACE(c.what);
    next_run();
    data::DocumentRec& doc = CurrentDocument;
    doc.DocType = "4";
    doc.ServiceKind = 3;
    set_line(1, "000003", "СЛУЖЕБНО"_cp, "1", "5");
    basket.SetCell(mainwindow::kBasketValue, 1, "5");
    doc.Total = 5;
    SaveDocumentToRegisters(basket);
    if (c.moved) {
      ASSERT_TRUE(CashInOut());
      if (!c.told) {
        DocumentState state;
        std::string problem;
        ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead);
        state.Stage = DocumentStage::kStarted;
        ASSERT_TRUE(WriteDocumentState(state));
      }
    } else {
      doc.DocNumber = sim_.state().document_number + 1;
      ASSERT_TRUE(WritePrinterState(1));
    }

    next_run();
    recover();
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(register_rows(data::service_register::kKind).size() - rows_before, c.rows);
    EXPECT_EQ(sim_.state().cash_in - cash_in_before, c.moved ? 500 : 0);
    EXPECT_EQ(CurrentDocument.LineCount, c.lines);
    EXPECT_FALSE(state_file_exists());
    rows_before = register_rows(data::service_register::kKind).size();
    cash_in_before = sim_.state().cash_in;
  }
}

// A receipt open on the device that no state and no annulled lines name
// (nothing of it can be registered) is paid in cash for what is left and
// closed, so that the device can sell again; the run goes on.
TEST_P(RecoveryTest, AnUnknownOpenReceiptIsPaidAndClosed) {
  device::initfp();
  data::DeviceTimeout = kTimeout;
  int32_t receipt = 0, fiscal = 0;
  device::openfiscalcheck(1, "0000", 1, 0, BuildUNP("0000001", "-"), receipt, fiscal);
  device::sell("ХЛЯБ"_cp, "", "А"_cp, 1.25, 2, "", "", 0);
  device::donefp();
  ASSERT_TRUE(sim_.state().receipt_open);
  next_run();
  recover();

  EXPECT_FALSE(data::TerminateFlag);
  const simulator::DeviceState device = sim_.state();
  EXPECT_FALSE(device.receipt_open);
  EXPECT_EQ(keyword(device.tape.back()), "CLOSE");
  EXPECT_EQ(device.fiscal_receipt_number, 1);
  EXPECT_TRUE(register_rows(data::sales_register::kKind).empty());
}

// A device that cannot close the receipt (it refuses every request after the
// recovery's first questions) commits nothing, and the run ends; the next
// log-in with a working device settles the receipt once.
TEST_P(RecoveryTest, AReceiptTheDeviceDoesNotCloseCommitsNothingUntilItDoes) {
  ASSERT_NO_FATAL_FAILURE(print_receipt(LeftAt::kPaid));
  simulator::Faults faults;
  faults.not_run = 100;
  faults.only_command = 0x38;  // the close, in every family
  sim_.set_faults(faults);
  // TREMOL shows the error field of its refusal.
  if (tremol_family()) headless::expect_message("tremol qwit word");
  next_run();
  recover();
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, "Има недовършен фискален бон - аварийно"_cp);
  EXPECT_TRUE(register_rows(data::sales_register::kKind).empty());
  EXPECT_TRUE(state_file_exists());
  EXPECT_TRUE(data::VDiskContains(work_table(data::items_register::kKind)));

  sim_.set_faults({});
  data::TerminateFlag = false;
  mainwindow::TempDlg->Hide();
  next_run();
  recover();
  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_FALSE(sim_.state().receipt_open);
  EXPECT_EQ(register_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(register_rows(data::items_register::kKind).size(), 2u);
  EXPECT_FALSE(state_file_exists());
}

// The device reports a later УНП sequence than the one the receipt was
// opened with: the receipt is committed under the device's, the difference
// goes to the event log, and the counters follow the device.
TEST_P(RecoveryTest, AClosedReceiptTakesTheUNPTheDeviceReports) {
  ASSERT_NO_FATAL_FAILURE(print_receipt(LeftAt::kClosedUnknown));
  next_run();
  device::UNPNumberText = "0000005";
  recover();

  EXPECT_FALSE(data::TerminateFlag);
  const auto sales = register_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0][data::sales_register::kUnp - 1], BuildUNP("0000005", "-"));
  EXPECT_EQ(device::UNPNumberText, "0000005");
  bool logged = false;
  for (const auto& row : orvel::testing::disk_table_rows(data::CurrentLogFileName()))
    logged = logged || (row[data::event_register::kEvent - 1] == "35" &&
                        row[data::event_register::kDescription - 1] == BuildUNP("0000001", "-"));
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(Families, RecoveryTest,
                         ::testing::ValuesIn(device::simulator_cases(device::all_families(),
                                                                     {simulator::Transport::kSerial})),
                         device::simulator_case_name);


// ---- Pending documents and the rebuild, with the emulator ----

class PendingTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    testing::DocumentsTest::SetUp();
    data::CreateDefinitionRegistries();
    mainwindow::InstallLowerLayerHooks();
    mainwindow::InteractiveMode = 1;
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(data::stock::kFile, "7,43,10,28,2,12,12,12",
                                                           "код,наименование,цена,баркод,а.,д1,д2,д3"_cp,
                                                           {{"000001", "ХЛЯБ"_cp, "12", "3800000000011", "1"},
                                                            {"000002", "МЛЯКО"_cp, "12", "3800000000028", "1"},
                                                            {"000003", "СИРЕНЕ"_cp, "6", "3800000000035", "1"}}));
    CurrentDocument.OperatorName = "Иван Петров"_cp;
    CurrentDocument.DocNumber = 42;
    CurrentDocument.UNP = "DT123456-0007-0000125";
    device::UNPNumberText = "0000124";
    device::DocNumber = 41;
  }

  // Three lines at a price of 12 with 20 % VAT included (a net 10 each),
  // paid 20.00 in cash and 22.00 by card.
  void open_sale() {
    set_line(1, "000001", "ХЛЯБ"_cp, "1", "12");
    set_line(2, "000002", "МЛЯКО"_cp, "2", "12");
    set_line(3, "000003", "СИРЕНЕ"_cp, "1", "6");
    CurrentDocument.Total = 42;
    CurrentDocument.PaymentKindName = "КОМБИНИРАНО"_cp;
    CurrentDocument.PaymentParts = "БРОЙ:20.00 КАРТА:22.00"_cp;
    CurrentClient.PaymentCode = 'X';
    CurrentClient.PaidAmount = 42;
    SaveDocumentToRegisters(basket);
    ASSERT_FALSE(data::ErrorPending());
  }

  void next_run() {
    basket = mainwindow::TSGrid();
    CurrentDocument = data::DocumentRec{};
    data::LoadOperator(CurrentDocument, kCashier);
    CurrentDocument.ScreenMode = 1;
    CurrentDocument.DocType = "0";
    CurrentDocument.OperatorName = "Иван Петров"_cp;
    data::ClearCurrentClient();
    device::UNPNumberText = "0000124";
    device::DocNumber = 41;
  }
};

// The open sale comes back from the working tables: three lines with their
// prices as the cashier typed them (the stored net 10 shown as 12), and the
// two payment rows as a combined payment.
TEST_F(PendingTest, TheOpenSaleIsRebuiltFromTheWorkingTables) {
  ASSERT_NO_FATAL_FAILURE(open_sale());
  ASSERT_EQ(vcell(work_table(data::items_register::kKind), 1, data::items_register::kUnitPrice), "10");
  next_run();
  RecoverOpenSale(basket);

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(CurrentDocument.LineCount, 3);
  const char* codes[] = {"000001", "000002", "000003"};
  const double prices[] = {12, 12, 6};
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(data::TrimStr(basket.Cell(mainwindow::kBasketCode, row)), codes[row - 1]);
    EXPECT_DOUBLE_EQ(data::NumberOrZero(basket.Cell(mainwindow::kBasketPrice, row)), prices[row - 1]);
  }
  EXPECT_EQ(data::TrimStr(basket.Cell(mainwindow::kBasketValue, 2)), "24.00");
  EXPECT_EQ(data::TrimStr(basket.Cell(mainwindow::kBasketBarcode, 3)), "3800000000035");
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0007-0000125");
  EXPECT_EQ(CurrentDocument.DocNumber, 42);
  EXPECT_EQ(CurrentClient.PaymentCode, 'X');
  EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 42);
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:20 КАРТА:22"_cp);
}

// The sale's client comes back whatever key the cashier chose it by: the
// working tables keep only the key's text, which the rebuild reads as a name.
TEST_F(PendingTest, TheOpenSaleKeepsItsClientWhateverKeyChoseIt) {
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      data::clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10",
      "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp,
      {{"11", "ФИРМА ООД"_cp, "BG111111111", "111111111", "", "", "", "", "", "", "", "", "1"},
       {"12", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "Варна"_cp, "", "", "", "", "", "", "1"}}));
  // By Bulstat, by VAT number, by code, and by a name another client has too.
  for (const std::string& ref : {std::string("B121212121"), std::string("TBG121212121"), std::string("112"),
                                 "N" + "ФИРМА ООД"_cp}) {
    SCOPED_TRACE(ref);
    CurrentDocument.ClientRef = ref;
    CurrentDocument.ClientCode = "12";
    ASSERT_NO_FATAL_FAILURE(open_sale());
    next_run();
    RecoverOpenSale(basket);
    EXPECT_EQ(CurrentDocument.ClientCode, "12");
    EXPECT_EQ(data::TrimStr(CurrentClient.Code), "12");
    EXPECT_EQ(data::TrimStr(CurrentClient.Name), "ФИРМА ООД"_cp);
    EXPECT_EQ(data::TrimStr(CurrentClient.City), "Варна"_cp);
  }
}

// What an earlier run left, each with no receipt open on the device.
enum class Pending {
  kStartedEmulated,  // state "01" under the emulator: nothing was printed
  kPaidEmulated,     // state "02" under the emulator: nothing was printed
  kCancelled,        // state "04": the annulment to commit
  kCommitting,       // state "05": a commit that did not end
};

struct PendingCase {
  const char* name;
  Pending pending;
  int sales;     // rows of register 1
  int annulled;  // rows of register 5
  int lines;     // basket lines afterwards
};

class PendingStateTest : public PendingTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingStateTest, IsSettledOnceBeforeTheSaleIsRebuilt) {
  const PendingCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_sale());
  data::DocumentRec& doc = CurrentDocument;
  doc.CloseDate = "19.12.2026";
  doc.CloseTime = "10:01:00";
  switch (c.pending) {
    case Pending::kStartedEmulated:
      ASSERT_TRUE(MarkReceiptStarted(basket));
      break;
    case Pending::kPaidEmulated:
      ASSERT_TRUE(MarkReceiptStarted(basket));
      ASSERT_TRUE(WritePrinterState(2));
      DiscardWorkRegister5();
      break;
    case Pending::kCancelled:
      WriteAnnulledToRegisters(basket, 0);
      ASSERT_TRUE(WriteReceiptCancelled(42, doc.UNP, doc.CloseDate, doc.CloseTime));
      break;
    case Pending::kCommitting: {
      DocumentState s = DocumentStateOfCurrent(DocumentStage::kCommitting);
      s.Commit.Mode = 0;
      s.Commit.Flag = 1;
      s.Commit.Class = kCommitClassSale;
      s.Commit.DocType = "1";
      s.Commit.PaymentCode = 'X';
      const std::string today = data::TodayStr();
      s.Commit.Period = today.substr(8, 2) + today.substr(3, 2);
      s.Commit.NumberText = "0000042";
      ASSERT_TRUE(WriteDocumentState(s));
      break;
    }
  }
  for (int login = 1; login <= 2; ++login) {
    SCOPED_TRACE(login);
    next_run();
    RecoverOpenSale(basket);
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_FALSE(data::ErrorPending());
    EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
    EXPECT_EQ(static_cast<int>(register_rows(data::sales_register::kKind).size()), c.sales);
    EXPECT_EQ(static_cast<int>(register_rows(data::items_register::kKind).size()), c.sales * 3);
    EXPECT_EQ(static_cast<int>(register_rows(data::payments_register::kKind).size()), c.sales * 2);
    EXPECT_EQ(static_cast<int>(register_rows(data::annulled_register::kKind).size()), c.annulled);
    EXPECT_FALSE(data::VDiskContains(work_table(data::annulled_register::kKind)));
    EXPECT_EQ(CurrentDocument.LineCount, c.lines);
  }
  for (const auto& row : register_rows(data::sales_register::kKind)) {
    EXPECT_EQ(row[data::sales_register::kUnp - 1], "DT123456-0007-0000125");
    EXPECT_EQ(row[data::sales_register::kSaleNumber - 1], "0000042");
  }
}

const PendingCase kPendingCases[] = {
    {"StartedEmulated", Pending::kStartedEmulated, 0, 0, 3},
    {"PaidEmulated", Pending::kPaidEmulated, 0, 0, 3},
    {"Cancelled", Pending::kCancelled, 0, 3, 0},
    {"Committing", Pending::kCommitting, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(States, PendingStateTest, ::testing::ValuesIn(kPendingCases),
                         [](const ::testing::TestParamInfo<PendingCase>& info) { return info.param.name; });

// A run without interaction settles a pending document first, then clears
// the working tables and rebuilds nothing.
TEST_F(PendingTest, AnAutomatedRunCommitsThePendingDocumentBeforeClearing) {
  ASSERT_NO_FATAL_FAILURE(open_sale());
  ASSERT_TRUE(WriteReceiptClosed(42, CurrentDocument.UNP, "19.12.2026", "10:01:00"));
  next_run();
  mainwindow::InteractiveMode = 0;
  RecoverOpenSale(basket);

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(register_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(register_rows(data::items_register::kKind).size(), 3u);
  EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
  EXPECT_FALSE(data::VDiskContains(work_table(data::items_register::kKind)));
  EXPECT_EQ(CurrentDocument.LineCount, 0);
}

// A state file that cannot be read is never taken for none: the run ends,
// and the working tables and the file stay for a later look.
TEST_F(PendingTest, ADamagedStateEndsTheRunAndKeepsEverything) {
  ASSERT_NO_FATAL_FAILURE(open_sale());
  orvel::testing::write_file(kPrinterStateFile, "0007,00000");
  next_run();
  RecoverOpenSale(basket);

  EXPECT_TRUE(data::TerminateFlag);
  ASSERT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, "Има недовършен фискален бон - аварийно"_cp);
  EXPECT_TRUE(platform::file_exists(kPrinterStateFile));
  EXPECT_TRUE(data::VDiskContains(work_table(data::items_register::kKind)));
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_TRUE(register_rows(data::sales_register::kKind).empty());
}


// ---- The log-in of the program ----

struct LoginCase {
  const char* name;
  bool closed;  // the earlier run's receipt was closed on the device (state "03")
  int sales;    // rows of register 1 afterwards
  int lines;    // basket lines shown
};

class RecoveryLoginTest : public orvel::testing::ProgramTest, public ::testing::WithParamInterface<LoginCase> {};

// The cashier's log-in settles what the earlier run left before the sale
// screen opens: a closed receipt is committed and the basket is empty; an
// open sale comes back on the screen.
TEST_P(RecoveryLoginTest, SettlesBeforeTheSaleScreenOpens) {
  const LoginCase& c = GetParam();
  orvel::testing::TestOperator cashier;
  start_with({cashier});
  data::LoadOperator(CurrentDocument, kCashier);
  CurrentDocument.DocType = "0";
  CurrentDocument.DocNumber = 1;
  CurrentDocument.UNP = BuildUNP("0000001", "-");
  CurrentDocument.DocDate = "19.12.2026";
  CurrentDocument.DocTime = "10:00:00";
  mainwindow::TSGrid basket;
  basket.SetCell(mainwindow::kBasketCode, 1, "000001");
  basket.SetCell(mainwindow::kBasketName, 1, "ХЛЯБ"_cp);
  basket.SetCell(mainwindow::kBasketQuantity, 1, "2");
  basket.SetCell(mainwindow::kBasketPrice, 1, "1.25");
  basket.SetCell(mainwindow::kBasketCode, 2, "000002");
  basket.SetCell(mainwindow::kBasketName, 2, "МЛЯКО"_cp);
  basket.SetCell(mainwindow::kBasketQuantity, 2, "1");
  basket.SetCell(mainwindow::kBasketPrice, 2, "3.00");
  CurrentDocument.LineCount = 2;
  CurrentDocument.Total = 5.5;
  CurrentDocument.PaymentKindName = "БРОЙ"_cp;
  CurrentClient.PaymentCode = 'P';
  SaveDocumentToRegisters(basket);
  if (c.closed) {
    ASSERT_TRUE(WriteReceiptClosed(1, CurrentDocument.UNP, "19.12.2026", "10:01:00"));
  }
  data::SaveVDiskOnExit();
  const std::string unp = CurrentDocument.UNP;
  CurrentDocument = data::DocumentRec{};
  data::ClearCurrentClient();

  mainwindow::OperatorLogin(cashier.key);

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(CurrentDocument.ScreenMode, 1);
  EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
  const auto sales = register_rows(data::sales_register::kKind);
  ASSERT_EQ(static_cast<int>(sales.size()), c.sales);
  for (const auto& row : sales) EXPECT_EQ(row[data::sales_register::kUnp - 1], unp);
  EXPECT_EQ(static_cast<int>(register_rows(data::items_register::kKind).size()), c.sales * 2);
  EXPECT_EQ(CurrentDocument.LineCount, c.lines);
  EXPECT_EQ(form().GridBox->Visible, c.lines > 0);
  if (c.lines > 0) {
    EXPECT_EQ(CurrentDocument.UNP, unp);
    EXPECT_DOUBLE_EQ(CurrentDocument.Total, 5.5);
  }
}

const LoginCase kLoginCases[] = {
    {"ClosedReceipt", true, 1, 0},
    {"OpenSale", false, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Earlier, RecoveryLoginTest, ::testing::ValuesIn(kLoginCases),
                         [](const ::testing::TestParamInfo<LoginCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvel::documents
