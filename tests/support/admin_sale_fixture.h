// Test support: the whole program with the administration's commands
// installed (storno, credit notes, invoices over receipts), a cashier on the
// sale screen with an empty basket and the emulator's operator set; and the
// steps that load an earlier document from those commands' lists and dialogs.
#pragma once

#include <string>
#include <vector>

#include "admin/install_hooks.h"
#include "admin/receipt_select_dialog.h"
#include "data/client_record.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "mainwindow/hooks.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {

class AdminSaleScreenTest : public SaleScreenTest {
protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    reset();
    admin::InstallAdminHooks();
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
  }

  // A cash sale of the codes, printed and registered; its sale number (empty
  // when nothing reached the sales register).
  static std::string sell_for_cash(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) enter(code);
    headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
      headless::click(*dynamic_cast<documents::TSaveSellDlg&>(form).FiscBtn);
      expect_tape();
    });
    press(ui::VK_RETURN);
    headless::verify_script_done();
    const auto sales = month_rows(data::sales_register::kKind);
    return sales.empty() ? "" : sales.back()[data::sales_register::kSaleNumber - 1];
  }

  // The firm of code 58 (Bulstat 121212121) in the clients table, and taken
  // as the document's client by its Bulstat, as on the client card.
  static void add_firm_client() {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::clients::kFile));
    ASSERT_NO_FATAL_FAILURE(data::testing::append_rows(
        t, {{"58", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "ВАРНА"_cp, "", "", "", "", "", "", "1"}}));
  }
  static void take_firm_client() {
    ASSERT_TRUE(data::FindClient("158", data::CurrentClient));
    CurrentDocument.ClientCode = "58";
    CurrentDocument.ClientRef = "B121212121";
  }

  // The item of the list on the screen whose record holds value in column 1
  // (the sale number of the receipts' list, the document number of the
  // invoices' list); -1 when none.
  static int item_of_sale(const std::string& value) {
    data::BaseFObj* list = data::CurrentTable();
    if (!list) return -1;
    for (int32_t r = 1; r <= list->LastRecord; ++r) {
      std::string cell;
      list->GetCell(r, 1, cell);
      if (data::TrimStr(cell) == value) return r - 1;
    }
    return -1;
  }
  // "Сторно", then the item of the sale chosen with Enter. With the emulator the
  // bar has the button off, so its action is run directly.
  static void choose_receipt_to_reverse(const std::string& sale) {
    Form1->StornoBtn->Click();
    ASSERT_EQ(mainwindow::InputState, 6);
    choose_on_list(sale);
  }
  // The list of the credit note (CREDITNOTE), then the row of the document
  // number chosen with Enter.
  static void choose_invoice_to_credit(const std::string& number) {
    mainwindow::Admin.StartCreditNoteHook("");
    ASSERT_EQ(mainwindow::InputState, 33);
    choose_on_list(number);
  }
  // The item of value on the list shown, chosen with Enter.
  static void choose_on_list(const std::string& value) {
    ASSERT_TRUE(Form1->DBox->Visible);
    const int item = item_of_sale(value);
    ASSERT_GE(item, 0) << value;
    Form1->DBox->ItemIndex = item;
    press(ui::VK_RETURN);
  }
  // The receipts of the sale numbers chosen in "Изберете бонове", then "Да".
  static void expect_receipts_chosen(const std::vector<std::string>& sales) {
    headless::expect_form("TSSDlgForm", [sales](ui::Form& form) {
      auto& d = dynamic_cast<admin::TSSDlgForm&>(form);
      EXPECT_EQ(d.Caption, "Изберете бонове"_cp);
      for (const std::string& sale : sales) {
        const int item = item_of_sale(sale);
        ASSERT_GE(item, 0) << sale;
        d.LBox1->ItemIndex = item;
        d.LBox1->Click();
        EXPECT_EQ(d.Label1->Caption, "Свободен"_cp);
        headless::click(*d.MovBtn1);
      }
      headless::click(*d.OKBtn);
    });
  }
};

} // namespace orvel::testing
