/*
 * Answers questions about the reference tables and turns codes into texts and back: activity of
 * rows, pick lists, payment limits, VAT, document numbers, tax groups and fiscal device texts.
 * TableKinds tells which column of each kind of table holds the key, name, active mark and dates;
 * TableKindOf fills it on first use, and CheckActive, MarkRowActive and BuildPickList work through
 * it. Single values are fetched with LookupAny, while pick lists and payment limits read a whole
 * table with ReadRows. Both give an empty result while an error is pending.
 */
#include "data/lookups.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/browser_state.h"
#include "data/column_index.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

// Indexed by kind from 1; slot 0 stays blank.
std::array<TableKindRec, kTableKindCount + 1> TableKinds{};
std::array<std::string, 8> TaxGroupRates{};
int32_t CodeFieldWidth = 7;
int32_t CodeFieldEnd = 50;
// Filled from slot 1 on, with FiscalMemoryRecordCount as the index of the last record stored.
std::array<DepartmentRec, kMaxDepartmentRecords + 1> DepartmentRecords{};
// ParseFiscalMemoryRecords appends after this position and does not reset it, so records of
// successive calls add up.
int32_t FiscalMemoryRecordCount = 0;

namespace {

constexpr int32_t kHeaderRows = 2;
// Records 1 and 2 are the titles and the rule, so data begins at record 3.
constexpr int32_t kFirstDataRow = kHeaderRows + 1;

// Looks value up in keyCol of a table of either store (LookupCellAny; disk
// tables such as the stock table are never pulled into memory) from record 1 (the cell without trailing
// blanks and the value compared upper-cased): row := the first match and text
// := its resultCol cell; row 0 and an empty text without one.
void LookupAny(const std::string& value, const std::string& table, int32_t keyCol, int32_t resultCol,
              int32_t& row, std::string& text) {
  // Cleared before the error test, so that a caller sees "not found" and not an old value when an
  // error is pending.
  row = 0;
  text.clear();
  if (!ErrorPending()) LookupCellAny(value, table, keyCol, resultCol, row, text);
}

// ---- Rows of an in-memory table read whole ----

// The cells (without trailing blanks) of records 0 .. last of an in-memory
// table; rows[r][c - 1] is the cell of column c. Empty when it cannot be opened.
using Rows = std::vector<std::vector<std::string>>;

Rows ReadRows(const std::string& table) {
  Rows rows;
  if (ErrorPending() || !VDiskOpenTable(DataFileName(table))) return rows;
  VTableObj& t = *CurrentVTable;
  const int32_t columns = t.column_count();
  // Starts at record 0 so that an index into the result is the record number itself.
  for (int32_t r = 0; r <= t.LastRecord && !ErrorPending(); ++r) {
    // Leaves the loop and not the function, so that the table opened above is still popped. The
    // rows read so far are returned.
    if (!t.ReadRecord(r)) break;
    std::vector<std::string> cells(static_cast<std::size_t>(columns));
    for (int32_t c = 1; c <= columns; ++c) t.ExtractCell(t.Buffer, c, cells[static_cast<std::size_t>(c - 1)]);
    rows.push_back(std::move(cells));
  }
  VDiskPopCurrent();
  return rows;
}

// A row or column outside the table reads as an empty cell, so callers need no bounds checks of
// their own. The reference points into rows and is good only as long as they are.
const std::string& CellOf(const Rows& rows, int32_t row, int32_t col) {
  static const std::string empty;
  if (row < 0 || row >= static_cast<int32_t>(rows.size()) || col < 1) return empty;
  const auto& cells = rows[static_cast<std::size_t>(row)];
  return col <= static_cast<int32_t>(cells.size()) ? cells[static_cast<std::size_t>(col - 1)] : empty;
}

// The first record from `from` on whose col cell equals value, both
// upper-cased; 0 when none.
int32_t FindUpper(const Rows& rows, int32_t col, const std::string& value, int32_t from) {
  const std::string wanted = UpperCaseStr(value);
  // Begins at record 1 at the earliest, which keeps 0 free to mean "none".
  for (int32_t r = std::max(from, 1); r < static_cast<int32_t>(rows.size()); ++r)
    if (UpperCaseStr(CellOf(rows, r, col)) == wanted) return r;
  return 0;
}

// ---- Pick-list items ----

// A cell as the scratch table holds it: cut to its width and, unless it is
// the last of the item, padded with blanks to it.
std::string field(const std::string& text, int width, bool pad) {
  std::string s = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
  if (pad) s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

// The cells {"А", 5} and {"20", 25} become "А", four blanks and "20": each cell but the last is
// padded, so the columns line up in the list.
std::string ItemOf(std::initializer_list<std::pair<std::string, int>> cells) {
  std::string item;
  std::size_t i = 0;
  for (const auto& [text, width] : cells) item += field(text, width, ++i < cells.size());
  return TrimRightStr(item);
}

using platform::PickItem;
using platform::PickList;

// Only the wanted text is trimmed, and case counts. The items' codes must therefore already be
// free of blanks at both ends to be found; -1 means no item.
int FindItem(const std::vector<PickItem>& items, const std::string& wanted) {
  const std::string w = TrimStr(wanted);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].code == w) return static_cast<int>(i);
  return -1;
}

// TodayStr gives the date and the time; the first word is the date alone.
void SetDateCell(std::string& cell) { cell = NthWord(TodayStr(), 1); }

}  // namespace

// ---- Table kinds ----

void InitTableKinds() {
  struct Row {
    int32_t key, name, active, d1, d2, d3;
    CellBlockRec block;
  };
  // Columns left 0 here take the defaults: key 1, name 2, and the dates
  // after the active column.
  static const Row rows[kTableKindCount + 1] = {
      {},
      {2, 1, 4, 5, 6, 7, {3, 3, 13, 3}},    // 1 VIDOVE_PLASHTANIA
      {1, 2, 4, 0, 0, 0, {3, 3, 0, 3}},     // 2 TARGOVSKI_OBEKTI
      {1, 2, 3, 0, 0, 0, {}},               // 3 OPERACII
      {1, 2, 5, 0, 0, 0, {3, 3, 0, 4}},     // 4 OPERATORI
      {1, 2, 0, 3, 4, 0, {3, 2, 0, 2}},     // 5 TABLICA_NASTROIKI
      {1, 2, 4, 5, 6, -1, {}},              // 6 ROLI
      {1, 2, 5, 0, 0, 0, {}},               // 7 RABOTNI_MESTA
      {1, 2, 0, 0, 0, 0, {}},               // 8 LOG register
      {1, 2, 5, 0, 0, 0, {3, 3, 0, 4}},     // 9 STOKI
      {1, 2, 13, 0, 0, 0, {3, 3, 0, 12}},   // 10 KLIENTI
      {1, 2, 4, 0, 0, 0, {3, 3, 0, 3}},     // 11 KASI_OPERATORI
      {1, 2, 0, 0, 0, 0, {}},               // 12 NOM_MERKI
      {1, 2, 0, 0, 0, 0, {}},               // 13 NOM_GRUPI
      {1, 2, 0, 3, 4, 0, {3, 2, 0, 2}},     // 14 PRINTER_SETTINGS
      {1, 2, 0, 0, 0, 0, {}},               // 15 TABLE_STATUS
      {1, 2, 0, 3, 4, 0, {3, 2, 0, 2}},     // 16 NASTROIKI_OPERATORI
  };
  TableKinds[0] = TableKindRec{};
  for (int32_t k = 1; k <= kTableKindCount; ++k) {
    const Row& r = rows[k];
    TableKindRec& rec = TableKinds[static_cast<std::size_t>(k)];
    rec = TableKindRec{};
    rec.Kind = k;
    rec.HeaderRows = kHeaderRows;
    rec.KeyColumn = r.key;
    rec.NameColumn = r.name;
    rec.ActiveColumn = r.active;
    // A date column left 0 follows the active column: kind 2, active in 4, gets 5, 6 and 7.
    // Without an active column the 0 stays, as for kind 8. The -1 of kind 6 is kept too and marks
    // that there is no third date; MarkRowActive skips both values as invalid columns.
    rec.DateColumn1 = r.d1 != 0 || r.active == 0 ? r.d1 : r.active + 1;
    rec.DateColumn2 = r.d2 != 0 || r.active == 0 ? r.d2 : r.active + 2;
    rec.DateColumn3 = r.d3 != 0 || r.active == 0 ? r.d3 : r.active + 3;
    rec.EditBlock = r.block;
  }
}

const TableKindRec& TableKindOf(int32_t kind) {
  static const TableKindRec none;
  if (kind < 1 || kind > kTableKindCount) return none;
  // A slot whose Kind is not its own index has not been filled yet. Building the table here frees
  // callers from any start-up order.
  if (TableKinds[static_cast<std::size_t>(kind)].Kind != kind) InitTableKinds();
  return TableKinds[static_cast<std::size_t>(kind)];
}

// ---- Activity and roles ----

void CheckActive(int32_t kind, const std::string& table, const std::string& code, int32_t& status,
                 int32_t& row) {
  // Status 0 means an unknown kind or a code that was not found, 1 active and 2 inactive. The row
  // is that of the first match, or 0.
  const TableKindRec& k = TableKindOf(kind);
  status = 0;
  row = 0;
  if (k.Kind == 0) return;
  std::string active;
  // A kind without an active column still needs some column to look up, so the key is fetched and
  // its text ignored: there, being found is enough to be active.
  const int32_t result_col = k.ActiveColumn > 0 ? k.ActiveColumn : k.KeyColumn;
  LookupAny(code, table, k.KeyColumn, result_col, row, active);
  if (row == 0) return;
  status = k.ActiveColumn == 0 || active == "1" ? 1 : 2;
}

void CheckActive(int32_t kind, const std::string& table, const std::string& code, int32_t& status) {
  int32_t row = 0;
  CheckActive(kind, table, code, status, row);
}

// Event "31" activates the row and "32" deactivates it; other events change nothing. The row
// parameter works both ways: it comes in as the record to change and, once the table is open, goes
// out as the table's last record, even when nothing was changed.
void MarkRowActive(int32_t kind, const std::string& eventCode, int32_t& row) {
  const TableKindRec& k = TableKindOf(kind);
  const std::string event = TrimStr(eventCode);
  const bool activate = event == "31";
  const bool known_event = activate || event == "32";
  // Kinds 6 and 11 keep the two dates in their first and second date columns, the others in the
  // second and third. For kind 4, active in column 5, activation is dated in 7 and deactivation in
  // 8; for kind 11, active in column 4, they are 5 and 6.
  const bool first_two = kind == 6 || kind == 11;
  const int32_t on_col = first_two ? k.DateColumn1 : k.DateColumn2;
  const int32_t off_col = first_two ? k.DateColumn2 : k.DateColumn3;
  const std::string table = DataFileName(BrowserTableName);

  std::string today;
  SetDateCell(today);
  // Changes record row of either kind of table (both have the same record and
  // cell operations). True when row is a data row the event changes.
  auto change_row = [&](auto& t) {
    if (!known_event || row < kFirstDataRow || row > t.LastRecord) return false;
    if (!t.ReadRecord(row)) return true;
    // Rejects the 0 and -1 that stand for "no such column", as well as columns a narrower table
    // does not have.
    auto valid = [&t](int32_t c) { return c >= 1 && c <= t.column_count(); };
    if (valid(k.ActiveColumn)) {
      const int32_t stamp = activate ? on_col : off_col;
      const int32_t other = activate ? off_col : on_col;
      t.PutCell(k.ActiveColumn, activate ? "1" : "0");
      std::string other_text;
      if (valid(other)) t.ExtractCell(t.Buffer, other, other_text);
      // The opposite date is removed only if it is today's, so switching a row on and off within a
      // day leaves one date. An earlier date stays beside the new one.
      if (valid(other) && other_text == today) t.PutCell(other, "");
      if (valid(stamp)) t.PutCell(stamp, today);
    }
    t.WriteRecord(row);
    return true;
  };

  if (ErrorPending() || BrowserTableName.empty()) return;
  // A table of the in-memory store is changed there and then saved. The disk branch below works on
  // the file's own table object and needs no such save.
  if (TableOnVDisk(table)) {
    if (!VDiskOpenTable(table)) return;
    const bool changed = change_row(*CurrentVTable);
    // Read before the pop, after which CurrentVTable no longer stands for this table.
    row = CurrentVTable->LastRecord;
    VDiskPopCurrent();
    if (changed && !ErrorPending()) SaveVDiskOnExit();
    return;
  }

  BaseFObj* current = CurrentTable();
  // A table that is already current is used in place; otherwise it is pushed here and popped at
  // the end, so the caller's current table is the same afterwards.
  const bool pushed = !(current && current->TableName == table);
  if (pushed) {
    if (!PushTable(table)) return;
    current = CurrentTable();
  }
  change_row(*current);
  row = current->LastRecord;
  if (pushed) PopTable();
}

void RoleName(int32_t role, std::string& name) {
  int32_t row = 0;
  LookupAny(IntToShortStr(role), roles::kFile, roles::kCode, roles::kName, row, name);
}

bool RoleCanEdit(int32_t role) { return role == 2; }

// ---- Pick lists ----

std::optional<PickList> BuildPickList(const std::string& sourceTable, int32_t kind, const std::string& listId,
                                      std::string& current) {
  // The list id decides what an item shows and which code it carries. An id not named here gives
  // no list at all, which differs from a known id with an empty table: that gives a list without
  // items.
  const bool names = listId == "10";
  const bool keyed = listId == "12" || listId == "12N1";
  const bool fixed = listId == "100" || listId == "101";
  const bool sites = listId == "120";
  const bool triple = listId == "123";
  if (!(names || keyed || fixed || sites || triple)) return std::nullopt;

  const TableKindRec& k = TableKindOf(kind);
  std::vector<PickItem> items;
  if (fixed) {
    // These rates are only labels of this list; TaxGroupPercent takes its rates from
    // TaxGroupRates.
    static const std::string groups[] = {"А"_cp, "Б"_cp, "В"_cp, "Г"_cp, "Д"_cp, "Е"_cp, "Ж"_cp, "З"_cp};
    static const std::string rates[] = {"0", "20", "20", "9", "0", "0", "0", "0"};
    static const std::string separators[] = {"#9", ",", ";", "F"};
    static const std::string descriptions[] = {"табулатор"_cp, "запетая(файл)"_cp,
                                               "точка_и_запетая(файл)"_cp, "фиксирана_ширина"_cp};
    const bool tax = listId == "100";
    const int count = tax ? 8 : 4;
    for (int i = 0; i < count; ++i) {
      const std::string& value = tax ? groups[i] : separators[i];
      const std::string& label = tax ? rates[i] : descriptions[i];
      // The code is cut to the same 5 characters as the shown cell, then trimmed, which is the
      // form FindItem compares with.
      items.push_back({ItemOf({{value, 5}, {label, 25}}), TrimStr(field(value, 5, false))});
    }
  } else if (!sourceTable.empty()) {
    const Rows rows = ReadRows(sourceTable);
    Rows site_rows, workplace_rows;
    // The side tables are read once before the loop, and only for the lists that join them,
    // instead of once for every row.
    if (sites || (triple && kind == 5)) site_rows = ReadRows(trading_sites::kFile);
    if (triple && kind == 5) workplace_rows = ReadRows(workplaces::kFile);
    for (int32_t i = kFirstDataRow; i < static_cast<int32_t>(rows.size()); ++i) {
      // Inactive rows are left out; a kind without an active column shows all its rows.
      if (k.ActiveColumn > 0 && CellOf(rows, i, k.ActiveColumn) != "1") continue;
      const std::string& key = CellOf(rows, i, k.KeyColumn);
      const std::string& name = CellOf(rows, i, k.NameColumn);
      if (names) {
        items.push_back({ItemOf({{name, 25}}), TrimRightStr(field(name, 25, false))});
      } else if (keyed) {
        // For kinds 6 and 13 only keys of one character are offered, so "3" is listed and "12" is
        // not.
        if ((kind == 6 || kind == 13) && TrimStr(key).size() != 1) continue;
        items.push_back({ItemOf({{key, 5}, {name, 20}}), TrimStr(field(key, 5, false))});
      } else if (sites) {
        const int32_t s = FindUpper(site_rows, trading_sites::kCode, key, kFirstDataRow);
        // The row must point to an existing site that is itself active, and the name shown comes
        // from the site's table.
        if (s == 0 || CellOf(site_rows, s, trading_sites::kActive) != "1") continue;
        items.push_back({ItemOf({{key, 5}, {CellOf(site_rows, s, trading_sites::kName), 25}}),
                         TrimStr(field(key, 5, false))});
      } else if (triple && kind == 5) {
        const int32_t w = FindUpper(workplace_rows, workplaces::kCode, key, 1);
        // Here the workplace has to exist and be active. The site is looked up only for its name,
        // and its active mark is not asked for.
        if (w == 0 || CellOf(workplace_rows, w, workplaces::kActive) != "1") continue;
        const std::string& site = CellOf(rows, i, workplaces::kSite);
        const int32_t s = FindUpper(site_rows, trading_sites::kCode, site, 1);
        items.push_back({ItemOf({{key, 5}, {site, 5}, {CellOf(site_rows, s, trading_sites::kName), 25}}),
                         TrimStr(field(key, 5, false))});
      } else if (triple && kind == 12) {
        // Only units with a two-character key are offered.
        if (TrimStr(key).size() != 2) continue;
        items.push_back({ItemOf({{key, 5}, {CellOf(rows, i, units::kWhole), 5}, {CellOf(rows, i, units::kName), 25}}),
                         TrimStr(field(key, 5, false))});
      }
    }
  }

  int selected = -1;
  if (names) {
    // An empty current name selects the first item and is also written back, so the caller's value
    // and the selection agree.
    if (TrimStr(current).empty()) {
      if (!items.empty()) {
        selected = 0;
        current = items[0].code;
      }
    } else {
      // Only trailing blanks go, as in the codes of this list, so a name that starts with a blank
      // can still match.
      const std::string wanted = TrimRightStr(current);
      for (std::size_t i = 0; i < items.size() && selected < 0; ++i)
        if (items[i].code == wanted) selected = static_cast<int>(i);
    }
  } else if (fixed) {
    if (TrimStr(current).empty()) {
      // Both settings are tried whichever of the two lists is being built. The lists have no code
      // in common, so a tax letter matches only in "100" and a separator of "101" only there.
      selected = FindItem(items, DefaultTaxGroup);
      const int separator = FindItem(items, CsvSeparator);
      if (separator >= 0) selected = separator;
    } else {
      selected = FindItem(items, current);
    }
  } else if (sites) {
    // This list opens on its first item whatever the current value is.
    selected = items.empty() ? -1 : 0;
  } else if (!TrimStr(current).empty()) {
    selected = FindItem(items, current);
  }

  return PickList{std::move(items), selected};
}

// The result can be dereferenced without a test because "10" is a known list id, for which
// BuildPickList returns a list even if the table cannot be read.
PickList FillPaymentKindCombo(std::string& current) {
  return *BuildPickList(payment_kinds::kFile, 1, "10", current);
}

void RemoveComboItem(PickList& list, const std::string& text) {
  // An empty text stands for the item "ВСИЧКИ". The conditional makes a temporary string, which
  // the const reference keeps alive to the end of the function.
  const std::string& wanted = text.empty() ? "ВСИЧКИ"_cp : text;
  const auto it =
      std::find_if(list.items.begin(), list.items.end(), [&](const PickItem& item) { return item.text == wanted; });
  if (it == list.items.end()) return;
  const int index = static_cast<int>(it - list.items.begin());
  list.items.erase(it);
  // Keeps the selection on the same item: with 3 selected, removing item 1 makes it 2. Removing
  // the selected item itself leaves none selected.
  if (list.selected == index) list.selected = -1;
  else if (list.selected > index) --list.selected;
}

// ---- Payments and VAT ----

void PaymentKindName(char code, std::string& name) {
  name.clear();
  if (code == '\0') return;
  int32_t row = 0;
  LookupAny(std::string(1, UpCaseCp1251(code)), payment_kinds::kFile, payment_kinds::kCode, payment_kinds::kName, row,
             name);
}

// Only the first word of the name is looked up. The result is '\0' for a blank name, a name not
// found or a row with an empty code.
char PaymentKindCode(const std::string& name) {
  std::string word = TrimStr(name);
  const std::size_t blank = word.find(' ');
  if (blank != std::string::npos) word.erase(blank);
  if (word.empty()) return '\0';
  int32_t row = 0;
  std::string code;
  LookupAny(UpperCaseStr(word), payment_kinds::kFile, payment_kinds::kName, payment_kinds::kCode, row, code);
  return row > 0 && !code.empty() ? code[0] : '\0';
}

// An empty answer means the payment is accepted; otherwise it is the message to show. A code
// missing from the table is judged by the cash row, and a kind with a blank maximum is refused, as
// is everything while an error is pending.
std::string PaymentRefusal(char code, double amount) {
  const Rows rows = ReadRows(payment_kinds::kFile);
  auto max_of = [&rows](char c, bool& found) {
    for (int32_t r = kFirstDataRow; r < static_cast<int32_t>(rows.size()); ++r) {
      if (CellOf(rows, r, payment_kinds::kCode) == std::string(1, c)) {
        found = true;
        return TrimStr(CellOf(rows, r, payment_kinds::kMaximum));
      }
    }
    found = false;
    return std::string();
  };
  bool found = false;
  std::string max = max_of(code, found);
  if (!found) {
    code = kCashPaymentCode;
    max = max_of(code, found);
  }

  bool ok = false;
  if (!ErrorPending() && !max.empty()) {
    double maximum = 0;
    int bad = 0;
    StrToFloatTrim(max, maximum, bad);
    ok = amount >= 0 && amount <= maximum;
    // Credit may exceed its maximum but must not be negative. It still needs a maximum in the
    // table, because this line is reached only when one is set.
    if (amount >= 0 && code == kCreditPaymentCode) ok = true;
    if (!ok) return "Тази стойност за плащане е недопустима: "_cp + FloatToStrTrimmed(amount) + " - максимумът е "_cp + max;
  }
  if (!ok) return "Грешка е плащането: няма зададен максимум за този вид плащане"_cp;
  return {};
}

bool ValidatePayment(char code, double amount) {
  const std::string refusal = PaymentRefusal(code, amount);
  if (!refusal.empty()) ShowShortMessage(refusal);
  return refusal.empty();
}

void SplitVat(double& net, double& vat, const std::string& rateText, double gross) {
  double rate = 0;
  int bad = 0;
  StrToFloatTrim(CopyStr(rateText, 1, 30), rate, bad);
  // A rate that does not read counts as 0, which makes the whole gross amount net.
  if (bad != 0) rate = 0;
  SplitVatAtRate(net, vat, rate, gross);
}

void SplitVatAtRate(double& net, double& vat, double rate, double gross) {
  vat = 0;
  // A rate of -100 % or below has no gross price to be part of.
  if (rate != 0 && std::isfinite(rate) && rate > -100) {
    // The VAT contained in a gross amount: 120 at 20 % gives 120 x (1 - 1 / 1.2) = 20, and net
    // 100.
    vat = gross * (1 - 1 / (1 + rate / 100));
    // In the default rounding mode nearbyint takes an exact half to the even neighbour, unlike the
    // half-up rounding of the line amounts.
    vat = std::nearbyint(vat * 100) / 100;
  }
  // Taken as the remainder, so that net and VAT always make up the gross amount whatever the
  // rounding did.
  net = gross - vat;
}

// ---- Document texts that need no document ----

void DocumentKindName(const std::string& code, std::string& name) {
  name.clear();
  if (code.empty()) return;
  // Only the first character counts. Characters without a case, such as '5', leave the name empty.
  switch (code[0]) {
    case '1': name = "Фискален Бон"_cp; break;
    case '2': name = "Данъчна Фактура"_cp; break;
    case '3': name = "Служебен Бон"_cp; break;
    case '4': name = "Служебно въведени"_cp; break;
    case '6': name = "Сторно"_cp; break;
    case '7': name = "Фактура след бон"_cp; break;
    default: break;
  }
}

std::string DocNumberTextOf(int32_t part, int32_t group) {
  // Part 1 and group 23 give "0001_0023"; both zero means there is no number, and the text is
  // empty.
  if (part == 0 && group == 0) return {};
  return IntToStrZeroPad(part, 4) + "_" + IntToStrZeroPad(group, 4);
}

std::string LineWithDocNumberOf(const std::string& text, const std::string& docNumberText) {
  // Takes at most 7 characters and fills up with zeros on the left, so "123" becomes "0000123".
  // The fixed width is what lets ParseLineWithDocNumber cut the line apart by position.
  std::string number = text.substr(0, std::min<std::size_t>(text.size(), 7));
  number.insert(0, 7 - number.size(), '0');
  return CutStr(number + " " + docNumberText, 80);
}

void ParseLineWithDocNumber(const std::string& line, std::string& numberText, std::string& partText,
                            std::string& groupText, int32_t& number, int32_t& part, int32_t& group) {
  // Reverses LineWithDocNumberOf: "0000123 0001_0023" gives the numbers 123, 1 and 23. Without an
  // underscore the whole rest is the part and the group is 0.
  numberText = CopyStr(line, 1, 7);
  const std::string rest = TrimStr(CopyStr(line, 8, kShortStringMax));
  const std::size_t underscore = rest.find('_');
  if (underscore == std::string::npos) {
    partText = rest;
    groupText.clear();
  } else {
    partText = TrimStr(rest.substr(0, underscore));
    groupText = TrimStr(rest.substr(underscore + 1));
  }
  // A text that is no number becomes 0, while the text results keep what the line really held.
  auto integer = [](const std::string& s) {
    int32_t n = 0;
    int bad = 0;
    StrToIntTrim(s, n, bad);
    return bad == 0 ? n : 0;
  };
  number = integer(numberText);
  part = integer(partText);
  group = integer(groupText);
}

void DateKey(int32_t mode, const std::string& date, std::string& key) {
  key.clear();
  // Only mode 4 produces a key. It puts the year first, so "05.03.2024" becomes "2024.03.05" and
  // comparing keys as texts compares the dates.
  if (mode != 4) return;
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  key = IntToStrZeroPad(year, 4) + "." + IntToStrZeroPad(month, 2) + "." + IntToStrZeroPad(day, 2);
}

// ---- Tax groups and the fields of a stock name ----

void TaxGroupLetter(int32_t code, std::string& letter) {
  // The thousands of the code are the group: 3012 gives 3, and 3 + 191 = 194 is "В" in code page
  // 1251. Codes whose thousands are 0 take the default group.
  const int32_t group = code / 1000;
  if (group == 0) {
    letter = DefaultTaxGroup;
    return;
  }
  letter = std::string(1, static_cast<char>(static_cast<unsigned char>((group + 191) & 0xFF)));
}

void TaxGroupPercent(const std::string& letter, std::string& rate) {
  rate.clear();
  if (letter.size() != 1) return;
  // Letters outside the eight from "А" to "З" leave the rate empty. A stored "20%" comes back as
  // "20", so that it reads as a number.
  const int index = static_cast<unsigned char>(letter[0]) - 192;  // "А" is 192
  if (index < 0 || index >= 8) return;
  rate = TaxGroupRates[static_cast<std::size_t>(index)];
  const std::size_t percent = rate.find('%');
  if (percent != std::string::npos) rate.erase(percent, 1);
}

void LineFieldText(const std::string& name, std::string& field) {
  // With the starting widths this is 50 - 7 - 2 = 41, so characters 41 to 43, just before the
  // 7-character code field that ends at 50.
  field = TrimStr(CopyStr(name, CodeFieldEnd - CodeFieldWidth - 2, 3));
}

void LineFieldText2(const std::string& name, std::string& field) {
  // One character at position 39 with the starting widths. It is not trimmed, so a blank there is
  // returned as a blank.
  field = CopyStr(name, CodeFieldEnd - CodeFieldWidth - 4, 1);
}

// ---- Device texts ----

void DeviceDateText(const std::string& text, std::string& date, std::string& rest, int32_t mode) {
  // Split into locals first, so that text may be the same variable as date or rest.
  std::string d, r;
  SplitAtSpace(text, d, r);
  date = TrimStr(d);
  rest = TrimStr(r);
  // Forces dots at the third and sixth places, whatever the device put there: "05-03-24" becomes
  // "05.03.24", and mode 3 then expands it to "05.03.2024".
  if (date.size() >= 3) date[2] = '.';
  if (date.size() >= 6) date[5] = '.';
  // A date too short to hold a year is left alone: an empty device reply stays empty.
  if (mode == 3 && date.size() < 10 && date.size() >= 6) InsertStr("20", date, 7);
}

void PrinterDateTime(const std::string& date, const std::string& time, const DeviceTextForms& forms,
                     std::string& text) {
  // Cut by position from dd.mm.yyyy and hh:mm:ss, with only the last two digits of the year. The
  // date 05.03.2024 at 14:07:09 gives "05-03-24 14:07" in the short form and "050324140709" in the
  // other.
  const std::string dd = CopyStr(date, 1, 2), mm = CopyStr(date, 4, 2), yy = CopyStr(date, 9, 2);
  const std::string hh = CopyStr(time, 1, 2), mi = CopyStr(time, 4, 2), ss = CopyStr(time, 7, 2);
  if (forms.short_date_time)
    text = dd + "-" + mm + "-" + yy + " " + hh + ":" + mi;
  else
    text = dd + mm + yy + hh + mi + ss;
}

void DiscountCommandText(const std::string& discount, const DeviceTextForms& forms, std::string& text, double& value,
                         double& total) {
  text.clear();
  value = 0;
  if (discount.size() < 2) return;
  std::string t = TrimStr(discount.substr(1));
  int bad = 0;
  StrToFloatTrim(t, value, bad);
  // The device text carries a discount as a negative number, while value stays positive: "p10"
  // gives ",-10" and 10. A number the cell already holds as negative keeps its own sign.
  if (value > 0) t = "-" + t;
  if (discount[0] == 'a') {
    text = forms.amount_discount_mark + t;
    if (forms.amount_discount_in_total) {
      double x = 0;
      int code = 0;
      // Skips the mark and reads the signed number, so a discount of 5 lowers total by 5. A text
      // that does not read leaves total alone.
      StrToFloatTrim(text.substr(1), x, code);
      if (code == 0) total += x;
    }
  } else {
    text = "," + t;
  }
  text = CutStr(text);
}

// Each record ends at a semicolon and holds number, name, line break, flag, second number and
// amount. From "1,Bar\nA,5,12.50" come Number 1, Name "Bar", Flag 'A', Number2 5 and Amount 12.5.
void ParseFiscalMemoryRecords(const std::string& text) {
  std::string left = TrimStr(text);
  while (!left.empty()) {
    std::string record, rest;
    SplitAt(left, record, rest, ';');
    left = TrimStr(rest);
    record = TrimStr(record);

    std::string head, tail;
    SplitAt(record, head, tail, ',');
    int32_t number = 0;
    int bad = 0;
    StrToIntTrim(TrimStr(head), number, bad);
    std::string name;
    SplitAt(tail, name, tail, '\n');
    name = TrimStr(name);
    std::string flag_field;
    SplitAt(tail, flag_field, tail, ',');
    flag_field = TrimStr(flag_field);
    std::string number2_field;
    SplitAt(tail, number2_field, tail, ',');
    int32_t number2 = 0;
    StrToIntTrim(TrimStr(number2_field), number2, bad);
    double amount = 0;
    StrToFloatTrim(TrimStr(tail), amount, bad);

    // Only four department records are kept; the device never reports more.
    if (number == 0 || name.empty()) continue;
    // Tested for each record because the count is shared and carries over between calls. Surplus
    // records are still parsed but dropped, so the index below stays within the array.
    if (FiscalMemoryRecordCount < 0 || FiscalMemoryRecordCount >= kMaxDepartmentRecords) continue;
    // Counts up before indexing, so the first record goes to slot 1 and slot 0 is left unused.
    DepartmentRec& rec = DepartmentRecords[static_cast<std::size_t>(++FiscalMemoryRecordCount)];
    rec.Number = number;
    rec.Name = CutStr(name);
    rec.Flag = flag_field.empty() ? '\0' : flag_field[0];
    rec.Number2 = number2;
    rec.Amount = amount;
  }
}

}  // namespace orvel::data
