// Whole-program tests of the dialogs that finish a sale: the client card on
// the sale screen's key and the save dialog over the real basket.
#include <gtest/gtest.h>

#include "documents/client_card.h"
#include "documents/save_dialog.h"
#include "mainwindow/basket.h"
#include "mainwindow/dialogs/temp_message.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using FinishDialogsTest = SaleScreenTest;

TEST_F(FinishDialogsTest, F5ChoosesTheDocumentsClientOnTheClientCard) {
  {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::clients::kFile));
    ASSERT_NO_FATAL_FAILURE(data::testing::append_rows(
        t, {{"58", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "ВАРНА"_cp, "", "", "", "", "", "", "1"}}));
  }
  enter("000004");
  ASSERT_EQ(CurrentDocument.LineCount, 1);
  headless::expect_form("TClientDlg", [](ui::Form& form) {
    auto& card = dynamic_cast<documents::TClientDlg&>(form);
    EXPECT_EQ(mainwindow::InputState, 3);
    card.LE_Bulstat->SetFocus();
    EXPECT_EQ(mainwindow::InputState, 11);
    headless::type_text(card, "121212121");
    EXPECT_EQ(card.ValidShape1->Brush.Color, documents::kValidMarkColor);
    headless::press_key(card, ui::VK_F3);
    EXPECT_EQ(card.LE_Name->Text(), "ФИРМА ООД"_cp);
    headless::click(*card.OkBtn);
  });
  press(ui::VK_F5);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.ClientCode, "58");
  EXPECT_EQ(CurrentDocument.ClientRef, "N"_cp + "ФИРМА ООД"_cp);
  EXPECT_EQ(data::CurrentClient.City, "ВАРНА"_cp);
  EXPECT_EQ(mainwindow::InputState, 3);
}

TEST_F(FinishDialogsTest, AfterTheClientCardOnAnEmptyBasketTheNextCodeGoesToTheInputLine) {
  ASSERT_EQ(CurrentDocument.LineCount, 0);
  headless::expect_form("TClientDlg", [](ui::Form& form) {
    // The window may hand the keyboard to a button of the sale screen meanwhile.
    Form1->ClieBtn->SetFocus();
    headless::press_key(form, ui::VK_ESCAPE);
  });
  press(ui::VK_F5);
  headless::verify_script_done();
  EXPECT_TRUE(Form1->CodeEdit->Focused());
  enter("000004");
  EXPECT_EQ(CurrentDocument.LineCount, 1);
}

TEST_F(FinishDialogsTest, TheSaveDialogRefusesABasketWithALineOfNegativeValue) {
  enter("000004");
  enter("000005");
  ASSERT_EQ(CurrentDocument.LineCount, 2);
  // A line of negative value, as an order file may bring one.
  Form1->FGrid->SetCell(mainwindow::kBasketValue, 2, "  -1.00");
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& dialog = dynamic_cast<documents::TSaveSellDlg&>(form);
    headless::click(*dialog.FiscBtn);
    EXPECT_TRUE(dialog.Visible);
    ASSERT_TRUE(mainwindow::TempMessageVisible());
    EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, documents::kNegativeLineRefusal);
    headless::press_key(dialog, ui::VK_ESCAPE);
  });
  EXPECT_EQ(documents::ExecuteSaveSellDialog(CurrentDocument.DocType), documents::kActionNone);
  headless::verify_script_done();

  // Every line sellable: the receipt is asked for.
  Form1->FGrid->SetCell(mainwindow::kBasketValue, 2, "  10.00");
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    headless::press_key(form, ui::VK_RETURN);
  });
  EXPECT_EQ(documents::ExecuteSaveSellDialog(CurrentDocument.DocType), documents::kActionFiscalReceipt);
}

}  // namespace
}  // namespace orvel::testing
