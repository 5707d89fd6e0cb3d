// The record editor of the whole program on the headless backend: what each
// table takes in a cell and in a new record, the refusal that comes back
// ("Това съдържание не е валидно: " and its reason), and what is stored.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/record_editor.h"
#include "admin/record_editor_form.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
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

std::string today() { return data::NthWord(data::TodayStr(), 1); }
std::string cp(const char* utf8) { return platform::utf8_to_cp1251(utf8); }
const std::string kRefusal = "Това съдържание не е валидно: "_cp;

// A stock name cell: the name in 38 characters, the group in 2, the unit in 2.
std::string stock_name(const std::string& name, const std::string& group, const std::string& unit) {
  auto fit = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return fit(name, 38) + fit(group, 2) + fit(unit, 2);
}

using Action = std::function<void(TEditLForm&)>;

class RecordEditorTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    make_data_set();
    add_operators({cashier_});
    change_store([] {
      // An operator without an entry key yet, and a second trading site.
      append_row("OPERATORI.TLK", {{"8", "ОПЕРАТОР 2"_cp, "2", "0000", "1", "", "", "", "1"}});
      append_row("TARGOVSKI_OBEKTI.TLK", {{"0003", "СКЛАД"_cp, "", "1"}});
    });
    data::BaseFObj stock;
    ASSERT_TRUE(stock.Open("STOKI.TLK"));
    data::testing::append_rows(stock, {{"000016", stock_name("ХЛЯБ БЯЛ"_cp, "Я"_cp, "БР"_cp), "    1.20",
                                        "3800000000010", "1", "01.01.2026", "", ""},
                                       {"000017", stock_name("СОЛ"_cp, "Z", "КГ"_cp), "    0.80", "", "1",
                                        "02.01.2026", "", ""}});
    stock.Close();
    data::BaseFObj clients;
    ASSERT_TRUE(clients.Open("KLIENTI.TLK"));
    data::testing::append_rows(clients, {{"40", "ФИРМА ЕДНО"_cp}, {"12", "ФИРМА ДВЕ"_cp}});
    clients.Close();
    start();
    ASSERT_EQ(data::LastErrorCode, 0);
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
    data::BrowserTableName = table;
    GridViewState.CurrentRow = row;
    GridViewState.CurrentColumn = col;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      headless::expect_form("TEditLForm", [action = actions[i]](platform::ui::Form& f) {
        action(static_cast<TEditLForm&>(f));
      });
      if (i < refusals.size()) headless::expect_message(kRefusal + refusals[i]);
    }
    std::string text = "x";
    int32_t changed = -1;
    const bool accepted = admin::EditFileLine(text, kind, mode, changed);
    headless::verify_script_done();
    EXPECT_TRUE(text.empty());
    if (changed_out) *changed_out = changed;
    return accepted;
  }

  static Action type_and_store(const std::string& text) {
    return [text](TEditLForm& f) {
      f.Edit1->SetText(text);
      headless::click(*f.OkBtn);
    };
  }
  static Action store() {
    return [](TEditLForm& f) { headless::click(*f.OkBtn); };
  }
  static Action cancel() {
    return [](TEditLForm& f) { headless::click(*f.CancelBtn); };
  }

  TestOperator cashier_;
};

// One cell edit: the row found by a value in a column, the text typed, and
// either the refusal or the text stored.
struct CellCase {
  const char* table;
  int32_t kind;
  int32_t key_col;
  const char* key;
  int32_t col;
  const char* typed;
  const char* refusal;  // "" when accepted
  const char* stored;
};

TEST_F(RecordEditorTest, CellEditsAreCheckedPerTableAndStored) {
  const CellCase cases[] = {
      {"VIDOVE_PLASHTANIA.TLK", 1, 2, "P", 3, "10000", "Максимум 9999.99", ""},
      {"VIDOVE_PLASHTANIA.TLK", 1, 2, "N", 3, "10000", "", "10000"},
      {"VIDOVE_PLASHTANIA.TLK", 1, 2, "P", 3, "0.5", "Минимум 1", ""},
      {"VIDOVE_PLASHTANIA.TLK", 1, 2, "P", 3, "abc", "Трябва да е цяло число 1..9999.99", ""},
      {"VIDOVE_PLASHTANIA.TLK", 1, 2, "P", 3, "500", "", "500"},
      {"OPERATORI.TLK", 4, 1, "7", 3, "31", "Трябва да е число 0..30", ""},
      {"OPERATORI.TLK", 4, 1, "7", 3, " 12 ", "", "12"},
      {"OPERATORI.TLK", 4, 1, "7", 4, "12345", "Трябва да е до 4 символа", ""},
      {"OPERATORI.TLK", 4, 1, "7", 4, "12a", "Трябва да е число", ""},
      {"STOKI.TLK", 9, 1, "000016", 3, "abc", "Трябва да е число XX.XX", ""},
      {"STOKI.TLK", 9, 1, "000016", 3, "-1", "Цената не може да е отрицателна", ""},
      {"STOKI.TLK", 9, 1, "000016", 3, "5.0", "", "5.00"},
      {"STOKI.TLK", 9, 1, "000017", 4, "3800000000010", "Вече има стока с такъв баркод\r\n 3800000000010", ""},
      {"STOKI.TLK", 9, 1, "000016", 4, "3800000000010", "", "3800000000010"},
      {"STOKI.TLK", 9, 1, "000016", 4, "", "", ""},
      {"KASI_OPERATORI.TLK", 11, 1, "7", 3, "0", "Трябва да е цяло число до 15 цифри", ""},
      {"KASI_OPERATORI.TLK", 11, 1, "7", 3, "12a", "Трябва да е цяло число до 15 цифри", ""},
      {"KASI_OPERATORI.TLK", 11, 1, "7", 3, "246", "тази парола вече е заета, въведете друга", ""},
      {"KASI_OPERATORI.TLK", 11, 1, "7", 3, "123456789012", "", "#123456789012"},
      {"NASTROIKI_OPERATORI.TLK", 16, 1, "Разрешени отстъпки", 2, "2", "Трябва да е 0 или 1", ""},
      {"NASTROIKI_OPERATORI.TLK", 16, 1, "Разрешени отстъпки", 2, "0", "", "0"},
      {"PRINTER_SETTINGS.TLK", 14, 1, "FPCommRate", 2, "100", "Трябва да е число 9600..115200", ""},
      {"PRINTER_SETTINGS.TLK", 14, 1, "FPCommRate", 2, "9600", "", "9600"},
      {"PRINTER_SETTINGS.TLK", 14, 1, "FP_IP_Address", 2, "1.2.3.256", "Трябва да е IP адрес", ""},
      {"PRINTER_SETTINGS.TLK", 14, 1, "FP_IP_Address", 2, "10.0.0.7", "", "10.0.0.7"},
      {"PRINTER_SETTINGS.TLK", 14, 1, "COM-PORT", 2, " ", "Не може да е празно поле", ""},
      {"PRINTER_SETTINGS.TLK", 14, 1, "PRINTER_PRESENT", 2, "2", "Трябва да е 0 или 1", ""},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.typed);
    const int32_t row = row_of(c.table, c.key_col, cp(c.key));
    ASSERT_GT(row, 2);
    const std::string before = cell(c.table, row, c.col);
    const std::string refusal = cp(c.refusal);
    int32_t changed = -1;
    bool accepted = false;
    if (refusal.empty()) {
      accepted = run(c.table, c.kind, 1, row, c.col, {type_and_store(c.typed)}, {}, &changed);
    } else {
      accepted = run(c.table, c.kind, 1, row, c.col, {type_and_store(c.typed), cancel()}, {refusal}, &changed);
    }
    EXPECT_EQ(accepted, refusal.empty());
    std::string stored = c.stored;
    if (stored.starts_with("#")) stored = data::HashEntryKey(stored.substr(1));
    EXPECT_EQ(cell(c.table, row, c.col), refusal.empty() ? cp(stored.c_str()) : before);
    EXPECT_EQ(changed, refusal.empty() && before != cell(c.table, row, c.col) ? 1 : 0);
  }
}

// Return in the field stores what was typed, as "Запис" does.
TEST_F(RecordEditorTest, ReturnInTheFieldStoresTheCell) {
  const int32_t row = row_of("STOKI.TLK", 1, "000016");
  EXPECT_TRUE(run("STOKI.TLK", 9, 1, row, 3, {[](TEditLForm& f) {
                    f.Edit1->SetText("7.25");
                    headless::press_key(*f.Edit1, platform::ui::VK_RETURN);
                  }}));
  EXPECT_EQ(cell("STOKI.TLK", row, 3), "7.25");
}

TEST_F(RecordEditorTest, EmptyCellToZeroIsNoChangeAndOneToZeroOneIsOne) {
  const int32_t row = row_of("NASTROIKI_OPERATORI.TLK", 1, "Разрешени отстъпки"_cp);
  ASSERT_TRUE(data::VDiskSetCell("NASTROIKI_OPERATORI.TLK", row, 2, ""));
  int32_t changed = -1;
  EXPECT_TRUE(run("NASTROIKI_OPERATORI.TLK", 16, 1, row, 2, {type_and_store("0")}, {}, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(cell("NASTROIKI_OPERATORI.TLK", row, 2), "");
  const int32_t site = row_of("TARGOVSKI_OBEKTI.TLK", 1, "0003");
  ASSERT_TRUE(data::VDiskSetCell("TARGOVSKI_OBEKTI.TLK", site, 3, "1"));
  EXPECT_TRUE(run("TARGOVSKI_OBEKTI.TLK", 2, 1, site, 3, {type_and_store("01")}, {}, &changed));
  EXPECT_EQ(changed, 1);
}

TEST_F(RecordEditorTest, WithoutWritePermissionNothingIsStored) {
  admin::LineEditorExternalCall = 0;
  const int32_t row = row_of("VIDOVE_PLASHTANIA.TLK", 2, "P");
  const std::string before = cell("VIDOVE_PLASHTANIA.TLK", row, 3);
  int32_t changed = -1;
  EXPECT_TRUE(run("VIDOVE_PLASHTANIA.TLK", 1, 1, row, 3, {type_and_store("777")}, {}, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(cell("VIDOVE_PLASHTANIA.TLK", row, 3), before);
  // A new record is checked and accepted, but not added.
  EXPECT_TRUE(run("TARGOVSKI_OBEKTI.TLK", 2, 2, 3, 1, {type_and_store("НОВ"_cp)}, {}, &changed));
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(row_of("TARGOVSKI_OBEKTI.TLK", 1, "0002"), 0);
}

TEST_F(RecordEditorTest, ClosingTheWindowAfterARefusalEndsTheEdit) {
  const int32_t row = row_of("VIDOVE_PLASHTANIA.TLK", 2, "P");
  EXPECT_FALSE(run("VIDOVE_PLASHTANIA.TLK", 1, 1, row, 3,
                   {type_and_store("abc"), [](TEditLForm& f) { headless::close_window(f); }},
                   {"Трябва да е цяло число 1..9999.99"_cp}));
}

TEST_F(RecordEditorTest, EntryKeyIsNeverShownAndStaysHiddenForARoleThatMayNotEdit) {
  const int32_t row = row_of("KASI_OPERATORI.TLK", 1, "7");
  bool checked_before = false, checked_after = false;
  std::string shown;
  data::CurrentDocument.ScreenMode = 3;
  EXPECT_FALSE(run("KASI_OPERATORI.TLK", 11, 1, row, 3, {[&](TEditLForm& f) {
                     shown = f.Edit1->Text();
                     checked_before = f.CheckBox1->Checked() && f.Edit1->PasswordChar == '*';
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
  EXPECT_FALSE(run("KASI_OPERATORI.TLK", 11, 1, row, 3, {[&](TEditLForm& f) {
                     f.Edit1->SetText("55");
                     headless::click(*f.CheckBox1);
                     checked_after = f.CheckBox1->Checked();
                     shown = f.Edit1->PasswordChar == 0 ? f.Edit1->Text() : "";
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_FALSE(checked_after);
  EXPECT_EQ(shown, "55");
}

TEST_F(RecordEditorTest, EntryKeyIsRefusedWithoutTheSaltFile) {
  const int32_t row = row_of("KASI_OPERATORI.TLK", 1, "7");
  const std::string before = cell("KASI_OPERATORI.TLK", row, 3);
  ASSERT_EQ(std::remove(data::kEntryKeySaltFile.c_str()), 0);
  data::ResetEntryKeySalt();
  EXPECT_FALSE(run("KASI_OPERATORI.TLK", 11, 1, row, 3, {type_and_store("55"), cancel()},
                   {"липсва файлът ENTRYKEY.SLT"_cp}));
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 3), before);
  data::ResetEntryKeySalt();
}

TEST_F(RecordEditorTest, ConnectionTypeOpensWithItsStoredValue) {
  const int32_t row = row_of("PRINTER_SETTINGS.TLK", 1, "CONNECTION_TYPE-SERIAL/TCPIP");
  ASSERT_TRUE(data::VDiskSetCell("PRINTER_SETTINGS.TLK", row, 2, "TCPIP"));
  std::string chosen;
  int32_t changed = -1;
  EXPECT_TRUE(run("PRINTER_SETTINGS.TLK", 14, 1, row, 2, {[&](TEditLForm& f) {
                    chosen = f.Combo1->Text();
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(chosen, "TCPIP");
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(run("PRINTER_SETTINGS.TLK", 14, 1, row, 2, {[&](TEditLForm& f) {
                    headless::choose(*f.Combo1, 0);
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(cell("PRINTER_SETTINGS.TLK", row, 2), "SERIAL");
}

TEST_F(RecordEditorTest, PrinterModelIsChosenFromTheListWithItsProtocol) {
  const int32_t row = row_of("PRINTER_SETTINGS.TLK", 1, "PRINTER_MODEL");
  std::string chosen, protocol;
  EXPECT_TRUE(run("PRINTER_SETTINGS.TLK", 14, 1, row, 2, {[&](TEditLForm& f) {
                    chosen = f.Combo1->Text();
                    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
                      if (f.Combo1->Items[i] == "DATECS FP-650") headless::choose(*f.Combo1, i);
                    protocol = f.Label3->Caption;
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(chosen, data::PrinterModel);
  EXPECT_EQ(protocol, "1 (DATECS FP-2000)");
  EXPECT_EQ(cell("PRINTER_SETTINGS.TLK", row, 2), "DATECS FP-650");
}

TEST_F(RecordEditorTest, SeparatorChoiceStaysInForceOnlyForARoleThatMayEdit) {
  const int32_t row = row_of("TABLICA_NASTROIKI.TLK", 1, "CSV разделителен символ"_cp);
  auto choose_semicolon = [](TEditLForm& f) {
    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
      if (f.Combo1->Items[i].starts_with(";")) headless::choose(*f.Combo1, i);
    headless::click(*f.OkBtn);
  };
  admin::LineEditorExternalCall = 0;
  EXPECT_TRUE(run("TABLICA_NASTROIKI.TLK", 5, 1, row, 2, {choose_semicolon}));
  EXPECT_EQ(admin::SeparatorChangedFlag, 0);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, "#9");
  EXPECT_EQ(cell("TABLICA_NASTROIKI.TLK", row, 2), "#9");
  admin::LineEditorExternalCall = 1;
  int32_t changed = -1;
  EXPECT_TRUE(run("TABLICA_NASTROIKI.TLK", 5, 1, row, 2, {choose_semicolon}, {}, &changed));
  EXPECT_EQ(admin::SeparatorChangedFlag, 1);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, ";");
  EXPECT_EQ(data::CsvSeparator, ";");
  EXPECT_EQ(cell("TABLICA_NASTROIKI.TLK", row, 2), ";");
  EXPECT_EQ(changed, 1);
  // The value already in force stores nothing: the editor comes back.
  data::LoadSettings();
  EXPECT_FALSE(run("TABLICA_NASTROIKI.TLK", 5, 1, row, 2, {store(), cancel()}));
  mainwindow::SessionCsvSeparator = "#9";
}

TEST_F(RecordEditorTest, TaxGroupChangeIsInForceAtOnceAndLeavesTheSeparatorAlone) {
  const int32_t row = row_of("TABLICA_NASTROIKI.TLK", 1, "данъчна група /А..З/"_cp);
  int32_t changed = -1;
  EXPECT_TRUE(run("TABLICA_NASTROIKI.TLK", 5, 1, row, 2, {[](TEditLForm& f) {
                    for (int i = 0; i < f.Combo1->Items.Count(); ++i)
                      if (f.Combo1->Items[i].starts_with("А"_cp)) headless::choose(*f.Combo1, i);
                    headless::click(*f.OkBtn);
                  }},
                  {}, &changed));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(data::DefaultTaxGroup, "А"_cp);
  EXPECT_EQ(cell("TABLICA_NASTROIKI.TLK", row, 2), "А"_cp);
  EXPECT_EQ(admin::SeparatorChangedFlag, 0);
  EXPECT_EQ(mainwindow::SessionCsvSeparator, "#9");
}

TEST_F(RecordEditorTest, DeviceButtonFillsTheWorkplaceNumbersOrSaysWhyNot) {
  std::string answer = "DT000777 02000777";
  bool ok = true;
  const auto installed = mainwindow::LineEditorLookupHook;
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
  EXPECT_FALSE(run("RABOTNI_MESTA.TLK", 7, 2, 3, 1, {press}));
  EXPECT_EQ(serial, "DT000777");
  EXPECT_EQ(memory, "02000777");
  ok = false;
  answer = "Принтерът не отговаря"_cp;
  EXPECT_FALSE(run("RABOTNI_MESTA.TLK", 7, 2, 3, 1, {[&](TEditLForm& f) {
                     headless::expect_message(answer);
                     press(f);
                   }}));
  EXPECT_EQ(serial, "");
  mainwindow::LineEditorLookupHook = installed;
}

TEST_F(RecordEditorTest, StockPriceCellNeedsTwoCharactersBeforeItCanBeStored) {
  const int32_t row = row_of("STOKI.TLK", 1, "000016");
  bool one_char = true, two_chars = false;
  EXPECT_FALSE(run("STOKI.TLK", 9, 1, row, 3, {[&](TEditLForm& f) {
                     f.Edit1->SetText("5");
                     one_char = f.OkBtn->Enabled;
                     f.Edit1->SetText("05");
                     two_chars = f.OkBtn->Enabled;
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_FALSE(one_char);
  EXPECT_TRUE(two_chars);
}

TEST_F(RecordEditorTest, NewStockItemsAreCheckedAndStored) {
  auto fill = [](const std::string& name, const std::string& price, const std::string& barcode) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText(price);
      f.Edit3->SetText(barcode);
      headless::click(*f.OkBtn);
    };
  };
  std::string head;
  auto head_of = [&](Action then) {
    return [&head, then](TEditLForm& f) {
      head = f.HeadLabel->Caption;
      then(f);
    };
  };
  // A name contained in an existing one, then a barcode another item holds.
  EXPECT_FALSE(run("STOKI.TLK", 9, 2, 3, 1,
                   {head_of(fill("ХЛЯБ"_cp, "1.5", "")), fill("МЛЯКО"_cp, "1.5", "3800000000010"), cancel()},
                   {"Вече има стока с такова име"_cp + "\r\n 000016 " + stock_name("ХЛЯБ БЯЛ"_cp, "Я"_cp, "БР"_cp),
                    "Вече има стока с такъв баркод\r\n 3800000000010"_cp}));
  EXPECT_EQ(head, "Добави нова стока (код 000018)"_cp);
  EXPECT_TRUE(run("STOKI.TLK", 9, 2, 3, 1, {fill("мляко"_cp, "2.5", "3800000000027")}));
  const auto rows = disk_rows("STOKI.TLK");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"000018", data::TrimStr(stock_name("МЛЯКО"_cp, "", "БР"_cp)),
                                               "2.50", "3800000000027", "1", today(), "", ""}));
  EXPECT_EQ(GridViewState.CurrentRow, static_cast<int32_t>(rows.size()) + 2);
}

TEST_F(RecordEditorTest, CashierWithoutNewStockPermissionIsRefused) {
  data::CurrentDocument.ScreenMode = 1;
  data::AllowNewStock = 0;
  const std::size_t rows = disk_rows("STOKI.TLK").size();
  std::string head;
  platform::ui::TColor color = 0;
  EXPECT_FALSE(run("STOKI.TLK", 9, 2, 3, 1,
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
  EXPECT_EQ(disk_rows("STOKI.TLK").size(), rows);
  data::AllowNewStock = 1;
}

TEST_F(RecordEditorTest, PriceChangeOfAnExistingItemKeepsTheRestOfTheRecord) {
  data::CurrentDocument.ScreenMode = 1;
  data::AllowNewStock = 0;  // a price change is no new item
  const int32_t row = row_of("STOKI.TLK", 1, "000017");
  bool name_read_only = false, focused = false;
  EXPECT_TRUE(run("STOKI.TLK", 9, 2, row, -1, {[&](TEditLForm& f) {
                    name_read_only = f.Edit1->ReadOnly && !f.Combo1->Enabled && !f.Combo2->Enabled;
                    focused = f.Edit2->Focused();
                    f.Edit2->SetText("3.4");
                    f.Edit3->SetText("3800000000027");
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_TRUE(name_read_only);
  EXPECT_TRUE(focused);
  const auto rows = disk_rows("STOKI.TLK");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"000017", data::TrimStr(stock_name("СОЛ"_cp, "Z", "КГ"_cp)), "3.40",
                                               "3800000000027", "1", "02.01.2026", today(), ""}));
  // Its own barcode is no duplicate; another item's is.
  EXPECT_TRUE(run("STOKI.TLK", 9, 2, row, -1, {store()}));
  const int32_t other = row_of("STOKI.TLK", 1, "000016");
  EXPECT_FALSE(run("STOKI.TLK", 9, 2, other, -1,
                   {[](TEditLForm& f) {
                      f.Edit3->SetText("3800000000027");
                      headless::click(*f.OkBtn);
                    },
                    cancel()},
                   {"Вече има стока с такъв баркод\r\n 3800000000027"_cp}));
  data::AllowNewStock = 1;
}

TEST_F(RecordEditorTest, NewOperatorTakesTheFirstFreeCodeAndTheDeviceDefaults) {
  struct Case {
    const char* family;
    const char* code;
    const char* password;
    int32_t password_length;
  };
  const Case cases[] = {{"DATECS FP-2000", "1", "0", 5}, {"DATECS DP-150", "0003", "8679", 4}, {"DAISY", "", "", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    data::PrinterFamily = c.family;
    std::string head, code, password;
    int32_t length = 0;
    EXPECT_FALSE(run("OPERATORI.TLK", 4, 2, 3, 1, {[&](TEditLForm& f) {
                       head = f.HeadLabel->Caption;
                       code = f.Edit2->Text();
                       password = f.Edit3->Text();
                       length = f.Edit3->MaxLength;
                       headless::click(*f.CancelBtn);
                     }}));
    EXPECT_EQ(head, "Добави ново име и роля (код 102)"_cp);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(length, c.password_length);
  }
  // Device code 12 is refused for a new cashier, 3 is stored zero-padded.
  data::PrinterFamily = "DATECS DP-150";
  auto cashier = [](const std::string& name, const std::string& code) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText(code);
      headless::click(*f.OkBtn);
    };
  };
  EXPECT_TRUE(run("OPERATORI.TLK", 4, 2, 3, 1, {cashier(" касиер "_cp, "12"), cashier(" касиер "_cp, "3")},
                  {"лош принтерски код оператор"_cp}));
  const int32_t row = row_of("OPERATORI.TLK", 1, "102");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell("OPERATORI.TLK", row, 2), "КАСИЕР"_cp);
  EXPECT_EQ(cell("OPERATORI.TLK", row, 3), "0003");
  EXPECT_EQ(cell("OPERATORI.TLK", row, 4), "8679");
  EXPECT_EQ(cell("OPERATORI.TLK", row, 5), "1");
  EXPECT_EQ(cell("OPERATORI.TLK", row, 6), today());
  EXPECT_EQ(cell("OPERATORI.TLK", row, 9), "1");
  // A role other than the cashier's hides and empties the device fields.
  bool hidden = false;
  EXPECT_FALSE(run("OPERATORI.TLK", 4, 2, 3, 1, {[&](TEditLForm& f) {
                     headless::choose(*f.Combo1, 1);
                     hidden = !f.Edit2->Visible && !f.Edit3->Visible && f.Edit2->Text().empty();
                     headless::click(*f.CancelBtn);
                   }}));
  EXPECT_TRUE(hidden);
  data::PrinterFamily = "DATECS FP-2000";
}

TEST_F(RecordEditorTest, NewEntryKeyOnlyForOperatorsWithoutOneAndStoredHashed) {
  std::vector<std::string> items;
  bool hidden = true;
  auto key = [&](const std::string& typed) {
    return [&items, &hidden, typed](TEditLForm& f) {
      hidden = hidden && f.CheckBox1->Checked() && f.Edit1->PasswordChar == '*';
      items.clear();
      for (int i = 0; i < f.Combo1->Items.Count(); ++i) items.push_back(data::NthWord(f.Combo1->Items[i], 1));
      f.Edit1->SetText(typed);
      headless::click(*f.OkBtn);
    };
  };
  EXPECT_TRUE(run("KASI_OPERATORI.TLK", 11, 2, 3, 1,
                  {key("0"), key("1234567890123456"), key("246"), key("123456789012")},
                  {"Трябва да е цяло число до 15 цифри"_cp, "Трябва да е цяло число до 15 цифри"_cp,
                   "тази парола вече е заета, въведете друга"_cp}));
  EXPECT_EQ(items, std::vector<std::string>{"8"});
  EXPECT_TRUE(hidden);  // the new key is typed hidden
  const int32_t row = row_of("KASI_OPERATORI.TLK", 1, "8");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 2), "ОПЕРАТОР 2"_cp);
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 3), data::HashEntryKey("123456789012"));
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 4), "1");
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 5), today());
  EXPECT_EQ(cell("KASI_OPERATORI.TLK", row, 7), "1");
  // With every operator keyed the list is empty.
  EXPECT_FALSE(run("KASI_OPERATORI.TLK", 11, 2, 3, 1, {key("55"), cancel()}, {"Празно име"_cp}));
  EXPECT_TRUE(items.empty());
}

TEST_F(RecordEditorTest, NewSiteWorkplaceAndClientTakeTheirCodes) {
  std::string head;
  EXPECT_TRUE(run("TARGOVSKI_OBEKTI.TLK", 2, 2, 3, 1, {[&](TEditLForm& f) {
                    head = f.HeadLabel->Caption;
                    f.Edit1->SetText("МАГАЗИН"_cp);
                    f.Edit2->SetText("ул. Първа 1"_cp);
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(head, "Нов търговски обект (0002)"_cp);
  int32_t row = row_of("TARGOVSKI_OBEKTI.TLK", 1, "0002");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell("TARGOVSKI_OBEKTI.TLK", row, 2), "МАГАЗИН"_cp);
  EXPECT_EQ(cell("TARGOVSKI_OBEKTI.TLK", row, 4), "1");
  EXPECT_EQ(cell("TARGOVSKI_OBEKTI.TLK", row, 5), today());

  EXPECT_TRUE(run("RABOTNI_MESTA.TLK", 7, 2, 3, 1, {[&](TEditLForm& f) {
                    head = f.HeadLabel->Caption;
                    f.Edit1->SetText("DT123456");
                    f.Edit2->SetText("02123456");
                    headless::click(*f.OkBtn);
                  }}));
  EXPECT_EQ(head, "Ново работно място (0002)"_cp);
  row = row_of("RABOTNI_MESTA.TLK", 1, "0002");
  ASSERT_GT(row, 2);
  EXPECT_EQ(cell("RABOTNI_MESTA.TLK", row, 2), "0001");
  EXPECT_EQ(cell("RABOTNI_MESTA.TLK", row, 3), "DT123456");
  EXPECT_EQ(cell("RABOTNI_MESTA.TLK", row, 4), "02123456");
  EXPECT_EQ(cell("RABOTNI_MESTA.TLK", row, 5), "1");

  auto client = [](const std::string& name) {
    return [=](TEditLForm& f) {
      f.Edit1->SetText(name);
      f.Edit2->SetText("bg123456786");
      headless::click(*f.OkBtn);
    };
  };
  EXPECT_TRUE(run("KLIENTI.TLK", 10, 2, 3, 1,
                  {[&](TEditLForm& f) {
                     head = f.HeadLabel->Caption;
                     client("фирма две"_cp)(f);
                   },
                   client("фирма три"_cp)},
                  {"Вече има клиент с такова име"_cp}));
  EXPECT_EQ(head, "Добави нов клиент - код: 13"_cp);
  const auto rows = disk_rows("KLIENTI.TLK");
  ASSERT_FALSE(rows.empty());
  const auto& added = rows.back();
  EXPECT_EQ(added[0], "13");
  EXPECT_EQ(added[1], "ФИРМА ТРИ"_cp);
  EXPECT_EQ(added[2], "BG123456786");
  EXPECT_EQ(added[12], "1");
  EXPECT_EQ(added[13], today());
}

TEST_F(RecordEditorTest, ClientIdentifiersAreMarkedWhileTyped) {
  struct Case {
    int edit;
    const char* text;
    bool valid;
  };
  const Case cases[] = {{2, "BG123456786", true}, {2, "123456786", true}, {2, "1234567860", false},
                        {2, "BG123456780", false}, {3, "200000002", true}, {3, "20000000", false},
                        {4, "", false},           {11, "3800000000010", true}, {11, "3800000000011", false}};
  EXPECT_FALSE(run("KLIENTI.TLK", 10, 2, 3, 1, {[&](TEditLForm& f) {
                     platform::ui::Shape* shapes[12] = {};
                     shapes[2] = f.ValidShape1;
                     shapes[3] = f.ValidShape2;
                     shapes[4] = f.ValidShape3;
                     shapes[11] = f.ValidShape4;
                     for (const Case& c : cases) {
                       SCOPED_TRACE(c.text);
                       f.edit(c.edit)->SetText("x");
                       f.edit(c.edit)->SetText(c.text);
                       EXPECT_EQ(shapes[c.edit]->Brush.Color == admin::kValidShapeColor, c.valid);
                     }
                     EXPECT_FALSE(f.OkBtn->Enabled);
                     f.Edit1->SetText("АБ"_cp);
                     EXPECT_TRUE(f.OkBtn->Enabled);
                     headless::click(*f.CancelBtn);
                   }}));
}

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
    std::string message = "x";
    admin::CheckField(cp(c.text), c.what, message);
    EXPECT_EQ(message, cp(c.message)) << c.text;
  }
}

}  // namespace
}  // namespace orvel
