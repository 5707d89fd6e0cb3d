#include "admin/stock_from_sale.h"

#include "admin/record_editor.h"
#include "admin/record_editor_form.h"
#include "data/browser_state.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/stock_list.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

namespace {

using mainwindow::GridViewState;

// The basket's cell of the current line, trimmed.
std::string CurrentLineCell(int32_t column) {
  mainwindow::TSGrid* grid = mainwindow::BasketGrid();
  return grid ? data::TrimStr(grid->Cell(column, mainwindow::CurrentLine())) : std::string();
}

// The current line removed and entered again with its quantity, so that it
// takes the price now in the stock table; it becomes the last line.
void EnterLineAgain() {
  mainwindow::TForm1* form = mainwindow::Form1;
  if (!form || data::CurrentDocument.LineCount <= 0 || mainwindow::LinesFixed()) return;
  const std::string code = CurrentLineCell(mainwindow::kBasketCode);
  const std::string quantity = CurrentLineCell(mainwindow::kBasketQuantity);
  const int32_t lines = data::CurrentDocument.LineCount;
  form->AnnulCurrentSale(false);
  // A basket that may not change keeps its line: entering it again would
  // sell it twice.
  if (data::CurrentDocument.LineCount >= lines || code.empty()) return;
  form->CodeEdit->SetText(quantity + "*" + code);
  form->CodeEditExit();
}

}  // namespace

void ChangeStockPriceOrCreate(const std::string& codeText) {
  LineEditorExternalCall = 1;
  const mainwindow::GridViewRec kept = GridViewState;
  const bool was_current = data::CurrentTableIs(data::stock::kFile);
  if (!was_current && !data::PushTable(data::stock::kFile)) return;
  data::BrowserTableName = data::stock::kFile;

  std::string text = codeText;
  const bool change = !text.empty();
  const bool lines = data::CurrentDocument.LineCount > 0 && mainwindow::BasketGrid();
  if (change && lines) text = CurrentLineCell(mainwindow::kBasketCode);
  if (!text.empty() && lines) {
    // The editor opens on the item's record: only its price and barcode change.
    if (const int32_t row = mainwindow::FindStockCodeRecord(data::TrimStr(text)); row > 0) {
      GridViewState.CurrentRow = row;
      GridViewState.CurrentColumn = -1;
    }
  }

  if (change && data::AllowPriceChange != 1) {
    platform::ui::ShowMessage("Няма разрешение за промяна на цени"_cp);
    // The basket's cursor stays where it was.
    GridViewState = kept;
  } else {
    int32_t changed = 0;
    const bool accepted = EditFileLine(text, kStock, kRecordMode, changed);
    // The record the editor stored: the item's, or the new one it appended.
    int32_t stored_row = GridViewState.CurrentRow;
    GridViewState = kept;
    if (accepted && changed != 0) {
      // The stock table the sale screen keeps open knows its last record from
      // when it was opened: opened again, it sees what the editor appended.
      if (was_current) {
        data::PopTable();
        data::PushTable(data::stock::kFile);
      }
      if (change) {
        data::MarkRowActive(kStock, "31", stored_row);
        mainwindow::LogOperatorAction(data::CurrentDocument.OperatorCode, "33");
        EnterLineAgain();
      } else if (was_current) {
        mainwindow::LogOperatorAction(data::CurrentDocument.OperatorCode, "34");
        if (mainwindow::Form1) {
          platform::ui::ListBox& list = *mainwindow::Form1->StockBox;
          // A list already filled is filled again; an empty one is filled
          // when it is next shown.
          mainwindow::LoadStockList(list, list.Items.Count() > 0);
        }
      }
    }
  }
  if (!was_current && data::CurrentTableIs(data::stock::kFile)) data::PopTable();
}

}  // namespace orvel::admin
