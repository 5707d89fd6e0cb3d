// The sale screen's layout and painting on the whole program (headless
// backend): the sizes from the window's width, the help memo, the button bar,
// the font bar, the watermark, the basket painted from the operator's working
// table, entry keys masked in the browser, and the working-row converters.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "data/browser_state.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "mainwindow/basket.h"
#include "mainwindow/layout.h"
#include "mainwindow/row_converters.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using DrawOp = headless::DrawOp;

std::vector<std::string> drawn_texts(ui::Control& control) {
  std::vector<std::string> texts;
  for (const DrawOp& op : headless::drawn(control))
    if (op.kind == DrawOp::Kind::kTextOut) texts.push_back(op.text);
  return texts;
}

bool drawn_contains(ui::Control& control, const std::string& text) {
  const auto texts = drawn_texts(control);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The texts drawn on the control that a background drawn after them covers,
// wholly or in part.
std::vector<std::string> covered_texts(ui::Control& control) {
  const std::vector<DrawOp>& ops = headless::drawn(control);
  std::vector<std::string> covered;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind != DrawOp::Kind::kTextOut) continue;
    const ui::TRect& t = ops[i].rect;
    for (std::size_t j = i + 1; j < ops.size(); ++j) {
      const ui::TRect& f = ops[j].rect;
      if (ops[j].kind == DrawOp::Kind::kFillRect && f.Left < t.Right && f.Right > t.Left && f.Top < t.Bottom &&
          f.Bottom > t.Top) {
        covered.push_back(ops[i].text);
        break;
      }
    }
  }
  return covered;
}

// A row appended to an in-memory table (cells by column).
void add_vrow(const std::string& table, const std::vector<std::pair<int, std::string>>& cells) {
  ASSERT_TRUE(data::VDiskOpenTable(table));
  data::VTableObj& t = *data::CurrentVTable;
  t.FillBuffer(' ');
  for (const auto& [col, text] : cells) t.PutCell(col, text);
  t.WriteRecord(t.LastRecord + 1);
  data::VDiskPopCurrent();
}

// An empty working table of a register: its rows start at record 1.
void make_work_table(const std::string& name, data::RegisterKind kind) {
  data::VDiskCreateTableFromWidthStr(name, data::RegisterWidths(kind));
  ASSERT_TRUE(data::VDiskOpenTable(name));
  data::CurrentVTable->TruncateAt(1);
  data::VDiskPopCurrent();
}

std::string vcell(const std::string& table, int32_t row, int32_t col) {
  std::string text;
  data::VDiskGetCell(table, row, col, text);
  return data::TrimStr(text);
}

TEST_F(SaleScreenTest, TheLayoutFollowsTheWindowsWidth) {
  headless::resize(*Form1, 1300, 800);
  EXPECT_DOUBLE_EQ(mainwindow::LayoutFactor, 2);
  EXPECT_EQ(Form1->CodeEdit->Width, 322);
  EXPECT_EQ(Form1->CodeEdit->Left, 8);
  EXPECT_EQ(Form1->GridBox->Left, 8);
  EXPECT_EQ(Form1->GridBox->Width, 1300 - 16);
  EXPECT_EQ(Form1->SumPanel->Width, 240);
  EXPECT_EQ(Form1->SumPanel->Right(), 1300 - 20);

  headless::resize(*Form1, 650, 500);
  EXPECT_DOUBLE_EQ(mainwindow::LayoutFactor, 1);
  EXPECT_EQ(Form1->CodeEdit->Width, 161);
  // The basket and the total end above the bottom of any window.
  EXPECT_LE(Form1->SumPanel->Bottom(), Form1->ClientHeight());
  EXPECT_EQ(Form1->StockBox->Bottom(), Form1->SumPanel->Bottom());
  EXPECT_EQ(Form1->GridScrollBar->Right(), Form1->GridBox->Right());
}

// On a 1920 x 1080 screen (the screen-size factor 1080 / 768) the window's
// fonts grow as its layout does, the stock list's too, and the labels whose
// font grows are tall enough for its line.
TEST_F(SaleScreenTest, TheFontsGrowWithTheScreen) {
  // A font's line: its pixel size and a fifth more, as a desktop font has.
  headless::set_line_height([](const ui::TFont& font) { return (font.Size * 96 / 72) * 6 / 5; });
  data::SizeFactor = 1080 / 768.0;
  headless::resize(*Form1, 1920, 1050);
  const auto& f = *Form1;
  EXPECT_EQ(f.CodeEdit->Font.Size, 15);
  EXPECT_EQ(f.UserLabel->Font.Size, 15);
  EXPECT_EQ(f.BonBtn->Font.Size, 15);
  EXPECT_EQ(f.DBox->Font.Size, 17);
  EXPECT_EQ(f.StockBox->Font.Size, 15);
  for (ui::Label* label : {f.UserLabel, f.ClientLabel}) {
    Form1->Canvas->Font = label->Font;
    EXPECT_GE(label->Height, Form1->Canvas->TextHeight("Ay")) << label->Caption;
  }
  data::SizeFactor = 1;
  headless::resize(*Form1, 1024, 738);
  EXPECT_EQ(f.UserLabel->Font.Size, 11);
  EXPECT_EQ(f.StockBox->Font.Size, 11);
  headless::set_line_height(nullptr);
}

TEST_F(SaleScreenTest, TheHelpMemoTakesAThirdOfTheBasketAndIsRemembered) {
  add_vrow(data::operator_state::kFile, {{data::operator_state::kCode, "7"}});
  const int32_t full = Form1->GridBox->Height;
  EXPECT_FALSE(Form1->HMemo->Visible);
  press(ui::VK_F1);
  EXPECT_TRUE(Form1->HMemo->Visible);
  EXPECT_EQ(Form1->GridBox->Height, static_cast<int32_t>(std::lround(full * 0.67)));
  EXPECT_EQ(Form1->HMemo->Top, Form1->SumPanel->Bottom() + mainwindow::LayoutUnits(6));
  EXPECT_EQ(vcell(data::operator_state::kFile, 3, data::operator_state::kHelp), "1 003");
  press(ui::VK_F1);
  EXPECT_FALSE(Form1->HMemo->Visible);
  EXPECT_EQ(Form1->GridBox->Height, full);
  EXPECT_EQ(vcell(data::operator_state::kFile, 3, data::operator_state::kHelp), "0 003");

  press(ui::VK_F2);
  EXPECT_EQ(mainwindow::GridRowSpacing, 1);
  EXPECT_EQ(vcell(data::operator_state::kFile, 3, data::operator_state::kFont),
            "1" + data::IntToStrS(mainwindow::GridFontSize));
}

TEST_F(SaleScreenTest, TheButtonBarFollowsTheBasketTheListsAndTheDevice) {
  struct State {
    bool bon, storno, fact, anul, pri, srvm, disc, dgrup, clie, umnu, font_bar;
  };
  // The bar as it is laid out with the device mode given (0 the device, 1 the
  // emulator, 2 none); the session itself stays on the emulator.
  auto state = [](int32_t mode) {
    data::EmulatorMode = mode;
    Form1->UpdateSaleButtons();
    data::EmulatorMode = 1;
    const auto& f = *Form1;
    return State{f.BonBtn->Enabled,  f.StornoBtn->Enabled, f.FactBtn->Enabled, f.AnulBtn->Enabled,
                 f.PriBtn->Enabled,  f.SrvMBtn->Enabled,   f.DiscBtn->Enabled, f.DGrupBtn->Enabled,
                 f.ClieBtn->Enabled, f.UmnuBtn->Enabled,   f.ScrollBar1->Visible};
  };
  auto expect = [&](int32_t mode, const State& want, const char* what) {
    const State got = state(mode);
    SCOPED_TRACE(::testing::Message() << what << ", device mode " << mode);
    EXPECT_EQ(got.bon, want.bon);
    EXPECT_EQ(got.storno, want.storno);
    EXPECT_EQ(got.fact, want.fact);
    EXPECT_EQ(got.anul, want.anul);
    EXPECT_EQ(got.pri, want.pri);
    EXPECT_EQ(got.srvm, want.srvm);
    EXPECT_EQ(got.disc, want.disc);
    EXPECT_EQ(got.dgrup, want.dgrup);
    EXPECT_EQ(got.clie, want.clie);
    EXPECT_EQ(got.umnu, want.umnu);
    EXPECT_EQ(got.font_bar, want.font_bar);
  };
  // In emulator mode "Бон", "Анулиране", "Сторно", "Отстъпка", "Д.група" and
  // "Сл.Суми" are off whatever the basket holds.
  expect(0, {false, true, true, false, true, true, false, false, true, true, false}, "empty basket");
  expect(1, {false, false, true, false, true, false, false, false, true, true, false}, "empty basket");
  EXPECT_FALSE(Form1->SumPanel->Visible);
  enter("4");
  expect(0, {true, false, false, true, true, false, true, true, true, true, true}, "a line");
  expect(1, {false, false, false, false, true, false, false, false, true, true, true}, "a line");
  EXPECT_EQ(Form1->SumPanel->Caption, "   1.35");
  type("/");
  expect(0, {true, false, false, false, false, false, true, true, false, false, true}, "the stock list");
  expect(1, {false, false, false, false, false, false, false, false, false, false, true}, "the stock list");
  // The buttons keep to the bar left of the font bar.
  EXPECT_LE(Form1->FactBtn->Right(), Form1->ScrollBar1->Left);
  // No fiscal device at all: nothing can be sold.
  press(ui::VK_ESCAPE);
  expect(2, {false, false, false, false, true, false, false, false, true, true, true}, "no device");
  data::EmulatorMode = 2;
  Form1->UpdateSaleButtons();
  headless::expect_message("Не е позволено продаване"_cp);
  enter("12");
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(SaleScreenTest, TheFontBarRepaintsTheBasketOnlyWhenTheCashierMovesIt) {
  enter("4");
  const int before = headless::paint_requests(*Form1->GridBox);
  mainwindow::GridFontSize = 25;
  Form1->UpdateSaleButtons();
  EXPECT_EQ(Form1->ScrollBar1->Position(), 25);
  EXPECT_EQ(Form1->FontLabel1->Caption, "25");
  EXPECT_EQ(headless::paint_requests(*Form1->GridBox), before);
  headless::move_scroll_bar(*Form1->ScrollBar1, 30);
  EXPECT_EQ(mainwindow::GridFontSize, 30);
  EXPECT_EQ(Form1->FontLabel1->Caption, "30");
  EXPECT_GT(headless::paint_requests(*Form1->GridBox), before);
  EXPECT_TRUE(Form1->CodeEdit->Focused());
}

TEST_F(SaleScreenTest, TheWatermarkShowsWhileNobodyIsLoggedIn) {
  headless::paint(*Form1);
  EXPECT_FALSE(drawn_contains(*Form1, "Orvel - СУПТО"_cp));  // the basket's grid exists
  Form1->FreeSaleGrid();
  CurrentDocument.ScreenMode = 0;
  headless::paint(*Form1);
  const auto& ops = headless::drawn(*Form1);
  const auto text = std::find_if(ops.begin(), ops.end(), [](const DrawOp& op) {
    return op.kind == DrawOp::Kind::kTextOut && op.text == "Orvel - СУПТО"_cp;
  });
  ASSERT_NE(text, ops.end());
  EXPECT_EQ(text->font.Name, "Times New Roman");
  EXPECT_TRUE(text->font.Bold);
  EXPECT_EQ(text->font.Size, data::ScaleSize(60));
  EXPECT_EQ(text->font.Color, 0x808080);
  const auto box = std::find_if(ops.begin(), ops.end(), [](const DrawOp& op) {
    return op.kind == DrawOp::Kind::kRectangle && op.brush.Color == 0xA0A0A0;
  });
  ASSERT_NE(box, ops.end());
  EXPECT_EQ(box->rect.Left, data::ScaleSize(7));
  EXPECT_EQ(box->rect.Top, data::ScaleSize(130));
  EXPECT_EQ(box->rect.Right, Form1->ClientWidth() - data::ScaleSize(13));
}

TEST_F(SaleScreenTest, TheBasketIsPaintedFromTheWorkingTableAfterAChange) {
  enter("4");
  mainwindow::TSGrid& g = *Form1->FGrid;
  const std::string name = data::TrimStr(g.Cell(mainwindow::kBasketName, 1));
  // The page's own row differs from the working table's: after a change the
  // table's row is painted, afterwards the page's.
  g.SetCell(mainwindow::kBasketName, 1, "PAGE");
  g.ReloadFlag = 1;
  headless::paint(*Form1->GridBox);
  EXPECT_TRUE(drawn_contains(*Form1->GridBox, name));
  EXPECT_FALSE(drawn_contains(*Form1->GridBox, "PAGE"));
  EXPECT_EQ(g.ReloadFlag, 0);
  headless::paint(*Form1->GridBox);
  EXPECT_TRUE(drawn_contains(*Form1->GridBox, "PAGE"));
  // The page keeps its rows whatever the paint showed.
  EXPECT_EQ(g.Cell(mainwindow::kBasketName, 1), "PAGE");
}

// Every number of the basket is shown whole: a line value of 100000 or more,
// a long unit price or quantity, widens its column as far as it needs, and a
// basket of ordinary lines keeps the layout's widths.
TEST_F(SaleScreenTest, TheBasketShowsEveryNumberWhole) {
  struct Case {
    const char* what;
    std::function<void()> enter_line;
    Line line;
  };
  const Case cases[] = {
      {"an ordinary line", [] { enter("4"); }, {"000004", "1", "1.35", "1.35", ""}},
      {"a value of 398996.01 typed for the line",
       [] {
         enter("4");
         expect_add_p("398996.01");
         type("a");
       },
       {"000004", "1", "398996.01", "398996.01", ""}},
      {"39899.601 kg at 10.00", [] { enter("39899.601*5"); }, {"000005", "39899.601", "10.00", "398996.01", ""}},
  };
  const mainwindow::TSGrid& g = *Form1->FGrid;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.enter_line();
    headless::verify_script_done();
    ASSERT_EQ(lines(), std::vector<Line>{c.line});
    headless::paint(*Form1->GridBox);
    EXPECT_EQ(covered_texts(*Form1->GridBox), std::vector<std::string>{});
    const auto texts = drawn_texts(*Form1->GridBox);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return data::TrimStr(t) == c.line.value; }));
    // The layout's widths 7, 8 and 8, or the text's when it is longer.
    EXPECT_EQ(g.Widths[mainwindow::kBasketQuantity], std::max<int32_t>(7, c.line.quantity.size()));
    EXPECT_EQ(g.Widths[mainwindow::kBasketPrice], std::max<int32_t>(8, c.line.price.size()));
    EXPECT_EQ(g.Widths[mainwindow::kBasketValue], std::max<int32_t>(8, c.line.value.size()));
  }
}

TEST_F(SaleScreenTest, AScrolledBasketPaintsTheLinesOfTheView) {
  mainwindow::TSGrid& g = *Form1->FGrid;
  enter("4");
  for (int32_t r = 2; r <= 60; ++r) {
    g.SetCell(mainwindow::kBasketCode, r, "000004");
    g.SetCell(mainwindow::kBasketName, r, "LINE" + data::IntToStrS(r));
    g.SetCell(mainwindow::kBasketQuantity, r, "1");
    g.SetCell(mainwindow::kBasketPrice, r, "1.35");
  }
  CurrentDocument.LineCount = 60;
  std::string total;
  mainwindow::RecalcSaleDocument(g, total);
  mainwindow::SaveBasketToRegisters();
  headless::paint(*Form1->GridBox);  // the reload from the working table
  GridViewState.TopRow = 20;
  headless::paint(*Form1->GridBox);
  const auto texts = drawn_texts(*Form1->GridBox);
  const auto first = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("LINE", 0) == 0; });
  ASSERT_NE(first, texts.end());
  EXPECT_EQ(*first, "LINE20");
  EXPECT_TRUE(drawn_contains(*Form1->GridBox, "20"));
  // The scroll bar reaches the last screen of lines, no further.
  EXPECT_EQ(Form1->GridScrollBar->Max, 60 - (g.VisibleRows() - 1) + 1);
  headless::move_scroll_bar(*Form1->GridScrollBar, 5);
  EXPECT_EQ(GridViewState.TopRow, 5);
}

// A basket wider than its window (the barcode at 1024 pixels in the real
// window's fonts; narrower here, where letters are narrower) gets a bar for its
// columns under the lines; a wide window shows every column without one.
TEST_F(SaleScreenTest, ABasketWiderThanTheWindowScrollsItsColumns) {
  enter("5");
  headless::resize(*Form1, 650, 500);
  ui::ScrollBar& bar = *Form1->GridHScrollBar;
  ASSERT_TRUE(bar.Visible);
  EXPECT_EQ(bar.Top + bar.Height, Form1->GridBox->Top + Form1->GridBox->Height);
  EXPECT_LE(Form1->FGrid->VisibleRows() * Form1->FGrid->RowHeight, Form1->GridBox->Height - bar.Height);
  headless::move_scroll_bar(bar, mainwindow::kBasketBarcode);
  EXPECT_EQ(GridViewState.LeftColumn, mainwindow::kBasketBarcode);
  headless::paint(*Form1->GridBox);
  EXPECT_TRUE(drawn_contains(*Form1->GridBox, "2000000000053"));
  EXPECT_FALSE(drawn_contains(*Form1->GridBox, "000005"));

  headless::resize(*Form1, 1920, 1050);
  EXPECT_FALSE(bar.Visible);
  EXPECT_EQ(GridViewState.LeftColumn, 1);
}

TEST_F(SaleScreenTest, AClickInTheBasketMovesTheCursor) {
  enter("4");
  enter("12");
  EXPECT_EQ(GridViewState.CurrentRow, 2);
  const mainwindow::TSGrid& g = *Form1->FGrid;
  headless::mouse_down(*Form1->GridBox, ui::TMouseButton::mbLeft, 0, g.ColumnEdges[1] + 2, g.RowHeight + 2);
  EXPECT_EQ(GridViewState.CurrentRow, 1);
  headless::mouse_down(*Form1->GridBox, ui::TMouseButton::mbLeft, 0, 2, 2);  // the title row
  EXPECT_EQ(GridViewState.CurrentRow, 1);
}

TEST_F(SaleScreenTest, EntryKeysAreNeverShownInTheBrowser) {
  namespace cash_operators = data::cash_operators;
  add_vrow(cash_operators::kFile, {{cash_operators::kCode, "7"},
                                   {cash_operators::kName, "Иван Петров"_cp},
                                   {cash_operators::kKeyHash, "SECRETKEY"},
                                   {cash_operators::kActive, "1"}});
  CurrentDocument.ScreenMode = 2;
  mainwindow::TSGrid grid;
  data::WidthArray widths{};
  widths[0] = 7;
  for (int c = 1; c <= 7; ++c) widths[c] = 10;
  grid.Init(widths, 600, 400);
  grid.InMemoryFlag = 1;
  const std::string stars(34, '*');
  struct Case {
    const char* what;
    int32_t view_kind;
    std::string table;
  };
  for (const Case& c : {Case{"the entry-key view", 11, data::cash_operators::kFile},
                        Case{"the same table opened from another folder", 0,
                             std::string("D\\") + data::cash_operators::kFile}}) {
    data::BrowserTableName = c.table;
    for (int32_t top : {1, 2, 3, 4}) {
      GridViewState.TopRow = top;
      GridViewState.ViewKind = c.view_kind;
      ASSERT_TRUE(data::VDiskOpenTable(data::cash_operators::kFile));
      const int32_t last = data::CurrentVTable->LastRecord;
      for (int32_t screen = 1; screen <= 3 && top + screen - 1 <= last; ++screen) {
        mainwindow::LoadGridRowHook(grid, screen);
        const int32_t record = top + screen - 1;
        if (record <= 2)
          EXPECT_NE(grid.Cell(data::cash_operators::kKeyHash, screen), stars) << c.what << " record " << record;
        else
          EXPECT_EQ(grid.Cell(data::cash_operators::kKeyHash, screen), stars) << c.what << " record " << record;
        EXPECT_EQ(grid.Cell(0, screen), data::CenterIntStr(record, grid.Widths[0])) << c.what;
      }
      data::VDiskPopCurrent();
    }
  }
  EXPECT_EQ(data::TrimStr(grid.Cell(data::cash_operators::kName, 3)), "Иван Петров"_cp);
}

TEST_F(SaleScreenTest, WorkingRowsComeBackAsBasketRows) {
  const std::string items = "U007_18_3.TLK";
  make_work_table(items, data::items_register::kKind);
  for (const auto& [qty, discount] : {std::pair{"0.125", ""}, std::pair{"2", "p10"}, std::pair{"1", "a1"}})
    add_vrow(items, {{data::items_register::kUnp, "DT1-0007-0000200"},
                     {data::items_register::kCode, "000005"},
                     {data::items_register::kName, "СИРЕНЕ"_cp},
                     {data::items_register::kQuantity, qty},
                     {data::items_register::kUnitPrice, "10"},
                     {data::items_register::kDiscount, discount},
                     {data::items_register::kVatRate, "20"}});
  data::VatIncluded = 1;
  mainwindow::TSGrid& g = *Form1->FGrid;
  mainwindow::BeginGridReload(g);
  data::VTableObj* t = nullptr;
  int32_t index = -1;
  data::VDiskFind(items, t, index);
  ASSERT_TRUE(t);
  for (int32_t r = 1; r <= t->LastRecord; ++r) {
    ASSERT_TRUE(t->ReadRecord(r));
    g.RowCount = r;
    mainwindow::ItemRowToGrid(*t, t->Buffer, r, g);
  }
  mainwindow::EndGridReload(g);
  EXPECT_EQ(CurrentDocument.LineCount, 3);
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(CurrentDocument.UNP, "DT1-0007-0000200");
  // A stored net price of 10 at 20 % is the price of 12 on the screen; the
  // quantity keeps its three decimals; the value is the line computation's.
  EXPECT_EQ(lines(), (std::vector<Line>{{"000005", "0.125", "12.00", "1.50", ""},
                                        {"000005", "2", "12.00", "21.60", "p10"},
                                        {"000005", "1", "12.00", "11.00", "a1"}}));
  EXPECT_EQ(data::TrimStr(g.Cell(mainwindow::kBasketBarcode, 1)), barcode_of("000005"));

  // Payments: one row names the payment, two make a combined one.
  const std::string payments = "U007_18_2.TLK";
  make_work_table(payments, data::payments_register::kKind);
  add_vrow(payments, {{data::payments_register::kUnp, "DT1-0007-0000200"},
                      {data::payments_register::kDue, "30"},
                      {data::payments_register::kPaymentKind, "P"}});
  add_vrow(payments, {{data::payments_register::kUnp, "DT1-0007-0000200"},
                      {data::payments_register::kDue, "4.5"},
                      {data::payments_register::kPaymentKind, "D"}});
  data::VDiskFind(payments, t, index);
  ASSERT_TRUE(t);
  for (int32_t r = 1; r <= t->LastRecord; ++r) {
    ASSERT_TRUE(t->ReadRecord(r));
    mainwindow::PaymentRowToDocument(*t, t->Buffer, r);
  }
  EXPECT_EQ(data::CurrentClient.PaymentCode, 'X');
  EXPECT_DOUBLE_EQ(data::CurrentClient.PaidAmount, 34.5);
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:30 КАРТА:4.5"_cp);
  EXPECT_EQ(CurrentDocument.PaymentKindName, "КОМБИНИРАНО"_cp);

  // A service sums row: the service cash item with the amount.
  const std::string sums = "N007_101.TLK";
  make_work_table(sums, data::service_register::kKind);
  add_vrow(sums, {{data::service_register::kAmount, "-20"}});
  data::VDiskFind(sums, t, index);
  ASSERT_TRUE(t && t->ReadRecord(1));
  mainwindow::ServiceRowToGrid(*t, t->Buffer, 1, g);
  EXPECT_EQ(g.Cell(mainwindow::kBasketCode, 1), "000003");
  EXPECT_EQ(g.Cell(mainwindow::kBasketQuantity, 1), " 1");
  EXPECT_EQ(g.Cell(mainwindow::kBasketValue, 1), "-20");
  EXPECT_EQ(g.Cell(mainwindow::kBasketName, 1).substr(0, 19), "СЛУЖЕБЕН ВНОС/ИЗНОС"_cp);
}

TEST_F(SaleScreenTest, TheInvoiceGoodsRowsAndTheDiscountLinesComeFromTheBasket) {
  enter("4");
  enter("2*5");
  Form1->FGrid->SetCell(mainwindow::kBasketDiscount, 2, "p10");
  std::string total;
  mainwindow::RecalcSaleDocument(*Form1->FGrid, total);
  mainwindow::InvoiceGoodsRow row;
  ASSERT_TRUE(mainwindow::FillInvoiceGoodsRow(row));
  EXPECT_EQ(row.Index, 1);
  EXPECT_EQ(row.Number, "1");
  EXPECT_EQ(row.Code, "000004");
  EXPECT_EQ(row.Name, "ХЛЯБ"_cp);
  EXPECT_EQ(row.Department, "Б"_cp);
  EXPECT_EQ(row.Unit, "БР"_cp);
  EXPECT_EQ(row.Quantity, "1");
  EXPECT_EQ(row.Value, "1.35");
  ASSERT_TRUE(mainwindow::FillInvoiceGoodsRow(row));
  EXPECT_EQ(row.Discount, "10 %");
  EXPECT_EQ(row.Value, "18.00");
  EXPECT_FALSE(mainwindow::FillInvoiceGoodsRow(row));

  std::string head, text;
  mainwindow::MakeDiscountText(head, text);
  EXPECT_EQ(head, "Вк.Отстъпка"_cp);
  EXPECT_EQ(text, "(9)% = 2.00 лв"_cp);  // 2.00 of 21.35
}

}  // namespace
}  // namespace orvel::testing
