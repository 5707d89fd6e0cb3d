// The storno of an earlier receipt on the whole program with the receipt
// emulator: the receipt sold and registered, the list of the last days'
// receipts opened by "Сторно", the receipt chosen and loaded as a storno
// document, the storno receipt printed and registered as storno items, and
// the receipt then listed as reversed and refused.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "data/schema.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "documents/report_viewer.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/stock_list.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;

class StornoTest : public SaleScreenTest {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    reset();
    admin::InstallAdminHooks();
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
  }

  static void expect_tape() {
    headless::expect_form("TtilkwReportFrm", [](ui::Form& form) {
      headless::click(*dynamic_cast<TtilkwReportFrm&>(form).PrintBtn);
    });
  }

  // A cash sale of the codes, finished and registered; its sale number.
  static std::string sell(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) enter(code);
    headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
      headless::click(*dynamic_cast<TSaveSellDlg&>(form).FiscBtn);
      expect_tape();
    });
    press(ui::VK_RETURN);
    headless::verify_script_done();
    const auto sales = month_rows(data::sales_register::kKind);
    return sales.empty() ? "" : sales.back()[data::sales_register::kSaleNumber - 1];
  }

  // The list item whose record holds the sale number in column 1; -1 when none.
  static int item_of_sale(const std::string& sale) {
    data::BaseFObj* list = data::CurrentTable();
    if (!list) return -1;
    for (int32_t r = 1; r <= list->LastRecord; ++r) {
      std::string cell;
      list->GetCell(r, 1, cell);
      if (data::TrimStr(cell) == sale) return r - 1;
    }
    return -1;
  }

  static std::string list_cell(int item, int32_t col) {
    std::string cell;
    data::CurrentTable()->GetCell(item + 1, col, cell);
    return data::TrimStr(cell);
  }

  // "Сторно", then the item of the sale chosen with Enter. With the emulator the
  // bar has the button off, so its action is run directly.
  static void choose_from_list(const std::string& sale) {
    Form1->StornoBtn->Click();
    ASSERT_TRUE(Form1->DBox->Visible);
    ASSERT_EQ(mainwindow::InputState, 6);
    const int item = item_of_sale(sale);
    ASSERT_GE(item, 0) << sale;
    Form1->DBox->ItemIndex = item;
    press(ui::VK_RETURN);
  }
};

TEST_F(StornoTest, AReceiptIsReversedOnceByAStornoReceipt) {
  const std::string sale = sell({"4", "2*12"});
  ASSERT_FALSE(sale.empty());
  const std::string unp = month_rows(data::sales_register::kKind).back()[0];

  choose_from_list(sale);
  headless::verify_script_done();
  EXPECT_FALSE(Form1->DBox->Visible);
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_GT(CurrentDocument.StornoDocNumber, 0);
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}, {"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_EQ(documents::StornoSourceNumber, sale);
  EXPECT_EQ(documents::StornoSourceUNP, unp);
  EXPECT_FALSE(platform::file_exists(mainwindow::kReceiptListTable));
  EXPECT_EQ(data::LastErrorCode, 0);

  // The storno receipt: the reason asked, the tape printed, the items
  // registered as storno items.
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    EXPECT_EQ(f.FiscBtn->Caption, "Сторно Бон (Enter)"_cp);
    headless::expect_form("TAddPFrm", [](ui::Form& reason) {
      auto& r = dynamic_cast<mainwindow::TAddPFrm&>(reason);
      EXPECT_EQ(r.Caption, "Причина за сторно"_cp);
      headless::click(*r.OkBtn);
    });
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  const auto storno = month_rows(data::storno_register::kKind);
  ASSERT_EQ(storno.size(), 2u);
  EXPECT_EQ(storno[0][data::storno_register::kCode - 1], "000004");
  EXPECT_EQ(storno[1][data::storno_register::kCode - 1], "000012");
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);  // the storno is no sale

  // Listed again, the receipt is marked reversed and refused.
  Form1->StornoBtn->Click();
  ASSERT_TRUE(Form1->DBox->Visible);
  const int item = item_of_sale(sale);
  ASSERT_GE(item, 0);
  const std::string mark = list_cell(item, 3);
  EXPECT_EQ(mark.substr(0, 1), "-") << mark;
  Form1->DBox->ItemIndex = item;
  headless::expect_message("Този документ - "_cp + sale + " не може да бъде върнат/сторниран Вече е сторниран "_cp +
                           mark);
  press(ui::VK_RETURN);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_EQ(CurrentDocument.DocType, "0");
}

// A new document reverses nothing: the key of the document a storno or a
// credit note reversed goes with the document.
TEST_F(StornoTest, ANewDocumentForgetsTheReversedDocument) {
  documents::StornoSourceKey = "ф.0000000012"_cp;
  mainwindow::ResetDocument();
  EXPECT_TRUE(documents::StornoSourceKey.empty());
}

// Rows that are no receipt, and leaving the list, load nothing.
TEST_F(StornoTest, TheListsOtherRowsAndEscLoadNothing) {
  const std::string sale = sell({"4"});
  // Esc closes the list; its table is closed, the stock table still reads.
  Form1->StornoBtn->Click();
  ASSERT_TRUE(Form1->DBox->Visible);
  type("\x1b");
  EXPECT_FALSE(Form1->DBox->Visible);
  EXPECT_EQ(mainwindow::InputState, 2);
  enter("4");
  EXPECT_EQ(lines().size(), 1u);
  reset();

  struct Case {
    const char* what;
    int item;  // -1: none selected
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{"nothing selected", -1, false},
                                         {"the titles", 0, false},
                                         {"the period line", 1, true},
                                         {"the column headings", 2, true}}) {
    SCOPED_TRACE(c.what);
    Form1->StornoBtn->Click();
    ASSERT_TRUE(Form1->DBox->Visible);
    Form1->DBox->ItemIndex = c.item;
    if (c.refused) headless::expect_message("Тази линия не е валидна"_cp);
    press(ui::VK_RETURN);
    headless::verify_script_done();
    EXPECT_FALSE(Form1->DBox->Visible);
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    EXPECT_NE(CurrentDocument.DocType, "6");
  }
}

}  // namespace
}  // namespace orvel::testing
