// Test support: the whole program with the administration's commands
// installed (storno, credit notes, invoices over receipts), a cashier on the
// sale screen with an empty basket and the emulator's operator set.
#pragma once

#include <string>
#include <vector>

#include "admin/install_hooks.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"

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
};

} // namespace orvel::testing
