/*
 * Drives the emulated fiscal device through receipts, cash movements and queries, and compares the
 * text tape it writes byte for byte with the expected lines. The fixture fixes the clock, builds a
 * payment table and resets the global counters, so the dates and numbers on the tape are known
 * beforehand. A receipt runs between initfp and donefp: opening prints the heading, sales and
 * totals add lines, and closing prints the epilogue. Results travel back through reference
 * arguments and through globals such as ReceiptCounter and DocNumber, so tests seed those before
 * the bracket and check them after it.
 */
#include "device/emulator.h"

#include <gtest/gtest.h>

#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::device {
namespace {

using data::testing::read_file;
using Lines = std::vector<std::string>;

// Every line gets its CR LF, the last one too, so a tape that lacks its final line end does not
// match. An empty list gives an empty string.
std::string tape_of(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The moment set in SetUp, 5 March 2024 14:07:09, as the epilogue prints it. The two must be
// changed together.
const std::string kDateLine = "Дата:05.03.2024 Час:14:07:09"_cp;

class EmulatorTest : public data::testing::TempDirTest {
 protected:
  // The base class goes first because the tables and the tape are made in its temporary directory.
  // The payment table is in place before a test calls initfp, which loads it.
  void SetUp() override {
    TempDirTest::SetUp();
    clock_.wYear = 2024, clock_.wMonth = 3, clock_.wDay = 5;
    clock_.wHour = 14, clock_.wMinute = 7, clock_.wSecond = 9;
    platform::set_fixed_clock(&clock_);
    data::VDiskInit();
    // The code in the second column is what maketotal receives. "D" prints the name from this
    // table, "карта", while "P" prints the emulator's own "В БРОЙ" and not the "в брой" given
    // here.
    data::testing::make_vtable(data::payment_kinds::kFile, "20,4,10", "име,код,макс",
                               {{"карта"_cp, "D", "300"}, {"в брой"_cp, "P", "5000"}, {"ваучер"_cp, "k", "100"}});
    // Globals outlive a test when the binary runs them all in one process.
    EmuPaymentCount = 0;
    ReceiptCounter = FiscalReceiptCounter = StornoReceiptCounter = DocNumber = 0;
    UNPNumberText = "0000000";
    data::EmulatorMode = 1;
    data::PrinterFamily = "DATECS FP-2000";
    data::CashRegisterNumber = 2;
    data::CurrentDocument.OperatorName = "Иван"_cp;
    // The two operator codes differ so that a mix-up shows on the tape: a fiscal heading prints
    // this one as 0003, a service heading prints OperatorCode as 0000012.
    data::CurrentDocument.DeviceOperatorCode = 3;
    data::CurrentDocument.OperatorCode = 12;
  }
  // Undoes SetUp in reverse. The state is dropped here because a test that stops between initfp
  // and donefp would otherwise hand an open bracket to the next one.
  void TearDown() override {
    platform::set_fixed_clock(nullptr);
    EmulatorState.reset();
    data::VDiskDone();
    TempDirTest::TearDown();
  }
  // Reads the whole file at each call, also in the middle of a receipt, so the emulator's lines
  // must have reached the file by then.
  std::string tape() { return read_file(kEmulatorTapeFile); }

  platform::SYSTEMTIME clock_{};
};

// A whole receipt: lines of quantity 1 and 3, a percentage discount and an
// amount surcharge, a total paid partly by card and partly in cash with change,
// a fiscal text and the close.
TEST_F(EmulatorTest, FiscalReceiptTape) {
  // The seeds are all different, so a number taken from the wrong counter shows. Afterwards the
  // document number is 100, the fiscal number is still the seeded 5, and the УНП text is the last
  // seven digits of the number passed to the opening.
  UNPNumberText = "0000041";
  DocNumber = 99;
  ReceiptCounter = 7;
  FiscalReceiptCounter = 5;
  int32_t receiptNo = 0, fiscalNo = 0, second = 0;
  char status = 0;
  double remaining = 0;
  initfp();
  openfiscalcheck(3, "0000", 2, 0, "ABCD1234-0012-0000042", receiptNo, fiscalNo);
  sell("Хляб"_cp, "", "Б"_cp, 2.5, 1, "бр."_cp, "", 0);
  // The name is longer than the 30 characters the tape gives it and is cut there. A quantity other
  // than 1 moves the price to a second line, here 3 x 1.1 = 3.30.
  sell("Мляко прясно 3% 1л от фермата на село"_cp, "", "Б"_cp, 1.1, 3, "бр."_cp, "", 0);
  // "p10" takes 10 percent off the line: 50.00 gives a separate discount line of -5.00 with the
  // same tax letter.
  sell("Сирене"_cp, "", "Г"_cp, 50, 1, "кг."_cp, "p10", 0);
  // "a" marks an amount instead of a percentage, and its minus sign makes it a surcharge, printed
  // as +1.50.
  sell("Доставка"_cp, "", "Б"_cp, 4, 1, "бр."_cp, "a-1.5", 0);
  // The first payment also prints the rule and the sum due, 56.30. The second adds just its own
  // line, and the change, 60.00 - 56.30 = 3.70, waits for the close.
  maketotal("", "", "D", 20, status, remaining);
  maketotal("", "", "P", 40, status, remaining);
  printfiscaktext("Благодарим Ви! Заповядайте пак при нас"_cp);
  // The close takes the receipt number from its argument: 42 replaces what the opening returned,
  // is printed as 000042 and comes back unchanged.
  receiptNo = 42;
  closefiscalcheck(receiptNo, second);
  donefp();

  EXPECT_EQ(receiptNo, 42);
  EXPECT_EQ(fiscalNo, 5);
  EXPECT_EQ(DocNumber, 100);
  EXPECT_EQ(UNPNumberText, "0000042");
  std::string last;
  getlastshortunp(last);
  EXPECT_EQ(last, "0000042");
  // 2.50 + 3.30 + 50.00 - 5.00 + 4.00 + 1.50 = 56.30 due, 60.00 paid.
  EXPECT_EQ(tape(), tape_of({
                        "  ПЕЧАТ И ЗАПИС СА БЛОКИРАНИ"_cp,
                        "     --ЗАГЛАВНА ЧАСТ--"_cp,
                        "- каса 0002"_cp,
                        "- оператор_име Иван"_cp,
                        "- оп. код в принтера 0003"_cp,
                        "Док 0000100"_cp,
                        "УНП ABCD1234-0012-0000042"_cp,
                        "Хляб                              2.50 Б"_cp,
                        "Мляко прясно 3% 1л от фермата "_cp,
                        "бр. 3 x 1.1 =                     3.30 Б"_cp,
                        "Сирене                           50.00 Г"_cp,
                        "отстъпка                         -5.00 Г"_cp,
                        "Доставка                          4.00 Б"_cp,
                        "надбавка                          1.50 Б"_cp,
                        "-----------------------------+----------",
                        "ОБЩА СУМА                        56.30"_cp,
                        "карта                            20.00"_cp,
                        "В БРОЙ                           40.00"_cp,
                        "#Благодарим Ви! Заповядайте пак"_cp,
                        std::string(33, '-'),
                        "РЕСТО                         3.70"_cp,
                        std::string(33, '-'),
                        "   --- Текст Епилог --"_cp,
                        "000042                    4 артикул(а)"_cp,
                        kDateLine,
                        "ЕМУЛИРАН БОН - НЕ ПОДЛЕЖИ НА ПЕЧАТ И ЗАПИС"_cp,
                        "*RS*",
                    }));
}

// The program's view of the receipt follows the emulator's own figures, and
// the settling query reads them: a step the emulator booked is taken, one it
// has not (the close before it) is not.
TEST_F(EmulatorTest, ReceiptViewAndSettlingFollowTheEmulator) {
  int32_t receiptNo = 0, fiscalNo = 0;
  char status = 0;
  double remaining = 0;
  initfp();
  // Settling compares figures taken before a step with the current ones, so a copy is kept ahead
  // of each step; ReceiptView itself moves on.
  const ReceiptFigures closed = ReceiptView;
  openfiscalcheck(3, "0000", 2, 0, "ABCD1234-0012-0000042", receiptNo, fiscalNo);
  EXPECT_EQ(ReceiptView, (ReceiptFigures{true, 0, 0}));
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kOpen, closed), StepOutcome::kTaken);
  const ReceiptFigures opened = ReceiptView;
  sell("Сирене"_cp, "", "Г"_cp, 50, 1, "кг."_cp, "p10", 0);
  // Sums are whole stotinki: 50.00 less 10 percent is 45.00, held as 4500.
  EXPECT_EQ(ReceiptView, (ReceiptFigures{true, 4500, 0}));
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kSale, opened), StepOutcome::kTaken);
  const ReceiptFigures sold = ReceiptView;
  maketotal("", "", "P", 50, status, remaining);
  // The paid figure is the money handed over, 5000, and is not limited to the 4500 due.
  EXPECT_EQ(ReceiptView, (ReceiptFigures{true, 4500, 5000}));
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kPayment, sold), StepOutcome::kTaken);
  const ReceiptFigures paid = ReceiptView;
  // The receipt is still open here, so the close counts as not taken. The same figures give kTaken
  // once closefiscalcheck has cleared the view.
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kClose, paid), StepOutcome::kNotTaken);
  closefiscalcheck(receiptNo, fiscalNo);
  EXPECT_EQ(ReceiptView, ReceiptFigures{});
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kClose, paid), StepOutcome::kTaken);
  donefp();
  // No emulator state outside a bracket: nothing to read.
  EXPECT_EQ(settle_receipt_step(ReceiptStep::kClose, paid), StepOutcome::kUnknown);
}

// The epilogue's balance lines, the receipt number's padding and the annulled
// receipt.
TEST_F(EmulatorTest, EpilogueBalanceAndNumber) {
  struct Case {
    double paid;
    int32_t number;
    bool cancel;
    Lines lines;
  };
  const std::string dashes(33, '-');
  const Lines tail = {"ЕМУЛИРАН БОН - НЕ ПОДЛЕЖИ НА ПЕЧАТ И ЗАПИС"_cp, "*RS*"};
  // The sum due is 45.00 in every case. Paying 50 leaves 5.00 change and paying 40 leaves -5.00
  // unpaid, while 45.0005 is off by less than a stotinka and prints no balance. The number 1234567
  // is wider than the six-digit padding and must come out whole.
  const std::vector<Case> cases = {
      {50, 42, false, {dashes, "РЕСТО                         5.00"_cp, dashes}},
      {40, 1234567, false, {dashes, "НЕПЛАТЕН ОСТАТЪК             -5.00"_cp, dashes}},
      {45.0005, 42, false, {}},
      {45, 9, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // A cancel is given no number, so its epilogue prints this counter as 000009. The other cases
    // print the number passed to the close.
    ReceiptCounter = 9;
    int32_t r = 0, f = 0, number = c.number;
    char status = 0;
    double remaining = 0;
    initfp();
    openfiscalcheck(3, "", 1, 0, "U", r, f);
    sell("Сирене"_cp, "", "Г"_cp, 50, 1, "кг."_cp, "p10", 0);
    maketotal("", "", "P", c.paid, status, remaining);
    // Remembers the tape's length in bytes before the receipt ends, so that just the epilogue is
    // compared below.
    const std::size_t before = tape().size();
    // Starts non-empty so that the check after the cancel proves the reply was cleared.
    std::string reply = "x";
    if (c.cancel) {
      cancelfiscalcheck(reply);
      EXPECT_EQ(reply, "");
    } else {
      closefiscalcheck(number, f);
    }
    // A case with a number other than these three would expect "000042"; extend this choice when
    // adding one.
    const std::string number_text = c.number == 1234567 ? "1234567" : (c.number == 9 ? "000009" : "000042");
    Lines expected = c.lines;
    expected.push_back("   --- Текст Епилог --"_cp);
    expected.push_back(number_text + std::string(20, ' ') + "1 артикул(а)"_cp);
    expected.push_back(kDateLine);
    if (c.cancel) {
      expected.push_back("----");
      expected.push_back("АНУЛИРАН БОН - НЕ СЕ ДЪЛЖИ ПЛАЩАНЕ"_cp);
      expected.push_back("----");
    }
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(tape().substr(before), tape_of(expected));
    donefp();
  }
}

TEST_F(EmulatorTest, StornoReceiptTape) {
  ReceiptCounter = 10;
  StornoReceiptCounter = 2;
  DocNumber = 5;
  UNPNumberText = "0000009";
  int32_t receiptNo = 0, stornoNo = 0, second = 0;
  char status = 0;
  double remaining = 0;
  initfp();
  // Two УНП numbers go in. The first, ending in 0000010, is the storno's own and ends up in
  // UNPNumberText; the one ending in 0000008 belongs to the reversed receipt and is printed in the
  // heading.
  openstornocheck(3, "", 2, 0, "", "ABCD1234-0012-0000010", "4", "ABCD1234-0012-0000008", "050324140000",
                  "02345678", "R ГРЕШНА ЦЕНА"_cp, receiptNo, stornoNo);
  sell("Хляб"_cp, "", "Б"_cp, 2.5, 2, "бр."_cp, "", 0);
  // An empty payment code counts as cash and prints "В БРОЙ". Paying exactly the 5.00 due leaves
  // no balance lines.
  maketotal("", "", "", 5, status, remaining);
  closefiscalcheck(receiptNo, second);
  donefp();

  EXPECT_EQ(receiptNo, 11);
  EXPECT_EQ(ReceiptCounter, 11);
  EXPECT_EQ(StornoReceiptCounter, 3);
  EXPECT_EQ(DocNumber, 6);
  EXPECT_EQ(UNPNumberText, "0000010");
  EXPECT_EQ(tape(), tape_of({
                        "",
                        "     --ЗАГЛАВИЕ СТОРНО--"_cp,
                        "- каса 0002"_cp,
                        "- оператор_име Иван"_cp,
                        "- СТОРНО "_cp,
                        "причина - R ГРЕШНА ЦЕНА"_cp,
                        "дата/час - 050324140000"_cp,
                        "ф.модул - 02345678"_cp,
                        "УНП ABCD1234-0012-0000008"_cp,
                        "Хляб                          "_cp,
                        "бр. 2 x 2.5 =                     5.00 Б"_cp,
                        "-----------------------------+----------",
                        "ОБЩА СУМА                         5.00"_cp,
                        "В БРОЙ                            5.00"_cp,
                        "   --- Текст Епилог --"_cp,
                        "000011                    1 артикул(а)"_cp,
                        kDateLine,
                        "ЕМУЛИРАН БОН - НЕ ПОДЛЕЖИ НА ПЕЧАТ И ЗАПИС"_cp,
                        "*RS*",
                    }));
}

TEST_F(EmulatorTest, ServiceReceiptTapeAndCounterRow) {
  data::testing::make_vtable(data::document_counters::kFile, "4,10,10,40,10", "сиг,унп,док,ФУ,дата",
                             {{"01", "0000001", "0000000", "ABCD1234 S0000001"}});
  // The counter cell is checked in this same row. It must hold the receipt counter after the step
  // from 20 to 21, padded to seven digits.
  DocumentJournalRow = 3;
  ReceiptCounter = 20;
  int32_t number = 0;
  uint8_t status = 0;
  char st = 0;
  double remaining = 0;
  initfp();
  opennonfidcalcheck(ReceiptCounter, status);
  printnonfiscaltext("Аванс по поръчка 17"_cp);
  sell("Аванс"_cp, "", "Б"_cp, 30, 1, "", "", 0);
  // On a service receipt the change, 50 - 30 = 20.00, follows the payment line directly; a fiscal
  // receipt prints it between dashes at the close.
  maketotal("", "", "P", 50, st, remaining);
  closenonfiscalcheck(number);
  donefp();

  std::string cell;
  data::VDiskGetCell(data::document_counters::kFile, 3, data::document_counters::kDocumentCounter, cell);
  EXPECT_EQ(cell, "0000021");
  EXPECT_EQ(tape(), tape_of({
                        "     --ЗАГЛАВНА ЧАСТ--"_cp,
                        "- каса 0002"_cp,
                        "- оператор_име Иван"_cp,
                        "- индекс 0000012"_cp,
                        "#Аванс по поръчка 17           "_cp,
                        "Аванс                            30.00 Б"_cp,
                        "-----------------------------+----------",
                        "ОБЩА СУМА                        30.00"_cp,
                        "В БРОЙ                           50.00"_cp,
                        "РЕСТО                            20.00"_cp,
                        "   --- Текст Епилог --"_cp,
                        "000021                    1 артикул(а)"_cp,
                        kDateLine,
                        " СЛУЖЕБЕН ЕМУЛИРАН БОН"_cp,
                        "*RS*",
                    }));
}

// Cash in and out: the tape and the reply, whose amount reads back as given in
// every family's unit.
TEST_F(EmulatorTest, CashInOut) {
  struct Case {
    const char* family;
    double amount;
    const char* reply;
    Lines text;
  };
  // The first two families answer in whole stotinki padded to seven digits, so 12.5 becomes
  // 0001250 and -3.25 becomes -0000325. The other two answer with two decimals. The sign also
  // chooses between the paid-in and paid-out text.
  const std::vector<Case> cases = {
      {"DATECS FP-2000", 12.5, "P,0001250", {"служебно въведени: 12.5"_cp}},
      {"TREMOL", -3.25, "P,-0000325", {"служебно изведени: -3.25"_cp}},
      {"DAISY", 12.5, "P,12.50", {"служебно въведени: 12.5"_cp}},
      {"ELTRADE", -3.25, "P,-3.25", {"служебно изведени: -3.25"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    ReceiptCounter = 8;
    // Cleared so that the amount checked below comes from this case's reply and not from the case
    // before.
    DeviceAmount = 0;
    initfp();
    std::string reply;
    cachinput(reply, c.amount);
    donefp();
    EXPECT_EQ(reply, c.reply);
    EXPECT_DOUBLE_EQ(DeviceAmount, c.amount);
    Lines expected = {"     --ЗАГЛАВНА ЧАСТ--"_cp, "- каса 0002"_cp, "- оператор_име Иван"_cp,
                      "- индекс 0000012"_cp};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    for (const auto& l : Lines{"   --- Текст Епилог --"_cp, "Номер 0000008"_cp, kDateLine,
                                " - СЛУЖЕБНА СУМА -"_cp, "*RS*"})
      expected.push_back(l);
    EXPECT_EQ(tape(), tape_of(expected));
  }
}

TEST_F(EmulatorTest, PaymentTableKeepsSixteenEntries) {
  data::testing::Rows rows;
  // All twenty rows share the code "i", which shows both the limit and the choice: the sixteenth
  // is the last one kept, and a payment with "i" prints its name, "ваучер16".
  for (int i = 1; i <= 20; ++i) rows.push_back({"ваучер"_cp + std::to_string(i), "i"});
  rows.push_back({"", "k"});        // no name
  rows.push_back({"чек"_cp, "C"});  // not a table code
  data::testing::make_vtable(data::payment_kinds::kFile, "20,4", "име,код", rows);
  initfp();
  EXPECT_EQ(EmuPaymentCount, 16);
  char status = 0;
  double remaining = 0;
  // Nothing was sold, so the total is 0.00, printed once. "C" prints the built-in "С ЧЕК" although
  // the table gives that code another name, and the unknown "X" prints its amount with a blank
  // name.
  maketotal("", "", "i", 1, status, remaining);
  maketotal("", "", "C", 1, status, remaining);
  maketotal("", "", "X", 1, status, remaining);
  donefp();
  EXPECT_EQ(tape(), tape_of({
                        "-----------------------------+----------",
                        "ОБЩА СУМА                         0.00"_cp,
                        "ваучер16                          1.00"_cp,
                        "С ЧЕК                             1.00"_cp,
                        "                                  1.00",
                    }));
}

// The second initfp starts the file anew, so "one" is gone. Fiscal text is padded to 30 characters
// after the "#".
TEST_F(EmulatorTest, TapeIsNewPerBracketAndResetDeletesIt) {
  initfp();
  printfiscaktext("one");
  donefp();
  initfp();
  printfiscaktext("two");
  donefp();
  EXPECT_EQ(tape(), tape_of({"#two                           "}));
  FPResetEmulatorTape();
  EXPECT_FALSE(platform::file_exists(kEmulatorTapeFile));
}

TEST_F(EmulatorTest, TapeThatCannotBeCreatedIsFatal) {
  // A directory that already has the tape's name makes creating the file fail.
  ASSERT_TRUE(platform::make_dir(kEmulatorTapeFile));
  data::testing::expect_fatal(data::kErrOpenFile, data::ErrorText(data::kErrOpenFile) + " " + kEmulatorTapeFile,
                              [] { EmuInit(); });
  EXPECT_EQ(EmulatorState, nullptr);
}

// These calls run without initfp, so they must answer from globals and the clock alone.
TEST_F(EmulatorTest, Queries) {
  std::string text;
  getdate(text);
  EXPECT_EQ(text, "05.03.2024 14:07:09");
  EXPECT_EQ(DeviceDateReply, text);
  // The argument carries a value in and the answer out: "1" is replaced by the date without the
  // time, and DeviceDateReply follows.
  text = "1";
  readnapdata(text);
  EXPECT_EQ(text, "05.03.2024");
  EXPECT_EQ(DeviceDateReply, "05.03.2024");
  getdisgnosticinfo(1);
  EXPECT_EQ(data::FDSerial, "00000000");
  EXPECT_EQ(FiscalMemoryNumber, "00000000");
  DocNumber = 77;
  getlasterror(text);
  EXPECT_EQ(text, "0000077");
  EXPECT_EQ(getlastdocno(), 77);
  getopinfo(5, text);
  EXPECT_EQ(text, "1,1,0,0,0,0,");
  // Kind 1 raises both counters and kind 3 just the general one, so from zero they end at 2 and 1.
  FPCountEmulatedDocument(1);
  FPCountEmulatedDocument(3);
  EXPECT_EQ(ReceiptCounter, 2);
  EXPECT_EQ(FiscalReceiptCounter, 1);
  EXPECT_FALSE(generalerror());
}

}  // namespace
}  // namespace orvel::device
