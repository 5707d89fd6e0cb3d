// The DATECS-style families' receipts through the operation set against the
// simulated device, over a serial line (pty) and TCP: invoice, storno,
// discounts and several payments, DAISY's department sale, the service
// receipt, cancelling, and the commands the device refuses. Each test checks
// what the program read from the replies and what the device booked and
// printed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/errors.h"
#include "device/device_flags.h"
#include "device/operations.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/device_simulator.h"
#include "support/simulator_fixture.h"

namespace orvel::device {
namespace {

using simulator::DeviceState;
using simulator::Transport;

constexpr uint8_t kGroupA = 0xC0, kGroupB = 0xC1;  // А, Б

class DatecsReceiptTest : public SimulatorTest {
 protected:
  bool fp2000() const { return family_ == "DATECS FP-2000"; }

  // The УНП of the device's n-th document of operator 1.
  std::string unp(int n) {
    std::string seq = std::to_string(n);
    while (seq.size() < 7) seq = "0" + seq;
    return sim_.state().serial_number + "-0001-" + seq;
  }

  // The family's letter for a card payment ("D" as the program passes it).
  std::string card_letter() const {
    if (family_ == "DATECS FP-2000") return "D";
    return family_ == "ELTRADE" ? "L" : "C";
  }

  // The reversed receipt's date and time in the family's form.
  std::string source_date_time() const { return family_ == "DAISY" ? "18-12-26 10:05" : "181226100500"; }

  // One cash receipt of a single line, paid with cash given.
  void cash_receipt(const std::string& item, double price, double given) {
    int32_t receipt = 0, fiscal = 0;
    openfiscalcheck(1, "0000", 1, 0, unp(sim_.state().document_number + 1), receipt, fiscal);
    sell(item, "", "А"_cp, price, 1, "", "", 0);
    char status = '\0';
    double rest = 0;
    maketotal("", "", "P", given, status, rest);
    closefiscalcheck(receipt, fiscal);
    ASSERT_FALSE(generalerror());
  }
};

TEST_P(DatecsReceiptTest, InvoiceReceiptCarriesItsClientBlock) {
  begin();
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 1, unp(1), receipt, fiscal);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(receipt, 1);
  EXPECT_EQ(fiscal, 1);
  sell("Кафе"_cp, "", "А"_cp, 2.40, 3, "", "", 0);
  sell("Вода"_cp, "", "Б"_cp, 1.10, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  FPSetInvoiceClient("12345678", "BG12345678", "ОПЕРАТОР"_cp, "Иван Петров"_cp, "Фирма ООД"_cp,
                     "София\nул. Роза 1"_cp);
  EXPECT_FALSE(generalerror());
  char status = '\0';
  double rest = 0;
  maketotal("", "", "P", 0, status, rest);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(status, 'D');
  EXPECT_DOUBLE_EQ(rest, 0);
  printfiscaktext("Благодарим Ви!"_cp);
  closefiscalcheck(receipt, fiscal);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(receipt, 1);
  EXPECT_EQ(fiscal, 1);

  const DeviceState s = sim_.state();
  const std::vector<std::string> tape = {
      "OPEN 1",
      "SALE " + "Кафе"_cp + " 192 2.40 x 3.000 = 7.20",
      "SALE " + "Вода"_cp + " 193 1.10 x 1.000 = 1.10",
      // The EIK filled with points to nine characters; fields in one order
      // whatever order the family sends them in.
      "CLIENT 12345678.|BG12345678|" + "ОПЕРАТОР|Иван Петров|Фирма ООД|София ул. Роза 1"_cp,
      "TOTAL 8.30",
      "PAID 8.30",
      "TEXT " + "Благодарим Ви!"_cp,
      "CLOSE 1 1",
  };
  EXPECT_EQ(s.tape, tape);
  EXPECT_TRUE(s.invoice);
  EXPECT_FALSE(s.invoice_client.empty());
  EXPECT_EQ(s.fiscal_receipt_number, 1);
  EXPECT_EQ(s.day_sums.at(kGroupA), 720);
  EXPECT_EQ(s.day_sums.at(kGroupB), 110);
  EXPECT_EQ(s.day_payments.at('P'), 830);
  EXPECT_EQ(s.cash, 830);
}

TEST_P(DatecsReceiptTest, StornoReceiptReversesAnEarlierReceiptAndPaysCashOut) {
  begin();
  cash_receipt("Сирене"_cp, 10.00, 20.00);
  EXPECT_EQ(sim_.state().cash, 1000);  // 20.00 given, 10.00 change

  int32_t receipt = 0, storno = 0;
  openstornocheck(1, "0000", 1, 0, "", "", "1", unp(1), source_date_time(), "02000001", "R ГРЕШНА СУМА"_cp,
                  receipt, storno);
  EXPECT_FALSE(generalerror());
  sell("Сирене"_cp, "", "А"_cp, 10.00, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  char status = '\x01';  // the whole rest in cash
  double rest = 0;
  maketotal("", "", "P", 10.00, status, rest);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(status, 'D');
  EXPECT_DOUBLE_EQ(rest, 0);
  closefiscalcheck(receipt, storno);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(receipt, 2);
  EXPECT_EQ(storno, 1);  // the storno counter

  // The reason code in the family's own coding.
  const std::string code = family_ == "DATECS DP-150" ? "1" : family_ == "DAISY" ? "0" : "R";
  const DeviceState s = sim_.state();
  const std::vector<std::string> tail(s.tape.end() - 5, s.tape.end());
  const std::vector<std::string> expected = {
      "STORNO 2 " + code + " 1",
      "SALE " + "Сирене"_cp + " 192 10.00 x 1.000 = 10.00",
      "TOTAL 10.00",
      "PAID 10.00",
      "CLOSE 2 1",
  };
  EXPECT_EQ(tail, expected);
  EXPECT_TRUE(s.storno);
  EXPECT_EQ(s.storno_source, code + "|1|" + source_date_time() + "|02000001|" + unp(1));
  EXPECT_EQ(s.storno_number, 1);
  EXPECT_EQ(s.fiscal_receipt_number, 1);
  EXPECT_EQ(s.day_sums.at(kGroupA), 1000);
  EXPECT_EQ(s.day_storno_sums.at(kGroupA), 1000);
  EXPECT_EQ(s.day_payments.at('P'), 1000);  // the sale's; the storno is paid out of the drawer
  EXPECT_EQ(s.cash, 0);
}

// Percentage and amount discounts, a negative line, a field3 (sent by FP-2000
// only), then a card payment of part of the sum and cash for the rest with
// change.
TEST_P(DatecsReceiptTest, DiscountsCardAndPartialCashPayment) {
  begin();
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 0, unp(1), receipt, fiscal);
  sell("Кафе"_cp, "", "А"_cp, 5.00, 2, "бр."_cp, "p10", 0);
  sell("Чай"_cp, "", "Б"_cp, 3.00, 1, "бр."_cp, "a0.50", 0);
  sell("Кафе"_cp, "", "А"_cp, -4.50, 1, "", "", 0);
  EXPECT_FALSE(generalerror());
  // The program's own sum of its lines is the device's.
  EXPECT_EQ(ReceiptView, (ReceiptFigures{true, receipt_total(sim_.state()), 0}));

  struct Payment {
    std::string letter;
    double amount;
    char status;
    double rest;
  };
  const Payment payments[] = {{"D", 5.00, 'R', 2.00}, {"P", 5.00, 'D', 3.00}};
  for (const Payment& p : payments) {
    SCOPED_TRACE(p.letter);
    char status = '\0';
    double rest = 0;
    maketotal("Плащане"_cp, "", p.letter, p.amount, status, rest);
    EXPECT_FALSE(generalerror());
    EXPECT_EQ(status, p.status);
    EXPECT_DOUBLE_EQ(rest, p.rest);
    EXPECT_EQ(ReceiptView.Paid, sim_.state().paid);
  }
  closefiscalcheck(receipt, fiscal);
  EXPECT_FALSE(generalerror());
  donefp();
  EXPECT_EQ(receipt, 1);
  EXPECT_EQ(fiscal, 1);

  const DeviceState s = sim_.state();
  const std::vector<std::string> tape = {
      "OPEN 1",
      "SALE " + "Кафе"_cp + " 192 5.00 x 2.000 -10% = 9.00",
      "SALE " + "Чай"_cp + " 193 3.00 x 1.000 -0.50 = 2.50",
      "SALE " + "Кафе"_cp + " 192 -4.50 x 1.000 = -4.50",
      "TOTAL 7.00",
      "PAID 5.00 " + card_letter(),
      "TOTAL 7.00",
      "PAID 5.00",
      "CLOSE 1 1",
  };
  EXPECT_EQ(s.tape, tape);
  EXPECT_EQ(s.day_sums.at(kGroupA), 450);
  EXPECT_EQ(s.day_sums.at(kGroupB), 250);
  EXPECT_EQ(s.day_payments.at(card_letter()[0]), 500);
  EXPECT_EQ(s.day_payments.at('P'), 200);  // 5.00 given, 3.00 change
  EXPECT_EQ(s.cash, 200);
}

// The department sale is DAISY's.
using DaisyReceiptTest = DatecsReceiptTest;
TEST_P(DaisyReceiptTest, DepartmentSaleBooksTheDepartment) {
  DeviceState st = sim_.state();
  st.departments = {{1, "ХЛЯБ"_cp, kGroupB, 0, 0}};
  sim_.set_state(st);
  begin();
  open_receipt();
  sell("", "", "А"_cp, 1.20, 2, "", "p10", 1);
  EXPECT_FALSE(generalerror());
  sell("", "", "А"_cp, 1.20, 1, "", "", 7);  // no such department
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(sim_.state().last_error, "UNKNOWN DEPARTMENT");
  char status = '\0';
  double rest = 0;
  maketotal("", "", "P", 0, status, rest);
  int32_t receipt = 0, fiscal = 0;
  closefiscalcheck(receipt, fiscal);
  EXPECT_FALSE(generalerror());
  donefp();
  const DeviceState s = sim_.state();
  EXPECT_EQ(s.tape[1], "SALE " + "ХЛЯБ"_cp + " 193 1.20 x 2.000 -10% = 2.16");
  EXPECT_EQ(s.departments.at(0).day_sum, 216);
  EXPECT_EQ(s.day_sums.at(kGroupB), 216);
}

TEST_P(DatecsReceiptTest, ServiceReceiptExcludesAFiscalReceipt) {
  begin();
  uint8_t status = 9;
  opennonfidcalcheck(0, status);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(status, family_ == "DAISY" || family_ == "ELTRADE" ? 1 : 0);
  EXPECT_EQ(DatecsFlags[kDatecsNonFiscalOpen], 1);
  EXPECT_TRUE(sim_.state().service_open);
  printnonfiscaltext("Служебен текст"_cp);
  printnonfiscaltext("+ВАЖНО"_cp);  // FP-2000's emphasised form
  EXPECT_FALSE(generalerror());

  // No fiscal receipt while the service receipt is open: the program ends.
  platform::ui::headless::expect_message("Не може да отвори фискален бон"_cp);
  int32_t receipt = 0, fiscal = 0;
  EXPECT_THROW(openfiscalcheck(1, "0000", 1, 0, unp(2), receipt, fiscal), platform::ProcessExit);
  EXPECT_EQ(sim_.state().last_error, "SERVICE RECEIPT OPEN");
  data::LastErrorCode = 0;

  int32_t number = 0;
  closenonfiscalcheck(number);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(number, 1);
  EXPECT_EQ(DatecsFlags[kDatecsNonFiscalOpen], 0);
  const std::vector<std::string> tape = {
      "SERVICE OPEN 1",
      "TEXT " + "Служебен текст"_cp,
      "TEXT +" + "ВАЖНО"_cp,
      "SERVICE CLOSE 1",
  };
  EXPECT_EQ(sim_.state().tape, tape);

  // And no service receipt inside a fiscal one.
  openfiscalcheck(1, "0000", 1, 0, unp(2), receipt, fiscal);
  EXPECT_EQ(receipt, 2);
  opennonfidcalcheck(0, status);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(sim_.state().last_error, "RECEIPT OPEN");
  closenonfiscalcheck(number);
  EXPECT_TRUE(generalerror());
  EXPECT_EQ(number, 0);
  donefp();
  EXPECT_FALSE(sim_.state().service_open);
}

TEST_P(DatecsReceiptTest, CancelDropsTheOpenReceiptAndMovesNoCounter) {
  begin();
  open_receipt();
  sell("Хляб"_cp, "", "А"_cp, 1.20, 2, "", "", 0);
  EXPECT_EQ(DatecsFlags[kDatecsFiscalOpen], 1);
  std::string reply;
  cancelfiscalcheck(reply);
  EXPECT_FALSE(generalerror());
  EXPECT_EQ(DatecsFlags[kDatecsFiscalOpen], 0);
  cancelfiscalcheck(reply);  // nothing open any more
  EXPECT_TRUE(generalerror());
  // The next receipt is the next document, with the same fiscal number.
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
  EXPECT_EQ(receipt, 2);
  EXPECT_EQ(fiscal, 1);
  donefp();
  const DeviceState s = sim_.state();
  const std::vector<std::string> tape = {"OPEN 1", "SALE " + "Хляб"_cp + " 192 1.20 x 2.000 = 2.40", "CANCEL 1",
                                         "OPEN 2"};
  EXPECT_EQ(s.tape, tape);
  EXPECT_EQ(s.fiscal_receipt_number, 0);
  EXPECT_TRUE(s.day_sums.empty());
  EXPECT_EQ(s.cash, 0);
}

// Commands the device's state does not allow: each is refused with the error
// status bit and a last-error text, and books and prints nothing. FP-2000 asks
// its last error after some of them (a sale, a total); the program then holds
// the device's text.
TEST_P(DatecsReceiptTest, RefusedCommandsAreErrorsAndChangeNothing) {
  using Step = std::function<void()>;
  struct Refusal {
    const char* name;
    Step setup;  // brings the device into the state
    Step command;
    const char* error;
    bool fp2000_asks_last_error;
  };
  const Step none = [] {};
  const Step open_sale = [this] {
    open_receipt();
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  };
  const Step open_invoice = [] {
    int32_t r = 0, f = 0;
    openfiscalcheck(1, "0000", 1, 1, "", r, f);
    sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0);
  };
  const Step client = [] { FPSetInvoiceClient("123456789", "BG123456789", "А"_cp, "Б"_cp, "В"_cp, "Г"_cp); };
  const Step total_card = [] {
    char status = '\0';
    double rest = 0;
    maketotal("", "", "D", 5.00, status, rest);
  };
  const Refusal refusals[] = {
      {"client block outside an invoice", open_sale, client, "NOT AN INVOICE", false},
      {"fiscal text without a receipt", none, [] { printfiscaktext("Текст"_cp); }, "NO RECEIPT OPEN", false},
      {"sale without a receipt", none, [] { sell("Хляб"_cp, "", "А"_cp, 1.20, 1, "", "", 0); }, "NO RECEIPT OPEN",
       true},
      {"sale in a group the device lacks", open_sale, [] { sell("Хляб"_cp, "", "И"_cp, 1.20, 1, "", "", 0); },
       "BAD TAX GROUP", true},
      {"void of more than was sold", open_sale, [] { sell("Хляб"_cp, "", "А"_cp, -2.00, 1, "", "", 0); },
       "NEGATIVE SUM", true},
      {"invoice total before its client block", open_invoice, total_card, "NO CLIENT DATA", true},
      {"card payment above the sum", open_sale, total_card, "AMOUNT TOO HIGH", true},
      {"close before payment", open_sale,
       [] {
         int32_t r = 0, f = 0;
         closefiscalcheck(r, f);
       },
       "NOT PAID", true},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    begin();
    r.setup();
    ASSERT_FALSE(generalerror());
    const DeviceState before = sim_.state();
    r.command();
    const DeviceState s = sim_.state();
    EXPECT_EQ(s.last_error, r.error);
    // The refusal reaches generalerror on every family; FP-2000 also keeps
    // the device's text, asked right after (its clean status hides nothing).
    EXPECT_TRUE(generalerror());
    if (fp2000() && r.fp2000_asks_last_error) {
      EXPECT_EQ(LastDeviceReply, r.error);
    }
    expect_nothing_moved(before, s);
    if (s.receipt_open) {
      std::string reply;
      cancelfiscalcheck(reply);
      EXPECT_FALSE(generalerror());
      EXPECT_EQ(sim_.state().last_error, "");  // a command that ran clears it
    }
    donefp();
  }
}

// A storno pays its cash out of the drawer: more than the drawer holds is
// refused.
TEST_P(DatecsReceiptTest, StornoAboveTheDrawerCashIsRefused) {
  begin();
  int32_t receipt = 0, storno = 0;
  openstornocheck(1, "0000", 1, 0, "", "", "5", unp(5), source_date_time(), "02000001", "E"_cp, receipt, storno);
  EXPECT_FALSE(generalerror());
  sell("Сирене"_cp, "", "А"_cp, 10.00, 1, "", "", 0);
  char status = '\x01';
  double rest = 0;
  maketotal("", "", "P", 10.00, status, rest);
  EXPECT_EQ(sim_.state().last_error, "NOT ENOUGH CASH");
  EXPECT_TRUE(generalerror());
  if (fp2000()) {
    EXPECT_EQ(LastDeviceReply, "NOT ENOUGH CASH");
  }
  EXPECT_EQ(status, '\0');
  EXPECT_EQ(sim_.state().paid, 0);
  donefp();
  // The reason "E" in the family's coding.
  const std::string code = family_ == "DATECS DP-150" ? "0" : family_ == "DAISY" ? "1" : family_ == "ELTRADE" ? "O" : "E";
  EXPECT_EQ(sim_.state().tape.front(), "STORNO 1 " + code + " 5");
}

INSTANTIATE_TEST_SUITE_P(Families, DatecsReceiptTest,
                         ::testing::ValuesIn(simulator_cases(datecs_style_families())), simulator_case_name);
INSTANTIATE_TEST_SUITE_P(Daisy, DaisyReceiptTest, ::testing::ValuesIn(simulator_cases({"DAISY"})),
                         simulator_case_name);

// Data the program never sends, as the device reads it: refused with a reason,
// nothing booked or printed.
TEST(DatecsReceiptCommands, MalformedDataIsRefused) {
  struct Malformed {
    std::string family;
    bool receipt_open;
    uint8_t cmd;
    std::string data;
    std::string error;
  };
  const Malformed cases[] = {
      {"DATECS FP-2000", true, 0x31, "Хляб\tА1.20x"_cp, "SYNTAX ERROR"},
      {"DATECS DP-150", true, 0x31, "Хляб\tА1.20*2.00#бр."_cp, "SYNTAX ERROR"},  // field3 is FP-2000's
      {"DAISY", true, 0x31, "Хляб\tА1.20*1.00;-1.00"_cp, "SYNTAX ERROR"},       // DAISY's amount is "$"
      {"ELTRADE", true, 0x31, "Хляб\tА1.20*-1.00"_cp, "SYNTAX ERROR"},
      {"DAISY", true, 0x31, "Хляб\tА1.20*1.00,-100"_cp, "BAD DISCOUNT"},
      {"DATECS FP-2000", true, 0x31, "Хляб\tА1.20*1.00;-1e300"_cp, "BAD DISCOUNT"},
      {"ELTRADE", true, 0x35, "\tX5.00", "SYNTAX ERROR"},
      {"DATECS DP-150", true, 0x35, "\t1e300", "SYNTAX ERROR"},
      {"DATECS DP-150", true, 0x39, "123456789\tА\tБ\tВ\tBG123456789\tГ"_cp, "SYNTAX ERROR"},  // no "0"
      {"DAISY", true, 0x39, "12345\tBG123456789\tА\tБ\tВ\tГ"_cp, "BAD CLIENT DATA"},
      {"DATECS FP-2000", false, 0x2E, "1,0000,1,E1,DT000001-0001-0000001,1812261005,02000001#", "SYNTAX ERROR"},
      {"DATECS FP-2000", false, 0x2E, "1,0000,1,X1,DT000001-0001-0000001,181226100500,02000001#", "SYNTAX ERROR"},
      {"DAISY", false, 0x30, "1,0000,DT000001-0001-0000001\tR5,1,18-12-26 10:05\t02000001", "SYNTAX ERROR"},
      {"ELTRADE", false, 0x90, "ОПЕРАТОР,DT000001-0001-0000001,S,02000001,O,0,181226100500"_cp, "SYNTAX ERROR"},
      {"DATECS FP-2000", false, 0x30, "1,0000,1,DT000002-0001-0000001", "BAD UNP"},  // another device's serial
      {"DATECS DP-150", false, 0x30, "9,0000,,1", "UNKNOWN OPERATOR"},
      {"DATECS FP-2000", true, 0x36, "Текст"_cp, "SYNTAX ERROR"},  // FP-2000 wants TAB "0,"
      {"DAISY", true, 0x38, "1", "SYNTAX ERROR"},
  };
  for (const Malformed& m : cases) {
    SCOPED_TRACE(m.family + " " + std::to_string(m.cmd) + " " + m.data);
    simulator::DeviceState s;
    if (m.receipt_open) simulator::open_fiscal_receipt(s);
    const simulator::DeviceState before = s;
    const simulator::Faults faults;
    simulator::Command c{m.family, s, faults, m.cmd, m.data, {}, false};
    ASSERT_TRUE(simulator::run_datecs_receipt(c));
    EXPECT_TRUE(c.error);
    EXPECT_EQ(c.reply, "");
    EXPECT_EQ(s.last_error, m.error);
    expect_nothing_moved(before, s);
  }
}

}  // namespace
}  // namespace orvel::device
