// Test support: the state a cashier's log-in leaves on the sale screen of the
// main window (Form1), for the whole-program tests and the benchmarks that
// drive it: operator 7 on the sale screen, the stock table pushed for the
// session and its list loaded, the first idle moment passed, the input line
// focused.
#pragma once

#include <string>

#include "data/document_record.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/table_stack.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"

namespace orvel::testing {

// False when the stock table could not be pushed or the basket grid is
// missing.
inline bool take_cashier_state(const std::string& operatorName) {
  data::TaxGroupRates = {"0", "20", "20", "9", "0", "0", "0", "0"};
  data::DocumentRec& doc = data::CurrentDocument;
  data::LoadOperator(doc, 7);
  doc.OperatorName = operatorName;
  doc.ScreenMode = 1;
  doc.DocType = "0";
  if (!data::PushTable(data::stock::kFile)) return false;
  mainwindow::TForm1& form = *mainwindow::Form1;
  mainwindow::LoadStockList(*form.StockBox, false);
  mainwindow::HiddenEntryFlag = 1;
  mainwindow::BrowseF11Flag = 1;
  mainwindow::InputState = 2;
  form.CodeEdit->PasswordChar = 0;
  form.Show();
  form.CodeEdit->SetFocus();
  return form.FGrid != nullptr;
}

}  // namespace orvel::testing
