// The small rules that the sale screen, the dialogs, the registers and the
// fiscal layer share: the table-kind descriptors, activity and roles, pick
// lists, payment kinds and VAT, document kind names, tax groups and the fields
// of a stock name, and the texts exchanged with the fiscal device.
//
// Lookups in the master lists go through the in-memory store (VDiskLookup,
// data/vdisk.h); a table whose definition makes it a disk table (STOKI.TLK,
// KLIENTI.TLK) is searched on disk through its column index
// (data/column_index.h) instead. A table that cannot be opened ends the
// program through the store; an absent code or name gives an empty text, the
// character 0 or status 0. Texts are Windows-1251, at most 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "data/schema.h"
#include "data/table_ops.h"
#include "platform/pick_list.h"

namespace orvel::data {

// ---- Table kinds ----

// Where a kind of master list keeps its key, name, active flag ("1" active,
// anything else inactive) and activation dates, and which block of it may be
// edited. Column numbers are 1-based; 0 means "none" (−1 for the third date
// of ROLI).
struct TableKindRec {
  int32_t Kind = 0;
  int32_t HeaderRows = 0;    // 2: the titles and the "=" rule; data from record 3
  int32_t KeyColumn = 0;
  int32_t NameColumn = 0;
  int32_t ActiveColumn = 0;  // 0: the table has no active flag
  int32_t DateColumn1 = 0;
  int32_t DateColumn2 = 0;
  int32_t DateColumn3 = 0;
  CellBlockRec EditBlock;    // to row 0: to the last row; all zero: nothing editable
};

inline constexpr int32_t kTableKindCount = 16;

// Kinds 1 .. 16 (element 0 unused): 1 VIDOVE_PLASHTANIA, 2 TARGOVSKI_OBEKTI,
// 3 OPERACII, 4 OPERATORI, 5 TABLICA_NASTROIKI, 6 ROLI, 7 RABOTNI_MESTA, 8 the
// LOG register, 9 STOKI, 10 KLIENTI, 11 KASI_OPERATORI, 12 NOM_MERKI,
// 13 NOM_GRUPI, 14 PRINTER_SETTINGS, 15 TABLE_STATUS, 16 NASTROIKI_OPERATORI.
extern std::array<TableKindRec, kTableKindCount + 1> TableKinds;

// Fills TableKinds. Called at the start of the settings load and of the
// data-set creation.
void InitTableKinds();

// The descriptor of kind, or an all-zero one for a kind outside 1 .. 16.
const TableKindRec& TableKindOf(int32_t kind);

// ---- Activity and roles ----

// Looks code up in the kind's key column of table: status 0 when the code is
// absent, 1 when its active cell is "1" (or the kind has no active column),
// 2 otherwise. The second form also gives the record found (0 when absent).
void CheckActive(int32_t kind, const std::string& table, const std::string& code, int32_t& status);
void CheckActive(int32_t kind, const std::string& table, const std::string& code, int32_t& status,
                 int32_t& row);

// Activates (event "31") or deactivates (event "32") data record row of the
// table shown in the browser (BrowserTableName, data/browser_state.h): the
// kind's active cell := "1" or "0", and today's date is stamped. Kinds 6 and
// 11 keep the activation date in their first date column and the
// deactivation date in the second; the others in the second and the third.
// Activation first empties the deactivation date when it is today, and
// stamps the activation date; deactivation likewise. An in-memory table is
// changed in the store (which is then saved), a disk table on the open-table
// stack (pushed unless it is the current table). A row outside the data
// records, another event, or a kind without an active column changes
// nothing. On return row is the table's last record index.
void MarkRowActive(int32_t kind, const std::string& eventCode, int32_t& row);

// Column 2 of the ROLI.TLK row whose column 1 is role in decimal.
void RoleName(int32_t role, std::string& name);
// Whether the role may edit tables and settings: only role 2 (administrator).
bool RoleCanEdit(int32_t role);

// ---- Pick lists ----

// The pick list of a master list (or a fixed list) as listId says, and the
// item it selects (selected -1 when none matches); the window shows it in a
// combo box (platform/ui/pick_list_controls.h):
//  "10"          the names of sourceTable's rows (VIDOVE_PLASHTANIA kind 1,
//                PRINTER_LIST kind 14); selects the name equal to current,
//                or, when current is empty, the first, whose name becomes
//                current;
//  "12", "12N1"  key (5 characters) and name (20) (ROLI 6, TARGOVSKI_OBEKTI
//                2, NOM_GRUPI 13, OPERATORI 4, VIDOVE_PLASHTANIA 1; kinds 6 and
//                13 take only one-character keys); selects the key current;
//  "100"         the tax groups А .. З with their rates, value (5) and label;
//                selects the value current, or, when current is empty,
//                DefaultTaxGroup;
//  "101"         the CSV separators #9 , ; F with their descriptions, like
//                "100"; when current is empty selects CsvSeparator;
//  "120"         the active trading sites (TARGOVSKI_OBEKTI kind 2): code (5)
//                and name; selects the first item;
//  "123"         kind 5 over RABOTNI_MESTA: the active workplaces, their site
//                code (5) and site name; kind 12 over NOM_MERKI: the
//                two-character units, their whole-units flag (5) and name;
//                selects the key current (none when current is empty).
// Only data records whose kind's active cell is "1" are taken (every record
// when the kind has no active column). Cells are cut to their widths and each
// item's text ends without trailing blanks; its code is what the selection
// compares with (the trimmed key, value or name). Any other listId gives
// nothing: the combo stays as it was.
std::optional<platform::PickList> BuildPickList(const std::string& sourceTable, int32_t kind,
                                                const std::string& listId, std::string& current);
// BuildPickList with the payment kinds' table, kind 1 and list "10".
platform::PickList FillPaymentKindCombo(std::string& current);
// Removes the item whose text is text, or, when text is empty, the item
// "ВСИЧКИ"; the selection stays on the same item (none when that one was
// removed).
void RemoveComboItem(platform::PickList& list, const std::string& text);

// ---- Payments and VAT ----

inline constexpr char kCashPaymentCode = 'P';
inline constexpr char kCreditPaymentCode = 'N';
inline constexpr char kCardPaymentCode = 'D';

// Whether the payment code is a card's: "D", or one of the further card kinds
// "i" .. "s" (VISA, MASTERCARD and the others), which a document takes as "D".
constexpr bool IsCardPaymentCode(char code) { return code == kCardPaymentCode || (code >= 'i' && code <= 's'); }

// The name (column 1) of the payment kind whose code (column 2) is code
// upper-cased; empty when absent.
void PaymentKindName(char code, std::string& name);
// The first character of the code (column 2) of the payment kind named by the
// first blank-separated word of name, upper-cased; the character 0 when the
// name is absent or its code empty.
char PaymentKindCode(const std::string& name);
// Why amount may not be paid with the payment kind code (compared as stored);
// empty when it may: 0 <= amount <= its maximum (column 3), or amount >= 0 for
// credit ("N"). An unknown code is checked against the cash ("P") maximum. A
// refused amount gives "Тази стойност за плащане е недопустима: " + amount +
// " - максимумът е " + maximum; a kind without a maximum (or a pending table
// error) "Грешка е плащането: няма зададен максимум за този вид плащане".
std::string PaymentRefusal(char code, double amount);
// Whether amount may be paid with code (PaymentRefusal empty); a refusal is
// told in one modal message box; nothing else changes.
bool ValidatePayment(char code, double amount);
// The VAT part of gross at the rate text (its first 30 characters read as a
// percentage; 0 when it is no number, or no usable rate): vat rounded to
// cents, ties to even, and net := gross - vat.
void SplitVat(double& net, double& vat, const std::string& rateText, double gross);
// The same split at the rate as a number (a percentage): every VAT figure of
// a document (its payments, its A4 page) is split so and adds up to gross.
void SplitVatAtRate(double& net, double& vat, double rate, double gross);

// ---- Document texts that need no document ----

// The name of the document kind of code's first character: "1" "Фискален
// Бон", "2" "Данъчна Фактура", "3" "Служебен Бон", "4" "Служебно въведени",
// "6" "Сторно", "7" "Фактура след бон"; empty for any other.
void DocumentKindName(const std::string& code, std::string& name);
// The document-number key: empty when part and group are both 0, else part
// and group as 4 digits each joined by "_" ("0012_3005").
std::string DocNumberTextOf(int32_t part, int32_t group);
// The first 7 characters of text right-aligned in 7 and filled with "0" on
// the left, a blank, and docNumberText; cut to 80 characters.
std::string LineWithDocNumberOf(const std::string& text, const std::string& docNumberText);
// The reverse of LineWithDocNumberOf: numberText := the first 7 characters;
// the rest, trimmed, split at its first "_" into partText and groupText (both
// trimmed; without "_" the whole rest is partText and groupText is empty);
// number, part and group := the three texts as integers (0 for a text that is
// no integer).
void ParseLineWithDocNumber(const std::string& line, std::string& numberText, std::string& partText,
                            std::string& groupText, int32_t& number, int32_t& part, int32_t& group);
// For mode 4 the date dd.mm.yyyy as yyyy.mm.dd (parts re-padded to 4, 2 and 2
// digits), a key that sorts by time; empty for every other mode.
void DateKey(int32_t mode, const std::string& date, std::string& key);

// ---- Tax groups and the fields of a stock name ----

// The VAT rate texts of the tax groups А .. З as the fiscal device reports
// them (filled by the device layer).
extern std::array<std::string, 8> TaxGroupRates;

// The letter of a group code: the character (code div 1000) + 191 ("А" for
// 1xxx .. "З" for 8xxx) when code div 1000 is not 0, else DefaultTaxGroup.
void TaxGroupLetter(int32_t code, std::string& letter);
// For the letters "А" .. "З" the group's rate text with its first "%"
// removed; empty for any other text.
void TaxGroupPercent(const std::string& letter, std::string& rate);

// The layout of the stock table's first two columns: the width of the code
// column and the position just after the name column (code width + name
// width). Set by the stock list from STOKI.TLK's format; the built-in layout
// gives 7 and 50.
extern int32_t CodeFieldWidth;
extern int32_t CodeFieldEnd;

// The unit of measure a stock name carries: its three characters from
// position CodeFieldEnd - CodeFieldWidth - 2 on, trimmed (characters 41 .. 43
// of the built-in layout).
void LineFieldText(const std::string& name, std::string& field);
// The department letter a stock name carries: its character at position
// CodeFieldEnd - CodeFieldWidth - 4 (39 of the built-in layout), not trimmed.
void LineFieldText2(const std::string& name, std::string& field);

// ---- Device texts ----

// date := the text before the first blank and rest := the text after it (both
// trimmed); characters 3 and 6 of date become "."; in mode 3 a date shorter
// than 10 characters gets "20" before its 7th character (05-03-24 becomes
// 05.03.2024).
void DeviceDateText(const std::string& text, std::string& date, std::string& rest, int32_t mode);
// How a device takes the texts below; the device layer's family table holds
// one for each family.
struct DeviceTextForms {
  // The mark before an amount discount.
  char amount_discount_mark = ';';
  // An amount discount's signed number is added to the total too.
  bool amount_discount_in_total = false;
  // The date-time as "dd-mm-yy hh:mm"; otherwise "ddmmyyhhmmss".
  bool short_date_time = false;
};
// The date dd.mm.yyyy and time hh:mm:ss as a device of those forms takes
// them.
void PrinterDateTime(const std::string& date, const std::string& time, const DeviceTextForms& forms,
                     std::string& text);
// The device text of a sale line's discount ("p" percent or "a" amount,
// then a number): value := the number; a positive number is sent negated.
// "a": the forms' amount mark + number, and the signed number is added to
// total when the forms say so; any other letter: "," + number. A discount of
// fewer than 2 characters gives the empty text and 0.
void DiscountCommandText(const std::string& discount, const DeviceTextForms& forms, std::string& text, double& value,
                         double& total);

// A department record read from the fiscal device.
struct DepartmentRec {
  int32_t Number = 0;
  std::string Name;  // at most 255 characters
  char Flag = 0;     // the one-character field
  int32_t Number2 = 0;
  double Amount = 0;
};

inline constexpr int32_t kMaxDepartmentRecords = 4;

// Records 1 .. FiscalMemoryRecordCount (element 0 unused).
extern std::array<DepartmentRec, kMaxDepartmentRecords + 1> DepartmentRecords;
extern int32_t FiscalMemoryRecordCount;

// Appends the department records of a device reply: records separated by
// ";", each "number,name" LF "flag,number2,amount" (every part trimmed). A
// record whose number is 0 or whose name is empty is skipped, and so is every
// record once four are held. The caller sets FiscalMemoryRecordCount to 0
// before reading the departments.
void ParseFiscalMemoryRecords(const std::string& text);

}  // namespace orvel::data
