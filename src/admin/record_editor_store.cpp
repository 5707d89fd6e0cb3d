// What the record editor's "Запис" does: the checks of the typed input for
// the edited table, the new cell text or record, and its write into the table.
#include <cmath>

#include "admin/record_editor.h"
#include "admin/record_editor_form.h"
#include "admin/record_editor_table.h"
#include "data/browser_state.h"
#include "data/check_digits.h"
#include "data/client_record.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/stock_record.h"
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

// Compared with the current document's ScreenMode in BuildStockRecord, where it decides whether
// AllowNewStock is looked at.
constexpr int32_t kCashierRole = 1;
constexpr int32_t kMaxKeyDigits = 15;
// A key cannot be stored without the data set's salt file (its hash would be
// empty and match nothing, or every empty cell).
const std::string kNoKeySalt = "липсва файлът "_cp + data::kEntryKeySaltFile + ", ключът не може да се запише"_cp;

// Today's date, day.month.year.
std::string TodayDate() { return data::NthWord(data::TodayStr(), 1); }

std::string CutText(const std::string& text) { return data::CutStr(text); }
std::string TrimmedText(const ui::Edit& edit) { return data::TrimStr(CutText(edit.Text())); }

// True for text that is not blank, parses without an error code and gives a finite value. The
// finite test matters to the callers' ranges: NaN fails both x < 9600 and x > 115200, so it would
// pass as a value within them.
bool ReadNumber(const std::string& text, double& x) {
  int code = 1;
  data::StrToFloatTrim(text, x, code);
  return code == 0 && !data::TrimStr(text).empty() && std::isfinite(x);
}

bool ReadWhole(const std::string& text, int64_t& n) { return data::ReadWholeNumber(text, n); }

// A new entry key: a whole number of at most 15 digits, not 0.
bool ValidEntryKey(const std::string& text) {
  // The length counts leading zeros and the surrounding spaces are left out. "0012" passes, while
  // "000", "-5", "1.5" and a run of 16 digits are refused.
  const std::string key = data::TrimStr(text);
  if (key.empty() || key.size() > static_cast<std::size_t>(kMaxKeyDigits)) return false;
  if (key.find_first_not_of("0123456789") != std::string::npos) return false;
  return key.find_first_not_of('0') != std::string::npos;
}

// The reason a text longer than its field or cell is refused.
std::string LongerThan(int32_t limit) { return "Трябва да е до "_cp + data::IntToStrS(limit) + " символа"_cp; }

// A stock price as typed, one check for its cell and for the stock form: no
// longer than the price cell (width), which would cut it; then CheckField's
// number, and not negative. The price stored is rounded to two decimals, so a
// text that rounds to ten thousand is as large as ten thousand.
void CheckPrice(const std::string& text, int32_t width, std::string& message) {
  // An empty message on return means the price is accepted. Whatever the message held before is
  // lost, so callers keep an earlier refusal by not calling this.
  message.clear();
  const std::string t = data::TrimStr(text);
  // A width of 0, which EditedTable::Width gives for a column the table does not have, switches
  // the length check off.
  if (width > 0 && t.size() > static_cast<std::size_t>(width)) {
    message = LongerThan(width);
    return;
  }
  CheckField(t, 2, message);
  if (!message.empty()) return;
  double price = 0;
  // The result can be ignored, because CheckField has just accepted the same trimmed text as a
  // number.
  ReadNumber(t, price);
  // CheckField compares the unrounded value, so 9999.996 gets past it; rounded here it becomes
  // 10000.00 and is refused.
  if (data::RoundFloat(2, price) >= 10000) message = "Твърде голямо число"_cp;
  else if (price < 0) message = "Цената не може да е отрицателна"_cp;
}

std::string DuplicateBarcode(const std::string& barcode) {
  return "Вече има стока с такъв баркод"_cp + "\r\n " + barcode;
}

// Another stock record than except that holds the barcode (trimmed, not empty).
bool BarcodeTaken(EditedTable& stock, const std::string& barcode, int32_t except) {
  // Stock without a barcode never counts as a duplicate, so many records may leave it empty. An
  // except of 0 leaves no record out, since the search starts at row 3.
  return !data::TrimStr(barcode).empty() && stock.FindEqual(barcode, data::stock::kBarcode, except) > 0;
}

// The table written: the browsed one; for stock always the stock table, since
// the sale screen changes prices while the browser may name another table.
std::string WrittenTable(int32_t kind) {
  // Only the file name is compared, in upper case, so a browsed stock table given with a folder or
  // in other case keeps its own name.
  const bool browsed_stock = data::UpperCaseStr(data::ExtractFileNameStr(data::BrowserTableName)) == data::stock::kFile;
  return kind == kStock && !browsed_stock ? std::string(data::stock::kFile) : data::BrowserTableName;
}

// Whether the role that edits may change what stays in force for the run.
bool MayWrite() { return LineEditorExternalCall != 0; }

// The holder must be a row that DeviceCodeHolder returned above 0; its code and name tell the user
// whom to change first.
std::string DeviceCodeTaken(EditedTable& operators, int32_t holder) {
  return "Този код в принтера вече е на оператор "_cp + data::TrimStr(operators.Cell(holder, data::operators::kCode)) +
         " " + data::TrimStr(operators.Cell(holder, data::operators::kName));
}

// ---- Cell mode ----

struct CellResult {
  // What CheckCell hands to StoreRecord: the text to put into the cell, which may differ from what
  // was typed (a hash, a formatted price, the first word of a list line), and whether the default
  // tax group must follow it.
  std::string text;
  bool tax_group_changed = false;
};

// Each setting index has its own rule. A message refuses the value and tells the user; stored = 0
// without a message drops it quietly. Indexes without a case take the trimmed text as it is.
void CheckDeviceSetting(TEditLForm& f, CellResult& r, std::string& message, uint8_t& stored) {
  const std::string value = TrimmedText(*f.Edit1);
  r.text = value;
  double x = 0;
  // Parsed once for the cases that have a range. They test number first, so text that does not
  // parse is refused whatever x holds.
  const bool number = ReadNumber(value, x);
  switch (Editor.PrinterSettingIndex) {
    case 1:
      if (value.empty()) message = "Не може да е празно поле"_cp;
      break;
    case 2:
      if (!number || x < 9600 || x > 115200) message = "Трябва да е число 9600..115200"_cp;
      break;
    case 3:
      // Settings 3 and 8 take their value from the combo box, replacing the text read from Edit1.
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
      // The model is looked up only to settle its spacing: one found in the list is stored
      // trimmed, one that is not found is still accepted, exactly as it stands in the combo box.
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
  // An emptied combo box is no error: the stored value stays and no message appears.
  if (r.text.empty() && (Editor.PrinterSettingIndex == 3 || Editor.PrinterSettingIndex == 8)) stored = 0;
}

// The setting's Type picks the rule. Switches and numbers are judged by range, a pick list by
// whether another value was chosen, and any other type is not stored.
void CheckGeneralSetting(TEditLForm& f, CellResult& r, std::string& message, uint8_t& stored) {
  r.text = CutText(f.Edit1->Text());
  int64_t n = 0;
  switch (Editor.Setting.Type) {
    case data::kSettingSwitch:
      if (!ReadWhole(r.text, n) || (n != 0 && n != 1)) message = "Трябва да е число: 0 или 1"_cp;
      return;
    case data::kSettingNumber:
      if (!ReadWhole(r.text, n) || n < 1 || n > 99999) message = "Трябва да е число: 1..99999"_cp;
      return;
    case data::kSettingPickList: {
      // The text starts empty and is filled only when the chosen line's first word differs from
      // PickedValue. Empty therefore means "nothing new", and stored becomes 0 below, so picking
      // the same value again writes nothing.
      r.text.clear();
      if (f.Combo1->ItemIndex >= 0) {
        const std::string value = data::NthWord(data::TrimStr(f.Combo1->Text()), 1);
        if (value != Editor.PickedValue) r.text = value;
      }
      const std::string key = data::UpperCaseStr(data::TrimStr(Editor.Setting.Key));
      // Only noted here; StoreRecord changes the default tax group after the role check and the
      // cell write.
      if (!r.text.empty() && key == data::UpperCaseStr("данъчна група /А..З/"_cp)) r.tax_group_changed = true;
      // The separator chosen stays in force for the run; only a role that may
      // change the settings chooses one.
      if (!r.text.empty() && key == data::UpperCaseStr("CSV разделителен символ"_cp) && MayWrite()) {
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

// Judges the one cell at the grid's current row and column. It writes nothing to the table: the
// text to store goes back in r, a refusal in message, and a kind that has no cell editing sets
// stored to 0.
void CheckCell(TEditLForm& f, int32_t kind, CellResult& r, std::string& message, uint8_t& stored) {
  const int32_t row = GridViewState.CurrentRow;
  const int32_t col = GridViewState.CurrentColumn;
  r.text = CutText(f.Edit1->Text());
  double x = 0;
  int64_t n = 0;
  switch (kind) {
    case kPaymentKinds: {
      EditedTable table(data::BrowserTableName);
      // The upper limit depends on the row's code, not on the typed text: 10000 is refused on an
      // ordinary row but accepted on the row whose code is "N". The minimum of 1 holds for both.
      const bool credit = data::UpperCaseStr(data::TrimStr(table.Cell(row, data::payment_kinds::kCode))) == "N";
      if (!ReadNumber(r.text, x)) message = "Трябва да е цяло число 1..9999.99"_cp;
      else if (x < 1) message = "Минимум 1"_cp;
      else if (x >= 10000 && !credit) message = "Максимум 9999.99"_cp;
      return;
    }
    case kOperators:
      r.text = data::TrimStr(r.text);
      // Just the device code and the device password have rules here; the other operator columns
      // take the trimmed text unchanged.
      if (col == data::operators::kDeviceCode) {
        EditedTable operators(data::BrowserTableName);
        const bool code = ReadWhole(r.text, n) && n >= 1 && n <= 30;
        // The edited row is left out of the search, so saving an operator's own code again is no
        // conflict. A code outside the range is not searched for at all.
        const int32_t holder = code ? DeviceCodeHolder(operators, n, row) : 0;
        if (!code) message = "Трябва да е число 0..30"_cp;
        else if (holder > 0) message = DeviceCodeTaken(operators, holder);
      }
      // An empty password is accepted and clears the cell. Otherwise it must be a whole number,
      // with at most 4 characters including leading zeros.
      if (col == data::operators::kDevicePassword && !r.text.empty()) {
        if (r.text.size() > 4) message = "Трябва да е до 4 символа"_cp;
        else if (!ReadWhole(r.text, n)) message = "Трябва да е число"_cp;
      }
      return;
    case kGeneralSettingsKind:
      CheckGeneralSetting(f, r, message, stored);
      return;
    case kStock:
      if (col == data::stock::kPrice) {
        EditedTable stock(data::BrowserTableName);
        CheckPrice(r.text, stock.Width(col), message);
        // The accepted price is put into the stock table's own price format, so StoreRecord
        // compares and writes that form and not the typed one.
        if (message.empty() && ReadNumber(r.text, x)) r.text = data::StockPriceText(x);
      } else if (col == data::stock::kBarcode) {
        EditedTable stock(data::BrowserTableName);
        // The edited row is the exception, otherwise an unchanged barcode would clash with itself.
        if (BarcodeTaken(stock, r.text, row)) message = DuplicateBarcode(data::TrimStr(r.text));
      }
      return;
    case kEntryKeys: {
      // The digits are checked before hashing, as nothing can be told about the key from its hash.
      // From here on r.text is the hash, and the key itself is not kept.
      if (!ValidEntryKey(r.text)) {
        message = "Трябва да е цяло число до 15 цифри"_cp;
        return;
      }
      r.text = data::HashEntryKey(r.text);
      if (r.text.empty()) {
        message = kNoKeySalt;
        return;
      }
      EditedTable keys(data::BrowserTableName);
      // The table holds hashes, so the search compares hash with hash. The current row is left
      // out, which lets an operator enter the same key again.
      if (keys.FindEqual(r.text, data::cash_operators::kKeyHash, row) > 0)
        message = "тази парола вече е заета, въведете друга"_cp;
      return;
    }
    case kDeviceSettingsKind:
      CheckDeviceSetting(f, r, message, stored);
      return;
    case kTableStatus:
    case kPermissionsKind:
      // Empty is allowed beside 0 and 1. StoreRecord treats an empty old cell and a new "0" as
      // equal.
      if (r.text != "1" && r.text != "0" && !r.text.empty()) message = "Трябва да е 0 или 1"_cp;
      return;
    case kTradingSites:
      return;
    case kClients: {
      // The one column edited, judged as a new client's would be.
      data::ClientRec client;
      // A null pointer means the column has no field in ClientRec; the check below then sees a
      // client with nothing filled in.
      if (std::string* text = data::ClientColumnText(client, col)) *text = data::TrimStr(r.text);
      EditedTable clients(data::BrowserTableName);
      message = data::ClientStoreFault(client, [&clients](int32_t c) { return clients.Width(c); });
      return;
    }
    default:
      stored = 0;
      return;
  }
}

// ---- Record mode ----

// The active flag and today's date in the first date column after it.
void StampNew(EditedTable& table, std::string& record, int32_t kind) {
  // A column number of 0 means the kind has no such column, and that stamp is left out.
  const data::TableKindRec& k = data::TableKindOf(kind);
  if (k.ActiveColumn > 0) table.Put(record, k.ActiveColumn, "1");
  if (k.DateColumn1 > 0) table.Put(record, k.DateColumn1, TodayDate());
}

// Fills the record step by step and may leave it half filled when it refuses; StoreRecord drops
// the record whenever message is set. The device code and password are handled for role 1 alone.
void BuildOperatorRecord(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  if (Editor.NewRecordCode == 0) {
    message = "Няма свободен код"_cp;
    return;
  }
  const std::string role = data::NthWord(f.Combo1->Text(), 1);
  table.Put(record, data::operators::kCode, data::IntToStrS(Editor.NewRecordCode));
  table.Put(record, data::operators::kRole, role);
  const std::string name = data::UpperCaseStr(TrimmedText(*f.Edit1));
  if (name.empty()) message = "празно име"_cp;
  table.Put(record, data::operators::kName, name);
  // Other roles keep the two device columns blank, as BlankRecord left them, and whatever was
  // typed in Edit2 and Edit3 is not looked at.
  if (role != "1") return;
  int64_t code = 0;
  const std::string code_text = TrimmedText(*f.Edit2);
  // An empty code is allowed and leaves code at 0. DeviceCodeHolder finds no holder for 0, so
  // several operators can be without a code, and the column gets 0 padded to four digits.
  if (!code_text.empty() && (!ReadWhole(code_text, code) || code < 1 || code > kHighestNewDeviceCode)) {
    message = "лош принтерски код оператор"_cp;
    return;
  }
  if (const int32_t holder = DeviceCodeHolder(table, code, 0)) {
    message = DeviceCodeTaken(table, holder);
    return;
  }
  table.Put(record, data::operators::kDeviceCode, data::IntToStrZeroPad(code, 4));
  // Stops here for an empty name found above, so that its message is not replaced by one about the
  // password.
  if (!message.empty()) return;
  // Some device families take the password exactly as typed, where leading zeros count. For the
  // others the number is padded to four digits: 7 becomes 0007, and an empty password becomes
  // 0000.
  const bool as_typed = device::CurrentFamily().operator_password_as_typed;
  const std::string password = TrimmedText(*f.Edit3);
  int64_t number = 0;
  if (!password.empty() && (!ReadWhole(password, number) || number < 0)) {
    message = "лошa принтерска парола оператор"_cp;
    return;
  }
  // Longer than the device takes or the column holds: refused, never cut.
  const int32_t limit = f.Edit3->MaxLength;
  if (limit > 0 && static_cast<int32_t>(password.size()) > limit) {
    message = LongerThan(limit);
    return;
  }
  table.Put(record, data::operators::kDevicePassword, as_typed ? password : data::IntToStrZeroPad(number, 4));
}

// Serves both a new stock record and a change of an existing one. A CurrentColumn of -1 marks the
// change, the same sign by which StoreRecord later overwrites the current row instead of
// appending.
void BuildStockRecord(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  const int32_t code_width = table.Width(data::stock::kCode);
  const int32_t name_width = table.Width(data::stock::kName);
  const int32_t price_width = table.Width(data::stock::kPrice);
  const int32_t row = GridViewState.CurrentRow;
  const bool existing = GridViewState.CurrentColumn == -1;
  const std::string name = data::UpperCaseStr(TrimmedText(*f.Edit1));
  double price = 0;
  if (existing) {
    // Only the price and the barcode change; the rest of the record stays as
    // stored, and the change is dated.
    record = table.Read(row);
    CheckPrice(f.Edit2->Text(), price_width, message);
  } else {
    if (GridViewState.CurrentColumn > 0) {
      // Looks for the first name_width - 5 characters anywhere in the stored names, so two long
      // names that differ only after that point count as the same. An empty name finds nothing
      // here and is refused by CheckField below.
      const int32_t found = table.FindContaining(data::CopyStr(name, 1, name_width - 5), data::stock::kName);
      if (found > 0) {
        std::string text = table.Read(found);
        message = "Вече има стока с такова име"_cp + "\r\n " + data::TrimStr(CutText(text));
      }
    }
    // CheckField and CheckPrice clear message when they start, so without this test the duplicate
    // name found above would be forgotten.
    if (message.empty()) {
      CheckField(name, 1, message);
      if (message.empty()) CheckPrice(f.Edit2->Text(), price_width, message);
    }
  }
  if (message.empty()) ReadNumber(f.Edit2->Text(), price);
  // A change leaves its own row out of the search; a new record passes 0 and is compared with all
  // data rows.
  if (message.empty() && BarcodeTaken(table, f.Edit3->Text(), existing ? row : 0))
    message = DuplicateBarcode(data::TrimStr(f.Edit3->Text()));
  if (message.empty()) {
    if (existing) {
      table.Put(record, data::stock::kPrice, data::StockPriceText(price));
      table.Put(record, data::stock::kBarcode, CutText(f.Edit3->Text()));
      // The second date column takes the day of the change, so the date in the first one is kept.
      table.Put(record, data::TableKindOf(kStock).DateColumn2, TodayDate());
    } else {
      // The code is padded with zeros to one character less than its column: in a column 7 wide,
      // 12 becomes 000012.
      const data::NewStockItem item{data::IntToStrZeroPad(Editor.NewRecordCode, code_width - 1), name,
                                    f.Combo1->Text(), f.Combo2->Text(), price, CutText(f.Edit3->Text())};
      for (const data::StockCell& cell : data::NewStockCells(item, name_width))
        table.Put(record, cell.Column, cell.Text);
    }
  }
  // Comes last and replaces any earlier message, so a cashier without the permission is told that
  // first. Changing an existing record is not affected.
  if (!existing && data::CurrentDocument.ScreenMode == kCashierRole && data::AllowNewStock != 1)
    message = "Няма разрешение за добавяне на стокови позиции"_cp;
}

// Fills the whole record even when the client is refused; message alone decides whether
// StoreRecord writes it.
void BuildClientRecord(TEditLForm& f, EditedTable& table, std::string& message, std::string& record) {
  data::ClientRec client;
  client.Code = data::IntToStrS(Editor.NewRecordCode);
  // Edits 1 .. 11 hold the columns from the name to the barcode, in order.
  for (int n = 1; n <= 11; ++n)
    *data::ClientColumnText(client, data::clients::kName + n - 1) = data::UpperCaseStr(TrimmedText(*f.NthEdit(n)));
  for (int32_t col = data::clients::kCode; col <= data::clients::kBarcode; ++col)
    table.Put(record, col, *data::ClientColumnText(client, col));
  const std::string& name = client.Name;
  // The first fault found is the one shown: an empty name, then a name already in the table, then
  // the checks shared with the cell editor. Names are compared trimmed and without regard to case.
  if (name.empty()) message = "Празно име"_cp;
  else if (table.FindEqual(name, data::clients::kName) > 0) message = "Вече има клиент с такова име"_cp;
  else message = data::ClientStoreFault(client, [&table](int32_t col) { return table.Width(col); });
  table.Put(record, data::clients::kActive, "1");
  table.Put(record, data::clients::kDate1, TodayDate());
}

// Gives a key to an operator who has none in this table; one already listed is refused and must
// have the key changed in its cell. The name and role are copied from the operators table.
void BuildEntryKeyRecord(TEditLForm& f, EditedTable& table, std::string& record, std::string& message) {
  const std::string key = TrimmedText(*f.Edit1);
  if (!ValidEntryKey(key)) message = "Трябва да е цяло число до 15 цифри"_cp;
  std::string code, rest;
  // The combo box line starts with the operator's code; the remainder serves as the name if the
  // operators table has no such code.
  data::SplitAtSpace(data::TrimStr(f.Combo1->Text()), code, rest);
  if (code.empty()) message = "Празно име"_cp;
  else if (table.FindEqual(code, data::cash_operators::kCode) > 0)
    message = "има такъв оператор, само променете паролата му"_cp;
  if (!message.empty()) return;
  // Hashed only after the key has passed its check, and compared as a hash because that is what
  // the table holds. An empty hash must stop here, before it could be stored.
  const std::string hash = data::HashEntryKey(key);
  if (key.empty()) message = "Празна парола не се приема"_cp;
  else if (hash.empty()) message = kNoKeySalt;
  else if (table.FindEqual(hash, data::cash_operators::kKeyHash) > 0)
    message = "тази парола вече е заета, въведете друга"_cp;
  if (!message.empty()) return;
  int32_t row = 0;
  std::string name, role;
  data::LookupCellAny(code, data::operators::kFile, data::operators::kCode, data::operators::kName, row, name);
  if (row == 0) name = rest;
  // Reset so that the second lookup does not start with the row found by the first.
  row = 0;
  data::LookupCellAny(code, data::operators::kFile, data::operators::kCode, data::operators::kRole, row, role);
  table.Put(record, data::cash_operators::kCode, code);
  table.Put(record, data::cash_operators::kName, data::TrimStr(name));
  table.Put(record, data::cash_operators::kKeyHash, hash);
  table.Put(record, data::cash_operators::kActive, "1");
  table.Put(record, data::cash_operators::kActivated, TodayDate());
  table.Put(record, data::cash_operators::kRole, data::TrimStr(role));
}

// The new record of the kind on its table; false for a kind without one.
bool BuildRecord(TEditLForm& f, int32_t kind, EditedTable& table, std::string& record, std::string& message) {
  // Each kind starts from a record of spaces, so columns it does not fill are stored blank. A
  // change of existing stock replaces this with the stored record.
  record = table.BlankRecord();
  switch (kind) {
    case kTradingSites:
    case kWorkplaces:
      // A NewRecordCode of 0 means no code is free. The result is still true, as the kind has a
      // record form; the refusal travels in message.
      if (Editor.NewRecordCode == 0) {
        message = "Няма свободен код"_cp;
        return true;
      }
      table.Put(record, kind == kTradingSites ? data::trading_sites::kCode : data::workplaces::kCode,
                data::IntToStrZeroPad(Editor.NewRecordCode, 4));
      if (kind == kTradingSites) {
        table.Put(record, data::trading_sites::kName, CutText(f.Edit1->Text()));
        table.Put(record, data::trading_sites::kAddress, CutText(f.Edit2->Text()));
      } else {
        table.Put(record, data::workplaces::kSite, data::NthWord(f.Combo1->Text(), 1));
        table.Put(record, data::workplaces::kDeviceSerial, CutText(f.Edit1->Text()));
        table.Put(record, data::workplaces::kMemorySerial, CutText(f.Edit2->Text()));
      }
      StampNew(table, record, kind);
      return true;
    case kOperators:
      BuildOperatorRecord(f, table, record, message);
      // Runs even after a refusal, which does no harm because StoreRecord does not write a record
      // that has a message.
      StampNew(table, record, kind);
      return true;
    case kStock:
      BuildStockRecord(f, table, record, message);
      return true;
    case kClients:
      BuildClientRecord(f, table, message, record);
      return true;
    case kEntryKeys:
      BuildEntryKeyRecord(f, table, record, message);
      return true;
    default:
      // No message goes with this: StoreRecord sets stored to 0 and nothing is shown.
      return false;
  }
}

}  // namespace

// With what equal to 1 the text only has to be non-empty; any other value asks for a number below
// 10000. Negative numbers pass here and are refused by CheckPrice.
void CheckField(const std::string& text, int32_t what, std::string& message) {
  message.clear();
  const std::string t = data::TrimStr(text);
  if (what == 1) {
    if (t.empty()) message = "Празно наименование"_cp;
    return;
  }
  double x = 0;
  if (t.empty()) message = "Празно поле за числово съдържание"_cp;
  else if (!ReadNumber(t, x)) message = "Трябва да е число"_cp;
  else if (x >= 10000) message = "Твърде голямо число"_cp;
}

// Runs in a fixed order: check or build, show the refusal, test the role, then write. On return
// stored tells whether the input was accepted and changed whether the table or the default tax
// group was altered; changed keeps the caller's value if the write is not reached.
void StoreRecord(TEditLForm& f, int32_t kind, std::string& message, uint8_t& stored, uint8_t& changed) {
  stored = 1;
  message.clear();
  const bool cell = Editor.EditMode == kCellMode;
  CellResult result;
  std::string record;
  {
    if (cell) {
      CheckCell(f, kind, result, message, stored);
    } else {
      // Lives only for this block, so a table opened for the checks is closed again before the one
      // for the write is opened.
      EditedTable table(kind == kStock ? std::string(data::stock::kFile) : WrittenTable(kind));
      if (!BuildRecord(f, kind, table, record, message)) stored = 0;
    }
  }
  if (!message.empty()) {
    ui::ShowMessage("Това съдържание не е валидно: "_cp + message);
    stored = 0;
  }
  // The role is tested after the checks, so a role that may not write still sees what is wrong
  // with its input. Its accepted input leaves stored at 1 though nothing is written.
  if (!MayWrite() || stored != 1) return;
  EditedTable table(WrittenTable(kind));
  if (!table.Ok()) return;
  if (!cell) {
    if (GridViewState.CurrentColumn == -1) {
      table.Write(GridViewState.CurrentRow, record);
    } else {
      // Appends after the last record, then reads LastRecord again to move the grid's selection
      // onto the new row.
      table.Write(table.LastRecord() + 1, record);
      GridViewState.CurrentRow = table.LastRecord();
    }
    changed = 1;
    return;
  }
  // Cells are padded with spaces on the right, so these are removed before the comparison.
  std::string old = data::TrimRightStr(table.Cell(GridViewState.CurrentRow, GridViewState.CurrentColumn));
  // An empty cell counts as 0: typing 0 into it gives changed = 0 and no write, while typing 1 is
  // written.
  if (old.empty() && result.text == "0") old = "0";
  changed = old != result.text ? 1 : 0;
  if (changed) table.SetCell(GridViewState.CurrentRow, GridViewState.CurrentColumn, result.text);
  // Applied after the cell, and reported as a change even if the cell already held this text,
  // because the group in force may have been another.
  if (result.tax_group_changed) {
    data::DefaultTaxGroup = result.text;
    changed = 1;
  }
}

}  // namespace orvel::admin
