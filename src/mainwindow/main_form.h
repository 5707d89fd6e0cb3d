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
  // Scrolls the basket's columns; shown with GridScrollBar while the columns
  // are wider than the basket (the barcode of a narrow window).
  ui::ScrollBar* GridHScrollBar;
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
  // Finishes and frees the grid of the basket or the browser (FGrid := none).
  void FreeSaleGrid();

  // Attaches the sale screen's handlers to the components and the main
  // window's own hooks (DialogHook, the labels and the basket grid of the
  // document routines); run by the constructor once the components exist.
  void InstallSaleScreenHandlers();

  // ---- The input line, the lists and the keys (input.cpp, stock_list.cpp) ----
  // The form previews keys: its handlers run before the focused control's.
  void CodeEditKeyPress(char& key);
  void CodeEditKeyDown(uint16_t& key, ui::TShiftState shift);
  // Entering the input line: its colour, the lists closed, InputState 1, 2 or
  // 3, the help and the button bar refreshed, the code entry installed as its
  // exit handler.
  void CodeEditEnter();
  // The code entry: on the sale screen, with no document being processed, a
  // non-empty line and the stock list closed, the line is read as [quantity
  // "*" or blank] code or barcode and the stock item added to the basket. Runs
  // on Enter and whenever the focus leaves the line.
  void CodeEditExit();
  void StockBoxKeyPress(char& key);
  void StockBoxClick();
  void StockBoxDblClick();
  void StockBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state);
  void DBoxClick();
  // The list of earlier documents: each item drawn from its record in the
  // colour of its status; the keys that move, choose and close; leaving it
  // closes its table.
  void DBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state);
  void DBoxKeyPress(char& key);
  void DBoxExit();
  // The function keys (F1 .. F12) on their release.
  void FormKeyUp(uint16_t& key, ui::TShiftState shift);
  // Shift+F1 (the manual, once per press), the grid's cursor keys, and F3 and
  // Esc in the lists.
  void FormKeyDown(uint16_t& key, ui::TShiftState shift);
  // The one handler of the ten buttons of SetPanel.
  void BonBtnClick(ui::Component* sender);
  // On an empty input line: the document finished as a service receipt.
  void SumPanelClick();
  // A click on ClientLabel: the line discount.
  void DiscountLabelClick();
  // Whether the text is a short command (M, P or K and a number) and, when it
  // is, runs it. No text is a command while the lines may not be edited.
  bool ItIsShortCommandCode(const std::string& text);
  // Chooses the stock list's selected item: its code (with the quantity and
  // "*" the line held) goes to the input line, the list closes and the code
  // entry runs.
  void ConfirmStockLine();
  // Removes the current basket line; the last line only after the question
  // "Това ще анулира текущата продажба" when confirm is set (basket.cpp).
  void AnnulCurrentSale(bool confirm);

  // ---- Layout and painting (layout.cpp) ----
  // The whole layout from the window's size; nothing while TerminateFlag is set.
  void FormResize();
  void ApplyFontSizes();
  void ApplyColors();
  void PlaceBasket();
  void PlaceHelpMemo();
  void ApplyModeLayout();
  void RefreshHelpMemo();
  // The colour of an input control: $FFE8E0 without the focus, the window's
  // colour focused and editable, $F8E8FF focused and read-only.
  void SetEntryColor(ui::Edit& control);
  // Enabling, captions and places of the button bar.
  void UpdateSaleButtons();
  // The font-size bars: the grid's font size from the bar, the grid fitted and
  // repainted.
  void ScrollBar12Change(ui::Component* sender);
  // The grid's client size := the box's width less the scroll bar beside it, by
  // its height; the column positions recomputed. On the sale screen, when the
  // columns are wider than that, the grid leaves the box's bottom strip to
  // GridHScrollBar.
  void FitGridToBox(ui::PaintBox& box);
  // The basket's paint handler: the visible rows from the operator's working
  // table of sold items (of service sums for a service cash document).
  void GridBoxPaint(ui::Component* sender);
  void GridBoxMouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  // The window's message filter: true when the message is swallowed (a
  // background erase while SkipEraseFlag is set, which clears the flag).
  bool MainWindowProc(uint32_t message);
  // The watermark while nobody is logged in and no grid exists.
  void FormPaint();
  // Builds the grid of the current face when there is none (the basket on the
  // sale screen; the browser's through Admin.ShowBrowserGridHook) and fits it.
  void ShowGridForMode();
  // Moves the grid's cursor to the screen row and column and repaints.
  void RefreshGridView(int32_t screenRow, int32_t column);
  // The basket's scroll bar moved: the top row follows it.
  void GridScrollBarScroll();
  // The basket's column bar moved: the first shown column follows it.
  void GridHScrollBarScroll();
  // The browser's scroll bars moved: VScrollBar sets the top row, HScrollBar
  // the first column; the cursor is kept inside the table.
  void VScrollBarScroll(ui::Component* sender);
  // One line per wheel event, whatever its size: the browser's grid or the
  // basket scrolls by one within its scroll bar's range.
  void FormMouseWheel(int delta);

  // ---- Labels and key-help lines (labels.cpp) ----
  // The document, part, payment and client labels, then the button bar.
  void UpdateDocumentLabels();
  // Refills HMemo with the keys of the current InputState (the browser's lines
  // in the browser).
  void ShowStateHelp();

  // ---- The menus (menu_commands.cpp) ----
  // The click handlers of MainMenu1, PopupMenu1, StockPopupMnu and
  // InvPopupMnu: the sender's tag names the command word in the menu's list
  // (ExecuteMenuCommand); a tag outside the list does nothing.
  void AdminMenuClick(ui::Component* sender);
  void PopupMenuClick(ui::Component* sender);
  void StockMenuClick(ui::Component* sender);
  void InvoiceMenuClick(ui::Component* sender);
  // A click on the browser's grid: the cursor moves to the data line hit;
  // with the right button on a cell the cell menu PopupMenu1 pops up there.
  void ShowPBoxMouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y);

  // The grid of the basket or the browser, created when first needed.
  TSGrid* FGrid = nullptr;

 private:
  void CreateComponents();
  // The parts of the window CreateComponents makes, top to bottom: the
  // indicators, the input line and the labels; the button bar with the font
  // bar; the basket's box, its total and the help memo; the stock and
  // document lists; the browser's panel; the menus, the timer and the save
  // dialog.
  void CreateHeading();
  void CreateButtonBar();
  void CreateBasketArea();
  void CreateLists();
  void CreateBrowser();
  void CreateMenusAndTimer();
  // Shows the menu just below the button; beeps when it has no items yet.
  void PopupBelow(ui::PopupMenu& menu, ui::Button& button);
  // The ten buttons in a row left of the font bar, each as wide as its caption.
  void PlaceButtons();
  // The log-out from the input line ("." on an empty line); an invoice over
  // earlier receipts is dropped first (DropInvoiceOverReceipts).
  void LogOut();
  // The key typed in the input line on the sale screen, as the command the
  // key gives; text is the line before the key, alt whether Alt was down.
  // A command that takes the key sets it to 0.
  void RunSaleKey(char& key, const std::string& text, bool alt);
  // The sale screen's key commands: Enter finishes the document (on an
  // empty line) or runs the short command or the code typed; Esc empties the
  // line; "." logs out and "*" opens the report menu on an empty line; "+"
  // and "-" step the current line's quantity ("-" empties a line with text);
  // "/" lists the stock; a digit starts a code; Backspace drops the last
  // character typed; Q and A edit the line's quantity and value; N starts a
  // service deposit.
  void SaleKeyEnter(char& key, const std::string& text, bool alt);
  void SaleKeyEscape(char& key, const std::string& text, bool alt);
  void SaleKeyLogOut(char& key, const std::string& text, bool alt);
  void SaleKeyReportMenu(char& key, const std::string& text, bool alt);
  void SaleKeyPlus(char& key, const std::string& text, bool alt);
  void SaleKeyMinus(char& key, const std::string& text, bool alt);
  void SaleKeyStockList(char& key, const std::string& text, bool alt);
  void SaleKeyDigit(char& key, const std::string& text, bool alt);
  void SaleKeyBackspace(char& key, const std::string& text, bool alt);
  void SaleKeyQuantity(char& key, const std::string& text, bool alt);
  void SaleKeyValue(char& key, const std::string& text, bool alt);
  void SaleKeyServiceDeposit(char& key, const std::string& text, bool alt);

  uint8_t AltPressed = 0;
  // Shift+F1 opened the manual as F1 went down; F1's release then does
  // nothing, whichever key is let go first.
  bool ManualKeyHeld = false;
  // The basket's columns are wider than its box (FitGridToBox).
  bool BasketColumnsCut = false;
};

// The main window (set as soon as its construction begins).
extern TForm1* Form1;

// The program's title: the main window's caption, the application's title
// (message boxes carry it) and the watermark's text.
extern const std::string kProgramTitle;

}  // namespace orvel::mainwindow
