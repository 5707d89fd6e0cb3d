/*
 * Checks the shared lookup rules in two groups of tests. The LookupsTest cases run against small
 * master lists that the fixture puts into the in-memory store before each test; two of them also
 * build a stock table on disk to exercise the other search path. The SaleRules cases need no data
 * set, and the tax-group and department ones first set the globals they read. Where outputs start
 * as -1 or "?", a result that the function forgets to write fails the test. Expected row numbers
 * count from 3, because the two header records come first.
 */
#include "data/lookups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

namespace headless = platform::ui::headless;
using testing::make_vtable;
using testing::Rows;

// Takes the date text from the same helper library as the program, so seeded and expected stamps
// are compared in one format; the time part is dropped.
std::string today() {
  std::string date, time;
  GetDateTimeStrs(0, date, time);
  return date;
}

// Reduces a list to its display texts, so one vector comparison checks the contents, the order and
// the padding together.
std::vector<std::string> texts_of(const platform::PickList& list) {
  std::vector<std::string> texts;
  for (const platform::PickItem& item : list.items) texts.push_back(item.text);
  return texts;
}

// The master lists of a small data set in memory, with the default payment
// kinds.
class LookupsTest : public testing::TempDirTest {
 protected:
  // The temporary directory is set up before the store starts, and TearDown undoes the two in the
  // opposite order. The descriptors must be filled before a test looks anything up by kind.
  void SetUp() override {
    testing::TempDirTest::SetUp();
    VDiskInit();
    InitTableKinds();
    // The rows differ in what the tests need: VISA is inactive and so missing from pick lists, "k"
    // is a lower-case code, and ВСИЧКИ has no maximum. The records are numbered 3 to 8 in this
    // order.
    make_vtable(payment_kinds::kFile, "12,5,10,2,10,10,10", "плащане,код,макс.,а."_cp,
                {{"БРОЙ"_cp, "P", "5000", "1"},
                 {"VISA", "i", "500", "0"},
                 {"КАРТА"_cp, "D", "300", "1"},
                 {"КРЕДИТ"_cp, "N", "5000", "1"},
                 {"k_Карта"_cp, "k", "500", "1"},
                 {"ВСИЧКИ"_cp, ".", "", "1"}});
    // Role 3 is inactive and role 12 has a two-character key, so each is left out of the role pick
    // list for a different reason.
    make_vtable(roles::kFile, "4,15,40,2,10,11", "код,роля,права,а."_cp,
                {{"1", "оператор"_cp, "", "1"},
                 {"2", "администратор"_cp, "", "1"},
                 {"3", "одитор"_cp, "", "0"},
                 {"12", "двузначна"_cp, "", "1"}});
    make_vtable(trading_sites::kFile, "5,12,40,2,10,10,10", "код,име,описание,а"_cp,
                {{"0001", "магазин"_cp, "", "1"}, {"0002", "склад"_cp, "", "0"}, {"0003", "щанд"_cp, "", "1"}});
    make_vtable(workplaces::kFile, "5,12,20,20,2,10,10,10", "код,търг.обект,ФУ,ФМ,а."_cp,
                {{"0001", "0001", "", "", "1"}, {"0002", "0003", "", "", "0"}, {"0004", "0003", "", "", "1"}});
    // Units have no active flag. The 1 and 0 in the second column are the whole-units flag, so КГ
    // still counts as active.
    make_vtable(units::kFile, "3,5,15", "МЯ,ЦЯЛА,ЕДИНИЦА"_cp,
                {{"Б"_cp, "1", "БРОЙ"_cp}, {"БР"_cp, "1", "БРОЙ"_cp}, {"КГ"_cp, "0", "КГ КИЛОГРАМ"_cp}});
    // The one operator carries today's date in the second of its three date columns, which is
    // where kind 4 keeps the activation date that a deactivation on the same day must clear.
    make_vtable(operators::kFile, "5,40,5,5,2,10,10,11,10", "код,име,п.код,п.пар,а.,дата акт.,дата пп,дата деакт."_cp,
                {{"100", "Иван"_cp, "1", "", "1", "01.01.2024", today(), ""}});
  }
  void TearDown() override {
    VDiskDone();
    testing::TempDirTest::TearDown();
  }


  // STOKI.TLK on disk, stored as the program stores it (scrambled, protected).
  void make_stock(const Rows& rows) {
    CreateDefinitionRegistries();
    ASSERT_TRUE(CreateTableFromWidthStr2(stock::kFile, "7,43,10,28,2,12,12,12"));
    BaseFObj t;
    ASSERT_TRUE(t.Open(stock::kFile));
    t.InitHeader("код,наименование,цена,баркод,а.,д1,д2,д3"_cp);
    for (const auto& row : rows) {
      // One buffer serves all the rows, so it is blanked first; otherwise a row with fewer cells
      // than columns would inherit the rest from the row before it.
      t.FillBuffer(' ');
      for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
      // Appends after the last record. The header takes records 1 and 2, so the first row given
      // becomes record 3.
      t.WriteRecord(t.LastRecord + 1);
    }
  }

  std::string vcell(const std::string& table, int32_t row, int32_t col) {
    std::string text;
    VDiskGetCell(table, row, col, text);
    return text;
  }
};

TEST_F(LookupsTest, CheckActiveTellsAbsentActiveAndInactiveOnBothKindsOfTable) {
  ASSERT_NO_FATAL_FAILURE(make_stock({{"000001", "ХЛЯБ"_cp, "1.00", "", "1"}, {"000002", "МЛЯКО"_cp, "2.00", "", "0"}}));
  // The lower-case "кг" finding record 5 shows that letter case does not matter in the search.
  // Kind 99 has an all-zero descriptor, so even a code that exists in the table gives status 0 and
  // row 0.
  struct Case {
    int32_t kind;
    std::string table, code;
    int32_t status, row;
  } cases[] = {
      {7, workplaces::kFile, "0001", 1, 3}, {7, workplaces::kFile, "0002", 2, 4},
      {7, workplaces::kFile, "0009", 0, 0}, {12, units::kFile, "кг"_cp, 1, 5},  // no active column
      {9, stock::kFile, "000001", 1, 3},      {9, stock::kFile, "000002", 2, 4},
      {9, stock::kFile, "000003", 0, 0},      {99, workplaces::kFile, "0001", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t status = -1, row = -1;
    CheckActive(c.kind, c.table, c.code, status, row);
    EXPECT_EQ(status, c.status) << c.table << " " << c.code;
    EXPECT_EQ(row, c.row) << c.table << " " << c.code;
  }
  // A disk table is searched on disk, never pulled into the store.
  EXPECT_FALSE(VDiskContains(stock::kFile));
}

TEST_F(LookupsTest, MarkRowActiveStampsTheKindsDateColumnsAndSavesTheStore) {
  BrowserTableName = operators::kFile;
  // Deactivating on the day of the activation empties the activation date.
  int32_t row = 3;
  // row is both input and output: it goes in as the record to change and comes back as the last
  // record index, here also 3 because the table has a single data record.
  MarkRowActive(4, "32", row);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(vcell(operators::kFile, 3, operators::kActive), "0");
  // The first date column plays no part for kind 4, so the old date stays while the second is
  // emptied and the third is stamped.
  EXPECT_EQ(vcell(operators::kFile, 3, operators::kActivated), "01.01.2024");
  EXPECT_EQ(vcell(operators::kFile, 3, operators::kChanged), "");
  EXPECT_EQ(vcell(operators::kFile, 3, operators::kDeactivated), today());
  // The state file on disk shows that the change was saved, not just made in memory.
  EXPECT_TRUE(platform::file_exists(kVDiskStateFile));

  // ROLI keeps the activation in its first date column.
  BrowserTableName = roles::kFile;
  // Record 5 is the inactive role 3. The call returns 6, the last record, so row no longer names
  // the changed record and has to be set again before another call.
  row = 5;
  MarkRowActive(6, "31", row);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(vcell(roles::kFile, 5, roles::kActive), "1");
  EXPECT_EQ(vcell(roles::kFile, 5, roles::kActivated), today());

  // The header rows and other events are left alone.
  for (auto [r, event] : {std::pair{1, "31"}, std::pair{2, "32"}, std::pair{3, "33"}}) {
    row = r;
    MarkRowActive(6, event, row);
  }
  EXPECT_EQ(vcell(roles::kFile, 1, roles::kActive), "а."_cp);
  EXPECT_EQ(vcell(roles::kFile, 3, roles::kActive), "1");

  // A disk table shown in the browser is changed on disk.
  ASSERT_NO_FATAL_FAILURE(make_stock({{"000001", "ХЛЯБ"_cp, "1.00", "", "1"}}));
  BrowserTableName = stock::kFile;
  row = 3;
  MarkRowActive(9, "32", row);
  std::string active, off;
  GetTableCell(stock::kFile, 3, stock::kActive, active);
  GetTableCell(stock::kFile, 3, stock::kDate3, off);
  EXPECT_EQ(active, "0");
  EXPECT_EQ(off, today());
  // The table was not the current one, so the call had to push it; a count of 0 shows that it was
  // popped again.
  EXPECT_EQ(OpenTableCount, 0);
}

TEST_F(LookupsTest, RolesHaveNamesAndOnlyTheAdministratorEdits) {
  std::string name;
  RoleName(2, name);
  EXPECT_EQ(name, "администратор"_cp);
  RoleName(7, name);
  // name still held the text of role 2, so this also proves that an absent role clears it.
  EXPECT_EQ(name, "");
  for (int32_t role : {0, 1, 3, 7, -1}) EXPECT_FALSE(RoleCanEdit(role)) << role;
  EXPECT_TRUE(RoleCanEdit(2));
}

TEST_F(LookupsTest, PickListsFillTheComboAndSelectTheCurrentItem) {
  // These two globals decide the selection of lists "100" and "101" when current is empty: Б is
  // item 1 of the tax groups and ";" is item 2 of the separators.
  DefaultTaxGroup = "Б"_cp;
  CsvSeparator = ";";
  // Keys are padded to 5 characters, so "А" is followed by four blanks and "#9" by three. List
  // "120" selects item 0 although current is "0003", which is item 1. In the units list the
  // one-character "Б" is dropped for its length. Only list "10" with an empty current writes a
  // value back.
  struct Case {
    std::string source;
    int32_t kind;
    std::string list, current;
    std::vector<std::string> items;
    int selected;
    std::string current_after;
  } cases[] = {
      {payment_kinds::kFile, 1, "10", "", {"БРОЙ"_cp, "КАРТА"_cp, "КРЕДИТ"_cp, "k_Карта"_cp, "ВСИЧКИ"_cp}, 0,
       "БРОЙ"_cp},
      {payment_kinds::kFile, 1, "10", "КРЕДИТ"_cp, {"БРОЙ"_cp, "КАРТА"_cp, "КРЕДИТ"_cp, "k_Карта"_cp, "ВСИЧКИ"_cp},
       2, "КРЕДИТ"_cp},
      // Roles with one-character codes only, inactive ones left out.
      {roles::kFile, 6, "12", "2", {"1    оператор"_cp, "2    администратор"_cp}, 1, "2"},
      {payment_kinds::kFile, 1, "12N1", "x", {"P    БРОЙ"_cp, "D    КАРТА"_cp, "N    КРЕДИТ"_cp, "k    k_Карта"_cp,
                                                 ".    ВСИЧКИ"_cp}, -1, "x"},
      {"", 5, "100", "Ж"_cp,
       {"А    0"_cp, "Б    20"_cp, "В    20"_cp, "Г    9"_cp, "Д    0"_cp, "Е    0"_cp, "Ж    0"_cp, "З    0"_cp}, 6,
       "Ж"_cp},
      {"", 5, "100", "",
       {"А    0"_cp, "Б    20"_cp, "В    20"_cp, "Г    9"_cp, "Д    0"_cp, "Е    0"_cp, "Ж    0"_cp, "З    0"_cp}, 1, ""},
      {"", 5, "101", "",
       {"#9   табулатор"_cp, ",    запетая(файл)"_cp, ";    точка_и_запетая(файл)"_cp, "F    фиксирана_ширина"_cp}, 2,
       ""},
      {trading_sites::kFile, 2, "120", "0003", {"0001 магазин"_cp, "0003 щанд"_cp}, 0, "0003"},
      {workplaces::kFile, 5, "123", "0004", {"0001 0001 магазин"_cp, "0004 0003 щанд"_cp}, 1, "0004"},
      {workplaces::kFile, 5, "123", "", {"0001 0001 магазин"_cp, "0004 0003 щанд"_cp}, -1, ""},
      {units::kFile, 12, "123", "КГ"_cp, {"БР   1    БРОЙ"_cp, "КГ   0    КГ КИЛОГРАМ"_cp}, 1, "КГ"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " " + c.source);
    // BuildPickList may change current, so it gets a copy and the case keeps its input.
    std::string current = c.current;
    const std::optional<platform::PickList> list = BuildPickList(c.source, c.kind, c.list, current);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(texts_of(*list), c.items);
    EXPECT_EQ(list->selected, c.selected);
    EXPECT_EQ(current, c.current_after);
  }
  // An unknown list gives nothing, so the combo stays as it was.
  std::string current;
  EXPECT_FALSE(BuildPickList(roles::kFile, 6, "99", current).has_value());
}

TEST_F(LookupsTest, PickItemsCarryTheCodeTheSelectionIsFoundBy) {
  std::string current;
  // The variable may share its name with the namespace: before "::" the compiler looks only for
  // namespaces, types and templates, so roles::kFile still means the constant.
  const platform::PickList roles = *BuildPickList(roles::kFile, 6, "12", current);
  ASSERT_EQ(roles.items.size(), 2u);
  EXPECT_EQ(roles.items[1].code, "2");
  const platform::PickList kinds = FillPaymentKindCombo(current);
  ASSERT_FALSE(kinds.items.empty());
  // In list "10" an item's code is the name itself, not the payment code "P" stored beside it.
  EXPECT_EQ(kinds.items[0].code, "БРОЙ"_cp);
}

TEST_F(LookupsTest, RemoveComboItemDropsTheGivenOrTheAllItemAndKeepsTheSelection) {
  std::string current = "ВСИЧКИ"_cp;
  platform::PickList list = FillPaymentKindCombo(current);
  // ВСИЧКИ is the sixth record but item 4, because inactive VISA is not listed. Being the selected
  // item, it leaves no selection once it is removed.
  EXPECT_EQ(list.selected, 4);
  RemoveComboItem(list, "");
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{"БРОЙ"_cp, "КАРТА"_cp, "КРЕДИТ"_cp, "k_Карта"_cp}));
  EXPECT_EQ(list.selected, -1);
  list.selected = 2;  // КРЕДИТ
  // Removing item 0 moves КРЕДИТ from index 2 to 1, so the index has to follow for the same item
  // to stay selected.
  RemoveComboItem(list, "БРОЙ"_cp);
  EXPECT_EQ(list.items[static_cast<std::size_t>(list.selected)].text, "КРЕДИТ"_cp);
  RemoveComboItem(list, "missing");
  EXPECT_EQ(list.items.size(), 3u);
}

TEST_F(LookupsTest, PaymentKindsAreFoundByCodeAndByTheFirstWordOfTheName) {
  std::string name;
  PaymentKindName('d', name);
  EXPECT_EQ(name, "КАРТА"_cp);
  PaymentKindName('Q', name);
  EXPECT_EQ(name, "");
  // Only the first word is compared, without regard to case, so an amount after the name does no
  // harm. The next check shows that a lower-case code comes back as stored.
  EXPECT_EQ(PaymentKindCode("карта 20.00"_cp), 'D');
  EXPECT_EQ(PaymentKindCode("k_карта"_cp), 'k');
  EXPECT_EQ(PaymentKindCode("чек"_cp), '\0');
  EXPECT_EQ(PaymentKindCode(""), '\0');
}

TEST_F(LookupsTest, ValidatePaymentChecksTheKindsMaximum) {
  // A maximum is inclusive: 300.00 passes for "D" and 300.01 does not. Credit has no upper limit
  // but refuses a negative amount. "Q" is unknown and falls back to the cash maximum of 5000.
  struct Case {
    char code;
    double amount;
    bool ok;
    std::string max;  // shown in the messages of a refusal
  } cases[] = {
      {'D', 300.00, true, ""},      {'D', 300.01, false, "300"}, {'N', 99999, true, ""},
      {'N', -1, false, "5000"},     {'Q', 5000, true, ""},       {'Q', 5000.5, false, "5000"},
      {'d', 10, true, ""},  // no kind "d": checked as cash
      {'.', 1, false, ""},  // ВСИЧКИ has no maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.code) + " " + std::to_string(c.amount));
    // One box that says what is wrong: the amount and the maximum, or that
    // the kind has none.
    if (!c.ok)
      headless::expect_message(c.max.empty() ? "Грешка е плащането: няма зададен максимум за този вид плащане"_cp
                                             : " - максимумът е "_cp + c.max);
    EXPECT_EQ(ValidatePayment(c.code, c.amount), c.ok);
    // Checked inside the loop so that an expected box that never appeared is reported against its
    // own case.
    headless::verify_script_done();
  }
  EXPECT_EQ(headless::shown_messages().front(), "Тази стойност за плащане е недопустима: 300.01 - максимумът е 300"_cp);
  EXPECT_EQ(headless::shown_messages().size(), 4u);
}

TEST(SaleRules, SplitVatRoundsTheVatToCentsTiesToEven) {
  // The gross amount already contains the VAT: at 20 percent, 1.00 gives 1.00 * 20 / 120 = 0.1667,
  // rounded to 0.17, and the net is the remaining 0.83. A rate of -100 would make the divisor
  // zero, so it gives no VAT.
  struct Case {
    std::string rate;
    double gross, vat, net;
  } cases[] = {
      {"20", 12.00, 2.00, 10.00}, {"20", 1.00, 0.17, 0.83}, {"0", 5, 0, 5}, {"x", 5, 0, 5},
      {"9", 10.90, 0.90, 10.00},  {"-100", 5, 0, 5},        {"20", -12, -2, -10},
  };
  for (const Case& c : cases) {
    double net = -1, vat = -1;
    SplitVat(net, vat, c.rate, c.gross);
    EXPECT_DOUBLE_EQ(vat, c.vat) << c.rate << " " << c.gross;
    EXPECT_DOUBLE_EQ(net, c.net) << c.rate << " " << c.gross;
  }
}

TEST(SaleRules, DiscountTextsDependOnTheDeviceForms) {
  const DeviceTextForms plain, dollar{.amount_discount_mark = '$'}, in_total{.amount_discount_in_total = true};
  // value keeps the sign that was typed while the text carries the sign sent: 2.5 goes out as -2.5
  // and lowers a total of 100 to 97.5. An amount already negative is not negated again, so "a-3"
  // gives 97. The forms are held by reference and must outlive the table.
  struct Case {
    const char* forms_name;
    const DeviceTextForms& forms;
    std::string discount, text;
    double value, total;
  } cases[] = {
      {"plain", plain, "p10", ",-10", 10, 100},          {"dollar", dollar, "a2.5", "$-2.5", 2.5, 100},
      {"plain", plain, "a2.5", ";-2.5", 2.5, 100},       {"in total", in_total, "a2.5", ";-2.5", 2.5, 97.5},
      {"in total", in_total, "a-3", ";-3", -3, 97},      {"in total", in_total, "p", "", 0, 100},
      {"dollar", dollar, "ax", "$x", 0, 100},
  };
  for (const Case& c : cases) {
    std::string text = "?";
    double value = -1, total = 100;
    DiscountCommandText(c.discount, c.forms, text, value, total);
    EXPECT_EQ(text, c.text) << c.forms_name << " " << c.discount;
    EXPECT_DOUBLE_EQ(value, c.value) << c.discount;
    EXPECT_DOUBLE_EQ(total, c.total) << c.forms_name << " " << c.discount;
  }
}

TEST(SaleRules, DocumentNumberLinesGoBothWays) {
  EXPECT_EQ(DocNumberTextOf(12, 3005), "0012_3005");
  EXPECT_EQ(DocNumberTextOf(0, 0), "");
  EXPECT_EQ(LineWithDocNumberOf("4567", "0012_3005"), "0004567 0012_3005");
  // A number longer than 7 characters keeps its first 7, and the separating blank stays even with
  // no document number after it.
  EXPECT_EQ(LineWithDocNumberOf("123456789", ""), "1234567 ");

  // Without "_" the whole rest becomes the part. Texts that are no integers, such as "00x0001",
  // are returned as they are, with 0 as their number.
  struct Case {
    std::string line, number_text, part_text, group_text;
    int32_t number, part, group;
  } cases[] = {
      {"0004567 0012_3005", "0004567", "0012", "3005", 4567, 12, 3005},
      {"0004567 ", "0004567", "", "", 4567, 0, 0},
      {"0000001 12", "0000001", "12", "", 1, 12, 0},
      {"00x0001 a_b", "00x0001", "a", "b", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string number_text, part_text, group_text;
    int32_t number = -1, part = -1, group = -1;
    ParseLineWithDocNumber(c.line, number_text, part_text, group_text, number, part, group);
    EXPECT_EQ(number_text, c.number_text) << c.line;
    EXPECT_EQ(part_text, c.part_text) << c.line;
    EXPECT_EQ(group_text, c.group_text) << c.line;
    EXPECT_EQ(number, c.number) << c.line;
    EXPECT_EQ(part, c.part) << c.line;
    EXPECT_EQ(group, c.group) << c.line;
  }
}

TEST(SaleRules, DocumentKindNamesAndDateKeys) {
  struct Case {
    std::string code, name;
  } cases[] = {{"1", "Фискален Бон"_cp}, {"2x", "Данъчна Фактура"_cp}, {"7", "Фактура след бон"_cp},
               {"6", "Сторно"_cp},       {"5", ""},                     {"", ""}};
  for (const Case& c : cases) {
    std::string name = "?";
    DocumentKindName(c.code, name);
    EXPECT_EQ(name, c.name) << c.code;
  }
  std::string key;
  DateKey(4, "5.3.2024", key);
  EXPECT_EQ(key, "2024.03.05");
  // The other mode must also empty the key left by the call before.
  DateKey(3, "05.03.2024", key);
  EXPECT_EQ(key, "");
}

TEST(SaleRules, TaxGroupsByCodeAndTheirRates) {
  DefaultTaxGroup = "В"_cp;
  TaxGroupRates = {"0", "20%", "20", "9", "", "", "", "4"};
  struct Case {
    // 2500 div 1000 is 2, and 2 + 191 = 193 is "Б" in Windows-1251. 999 divides to 0 and takes the
    // default "В". 9000 gives "И", one past the last group, so it has a letter but no rate.
    int32_t code;
    std::string letter, rate;
  } cases[] = {{2500, "Б"_cp, "20"}, {999, "В"_cp, "20"}, {0, "В"_cp, "20"},
               {1000, "А"_cp, "0"},  {8999, "З"_cp, "4"}, {9000, "И"_cp, ""}};
  for (const Case& c : cases) {
    std::string letter, rate = "?";
    TaxGroupLetter(c.code, letter);
    TaxGroupPercent(letter, rate);
    EXPECT_EQ(letter, c.letter) << c.code;
    EXPECT_EQ(rate, c.rate) << c.code;
  }
  std::string rate = "?";
  TaxGroupPercent("", rate);
  EXPECT_EQ(rate, "");
}

TEST(SaleRules, AStockNameCarriesItsUnitAndDepartment) {
  // 43 characters: the name, the department letter at 39 and the unit at 41 .. 43.
  const std::string name = "ХЛЯБ"_cp + std::string(34, ' ') + "Б БР*"_cp;
  ASSERT_EQ(name.size(), 43u);
  std::string unit, department;
  LineFieldText(name, unit);
  LineFieldText2(name, department);
  EXPECT_EQ(unit, "БР*"_cp);
  EXPECT_EQ(department, "Б"_cp);
  // A name too short to reach position 41 must give an empty unit and not keep the previous one.
  LineFieldText("ХЛЯБ"_cp, unit);
  EXPECT_EQ(unit, "");
}

TEST(SaleRules, DeviceDatesAndTheDateTimeSentToTheDevice) {
  // Mode 3 adds the century only to a short date: "05-03-24" has 8 characters and gets "20" before
  // the 7th, while a 10-character date is left alone. An empty text stays empty.
  struct Case {
    std::string text;
    int32_t mode;
    std::string date, rest;
  } cases[] = {
      {"05-03-24 14:07:09", 3, "05.03.2024", "14:07:09"},
      {"05-03-24 14:07:09", 1, "05.03.24", "14:07:09"},
      {"05-03-2024 14:07", 3, "05.03.2024", "14:07"},
      {"", 3, "", ""},
  };
  for (const Case& c : cases) {
    std::string date, rest;
    DeviceDateText(c.text, date, rest, c.mode);
    EXPECT_EQ(date, c.date) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
  std::string text;
  PrinterDateTime("05.03.2024", "14:07:09", DeviceTextForms{.short_date_time = true}, text);
  EXPECT_EQ(text, "05-03-24 14:07");
  PrinterDateTime("05.03.2024", "14:07:09", DeviceTextForms{}, text);
  EXPECT_EQ(text, "050324140709");
}

TEST(SaleRules, DepartmentRecordsAreParsedUpToFour) {
  // Parsing appends to what is already held, so the count must be cleared before the first reply.
  FiscalMemoryRecordCount = 0;
  // Number 0 and the empty name of record 3 are skipped without using a slot, so numbers 1, 4, 5
  // and 6 land in slots 1 to 4. The suffix applies to both joined literals.
  ParseFiscalMemoryRecords(" 1, Хляб\nА,2,12.50; 0,нула\nБ,1,1; 3,\nВ,1,1;4,Мляко\nБ,7,3;5,Сирене\nГ,1,4;"
                           "6,Шесто\nД,1,5"_cp);
  ASSERT_EQ(FiscalMemoryRecordCount, 4);
  const DepartmentRec& first = DepartmentRecords[1];
  EXPECT_EQ(first.Number, 1);
  EXPECT_EQ(first.Name, "Хляб"_cp);
  EXPECT_EQ(first.Flag, "А"_cp[0]);
  EXPECT_EQ(first.Number2, 2);
  EXPECT_DOUBLE_EQ(first.Amount, 12.5);
  EXPECT_EQ(DepartmentRecords[2].Name, "Мляко"_cp);
  EXPECT_EQ(DepartmentRecords[4].Name, "Шесто"_cp);
  // A fifth record is ignored.
  ParseFiscalMemoryRecords("7,Седмо\nЕ,1,1"_cp);
  EXPECT_EQ(FiscalMemoryRecordCount, 4);
  EXPECT_EQ(DepartmentRecords[4].Name, "Шесто"_cp);
}

}  // namespace
}  // namespace orvel::data
