// The choice of receipts for an invoice: the status of each kind of list row,
// the moves between the lists and their marks, the search, and the file the
// chosen receipts are handed over in.
#include "admin/receipt_select_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "admin/report_fixture_test.h"
#include "admin/storno_lists.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"

namespace orvel::admin {
namespace {

namespace headless = platform::ui::headless;

// The month matters as well as the day: sales_row puts its rows in the register of month 2403, so
// a date outside March 2024 would part the list from its register.
const std::string kDate = "19.03.2024";

// The sale number is padded to seven digits, so sale 6 of device DT000001 becomes
// DT000001-0001-0000006. The whole text is what invoices are matched on, device serial included.
std::string unp_of(const std::string& serial, const std::string& sale) {
  return serial + "-0001-" + data::IntToStrZeroPad(data::StrToIntOrZero(sale), 7);
}

// One receipt of the list: its sale number, status mark, payment letters and
// client code; with a sales register row unless unregistered.
struct Receipt {
  // The defaults make a free receipt. The mark goes to the list's third column, where a time such
  // as 10:00:00 is no number; "17" there makes the receipt invoiced and "-3" reversed.
  Receipt(std::string s, std::string m = "10:00:00", std::string l = "P", std::string c = "", bool r = true)
      : sale(std::move(s)), mark(std::move(m)), letters(std::move(l)), client(std::move(c)), registered(r) {}
  std::string sale, mark, letters, client;
  bool registered;
};

// Each test calls open once, which builds the tables on disk, makes the list the current table and
// shows the dialog; the other helpers work on that table and that dialog, so none of them may be
// called before it.
class ReceiptSelectDialogTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    platform::make_dir(data::ReportsDirName);
    // The two clients exist for the refusal messages, which name a client by code and name.
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(data::clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10",
        "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp,
                                                       {{"21", "ФИРМА ЕООД"_cp}, {"22", "ДРУГА ООД"_cp}}));
  }
  void TearDown() override {
    // The dialog goes first, since it works on the current table, and the tables are popped before
    // the base class clears up.
    FreeSelectSellDlg();
    while (data::OpenTableCount > 0) data::PopTable();
    ReportTest::TearDown();
  }

  // The sale's row in its month's sales register and in the sales copy the
  // list was built with.
  static void sales_row(const std::string& unp, const std::string& sale, const std::string& workplace,
                        const std::string& client) {
    // The same row goes to both files. A receipt left out of them is the one that the dialog
    // reports as not being a receipt.
    for (const std::string& name : {data::RegisterFileName("2403", data::sales_register::kKind),
                                    data::ReportCopyName(data::sales_register::kKind)}) {
      ASSERT_TRUE(data::EnsureRegisterFile(data::sales_register::kKind, name));
      data::BaseFObj t;
      ASSERT_TRUE(t.Open(name));
      // The record starts as blanks, so the columns that are not put below hold blanks and no
      // leftover bytes.
      std::string r(static_cast<std::size_t>(t.record_length()), ' ');
      t.PutCellTo(r, data::sales_register::kUnp, unp);
      t.PutCellTo(r, data::sales_register::kSaleNumber, sale);
      t.PutCellTo(r, data::sales_register::kOpenDate, kDate);
      t.PutCellTo(r, data::sales_register::kOpenTime, "10:00:00");
      t.PutCellTo(r, data::sales_register::kWorkplace, workplace);
      t.PutCellTo(r, data::sales_register::kClientCode, client);
      // Writing one past the last record appends, so the calls for several receipts build up one
      // register.
      ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, r));
    }
  }

  // The list table with the receipts (records 3 on) and its closing rule, the
  // invoices' copy with invoices on the УНП given, and the dialog filled from
  // the list as the current table. With a head, its rows come first, then the
  // column titles and a rule (as the receipt report writes its list); the
  // tail's rows come after the closing rule.
  void open(const std::vector<Receipt>& receipts, const std::vector<std::string>& invoicedUnps,
            const data::testing::Rows& head = {}, const data::testing::Rows& tail = {}) {
    const std::string titles = "н.продажба,дата,час,сума,плащане,фактура,клиент,част"_cp;
    const std::string rule(10, '=');
    data::testing::Rows rows;
    if (!head.empty()) {
      // With two head rows the column titles become record 3 and the rule record 4, so the first
      // receipt is record 5, which is item 4 of the list.
      rows = head;
      rows.push_back({});
      for (int i = 1; i <= 8; ++i) rows.back().push_back(data::NthField(titles, i, ','));
      rows.push_back({rule});
    }
    for (const Receipt& r : receipts) {
      std::string payment = r.letters;
      // The letters are padded to four places, so the codes after them start at the same place for
      // "P" and for "PN".
      payment.resize(4, ' ');
      rows.push_back({r.sale, kDate, r.mark, "3.40", payment + "0001 0001", "", "", ""});
      // The list's receipts all belong to device DT000001; a test gets a foreign invoice by giving
      // a УНП with another serial.
      if (r.registered) sales_row(unp_of("DT000001", r.sale), r.sale, "0001", r.client);
    }
    rows.push_back({rule, "", "", "", "", "", "", ""});
    rows.insert(rows.end(), tail.begin(), tail.end());
    const char* widths = "10,11,12,14,14,13,25,10";
    if (head.empty()) {
      ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(kReceiptListTable, widths, titles, rows));
    } else {
      // The table is made without rows just for its structure, then written from record 1, so that
      // the head stands above the column titles.
      ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(kReceiptListTable, widths, titles, {}));
      data::BaseFObj list;
      ASSERT_TRUE(list.Open(kReceiptListTable));
      for (std::size_t r = 0; r < rows.size(); ++r) {
        // The rows differ in length. Without blanking, a short row such as the rule would keep the
        // cells of the row written before it.
        list.FillBuffer(' ');
        for (std::size_t c = 0; c < rows[r].size(); ++c) list.PutCell(static_cast<int32_t>(c + 1), rows[r][c]);
        ASSERT_TRUE(list.WriteRecord(static_cast<int32_t>(r + 1)));
      }
    }
    data::testing::Rows invoices;
    for (const std::string& unp : invoicedUnps) invoices.push_back({"ф.0000000001"_cp, kDate, "7", unp, "3.40", "P"});
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(data::ReportsDirName + "\\ALLINVOICES.TLK",
                                                           data::RegisterWidths(601), "ф.номер,ф.дата"_cp, invoices));
    // The list has to be the current table before FillReceiptList runs, and it stays so for the
    // whole test, because item_of and column1 read it too.
    ASSERT_TRUE(data::PushTable(kReceiptListTable));
    CreateSelectSellDlg();
    dlg().FillReceiptList();
    dlg().Show();
  }

  // The pointer is read afresh on each call, so the helpers follow a dialog that a test creates
  // anew.
  static TSSDlgForm& dlg() { return *SelectSellDlg; }
  // The item of the receipt list whose record holds the sale number (marked
  // or not) in column 1.
  static int item_of(const std::string& sale) {
    for (int32_t r = 1; r <= data::CurrentTable()->LastRecord; ++r) {
      std::string cell;
      data::CurrentTable()->GetCell(r, 1, cell);
      cell = data::TrimStr(cell);
      // The whole cell is compared, with and without the mark, so a look for 12 does not stop at
      // 112 or *112.
      if (cell == sale || cell == "*" + sale) return r - 1;
    }
    ADD_FAILURE() << "no receipt " << sale;
    return -1;
  }
  static std::string column1(const std::string& sale) {
    std::string cell;
    data::CurrentTable()->GetCell(item_of(sale) + 1, 1, cell);
    return data::TrimStr(cell);
  }
  // Setting the index alone stands for no user action; the Click after it is what makes the dialog
  // look at the new selection and set its label and button.
  static void select(int item) {
    dlg().LBox1->ItemIndex = item;
    dlg().LBox1->Click();
  }
  // The receipt selected and moved with ">>" (as far as the button lets it).
  static void take(const std::string& sale) {
    select(item_of(sale));
    headless::click(*dlg().MovBtn1);
  }
  // The argument is a place in LBox2, not a sale number. The places close up after each removal,
  // so giving back item 0 twice returns two different receipts.
  static void give_back(int chosen) {
    dlg().LBox2->ItemIndex = chosen;
    dlg().LBox2->Click();
    headless::click(*dlg().MovBtn2);
  }
};

TEST_F(ReceiptSelectDialogTest, EachRowTellsWhetherItsReceiptMayBeTaken) {
  // Receipts 6 and 8 both have an invoice on their number, but the one for 8 belongs to device
  // DT000002. Receipt 8 stays free because the УНП is compared and not the sale number.
  open({{"1"},
        {"2", "17"},
        {"3", "-3"},
        {"4", "10:00:00", "PN"},
        {"5", "10:00:00", "N"},
        {"6"},
        {"7", "10:00:00", "P", "", false},
        {"8"}},
       {unp_of("DT000001", "6"), unp_of("DT000002", "8")});
  struct Case {
    const char* what;
    int item;
    std::string text;
    bool movable;
  };
  const std::vector<Case> cases = {
      {"a free receipt", item_of("1"), "Свободен"_cp, true},
      {"invoiced", item_of("2"), "Върху този бон вече има издадена фактура"_cp, false},
      {"reversed", item_of("3"), "Този бон е сторниран"_cp, false},
      {"partly without cash", item_of("4"), "Този бон съдържа безкасово плащане"_cp, true},
      {"wholly without cash", item_of("5"), "Тази линия е изцяло с безкасово плащане"_cp, false},
      {"covered by an invoice of the period", item_of("6"), "Тази лиия е вече прихваната"_cp, false},
      {"not in the sales register", item_of("7"), "Тази лиия не е бон"_cp, false},
      {"an invoice on the same number of another device", item_of("8"), "Свободен"_cp, true},
  };
  for (const Case& c : cases) {
    select(c.item);
    // Both sides are turned to UTF-8 so that a failure prints readable text.
    EXPECT_EQ(platform::cp1251_to_utf8(dlg().Label1->Caption), platform::cp1251_to_utf8(c.text)) << c.what;
    EXPECT_EQ(dlg().MovBtn1->Enabled, c.movable) << c.what;
  }
  // Selecting receipts, even free ones, does not enable OK; that takes a chosen receipt.
  EXPECT_FALSE(dlg().OKBtn->Enabled);
}

// The list as the receipt report writes it: the title, the period, the column
// titles and a rule, the receipts, a closing rule and the total. The selection
// moves from receipt to receipt and never stays on the other rows, whichever
// key or click takes it there; the period row shows both its dates.
TEST_F(ReceiptSelectDialogTest, TheSelectionKeepsToTheReceiptsAndTheHeadShowsThePeriod) {
  // The records are title, period, column titles, rule, receipts 1 to 3 as items 4 to 6, closing
  // rule and total. The keys therefore have other rows to land on at both ends.
  open({{"1"}, {"2", "17"}, {"3"}}, {}, {{"оп."_cp, "Бонове"_cp}, {"д-д"_cp, "01.03.2024", "19.03.2024"}},
       {{"3 реда"_cp, "", "", "10.20"}});
  platform::ui::ListBox& list = *dlg().LBox1;
  list.SetFocus();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string sale;  // the receipt selected after it
  };
  // The cases run in order and each starts from the selection that the one before left, so they
  // cannot be reordered. Up from item 4 lands on the rule, finds no receipt above it and comes
  // back to item 4.
  const std::vector<Case> cases = {
      {"Down with nothing selected", [&] { headless::press_key(list, platform::ui::VK_DOWN); }, "1"},
      {"Up from the first receipt", [&] { headless::press_key(list, platform::ui::VK_UP); }, "1"},
      {"Down", [&] { headless::press_key(list, platform::ui::VK_DOWN); }, "2"},
      {"Down to the last", [&] { headless::press_key(list, platform::ui::VK_DOWN); }, "3"},
      {"Down from the last receipt", [&] { headless::press_key(list, platform::ui::VK_DOWN); }, "3"},
      {"Home", [&] { headless::press_key(list, platform::ui::VK_HOME); }, "1"},
      {"End", [&] { headless::press_key(list, platform::ui::VK_END); }, "3"},
      {"a click on the title", [&] { select(0); }, "1"},
      {"a click on the total", [&] { select(list.Items.Count() - 1); }, "3"},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(list.ItemIndex, item_of(c.sale)) << c.what;
    EXPECT_EQ(dlg().Label1->Caption,
              c.sale == "2" ? "Върху този бон вече има издадена фактура"_cp : "Свободен"_cp) << c.what;
  }
  headless::paint(list);
  bool period = false;
  // Both dates have to be in one drawn text; a period row cut off at a column's width would fail.
  for (const auto& op : headless::drawn(list))
    if (op.kind == headless::DrawOp::Kind::kTextOut)
      period = period || (op.text.find("01.03.2024") != std::string::npos &&
                          op.text.find("19.03.2024") != std::string::npos);
  EXPECT_TRUE(period) << "no row shows both dates of the period";
}

// A list without receipts selects nothing.
TEST_F(ReceiptSelectDialogTest, AListWithoutReceiptsSelectsNothing) {
  open({}, {});
  headless::press_key(*dlg().LBox1, platform::ui::VK_DOWN);
  EXPECT_EQ(dlg().LBox1->ItemIndex, -1);
  EXPECT_EQ(dlg().Label1->Caption, "Тази лиия не е бон"_cp);
  EXPECT_FALSE(dlg().MovBtn1->Enabled);
}

TEST_F(ReceiptSelectDialogTest, RowsAreDrawnInTheColoursOfTheirStatus) {
  open({{"1"}, {"2", "17"}, {"3", "-3"}, {"4", "10:00:00", "PN"}, {"5"}}, {});
  // Receipt 5 is taken first and receipt 1 selected afterwards, so one row shows the colour of a
  // chosen receipt and another the selection colour in place of its free colour.
  take("5");
  select(item_of("1"));
  headless::paint(*dlg().LBox1);
  std::vector<platform::ui::TColor> fills;
  for (const auto& op : headless::drawn(*dlg().LBox1))
    if (op.kind == headless::DrawOp::Kind::kFillRect && op.rect.Top >= 0) fills.push_back(op.brush.Color);
  ASSERT_GE(fills.size(), 7u);
  const std::vector<platform::ui::TColor> expected = {kReceiptFreeColor,     kReceiptFreeColor,
                                                      kReceiptSelectedColor, kReceiptInvoicedColor,
                                                      kReceiptReversedColor, kReceiptNonCashColor,
                                                      kReceiptTakenColor};
  // The slice is counted from the end: the last fill is the closing rule, and the seven before it
  // are the titles, the rule and the five receipts. Fills made earlier do not matter.
  EXPECT_EQ(std::vector<platform::ui::TColor>(fills.end() - static_cast<long>(expected.size()) - 1, fills.end() - 1),
            expected);
}

TEST_F(ReceiptSelectDialogTest, AReceiptIsTakenOnceAndGivenBackByItsWholeNumber) {
  // The numbers 112 and 12 are picked because one ends with the other, so a search for part of a
  // number would unmark the wrong row.
  open({{"112"}, {"12"}, {"4", "10:00:00", "PN"}}, {});
  take("112");
  EXPECT_FALSE(dlg().MovBtn1->Enabled) << "off after the move";
  EXPECT_EQ(column1("112"), "*112");
  // Selected again, the marked receipt cannot be moved twice.
  take("112");
  EXPECT_EQ(dlg().Label1->Caption, "Тази лиия е вече прихваната"_cp);
  take("12");
  take("4");
  select(item_of("4"));
  EXPECT_FALSE(dlg().MovBtn1->Enabled) << "a chosen receipt paid partly without cash";
  ASSERT_EQ(dlg().LBox2->Items.Count(), 3);
  EXPECT_TRUE(dlg().OKBtn->Enabled);

  // "<<" on 12 unmarks 12, not 112.
  give_back(1);
  EXPECT_EQ(column1("112"), "*112");
  EXPECT_EQ(column1("12"), "12");
  ASSERT_EQ(dlg().LBox2->Items.Count(), 2);
  // The chosen line begins with 112 and not *112, because the text is copied before the row is
  // marked.
  EXPECT_EQ(data::NthWord(dlg().LBox2->Items[0], 1), "112");
  EXPECT_EQ(data::NthWord(dlg().LBox2->Items[1], 1), "4");
  EXPECT_FALSE(dlg().MovBtn2->Enabled);
  give_back(0);
  give_back(0);
  EXPECT_EQ(column1("112"), "112");
  EXPECT_EQ(column1("4"), "4");
  EXPECT_FALSE(dlg().OKBtn->Enabled);
  take("12");
  EXPECT_EQ(dlg().LBox2->Items.Count(), 1) << "given back, a receipt may be taken again";
}

TEST_F(ReceiptSelectDialogTest, RefusedMoves) {
  open({{"1"}, {"2", "10:00:00", "P", "21"}, {"3", "10:00:00", "P", "22"}, {"123456789"}, {"1234567890"}}, {});
  take("2");
  // The expected message is set before the move, as it comes up during the click;
  // verify_script_done then proves that each one was really shown.
  headless::expect_message("Боновете са на различни клиенти: 21 ФИРМА ЕООД и без клиент"_cp);
  take("1");
  headless::expect_message("Боновете са на различни клиенти: 21 ФИРМА ЕООД и 22 ДРУГА ООД"_cp);
  take("3");
  headless::verify_script_done();
  // Receipt 2 is given back because its client would otherwise refuse the next receipts, which
  // have none, before their marks are tried.
  give_back(0);
  // The mark fits beside nine digits, not beside ten.
  take("123456789");
  // The first column is ten wide: the mark and nine digits fill it exactly, while with ten digits
  // the text would need eleven places.
  EXPECT_EQ(column1("123456789"), "*123456789");
  headless::expect_message("Номерът на бона не може да бъде отбелязан - 1234567890"_cp);
  take("1234567890");
  headless::verify_script_done();
  EXPECT_EQ(column1("1234567890"), "1234567890");
  EXPECT_EQ(dlg().LBox2->Items.Count(), 1);
}

TEST_F(ReceiptSelectDialogTest, TheSearchFindsANumberThenAnAmount) {
  open({{"31"}, {"32"}}, {});
  struct Case {
    std::string text;
    int item;  // -1: not found
  };
  // No sale has the number 3.4, so that text is tried as an amount and matches 3.40. Both receipts
  // cost that much, and the first of them is found.
  const std::vector<Case> cases = {{"32", item_of("32")}, {"3.4", item_of("31")}, {"999", -1}};
  for (const Case& c : cases) {
    dlg().LBox1->ItemIndex = 0;
    dlg().LabeledEdit1->SetText(c.text);
    if (c.item < 0) headless::expect_message("Не е намерен бон "_cp + c.text);
    headless::click(*dlg().FindBtn);
    headless::verify_script_done();
    // A failed search leaves the selection where it was, here on item 0.
    EXPECT_EQ(dlg().LBox1->ItemIndex, c.item < 0 ? 0 : c.item) << c.text;
    if (c.item >= 0) {
      EXPECT_EQ(dlg().Label1->Caption, "Свободен"_cp) << c.text;
    }
  }
}

TEST_F(ReceiptSelectDialogTest, OkWritesTheChosenReceiptsWithTheirUnp) {
  open({{"1"}, {"2"}, {"3"}}, {});
  // The receipts are taken in reverse, to show that the file follows the order of choosing and not
  // that of the list.
  take("3");
  take("1");
  platform::write_file_atomic(kSelectResultFile, "old\r\n");
  headless::click(*dlg().OKBtn);
  EXPECT_EQ(SelectResultFlag, 1);
  std::string text;
  ASSERT_TRUE(platform::read_whole_file(kSelectResultFile, text));
  const std::vector<std::string> lines = {"3", "1"};
  std::size_t at = 0;
  for (const std::string& sale : lines) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    EXPECT_EQ(data::NthWord(line, 1), sale);
    EXPECT_EQ(data::NthWord(line, 2), kDate);
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), unp_of("DT000001", sale));
  }
  // Nothing may follow the second line, which also proves that the old content is gone.
  EXPECT_EQ(at, text.size());

  // Cancel writes nothing; OK with nothing chosen is off.
  CreateSelectSellDlg();
  // The second dialog is filled from the same table, which is still the current one.
  dlg().FillReceiptList();
  dlg().Show();
  headless::click(*dlg().CancelBtn);
  EXPECT_EQ(SelectResultFlag, 0);
  EXPECT_FALSE(dlg().OKBtn->Enabled);
}

}  // namespace
}  // namespace orvel::admin
