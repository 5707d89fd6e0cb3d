// Finishing a sale on the whole program against the simulated fiscal device
// of every family: the receipt printed once on the device's own tape with its
// payment, the invoice with the client block the device prints, the
// annulment, cash in and out and the service receipt; and every fault of the
// device during a receipt ending with the document committed once or left to
// the recovery under its state, never printed twice.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/event_log.h"
#include "data/hooks.h"
#include "data/registers_lock.h"
#include "data/schema.h"
#include "device/families.h"
#include "device/hooks.h"
#include "documents/document_state_file.h"
#include "documents/finish_document.h"
#include "documents/save_dialog.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/dialogs/combined_payment_form.h"
#include "mainwindow/startup.h"
#include "support/lock_holder.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"
#include "support/simulator_fixture.h"

namespace orvel::testing {
namespace {

namespace simulator = device::simulator;
using documents::TSaveSellDlg;
using simulator::Faults;

// The tape lines that begin with word.
size_t tape_count(const simulator::DeviceState& s, const std::string& word) {
  return static_cast<size_t>(std::count_if(s.tape.begin(), s.tape.end(), [&](const std::string& line) {
    return line.rfind(word + " ", 0) == 0;
  }));
}

// The family, the fault case's index and the transport.
using FaultParam = std::tuple<std::string, size_t, simulator::Transport>;

inline simulator::Transport transport_of(const device::SimulatorCase& c) { return std::get<1>(c); }
inline simulator::Transport transport_of(const FaultParam& p) { return std::get<2>(p); }

template <class Param>
class FinishDeviceTestOf : public SaleScreenTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    device::use_simulated_device(family_);
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
    device::DeviceOperatorName = "ОПЕРАТОР"_cp;
    data::FDSerial = sim_.state().serial_number;
    ASSERT_TRUE(sim_.start(transport_of(this->GetParam())));
  }
  void TearDown() override {
    device::CloseComPort();
    device::TCPDisconnect();
    SaleScreenTest::TearDown();
  }

  bool tremol_family() const { return family_ == "TREMOL"; }

  static void pay_cash(const std::string& amount) {
    expect_dialog([amount](TSaveSellDlg& f) {
      f.PEdit->user_changed_text(amount);
      headless::click(*f.FiscBtn);
    });
  }
  // Two lines: ХЛЯБ 1.35 and МЛЯКО ПРЯСНО 2.49.
  static void two_lines() {
    enter("4");
    enter("12");
  }
  static bool document_state() { return platform::file_exists(documents::kPrinterStateFile); }

  std::string family_ = std::get<0>(this->GetParam());
  simulator::DeviceSimulator sim_{std::get<0>(this->GetParam())};
};

using FinishDeviceTest = FinishDeviceTestOf<device::SimulatorCase>;

// ---- Every family, both transports ----

using EveryFamilyFinishTest = FinishDeviceTest;

TEST_P(EveryFamilyFinishTest, AReceiptIsPrintedOnceAndCommittedByItsPayment) {
  struct Case {
    const char* what;
    std::function<void()> pay;
    std::vector<std::string> letters;  // register 2
  };
  const std::vector<Case> cases = {
      {"cash with change", [] { pay_cash("20"); }, {"P"}},
      {"card",
       [] {
         expect_dialog([](TSaveSellDlg& f) {
           choose_payment(f, "КАРТА"_cp);
           headless::click(*f.FiscBtn);
         });
       },
       {"D"}},
      {"combined parts",
       [] {
         expect_dialog([](TSaveSellDlg& f) { pay_in_parts(f, "БРОЙ:3.00 КАРТА:0.84"_cp); });
       },
       {"P", "D"}},
  };
  size_t receipts = 0, payments = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const simulator::DeviceState before = sim_.state();
    two_lines();
    c.pay();
    finish();
    ++receipts;
    payments += c.letters.size();
    const simulator::DeviceState s = sim_.state();
    EXPECT_EQ(s.fiscal_receipt_number, before.fiscal_receipt_number + 1);
    EXPECT_FALSE(s.receipt_open);
    EXPECT_EQ(tape_count(s, "OPEN"), receipts);
    EXPECT_EQ(tape_count(s, "CLOSE"), receipts);
    EXPECT_EQ(tape_count(s, "SALE"), 2 * receipts);
    EXPECT_EQ(simulator::total_of(s.day_sums) - simulator::total_of(before.day_sums), 384);

    const auto sales = month_rows(data::sales_register::kKind);
    ASSERT_EQ(sales.size(), receipts);
    EXPECT_EQ(sales.back()[0].substr(0, 8), s.serial_number);
    EXPECT_EQ(data::StrToIntOrZero(sales.back()[1]), s.document_number);
    EXPECT_EQ(sales.back()[10], "3.84");
    const auto paid = month_rows(data::payments_register::kKind);
    ASSERT_EQ(paid.size(), payments);
    for (size_t i = 0; i < c.letters.size(); ++i) EXPECT_EQ(paid[paid.size() - c.letters.size() + i][9], c.letters[i]);
    EXPECT_EQ(month_rows(data::items_register::kKind).size(), 2 * receipts);
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    EXPECT_FALSE(document_state());
  }
}

TEST_P(EveryFamilyFinishTest, TheAnnulmentCancelsTheReceiptOnTheDevice) {
  two_lines();
  headless::click(*Form1->AnulBtn);
  headless::verify_script_done();
  const simulator::DeviceState s = sim_.state();
  EXPECT_FALSE(s.receipt_open);
  EXPECT_EQ(tape_count(s, "OPEN"), 1u);
  EXPECT_EQ(tape_count(s, "CANCEL"), 1u);
  EXPECT_EQ(s.fiscal_receipt_number, 0);
  EXPECT_EQ(month_rows(data::annulled_register::kKind).size(), 2u);
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_EQ(month_rows(data::event_register::kKind).back()[4], data::kEventAnnulledReceipt);
  EXPECT_FALSE(document_state());
}

INSTANTIATE_TEST_SUITE_P(Families, EveryFamilyFinishTest,
                         ::testing::ValuesIn(device::simulator_cases(device::all_families())),
                         device::simulator_case_name);

// ---- Every family on the serial line ----

using SerialFinishTest = FinishDeviceTest;

TEST_P(SerialFinishTest, AnInvoiceCarriesTheClientBlockTheDevicePrints) {
  two_lines();
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  data::CurrentClient.Bulstat = "121212121";
  data::CurrentClient.City = "ВАРНА"_cp;
  data::CurrentClient.Address = "УЛ. ЯВОР 1"_cp;
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  expect_dialog([](TSaveSellDlg& f) {
    ASSERT_TRUE(f.InvoBtn->Enabled);
    headless::click(*f.InvoBtn);
  });
  finish();
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
  if (!tremol_family()) {
    // TREMOL carries the client in its opening command.
    EXPECT_NE(s.invoice_client.find("121212121"), std::string::npos) << s.invoice_client;
  }
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0][11].size(), 10u);
  ASSERT_EQ(month_rows(data::invoice_register::kKind).size(), 1u);
  EXPECT_EQ(month_rows(data::invoice_register::kKind)[0][0], sales[0][11]);
}

// The document's state cannot be written (a folder stands where its file
// goes): the sequence stops before the device is touched and the sale stays;
// once the state can be written, the receipt is printed once.
TEST_P(SerialFinishTest, AStateThatCannotBeWrittenStopsTheReceiptBeforeTheDevice) {
  ASSERT_TRUE(platform::make_dir(documents::kPrinterStateFile));
  two_lines();
  pay_cash("20");
  headless::expect_message("грешка при запис във файл "_cp + documents::kPrinterStateFile);
  finish();
  EXPECT_EQ(tape_count(sim_.state(), "OPEN"), 0u);
  EXPECT_EQ(CurrentDocument.LineCount, 2);
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());

  ASSERT_TRUE(platform::remove_dir(documents::kPrinterStateFile));
  pay_cash("20");
  finish();
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(tape_count(s, "OPEN"), 1u);
  EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_FALSE(document_state());
}

// The registers held by another workplace and the cashier gives up the wait
// after the device closed the receipt: the sale stays pending, its basket
// locked, and the next Enter only commits it; it is never printed again.
TEST_P(SerialFinishTest, AClosedReceiptWhoseCommitWasGivenUpIsOnlyCommittedLater) {
  const std::string lock = data::RegsDirName + "\\" + data::kRegistersLockFile;
  ASSERT_TRUE(platform::make_dir(data::RegsDirName));
  // Held by a process of this machine that is alive: process 1.
  ASSERT_TRUE(platform::write_file_atomic(lock, "1\r\nhost=" + platform::host_name() + "\r\npid=1\r\nstart=" +
                                                    platform::process_start_stamp(1) + "\r\ntaken=" +
                                                    data::TodayStr() + "\r\nutc=1\r\nend\r\n"));
  testing::LockHolder holder(lock);  // which holds it
  ASSERT_TRUE(holder.started());
  data::RegistersLockWaitHook = [](const data::RegistersLockWait&) { return data::RegistersLockChoice::kCancel; };
  two_lines();
  pay_cash("20");
  finish();
  simulator::DeviceState s = sim_.state();
  EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_TRUE(document_state());
  EXPECT_EQ(CurrentDocument.LineCount, 2);
  enter("4");
  EXPECT_EQ(CurrentDocument.LineCount, 2);

  ASSERT_TRUE(platform::delete_file(lock));
  finish();  // no dialog: only the commit
  s = sim_.state();
  EXPECT_EQ(tape_count(s, "OPEN"), 1u);
  EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
  ASSERT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(data::StrToIntOrZero(month_rows(data::sales_register::kKind)[0][1]), s.document_number);
  EXPECT_EQ(month_rows(data::items_register::kKind).size(), 2u);
  EXPECT_FALSE(document_state());
  EXPECT_EQ(CurrentDocument.LineCount, 0);
}

// "Дублирай последния" (its button is kept hidden, so its action is taken as
// the button would): the device prints the last receipt again; nothing is
// registered and the sale stays.
// A device whose total is not the document's (here it books every line a
// stotinka higher) is never paid: the receipt is cancelled with a message,
// nothing is registered, and the document stays for another try.
TEST_P(SerialFinishTest, ADeviceTotalOtherThanTheDocumentsIsCancelledUnpaid) {
  simulator::DeviceState skewed = sim_.state();
  skewed.sale_skew = 1;
  sim_.set_state(skewed);
  two_lines();
  pay_cash("20");
  headless::expect_message("Сборът във фискалното устройство /3.86/ се различава от сбора на документа /3.84/, бонът е анулиран"_cp);
  finish();
  simulator::DeviceState s = sim_.state();
  EXPECT_FALSE(s.receipt_open);
  EXPECT_EQ(tape_count(s, "CANCEL"), 1u);
  EXPECT_EQ(tape_count(s, "PAID"), 0u);
  EXPECT_EQ(tape_count(s, "CLOSE"), 0u);
  for (int kind : {1, 2, 3, 5}) EXPECT_TRUE(month_rows(kind).empty()) << kind;
  EXPECT_FALSE(document_state());
  EXPECT_EQ(CurrentDocument.LineCount, 2);

  s.sale_skew = 0;
  sim_.set_state(s);
  pay_cash("20");
  finish();
  s = sim_.state();
  EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(CurrentDocument.LineCount, 0);
}

// A quantity the device would book rounded never reaches it, as its total
// would then differ from the document's: the line is refused as it is entered
// and as it is given a new quantity, with the decimals the family's sale line
// takes; a quantity it takes whole is sold, the device's total the basket's
// (TREMOL sends a department's line with three decimals). A line that got in
// while the emulator took the receipts is refused before the receipt opens.
TEST_P(SerialFinishTest, AQuantityTheDeviceWouldBookRoundedNeverReachesIt) {
  struct Case {
    const char* what;
    std::string quantity;
    bool department;  // the device has the item's department Б (2)
    bool tremol_takes, others_take;
  };
  const Case cases[] = {
      {"two decimals", "0.25", false, true, true},
      {"three decimals", "0.125", false, false, false},
      {"three decimals on a department's line", "0.125", true, true, false},
      {"a whole quantity", "3", false, true, true},
  };
  const bool sends_departments = tremol_family() || family_ == "DAISY";
  const std::string refusal =
      "Количество 0.125 не се приема: фискалното устройство приема до 2 знака след десетичната точка"_cp;
  simulator::DeviceState with_departments = sim_.state();
  with_departments.departments = {{1, "ДЕП 1"_cp, 0xC0, 0, 0}, {2, "ДЕП 2"_cp, 0xC1, 0, 0}};
  sim_.set_state(with_departments);
  for (const Case& c : cases) {
    if (c.department && !sends_departments) continue;
    SCOPED_TRACE(c.what);
    data::FiscalMemoryRecordCount = c.department ? 2 : 0;
    data::DepartmentRecords[1].Number = c.department ? 2 : 0;
    const bool takes = tremol_family() ? c.tremol_takes : c.others_take;
    const simulator::DeviceState before = sim_.state();

    if (!takes) headless::expect_message(refusal);
    enter(c.quantity + "*5");  // СИРЕНЕ at 10.00
    headless::verify_script_done();
    ASSERT_EQ(CurrentDocument.LineCount, takes ? 1 : 0);
    if (takes) {
      pay_cash("50");
      finish();
      const simulator::DeviceState s = sim_.state();
      EXPECT_EQ(tape_count(s, "CLOSE"), tape_count(before, "CLOSE") + 1);
      EXPECT_EQ(tape_count(s, "CANCEL"), tape_count(before, "CANCEL"));
      EXPECT_EQ(simulator::total_of(s.day_sums) - simulator::total_of(before.day_sums),
                std::llround(data::NumberOrZero(c.quantity) * 1000));
    }

    // The same quantity given to a line of 1.
    enter("5");
    expect_add_p(c.quantity);
    if (!takes) headless::expect_message(refusal);
    type("q");
    headless::verify_script_done();
    EXPECT_EQ(lines(), (std::vector<Line>{{"000005", takes ? c.quantity : "1", "10.00",
                                           takes ? data::FloatToDecimalsStr(data::NumberOrZero(c.quantity) * 10, 2)
                                                 : "10.00",
                                           ""}}));
    mainwindow::ClearBasketLines();
  }

  data::FiscalMemoryRecordCount = 0;
  data::EmulatorMode = 1;
  enter("0.125*5");
  ASSERT_EQ(CurrentDocument.LineCount, 1);
  data::EmulatorMode = 0;
  const simulator::DeviceState before = sim_.state();
  pay_cash("50");
  headless::expect_message("Ред 1: "_cp + refusal + ", фискален бон не е разрешен"_cp);
  finish();
  const simulator::DeviceState s = sim_.state();
  EXPECT_EQ(tape_count(s, "OPEN"), tape_count(before, "OPEN"));
  EXPECT_EQ(CurrentDocument.LineCount, 1);
  EXPECT_FALSE(document_state());
}

TEST_P(SerialFinishTest, TheDuplicateOfTheLastReceiptRegistersNothing) {
  two_lines();
  pay_cash("20");
  finish();
  two_lines();
  expect_dialog([](TSaveSellDlg& f) {
    EXPECT_FALSE(f.DoubleBtn->Visible);
    EXPECT_EQ(f.DoubleBtn->Caption, "Дублирай последния"_cp);
    f.FiscBtnClick(f.DoubleBtn);
    f.ModalResult = ui::mrOk;
  });
  finish();
  const simulator::DeviceState s = sim_.state();
  if (!tremol_family()) {
    // (The TREMOL simulator keeps no tape line for it.)
    EXPECT_EQ(std::count(s.tape.begin(), s.tape.end(), "DUPLICATE"), 1);
  }
  EXPECT_EQ(tape_count(s, "OPEN"), 1u);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(CurrentDocument.LineCount, 2);
  EXPECT_FALSE(document_state());
}

TEST_P(SerialFinishTest, CashInAndOutAndTheServiceReceiptUseTheDevice) {
  expect_add_p("50");
  type("n");
  expect_dialog([](TSaveSellDlg& f) { headless::click(*f.ServMonBtn); });
  finish();
  ASSERT_EQ(month_rows(data::service_register::kKind).size(), 1u);
  EXPECT_EQ(month_rows(data::service_register::kKind)[0][3], "50.00");
  EXPECT_EQ(sim_.state().cash_in, 5000);
  EXPECT_FALSE(document_state());

  enter("4");
  expect_dialog([](TSaveSellDlg& f) { headless::click(*f.NnFiscBtn); });
  headless::click(*Form1->SumPanel);
  headless::verify_script_done();
  const simulator::DeviceState s = sim_.state();
  EXPECT_FALSE(s.service_open);
  EXPECT_EQ(s.fiscal_receipt_number, 0);
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_EQ(CurrentDocument.LineCount, 1);
}

// The faults of the device during a receipt, each on the serial line.
struct FaultCase {
  const char* what;
  Faults (*faults)(const std::string& family);
  std::string message;         // the box the DATECS-style families show ("" none)
  std::string tremol_message;  // the one TREMOL shows
  bool closes = false;         // settled from the device's figures: the receipt goes on
  bool tcp_too = false;        // also over TCP, where the fault is the transport's own
};

constexpr uint8_t kSale = 0x31, kPayment = 0x35, kClose = 0x38;
uint8_t open_command(const std::string& family) { return family == "ELTRADE" ? 0x90 : 0x30; }
Faults after(int command, Faults then) {
  Faults f;
  f.after_command = command;
  f.then = {then};
  return f;
}

const std::vector<FaultCase>& fault_cases() {
  // The link's own message of a reply whose outcome it cannot know, and the
  // TREMOL device's error answer.
  static const std::string unknown = " - резултатът от командата е неизвестен"_cp;
  static const std::string error_answer = "tremol qwit word";
  static const std::vector<FaultCase> cases = {
      {"refusal after the opening", [](const std::string& f) { return after(open_command(f), {.refuse = true}); },
       "", ""},
      {"a sale line refused", [](const std::string&) { return Faults{.only_command = kSale, .not_run = 1}; }, "",
       error_answer},
      {"silence after the first line", [](const std::string&) { return after(kSale, {.silence = true}); }, "", ""},
      {"the second line answered late", [](const std::string&) { return after(kSale, {.late_reply = 1}); }, "", ""},
      // (With a receipt information that carries no count of lines: only the
      // sums tell TREMOL's line was taken.)
      {"a damaged reply to the first line",
       [](const std::string&) { return Faults{.only_command = kSale, .bad_checksum = 1, .bare_receipt_info = true}; },
       unknown, unknown, true},
      {"a damaged reply to the payment",
       [](const std::string&) { return Faults{.only_command = kPayment, .bad_checksum = 1}; }, unknown, unknown, true},
      // (TREMOL's acknowledgement of the close carries no command.)
      {"a wrong command in the close's reply",
       [](const std::string&) { return Faults{.only_command = kClose, .wrong_command = 1}; }, unknown, "", true},
      {"a damaged reply to the opening",
       [](const std::string& f) { return Faults{.only_command = open_command(f), .bad_checksum = 1}; }, unknown,
       unknown, true},
      {"a line refused once and repeated",
       [](const std::string&) { return Faults{.only_command = kSale, .refuse_once = 1}; }, "", "", true},
      {"the link dropped after the first line", [](const std::string&) { return after(kSale, {.drop_link = true}); },
       "", "", false, true},
      {"paper out after the first line", [](const std::string&) { return after(kSale, {.paper_out = true}); }, "",
       ""},
  };
  return cases;
}

std::vector<FaultParam> fault_params() {
  std::vector<FaultParam> params;
  for (const std::string& family : device::all_families())
    for (size_t i = 0; i < fault_cases().size(); ++i) {
      params.emplace_back(family, i, simulator::Transport::kSerial);
      // (A TREMOL whose TCP link dropped ends the run with "Not Ready", which
      // leaves the document to the recovery of the next start.)
      if (fault_cases()[i].tcp_too && family != "TREMOL") params.emplace_back(family, i, simulator::Transport::kTcp);
    }
  return params;
}

// "DATECSFP2000_ADamagedReplyToALine"
std::string fault_param_name(const ::testing::TestParamInfo<FaultParam>& info) {
  std::string name;
  for (char c : std::get<0>(info.param))
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  name += "_";
  bool upper = true;
  for (const char* p = fault_cases()[std::get<1>(info.param)].what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p);
      upper = false;
    } else {
      upper = *p == ' ';
    }
  }
  return name + (std::get<2>(info.param) == simulator::Transport::kTcp ? "Tcp" : "");
}

using DeviceFaultFinishTest = FinishDeviceTestOf<FaultParam>;

// Every fault of the device during a receipt: the device runs each command at
// most once, a receipt the device closed is in the registers once, one it
// cancelled has its annulled lines once, and one it may still hold stays under
// the document state with its basket locked until the next Enter has the
// recovery settle it.
TEST_P(DeviceFaultFinishTest, EndsOnceOrUnderItsStateAndIsSettledOnce) {
  const FaultCase& c = fault_cases()[std::get<1>(GetParam())];
  mainwindow::InteractiveMode = 0;
  {

    two_lines();
    const size_t sales_before = month_rows(data::sales_register::kKind).size(),
                 annulled_before = month_rows(data::annulled_register::kKind).size();
    sim_.set_faults(c.faults(family_));
    pay_cash("20");
    const std::string& message = tremol_family() ? c.tremol_message : c.message;
    if (!message.empty()) headless::expect_message(message);
    finish();
    sim_.set_faults({});
    sim_.wait_quiet();

    simulator::DeviceState s = sim_.state();
    if (c.closes) {
      EXPECT_EQ(tape_count(s, "CLOSE"), 1u);
    }
    if (s.receipt_open) {
      // Left open by a device that stopped answering: the state names it, the
      // basket stays, and the next Enter has the recovery settle it first.
      EXPECT_TRUE(document_state());
      EXPECT_EQ(month_rows(data::sales_register::kKind).size(), sales_before);
      EXPECT_EQ(CurrentDocument.LineCount, 2);
      enter("4");
      EXPECT_EQ(CurrentDocument.LineCount, 2);
      finish();
      s = sim_.state();
    }
    // The device ran each command at most once.
    EXPECT_LE(tape_count(s, "OPEN"), 1u);
    EXPECT_LE(tape_count(s, "CLOSE") + tape_count(s, "CANCEL"), 1u);
    EXPECT_LE(tape_count(s, "SALE"), 2u);
    EXPECT_LE(tape_count(s, "PAID"), 1u);
    EXPECT_FALSE(s.receipt_open);
    EXPECT_FALSE(document_state());
    const size_t sales = month_rows(data::sales_register::kKind).size() - sales_before;
    const size_t annulled = month_rows(data::annulled_register::kKind).size() - annulled_before;
    if (tape_count(s, "CLOSE") == 1) {
      // Closed: committed once, with the device's serial in its УНП and the
      // total the device booked.
      ASSERT_EQ(sales, 1u);
      EXPECT_EQ(month_rows(data::sales_register::kKind).back()[0].substr(0, 8), s.serial_number);
      EXPECT_EQ(month_rows(data::sales_register::kKind).back()[10],
                data::FloatToDecimalsStr(static_cast<double>(simulator::total_of(s.day_sums)) / 100, 2));
      EXPECT_EQ(annulled, 0u);
    } else if (tape_count(s, "CANCEL") == 1) {
      // Cancelled: its lines annulled once.
      EXPECT_EQ(sales, 0u);
      EXPECT_EQ(annulled, 2u);
    } else {
      // Never opened: nothing registered.
      EXPECT_EQ(sales + annulled, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceFaultFinishTest, ::testing::ValuesIn(fault_params()), fault_param_name);

INSTANTIATE_TEST_SUITE_P(Families, SerialFinishTest,
                         ::testing::ValuesIn(device::simulator_cases(device::all_families(),
                                                                     {simulator::Transport::kSerial})),
                         device::simulator_case_name);

}  // namespace
}  // namespace orvel::testing
