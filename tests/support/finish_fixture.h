// Test support for finishing a sale on the whole program: this month's
// register rows, the save dialog answered and the document finished by
// Enter, and the save dialog's payment choices made as a cashier makes them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/registers.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "mainwindow/dialogs/combined_payment_form.h"
#include "platform/ui/headless/headless.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {

// The rows of this month's register of a kind (none without the file).
inline std::vector<std::vector<std::string>> month_rows(data::RegisterKind kind) {
  return register_rows(data::CurrentRegisterFileName(kind));
}

// The save dialog (TSaveSellDlg) answered by act when it comes.
inline void expect_dialog(std::function<void(documents::TSaveSellDlg&)> act) {
  platform::ui::headless::expect_form("TSaveSellDlg", [act = std::move(act)](platform::ui::Form& form) {
    act(dynamic_cast<documents::TSaveSellDlg&>(form));
  });
}

// Enter on the empty input line, which finishes the document, and the script
// of dialogs done.
inline void finish() {
  platform::ui::headless::press_key(*mainwindow::Form1, platform::ui::VK_RETURN);
  platform::ui::headless::verify_script_done();
}

// The payment kind of that name chosen in the save dialog's list.
inline void choose_payment(documents::TSaveSellDlg& f, const std::string& name) {
  const int index = f.PCombo->Items.IndexOf(name);
  ASSERT_GE(index, 0);
  platform::ui::headless::choose(*f.PCombo, index);
}

// The combined payment of parts ("БРОЙ:3.00 КАРТА:0.84") given through its
// dialog (F2), and the fiscal receipt asked for.
inline void pay_in_parts(documents::TSaveSellDlg& f, const std::string& parts) {
  namespace headless = platform::ui::headless;
  choose_payment(f, "КОМБИНИРАНО"_cp);
  headless::expect_form("TPayFrm", [parts](platform::ui::Form& form) {
    auto& p = dynamic_cast<mainwindow::TPayFrm&>(form);
    p.PayPartsText = parts;
    p.Refresh();
    p.ModalResult = platform::ui::mrOk;
  });
  headless::press_key(f, platform::ui::VK_F2);
  headless::click(*f.FiscBtn);
}

// The emulator's tape of the document, confirmed with "Печат" (or not).
inline void expect_tape(bool print = true) {
  namespace headless = platform::ui::headless;
  headless::expect_form("TtilkwReportFrm", [print](platform::ui::Form& form) {
    auto& viewer = dynamic_cast<documents::TtilkwReportFrm&>(form);
    headless::click(print ? *viewer.PrintBtn : *viewer.CancelBtn);
  });
}

}  // namespace orvel::testing
