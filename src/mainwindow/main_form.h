// TForm1: the main window, the cashier's sale screen and the administrator's
// browser at once. The constructor creates every component at its design-time
// place; the layout moves them later.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

class TSGrid;

class TForm1 : public ui::Form {
 public:
  // Sets Form1 to the new window first, creates the components, then runs
  // FormCreate (the start-up sequence).
  TForm1();
  ~TForm1() override;

  // The input line and the labels of the sale screen.
  ui::Edit* CodeEdit;
  ui::Label* EntryLabel;
  ui::Label* UserLabel;
  ui::Label* DocLabel;
  ui::Label* PartLabel;
  ui::Label* PayLabel;
  ui::Label* ClientLabel;
  // The device indicator and its decoration.
  ui::Shape* BCShape;
  ui::Shape* PrinterShape;
  ui::Shape* IndShapeThere;
  // The button bar.
  ui::Panel* SetPanel;
  ui::Button* BonBtn;
  ui::Button* ClieBtn;
  ui::Button* StornoBtn;
  ui::Button* PriBtn;
  ui::Button* SrvMBtn;
  ui::Button* UmnuBtn;
  ui::Button* DiscBtn;
  ui::Button* DGrupBtn;
  ui::Button* AnulBtn;
  ui::Button* FactBtn;
  ui::ScrollBar* ScrollBar1;
  ui::Label* FontLabel1;
  // The basket, its total, the key-help lines and the two lists.
  ui::PaintBox* GridBox;
  ui::ScrollBar* GridScrollBar;
  ui::Panel* SumPanel;
  ui::Memo* HMemo;
  ui::ListBox* StockBox;
  ui::ListBox* DBox;
  // The browser panel and its controls.
  ui::Panel* ShowPanel;
  ui::PaintBox* ShowPBox;
  ui::ScrollBar* VScrollBar;
  ui::ScrollBar* HScrollBar;
  ui::StatusBar* StatusBar1;
  ui::Button* DtBtn;
  ui::ComboBox* OpCombo;
  ui::ComboBox* PayCombo;
  ui::CheckBox* CheckBoxActive;
  ui::SpeedButton* ModiBtn;
  ui::SpeedButton* AddBtn;
  ui::ScrollBar* ScrollBar2;
  ui::Label* FontLabel2;
  // Menus (their items are built at log-in), the timer and the save dialog.
  ui::MainMenu* MainMenu1;
  ui::PopupMenu* PopupMenu1;
  ui::PopupMenu* StockPopupMnu;
  ui::PopupMenu* InvPopupMnu;
  ui::Timer* Timer1;
  ui::SaveDialog* SaveDialog1;

  // The start-up sequence, run by the constructor.
  void FormCreate();
  // The shut-down sequence, the form's OnCloseQuery.
  void FormCloseQuery(bool& canClose);
  // Finishes and frees the grid of the basket or the browser.
  void FreeSaleGrid();
  // The grid of the basket or the browser; nullptr while the window has none.
  TSGrid* Grid() const { return FGrid; }

  // The screen's routines that the operator's session calls.
  // The whole layout of the window from its size and the operator's choices
  // (also run after log-in, log-out and mode changes).
  void FormResize();
  // Refreshes the document labels and the button bar.
  void UpdateDocumentLabels();
  // Refills the key-help lines for the current InputState.
  void ShowStateHelp();
  // Creates the grid of the current screen (the basket, or the browser's)
  // when the window has none.
  void ShowGridForMode();

 private:
  void CreateComponents();

  uint8_t AltPressed = 0;
  // The grid of the basket or the browser, created when first needed.
  TSGrid* FGrid = nullptr;
};

// The main window (set as soon as its construction begins).
extern TForm1* Form1;

// The screen's routines beside the window that the operator's session calls.
// TForm1::ShowStateHelp on Form1: the dialogs' DialogHook.
void RefreshStateHelp();
// Empties the stock list, fills it with the records of STOKI.TLK when fill is
// set, and takes the code column's width and end from STOKI.TLK's layout.
void LoadStockList(ui::ListBox& list, bool fill);
// The text the stock list searches for in the code column.
extern std::string StockSearchText;
// Recomputes the basket's line values and the document's totals; a total text
// of "-" on entry keeps the stored unit prices. totalText := the total.
void RecalcSaleDocument(TSGrid& grid, std::string& totalText);
// Checks a new line (its text) or, with an empty text, the lines already in
// the basket against the service-line rules; true when they are allowed.
bool CheckServiceCodeLine(const std::string& lineText);

}  // namespace orvel::mainwindow
