/*
 * Runs the counter functions against an in-memory counters table, a scripted fiscal device and a
 * headless user interface, and compares the resulting globals, table cells and files. A test first
 * builds the table rows, then sets the serial, mode or counters, registers the forms it expects,
 * and only then calls the function under test. State is shared through globals such as
 * CurrentDocument, device::UNPNumberText and the three counters, so several tests depend on the
 * order of their own steps. Records 1 and 2 of the table are titles and rule, so the first row
 * passed to a test is record 3.
 */
#include "documents/counters.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/entry_key.h"
#include "data/numbering_word.h"
#include "data/schema.h"
#include "data/strings.h"
#include "documents/documents_test_fixture.h"
#include "documents/work_registers.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/files.h"
#include "platform/ui/headless/headless.h"

namespace orvel::documents {
namespace {

namespace counters = data::document_counters;

namespace headless = platform::ui::headless;

// Answers the next input form whose caption is caption: runs answer on it.
void expect_add_p(const std::string& caption, std::function<void(mainwindow::TAddPFrm&)> answer) {
  // The expectation has to be registered before the call that opens the form, because that call
  // runs the answer while the dialog is up. Caption and answer are captured by value since the
  // lambda runs after this helper has returned. The cast to a reference throws if another form
  // type appears.
  headless::expect_form("TAddPFrm", [caption, answer](platform::ui::Form& f) {
    auto& dlg = dynamic_cast<mainwindow::TAddPFrm&>(f);
    EXPECT_EQ(dlg.Caption, caption);
    answer(dlg);
  });
}

// Answers the next confirmation (the input form in its yes/no mode) captioned
// caption, and, when text is given, asking it: "Да" when yes, else "Отказ".
void expect_question(const std::string& caption, bool yes, const std::string& text = "") {
  // The mode check tells a yes/no question from a text input that happens to share its caption. An
  // empty text skips the check of the question's wording.
  expect_add_p(caption, [yes, text](mainwindow::TAddPFrm& dlg) {
    EXPECT_EQ(dlg.DialogMode, mainwindow::kModeConfirmation);
    if (!text.empty()) {
      EXPECT_EQ(dlg.Label1->Caption, text);
    }
    headless::click(yes ? *dlg.OkBtn : *dlg.CancelBtn);
  });
}
using data::CurrentDocument;
using data::testing::Rows;

// Both date columns are compared with this text as a whole; the time part is thrown away.
std::string today() {
  std::string date, time;
  data::GetDateTimeStrs(0, date, time);
  return date;
}

// A fiscal device of the family "DATECS FP-2000" that answers the counters'
// questions with fixed values.
struct FakeDevice {
  // An empty text plays a device that gives no last УНП.
  std::string last_unp;
  bool open_document = false;
  int32_t last_doc = 0;
  // Counts the calls of ComGetLastShortUNP, so a test can prove that a family was not asked at
  // all.
  int unp_questions = 0;

  // The routines hold a pointer to this object, so it must outlive every device call made after
  // install. They read the fields when called, so a test can change last_unp or open_document
  // later without installing again.
  void install() {
    device::DeviceRoutines r;
    r.ComInitFP = [] {};
    r.ComDoneFP = [] {};
    r.ComGetLastShortUNP = [this](std::string& text) {
      ++unp_questions;
      text = last_unp;
    };
    r.OpenDocumentLevel = [this] { return open_document ? 1 : 0; };
    r.ComGetLastDocNo = [this] { return last_doc; };
    // The same routines serve all three families, so switching PrinterFamily changes only how the
    // code under test treats a family, not what the device answers.
    for (const char* family : {"DATECS FP-2000", "DATECS DP-150", "TREMOL"}) device::RegisterDeviceRoutines(family, r);
    // Mode 0 selects the path that talks to the device; without it the routines above would not be
    // used by the load.
    data::EmulatorMode = 0;
  }
};

class CountersTest : public testing::DocumentsTest {
 protected:
  // Closes a table left by an earlier call before making the new one, so a test can replace the
  // rows as often as it likes. Column 4 is 40 wide, which holds a full text such as "DT123456
  // S0123456 F0012345678 R0234567" (38 characters).
  void set_counter_rows(const Rows& rows) {
    data::VDiskCloseTable(counters::kFile);
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        counters::kFile, "4,10,10,40,10,10", "сиг,унп-брояч,док-брояч,ФУ сериен No,дата нач.,дата пп"_cp, rows));
  }
  // Another operator's unfinished sale in the store.
  void make_set_of(const std::string& prefix) {
    // The search for a foreign set looks only at the table of kind 1. Kind 3 is made too, so that
    // a test can see the deletion reach beyond the table that was found.
    for (data::RegisterKind kind : {1, 3})
      ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
          data::OperatorWorkFile(kind, prefix, "", ""), data::RegisterWidths(kind), "", {{"x"}}));
  }
  // Types into the form and closes it with OK, or with Cancel when ok is false.
  void expect_text_form(const std::string& caption, const std::string& typed, bool ok = true) {
    expect_add_p(caption, [typed, ok](mainwindow::TAddPFrm& dlg) {
      dlg.Edit1->SetText(typed);
      headless::click(ok ? *dlg.OkBtn : *dlg.CancelBtn);
    });
  }
};

// The first two rows are near misses: "DT12" is a beginning of the serial DT123456, and
// "DT1234567" begins with it. A prefix comparison in either direction would stop too early; the
// match is the third data row, record 2 + 3 = 5.
TEST_F(CountersTest, TheDeviceRowIsTheDataRowWhoseFirstWordIsTheWholeSerial) {
  data::EmulatorMode = 2;  // no device at all: only the table is read
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({
      {"01", "0000100", "0000050", "DT12 S0000001 F0000000001 R0000001"},
      {"02", "0000200", "0000060", "DT1234567 S0000002 F0000000002 R0000002"},
      {"03", "", "0000070", "DT123456 S0123456 F0012345678 R0234567"},
  }));
  const CountersLoadResult r = LoadCountersAndLockWorkplace();
  EXPECT_TRUE(r.RowFound);
  EXPECT_FALSE(r.SerialMissing);
  EXPECT_EQ(device::DocumentJournalRow, 5);
  EXPECT_EQ(device::UNPNumberText, "0000000");  // an empty cell
  EXPECT_EQ(device::DocNumber, 70);
  EXPECT_EQ(SuptoNumber, 123456);
  EXPECT_EQ(InvoiceNumber, 12345678);
  EXPECT_EQ(ReceiptNumber, 234567);
  EXPECT_EQ(CommittedSuptoNumber, 123456);
  EXPECT_EQ(CommittedReceiptNumber, 234567);

  // The forms of column 4.
  struct Case {
    // The column 4 text under test, followed by the S, F and R values it must give.
    std::string column4;
    int32_t supto;
    int64_t invoice;
    int32_t receipt;
  } cases[] = {
      {"DT123456", 0, 0, 0},
      {"DT123456 Sabc F12 R", 0, 12, 0},
      {"DT123456   S5  F6 R7", 5, 6, 7},
      {"DT123456 S1 F99999999999", 1, 99999999999, 0},
  };
  // The cases cover absent fields, a field without digits ("Sabc" gives 0 while the F12 after it
  // is still read), repeated blanks and unpadded numbers. 99999999999 does not fit 32 bits, so it
  // also guards the 64-bit width of InvoiceNumber.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column4);
    ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000124", "41", c.column4}}));
    EXPECT_TRUE(LoadCountersAndLockWorkplace().RowFound);
    EXPECT_EQ(device::UNPNumberText, "0000124");
    EXPECT_EQ(SuptoNumber, c.supto);
    EXPECT_EQ(InvoiceNumber, c.invoice);
    EXPECT_EQ(ReceiptNumber, c.receipt);
  }

  // The title row is no device's row, whatever the serial.
  data::FDSerial = "ФУ"_cp;
  // The title of column 4 begins with the word "ФУ", so a search that started at record 1 would
  // match it. The value 9 differs from the 1 loaded by the last case, which shows that the counter
  // is neither reset nor reloaded.
  SuptoNumber = 9;
  const CountersLoadResult none = LoadCountersAndLockWorkplace();
  // A data row is present here, yet mode 2 does not borrow it as the device's row.
  EXPECT_FALSE(none.RowFound);
  EXPECT_EQ(device::DocumentJournalRow, 0);
  EXPECT_EQ(device::UNPNumberText, "0000000");
  EXPECT_EQ(SuptoNumber, 9);  // kept
}

TEST_F(CountersTest, WithoutASerialNothingIsLoadedOrSavedAndTheLoginIsTold) {
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000100", "0000050", "S0000001 F0000000001 R0000001"}}));
  // Blanks only: the serial is trimmed before it is tested, so this counts as no serial.
  data::FDSerial = "  ";
  // A recognisable value, because the load otherwise starts by setting seven zeros. Here it must
  // survive, so the missing serial has to be noticed before that reset.
  device::UNPNumberText = "0000999";
  SuptoNumber = 5;
  const CountersLoadResult r = LoadCountersAndLockWorkplace();
  EXPECT_TRUE(r.SerialMissing);
  EXPECT_FALSE(r.RowFound);
  EXPECT_NE(r.Message, "");
  EXPECT_EQ(device::UNPNumberText, "0000999");
  EXPECT_EQ(SuptoNumber, 5);
  EXPECT_EQ(device::DocumentJournalRow, 0);  // the emulator writes into no row

  EXPECT_FALSE(SaveDocumentCounters());
  // Still titles, rule and one row: the refused save neither appends a row nor, as the next check
  // shows, touches the existing one.
  EXPECT_EQ(last_record(counters::kFile), 3);
  EXPECT_EQ(vcell(counters::kFile, 3, counters::kUnpCounter), "0000100");
}

TEST_F(CountersTest, TheEmulatorWithoutARowCountsOnTheFirstDeviceRow) {
  // A serial that no row below carries, so only the fallback to the first data row can find one.
  data::FDSerial = "EMU00001";
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({}));
  EXPECT_FALSE(LoadCountersAndLockWorkplace().RowFound);
  EXPECT_EQ(device::DocumentJournalRow, 0);

  // Both rows belong to other serials. The first one, record 3, must be taken, and its 0000300
  // tells it from the second.
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000300", "0000030", "DT123456 S0000003 F0000000003 R0000003"},
                                            {"02", "0000400", "0000040", "DT999999 S0000004 F0000000004 R0000004"}}));
  EXPECT_TRUE(LoadCountersAndLockWorkplace().RowFound);
  EXPECT_EQ(device::DocumentJournalRow, 3);
  EXPECT_EQ(device::UNPNumberText, "0000300");
  EXPECT_EQ(SuptoNumber, 3);
}

TEST_F(CountersTest, ASaveWritesTheRowBackInItsFormAndMakesOneForANewDevice) {
  // The only row belongs to another device and is numbered 07. The new row must get 08, the last
  // running number plus one; counting the rows would give 02.
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"07", "0000100", "0000050", "DT999999 S0000001 F0000000001 R0000001"}}));
  device::UNPNumberText = "0000124";
  device::DocNumber = 41;
  SuptoNumber = 88;
  InvoiceNumber = 12345678;
  ReceiptNumber = 234567;
  ASSERT_TRUE(SaveDocumentCounters());
  ASSERT_EQ(last_record(counters::kFile), 4);
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kSign), "08");
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kUnpCounter), "0000124");
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kDocumentCounter), "0000041");
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kDeviceSerial), "DT123456 S0000088 F0012345678 R0234567");
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kStarted), today());
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kChanged), today());
  EXPECT_EQ(device::DocumentJournalRow, 4);
  // The save also rebuilds the document's УНП from the stored sequence, with operator 7 written as
  // 0007.
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0007-0000124");

  // Loaded again, the same counters; saved again, the same row.
  SuptoNumber = InvoiceNumber = ReceiptNumber = 0;
  data::EmulatorMode = 2;
  EXPECT_TRUE(LoadCountersAndLockWorkplace().RowFound);
  EXPECT_EQ(SuptoNumber, 88);
  EXPECT_EQ(InvoiceNumber, 12345678);
  EXPECT_EQ(ReceiptNumber, 234567);

  // The A4 number of the document moves its counter; other prefixes do not.
  struct Case {
    // The cases build on each other because the counters are not reset between them:
    // "Ф.0012345680" raises the invoice counter to 12345680, and the receipt case after it must
    // still find that value. Reordering or inserting a case changes the expected numbers that
    // follow.
    std::string text;
    int64_t invoice;
    int32_t receipt;
  } cases[] = {
      {"ф.0012345679"_cp, 12345679, 234567}, {"Ф.0012345680"_cp, 12345680, 234567},
      {"р.0234568"_cp, 12345680, 234568},    {"к.0012345681"_cp, 12345681, 234568},  // a credit note
      {"С.0234569"_cp, 12345681, 234569},    // an A4 storno receipt
      {"ф."_cp, 12345681, 234569},           {"0012345678", 12345681, 234569},   {"x.0234570", 12345681, 234569},
      // A number below the counter (taken from a reference) leaves it.
      {"ф.0000000005"_cp, 12345681, 234569}, {"р.0000042"_cp, 12345681, 234569},
  };
  // "x.0234570" is above the receipt counter of 234569, so it would show if an unknown prefix
  // could raise it. "ф." has no number and leaves both counters alone.
  for (const Case& c : cases) {
    // The texts are held in CP1251 and converted so that the trace of a failed case is readable.
    SCOPED_TRACE(platform::cp1251_to_utf8(c.text));
    CurrentDocument.InvoiceNumberText = c.text;
    ASSERT_TRUE(SaveDocumentCounters());
    // Each further save must find the row made above and overwrite it, not append another.
    EXPECT_EQ(last_record(counters::kFile), 4);
    EXPECT_EQ(InvoiceNumber, c.invoice);
    EXPECT_EQ(ReceiptNumber, c.receipt);
  }
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kDeviceSerial), "DT123456 S0000088 F0012345681 R0234569");

  // A saved-only document keeps its own sequence and its УНП.
  CurrentDocument.UseDeviceUNP = 1;
  // One above the 0000124 in UNPNumberText, so the cell shows which of the two sequences was
  // written. The document's УНП must keep 0000125 and not be rebuilt from the older one.
  NewUNPSequence = "0000125";
  CurrentDocument.UNP = "DT123456-0007-0000125";
  ASSERT_TRUE(SaveDocumentCounters());
  EXPECT_EQ(vcell(counters::kFile, 4, counters::kUnpCounter), "0000125");
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0007-0000125");
}

// A number taken from a reference is used for its document and never lowers
// a counter; one at or below the counter that register 601 already holds is
// refused.
TEST_F(CountersTest, AnA4NumberFromAReferenceNeverLowersItsCounter) {
  data::CreateDefinitionRegistries();
  // Register 601 of two months: invoice 5 in one, invoice 500 and receipt 7
  // in the other.
  auto register_row = [](const std::string& period, const std::string& number) {
    // Makes the period's file when needed and appends a record that is blank except for the
    // number, so two calls for "2403" fill the same file. A failed ASSERT leaves only this lambda,
    // which is why the calls are wrapped in ASSERT_NO_FATAL_FAILURE.
    const std::string name = data::RegisterFileName(period, data::invoice_register::kKind);
    ASSERT_TRUE(data::EnsureRegisterFile(data::invoice_register::kKind, name));
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(name));
    std::string record(static_cast<std::size_t>(t.record_length()), ' ');
    t.PutCellTo(record, data::invoice_register::kInvoiceNumber, number);
    ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
  };
  ASSERT_NO_FATAL_FAILURE(register_row("2401", "ф.0000000005"_cp));
  ASSERT_NO_FATAL_FAILURE(register_row("2403", "Ф.0000000500"_cp));
  ASSERT_NO_FATAL_FAILURE(register_row("2403", "р.0000007"_cp));
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000100", "0000050", "DT123456 S0000001 F0000000500 R0000500"}}));

  struct Case {
    const char* what;
    bool receipt;
    std::string reference;
    int64_t number;  // 0: refused
    // The counter of the case's own kind after the document is saved; not looked at for a refused
    // number.
    int64_t counter_after;
  };
  const std::vector<Case> cases = {
      {"below the counter, registered", false, "ф.5 01.03.2024"_cp, 0, 500},
      {"at the counter, registered", false, "ф.500 01.03.2024"_cp, 0, 500},
      {"above the counter", false, "ф.501 01.03.2024"_cp, 501, 501},
      {"no number", false, "ф.абв 01.03.2024"_cp, 501, 501},
      {"no reference", false, "", 501, 501},
      {"a number that is none", false, "ф.-3"_cp, 501, 501},
      {"below the counter, a gap", false, "ф.6"_cp, 6, 500},
      {"receipt below the counter, only an invoice has it", true, "р.5 01.03.2024"_cp, 5, 500},
      {"receipt below the counter, registered", true, "пр7"_cp, 0, 500},
      {"receipt at the counter", true, "р.500"_cp, 500, 500},
      {"receipt above the counter", true, "р.501"_cp, 501, 501},
      {"receipt without a number", true, "оп"_cp, 501, 501},
  };
  // The number is taken by position from the third character on, so "пр7" gives 7 like "р.7"
  // would. Receipt 5 is accepted although invoice 5 is registered, since the two kinds are checked
  // apart. Invoice 6 was never registered, so it fills a gap and the counter stays at 500.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike the cases of the save test, these are independent: both counters start at 500 each
    // time.
    InvoiceNumber = 500;
    ReceiptNumber = 500;
    const A4NumberChoice choice = ChooseA4Number(c.receipt, c.reference);
    EXPECT_EQ(choice.Number, c.number);
    EXPECT_EQ(choice.Refusal.empty(), c.number != 0);
    // Choosing a number must not move a counter; only the save further down does.
    EXPECT_EQ(InvoiceNumber, 500);
    EXPECT_EQ(ReceiptNumber, 500);
    if (c.number == 0) continue;
    // The document committed with that number: the counter is the larger.
    CurrentDocument.InvoiceNumberText =
        c.receipt ? "р."_cp + data::IntToStrZeroPad(c.number, 7) : "ф."_cp + data::IntToStrZeroPad(c.number, 10);
    ASSERT_TRUE(SaveDocumentCounters());
    EXPECT_EQ(c.receipt ? int64_t{ReceiptNumber} : InvoiceNumber, c.counter_after);
    // The counter of the other kind must stay where it was.
    EXPECT_EQ(c.receipt ? InvoiceNumber : int64_t{ReceiptNumber}, 500);
  }
  // The message names the number without its leading zeros.
  EXPECT_EQ(ChooseA4Number(false, "ф.5"_cp).Refusal, "Фактура № 5 вече е издадена"_cp);
}

TEST_F(CountersTest, TheNextUnpFollowsTheStoredSequence) {
  device::UNPNumberText = "0000123";
  std::string sequence, unp;
  NextDocumentUNP(sequence, '-', unp);
  EXPECT_EQ(sequence, "0000124");
  EXPECT_EQ(NewUNPSequence, "0000124");
  EXPECT_EQ(unp, "DT123456-0007-0000124");
  EXPECT_EQ(device::UNPNumberText, "0000123");
  // Only the first character of "/x" is used.
  EXPECT_EQ(BuildUNP("0000001", "/x"), "DT123456/0007/0000001");
  EXPECT_EQ(BuildUNP("0000001", ""), "DT12345600070000001");
  EXPECT_EQ(UNPSequenceAfter(""), "0000001");
  // Seven digits is a minimum width, not a limit: the sequence after 9999999 grows to eight
  // digits.
  EXPECT_EQ(UNPSequenceAfter("9999999"), "10000000");
}

TEST_F(CountersTest, TheDevicesUnpIsTakenOnRequestOrWhenTheStoredOneIsUnknown) {
  FakeDevice dev;
  dev.install();
  struct Case {
    const char* what;
    std::string family, stored, from_device;
    bool open_document;
    int32_t mode;
    int answer;  // -1 no question, 0 no, 1 yes
    std::string after;
  } cases[] = {
      {"equal", "DATECS FP-2000", "0000100", "0000100", false, 2, -1, "0000100"},
      {"differs, yes", "DATECS FP-2000", "0000100", "0000105", false, 2, 1, "0000105"},
      {"differs, no", "DATECS FP-2000", "0000100", "0000105", false, 2, 0, "0000100"},
      {"the program ahead", "DATECS FP-2000", "0000106", "0000105", false, 2, -1, "0000106"},
      {"open receipt at the load", "DATECS FP-2000", "0000100", "0000105", true, 1, -1, "0000100"},
      {"open receipt before a new УНП", "DATECS FP-2000", "0000100", "0000105", true, 2, 1, "0000105"},
      {"unknown stored", "DATECS FP-2000", "0000000", "0000105", false, 1, -1, "0000105"},
      {"unknown stored, no answer", "DATECS FP-2000", "0000000", "", false, 1, -1, "0000000"},
      {"no answer", "DATECS FP-2000", "0000100", "", false, 2, -1, "0000100"},
      {"TREMOL is not asked", "TREMOL", "0000100", "0000105", false, 2, -1, "0000100"},
  };
  // Equal texts, a device behind the program and an empty answer all pass without a question. The
  // same pair 0000100 and 0000105 is silent with an open receipt in mode 1 but asks in mode 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data::PrinterFamily = c.family;
    device::UNPNumberText = c.stored;
    dev.last_unp = c.from_device;
    dev.open_document = c.open_document;
    // Registered only when a question is due; the pending count below then proves that it was
    // really shown.
    if (c.answer >= 0) expect_question("Внимание УНП не е същия!"_cp, c.answer == 1);
    CheckUNPWithDevice(c.mode);
    EXPECT_EQ(device::UNPNumberText, c.after);
    EXPECT_EQ(headless::pending_expectations(), 0u);
    EXPECT_FALSE(data::TerminateFlag);
  }
  // Ten cases but nine questions: TREMOL compares the stored text with itself and the device is
  // never asked.
  EXPECT_EQ(dev.unp_questions, 9);

  // The next УНП follows the larger of the device's last and the program's
  // last issued, whatever the answer.
  data::PrinterFamily = "DATECS FP-2000";
  // In the first case the operator refuses the device's 0000110. The stored text stays 0000100,
  // yet the next sequence is 0000111, so a sequence the device has already used is not issued
  // again. In the second the program is ahead, and 0000106 gives 0000107.
  struct Next {
    std::string stored, from_device;
    int answer;
    std::string sequence;
  } nexts[] = {{"0000100", "0000110", 0, "0000111"}, {"0000106", "0000105", -1, "0000107"}};
  for (const Next& n : nexts) {
    SCOPED_TRACE(n.stored + " " + n.from_device);
    device::UNPNumberText = n.stored;
    dev.last_unp = n.from_device;
    if (n.answer >= 0) expect_question("Внимание УНП не е същия!"_cp, n.answer == 1);
    std::string sequence, unp;
    NextDocumentUNP(sequence, '-', unp);
    EXPECT_EQ(sequence, n.sequence);
    EXPECT_EQ(device::UNPNumberText, n.stored);
  }

  // A DATECS DP-150 that gives no УНП ends the run.
  data::PrinterFamily = "DATECS DP-150";
  // The same empty answer was harmless for DATECS FP-2000 above; the family decides. This step
  // comes last because it leaves TerminateFlag set, which the first loop requires to be clear.
  dev.last_unp = "";
  CheckUNPWithDevice(2);
  EXPECT_TRUE(data::TerminateFlag);
  ASSERT_NE(mainwindow::TempDlg, nullptr);
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Няма отговор от ФУ"_cp);
}

TEST_F(CountersTest, TheLoadAsksTheRealDeviceForItsLastDocument) {
  FakeDevice dev;
  // Differs from the 41 in the table, so the check below shows that the device's answer replaces
  // the loaded number.
  dev.last_doc = 77;
  dev.last_unp = "0000130";
  dev.open_document = true;  // no question at the load
  dev.install();
  ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000124", "0000041", "DT123456 S0000001 F0000000001 R0000001"}}));
  EXPECT_TRUE(LoadCountersAndLockWorkplace().RowFound);
  EXPECT_EQ(device::DocNumber, 77);
  // The device reports 0000130, but its open receipt keeps the load from offering it.
  EXPECT_EQ(device::UNPNumberText, "0000124");
  // Every initfp of the load must be matched by a donefp; a depth left above 0 would mean the
  // bracket stayed open.
  EXPECT_EQ(device::InitFPDepth, 0);
}

TEST_F(CountersTest, AnotherOperatorsSaleIsOfferedForDeletionOnlyWhenNothingMayNeedIt) {
  ASSERT_NO_FATAL_FAILURE(make_set_of("U007"));  // our own: never asked about
  std::string description, number;
  EXPECT_FALSE(FindOpenWorkingSet(description, number));
  EXPECT_EQ(description, "");
  // No question is registered: a set of the logged-in operator alone must not raise one.
  LoadCountersAndLockWorkplace();

  ASSERT_NO_FATAL_FAILURE(make_set_of("U012"));
  ASSERT_TRUE(FindOpenWorkingSet(description, number));
  EXPECT_EQ(number, "012");
  EXPECT_EQ(description, "012 Мария Иванова"_cp);

  // A receipt of that operator under way: the recovery settles it.
  ASSERT_TRUE(platform::write_file_atomic(kPrinterStateFile, "0012,0000041,X,05.03.2024,14:07:09,01\r\n"));
  // The state file begins with 0012, which is matched with set 012, so the load must leave that
  // set without asking.
  LoadCountersAndLockWorkplace();
  EXPECT_TRUE(data::VDiskContains("U012_18_1.TLK"));
  // Not on the sale screen: nothing is asked.
  ASSERT_TRUE(platform::delete_file(kPrinterStateFile));
  // With the state file gone, the screen mode is the only thing that still holds the question
  // back. It is set back to 1 afterwards for the steps below.
  CurrentDocument.ScreenMode = 2;
  LoadCountersAndLockWorkplace();
  CurrentDocument.ScreenMode = 1;

  // A receipt of our own does not protect the other set; yes deletes it.
  ASSERT_TRUE(platform::write_file_atomic(kPrinterStateFile, "0007,0000041,X,05.03.2024,14:07:09,01\r\n"));
  expect_question("Заето от друг оператор! (012 Мария Иванова)"_cp, true);
  LoadCountersAndLockWorkplace();
  EXPECT_FALSE(data::VDiskContains("U012_18_1.TLK"));
  EXPECT_FALSE(data::VDiskContains("U012_18_3.TLK"));
  EXPECT_TRUE(data::VDiskContains("U007_18_1.TLK"));
  // Removing another operator's tables must not disturb the logged-in operator, so the code, the
  // working prefix and the device's operator code are checked for their old values.
  EXPECT_EQ(CurrentDocument.OperatorCode, 7);
  EXPECT_EQ(CurrentDocument.WorkPrefixU, "U007");
  EXPECT_EQ(CurrentDocument.DeviceOperatorCode, 3);
  EXPECT_FALSE(data::TerminateFlag);

  // A device with a document open: the set may belong to it, no question.
  ASSERT_NO_FATAL_FAILURE(make_set_of("U012"));
  // The state file still names operator 7 and so does not protect set 012; only the device's open
  // document keeps the question away.
  FakeDevice dev;
  dev.open_document = true;
  dev.install();
  LoadCountersAndLockWorkplace();
  EXPECT_TRUE(data::VDiskContains("U012_18_1.TLK"));
  // Leaves the real device path, so the fake device's open document no longer counts and the
  // question comes back.
  data::EmulatorMode = 1;

  // No: the other operator must finish first, and the run ends.
  expect_question("Заето от друг оператор! (012 Мария Иванова)"_cp, false, "Да бъдае ли изтрит неговия комплект?"_cp);
  LoadCountersAndLockWorkplace();
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_TRUE(data::VDiskContains("U012_18_1.TLK"));
  ASSERT_NE(mainwindow::TempDlg, nullptr);
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Заето от друг оператор"_cp);
  // The message that closes by itself is also written to ERROR.TXT, caption and text joined by " -
  // ". Comparing the whole file shows that the earlier steps logged nothing.
  EXPECT_EQ(data::testing::read_file("ERROR.TXT"),
            "Заето от друг оператор - Моля \"012 Мария Иванова\" да довърши своята продажба\r\n"_cp);
}

class NumberingDialogTest : public CountersTest {
 protected:
  // The word is written once the salt and the settings table exist. The row then gives each
  // counter a different value (100, 41, 88, 5, 6), so a dialog that read the wrong field would be
  // noticed.
  void SetUp() override {
    CountersTest::SetUp();
    ASSERT_TRUE(data::CreateEntryKeySalt());
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(data::general_settings::kFile, "40,25,10,10",
                                                       "променлива,съдържание,дата_нач.,дата_пп"_cp, {}));
    data::WriteNumberingWord();
    ASSERT_NO_FATAL_FAILURE(set_counter_rows({{"01", "0000100", "0000041", "DT123456 S0000088 F0000000005 R0000006"}}));
  }
  // Answers the access form, which has to come up masked and empty. It must be registered before
  // the expectation for the edit form, since the word is asked first.
  void expect_word(const std::string& word) {
    expect_add_p("Защитено"_cp, [word](mainwindow::TAddPFrm& dlg) {
      EXPECT_EQ(dlg.Edit1->PasswordChar, '*');
      EXPECT_EQ(dlg.Edit1->Text(), "");
      headless::type_text(*dlg.Edit1, word);
      headless::click(*dlg.OkBtn);
    });
  }
};

TEST_F(NumberingDialogTest, AWrongWordEndsTheDialogSilently) {
  expect_word("1234");
  EditDocumentNumbers(2, 1);
  // The row holds 0000100, so the zeros show that the dialog ended before the counters were
  // loaded.
  EXPECT_EQ(device::UNPNumberText, "0000000");  // not even loaded
  expect_text_form("Защитено"_cp, "", false);
  EditDocumentNumbers(2, 3);
  // A cancelled word has the same effect as a wrong one: the row's 88 was not loaded.
  EXPECT_EQ(SuptoNumber, 0);
}

TEST_F(NumberingDialogTest, ANewUnpIsCutAndPaddedToSevenDigitsAndSavedOnAnEmptyBasket) {
  struct Case {
    // A short entry is padded on the left; a long one keeps its first seven digits, so 123456789
    // becomes 1234567.
    std::string typed, stored;
  } cases[] = {{"12345", "0012345"}, {"123456789", "1234567"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    expect_word("9807");
    // Capturing the case by reference is possible because the form is answered within the same
    // pass of the loop.
    expect_add_p("Ново УНП"_cp, [&c](mainwindow::TAddPFrm& dlg) {
      EXPECT_EQ(dlg.Label1->Caption, "doc 0000041 ; Въведете УНП: "_cp);
      // The second pass must be offered 0012345, saved by the first, which shows that the dialog
      // works from the row.
      EXPECT_EQ(dlg.Edit1->Text(), data::TrimStr(vcell(counters::kFile, 3, counters::kUnpCounter)));  // the device's УНП
      dlg.Edit1->SetText("abc");
      EXPECT_FALSE(dlg.OkBtn->Enabled);  // whole numbers above 0 only
      dlg.Edit1->SetText(c.typed);
      headless::click(*dlg.OkBtn);
    });
    EditDocumentNumbers(2, 1);
    EXPECT_EQ(device::UNPNumberText, c.stored);
    // The basket is empty here, so the edit reaches the table without a commit.
    EXPECT_EQ(vcell(counters::kFile, 3, counters::kUnpCounter), c.stored);
    EXPECT_EQ(device::InitFPDepth, 0);
  }
}

TEST_F(NumberingDialogTest, CountersEditedWithLinesInTheBasketWaitForTheCommit) {
  // Any line in the basket postpones the save: afterwards memory holds 95 while the row still
  // shows S0000088.
  CurrentDocument.LineCount = 2;
  expect_word("9807");
  expect_add_p("Нов СУПТО - номер"_cp, [](mainwindow::TAddPFrm& dlg) {
    EXPECT_EQ(dlg.Label1->Caption, "Сега е: 88; Въведете нов:"_cp);
    EXPECT_EQ(dlg.Edit1->Text(), "88");
    dlg.Edit1->SetText("95");
    headless::click(*dlg.OkBtn);
  });
  EditDocumentNumbers(2, 3);
  EXPECT_EQ(SuptoNumber, 95);
  EXPECT_EQ(vcell(counters::kFile, 3, counters::kDeviceSerial), "DT123456 S0000088 F0000000005 R0000006");

  // Shown only: the device's УНП and document number.
  headless::expect_message("unp: 0000100 ; doc=0000041");
  EditDocumentNumbers(1, 1);
}

}  // namespace
}  // namespace orvel::documents
