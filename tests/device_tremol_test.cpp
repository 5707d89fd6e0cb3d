// A TREMOL device as the program drives it through the operation set, over a
// serial line (pty) and TCP: invoice, storno and credit-note receipts,
// discounts and department sales, the service receipt, cash in and out, the
// amounts on hand, the daily closure and the period report, the queries and
// settings, and the error acknowledgement. Each test checks both what the
// program read back and what the simulated device did (its tape and state).
// The simulator's own checks of malformed requests are tested on run_tremol
// directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/operations.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/sim_util.h"
#include "support/simulator_fixture.h"

namespace orvel::device {
namespace {

using simulator::DeviceState;
using simulator::Transport;
namespace headless = platform::ui::headless;

const std::string kUnp = "DT000001-0001-0000007";

class DeviceTremolTest : public SimulatorTest {
 protected:
  void TearDown() override {
    InvoiceClientHook = nullptr;
    SimulatorTest::TearDown();
  }

  // The payment step for one kind: the total, then the payment of what it
  // says is due (or of amount when given).
  double pay(const std::string& letter, double amount = -1) {
    char status = '\0';
    double due = 0;
    maketotal("", "", letter, 0, status, due);
    makepayment("", "", letter, amount < 0 ? due : amount, status);
    return due;
  }
  void close() {
    int32_t receipt = 0, second = 0;
    closefiscalcheck(receipt, second);
  }
  // An error acknowledgement is announced in a message box.
  void expect_error_box(const std::string& field) {
    std::string hex;
    for (unsigned char c : field) {
      hex.push_back("0123456789ABCDEF"[c >> 4]);
      hex.push_back("0123456789ABCDEF"[c & 0xF]);
    }
    headless::expect_message("tremol qwit word " + hex);
  }
};

InvoiceClientData client(const std::string& bulstat) {
  return {"ФИРМА ООД"_cp, "ИВАН ИВАНОВ"_cp, "BG123456789", bulstat, "СОФИЯ, УЛ. ПЪРВА 1"_cp};
}

TEST_P(DeviceTremolTest, InvoiceReceiptCarriesTheClientAndCountsTheInvoice) {
  InvoiceClientHook = [] { return client("123456789"); };
  begin();
  const int32_t next_invoice = FPReadCheckValue();
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 1, kUnp, receipt, fiscal);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);
  sell("Хляб"_cp, "", "Б"_cp, 2.00, 3, "", "", 0);
  EXPECT_DOUBLE_EQ(pay("P"), 6.00);
  close();
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 0);
  EXPECT_EQ(DocNumber, 1);
  EXPECT_EQ(next_invoice, 1);
  EXPECT_EQ(FPReadCheckValue(), 2);
  donefp();

  const DeviceState s = sim_.state();
  const std::string block = "123456789|BG123456789|" + "ФИРМА ООД"_cp + "|" + "ИВАН ИВАНОВ"_cp + "|" +
                            "СОФИЯ, УЛ. ПЪРВА 1"_cp;
  const std::vector<std::string> tape = {
      "OPEN 1", "CLIENT " + block, "SALE " + "Хляб"_cp + " 193 2.00 x 3.000 = 6.00",
      "TOTAL 6.00", "PAID 6.00", "CLOSE 1 1",
  };
  EXPECT_EQ(s.tape, tape);
  EXPECT_TRUE(s.invoice);
  EXPECT_EQ(s.invoice_client, block);
  EXPECT_EQ(s.tremol_invoice_number, 1);
  EXPECT_EQ(s.day_sums.at(0xC1), 600);
  EXPECT_EQ(s.day_payments.at('P'), 600);
  EXPECT_EQ(s.cash, 600);
}

// A Bulstat shorter than 9 characters: the program refuses before sending.
TEST_P(DeviceTremolTest, InvoiceWithAShortBulstatIsNotSent) {
  InvoiceClientHook = [] { return client("1234"); };
  begin();
  headless::expect_message("Лош булстат "_cp + "\"1234\"");
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 1, kUnp, receipt, fiscal);
  donefp();
  EXPECT_EQ(sim_.state().commands_run, 0);
  EXPECT_FALSE(sim_.state().receipt_open);
}

// A storno receipt and a credit note: the reason code, the source named, the
// day's storno sums and the cash paid back out of the drawer.
TEST_P(DeviceTremolTest, StornoReceiptAndCreditNoteAreBookedAsStorno) {
  struct StornoCase {
    const char* name;
    uint8_t invoice;
    std::string reason;
    std::string code;
    std::string source;
    bool client_line;
  };
  const StornoCase cases[] = {
      {"storno", 0, "R ГРЕШКА"_cp, "1", "12 05-03-26 14:07:09 02000001 " + kUnp, false},
      {"credit note", 1, "T", "2", "12 05-03-26 14:07:09 02000001 " + kUnp + " 0000000005", true},
      {"unknown reason", 0, "x", "0", "12 05-03-26 14:07:09 02000001 " + kUnp, false},
  };
  InvoiceClientHook = [] { return client("123456789"); };
  DeviceState start;
  start.cash = 5000;
  sim_.set_state(start);
  int64_t cash = 5000;
  int doc = 0;
  for (const StornoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t tape_from = sim_.state().tape.size();
    begin();
    int32_t receipt = 0, storno = 0;
    openstornocheck(1, "0000", 1, c.invoice, "0000000005", kUnp, "12", kUnp, "05-03-26 14:07:09", "02000001",
                    c.reason, receipt, storno);
    EXPECT_FALSE(generalerror());
    EXPECT_EQ(TremolFlags[kTremolFiscalOpen], 1);
    sell("Мляко"_cp, "", "А"_cp, 2.50, 2, "", "", 0);
    EXPECT_DOUBLE_EQ(pay("P"), 5.00);
    close();
    EXPECT_FALSE(generalerror());
    donefp();
    ++doc;
    cash -= 500;

    const DeviceState s = sim_.state();
    const std::vector<std::string> tape(s.tape.begin() + static_cast<long>(tape_from), s.tape.end());
    std::vector<std::string> expected = {"STORNO " + std::to_string(doc) + " " + c.code + " 12"};
    if (c.client_line) expected.push_back("CLIENT " + s.invoice_client);
    expected.insert(expected.end(), {"SALE " + "Мляко"_cp + " 192 2.50 x 2.000 = 5.00", "TOTAL 5.00", "PAID 5.00",
                                     "CLOSE " + std::to_string(doc) + " " + std::to_string(doc)});
    EXPECT_EQ(tape, expected);
    EXPECT_TRUE(s.storno);
    EXPECT_EQ(s.storno_source, c.source);
    EXPECT_EQ(s.storno_number, doc);
    EXPECT_EQ(s.fiscal_receipt_number, 0);
    EXPECT_EQ(s.day_storno_sums.at(0xC0), 500 * doc);
    EXPECT_TRUE(s.day_sums.empty());
    EXPECT_EQ(s.cash, cash);
  }
  EXPECT_EQ(sim_.state().tremol_invoice_number, 1);
}

// Percentage and amount discounts on plain and department sales; the
// department's day sum moves when the receipt closes.
TEST_P(DeviceTremolTest, DiscountsAndDepartmentSalesAreBooked) {
  DeviceState start;
  start.departments = {{3, "ДЕП 3"_cp, 0xC1, 150, 0}};
  sim_.set_state(start);
  begin();
  std::string reply;
  ComReadDepartment(3, reply);
  EXPECT_EQ(reply_field(reply, 1, ';'), "03");
  EXPECT_EQ(reply, "03;" + "ДЕП 3"_cp + ";" + "Б"_cp + ";1.50");
  open_receipt();
  sell("Кафе"_cp, "", "А"_cp, 10.00, 1, "", "p10", 0);
  sell("Чай"_cp, "", "А"_cp, 10.00, 2, "", "a2", 0);  // sent as -10.00 %
  sell("Сок"_cp, "", "Б"_cp, 4.00, 1, "", "p25", 3);
  sell("Вода"_cp, "", "Б"_cp, 1.50, 2, "", "a0.50", 3);
  sell("Бира"_cp, "", "Б"_cp, 2.00, 1, "", "", 3);
  EXPECT_FALSE(generalerror());
  // The program's own sum of its lines is the device's.
  EXPECT_EQ(ReceiptView, (ReceiptFigures{true, receipt_total(sim_.state()), 0}));
  EXPECT_DOUBLE_EQ(pay("P", 50.00), 34.50);
  EXPECT_EQ(ReceiptView.Paid, 5000);
  close();
  EXPECT_FALSE(generalerror());
  donefp();

  const DeviceState s = sim_.state();
  const std::vector<std::string> tape = {
      "OPEN 1",
      "SALE " + "Кафе"_cp + " 192 10.00 x 1.000 -10.00% = 9.00",
      "SALE " + "Чай"_cp + " 192 10.00 x 2.000 -10.00% = 18.00",
      "SALE " + "Сок"_cp + " 193 4.00 x 1.000 -25.00% = 3.00",
      "SALE " + "Вода"_cp + " 193 1.50 x 2.000 -0.50 = 2.50",
      "SALE " + "Бира"_cp + " 193 2.00 x 1.000 = 2.00",
      "TOTAL 34.50",
      "PAID 50.00",
      "CHANGE 15.50",
      "CLOSE 1 1",
  };
  EXPECT_EQ(s.tape, tape);
  EXPECT_EQ(s.day_sums.at(0xC0), 2700);
  EXPECT_EQ(s.day_sums.at(0xC1), 750);
  EXPECT_EQ(s.departments.at(0).day_sum, 750);
  EXPECT_EQ(s.cash, 3450);  // the change went back out of the drawer
}

// A department the device does not have: the read and the sale are refused.
TEST_P(DeviceTremolTest, UnknownDepartmentIsRefused) {
  begin();
  std::string reply;
  expect_error_box("31");
  ComReadDepartment(4, reply);
  EXPECT_EQ(reply, "");
  EXPECT_TRUE(generalerror());
  open_receipt();
  expect_error_box("31");
  sell("Сок"_cp, "", "Б"_cp, 4.00, 1, "", "", 4);
  EXPECT_TRUE(generalerror());
  donefp();
  EXPECT_EQ(sim_.state().sales, 0);
}

TEST_P(DeviceTremolTest, ServiceReceiptTakesTextsAndBlocksFiscalCommands) {
  begin();
  uint8_t status = 0;
  opennonfidcalcheck(0, status);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(TremolFlags[kTremolServiceOpen], 1);
  EXPECT_EQ(DocNumber, 1);
  EXPECT_EQ(FPGetOpenDocumentKind(), 3);  // the device's status says so too
  printnonfiscaltext("Ред първи"_cp);
  printnonfiscaltext(std::string(40, 'X'));  // cut to the line's 34 characters
  EXPECT_FALSE(generalerror());
  expect_error_box("31");
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_TRUE(generalerror());
  int32_t number = 0;
  closenonfiscalcheck(number);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(TremolFlags[kTremolServiceOpen], 0);
  EXPECT_EQ(FPGetOpenDocumentKind(), 0);
  // A fiscal receipt afterwards: text lines go into it, and the status shows it.
  open_receipt();
  EXPECT_EQ(FPGetOpenDocumentKind(), 1);
  printfiscaktext("Благодарим!"_cp);
  EXPECT_FALSE(generalerror());
  donefp();

  const std::vector<std::string> tape = {
      "SERVICE OPEN 1", "TEXT " + "Ред първи"_cp, "TEXT " + std::string(34, 'X'), "SERVICE CLOSE 1",
      "OPEN 2",         "TEXT " + "Благодарим!"_cp,
  };
  EXPECT_EQ(sim_.state().tape, tape);
  EXPECT_FALSE(sim_.state().service_open);
}

// Cash in and out move the drawer; an out above it is refused ("F", the
// amount read stays); the cash figure of the report viewer follows.
TEST_P(DeviceTremolTest, CashInAndOutMoveTheDrawer) {
  struct Movement {
    double amount;
    std::string reply_head;
    double drawer;
    int32_t doc;
    const char* tape;
  };
  const Movement moves[] = {
      {20.00, "P", 20.00, 1, "CASH IN 20.00"},
      {-5.00, "P", 15.00, 2, "CASH OUT 5.00"},
      {0, "P", 15.00, 2, nullptr},  // reads the cash
      {-15.01, "F", 15.00, 2, nullptr},
      {-15.00, "P", 0, 3, "CASH OUT 15.00"},
      {7.50, "P", 7.50, 4, "CASH IN 7.50"},
  };
  begin();
  std::vector<std::string> tape;
  for (const Movement& m : moves) {
    SCOPED_TRACE(m.amount);
    if (m.reply_head == "F") expect_error_box("38");
    std::string reply;
    cachinput(reply, m.amount);
    EXPECT_EQ(reply_field(reply, 1, ','), m.reply_head);
    EXPECT_DOUBLE_EQ(DeviceAmount, m.drawer);
    EXPECT_EQ(DocNumber, m.doc);
    // A refusal stays visible after the document-number query that follows.
    EXPECT_EQ(generalerror(), m.reply_head == "F");
    if (m.reply_head == "F") {
      EXPECT_EQ(TremolErrorCodeText, "3338");
    }
    if (m.tape) tape.push_back(m.tape);
  }
  donefp();
  const DeviceState s = sim_.state();
  EXPECT_EQ(s.tape, tape);
  EXPECT_EQ(s.cash, 750);
  EXPECT_EQ(s.cash_in, 2750);
  EXPECT_EQ(s.cash_out, 2000);

  std::string text;
  FPReadCashAmount(text);
  EXPECT_EQ(text, "7.5");
  EXPECT_DOUBLE_EQ(DeviceSums[0], 7.50);
}

TEST_P(DeviceTremolTest, CashMovementWhileAReceiptIsOpenIsRefused) {
  begin();
  open_receipt();
  expect_error_box("31");
  std::string reply;
  DeviceAmount = 1.25;
  cachinput(reply, 10.00);
  EXPECT_EQ(reply, "F");
  EXPECT_TRUE(generalerror());
  EXPECT_DOUBLE_EQ(DeviceAmount, 1.25);
  donefp();
  EXPECT_EQ(sim_.state().cash, 0);
}

// The amounts on hand by payment kind, then the daily closure: the day's total
// as the program parses it, the day cleared and the closures counted.
TEST_P(DeviceTremolTest, DailyClosureReportsTheDayAndClearsIt) {
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 5, "", "", 0);
  sell("Мляко"_cp, "", "Б"_cp, 4.00, 1, "", "", 0);
  EXPECT_DOUBLE_EQ(pay("P", 7.00), 10.00);
  char status = '\0';
  makepayment("", "", "D", 3.00, status);
  close();
  EXPECT_FALSE(generalerror());
  double amount = 0;
  std::string reply;
  currentcach(amount, reply);
  EXPECT_DOUBLE_EQ(amount, 7.00);  // the drawer
  EXPECT_DOUBLE_EQ(DeviceSums[0], 7.00);
  EXPECT_DOUBLE_EQ(DeviceSums[2], 3.00);  // by card
  EXPECT_EQ(reply, "7.00");

  // Not while a receipt is open.
  open_receipt();
  std::string text;
  expect_error_box("31");  // the report's figures
  expect_error_box("31");  // the closure that follows
  dailyreport('0', 1, text);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(sim_.state().daily_closures, 0);
  std::string cancel;
  cancelfiscalcheck(cancel);
  EXPECT_FALSE(generalerror());

  text.clear();
  dailyreport('0', 1, text);
  EXPECT_FALSE(generalerror());
  EXPECT_DOUBLE_EQ(DeviceSums[0], 10.00);
  DeviceState s = sim_.state();
  EXPECT_EQ(s.daily_closures, 1);
  EXPECT_TRUE(s.day_sums.empty());
  EXPECT_TRUE(s.day_payments.empty());
  EXPECT_EQ(s.cash, 700);  // the drawer is not emptied by the closure
  EXPECT_EQ(s.tape.back(), "Z REPORT 1 10.00");

  text.clear();
  dailyreport('0', 1, text);
  EXPECT_DOUBLE_EQ(DeviceSums[0], 0);
  currentcach(amount, reply);
  EXPECT_DOUBLE_EQ(DeviceSums[2], 0);
  donefp();
  s = sim_.state();
  EXPECT_EQ(s.daily_closures, 2);
  EXPECT_EQ(s.tape.back(), "Z REPORT 2 0.00");
  EXPECT_EQ(s.tape.at(s.tape.size() - 3), "CANCEL 2");
}

// The duplicate (0x6D "1") is told from a report by its data: it prints the
// copy and changes no sums; without any receipt there is nothing to copy.
TEST_P(DeviceTremolTest, DuplicateNeedsAnEarlierReceipt) {
  begin();
  expect_error_box("31");
  printdouble("");
  EXPECT_TRUE(generalerror());
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  pay("P");
  close();
  printdouble("");
  EXPECT_FALSE(generalerror());
  donefp();
  const DeviceState s = sim_.state();
  EXPECT_EQ(s.tape.back(), "DUPLICATE");
  EXPECT_EQ(s.day_sums.at(0xC0), 120);
  EXPECT_EQ(s.daily_closures, 0);
}

TEST_P(DeviceTremolTest, PeriodReportChecksItsDates) {
  struct PeriodCase {
    std::string from, to;
    const char* error;  // nullptr: printed
    const char* tape;
  };
  const PeriodCase cases[] = {
      {"010126", "311226", nullptr, "PERIOD 010126 311226"},
      {"150326", "150326", nullptr, "PERIOD 150326 150326"},
      {"010126", "", nullptr, "PERIOD 010126"},
      {"311226", "010126", "31", nullptr},
      {"320126", "010226", "34", nullptr},
      {"01012", "010226", "34", nullptr},
  };
  begin();
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.from + "-" + c.to);
    const size_t before = sim_.state().tape.size();
    if (c.error) expect_error_box(c.error);
    sumsbyperiod(c.from, c.to);
    EXPECT_EQ(generalerror(), c.error != nullptr);
    const DeviceState s = sim_.state();
    if (c.tape) {
      EXPECT_EQ(s.tape.back(), c.tape);
    } else {
      EXPECT_EQ(s.tape.size(), before);
    }
  }
  donefp();
}

TEST_P(DeviceTremolTest, ClockSetIsWhatTheNextReadGives) {
  begin();
  setdate("05.03.2026 14:07:09");
  EXPECT_FALSE(generalerror());
  std::string when;
  getdate(when);
  EXPECT_EQ(when, "05-03-26 14:07:09");
  EXPECT_EQ(DeviceDateReply, when);
  // Impossible values are refused and the clock stays.
  for (const char* bad : {"32.03.2026 14:07:09", "05.13.2026 14:07:09", "05.03.2026 24:00:00", "05.03.2026"}) {
    SCOPED_TRACE(bad);
    expect_error_box("34");
    setdate(bad);
    EXPECT_TRUE(generalerror());
  }
  getdate(when);
  EXPECT_EQ(when, "05-03-26 14:07:09");
  donefp();
  EXPECT_EQ(sim_.state().clock, "05-03-26 14:07:09");
}

TEST_P(DeviceTremolTest, TaxGroupsOperatorsAndNetworkAreRead) {
  DeviceState start;
  start.vat_rates = {"20.00", "9.00", "0.00", "5.00", "0.00", "0.00", "0.00", "0.00"};
  start.operators[3] = {"ПЕТЪР"_cp, "1234"};
  sim_.set_state(start);
  begin();
  std::string reply;
  readtxgroups(reply);
  EXPECT_FALSE(generalerror());
  const std::array<std::string, 8> rates = {"20.00", "9.00", "0.00", "5.00", "0.00", "0.00", "0.00", "0.00"};
  EXPECT_EQ(data::TaxGroupRates, rates);

  data::CurrentDocument.DeviceOperatorCode = 0;
  getopinfo(3, reply);
  EXPECT_EQ(reply, "3;" + "ПЕТЪР"_cp + ";1234");
  expect_error_box("31");
  getopinfo(9, reply);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(reply, "");

  getnetworkstate(reply);
  EXPECT_EQ(reply, start.network);
  setnetworkstate("10.0.0.5,255.255.0.0,5000,10.0.0.1", reply);
  EXPECT_FALSE(generalerror());
  expect_error_box("34");
  setnetworkstate("10.0.0.300,255.255.0.0,5000,10.0.0.1", reply);
  EXPECT_TRUE(generalerror());
  getnetworkstate(reply);
  EXPECT_EQ(reply, "10.0.0.5,255.255.0.0,5000,10.0.0.1");
  donefp();
}

// Modes 1 (the device probe) and 2 (the session set-up) both read the serial
// and fiscal-memory numbers; the follow-up 0x21 is answered too.
TEST_P(DeviceTremolTest, DiagnosticReadsTheDeviceNumbersInBothModes) {
  DeviceState start;
  start.serial_number = "ZK123456";
  start.fiscal_memory_number = "50123456";
  sim_.set_state(start);
  begin();
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    data::FDSerial.clear();
    FiscalMemoryNumber.clear();
    const int ran = sim_.state().commands_run;
    getdisgnosticinfo(mode);
    EXPECT_FALSE(generalerror());
    EXPECT_EQ(data::FDSerial, "ZK123456");
    EXPECT_EQ(FiscalMemoryNumber, "50123456");
    EXPECT_EQ(sim_.state().commands_run, ran + 2);
  }
  donefp();
}

TEST_P(DeviceTremolTest, LastDocumentNumberCountsEveryDocument) {
  begin();
  EXPECT_EQ(getlastdocno(), 0);
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  pay("P");
  close();
  EXPECT_EQ(getlastdocno(), 1);
  uint8_t status = 0;
  opennonfidcalcheck(0, status);
  int32_t number = 0;
  closenonfiscalcheck(number);
  EXPECT_EQ(getlastdocno(), 2);
  std::string reply;
  cachinput(reply, 3.00);
  EXPECT_EQ(DocNumber, 3);
  EXPECT_EQ(getlastdocno(), 3);
  donefp();
}

// Commands the state does not allow get the error acknowledgement: the error
// flag 57, generalerror, the error word; the next good answer clears them.
TEST_P(DeviceTremolTest, CommandsTheStateDoesNotAllowAreErrorAcknowledgements) {
  struct Refused {
    const char* name;
    void (*run)();
  };
  const Refused refused[] = {
      {"sale", [] { sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0); }},
      {"total", [] {
         char status = 0;
         double due = 0;
         maketotal("", "", "P", 0, status, due);
       }},
      {"payment", [] {
         char status = 0;
         makepayment("", "", "P", 1.00, status);
       }},
      {"fiscal text", [] { printfiscaktext("X"); }},
      {"close", [] {
         int32_t a = 0, b = 0;
         closefiscalcheck(a, b);
       }},
      {"cancel", [] {
         std::string reply;
         cancelfiscalcheck(reply);
       }},
      {"service close", [] {
         int32_t n = 0;
         closenonfiscalcheck(n);
       }},
  };
  begin();
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    expect_error_box("31");
    r.run();
    EXPECT_TRUE(generalerror());
    EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 1);
    EXPECT_EQ(TremolErrorCodeText, "3331");
    EXPECT_EQ(headless::pending_expectations(), 0u);
  }
  open_receipt();
  EXPECT_EQ(TremolFlags[kTremolErrorAnswer], 0);
  EXPECT_EQ(TremolErrorCodeText, "3030");
  // A paid receipt takes no more sales, and a card pays no more than is due.
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  expect_error_box("31");
  char status = 0;
  makepayment("", "", "D", 2.00, status);
  EXPECT_TRUE(generalerror());
  makepayment("", "", "D", 1.20, status);
  EXPECT_FALSE(generalerror());
  expect_error_box("31");
  sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  EXPECT_TRUE(generalerror());
  close();
  EXPECT_FALSE(generalerror());
  donefp();
  const DeviceState s = sim_.state();
  EXPECT_EQ(s.sales, 1);
  EXPECT_EQ(s.day_payments.at('D'), 120);
  EXPECT_EQ(s.cash, 0);
  EXPECT_EQ(s.tape, (std::vector<std::string>{"OPEN 1", "SALE " + "Хляб"_cp + " 192 1.20 x 1.000 = 1.20",
                                              "PAID 1.20 D", "CLOSE 1 1"}));
}

INSTANTIATE_TEST_SUITE_P(Tremol, DeviceTremolTest,
                         ::testing::Combine(::testing::Values(std::string("TREMOL")),
                                            ::testing::Values(Transport::kSerial, Transport::kTcp)),
                         simulator_case_name);

// Requests the device must turn away for their data, straight to the command
// handlers: each is acknowledged with the error field given, and nothing in the
// state moves.
TEST(DeviceTremolCommands, MalformedOrRefusedRequestsChangeNothing) {
  using simulator::DeviceState;
  struct Request {
    const char* name;
    uint8_t cmd;
    std::string data;
    bool receipt_open;
    const char* error;
  };
  const std::string name36(36, 'N');
  const Request requests[] = {
      {"open: wrong password", 0x30, "1;9999;0;0;2$", false, "31"},
      {"open: unknown operator", 0x30, "7;0000;0;0;2$", false, "31"},
      {"open: bad УНП", 0x30, "1;0000;0;0;2$DT000001-0001-000000X", false, "34"},
      {"open: unknown form", 0x30, "1;0000;0;0;5$", false, "34"},
      {"open: receipt already open", 0x30, "1;0000;0;0;2$", true, "31"},
      {"invoice: short name field", 0x30,
       "1;0000;0;0;3;NAME;" + std::string(16, ' ') + ";" + std::string(13, ' ') + ";123456789    ;" +
           std::string(36, ' ') + ";0$" + std::string(24, ' '),
       false, "34"},
      {"storno: bad date", 0x30, "1;0000;0;0;B;1;12;05-03-26 14:07;02000001;", false, "34"},
      {"storno: bad reason", 0x30, "1;0000;0;0;B;5;12;05-03-26 14:07:09;02000001;", false, "34"},
      {"sale: two fields", 0x31, name36 + ";" + "А"_cp, true, "34"},
      {"sale: group not А..З", 0x31, name36 + ";X;1.00", true, "34"},
      {"sale: two points", 0x31, name36 + ";" + "А"_cp + ";1.50.0", true, "34"},
      {"sale: zero quantity", 0x31, name36 + ";" + "А"_cp + ";1.00*0.00", true, "34"},
      {"sale: discount above 100 %", 0x31, name36 + ";" + "А"_cp + ";1.00,-150.00", true, "34"},
      {"sale: trailing bytes", 0x31, name36 + ";" + "А"_cp + ";1.00x", true, "34"},
      {"sale: no receipt", 0x31, name36 + ";" + "А"_cp + ";1.00", false, "31"},
      {"department sale: no group", 0x34, name36 + ";\x83;1.00*1.000", true, "34"},
      {"payment: bad type", 0x35, "X;0;1.00", true, "34"},
      {"fiscal text: 35 characters", 0x37, std::string(35, 'T'), true, "34"},
      {"cash: bad amount", 0x3B, "1;0000;0;ten", false, "34"},
      {"cash: wrong password", 0x3B, "1;1;0;10.00", false, "31"},
      {"cash out above the drawer", 0x3B, "1;0000;0;-0.01", false, "38"},
      {"clock: no seconds", 0x48, "05-03-26 14:07", false, "34"},
      {"report: unknown kind", 0x6D, "7", false, "34"},
      {"closure: unknown option", 0x7C, "Q", false, "34"},
      {"closure: receipt open", 0x7C, "Z", true, "31"},
      {"sums: other option", 0x6E, "1", false, "34"},
      {"operator: not a number", 0x6A, "A", false, "34"},
      {"department read: bad form", 0x67, "3;\"", false, "34"},
      {"network: three fields", 0x24, "10.0.0.5,255.0.0.0,5000", false, "34"},
      {"unknown command", 0x99, "", false, "31"},
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(r.name);
    DeviceState s;
    if (r.receipt_open) {
      ASSERT_TRUE(simulator::open_fiscal_receipt(s));
    }
    const DeviceState before = s;
    const std::string frame = simulator::run_tremol(s, {}, 0x21, r.cmd, r.data);
    EXPECT_EQ(frame, simulator::tremol_ack_frame(0x21, r.error));
    expect_nothing_moved(before, s);
  }
}

}  // namespace
}  // namespace orvel::device
