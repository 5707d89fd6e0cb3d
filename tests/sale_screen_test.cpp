// The cashier's input language and the basket rules on the whole program
// (headless backend): keystrokes typed into the input line and the lines, the
// totals and the working register tables they leave.
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "data/disk_table.h"
#include "data/event_log.h"
#include "data/line_amounts.h"
#include "data/schema.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/dialogs/discount_dialog.h"
#include "mainwindow/labels.h"
#include "mainwindow/stock_list.h"
#include "mainwindow/dialogs/temp_message.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using namespace std::string_literals;

using mainwindow::BeepCount;
using mainwindow::TAddPFrm;
using mainwindow::TDisDlg;

// The discount dialog: the percent or the sum typed (nothing: OK as shown);
// shown := what the sum field showed.
void expect_discount(std::optional<std::string> percent, std::optional<std::string> amount,
                     std::string* shown = nullptr) {
  // The handler runs later, when a key press opens the dialog, so percent and amount are captured
  // by value. The shown pointer is copied too, which means the string it points to must still be
  // alive at that press.
  headless::expect_form("TDisDlg", [=](ui::Form& form) {
    auto& d = dynamic_cast<TDisDlg&>(form);
    // Read before either edit, so it holds what the dialog opened with: the sum, a bar, then the
    // percent.
    if (shown) *shown = d.LE_abs->Text() + "|" + d.LE_Per->Text();
    if (amount) d.LE_abs->user_changed_text(*amount);
    // An empty string is still an edit and clears the percent, while nullopt leaves the field
    // untouched. The "no discount" case depends on that difference.
    if (percent) d.LE_Per->user_changed_text(*percent);
    headless::click(*d.OkBtn);
  });
}

// Both indexes count from 0. A missing row or cell gives NAN, which equals no number, so the
// comparison in the caller fails instead of reading past the end of the vector.
double cell_number(const std::vector<std::vector<std::string>>& rows, size_t row, size_t col) {
  return rows.size() > row && rows[row].size() > col ? data::NumberOrZero(rows[row][col]) : NAN;
}

TEST_F(SaleScreenTest, ACodeAQuantityAndACodeOrABarcodeAddTheLine) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<Line> lines;
    int beeps;
  };
  // Values come from quantity times the stock price, rounded to cents: 3 x 1.005 = 3.015 becomes
  // 3.02, and 0.123 x 10.00 = 1.23. The refused texts expect an empty basket and one beep, except
  // the item of price 0, which is left out without a beep.
  const std::vector<Case> cases = {
      {"a code, its leading zeros left out", "4", {{"000004", "1", "1.35", "1.35", ""}}, 0},
      {"quantity * code", "3*12", {{"000012", "3", "2.49", "7.47", ""}}, 0},
      {"quantity, blank, code", "3 12", {{"000012", "3", "2.49", "7.47", ""}}, 0},
      {"a barcode", barcode_of("000004"), {{"000004", "1", "1.35", "1.35", ""}}, 0},
      {"0.125 kg at 10.00 keeps its three decimals", "0.125*5", {{"000005", "0.125", "10.00", "1.25", ""}}, 0},
      {"3 at 1.005 is 3.015 rounded half up", "3*6", {{"000006", "3", "1.005", "3.02", ""}}, 0},
      {"a quantity is kept to three decimals", "0.1234*5", {{"000005", "0.123", "10.00", "1.23", ""}}, 0},
      {"quantity 0: the whole text is no code", "0*4", {}, 1},
      {"a quantity that is no number", "x*4", {}, 1},
      {"an inactive item", "7", {}, 1},
      {"an unknown code", "99", {}, 1},
      {"seven digits are a barcode", "1234567", {}, 1},
      {"an item of price 0 is not added", "9", {}, 0},
  };
  for (const Case& c : cases) {
    reset();
    // Taken after reset() and compared as a difference, so beeps of earlier cases do not count in
    // this one.
    const int beeps = BeepCount;
    enter(c.keys);
    EXPECT_EQ(lines(), c.lines) << c.what;
    EXPECT_EQ(BeepCount - beeps, c.beeps) << c.what;
    // A refused text leaves no line, so the checks below, which read c.lines[0], apply to accepted
    // texts only.
    if (c.lines.empty()) continue;
    EXPECT_TRUE(Form1->CodeEdit->Text().empty()) << c.what;
    EXPECT_TRUE(Form1->GridBox->Visible && Form1->SumPanel->Visible) << c.what;
    // The working rows hold the same line and the same value.
    const auto rows = work_rows(data::items_register::kKind);
    ASSERT_EQ(rows.size(), 1u) << c.what;
    // The register's column constants count from 1 and the row vectors from 0, hence the "- 1" at
    // each access.
    EXPECT_EQ(rows[0][data::items_register::kCode - 1], c.lines[0].code) << c.what;
    EXPECT_EQ(rows[0][data::items_register::kQuantity - 1], c.lines[0].quantity) << c.what;
    // Compared as numbers, not as text, because the working rows write values with four decimals
    // and the basket with two.
    EXPECT_DOUBLE_EQ(cell_number(rows, 0, data::items_register::kValue - 1), data::NumberOrZero(c.lines[0].value))
        << c.what;
    EXPECT_DOUBLE_EQ(CurrentDocument.Total, data::NumberOrZero(c.lines[0].value)) << c.what;
  }
}

TEST_F(SaleScreenTest, WithPricesWithoutVatTheTotalIsWhatTheCustomerPays) {
  // With this off, the price column keeps the stock price and the value column gets the tax on
  // top: 10.00 x 1.2 = 12.00 and 4.05 x 1.2 = 4.86, together 16.86.
  data::VatIncluded = 0;
  enter("5");
  enter("3*4");
  // 10.00 and 3 x 1.35 = 4.05, each with 20 % VAT.
  EXPECT_EQ(lines(), (std::vector<Line>{{"000005", "1", "10.00", "12.00", ""}, {"000004", "3", "1.35", "4.86", ""}}));
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 16.86);
  EXPECT_EQ(data::LastErrorCode, 0);
  const auto header = work_rows(data::sales_register::kKind);
  ASSERT_EQ(header.size(), 1u);
  // The amount due in the header row has to agree with the total in memory, tax included.
  EXPECT_DOUBLE_EQ(cell_number(header, 0, data::sales_register::kDue - 1), 16.86);
}

TEST_F(SaleScreenTest, PlusAndMinusStepTheQuantityAndRemoveTheLastLineOnlyAfterTheQuestion) {
  const std::string annulled = data::CurrentRegisterFileName(data::annulled_register::kKind);
  enter("4");
  type("+");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "2", "1.35", "2.70", ""}}));
  // The line as it was went to the annulled lines at once.
  auto rows = data::testing::disk_table_rows(annulled);
  // The annulled row holds quantity 1, the line before the step, and not the 2 that the basket
  // shows now.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][data::annulled_register::kCode - 1], "000004");
  EXPECT_EQ(rows[0][data::annulled_register::kQuantity - 1], "1");
  type("-");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}}));

  // The only line of quantity 1: "-" asks first; No keeps it.
  expect_add_p(std::nullopt, false);
  type("-");
  EXPECT_EQ(lines().size(), 1u);
  // Yes, while the finishing is not there: a beep, and nothing is lost.
  mainwindow::Documents.FinishDocumentHook = nullptr;
  // Without a hook, even a Yes may not empty the basket: a cleared basket with no finished
  // document would lose the sale.
  const int beeps = BeepCount;
  expect_add_p(std::nullopt, true);
  type("-");
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(BeepCount, beeps + 1);
  // Yes with the finishing: the document is finished as annulled.
  std::vector<bool> finished;
  // The hook only records its argument, where true means annulled. The emptied basket checked
  // below is therefore the work of the code that calls the hook.
  mainwindow::Documents.FinishDocumentHook = [&](bool annul) { finished.push_back(annul); };
  expect_add_p(std::nullopt, true);
  type("-");
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(Form1->GridBox->Visible);
  // State 2 is code entry with no lines and 3 is entry with the basket shown, so the state has to
  // fall back together with the grid.
  EXPECT_EQ(mainwindow::InputState, 2);

  // With several lines the current one goes without a question.
  enter("4");
  enter("12");
  type("-");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}}));
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 1.35);
  EXPECT_EQ(work_rows(data::items_register::kKind).size(), 1u);

  // A quantity that is not whole: "+" leaves it, "-" removes the line.
  enter("0.5*5");
  // Stepping applies to whole quantities: 0.5 does not become 1.5, and "-" drops the line instead
  // of going below zero.
  type("+");
  EXPECT_EQ(lines().back().quantity, "0.5");
  type("-");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}}));
}

TEST_F(SaleScreenTest, DeleteOnAnEmptyLineRemovesTheCurrentLine) {
  enter("4");
  enter("12");
  // Lines count from 1 and the line just added is the current one, so Up moves from 000012 on row
  // 2 to 000004 on row 1. Delete must then take 000004 and leave the newer line.
  press(ui::VK_UP);
  EXPECT_EQ(GridViewState.CurrentRow, 1);
  press(ui::VK_DELETE);
  EXPECT_EQ(lines(), (std::vector<Line>{{"000012", "1", "2.49", "2.49", ""}}));
}

TEST_F(SaleScreenTest, ShortCommandsSetThePartTheGroupAndTheClient) {
  struct Case {
    const char* what;
    std::string text;
    int32_t part, group;
    std::string left_in_line;
    int beeps;
  };
  // An accepted command empties the line and does not beep. A refused one is treated as an
  // ordinary code, is not found, beeps once and stays in the line. Halves go to the even
  // neighbour: 12.5 gives 12 and 13.5 gives 14.
  const std::vector<Case> cases = {
      {"M and a part number", "M12", 12, 0, "", 0},
      {"halves round to even", "M12.5", 12, 0, "", 0},
      {"and up to even", "m13.5", 14, 0, "", 0},
      {"the Cyrillic letter", "М5"_cp, 5, 0, "", 0},
      {"the semicolon", ";3", 3, 0, "", 0},
      {"a part above 999 is no command", "M1000", 0, 0, "M1000", 1},
      {"nor one of four digits", "M0012", 0, 0, "M0012", 1},
      {"a text is no number", "Mxy", 0, 0, "MXY", 1},
      {"P and a group code", "P3001", 0, 3001, "", 0},
      {"a group above 9999 is no command", "P10000", 0, 0, "P10000", 1},
      {"the Cyrillic П", "П25"_cp, 0, 25, "", 0},
  };
  for (const Case& c : cases) {
    reset();
    const int beeps = BeepCount;
    enter(c.text);
    EXPECT_EQ(CurrentDocument.PartNumber, c.part) << c.what;
    EXPECT_EQ(CurrentDocument.GroupCode, c.group) << c.what;
    // Compared in upper case, so the test does not depend on whether the input line keeps "Mxy" as
    // typed.
    EXPECT_EQ(data::UpperCaseStr(Form1->CodeEdit->Text()), c.left_in_line) << c.what;
    EXPECT_EQ(BeepCount - beeps, c.beeps) << c.what;
    EXPECT_TRUE(lines().empty()) << c.what;
  }
  // P 3001 is tax group В: the part label says so.
  reset();
  // The label names a tax group only when the group's own differs from the entry default. With the
  // default at Б, group 3001 in В has to be named. A default of В would leave the label at the
  // bare numbers.
  data::EntryTaxGroup = "Б"_cp;
  enter("P3001");
  EXPECT_EQ(Form1->PartLabel->Caption, "мп.0000_3001 Дан.Група:В (20%)"_cp);
  EXPECT_EQ(Form1->DGrupBtn->Caption, "Д.група В"_cp);
}

TEST_F(SaleScreenTest, TheClientCommandFindsAClientByItsCodeOrClearsIt) {
  // A client row without a name.
  ASSERT_TRUE(data::PushTable(data::clients::kFile));
  // PushTable made the clients table current, so CurrentTable() is valid for this row only until
  // the PopTable below, which brings back the table that was current before.
  data::BaseFObj& t = *data::CurrentTable();
  // Blanks the whole record first, so cells not set below, the name among them, are empty and hold
  // nothing of an earlier record.
  t.FillBuffer(' ');
  t.PutCell(data::clients::kCode, "5");
  t.PutCell(data::clients::kActive, "1");
  // Writing one past the last record appends the row and leaves the existing clients as they are.
  t.WriteRecord(t.LastRecord + 1);
  data::PopTable();

  enter("K1");
  EXPECT_EQ(CurrentDocument.ClientRef, "11");
  EXPECT_EQ(CurrentDocument.ClientCode, "1");
  EXPECT_EQ(data::CurrentClient.Name, "КЛИЕНТ БЕЗ ИМЕ"_cp);
  EXPECT_EQ(Form1->ClientLabel->Caption, "(1) КЛИЕНТ БЕЗ ИМЕ"_cp);
  EXPECT_TRUE(Form1->ClientLabel->Visible);
  EXPECT_TRUE(Form1->CodeEdit->Text().empty());

  // Not found, or found without a name: nothing changes, the text stays, and
  // it was still a command (no beep, no search as a code).
  for (const std::string text : {"K99", "K5"}) {
    const int beeps = BeepCount;
    enter(text);
    EXPECT_EQ(Form1->CodeEdit->Text(), text);
    // 11 is the reference left by K1 above: a failed lookup must not clear the client already
    // chosen.
    EXPECT_EQ(CurrentDocument.ClientRef, "11") << text;
    EXPECT_EQ(BeepCount, beeps) << text;
    // The text stays after a failed lookup, so it has to be cleared before the next command is
    // typed, or the two would run together.
    press(ui::VK_ESCAPE);
    EXPECT_TRUE(Form1->CodeEdit->Text().empty());
  }

  // Code 0 stands for no client: the reference, the client record and the label have to be cleared
  // together.
  enter("K0");
  EXPECT_TRUE(CurrentDocument.ClientRef.empty());
  EXPECT_TRUE(data::CurrentClient.Name.empty());
  EXPECT_FALSE(Form1->ClientLabel->Visible);
}

TEST_F(SaleScreenTest, NoTextIsACommandWhileTheLinesMayNotBeEdited) {
  // Document type 1 locks the lines. M12 is then no command but a code that is not found, which
  // accounts for the one beep and the unchanged part number.
  CurrentDocument.DocType = "1";
  const int beeps = BeepCount;
  enter("M12");
  EXPECT_EQ(CurrentDocument.PartNumber, 0);
  EXPECT_EQ(BeepCount, beeps + 1);
}

TEST_F(SaleScreenTest, TheUnitOfMeasureDecidesWhetherAQuantityMayBeAFraction) {
  // Each message has to be announced before the key that raises it. The quantity is written with
  // four decimals in the text, so 2.5 appears as 2.5000.
  headless::expect_message("За тази мярка /БР/ количеството трябва да е цяло число 2.5000"_cp);
  enter("2.5*4");
  EXPECT_TRUE(lines().empty());
  headless::expect_message("Тази мярка не е описана /ХХ/ НЕОПИСАНА МЯРКА"_cp);
  enter("8");
  EXPECT_TRUE(lines().empty());
  enter("2.5*5");  // kilograms
  EXPECT_EQ(lines(), (std::vector<Line>{{"000005", "2.5", "10.00", "25.00", ""}}));
  // With this setting off, the same 2.5 pieces that were refused above go in as the second line,
  // without a message.
  data::WrongUnitIsError = 0;
  enter("2.5*4");
  EXPECT_EQ(lines().size(), 2u);
}

// A line the registers could not hold whole (a quantity or a value of
// 100,000,000 or more) is refused, whether typed or stepped to; the basket and
// its working table stay as they were.
TEST_F(SaleScreenTest, ALineTooLargeForTheRegistersIsRefused) {
  const std::string refusal = "Твърде голямо количество или стойност на реда"_cp;
  headless::expect_message(refusal);
  // The three refusals meet the limit from different sides: a quantity of 100,000,000 itself, then
  // 10,000,000 x 10.00, whose value reaches it, and later a step with "+". The line of 9,999,999
  // gives 99,999,990.00 and still fits, while one more would make exactly 100,000,000.00.
  enter("100000000*5");  // the quantity
  headless::expect_message(refusal);
  enter("10000000*5");  // 100,000,000.00
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(work_rows(data::items_register::kKind).empty());
  enter("9999999*5");
  ASSERT_EQ(lines(), (std::vector<Line>{{"000005", "9999999", "10.00", "99999990.00", ""}}));
  headless::expect_message(refusal);
  type("+");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000005", "9999999", "10.00", "99999990.00", ""}}));
  const auto items = work_rows(data::items_register::kKind);
  ASSERT_EQ(items.size(), 1u);
  // The working row still equals the total, which shows that the refused step changed neither of
  // them.
  EXPECT_DOUBLE_EQ(cell_number(items, 0, data::items_register::kValue - 1), CurrentDocument.Total);
}

TEST_F(SaleScreenTest, TheBasketTakes180LinesAndRefusesThe181st) {
  mainwindow::TSGrid& g = *Form1->FGrid;
  enter("4");
  for (int32_t r = 2; r <= 179; ++r) {
    g.SetCell(mainwindow::kBasketCode, r, "000004");
    g.SetCell(mainwindow::kBasketName, r, g.Cell(mainwindow::kBasketName, 1));
    g.SetCell(mainwindow::kBasketQuantity, r, "1");
    g.SetCell(mainwindow::kBasketPrice, r, "1.35");
  }
  CurrentDocument.LineCount = 179;
  std::string total;
  mainwindow::RecalcSaleDocument(g, total);
  enter("12");
  EXPECT_EQ(CurrentDocument.LineCount, 180);
  EXPECT_EQ(work_rows(data::items_register::kKind).size(), 180u);
  // A sum of 180 doubles gathers small rounding errors, so it is compared within a tolerance. The
  // expected total is 241.65 + 2.49 = 244.14.
  EXPECT_NEAR(CurrentDocument.Total, 179 * 1.35 + 2.49, 1e-9);
  headless::expect_message("Твърде много за една кошница"_cp);
  enter("12");
  EXPECT_EQ(CurrentDocument.LineCount, 180);
}

TEST_F(SaleScreenTest, AServiceCashDocumentHasOneLineForTheServiceClient) {
  // The amount is the answer to the dialog that "n" opens. It becomes the price of a single line
  // of quantity 1, and a negative amount is allowed.
  expect_add_p("-20");
  type("n");
  ASSERT_EQ(lines(), (std::vector<Line>{{"000003", "1", "-20.00", "-20.00", ""}}));
  EXPECT_EQ(CurrentDocument.DocType, "4");
  EXPECT_EQ(CurrentDocument.ServiceKind, 3);
  EXPECT_EQ(CurrentDocument.ClientRef, "NСЛУЖЕБЕН ВНОС"_cp);
  EXPECT_EQ(CurrentDocument.ClientCode, "2");
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, -20);
  const auto sums = work_rows(data::service_register::kKind);
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(sums[0][data::service_register::kAmount - 1], "-20.00");
  // The amount is kept in the service register alone. A row here as well would record the cash as
  // a sale.
  EXPECT_TRUE(work_rows(data::items_register::kKind).empty());

  // A second line is refused, and the document stays what it was.
  enter("4");
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(CurrentDocument.DocType, "4");
  EXPECT_EQ(CurrentDocument.ServiceKind, 3);
  EXPECT_NE(read_error_text().find("От плащанията са разрешени само единични записи"_cp), std::string::npos);
}

TEST_F(SaleScreenTest, CancellingTheServiceAmountLeavesAnEmptyBasketAndNoClient) {
  expect_add_p(std::nullopt, false);
  type("n");
  EXPECT_TRUE(lines().empty());
  // The client, the document type and the service kind go with a service document, so none of them
  // may be left set once the amount is cancelled. Otherwise the next ordinary sale would carry
  // them.
  EXPECT_TRUE(CurrentDocument.ClientRef.empty());
  EXPECT_TRUE(data::CurrentClient.Name.empty());
  EXPECT_EQ(CurrentDocument.DocType, "0");
  EXPECT_EQ(CurrentDocument.ServiceKind, 0);
  EXPECT_TRUE(work_rows(data::service_register::kKind).empty());
}

TEST_F(SaleScreenTest, AServiceCashLineCannotJoinASale) {
  enter("4");
  // Code 000003 is the item that service cash documents use. Typed into an ordinary sale, it is
  // refused and must not turn the sale's type or kind into that of a service document.
  enter("3");
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(CurrentDocument.DocType, "0");
  EXPECT_EQ(CurrentDocument.ServiceKind, 0);
  EXPECT_EQ(work_rows(data::items_register::kKind).size(), 1u);
}

TEST_F(SaleScreenTest, AnAdvanceAndAnOrdinaryLineNeverShareABasket) {
  // Code 999996 is the advance and sets service kind 1. Both orders are tried, because the refusal
  // depends on what the basket already holds: first an ordinary line after the advance, then the
  // advance after an ordinary line.
  enter("999996");
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(CurrentDocument.ServiceKind, 1);
  enter("4");
  EXPECT_EQ(lines().size(), 1u);
  reset();
  enter("4");
  enter("999996");
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(CurrentDocument.ServiceKind, 0);
}

TEST_F(SaleScreenTest, TheDiscountIsStoredInItsShorterFormAndReadBackWhole) {
  struct Case {
    const char* what;
    std::string keys;
    std::optional<std::string> percent, amount;
    std::string cell, value;
    double discount;
  };
  // The cell holds "a" and a sum or "p" and a percent, whichever is shorter. 2.50 of 10.00 could
  // be a2.5 or p25, so p25 is kept; at equal length, as with a1.25 and p12.5, the percent wins.
  // 123.45 of 200.00 is 61.725 %, stored as p61.73, which makes the discount 123.46 and the value
  // 76.54.
  const std::vector<Case> cases = {
      {"10 % of 10.00 is shorter as a sum", "5", "10", std::nullopt, "a1", "9.00", 1},
      {"2.50 of 10.00 is shorter as a percent", "5", std::nullopt, "2.5", "p25", "7.50", 2.5},
      {"12.5 % keeps its decimal", "5", "12.5", std::nullopt, "p12.5", "8.75", 1.25},
      {"a sum is a whole-cent percent of the line", "20*5", std::nullopt, "123.45", "p61.73", "76.54", 123.46},
      {"a sum whose percent has more decimals stays a sum", "3*5", std::nullopt, "1", "a1", "29.00", 1},
      {"no discount", "5", "", std::nullopt, "", "10.00", 0},
  };
  for (const Case& c : cases) {
    reset();
    enter(c.keys);
    expect_discount(c.percent, c.amount);
    press(ui::VK_F4);
    ASSERT_EQ(lines().size(), 1u) << c.what;
    EXPECT_EQ(lines()[0].discount, c.cell) << c.what;
    EXPECT_EQ(lines()[0].value, c.value) << c.what;
    EXPECT_DOUBLE_EQ(CurrentDocument.DiscountTotal, c.discount) << c.what;
    const auto rows = work_rows(data::items_register::kKind);
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(rows[0][data::items_register::kDiscount - 1], c.discount == 0 ? "" : c.cell) << c.what;
    // OK without an edit keeps the discount as it is.
    std::string shown;
    // Opening the dialog again and pressing OK must not convert the discount a second time, or a
    // rounded percent such as 61.73 could drift with each visit.
    expect_discount(std::nullopt, std::nullopt, &shown);
    press(ui::VK_F4);
    EXPECT_EQ(lines()[0].discount, c.cell) << c.what << " shown " << shown;
  }
  // A stored sum is read whole after its letter, not five characters of it.
  reset();
  enter("20*5");
  // Written into the cell directly, because the dialog would have stored this sum on a line of
  // 200.00 as the shorter p61.73.
  Form1->FGrid->SetCell(mainwindow::kBasketDiscount, 1, "a123.45");
  std::string shown;
  headless::expect_form("TDisDlg", [&shown](ui::Form& form) {
    auto& d = dynamic_cast<TDisDlg&>(form);
    shown = d.LE_abs->Text();
    headless::click(*d.CancelBtn);
  });
  press(ui::VK_F4);
  EXPECT_EQ(shown, "123.45");
  // The arguments are the discount and the line value it is taken from. A zero in either gives no
  // discount text. 1 of 3 is 33.33... %, so it stays a sum, and 1.23 of 12.3 is exactly 10 %,
  // which is shorter than a1.23.
  EXPECT_EQ(mainwindow::ShortestDiscountSpec(1, 0), "");
  EXPECT_EQ(mainwindow::ShortestDiscountSpec(1, 3), "a1");
  EXPECT_EQ(mainwindow::ShortestDiscountSpec(0, 10), "");
  EXPECT_EQ(mainwindow::ShortestDiscountSpec(1.23, 12.3), "p10");
}

TEST_F(SaleScreenTest, DiscountsNeedTheOperatorsPermission) {
  data::AllowDiscounts = 0;
  enter("5");
  // With discounts switched off, F4 brings this message in place of the dialog, so no form is
  // announced here.
  headless::expect_message("Отстъпки не са разрешени"_cp);
  press(ui::VK_F4);
  EXPECT_EQ(lines()[0].discount, "");
}

TEST_F(SaleScreenTest, ANewQuantityOrAValueForTheCurrentLine) {
  enter("4");
  expect_add_p("4");
  // "q" sets the quantity to the number entered and does not add to it: 4 x 1.35 = 5.40.
  type("q");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "4", "1.35", "5.40", ""}}));
  // "a": the value of one, kept until another line refreshes the prices.
  headless::expect_form("Това ще остане само стойност с една бройка"_cp, [](ui::Form& form) {
    auto& f = dynamic_cast<mainwindow::TAddPFrm&>(form);
    f.Edit1->user_changed_text("5");
    headless::click(*f.OkBtn);
  });
  type("a");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "5.00", "5.00", ""}}));
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 5);
  // Adding a line takes the prices from the stock table again, so the 5.00 entered by hand goes
  // back to 1.35.
  enter("12");
  EXPECT_EQ(lines()[0], (Line{"000004", "1", "1.35", "1.35", ""}));
  // A cancelled dialog changes nothing; the letters (Latin or Cyrillic) are
  // never typed.
  for (const std::string& letter : {"q"s, "Я"_cp, "a"s, "о"_cp}) {
    expect_add_p(std::nullopt, false);
    type(letter);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_TRUE(Form1->CodeEdit->Text().empty());
  }
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 1.35 + 2.49);
}

TEST_F(SaleScreenTest, TheStockListFindsByCodeAndByNameAndChoosesTheItem) {
  type("2*12");
  type("/");
  ASSERT_TRUE(Form1->StockBox->Visible);
  EXPECT_TRUE(Form1->StockBox->Focused());
  EXPECT_EQ(mainwindow::InputState, 4);
  // Of "2*12" only the part after the star is searched for. The quantity is kept while the list is
  // open and applies to the item chosen: 2 x 2.49 = 4.98.
  EXPECT_EQ(mainwindow::StockSearchText, "12");
  // Item i shows record i + 1; the first code containing "12" is 000012.
  std::string record;
  data::CurrentTable()->GetRowText(Form1->StockBox->ItemIndex + 1, record);
  EXPECT_EQ(record.substr(0, 6), "000012");
  EXPECT_NE(memo_lines().back().find("\"12\""), std::string::npos);
  press(ui::VK_RETURN);
  EXPECT_FALSE(Form1->StockBox->Visible);
  EXPECT_EQ(lines(), (std::vector<Line>{{"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_TRUE(Form1->CodeEdit->Focused());

  // F3 searches the names downwards; Esc closes the list.
  type("/");
  ASSERT_TRUE(Form1->StockBox->Visible);
  headless::expect_form("TAddPFrm", [](ui::Form& form) {
    auto& f = dynamic_cast<TAddPFrm&>(form);
    f.Edit1->user_changed_text("вода"_cp);
    headless::click(*f.OkBtn);
  });
  press(ui::VK_F3);
  data::CurrentTable()->GetRowText(Form1->StockBox->ItemIndex + 1, record);
  EXPECT_EQ(record.substr(0, 6), "000006");
  EXPECT_EQ(mainwindow::LastStockSearch, "ВОДА"_cp);
  // This time nothing is typed: the dialog keeps the last search, and OK looks for it again from
  // the current item down. No further name matches, hence the message.
  headless::expect_form("TAddPFrm", [](ui::Form& form) { headless::click(*dynamic_cast<TAddPFrm&>(form).OkBtn); });
  headless::expect_message("Не е намерено ВОДА"_cp);
  press(ui::VK_F3);
  press(ui::VK_ESCAPE);
  EXPECT_FALSE(Form1->StockBox->Visible);
  // The basket still holds the line of 000012, so closing the list returns to state 3 and not to
  // 2.
  EXPECT_EQ(mainwindow::InputState, 3);
  EXPECT_EQ(lines().size(), 1u);
}

// The title and the rule above the stock cannot be chosen: every way of
// moving onto them lands on the first stock item, and Enter while one of them
// is selected puts no code into the line.
TEST_F(SaleScreenTest, TheStockListsTitleAndRuleCannotBeChosen) {
  ui::ListBox& list = *Form1->StockBox;
  // Items count from 0 and records from 1. The first six characters of a row are its code, and for
  // the rule above the stock they would contain '=', which the checks below look for.
  const auto code_of_selection = [&list] {
    std::string record;
    data::CurrentTable()->GetRowText(list.ItemIndex + 1, record);
    return record.substr(0, 6);
  };
  struct Case {
    const char* what;
    std::function<void()> move;
    int item;  // the selection after the move
  };
  // Items 0 and 1 are the title and the rule, so the first stock item is 2. The moves that would
  // end on 0 or 1 have to land on 2 instead.
  const std::vector<Case> cases = {
      {"Down from nothing", [] { press(ui::VK_DOWN); }, 2},
      {"Down, Down", [] { press(ui::VK_DOWN), press(ui::VK_DOWN); }, 3},
      {"Down, Up", [] { press(ui::VK_DOWN), press(ui::VK_UP); }, 2},
      {"Home", [] { press(ui::VK_DOWN), press(ui::VK_DOWN), press(ui::VK_HOME); }, 2},
      {"keypad 7", [] { press(ui::VK_END), type("7"); }, 2},
      {"keypad 8 from the first item", [] { press(ui::VK_DOWN), type("8"); }, 2},
      {"a click on the title", [&list] { list.click_at(10, 1); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type("/");
    ASSERT_TRUE(list.Visible);
    // The list opened with no search text starts with nothing selected, and "Down from nothing"
    // relies on this: a plain step from -1 would land on the title.
    ASSERT_EQ(list.ItemIndex, -1);
    c.move();
    EXPECT_EQ(list.ItemIndex, c.item);
    EXPECT_EQ(code_of_selection().find('='), std::string::npos);
    press(ui::VK_RETURN);
    EXPECT_FALSE(list.Visible);
    EXPECT_EQ(Form1->CodeEdit->Text().find('='), std::string::npos);
    reset();
  }
  for (const int header : {0, 1}) {
    SCOPED_TRACE(header);
    type("/");
    // Selecting the item directly bypasses the corrections tested above, so this checks that Enter
    // itself also refuses the two header items.
    list.ItemIndex = header;
    press(ui::VK_RETURN);
    EXPECT_TRUE(Form1->CodeEdit->Text().empty());
    EXPECT_TRUE(lines().empty());
  }
}

// The stock rows on the list's own colour, the selected one grey against it.
TEST_F(SaleScreenTest, TheStockListsSelectionStandsOutOfItsColour) {
  ui::ListBox& list = *Form1->StockBox;
  type("/");
  press(ui::VK_DOWN);
  ASSERT_EQ(list.ItemIndex, 2);
  headless::paint(list);
  std::vector<ui::TColor> rows;  // each row's fill, from the top
  // Only fills exactly one item high are row backgrounds; other drawing is skipped. Their order
  // then matches the order of the items.
  for (const headless::DrawOp& op : headless::drawn(list))
    if (op.kind == headless::DrawOp::Kind::kFillRect && op.rect.Bottom - op.rect.Top == list.ItemHeight)
      rows.push_back(op.brush.Color);
  // Has to stop the test when it fails, since the loop below reads rows 0 to 3.
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(list.Color, 0xE0FFF8u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i], i == 2 ? 0xBBBBBBu : list.Color) << i;
}

TEST_F(SaleScreenTest, EscEmptiesTheLineAndAltSlashTypesASlash) {
  type("12");
  press(ui::VK_ESCAPE);
  EXPECT_TRUE(Form1->CodeEdit->Text().empty());
  type("1.5");  // "." after text is the decimal point
  EXPECT_EQ(Form1->CodeEdit->Text(), "1.5");
  press(ui::VK_MENU);
  // With Alt held, the slash key types its character. Without it, the slash opens the stock list,
  // as in the tests above.
  press(ui::VK_OEM_2, ui::ssAlt);
  EXPECT_EQ(Form1->CodeEdit->Text(), "1.5/");
  EXPECT_FALSE(Form1->StockBox->Visible);
}

TEST_F(SaleScreenTest, LeavingTheLineWithTheMouseAddsTheCodeItHolds) {
  type("4");
  // The click takes the focus from the input line, and that is what adds the line, not the
  // button's own action. The focus then has to return for the next code.
  headless::click(*Form1->PriBtn);  // the stock menu is not built yet: a beep
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}}));
  EXPECT_TRUE(Form1->CodeEdit->Focused());
}

TEST_F(SaleScreenTest, CommandsOfLaterPartsBeepAndChangeNothing) {
  mainwindow::Documents.FinishDocumentHook = nullptr;
  enter("4");
  for (uint16_t key : {ui::VK_F8, ui::VK_F9}) {
    const int beeps = BeepCount;
    press(key);
    EXPECT_EQ(BeepCount, beeps + 1) << key;
  }
  const int beeps = BeepCount;
  press(ui::VK_RETURN);  // finishing the document
  type("*");             // the report menu
  headless::click(*Form1->StornoBtn);
  // The two beeps are for Enter and "*". The storno button adds none, because a disabled button
  // does not run its action.
  EXPECT_EQ(BeepCount, beeps + 2);  // the storno button is disabled with lines
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(mainwindow::InputState, 3);

  std::vector<bool> finished;
  mainwindow::Documents.FinishDocumentHook = [&](bool annul) { finished.push_back(annul); };
  press(ui::VK_RETURN);
  Form1->AnulBtn->Click();  // the bar has it off with the emulator: its action
  // The argument tells the two ways of finishing apart: Enter on an empty line gives false and the
  // annul button true.
  EXPECT_EQ(finished, (std::vector<bool>{false, true}));
}

TEST_F(SaleScreenTest, AFullStopOnAnEmptyLineLogsTheOperatorOut) {
  type(".");
  const auto log = data::testing::disk_table_rows(data::ActionLogTableName);
  // Guards the log.back() calls below, which are undefined on an empty vector. The logout is the
  // newest row, hence the last.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back()[data::event_register::kOperator - 1], "0007");
  EXPECT_EQ(log.back()[data::event_register::kEvent - 1], data::kEventLogout);
}

TEST_F(SaleScreenTest, TheLabelsTellTheDocument) {
  Form1->UpdateDocumentLabels();
  EXPECT_EQ(Form1->DocLabel->Caption, "последен 0000041 УНП:00000000-0007-0000124"_cp);
  EXPECT_TRUE(Form1->PartLabel->Caption.empty());
  EXPECT_TRUE(Form1->PayLabel->Caption.empty());
  EXPECT_EQ(Form1->BonBtn->Caption, "Бон"_cp);

  enter("4");
  // With the first line, the label changes from the last document to the current one, and the sale
  // number shown beforehand becomes the document's own.
  EXPECT_EQ(Form1->DocLabel->Caption, "текущ:0000041 УНП:"_cp + CurrentDocument.UNP);
  EXPECT_EQ(CurrentDocument.UNP, "00000000-0007-0000124");

  struct Case {
    const char* what;
    std::function<void()> set;
    std::string doc, part, pay;
  };
  const std::string unp = " УНП:"_cp + CurrentDocument.UNP;
  // The part and the group are padded to four digits each, so part 0 with group 2005 reads
  // 0000_2005. That group belongs to Б, which is named only once the entry default is another
  // group.
  const std::vector<Case> cases = {
      {"a credit client has no document number",
       [] { data::CurrentClient.PaymentCode = 'N'; }, unp + " пр.н: S0000000"_cp, "", ""},
      {"the group of the entry default", [] { CurrentDocument.GroupCode = 2005; },
       "текущ:0000041"_cp + unp, "мп.0000_2005"_cp, ""},
      {"another group names its tax group",
       [] {
         CurrentDocument.GroupCode = 2005;
         data::EntryTaxGroup = "А"_cp;
       },
       "текущ:0000041"_cp + unp, "мп.0000_2005 Дан.Група:Б (20%)"_cp, ""},
      {"cash shows no payment", [] { CurrentDocument.PaymentKindName = "БРОЙ"_cp; }, "текущ:0000041"_cp + unp, "",
       ""},
      {"a card payment is named", [] { CurrentDocument.PaymentKindName = "КАРТА"_cp; }, "текущ:0000041"_cp + unp,
       "", "КАРТА"_cp},
      {"a combined payment lists its parts",
       [] {
         CurrentDocument.PaymentKindName = "КОМБИНИРАНО"_cp;
         CurrentDocument.PaymentParts = "БРОЙ:1 КАРТА:0.35"_cp;
       },
       "текущ:0000041"_cp + unp, "", "КОМБИНИРАНО БРОЙ:1 КАРТА:0.35"_cp},
      {"a storno names the document reversed",
       [] {
         CurrentDocument.StornoDocNumber = 17;
         CurrentDocument.OrigInvoiceText = "0000000099";
       },
       "текущ:0000041"_cp + unp, "", "Документ за сторниране: 0000017 /ф.0000000099"_cp},
      {"the kind of a service receipt goes first", [] { CurrentDocument.DocType = "3"; },
       "Служебен Бон :текущ:0000041"_cp + unp, "", ""},
      {"an invoice number follows", [] { CurrentDocument.InvoiceNumberText = "Ф.0000000012"_cp; },
       "текущ:0000041"_cp + unp + " /Ф.0000000012 "_cp, "", ""},
  };
  for (const Case& c : cases) {
    // Copies, not references: set() changes the global records in place, and there is no reset
    // between the cases, so each has to put back what it found.
    const data::DocumentRec saved = CurrentDocument;
    const data::ClientRec client = data::CurrentClient;
    const std::string entry = data::EntryTaxGroup;
    c.set();
    Form1->UpdateDocumentLabels();
    EXPECT_EQ(Form1->DocLabel->Caption, c.doc) << c.what;
    EXPECT_EQ(Form1->PartLabel->Caption, c.part) << c.what;
    EXPECT_EQ(Form1->PayLabel->Caption, c.pay) << c.what;
    CurrentDocument = saved;
    data::CurrentClient = client;
    data::EntryTaxGroup = entry;
  }
}

TEST_F(SaleScreenTest, TheHelpLinesFollowTheInputState) {
  struct Case {
    const char* what;
    int32_t state;
    std::string typed;
    bool with_lines;
    std::string doc_type;
    std::vector<std::string> expected;
  };
  const std::string find = " Enter Опит да намери стоката и да я дообави в кошницата"_cp;
  const std::vector<Case> cases = {
      {"password", 1, "", false, "0", {"Въведете парола"_cp, "", " F1 - скрий този прозорец"_cp}},
      {"code entry, nothing typed, no lines",
       2,
       "",
       false,
       "0",
       {"Въведете шифър на стока"_cp, " / отваря списък стоки | * Меню отчети"_cp,
        " n Служебно въвеждане / извеждане"_cp, " F5 - клиенти | F9 - нова стока"_cp, " . изход"_cp}},
      {"two digits: a part number", 2, "12", false, "0",
       {"Въведете шифър на стока"_cp, " Enter установи номер част"_cp}},
      {"three digits: the search",
       2,
       "123",
       false,
       "0",
       {"Въведете шифър на стока"_cp, find, "/ отваря списък стоки и търси думата \"123\""_cp,
        " F9 Намери подобните баркодове"_cp}},
      {"basket shown, nothing typed",
       3,
       "",
       true,
       "0",
       {"Въведете шифър на стока"_cp, " Enter Меню Печат и Запис"_cp, " / отваря списък стоки"_cp,
        "+/-/q променя бройката | a - само стойност"_cp,
        " * Меню отчети | F4 - отстъпки | F5 - клиенти | F8 - нова цена | F9 - нова стока"_cp,
        "Del изтрий позицията"_cp}},
      {"lines that may not be edited",
       3,
       "",
       true,
       "1",
       {"Enter Нов Документ"_cp, " * Меню отчети"_cp, "Точка . Изход"_cp}},
      {"the report menu", 8, "", false, "0", {"* Изход"_cp, "Enter Потвърди"_cp}},
      {"the save dialog", 9, "", false, "0", {"* Esc Изход"_cp, "Enter Потвърди"_cp}},
      {"the report viewer", 14, "", false, "0", {"Enter печат"_cp, "/ * - Esc Изход"_cp}},
      {"another state has none", 15, "", false, "0", {}},
  };
  for (const Case& c : cases) {
    // The help is built from these four globals alone, so they are set directly, without typing or
    // adding a line. In state 2 the length of the text decides: "12" offers a part number and
    // "123" a search.
    mainwindow::InputState = c.state;
    mainwindow::InputBuffer = c.typed;
    CurrentDocument.LineCount = c.with_lines ? 1 : 0;
    CurrentDocument.DocType = c.doc_type;
    Form1->ShowStateHelp();
    EXPECT_EQ(memo_lines(), c.expected) << c.what;
  }
  // The line count was only pretended. It has to be 0 again before real keys are typed, since the
  // basket holds no line.
  CurrentDocument.LineCount = 0;
  CurrentDocument.DocType = "0";

  // Through the keys: a digit is state 3, the list state 4 with its search.
  type("1");
  EXPECT_EQ(mainwindow::InputState, 3);
  EXPECT_EQ(memo_lines()[1], find);
  type("2/");
  EXPECT_EQ(mainwindow::InputState, 4);
  EXPECT_EQ(memo_lines(), (std::vector<std::string>{" F3 - търси по име"_cp, " / - Esc затвори списъка стоки"_cp,
                                                     " * Enter избери текущата стока"_cp,
                                                     " + Търси следващия ред който съдържа \"12\""_cp}));
}


// Amounts longer than the seven characters the basket writes them in keep
// every digit: cut to seven, 10801.35 was 10801.3 in the basket against
// 10801.35 in the working rows, and the sum check ended the program.
TEST_F(SaleScreenTest, LongAmountsAndPricesKeepTheirCents) {
  // The session's stock table is opened again after the item is added.
  data::PopTable();
  // The item is added while the stock table is closed, and log_in() opens it again, so the session
  // sees the new record.
  add_stock({{"999997", "ТЕЛЕВИЗОР"_cp, "Б"_cp, "БР"_cp, "12345.67"}});
  log_in();
  // 8001 x 1.35 = 10801.35 has eight characters, one more than seven, and so has the price
  // 12345.67. Together with the last 1.35 they make 23148.37.
  enter("8001*4");
  enter("999997");
  // A later line refreshes the prices of the lines from the stock table.
  enter("4");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "8001", "1.35", "10801.35", ""},
                                        {"999997", "1", "12345.67", "12345.67", ""},
                                        {"000004", "1", "1.35", "1.35", ""}}));
  EXPECT_NEAR(CurrentDocument.Total, 23148.37, 1e-9);
  // The panel's caption may carry blanks around the number, so it is trimmed before the
  // comparison.
  EXPECT_EQ(data::TrimStr(Form1->SumPanel->Caption), "23148.37");
  const auto rows = work_rows(data::items_register::kKind);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][data::items_register::kValue - 1], "10801.3500");
  EXPECT_EQ(rows[1][data::items_register::kValue - 1], "12345.6700");
}

// The lines take the stock table's price at every change of the basket, also
// when the table changes during the sale: just written, or after it had stood
// unchanged for a long time (when what was read of it before is kept).
TEST_F(SaleScreenTest, APriceChangedInTheStockTableShowsAtTheNextChange) {
  // Writes through a table object of its own, apart from the one the session holds open, so the
  // program has to notice the change in the file itself. An ASSERT in a lambda leaves only the
  // lambda, which is why the calls are wrapped in ASSERT_NO_FATAL_FAILURE.
  const auto set_price = [](const char* price) {
    data::BaseFObj stock;
    ASSERT_TRUE(stock.Open(data::stock::kFile));
    const int32_t row = mainwindow::FindStockCodeRecord("4");
    ASSERT_GT(row, 0);
    EXPECT_TRUE(stock.SetCell(row, data::stock::kPrice, price));
    stock.Close();
  };
  // The table's last change seconds ago.
  const auto age_stock_table = [](time_t seconds) {
    // The first time is the last access and the second the last change. Both are set, and the path
    // is taken from the working directory.
    const timespec then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, data::stock::kFile, then, 0), 0);
  };
  ASSERT_NO_FATAL_FAILURE(age_stock_table(600));
  enter("4");
  enter("12");
  ASSERT_NO_FATAL_FAILURE(set_price("2.00"));
  enter("2*4");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "2.00", "2.00", ""},
                                        {"000012", "1", "2.49", "2.49", ""},
                                        {"000004", "2", "2.00", "4.00", ""}}));
  // Makes the table look old once more, so that the next entry reads it as long unchanged before
  // the price changes again.
  ASSERT_NO_FATAL_FAILURE(age_stock_table(300));
  enter("12");
  ASSERT_NO_FATAL_FAILURE(set_price("1.10"));
  // "+" steps the last line, 000012, to 2, yet both lines of 000004 must take the new price too:
  // 1.10 + 2.49 + 2.20 + 4.98 = 10.77.
  type("+");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.10", "1.10", ""},
                                        {"000012", "1", "2.49", "2.49", ""},
                                        {"000004", "2", "1.10", "2.20", ""},
                                        {"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_NEAR(CurrentDocument.Total, 10.77, 1e-9);
  const auto rows = work_rows(data::items_register::kKind);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2][data::items_register::kValue - 1], "2.2000");
}

// A quantity without a code is no code: every item with an empty last cell
// matched it before, and "3*" sold three of the first of them.
TEST_F(SaleScreenTest, AQuantityWithoutACodeSellsNothing) {
  for (const char* text : {"3*", "3 *", "2.5*"}) {
    SCOPED_TRACE(text);
    const int32_t beeps = BeepCount;
    enter(text);
    EXPECT_EQ(lines(), std::vector<Line>{});
    EXPECT_EQ(BeepCount, beeps + 1);
    // The refused text stays in the line and there is no reset in this loop, so the next text
    // would be typed onto it.
    Form1->CodeEdit->SetText("");
  }
  EXPECT_TRUE(work_rows(data::items_register::kKind).empty());
}

// A service cash document is one amount in whole cents: the quantity keys
// leave it, and neither they nor a refresh from the stock table turn its price
// into the service item's (as "2 x 1.00 = 12" the line showed before).
TEST_F(SaleScreenTest, AServiceCashLineKeepsItsOneAmount) {
  // The third decimal is rounded half up when the amount is taken over, so 12.345 becomes 12.35 in
  // the line, in the total and in the service register.
  expect_add_p("12.345");
  type("n");
  const std::vector<Line> cash = {{"000003", "1", "12.35", "12.35", ""}};
  ASSERT_EQ(lines(), cash);
  for (const char* key : {"+", "q", "я"}) {
    SCOPED_TRACE(key);
    // The source text is UTF-8 and the program takes its keys in code page 1251, so the Cyrillic
    // letter has to be converted before it is typed.
    type(platform::utf8_to_cp1251(key));
    EXPECT_EQ(lines(), cash);
    EXPECT_NEAR(CurrentDocument.Total, 12.35, 1e-9);
  }
  // A client command in between must leave the amount and its one register row as they were.
  enter("K0");
  const auto sums = work_rows(data::service_register::kKind);
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(sums[0][data::service_register::kAmount - 1], "12.35");
  // "-" takes the line away.
  type("-");
  EXPECT_TRUE(lines().empty());
  // The service row has to go with the line, or the register would still hold cash that the basket
  // no longer shows.
  EXPECT_TRUE(work_rows(data::service_register::kKind).empty());
}

}  // namespace
}  // namespace orvel::testing
