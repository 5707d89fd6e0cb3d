// What the record editor's "Запис" does: the checks of the typed input for
// the edited table, the new cell text or record, and its write into the table.
#include <cmath>
#include <cstdio>

#include "admin/record_editor.h"
#include "admin/record_editor_form.h"
#include "admin/record_editor_table.h"
#include "data/browser_state.h"
#include "data/check_digits.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_stack.h"
#include "data/strings.h"
#include "device/families.h"
#include "mainwindow/grid.h"
#include "mainwindow/menu_commands.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

namespace {

using mainwindow::GridViewState;

constexpr int32_t kCashierRole = 1;
constexpr int32_t kMaxKeyDigits = 15;
// A key cannot be stored without the data set's salt file (its hash would be
// empty and match nothing, or every empty cell).
const std::string kNoKeySalt = "липсва файлът "_cp + data::kEntryKeySaltFile + ", ключът не може да се запише"_cp;

// Today's date, day.month.year.
std::string today() { return data::NthWord(data::TodayStr(), 1); }

std::string cut(const std::string& text) { return data::CutStr(text); }
std::string trimmed(const ui::Edit& edit) { return data::TrimStr(cut(edit.Text())); }

bool read_number(const std::string& text, double& x) {
  int code = 1;
  data::StrToFloatTrim(text, x, code);
  return code == 0 && !data::TrimStr(text).empty() && std::isfinite(x);
}

bool read_whole(const std::string& text, int64_t& n) { return data::ReadWholeNumber(text, n); }

// A new entry key: a whole number of at most 15 digits, not 0.
bool valid_entry_key(const std::string& text) {
  const std::string key = data::TrimStr(text);
  if (key.empty() || key.size() > static_cast<std::size_t>(kMaxKeyDigits)) return false;
  if (key.find_first_not_of("0123456789") != std::string::npos) return false;
  return key.find_first_not_of('0') != std::string::npos;
}

// A price as the stock table keeps it: 8 wide, 2 decimals, right-aligned.
std::string price_text(double price) {
  char text[64];
  std::snprintf(text, sizeof text, "%8.2f", data::RoundFloat(2, price));
  return text;
}

std::string fit(const std::string& text, int32_t width) {
  std::string s = data::CopyStr(text, 1, width);
  s.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return s;
}

std::string duplicate_barcode(const std::string& barcode) {
  return "Вече има стока с такъв баркод"_cp + "\r\n " + barcode;
}

// Another stock record than except that holds the barcode (trimmed, not empty).
bool barcode_taken(EditedTable& stock, const std::string& barcode, int32_t except) {
  return !data::TrimStr(barcode).empty() && stock.find_equal(barcode, data::stock::kBarcode, except) > 0;
}

// The table written: the browsed one; for stock always the stock table, since
// the sale screen changes prices while the browser may name another table.
std::string written_table(int32_t kind) {
  const bool browsed_stock = data::UpperCaseStr(data::ExtractFileNameStr(data::BrowserTableName)) == data::stock::kFile;
  return kind == kStock && !browsed_stock ? std::string(data::stock::kFile) : data::BrowserTableName;
}

// Whether the role that edits may change what stays in force for the run.
bool may_write() { return LineEditorExternalCall != 0; }

// ---- Cell mode ----

struct CellResult {
  std::string text;
  bool tax_group_changed = false;
};

void check_device_setting(TEditLForm& f, CellResult& r, std::string& message, uint8_t& stored) {
  const std::string value = trimmed(*f.Edit1);
  r.text = value;
  double x = 0;
  const bool number = read_number(value, x);
  switch (Editor.PrinterSettingIndex) {
    case 1:
      if (value.empty()) message = "Не може да е празно поле"_cp;
      break;
    case 2:
      if (!number || x < 9600 || x > 115200) message = "Трябва да е число 9600..115200"_cp;
      break;
    case 3:
      r.text = f.Combo1->Text();
      break;
    case 4:
    case 5:
    case 6:
      if (!data::IsValidIPAddress(value)) message = "Трябва да е IP адрес"_cp;
      break;
    case 7:
    case 10:
      if (!number || x < 15 || x > 65534) message = "Трябва да е число 15..65534"_cp;
      break;
    case 8: {
      r.text = f.Combo1->Text();
      int32_t row = 0;
      std::string found;
      data::LookupCellAny(data::TrimStr(r.text), data::printer_list::kFile, data::printer_list::kModel,
                          data::printer_list::kModel, row, found);
      if (row > 0) r.text = data::TrimStr(r.text);
      break;
    }
    case 9:
      if (value != "1" && value != "0") message = "Трябва да е 0 или 1"_cp;
      break;
    default:
      break;
  }
  if (r.text.empty() && (Editor.PrinterSettingIndex == 3 || Editor.PrinterSettingIndex == 8)) stored = 0;
}

void check_general_setting(TEditLForm& f, CellResult& r, std::string& message, uint8_t& stored) {
  r.text = cut(f.Edit1->Text());
  int64_t n = 0;
  switch (Editor.Setting.Type) {
    case data::kSettingSwitch:
      if (!read_whole(r.text, n) || (n != 0 && n != 1)) message = "Трябва да е число: 0 или 1"_cp;
      return;
    case data::kSettingNumber:
      if (!read_whole(r.text, n) || n < 1 || n > 99999) message = "Трябва да е число: 1..99999"_cp;
      return;
    case data::kSettingPickList: {
      r.text.clear();
      if (f.Combo1->ItemIndex >= 0) {
        const std::string value = data::NthWord(data::TrimStr(f.Combo1->Text()), 1);
        if (value != Editor.PickedValue) r.text = value;
      }
      const std::string key = data::UpperCaseStr(data::TrimStr(Editor.Setting.Key));
      if (!r.text.empty() && key == data::UpperCaseStr("данъчна група /А..З/"_cp)) r.tax_group_changed = true;
      // The separator chosen stays in force for the run; only a role that may
      // change the settings chooses one.
      if (!r.text.empty() && key == data::UpperCaseStr("CSV разделителен символ"_cp) && may_write()) {
        data::CsvSeparator = mainwindow::SessionCsvSeparator = r.text;
        SeparatorChangedFlag = 1;
      }
      stored = r.text.empty() ? 0 : 1;
      return;
    }
    default:
      stored = 0;
      return;
  }
}

void check_cell(TEditLForm& f, int32_t kind, CellResult& r, std::string& message, uint8_t& stored) {
  const int32_t row = GridViewState.CurrentRow;
  const int32_t col = GridViewState.CurrentColumn;
  r.text = cut(f.Edit1->Text());
  double x = 0;
  int64_t n = 0;
  switch (kind) {
    case kPaymentKinds: {
      EditedTable table(data::BrowserTableName);
      const bool credit = data::UpperCaseStr(data::TrimStr(table.cell(row, data::payment_kinds::kCode))) == "N";
      if (!read_number(r.text, x)) message = "Трябва да е цяло число 1..9999.99"_cp;
      else if (x < 1) message = "Минимум 1"_cp;
      else if (x >= 10000 && !credit) message = "Максимум 9999.99"_cp;
      return;
    }
    case kOperators:
      r.text = data::TrimStr(r.text);
      if (col == data::operators::kDeviceCode && (!read_whole(r.text, n) || n < 1 || n > 30))
        message = "Трябва да е число 0..30"_cp;
      if (col == data::operators::kDevicePassword && !r.text.empty()) {
        if (r.text.size() > 4) message = "Трябва да е до 4 символа"_cp;
        else if (!read_whole(r.text, n)) message = "Трябва да е число"_cp;
      }
      return;
    case kGeneralSettingsKind:
      check_general_setting(f, r, message, stored);
      return;
    case kStock:
      if (col == data::stock::kPrice) {
        if (!read_number(r.text, x)) message = "Трябва да е число XX.XX"_cp;
        else if (x < 0) message = "Цената не може да е отрицателна"_cp;
        else r.text = price_text(x);
      } else if (col == data::stock::kBarcode) {
        EditedTable stock(data::BrowserTableName);
        if (barcode_taken(stock, r.text, row)) message = duplicate_barcode(data::TrimStr(r.text));
      }
      return;
    case kEntryKeys: {
      if (!valid_entry_key(r.text)) {
        message = "Трябва да е цяло число до 15 цифри"_cp;
        return;
      }
      r.text = data::HashEntryKey(r.text);
      if (r.text.empty()) {
        message = kNoKeySalt;
        return;
      }
      EditedTable keys(data::BrowserTableName);
      if (keys.find_equal(r.text, data::cash_operators::kKeyHash, row) > 0)
        message = "тази парола вече е заета, въведете друга"_cp;
      return;
    }
    case kDeviceSettingsKind:
      check_device_setting(f, r, message, stored);
      return;
    case kTableStatus:
    case kPermissionsKind:
      if (r.text != "1" && r.text != "0" && !r.text.empty()) message = "Трябва да е 0 или 1"_cp;
      return;
    case kTradingSites:
    case kClients:
      return;
    default:
      stored = 0;
      return;
  }
}

// ---- Record mode ----

// The active flag and today's date in the first date column after it.
void stamp_new(EditedTable& table, std::string& record, int32_t kind) {
  const data::TableKindRec& k = data::TableKindOf(kind);
  if (k.ActiveColumn > 0) table.put(record, k.ActiveColumn, "1");
  if (k.DateColumn1 > 0) table.put(record, k.DateColumn1, today());
}

void build_operator(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  if (Editor.NewRecordCode == 0) {
    message = "Няма свободен код"_cp;
    return;
  }
  const std::string role = data::NthWord(f.Combo1->Text(), 1);
  table.put(record, data::operators::kCode, data::IntToStrS(Editor.NewRecordCode));
  table.put(record, data::operators::kRole, role);
  const std::string name = data::UpperCaseStr(trimmed(*f.Edit1));
  if (name.empty()) message = "празно име"_cp;
  table.put(record, data::operators::kName, name);
  if (role != "1") return;
  int64_t code = 0;
  const std::string code_text = trimmed(*f.Edit2);
  if (!code_text.empty() && (!read_whole(code_text, code) || code < 1 || code > 8)) {
    message = "лош принтерски код оператор"_cp;
    return;
  }
  table.put(record, data::operators::kDeviceCode, data::IntToStrZeroPad(code, 4));
  if (!message.empty()) return;
  const bool as_typed = device::CurrentFamily().operator_password_as_typed;
  const std::string password = trimmed(*f.Edit3);
  int64_t number = 0;
  if (!password.empty() && (!read_whole(password, number) || number < 0)) {
    message = "лошa принтерска парола оператор"_cp;
    return;
  }
  // Longer than the device takes or the column holds: refused, never cut.
  const int32_t limit = f.Edit3->MaxLength;
  if (limit > 0 && static_cast<int32_t>(password.size()) > limit) {
    message = "Трябва да е до "_cp + data::IntToStrS(limit) + " символа"_cp;
    return;
  }
  table.put(record, data::operators::kDevicePassword, as_typed ? password : data::IntToStrZeroPad(number, 4));
}

void build_stock(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  const int32_t code_width = table.width(data::stock::kCode);
  const int32_t name_width = table.width(data::stock::kName);
  const int32_t row = GridViewState.CurrentRow;
  const bool existing = GridViewState.CurrentColumn == -1;
  const std::string name = data::UpperCaseStr(trimmed(*f.Edit1));
  double price = 0;
  if (existing) {
    // Only the price and the barcode change; the rest of the record stays as
    // stored, and the change is dated.
    record = table.read(row);
    CheckField(f.Edit2->Text(), 2, message);
  } else {
    if (GridViewState.CurrentColumn > 0) {
      const int32_t found = table.find_containing(data::CopyStr(name, 1, name_width - 5), data::stock::kName);
      if (found > 0) {
        std::string text = table.read(found);
        message = "Вече има стока с такова име"_cp + "\r\n " + data::TrimStr(cut(text));
      }
    }
    if (message.empty()) {
      table.put(record, data::stock::kCode, data::IntToStrZeroPad(Editor.NewRecordCode, code_width - 1));
      const std::string group = data::CopyStr(f.Combo1->Text(), 1, 1);
      table.put(record, data::stock::kName, fit(name, name_width - 5) + fit(group, 2) + fit(f.Combo2->Text(), 2));
      CheckField(name, 1, message);
      if (message.empty()) CheckField(f.Edit2->Text(), 2, message);
    }
  }
  if (message.empty()) {
    read_number(f.Edit2->Text(), price);
    if (price < 0) message = "Цената не може да е отрицателна"_cp;
  }
  if (message.empty() && barcode_taken(table, f.Edit3->Text(), existing ? row : 0))
    message = duplicate_barcode(data::TrimStr(f.Edit3->Text()));
  if (message.empty()) {
    table.put(record, data::stock::kPrice, price_text(price));
    table.put(record, data::stock::kBarcode, cut(f.Edit3->Text()));
    if (existing) {
      table.put(record, data::TableKindOf(kStock).DateColumn2, today());
    } else {
      table.put(record, data::stock::kActive, "1");
      table.put(record, data::stock::kDate1, today());
    }
  }
  if (!existing && data::CurrentDocument.ScreenMode == kCashierRole && data::AllowNewStock != 1)
    message = "Няма разрешение за добавяне на стокови позиции"_cp;
}

void BuildClientRecord(TEditLForm& f, EditedTable& table, std::string& message, std::string& record) {
  table.put(record, data::clients::kCode, data::IntToStrS(Editor.NewRecordCode));
  // Edits 1 .. 11 hold the columns from the name to the barcode, in order.
  for (int n = 1; n <= 11; ++n)
    table.put(record, data::clients::kName + n - 1, data::UpperCaseStr(trimmed(*f.edit(n))));
  const std::string name = data::UpperCaseStr(trimmed(*f.Edit1));
  if (name.empty()) message = "Празно име"_cp;
  else if (table.find_equal(name, data::clients::kName) > 0) message = "Вече има клиент с такова име"_cp;
  table.put(record, data::clients::kActive, "1");
  table.put(record, data::clients::kDate1, today());
}

void build_entry_key(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  const std::string key = trimmed(*f.Edit1);
  if (!valid_entry_key(key)) message = "Трябва да е цяло число до 15 цифри"_cp;
  std::string code, rest;
  data::SplitAtSpace(data::TrimStr(f.Combo1->Text()), code, rest);
  if (code.empty()) message = "Празно име"_cp;
  else if (table.find_equal(code, data::cash_operators::kCode) > 0)
    message = "има такъв оператор, само променете паролата му"_cp;
  if (!message.empty()) return;
  const std::string hash = data::HashEntryKey(key);
  if (key.empty()) message = "Празна парола не се приема"_cp;
  else if (hash.empty()) message = kNoKeySalt;
  else if (table.find_equal(hash, data::cash_operators::kKeyHash) > 0)
    message = "тази парола вече е заета, въведете друга"_cp;
  if (!message.empty()) return;
  int32_t row = 0;
  std::string name, role;
  data::LookupCellAny(code, data::operators::kFile, data::operators::kCode, data::operators::kName, row, name);
  if (row == 0) name = rest;
  row = 0;
  data::LookupCellAny(code, data::operators::kFile, data::operators::kCode, data::operators::kRole, row, role);
  table.put(record, data::cash_operators::kCode, code);
  table.put(record, data::cash_operators::kName, data::TrimStr(name));
  table.put(record, data::cash_operators::kKeyHash, hash);
  table.put(record, data::cash_operators::kActive, "1");
  table.put(record, data::cash_operators::kActivated, today());
  table.put(record, data::cash_operators::kRole, data::TrimStr(role));
}

// The new record of the kind on its table; false for a kind without one.
bool build_record(TEditLForm& f, int32_t kind, EditedTable& table, std::string& record, std::string& message) {
  record = table.blank_record();
  switch (kind) {
    case kTradingSites:
    case kWorkplaces:
      if (Editor.NewRecordCode == 0) {
        message = "Няма свободен код"_cp;
        return true;
      }
      table.put(record, kind == kTradingSites ? data::trading_sites::kCode : data::workplaces::kCode,
                data::IntToStrZeroPad(Editor.NewRecordCode, 4));
      if (kind == kTradingSites) {
        table.put(record, data::trading_sites::kName, cut(f.Edit1->Text()));
        table.put(record, data::trading_sites::kAddress, cut(f.Edit2->Text()));
      } else {
        table.put(record, data::workplaces::kSite, data::NthWord(f.Combo1->Text(), 1));
        table.put(record, data::workplaces::kDeviceSerial, cut(f.Edit1->Text()));
        table.put(record, data::workplaces::kMemorySerial, cut(f.Edit2->Text()));
      }
      stamp_new(table, record, kind);
      return true;
    case kOperators:
      build_operator(f, table, record, message);
      stamp_new(table, record, kind);
      return true;
    case kStock:
      build_stock(f, table, record, message);
      return true;
    case kClients:
      BuildClientRecord(f, table, message, record);
      return true;
    case kEntryKeys:
      build_entry_key(f, table, record, message);
      return true;
    default:
      return false;
  }
}

}  // namespace

void CheckField(const std::string& text, int32_t what, std::string& message) {
  message.clear();
  const std::string t = data::TrimStr(text);
  if (what == 1) {
    if (t.empty()) message = "Празно наименование"_cp;
    return;
  }
  double x = 0;
  if (t.empty()) message = "Празно поле за числово съдържание"_cp;
  else if (!read_number(t, x)) message = "Трябва да е число"_cp;
  else if (x >= 10000) message = "Твърде голямо число"_cp;
}

void StoreRecord(TEditLForm& f, int32_t kind, std::string& message, uint8_t& stored, uint8_t& changed) {
  stored = 1;
  message.clear();
  const bool cell = Editor.EditMode == kCellMode;
  CellResult result;
  std::string record;
  {
    if (cell) {
      check_cell(f, kind, result, message, stored);
    } else {
      EditedTable table(kind == kStock ? std::string(data::stock::kFile) : written_table(kind));
      if (!build_record(f, kind, table, record, message)) stored = 0;
    }
  }
  if (!message.empty()) {
    ui::ShowMessage("Това съдържание не е валидно: "_cp + message);
    stored = 0;
  }
  if (!may_write() || stored != 1) return;
  EditedTable table(written_table(kind));
  if (!table.ok()) return;
  if (!cell) {
    if (GridViewState.CurrentColumn == -1) {
      table.write(GridViewState.CurrentRow, record);
    } else {
      table.write(table.last_record() + 1, record);
      GridViewState.CurrentRow = table.last_record();
    }
    changed = 1;
    return;
  }
  std::string old = data::TrimRightStr(table.cell(GridViewState.CurrentRow, GridViewState.CurrentColumn));
  if (old.empty() && result.text == "0") old = "0";
  changed = old != result.text ? 1 : 0;
  if (changed) table.set_cell(GridViewState.CurrentRow, GridViewState.CurrentColumn, result.text);
  if (result.tax_group_changed) {
    data::DefaultTaxGroup = result.text;
    changed = 1;
  }
}

}  // namespace orvel::admin
