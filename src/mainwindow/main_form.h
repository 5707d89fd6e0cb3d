// TForm1: the main window, the cashier's sale screen and the administrator's
// browser at once. The constructor creates every component at its design-time
// place; the layout moves them later.
#pragma once

#include <cstdint>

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

 private:
  void CreateComponents();

  uint8_t AltPressed = 0;
  // The grid of the basket or the browser, created when first needed.
  TSGrid* FGrid = nullptr;
};

// The main window (set as soon as its construction begins).
extern TForm1* Form1;

}  // namespace orvel::mainwindow
