// The record editor of the whole program on the headless backend: what each
// table takes in a cell and in a new record, the refusal that comes back
// ("Това съдържание не е валидно: " and its reason), and what is stored.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "admin/record_editor.h"
#include "admin/record_editor_form.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/schema.h"
#include "data/numbering_word.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/grid.h"
#include "mainwindow/menu_commands.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/program_fixture.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
using admin::TEditLForm;
using mainwindow::GridViewState;
using testing::TestOperator;

// Date cells hold the date alone, so the expected value is the first word of TodayStr(). The tests
// compare it with the activation and change dates that the editor writes into a new or altered
// record.
std::string today() { return data::NthWord(data::TodayStr(), 1); }
// The source literals are UTF-8, while cells, captions and messages are compared in cp1251. The
// case tables keep plain const char* texts and pass them through here when used; a text with
// Cyrillic letters that skips this step matches nothing.
std::string cp(const char* utf8) { return platform::utf8_to_cp1251(utf8); }
// Only the part shared by the refusals. run() puts it before each reason, so the tests list the
// reason alone; messages that lack this prefix are expected inside an action instead.
const std::string kRefusal = "Това съдържание не е валидно: "_cp;

// A stock name cell: the name in 38 characters, the group in 2, the unit in 2.
std::string stock_name(const std::string& name, const std::string& group, const std::string& unit) {
  // resize counts bytes, so the widths hold only for cp1251 text with one byte per letter: "СОЛ"
  // takes 3 bytes and gains 35 blanks. A text longer than its part is cut, which keeps the group
  // at offset 38 and the unit at offset 40.
  auto fit = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return fit(name, 38) + fit(group, 2) + fit(unit, 2);
}

using Action = std::function<void(TEditLForm&)>;

// Fixture for the editor tests. SetUp lays down a small known data set and starts the program.
// row_of() and cell() find and read records, and run() plays a scripted session of the editor. The
// expected codes, messages and row counts in the tests below depend on the rows added here, so a
// changed or added row has to be followed through them.
class RecordEditorTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    make_data_set();
    add_operators({cashier_});
    // Operator 8 gets a row among the operators but none among the entry keys, which makes him the
    // one name the new-key form can offer. Site code 0003 leaves 0002 free, and 0002 is the code
    // the tests expect a new site to take.
    change_store([] {
      // An operator without an entry key yet, and a second trading site.
      append_row(data::operators::kFile, {{"8", "ОПЕРАТОР 2"_cp, "2", "0000", "1", "", "", "", "1"}});
      append_row(data::trading_sites::kFile, {{"0003", "СКЛАД"_cp, "", "1"}});
    });
    data::BaseFObj stock;
    ASSERT_TRUE(stock.Open(data::stock::kFile));
    // The new-item tests expect code 000018, one above the 000017 that ends this list. Only 000016
    // has a barcode, so the same digits typed for 000017 are a duplicate, while typed again for
    // 000016 they are its own.
    data::testing::append_rows(stock, {{"000016", stock_name("ХЛЯБ БЯЛ"_cp, "Я"_cp, "БР"_cp), "    1.20",
                                        "3800000000010", "1", "01.01.2026", "", ""},
                                       {"000017", stock_name("СОЛ"_cp, "Z", "КГ"_cp), "    0.80", "", "1",
                                        "02.01.2026", "", ""}});
    stock.Close();
    data::BaseFObj clients;
    ASSERT_TRUE(clients.Open(data::clients::kFile));
    // The codes are out of order on purpose of the check on new codes: a new client is expected to
    // get 13, one above the 12 in the last row, and not 41, one above the largest.
    data::testing::append_rows(clients, {{"40", "ФИРМА ЕДНО"_cp}, {"12", "ФИРМА ДВЕ"_cp}});
    clients.Close();
    start();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to drive
    // the editor after a start that left an error code.
    ASSERT_EQ(data::LastErrorCode, 0);
    // Screen mode 2 is the administrator's role here; tests that need another role set 1 for the
    // cashier or 3 for a role that may not show entry keys. The flag on the next line gives the
    // editor its write permission: with 0 it accepts input and stores nothing.
    data::CurrentDocument.ScreenMode = 2;
    admin::LineEditorExternalCall = 1;
  }

  // The record of table whose column col holds value (trimmed), 0 when none.
  static int32_t row_of(const std::string& table, int32_t col, const std::string& value) {
    int32_t row = 0;
    std::string text;
    data::LookupCellAny(value, table, col, 1, row, text);
    return row;
  }

  // Some tables live on the virtual disk and the others in files, and each kind has its own read
  // call, so the helper asks first where the table is. The result is trimmed: a price kept as "
  // 1.20" compares equal to "1.20", and padding in a column goes unnoticed by the tests.
  static std::string cell(const std::string& table, int32_t row, int32_t col) {
    std::string text;
    if (data::TableOnVDisk(table)) {
      data::VDiskGetCell(table, row, col, text);
    } else {
      data::GetTableCell(table, row, col, text);
    }
    return data::TrimStr(text);
  }

  // Runs the editor on the table at (row, col): each action acts on one
  // showing of the form and must close it; a refusal between two showings is
  // the message given.
  bool run(const std::string& table, int32_t kind, int32_t mode, int32_t row, int32_t col,
           const std::vector<Action>& actions, const std::vector<std::string>& refusals = {},
           int32_t* changed_out = nullptr) {
    // EditFileLine takes no table name and no position. It works on the browser's current table
    // and the grid's current cell, so these globals must be set before the call. They keep their
    // values afterwards, and one test reads CurrentRow to see where a new record put the cursor.
    data::BrowserTableName = table;
    GridViewState.CurrentRow = row;
    GridViewState.CurrentColumn = col;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // The whole script is queued before the editor starts, because EditFileLine returns only
      // when the session is over. Two actions with one refusal queue form, message, form. The
      // action is copied into the lambda, and the cast relies on the class name given to
      // expect_form.
      headless::expect_form("TEditLForm", [action = actions[i]](platform::ui::Form& f) {
        action(static_cast<TEditLForm&>(f));
      });
      // There may be fewer refusals than actions. A showing with no entry at its index expects no
      // message, which covers the case where the form simply comes back without one.
      if (i < refusals.size()) headless::expect_message(kRefusal + refusals[i]);
    }
    // Both start with values the editor must overwrite: the text has to come back empty, and
    // changed has to become 0 or 1. A -1 that reaches a test means the editor never set it.
    std::string text = "x";
    int32_t changed = -1;
    const bool accepted = admin::EditFileLine(text, kind, mode, changed);
    // Checks that the queued forms and messages were all used up. Without it an editor that closed
    // too early, or left out a refusal, could still return the expected result.
    headless::verify_script_done();
    EXPECT_TRUE(text.empty());
    if (changed_out) *changed_out = changed;
    return accepted;
  }

  // Acts as a user who fills the single field and presses the store button. The text is captured
  // by value because the action runs later, inside run(), when the caller's argument may be gone.
  static Action type_and_store(const std::string& text) {
    return [text](TEditLForm& f) {
      f.Edit1->SetText(text);
      headless::click(*f.OkBtn);
    };
  }
  static Action store() {
    return [](TEditLForm& f) { headless::click(*f.OkBtn); };
  }
  // Ends a session without storing, so run() returns false. It is also the usual last action after
  // an expected refusal, since the form is then shown again and something has to close it.
  static Action cancel() {
    return [](TEditLForm& f) { headless::click(*f.CancelBtn); };
  }

  // Added to the data set by SetUp; the tests look this operator up under code 7, with device code
  // 1 and an entry key of his own.
  TestOperator cashier_;
};

// One cell edit: the row found by a value in a column, the text typed, and
// either the refusal or the text stored.
struct CellCase {
  const char* table;
  // The editor's number for the kind of table, passed on to EditFileLine. It has to agree with the
  // table: in this test 1 goes with the payment kinds, 4 with operators, 9 with stock, 10 with
  // clients, 11 with entry keys, 14 with device settings and 16 with operator settings.
  int32_t kind;
  int32_t key_col;
  const char* key;
  int32_t col;
  // Handed to the field as it stands, without conversion to cp1251, so it has to be plain ASCII.
  // The key, the refusal and the stored text do go through cp().
  const char* typed;
  const char* refusal;  // "" when accepted
  // Looked at only when the refusal is empty. A leading "#" marks an entry key: the digits after
  // it are hashed first and the hash is compared with the cell.
  const char* stored;
};

TEST_F(RecordEditorTest, CellEditsAreCheckedPerTableAndStored) {
  namespace payments = data::payment_kinds;
  namespace operators = data::operators;
  namespace stock = data::stock;
  namespace keys = data::cash_operators;
  namespace operator_settings = data::operator_settings;
  namespace device_settings = data::device_settings;
  namespace clients = data::clients;
  // The cases run in order on the same tables, and each finds what the earlier ones stored. Item
  // 000016 still holds its barcode when 000017 is refused it, then stores the same digits again as
  // its own, and only then is emptied. Payment kind P has a limit of 9999.99 that N does not
  // share: 10000 is refused for one and stored for the other.
  const CellCase cases[] = {
      {payments::kFile, 1, payments::kCode, "P", payments::kMaximum, "10000", "Максимум 9999.99", ""},
      {payments::kFile, 1, payments::kCode, "N", payments::kMaximum, "10000", "", "10000"},
      {payments::kFile, 1, payments::kCode, "P", payments::kMaximum, "0.5", "Минимум 1", ""},
      {payments::kFile, 1, payments::kCode, "P", payments::kMaximum, "abc", "Трябва да е цяло число 1..9999.99", ""},
      {payments::kFile, 1, payments::kCode, "P", payments::kMaximum, "500", "", "500"},
      {operators::kFile, 4, operators::kCode, "7", operators::kDeviceCode, "31", "Трябва да е число 0..30", ""},
      {operators::kFile, 4, operators::kCode, "7", operators::kDeviceCode, " 12 ", "", "12"},
      {operators::kFile, 4, operators::kCode, "7", operators::kDevicePassword, "12345", "Трябва да е до 4 символа", ""},
      {operators::kFile, 4, operators::kCode, "7", operators::kDevicePassword, "12a", "Трябва да е число", ""},
      {stock::kFile, 9, stock::kCode, "000016", stock::kPrice, "5.0", "", "5.00"},
      {stock::kFile, 9, stock::kCode, "000017", stock::kBarcode, "3800000000010",
       "Вече има стока с такъв баркод\r\n 3800000000010", ""},
      {stock::kFile, 9, stock::kCode, "000016", stock::kBarcode, "3800000000010", "", "3800000000010"},
      {stock::kFile, 9, stock::kCode, "000016", stock::kBarcode, "", "", ""},
      {clients::kFile, 10, clients::kCode, "40", clients::kBulstat, "abc12345", "ЕИК трябва да е само цифри", ""},
      {clients::kFile, 10, clients::kCode, "40", clients::kBulstat, "1213961A3", "ЕИК трябва да е само цифри", ""},
      {clients::kFile, 10, clients::kCode, "40", clients::kBulstat, "121396123", "", "121396123"},
      {clients::kFile, 10, clients::kCode, "40", clients::kPersonalId, "29141777A5", "ЕГН трябва да е само цифри", ""},
      {clients::kFile, 10, clients::kCode, "40", clients::kPersonalId, "2914177765", "", "2914177765"},
      {keys::kFile, 11, keys::kCode, "7", keys::kKeyHash, "0", "Трябва да е цяло число до 15 цифри", ""},
      {keys::kFile, 11, keys::kCode, "7", keys::kKeyHash, "12a", "Трябва да е цяло число до 15 цифри", ""},
      {keys::kFile, 11, keys::kCode, "7", keys::kKeyHash, "246", "тази парола вече е заета, въведете друга", ""},
      {keys::kFile, 11, keys::kCode, "7", keys::kKeyHash, "123456789012", "", "#123456789012"},
      {operator_settings::kFile, 16, operator_settings::kName, "Разрешени отстъпки", operator_settings::kValue, "2",
       "Трябва да е 0 или 1", ""},
      {operator_settings::kFile, 16, operator_settings::kName, "Разрешени отстъпки", operator_settings::kValue, "0", "",
       "0"},
      {device_settings::kFile, 14, device_settings::kName, "FPCommRate", device_settings::kValue, "100",
       "Трябва да е число 9600..115200", ""},
      {device_settings::kFile, 14, device_settings::kName, "FPCommRate", device_settings::kValue, "9600", "", "9600"},
      {device_settings::kFile, 14, device_settings::kName, "FP_IP_Address", device_settings::kValue, "1.2.3.256",
       "Трябва да е IP адрес", ""},
      {device_settings::kFile, 14, device_settings::kName, "FP_IP_Address", device_settings::kValue, "10.0.0.7", "",
       "10.0.0.7"},
      {device_settings::kFile, 14, device_settings::kName, "COM-PORT", device_settings::kValue, " ",
       "Не може да е празно поле", ""},
      {device_settings::kFile, 14, device_settings::kName, "PRINTER_PRESENT", device_settings::kValue, "2",
       "Трябва да е 0 или 1", ""},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.typed);
    const int32_t row = row_of(c.table, c.key_col, cp(c.key));
    // Records start at row 3 of a table, so a row of 1 or 2 would mean the key matched something
    // above the records, and 0 that it was not found.
    ASSERT_GT(row, 2);
    const std::string before = cell(c.table, row, c.col);
    const std::string refusal = cp(c.refusal);
    int32_t changed = -1;
    bool accepted = false;
    if (refusal.empty()) {
      accepted = run(c.table, c.kind, 1, row, c.col, {type_and_store(c.typed)}, {}, &changed);
    } else {
      // After the refusal the form is shown a second time, and cancel() closes it. The session
      // then counts as not accepted, and the cell must still hold the text read into before.
      accepted = run(c.table, c.kind, 1, row, c.col, {type_and_store(c.typed), cancel()}, {refusal}, &changed);
    }
    EXPECT_EQ(accepted, refusal.empty());
    std::string stored = c.stored;
    if (stored.starts_with("#")) stored = data::HashEntryKey(stored.substr(1));
    EXPECT_EQ(cell(c.table, row, c.col), refusal.empty() ? cp(stored.c_str()) : before);
    // Accepted input counts as a change only if the cell now reads differently. Typing
    // 3800000000010 over the same barcode is accepted with changed 0, while emptying that cell
    // afterwards gives 1. A refused and cancelled edit gives 0.
    EXPECT_EQ(changed, refusal.empty() && before != cell(c.table, row, c.col) ? 1 : 0);
  }
}

// Return in the field stores what was typed, as "Запис" does.
TEST_F(RecordEditorTest, ReturnInTheFieldStoresTheCell) {
  const int32_t row = row_of(data::stock::kFile, data::stock::kCode, "000016");
  // The action never presses the store button, so the key alone has to close the form, make the
  // result true and put 7.25 into the cell.
  EXPECT_TRUE(run(data::stock::kFile, 9, 1, row, data::stock::kPrice, {[](TEditLForm& f) {
                    f.Edit1->SetText("7.25");
                    headless::press_key(*f.Edit1, platform::ui::VK_RETURN);
                  }}));
  EXPECT_EQ(cell(data::stock::kFile, row, data::stock::kPrice), "7.25");
}

// The comparison that decides on a change is neither purely textual nor purely numeric. An empty
// cell and "0" count as the same, so the cell is left empty and not filled with "0"; "1" and "01"
// count as different, although both are the number one.
TEST_F(RecordEditorTest, EmptyCellToZeroIsNoChangeAndOneToZeroOneIsOne) {
  const int32_t row = row_of(data::operator_settings::kFile, data::operator_settings::kName, "Разрешени отстъпки"_cp);
  // The starting value is written straight to the virtual disk, past the editor and its checks, so
  // the test does not depend on what the data set holds in this cell.
  ASSERT_TRUE(data::VDiskSetCell(data::operator_settings::kFile, row, data::operator_settings::kValue, ""));
  int32_t changed = -1;
  EXPECT_TRUE(run(data::operator_settings::kFile, 16, 1, row, data::operator_settings::kValue, {type_and_store("0")},
                  {}, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(cell(data::operator_settings::kFile, row, data::operator_settings::kValue), "");
  const int32_t site = row_of(data::trading_sites::kFile, data::trading_sites::kCode, "0003");
  ASSERT_TRUE(data::VDiskSetCell(data::trading_sites::kFile, site, data::trading_sites::kAddress, "1"));
  EXPECT_TRUE(
      run(data::trading_sites::kFile, 2, 1, site, data::trading_sites::kAddress, {type_and_store("01")}, {}, &changed));
  EXPECT_EQ(changed, 1);
}

TEST_F(RecordEditorTest, WithoutWritePermissionNothingIsStored) {
  // Takes the write permission away while the role stays the administrator's. The editor still
  // checks the input and returns true, so a caller learns from changed, and not from the result,
  // that nothing was written.
  admin::LineEditorExternalCall = 0;
  const int32_t row = row_of(data::payment_kinds::kFile, data::payment_kinds::kCode, "P");
  const std::string before = cell(data::payment_kinds::kFile, row, data::payment_kinds::kMaximum);
  int32_t changed = -1;
  EXPECT_TRUE(
      run(data::payment_kinds::kFile, 1, 1, row, data::payment_kinds::kMaximum, {type_and_store("777")}, {}, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(cell(data::payment_kinds::kFile, row, data::payment_kinds::kMaximum), before);
  // A new record is checked and accepted, but not added.
  EXPECT_TRUE(run(data::trading_sites::kFile, 2, 2, 3, 1, {type_and_store("НОВ"_cp)}, {}, &changed));
  EXPECT_EQ(changed, 0);
  // 0002 is the code the new site would have been given, as the test of new sites shows, so its
  // absence proves that no record was added.
  EXPECT_EQ(row_of(data::trading_sites::kFile, data::trading_sites::kCode, "0002"), 0);
}

TEST_F(RecordEditorTest, ClosingTheWindowAfterARefusalEndsTheEdit) {
  const int32_t row = row_of(data::payment_kinds::kFile, data::payment_kinds::kCode, "P");
  // The first showing refuses "abc" and comes back; the second is closed by its window and not by
  // a button. That has to end the session like a cancel, with a false result, and not show the
  // form again.
  EXPECT_FALSE(run(data::payment_kinds::kFile, 1, 1, row, data::payment_kinds::kMaximum,
                   {type_and_store("abc"), [](TEditLForm& f) { headless::close_window(f); }},
                   {"Трябва да е цяло число 1..9999.99"_cp}));
}

TEST_F(RecordEditorTest, EntryKeyIsNeverShownAndStaysHiddenForARoleThatMayNotEdit) {
  const int32_t row = row_of(data::cash_operators::kFile, data::cash_operators::kCode, "7");
  bool checked_before = false, checked_after = false;
  std::string shown;
  // In this role the click on the box must bring a message and leave the box checked and the
  // asterisks on. The field is empty on opening even though a hash is stored for operator 7.
  data::CurrentDocument.ScreenMode = 3;
  EXPECT_FALSE(run(data::cash_operators::kFile, 11, 1, row, data::cash_operators::kKeyHash, {[&](TEditLForm& f) {
                     shown = f.Edit1->Text();
                     checked_before = f.CheckBox1->Checked() && f.Edit1->PasswordChar == '*';
                     // The expectation is queued before the click because the message comes up
                     // while the click is being handled. It is a message of its own, without the
                     // common prefix of the refusals, so it cannot be listed in run()'s last
                     // argument.
                     headless::expect_message("Не става - правото на тази роля не е достатъчно"_cp);
                     headless::click(*f.CheckBox1);
                     checked_after = f.CheckBox1->Checked() && f.Edit1->PasswordChar == '*';
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_EQ(shown, "");
  EXPECT_TRUE(checked_before);
  EXPECT_TRUE(checked_after);
  // An administrator may show what is typed.
  data::CurrentDocument.ScreenMode = 2;
  EXPECT_FALSE(run(data::cash_operators::kFile, 11, 1, row, data::cash_operators::kKeyHash, {[&](TEditLForm& f) {
                     f.Edit1->SetText("55");
                     headless::click(*f.CheckBox1);
                     checked_after = f.CheckBox1->Checked();
                     // The text is taken only if the mask is off. An expected "55" therefore
                     // checks two things at once: the typed key is intact, and it is shown as
                     // plain characters.
                     shown = f.Edit1->PasswordChar == 0 ? f.Edit1->Text() : "";
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_FALSE(checked_after);
  EXPECT_EQ(shown, "55");
}

TEST_F(RecordEditorTest, EntryKeyIsRefusedWithoutTheSaltFile) {
  const int32_t row = row_of(data::cash_operators::kFile, data::cash_operators::kCode, "7");
  const std::string before = cell(data::cash_operators::kFile, row, data::cash_operators::kKeyHash);
  // The file is removed first and the salt reset after it; a salt kept in memory from earlier
  // could otherwise still serve to hash the new key. The second reset, at the end, keeps the state
  // of this test from reaching the next one in the same process.
  ASSERT_EQ(std::remove(data::kEntryKeySaltFile.c_str()), 0);
  data::ResetEntryKeySalt();
  EXPECT_FALSE(run(data::cash_operators::kFile, 11, 1, row, data::cash_operators::kKeyHash,
                   {type_and_store("55"), cancel()}, {"липсва файлът ENTRYKEY.SLT"_cp}));
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kKeyHash), before);
  data::ResetEntryKeySalt();
}

// The numbering access word's row shows neither the word nor its hash: the
// field starts empty and shows asterisks for what is typed. The other
// settings show their values as they are.
TEST_F(RecordEditorTest, TheNumberingWordIsNeverShown) {
  using data::general_settings::kFile;
  // The key is held in cp1251, as the settings table has it, and is turned back to UTF-8 only for
  // the trace text. The second case is the counterpart: an ordinary setting in the same table and
  // column must open with its value and no mask.
  struct Case {
    std::string key;
    bool hidden;
  };
  for (const Case& c : {Case{data::kNumberingWordKey, true}, Case{"каса номер"_cp, false}}) {
    SCOPED_TRACE(platform::cp1251_to_utf8(c.key));
    const int32_t row = row_of(kFile, data::general_settings::kName, c.key);
    ASSERT_GT(row, 0);
    const std::string value = cell(kFile, row, data::general_settings::kValue);
    // The hidden case expects an empty field. With an empty cell that would hold for any editor,
    // so the stored value has to be there for the check to mean something.
    ASSERT_FALSE(value.empty());
    // Neither "?" is a result the test accepts, so an action that never ran cannot pass for an
    // empty field or a missing mask.
    std::string shown = "?";
    char mask = '?';
    EXPECT_FALSE(run(kFile, 5, 1, row, data::general_settings::kValue, {[&](TEditLForm& f) {
                       shown = data::TrimStr(f.Edit1->Text());
                       mask = f.Edit1->PasswordChar;
                       headless::click(*f.CancelBtn);
                     }}));
    EXPECT_EQ(shown, c.hidden ? "" : value);
    EXPECT_EQ(mask, c.hidden ? '*' : '\0');
    EXPECT_EQ(cell(kFile, row, data::general_settings::kValue), value);
  }
}

TEST_F(RecordEditorTest, ConnectionTypeOpensWithItsStoredValue) {
  const int32_t row =
      row_of(data::device_settings::kFile, data::device_settings::kName, "CONNECTION_TYPE-SERIAL/TCPIP");
  // TCPIP is not the first entry of the list; entry 0 is SERIAL, as the second half shows. A form
  // that merely opened on its first entry would be caught here. Storing the value it opened with
  // is accepted but counts as no change.
  ASSERT_TRUE(data::VDiskSetCell(data::device_settings::kFile, row, data::device_settings::kValue, "TCPIP"));
  std::string chosen;
  int32_t changed = -1;
  EXPECT_TRUE(run(data::device_settings::kFile, 14, 1, row, data::device_settings::kValue, {[&](TEditLForm& f) {
                    chosen = f.Combo1->Text();
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(chosen, "TCPIP");
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(run(data::device_settings::kFile, 14, 1, row, data::device_settings::kValue, {[&](TEditLForm& f) {
                    headless::choose(*f.Combo1, 0);
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(cell(data::device_settings::kFile, row, data::device_settings::kValue), "SERIAL");
}

TEST_F(RecordEditorTest, PrinterModelIsChosenFromTheListWithItsProtocol) {
  const int32_t row = row_of(data::device_settings::kFile, data::device_settings::kName, "PRINTER_MODEL");
  std::string chosen, protocol;
  EXPECT_TRUE(run(data::device_settings::kFile, 14, 1, row, data::device_settings::kValue, {[&](TEditLForm& f) {
                    chosen = f.Combo1->Text();
                    // The entry is found by its text, so its place in the list does not matter.
                    // The protocol label is read after the choice because it follows the chosen
                    // model. If no entry matched, the old model would be stored and the last
                    // comparison would fail.
                    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
                      if (f.Combo1->Items[i] == "DATECS FP-650") headless::choose(*f.Combo1, i);
                    protocol = f.Label3->Caption;
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(chosen, data::PrinterModel);
  EXPECT_EQ(protocol, "1 (DATECS FP-2000)");
  EXPECT_EQ(cell(data::device_settings::kFile, row, data::device_settings::kValue), "DATECS FP-650");
}

TEST_F(RecordEditorTest, SeparatorChoiceStaysInForceOnlyForARoleThatMayEdit) {
  const int32_t row =
      row_of(data::general_settings::kFile, data::general_settings::kName, "CSV разделителен символ"_cp);
  // The entries begin with the separator and are matched by that beginning only; what ends up in
  // the cell is the bare ";".
  auto choose_semicolon = [](TEditLForm& f) {
    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
      if (f.Combo1->Items[i].starts_with(";")) headless::choose(*f.Combo1, i);
    headless::click(*f.OkBtn);
  };
  // Without write permission the choice is accepted, yet the flag, the session's separator and the
  // cell all keep their old state. With permission, further down, the same choice reaches the
  // flag, the session's separator, the setting in memory and the cell.
  admin::LineEditorExternalCall = 0;
  EXPECT_TRUE(run(data::general_settings::kFile, 5, 1, row, data::general_settings::kValue, {choose_semicolon}));
  EXPECT_EQ(admin::SeparatorChangedFlag, 0);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, "#9");
  EXPECT_EQ(cell(data::general_settings::kFile, row, data::general_settings::kValue), "#9");
  admin::LineEditorExternalCall = 1;
  int32_t changed = -1;
  EXPECT_TRUE(
      run(data::general_settings::kFile, 5, 1, row, data::general_settings::kValue, {choose_semicolon}, {}, &changed));
  EXPECT_EQ(admin::SeparatorChangedFlag, 1);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, ";");
  EXPECT_EQ(data::CsvSeparator, ";");
  EXPECT_EQ(cell(data::general_settings::kFile, row, data::general_settings::kValue), ";");
  EXPECT_EQ(changed, 1);
  // The value already in force stores nothing: the editor comes back.
  data::LoadSettings();
  // No message is expected between the two actions. Storing the value already in force shows the
  // form again without a word, and the cancel is what ends the session, hence the false result.
  EXPECT_FALSE(run(data::general_settings::kFile, 5, 1, row, data::general_settings::kValue, {store(), cancel()}));
  // This global outlives the test, and the tax group test expects "#9" in it.
  mainwindow::SessionCsvSeparator = "#9";
}

// The tax group and the separator are rows of the same table, edited through the same list field.
// A group stored here must reach DefaultTaxGroup without a reload of the settings and must not set
// the flag or the value that belong to the separator.
TEST_F(RecordEditorTest, TaxGroupChangeIsInForceAtOnceAndLeavesTheSeparatorAlone) {
  const int32_t row = row_of(data::general_settings::kFile, data::general_settings::kName, "данъчна група /А..З/"_cp);
  int32_t changed = -1;
  EXPECT_TRUE(run(data::general_settings::kFile, 5, 1, row, data::general_settings::kValue, {[](TEditLForm& f) {
                    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
                      if (f.Combo1->Items[i].starts_with("А"_cp)) headless::choose(*f.Combo1, i);
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(data::DefaultTaxGroup, "А"_cp);
  EXPECT_EQ(cell(data::general_settings::kFile, row, data::general_settings::kValue), "А"_cp);
  EXPECT_EQ(admin::SeparatorChangedFlag, 0);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, "#9");
}

TEST_F(RecordEditorTest, DeviceButtonFillsTheWorkplaceNumbersOrSaysWhyNot) {
  std::string answer = "DT000777 02000777";
  bool ok = true;
  const auto installed = mainwindow::LineEditorLookupHook;
  // Stands in for the device. The hook reports success through its first argument and puts the
  // answer into the second: on success two words, which go to the serial and memory fields in that
  // order, and on failure the reason to show.
  mainwindow::LineEditorLookupHook = [&](bool& answered, std::string& text) {
    answered = ok;
    text = answer;
  };
  std::string serial, memory;
  auto press = [&](TEditLForm& f) {
    headless::click(*f.HelpBtn);
    serial = f.Edit1->Text();
    memory = f.Edit2->Text();
    headless::click(*f.CancelBtn);
  };
  EXPECT_FALSE(run(data::workplaces::kFile, 7, 2, 3, 1, {press}));
  EXPECT_EQ(serial, "DT000777");
  EXPECT_EQ(memory, "02000777");
  ok = false;
  answer = "Принтерът не отговаря"_cp;
  EXPECT_FALSE(run(data::workplaces::kFile, 7, 2, 3, 1, {[&](TEditLForm& f) {
                     // Queued before the button is pressed, since the message appears during the
                     // click. It is the hook's text alone, without the prefix of the refusals, and
                     // the serial field stays empty.
                     headless::expect_message(answer);
                     press(f);
                   }}));
  EXPECT_EQ(serial, "");
  // The replacement refers to local variables of this test, so it must not stay installed once
  // they are gone.
  mainwindow::LineEditorLookupHook = installed;
}

TEST_F(RecordEditorTest, StockPriceCellNeedsTwoCharactersBeforeItCanBeStored) {
  const int32_t row = row_of(data::stock::kFile, data::stock::kCode, "000016");
  // Both flags start as the opposite of what is expected, so an action that never ran fails the
  // test. The rule counts characters and not value: "5" keeps the button disabled, while "05", the
  // same price, enables it.
  bool one_char = true, two_chars = false;
  EXPECT_FALSE(run(data::stock::kFile, 9, 1, row, data::stock::kPrice, {[&](TEditLForm& f) {
                     f.Edit1->SetText("5");
                     one_char = f.OkBtn->Enabled;
                     f.Edit1->SetText("05");
                     two_chars = f.OkBtn->Enabled;
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_FALSE(one_char);
  EXPECT_TRUE(two_chars);
}

// A price is checked alike in its cell and in the stock form (the price change
// of an item): a text longer than the cell is refused whole, never cut, and so
// is a price the sale would not take.
TEST_F(RecordEditorTest, StockPriceIsCheckedAlikeInItsCellAndInTheForm) {
  struct Case {
    const char* typed;
    const char* refusal;  // "" when stored
    bool in_form;         // the form takes only a price above 0 before "Запис"
  };
  // The length is judged before the value. "00000000012.50" is worth only 12.50 but has 14
  // characters, so it is refused as too long; "50000" and "9999.999" fit into 10 characters and
  // are refused as too large. 9999.99 is the largest price that passes, and it is stored exactly
  // as typed.
  const Case cases[] = {
      {"99999999999.99", "Трябва да е до 10 символа", true},
      {"00000000012.50", "Трябва да е до 10 символа", true},
      {"50000", "Твърде голямо число", true},
      {"9999.999", "Твърде голямо число", true},
      {"abc", "Трябва да е число", false},
      {"-1", "Цената не може да е отрицателна", false},
      {"9999.99", "", true},
  };
  // The cell and the form are tried on two different items, so a price stored through one cannot
  // be mistaken for the result of the other.
  const int32_t cell_row = row_of(data::stock::kFile, data::stock::kCode, "000016");
  const int32_t form_row = row_of(data::stock::kFile, data::stock::kCode, "000017");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string refusal = cp(c.refusal);
    const bool stored = refusal.empty();
    const std::string before = cell(data::stock::kFile, cell_row, data::stock::kPrice);
    EXPECT_EQ(run(data::stock::kFile, 9, 1, cell_row, data::stock::kPrice,
                  stored ? std::vector<Action>{type_and_store(c.typed)}
                         : std::vector<Action>{type_and_store(c.typed), cancel()},
                  stored ? std::vector<std::string>{} : std::vector<std::string>{refusal}),
              stored);
    EXPECT_EQ(cell(data::stock::kFile, cell_row, data::stock::kPrice), stored ? c.typed : before);
    if (!c.in_form) continue;
    const std::string form_before = cell(data::stock::kFile, form_row, data::stock::kPrice);
    const Action price = [&c](TEditLForm& f) {
      f.Edit2->SetText(c.typed);
      headless::click(*f.OkBtn);
    };
    // Mode 2 with column -1 opens the stock form on the existing item in that row, for a change of
    // price. With column 1, as in the tests of new items, the same mode starts a new record.
    EXPECT_EQ(run(data::stock::kFile, 9, 2, form_row, -1,
                  stored ? std::vector<Action>{price} : std::vector<Action>{price, cancel()},
                  stored ? std::vector<std::string>{} : std::vector<std::string>{refusal}),
              stored);
    EXPECT_EQ(cell(data::stock::kFile, form_row, data::stock::kPrice), stored ? c.typed : form_before);
  }
}

TEST_F(RecordEditorTest, NewStockItemsAreCheckedAndStored) {
  // Returns an action that fills name, price and barcode and presses the store button. The values
  // are copied into it, because the strings passed in are gone by the time run() plays the action.
  auto fill = [](const std::string& name, const std::string& price, const std::string& barcode) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText(price);
      f.Edit3->SetText(barcode);
      headless::click(*f.OkBtn);
    };
  };
  std::string head;
  // Wraps another action to note the caption first. The caption has to be read while the form is
  // showing, and the wrapped action closes it.
  auto head_of = [&](Action then) {
    return [&head, then](TEditLForm& f) {
      head = f.HeadLabel->Caption;
      then(f);
    };
  };
  // A name contained in an existing one, then a barcode another item holds.
  EXPECT_FALSE(run(data::stock::kFile, 9, 2, 3, 1,
                   {head_of(fill("ХЛЯБ"_cp, "1.5", "")), fill("МЛЯКО"_cp, "1.5", "3800000000010"), cancel()},
                   {"Вече има стока с такова име"_cp + "\r\n 000016 " + stock_name("ХЛЯБ БЯЛ"_cp, "Я"_cp, "БР"_cp),
                    "Вече има стока с такъв баркод\r\n 3800000000010"_cp}));
  EXPECT_EQ(head, "Добави нова стока (код 000018)"_cp);
  // The name is typed in small letters and stored in capitals, and 2.5 is stored as 2.50. No group
  // or unit is chosen: the group stays blank and the unit is "БР".
  EXPECT_TRUE(run(data::stock::kFile, 9, 2, 3, 1, {fill("мляко"_cp, "2.5", "3800000000027")}));
  const auto rows = disk_rows(data::stock::kFile);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"000018", data::TrimStr(stock_name("МЛЯКО"_cp, "", "БР"_cp)),
                                               "2.50", "3800000000027", "1", today(), "", ""}));
  // The cursor moves to the new record. Two rows come before the first record, so the last of n
  // records is at row n + 2.
  EXPECT_EQ(GridViewState.CurrentRow, static_cast<int32_t>(rows.size()) + 2);
}

TEST_F(RecordEditorTest, CashierWithoutNewStockPermissionIsRefused) {
  // Mode 1 is the cashier, and the flag below takes away the right to add items. The form opens
  // all the same, with the ban written in its caption and in the warning colour; the refusal comes
  // only on storing.
  data::CurrentDocument.ScreenMode = 1;
  data::AllowNewStock = 0;
  const std::size_t rows = disk_rows(data::stock::kFile).size();
  std::string head;
  platform::ui::TColor color = 0;
  EXPECT_FALSE(run(data::stock::kFile, 9, 2, 3, 1,
                   {[&](TEditLForm& f) {
                      head = f.HeadLabel->Caption;
                      color = f.HeadLabel->Font.Color;
                      f.Edit1->SetText("МЛЯКО"_cp);
                      f.Edit2->SetText("2.5");
                      headless::click(*f.OkBtn);
                    },
                    cancel()},
                   {"Няма разрешение за добавяне на стокови позиции"_cp}));
  EXPECT_EQ(head, "Добави нова стока (код 000018) /забранен запис/"_cp);
  EXPECT_EQ(color, admin::kForbiddenColor);
  EXPECT_EQ(disk_rows(data::stock::kFile).size(), rows);
  // The permission is global and would otherwise stay withdrawn for whatever runs next in the
  // process.
  data::AllowNewStock = 1;
}

TEST_F(RecordEditorTest, PriceChangeOfAnExistingItemKeepsTheRestOfTheRecord) {
  data::CurrentDocument.ScreenMode = 1;
  data::AllowNewStock = 0;  // a price change is no new item
  const int32_t row = row_of(data::stock::kFile, data::stock::kCode, "000017");
  bool name_read_only = false, focused = false;
  EXPECT_TRUE(run(data::stock::kFile, 9, 2, row, -1, {[&](TEditLForm& f) {
                    // For an existing item the name, the group and the unit are locked and the
                    // cursor waits in the price field. Price and barcode remain open to change.
                    name_read_only = f.Edit1->ReadOnly && !f.Combo1->Enabled && !f.Combo2->Enabled;
                    focused = f.Edit2->Focused();
                    f.Edit2->SetText("3.4");
                    f.Edit3->SetText("3800000000027");
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_TRUE(name_read_only);
  EXPECT_TRUE(focused);
  const auto rows = disk_rows(data::stock::kFile);
  ASSERT_FALSE(rows.empty());
  // The first date, 02.01.2026, stays as it was, and today goes into the column after it. Name,
  // group, unit and active mark are untouched.
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"000017", data::TrimStr(stock_name("СОЛ"_cp, "Z", "КГ"_cp)), "3.40",
                                               "3800000000027", "1", "02.01.2026", today(), ""}));
  // Its own barcode is no duplicate; another item's is.
  EXPECT_TRUE(run(data::stock::kFile, 9, 2, row, -1, {store()}));
  // The duplicate check leaves out the record being edited, which is why storing 000017 again was
  // accepted. The same barcode typed for 000016 now collides with the one 000017 has just
  // received.
  const int32_t other = row_of(data::stock::kFile, data::stock::kCode, "000016");
  EXPECT_FALSE(run(data::stock::kFile, 9, 2, other, -1,
                   {[](TEditLForm& f) {
                      f.Edit3->SetText("3800000000027");
                      headless::click(*f.OkBtn);
                    },
                    cancel()},
                   {"Вече има стока с такъв баркод\r\n 3800000000027"_cp}));
  data::AllowNewStock = 1;
}

TEST_F(RecordEditorTest, NewOperatorTakesTheFirstFreeCodeAndTheDeviceDefaults) {
  // The label offers the device codes a new cashier is given: 1 .. 8 on
  // every family. The field proposes the family's default while it is free:
  // operators 7 and 8 hold 1 and 2, so the FP-2000's default gives way to the
  // first free code (the check would refuse it when stored).
  struct Case {
    const char* family;
    const char* label;
    const char* code;
    const char* password;
    int32_t password_length;
  };
  // In each case the caption promises code 102, because a cancelled form adds nothing and uses up
  // no code. The label still names the family's default in brackets when the field proposes
  // another: [1] with 3 in the field for the FP-2000. For DAISY the code and password fields open
  // empty.
  const Case cases[] = {{"DATECS FP-2000", "Код в принтера [1] 1..8:", "3", "0", 5},
                        {"DATECS DP-150", "Код в принтера [0003] 1..8:", "0003", "8679", 4},
                        {"DAISY", "Код в принтера [1] 1..8:", "", "", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    std::string head, label, code, password;
    int32_t length = 0;
    EXPECT_FALSE(run(data::operators::kFile, 4, 2, 3, 1, {[&](TEditLForm& f) {
                       head = f.HeadLabel->Caption;
                       label = f.Label2->Caption;
                       code = f.Edit2->Text();
                       password = f.Edit3->Text();
                       length = f.Edit3->MaxLength;
                       headless::click(*f.CancelBtn);
                     }}));
    EXPECT_EQ(head, "Добави ново име и роля (код 102)"_cp);
    EXPECT_EQ(label, cp(c.label));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(length, c.password_length);
  }
  // Device code 12 is refused for a new cashier, 3 is stored zero-padded.
  data::PrinterFamily = "DATECS DP-150";
  // Leaves the password field alone, so the record receives the one the form proposed for this
  // family.
  auto cashier = [](const std::string& name, const std::string& code) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText(code);
      headless::click(*f.OkBtn);
    };
  };
  // The form is stricter than the cell: it refuses 12, being outside 1..8, while the edit of an
  // existing operator's cell accepts it within 0..30. On the second try the name is stored trimmed
  // and in capitals, and the code 3 as 0003.
  EXPECT_TRUE(run(data::operators::kFile, 4, 2, 3, 1, {cashier(" касиер "_cp, "12"), cashier(" касиер "_cp, "3")},
                  {"лош принтерски код оператор"_cp}));
  const int32_t row = row_of(data::operators::kFile, data::operators::kCode, "102");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kName), "КАСИЕР"_cp);
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kDeviceCode), "0003");
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kDevicePassword), "8679");
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kActive), "1");
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kActivated), today());
  EXPECT_EQ(cell(data::operators::kFile, row, data::operators::kRole), "1");
  // A role other than the cashier's hides and empties the device fields.
  bool hidden = false;
  EXPECT_FALSE(run(data::operators::kFile, 4, 2, 3, 1, {[&](TEditLForm& f) {
                     headless::choose(*f.Combo1, 1);
                     hidden = !f.Edit2->Visible && !f.Edit3->Visible && f.Edit2->Text().empty();
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_TRUE(hidden);
  // The loop and the second half change the family for the whole process; this puts back the one
  // the other tests count on.
  data::PrinterFamily = "DATECS FP-2000";
}

// Two active operators never share an operator code in the device (their
// receipts would print the same one): neither an edited code nor a new
// cashier's may be one another active operator holds.
TEST_F(RecordEditorTest, DeviceOperatorCodeOfAnotherActiveOperatorIsRefused) {
  namespace operators = data::operators;
  // Operator 7, the cashier, holds code 1; an operator no longer active holds 5.
  append_row(operators::kFile, {{"9", "СТАР КАСИЕР"_cp, "0005", "0000", "0", "", "", "", "1"}});
  const std::string taken = "Този код в принтера вече е на оператор 7 ОПЕРАТОР 1"_cp;
  struct Case {
    const char* what;
    const char* edited;  // the operator whose code is edited
    const char* typed;
    bool refused;
  };
  // Codes are compared as numbers, so 0001 collides with 1. The order matters: operator 8 takes 5,
  // which only an inactive operator holds, and then gives it up for 2. That leaves 5 open for the
  // new cashier at the end of the test.
  const Case cases[] = {
      {"the cashier's code", "8", "1", true},
      {"the cashier's code in four digits", "8", "0001", true},
      {"its own code", "7", "1", false},
      {"the code of an inactive operator", "8", "5", false},
      {"a free code", "8", "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t row = row_of(operators::kFile, operators::kCode, c.edited);
    ASSERT_GT(row, 2);
    const std::string before = cell(operators::kFile, row, operators::kDeviceCode);
    EXPECT_EQ(run(operators::kFile, 4, 1, row, operators::kDeviceCode,
                  c.refused ? std::vector<Action>{type_and_store(c.typed), cancel()}
                            : std::vector<Action>{type_and_store(c.typed)},
                  c.refused ? std::vector<std::string>{taken} : std::vector<std::string>{}),
              !c.refused);
    // A cell keeps the code as it was typed, "5" and not "0005"; the new operator's form is the
    // one that pads it to four digits.
    EXPECT_EQ(cell(operators::kFile, row, operators::kDeviceCode), c.refused ? before : c.typed);
  }
  // Operator 8 now holds 2: a new cashier gets neither 1 nor 2.
  auto cashier = [](const std::string& code) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText("КАСИЕР"_cp);
      f.Edit2->SetText(code);
      headless::click(*f.OkBtn);
    };
  };
  // Three tries in one session: 1 belongs to operator 7, 2 to operator 8, and 5 is held only by
  // the inactive operator 9 and is accepted. Each refusal names the operator who has the code.
  EXPECT_TRUE(run(operators::kFile, 4, 2, 3, 1, {cashier("1"), cashier("2"), cashier("5")},
                  {taken, "Този код в принтера вече е на оператор 8 ОПЕРАТОР 2"_cp}));
  const int32_t added = row_of(operators::kFile, operators::kCode, "102");
  ASSERT_GT(added, 2);
  EXPECT_EQ(cell(operators::kFile, added, operators::kDeviceCode), "0005");
}

// The new operator's form: each label's line of text stands level with the
// line its field shows (the fields centre theirs), for fonts of any height;
// the device code and password start a third of the name's width right of it.
TEST_F(RecordEditorTest, NewOperatorFormLabelsStandLevelWithTheirFields) {
  for (int line : {16, 19, 26}) {
    SCOPED_TRACE("line height " + std::to_string(line));
    // Gives every font the same line height, so the expected middle of a label can be worked out
    // from one number.
    headless::set_line_height([line](const platform::ui::TFont&) { return line; });
    EXPECT_FALSE(run(data::operators::kFile, 4, 2, 3, 1, {[&](TEditLForm& f) {
                       const std::pair<platform::ui::Label*, platform::ui::Control*> pairs[] = {
                           {f.HintLabel1, f.Combo1}, {f.Label1, f.Edit1}, {f.Label2, f.Edit2}, {f.Label3, f.Edit3}};
                       for (const auto& [label, field] : pairs) {
                         SCOPED_TRACE(label->Caption);
                         // Twice the middles, so an odd difference of heights is not rounded away.
                         EXPECT_LE(std::abs((2 * label->Top + line) - (2 * field->Top + field->Height)), 1);
                       }
                       EXPECT_EQ(f.Edit2->Left, f.Edit1->Left + f.Edit1->Width / 3);
                       EXPECT_EQ(f.Edit3->Left, f.Edit2->Left);
                       EXPECT_EQ(f.Edit2->Top, f.Edit1->Bottom());
                       EXPECT_EQ(f.Edit3->Top, f.Edit2->Bottom());
                       headless::click(*f.CancelBtn);
                     }}));
  }
  // An empty function takes the fixed line height off again, since the setting belongs to the
  // headless backend and not to this test.
  headless::set_line_height({});
}

TEST_F(RecordEditorTest, NewEntryKeyOnlyForOperatorsWithoutOneAndStoredHashed) {
  std::vector<std::string> items;
  bool hidden = true;
  // The list is read anew at each showing, so items holds what the last one offered. hidden is
  // joined with its former value: a single showing with the key in plain sight makes it false for
  // good. The first word of an entry is the operator's code.
  auto key = [&](const std::string& typed) {
    return [&items, &hidden, typed](TEditLForm& f) {
      hidden = hidden && f.CheckBox1->Checked() && f.Edit1->PasswordChar == '*';
      items.clear();
      for (int i = 0; i < f.Combo1->Items.Count(); ++i) items.push_back(data::NthWord(f.Combo1->Items[i], 1));
      f.Edit1->SetText(typed);
      headless::click(*f.OkBtn);
    };
  };
  // Zero is refused, as is a number of 16 digits; 246 is already in use as a key. The fourth try
  // has 12 digits and is stored. The form comes back after each refusal, so all four run in one
  // session.
  EXPECT_TRUE(run(data::cash_operators::kFile, 11, 2, 3, 1,
                  {key("0"), key("1234567890123456"), key("246"), key("123456789012")},
                  {"Трябва да е цяло число до 15 цифри"_cp, "Трябва да е цяло число до 15 цифри"_cp,
                   "тази парола вече е заета, въведете друга"_cp}));
  EXPECT_EQ(items, std::vector<std::string>{"8"});
  EXPECT_TRUE(hidden);  // the new key is typed hidden
  const int32_t row = row_of(data::cash_operators::kFile, data::cash_operators::kCode, "8");
  ASSERT_GT(row, 2);
  // The action supplies only the key. The name and the role come from the operator's own record,
  // the date is today, and the cell holds the hash, never the digits.
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kName), "ОПЕРАТОР 2"_cp);
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kKeyHash), data::HashEntryKey("123456789012"));
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kActive), "1");
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kActivated), today());
  EXPECT_EQ(cell(data::cash_operators::kFile, row, data::cash_operators::kRole), "1");
  // With every operator keyed the list is empty.
  EXPECT_FALSE(run(data::cash_operators::kFile, 11, 2, 3, 1, {key("55"), cancel()}, {"Празно име"_cp}));
  EXPECT_TRUE(items.empty());
}

TEST_F(RecordEditorTest, NewSiteWorkplaceAndClientTakeTheirCodes) {
  std::string head;
  EXPECT_TRUE(run(data::trading_sites::kFile, 2, 2, 3, 1, {[&](TEditLForm& f) {
                    head = f.HeadLabel->Caption;
                    f.Edit1->SetText("МАГАЗИН"_cp);
                    f.Edit2->SetText("ул. Първа 1"_cp);
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(head, "Нов търговски обект (0002)"_cp);
  int32_t row = row_of(data::trading_sites::kFile, data::trading_sites::kCode, "0002");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell(data::trading_sites::kFile, row, data::trading_sites::kName), "МАГАЗИН"_cp);
  EXPECT_EQ(cell(data::trading_sites::kFile, row, data::trading_sites::kActive), "1");
  EXPECT_EQ(cell(data::trading_sites::kFile, row, data::trading_sites::kDate1), today());

  EXPECT_TRUE(run(data::workplaces::kFile, 7, 2, 3, 1, {[&](TEditLForm& f) {
                    head = f.HeadLabel->Caption;
                    f.Edit1->SetText("DT123456");
                    f.Edit2->SetText("02123456");
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(head, "Ново работно място (0002)"_cp);
  row = row_of(data::workplaces::kFile, data::workplaces::kCode, "0002");
  ASSERT_GT(row, 2);
  // The action never enters a site; the form supplies 0001 itself.
  EXPECT_EQ(cell(data::workplaces::kFile, row, data::workplaces::kSite), "0001");
  EXPECT_EQ(cell(data::workplaces::kFile, row, data::workplaces::kDeviceSerial), "DT123456");
  EXPECT_EQ(cell(data::workplaces::kFile, row, data::workplaces::kMemorySerial), "02123456");
  EXPECT_EQ(cell(data::workplaces::kFile, row, data::workplaces::kActive), "1");

  auto client = [](const std::string& name) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText("bg123456786");
      headless::click(*f.OkBtn);
    };
  };
  // The name is compared without regard to case: "фирма две" collides with the stored "ФИРМА ДВЕ".
  // The second try goes in, with the name and the letters of the VAT number turned into capitals.
  EXPECT_TRUE(run(data::clients::kFile, 10, 2, 3, 1,
                  {[&](TEditLForm& f) {
                     head = f.HeadLabel->Caption;
                     client("фирма две"_cp)(f);
                   },
                   client("фирма три"_cp)},
                  {"Вече има клиент с такова име"_cp}));
  EXPECT_EQ(head, "Добави нов клиент - код: 13"_cp);
  const auto rows = disk_rows(data::clients::kFile);
  ASSERT_FALSE(rows.empty());
  const auto& added = rows.back();
  EXPECT_EQ(added[0], "13");
  EXPECT_EQ(added[1], "ФИРМА ТРИ"_cp);
  EXPECT_EQ(added[2], "BG123456786");
  // These indexes count from 0 within a row of the file: 12 is the active mark and 13 the date of
  // activation.
  EXPECT_EQ(added[12], "1");
  EXPECT_EQ(added[13], today());
}

// A new client is refused, with its reason, while its ЕИК or ЕГН holds
// anything but digits, or while a field is longer than its column, which would
// cut it; nothing is added until it is put right.
TEST_F(RecordEditorTest, NewClientWithALetterInAnIdentifierOrATextTooLongIsRefused) {
  struct Case {
    int edit;
    std::string text;
    const char* refusal;
  };
  // The first number is the field's place in the form. Each text that is too long exceeds its
  // limit by exactly one character: 26 for 25, 12 for 11 and 29 for 28. The blank inside "291417
  // 7765" is refused just as a letter is.
  const Case cases[] = {
      {3, "abc12345", "ЕИК трябва да е само цифри"},
      {3, "12139612303A2", "ЕИК трябва да е само цифри"},
      {4, "291417 7765", "ЕГН трябва да е само цифри"},
      {1, "ФИРМА С ИМЕ ОТ 26 СИМВОЛА!"_cp, "Име: до 25 символа"},
      {2, "BG1213961230", "ДДС ИД: до 11 символа"},
      {6, std::string(29, 'A'), "Адрес: до 28 символа"},
  };
  const std::size_t before = disk_rows(data::clients::kFile).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string kept;
    EXPECT_FALSE(run(data::clients::kFile, 10, 2, 3, 1,
                     {[&](TEditLForm& f) {
                        f.Edit1->SetText("ФИРМА ЧЕТИРИ"_cp);
                        // A good name goes in first, so the field under test is the only thing
                        // wrong. For field 1 this line replaces that name.
                        f.NthEdit(c.edit)->SetText(c.text);
                        headless::click(*f.OkBtn);
                      },
                      [&](TEditLForm& f) {
                        // Read at the second showing: after the refusal the form must still hold
                        // the whole rejected text, neither cut nor cleared, so that it can be
                        // corrected.
                        kept = f.NthEdit(c.edit)->Text();
                        headless::click(*f.CancelBtn);
                      }},
                     {cp(c.refusal)}));
    EXPECT_EQ(kept, c.text);
    EXPECT_EQ(disk_rows(data::clients::kFile).size(), before);
  }
  EXPECT_TRUE(run(data::clients::kFile, 10, 2, 3, 1, {[](TEditLForm& f) {
                    f.Edit1->SetText("ФИРМА ЧЕТИРИ"_cp);
                    f.Edit3->SetText("121396123");
                    f.Edit4->SetText("2914177765");
                    headless::click(*f.OkBtn);
                  }}));
  const auto rows = disk_rows(data::clients::kFile);
  // Exactly one more row than before the loop, so none of the refused tries left a record behind.
  ASSERT_EQ(rows.size(), before + 1);
  EXPECT_EQ(rows.back()[3], "121396123");
  EXPECT_EQ(rows.back()[4], "2914177765");
}

TEST_F(RecordEditorTest, ClientIdentifiersAreMarkedWhileTyped) {
  struct Case {
    int edit;
    const char* text;
    bool valid;
  };
  // The last digit is a check digit. For 12345678 the digits weighted 1 to 8 sum to 204, which
  // leaves 6 when divided by 11, so 123456786 is valid and a final 0 is not. For the barcode
  // 380000000001 the weights 1 and 3 give 3 + 24 + 3 = 30, so the last digit must be 0.
  const Case cases[] = {{2, "BG123456786", true}, {2, "123456786", true}, {2, "1234567860", false},
                        {2, "BG123456780", false}, {3, "200000002", true}, {3, "20000000", false},
                        {4, "", false},           {11, "3800000000010", true}, {11, "3800000000011", false}};
  EXPECT_FALSE(run(data::clients::kFile, 10, 2, 3, 1, {[&](TEditLForm& f) {
                     // Indexed by field number. Only the four fields with a mark are filled in and
                     // the rest stay null, so a case for another field needs its shape added here
                     // first.
                     platform::ui::Shape* shapes[12] = {};
                     shapes[2] = f.ValidShape1;
                     shapes[3] = f.ValidShape2;
                     shapes[4] = f.ValidShape3;
                     shapes[11] = f.ValidShape4;
                     for (const Case& c : cases) {
                       SCOPED_TRACE(c.text);
                       // Setting another text first makes sure the second call is a real change.
                       // Field 4 is tested with an empty text, which might otherwise equal what it
                       // already holds and leave the mark unjudged.
                       f.NthEdit(c.edit)->SetText("x");
                       f.NthEdit(c.edit)->SetText(c.text);
                       EXPECT_EQ(shapes[c.edit]->Brush.Color == admin::kValidShapeColor, c.valid);
                     }
                     // The button depends on the name and not on the marks. It is disabled while
                     // the name is empty, and two letters enable it although several identifiers
                     // are still marked invalid.
                     EXPECT_FALSE(f.OkBtn->Enabled);
                     f.Edit1->SetText("АБ"_cp);
                     EXPECT_TRUE(f.OkBtn->Enabled);
                     headless::click(*f.CancelBtn);
                   }}));
}

// A plain TEST, because CheckField works on its arguments and needs neither the data set nor a
// started program. The second argument chooses the rule: 1 for a name, 2 for a number.
TEST(RecordEditorCheckField, NamesAndNumbers) {
  struct Case {
    const char* text;
    int32_t what;
    const char* message;
  };
  const Case cases[] = {{" ", 1, "Празно наименование"}, {"А", 1, ""},
                        {"", 2, "Празно поле за числово съдържание"}, {"abc", 2, "Трябва да е число"},
                        {"10000", 2, "Твърде голямо число"}, {"9999.99", 2, ""}};
  for (const Case& c : cases) {
    // Preset so that accepted input has to clear the message; an untouched "x" would fail the
    // comparison with the empty text.
    std::string message = "x";
    admin::CheckField(cp(c.text), c.what, message);
    EXPECT_EQ(message, cp(c.message)) << c.text;
  }
}

}  // namespace
}  // namespace orvel
