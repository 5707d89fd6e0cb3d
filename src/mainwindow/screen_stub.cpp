// TEMPORARY: stand-ins for the sale screen's routines (layout, labels, help
// lines, grids, stock list, basket arithmetic) that the operator's session
// calls, until the sale screen itself is merged. This whole file goes then;
// nothing else refers to it.
#include <string>

#include "data/document_record.h"
#include "data/strings.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"

namespace orvel::mainwindow {

std::string StockSearchText;

void TForm1::FormResize() {}
void TForm1::UpdateDocumentLabels() {}
void TForm1::ShowStateHelp() {}

// Only so that the session has a grid to free and empty: one of the basket's
// layout, the size of the grid's box.
void TForm1::ShowGridForMode() {
  if (FGrid || !BasketFormat) return;
  data::WidthArray widths{};
  BasketFormat->GetWidths(widths);
  FGrid = new TSGrid;
  FGrid->Init(widths, GridBox->Width, GridBox->Height);
}

void RefreshStateHelp() {
  if (Form1) Form1->ShowStateHelp();
}

void LoadStockList(ui::ListBox& list, bool) { list.Items.Clear(); }

void RecalcSaleDocument(TSGrid&, std::string& totalText) {
  totalText = data::FloatToDecimalsStr(data::CurrentDocument.Total, 2);
}

bool CheckServiceCodeLine(const std::string&) { return true; }

}  // namespace orvel::mainwindow
