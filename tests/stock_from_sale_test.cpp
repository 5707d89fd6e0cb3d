// The cashier's price change (F8) and new stock item (F9) on the sale screen,
// through the record editor of the whole program (headless backend): what the
// stock table, the basket and the event log hold afterwards.
#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "admin/record_editor_form.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/settings.h"
#include "mainwindow/stock_list.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using admin::TEditLForm;

class StockFromSaleTest : public SaleScreenTest {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    reset();  // an empty basket, whatever a test before left in this process
    admin::InstallAdminHooks();
    data::AllowPriceChange = 1;
    data::AllowNewStock = 1;
  }
  void TearDown() override {
    data::AllowPriceChange = 1;
    data::AllowNewStock = 1;
    SaleScreenTest::TearDown();
  }

  // The stock record of a code, its cells trimmed (empty when absent).
  static std::vector<std::string> stock_row(const std::string& code) {
    for (const auto& row : data::testing::disk_table_rows(data::stock::kFile))
      if (!row.empty() && row[data::stock::kCode - 1] == code) return row;
    return {};
  }

  static std::vector<std::string> events() {
    std::vector<std::string> codes;
    for (const auto& row : data::testing::disk_table_rows(data::CurrentLogFileName()))
      codes.push_back(row[data::event_register::kEvent - 1]);
    return codes;
  }

  // The editor's form: what the action does to it (it must close it).
  static void expect_editor(std::function<void(TEditLForm&)> action) {
    headless::expect_form("TEditLForm", [action](ui::Form& f) { action(static_cast<TEditLForm&>(f)); });
  }
};

std::string today() { return data::NthWord(data::TodayStr(), 1); }

TEST_F(StockFromSaleTest, APriceChangeEntersTheCurrentLineAgainAtTheNewPrice) {
  enter("4");
  enter("2*12");
  press(ui::VK_UP);  // the cursor on the bread
  ASSERT_EQ(GridViewState.CurrentRow, 1);
  {
    // Switched off since it was sold: the new price switches it on again, or
    // the line could not be entered again.
    data::BaseFObj stock;
    ASSERT_TRUE(stock.Open(data::stock::kFile));
    ASSERT_TRUE(stock.SetCell(mainwindow::FindStockCodeRecord("4"), data::stock::kActive, "0"));
  }
  Form1->CodeEdit->SetText("5");  // what is typed gives way to the current line's code
  bool on_the_item = false;
  expect_editor([&](TEditLForm& f) {
    on_the_item = f.Edit1->ReadOnly && data::TrimStr(f.Edit2->Text()) == "1.35";
    f.Edit2->SetText("1.60");
    headless::click(*f.OkBtn);
  });
  const size_t logged = events().size();
  press(ui::VK_F8);
  headless::verify_script_done();
  EXPECT_TRUE(on_the_item);

  const auto item = stock_row("000004");
  ASSERT_GE(item.size(), 7u);
  EXPECT_EQ(item[2], "1.60");
  EXPECT_EQ(item[4], "1");
  EXPECT_EQ(item[6], today());
  // The line went to the end with its quantity, at the new price.
  EXPECT_EQ(lines(), (std::vector<Line>{{"000012", "2", "2.49", "4.98", ""}, {"000004", "1", "1.60", "1.60", ""}}));
  EXPECT_EQ(GridViewState.CurrentRow, 2);
  EXPECT_NEAR(CurrentDocument.Total, 6.58, 1e-9);
  const auto logged_now = events();
  ASSERT_GT(logged_now.size(), logged);
  EXPECT_EQ(logged_now[logged], "33");
  EXPECT_TRUE(Form1->CodeEdit->Text().empty());
  EXPECT_EQ(data::LastErrorCode, 0);
}

// A price change that does not happen leaves the table, the basket, its cursor
// and the log as they were.
TEST_F(StockFromSaleTest, NoPermissionOrACancelChangesNothing) {
  enter("4");
  enter("12");
  press(ui::VK_UP);
  const auto before_lines = lines();
  const auto before_item = stock_row("000004");
  const size_t logged = events().size();
  const int32_t row = GridViewState.CurrentRow, col = GridViewState.CurrentColumn;

  data::AllowPriceChange = 0;
  headless::expect_message("Няма разрешение за промяна на цени"_cp);
  press(ui::VK_F8);
  headless::verify_script_done();
  EXPECT_EQ(GridViewState.CurrentRow, row);
  EXPECT_EQ(GridViewState.CurrentColumn, col);

  data::AllowPriceChange = 1;
  expect_editor([](TEditLForm& f) {
    f.Edit2->SetText("9.99");
    headless::click(*f.CancelBtn);
  });
  press(ui::VK_F8);
  headless::verify_script_done();

  EXPECT_EQ(lines(), before_lines);
  EXPECT_EQ(stock_row("000004"), before_item);
  EXPECT_EQ(events().size(), logged);
  EXPECT_EQ(GridViewState.CurrentRow, row);
}

TEST_F(StockFromSaleTest, ANewItemCanBeSoldAtOnceAndJoinsTheShownStockList) {
  type("/");  // the stock list, filled as it is shown
  ASSERT_TRUE(Form1->StockBox->Visible);
  const int items = Form1->StockBox->Items.Count();
  type("/");
  ASSERT_FALSE(Form1->StockBox->Visible);

  std::string head;
  expect_editor([&](TEditLForm& f) {
    head = f.HeadLabel->Caption;
    f.Edit1->SetText("КАФЕ"_cp);
    f.Edit2->SetText("4.20");
    headless::click(*f.OkBtn);
  });
  const size_t logged = events().size();
  press(ui::VK_F9);
  headless::verify_script_done();
  EXPECT_NE(head.find("999997"), std::string::npos) << head;
  const auto item = stock_row("999997");
  ASSERT_GE(item.size(), 3u);
  EXPECT_EQ(item[2], "4.20");
  const auto logged_now = events();
  ASSERT_GT(logged_now.size(), logged);
  EXPECT_EQ(logged_now[logged], "34");
  EXPECT_EQ(Form1->StockBox->Items.Count(), items + 1);

  // The sale screen's stock table sees the new last record.
  enter("999997");
  EXPECT_EQ(lines(), (std::vector<Line>{{"999997", "1", "4.20", "4.20", ""}}));
  EXPECT_EQ(data::LastErrorCode, 0);
}

// The new item's form is filled by keyboard alone: Tab visits the fields in
// screen order before the buttons, and Space on a field keeps what was typed.
TEST_F(StockFromSaleTest, TheNewItemFormIsFilledByKeyboard) {
  std::vector<std::string> order;
  bool kept_open = true;
  expect_editor([&](TEditLForm& f) {
    const std::vector<std::pair<ui::Control*, std::string>> names = {
        {f.Edit1, "name"},   {f.Combo1, "group"}, {f.Combo2, "unit"},     {f.Edit2, "price"},
        {f.Edit3, "barcode"}, {f.OkBtn, "ok"},    {f.CancelBtn, "cancel"}};
    auto name_of = [&](ui::Control* c) {
      for (const auto& [control, name] : names)
        if (control == c) return name;
      return std::string(c ? "other" : "none");
    };
    headless::type_text(*f.Edit1, "КАФЕ"_cp);
    for (int i = 0; i < 6; ++i) {
      ui::Control* at = f.ActiveControl();
      order.push_back(name_of(at));
      if (at == f.Edit2) headless::type_text(*at, "4.20");
      if (at != f.OkBtn && at != f.CancelBtn) headless::type_text(*at, " ");
      kept_open = kept_open && f.ModalResult == ui::mrNone;
      headless::press_key(*at, ui::VK_TAB);
    }
    order.push_back(name_of(f.ActiveControl()));
    headless::click(*f.CancelBtn);
  });
  press(ui::VK_F9);
  headless::verify_script_done();
  EXPECT_EQ(order, (std::vector<std::string>{"name", "group", "unit", "price", "barcode", "ok", "cancel"}));
  EXPECT_TRUE(kept_open);
  EXPECT_TRUE(stock_row("999997").empty());
}

}  // namespace
}  // namespace orvel::testing
