// The cashier's input language: the keys of the input line, the function keys,
// the grid's cursor keys, the button bar and the short commands.
#include "mainwindow/input.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "data/client_record.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "device/tcp_unit.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/document_texts.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/labels.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"

namespace orvel::mainwindow {

// The typed text as the key handlers see it. It is reloaded from CodeEdit before a key acts, so it
// lags by that one key; SaleKeyDigit and SaleKeyBackspace apply the key to it themselves.
std::string InputBuffer;
std::string StockSearchText;
std::string LastStockSearch;
std::string LastDocumentSearch;
// Nonzero while CodeEditExit looks a code up. Until it is 0 again key presses are refused with a
// beep, CodeEditEnter leaves the lists and InputState alone, and CodeEditExit does not start a
// second time.
uint8_t BusyFlag = 0;
std::string CommandLineUOC;
int32_t BeepCount = 0;

namespace {

// The part numbers the M command takes, and the group codes of the P command.
constexpr double kPartNumberLimit = 999;
constexpr double kGroupCodeLimit = 9999;

// Whether ch is one of the one-character texts (Windows-1251).
bool IsKey(char ch, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (k[0] == ch && k[1] == '\0') return true;
  return false;
}
// The "..."_cp texts are std::string values, not literals, so they need this overload beside the
// one for plain ASCII keys. A text that is not exactly one byte long matches nothing.
bool IsKey(char ch, std::initializer_list<std::string> keys) {
  for (const std::string& k : keys)
    if (k.size() == 1 && k[0] == ch) return true;
  return false;
}

// Runs a command an upper layer installed, or beeps while none is there.
void RunOrBeep(const std::function<void()>& command) {
  if (command)
    command();
  else
    Beep();
}

void FinishDocumentOrBeep(bool annul) {
  if (Documents.FinishDocumentHook)
    Documents.FinishDocumentHook(annul);
  else
    Beep();
}

// The register report menu, with InputState 8 while it is open.
void RunReportMenu() {
  // Only InputState is put back here, not the help lines. Both ways in, the "*" key and the
  // UmnuBtn button, call ShowStateHelp afterwards, and a new caller has to do the same.
  const int32_t saved = InputState;
  InputState = 8;
  Form1->ShowStateHelp();
  RunOrBeep(Admin.ShowRegisterReportMenuHook);
  InputState = saved;
}

// Writes a cell of the logged-in operator's screen-state row (its code column
// the code without leading zeros); nothing without that row.
void WriteOperatorState(int32_t col, const std::string& text) {
  const int32_t code = CurrentDocument.OperatorCode;
  if (code <= 0) return;
  // With the table neither on the virtual disk nor as a file, the screen state is simply not kept.
  // The cell is changed in the open table only; the callers run SaveVDiskOnExit afterwards to have
  // it stored.
  if (!data::VDiskContains(data::operator_state::kFile) && !data::TableExists(data::operator_state::kFile)) return;
  if (!data::VDiskOpenTable(data::operator_state::kFile)) return;
  int32_t row = 0;
  std::string cell;
  // Records 1 and 2 are the titles and the rule.
  const int32_t key = data::operator_state::kCode;
  if (data::VDiskFindRowExact(data::IntToStrS(code), key, key, row, cell) && row >= 3)
    data::CurrentVTable->SetCell(row, col, text);
  // Undoes the open above, whether or not the operator's row was found, so that the caller gets
  // back the table it had as current.
  data::VDiskPopCurrent();
}

void RelayoutAndRepaint() {
  Form1->FormResize();
  RepaintBasket();
}

// The number of a short command: the rest of the text, trimmed; -1 when it is
// no number.
double CommandNumber(const std::string& rest) {
  // -1 can serve as the failure mark because ItIsShortCommandCode refuses every negative number
  // anyway: "M" alone has an empty rest and gives -1, "M-5" gives -5, and neither is a command.
  double n = 0;
  int bad = 0;
  data::StrToFloatTrim(rest, n, bad);
  if (bad != 0 || rest.empty() || !std::isfinite(n)) return -1;
  return n;
}

// The length of the number's whole part as typed ("12.5" has 2).
std::size_t WholePartLength(const std::string& rest) {
  const std::size_t dot = rest.find('.');
  return dot == std::string::npos ? rest.size() : dot;
}

}  // namespace

void Beep() {
  ++BeepCount;
  platform::ui::Beep();
}

void SplitQtyCode(const std::string& text, bool& separator, std::string& quantityText, std::string& code) {
  // Trimming first keeps a leading blank from counting as the separator. A "*" wins over a space
  // wherever it stands: "2*40 15" gives quantity "2" and code "40 15", while "3 4001" gives "3"
  // and "4001". "*12" has a separator but an empty quantity text.
  const std::string t = data::TrimStr(text);
  std::size_t at = t.find('*');
  if (at == std::string::npos) at = t.find(' ');
  separator = at != std::string::npos;
  if (!separator) {
    quantityText.clear();
    code = t;
    return;
  }
  quantityText = data::TrimStr(t.substr(0, at));
  code = data::TrimStr(t.substr(at + 1));
}

std::string CodePartOf(const std::string& text) {
  // Unlike SplitQtyCode this knows only "*" and trims nothing: "2*40" gives "40", but "2 40" stays
  // whole.
  const std::size_t star = text.find('*');
  return star == std::string::npos ? text : text.substr(star + 1);
}

void ToggleHelpMemo() {
  DocumentRec& doc = CurrentDocument;
  doc.HelpMemoVisible = doc.HelpMemoVisible ? 0 : 1;
  // One cell carries two settings, the flag and the three-digit day count, so both are written
  // each time: a visible memo with 30 days is stored as "1 030".
  WriteOperatorState(data::operator_state::kHelp, std::string(doc.HelpMemoVisible ? "1" : "0") + " " +
                                                      data::IntToStrZeroPad(data::ReceiptDaysBack, 3));
  ParkDocument();
  data::SaveVDiskOnExit();
  // The state is recorded before the form is looked at, so the toggle also counts while no main
  // window exists.
  if (!Form1) return;
  Form1->HMemo->Visible = doc.HelpMemoVisible != 0;
  RelayoutAndRepaint();
}

void ToggleRowSpacing() {
  GridRowSpacing = GridRowSpacing ? 0 : 1;
  // Spacing and font size share one cell as adjoining digits: spacing 1 with font size 2 is stored
  // as "12".
  WriteOperatorState(data::operator_state::kFont, data::IntToStrS(GridRowSpacing) + data::IntToStrS(GridFontSize));
  data::SaveVDiskOnExit();
  if (Form1) RelayoutAndRepaint();
}

// ---- TForm1: installing the handlers ----

void TForm1::InstallSaleScreenHandlers() {
  // Lets the form's key handlers see keys pressed while a control has the focus. FormKeyUp relies
  // on this: several of its commands run only while CodeEdit is focused.
  KeyPreview = true;
  OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
  OnKeyUp = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyUp(key, shift); };
  OnResize = [this](ui::Component*) { FormResize(); };
  OnPaint = [this](ui::Component*) { FormPaint(); };

  CodeEdit->OnKeyPress = [this](ui::Component*, char& key) { CodeEditKeyPress(key); };
  CodeEdit->OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { CodeEditKeyDown(key, shift); };
  CodeEdit->OnEnter = [this](ui::Component*) { CodeEditEnter(); };
  CodeEdit->OnExit = [this](ui::Component*) { CodeEditExit(); };

  StockBox->OnKeyPress = [this](ui::Component*, char& key) { StockBoxKeyPress(key); };
  StockBox->OnClick = [this](ui::Component*) { StockBoxClick(); };
  StockBox->OnDrawItem = [this](ui::Component*, int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
    StockBoxDrawItem(index, rect, state);
  };
  DBox->OnClick = [this](ui::Component*) { DBoxClick(); };
  DBox->OnKeyPress = [this](ui::Component*, char& key) { DBoxKeyPress(key); };
  DBox->OnExit = [this](ui::Component*) { DBoxExit(); };
  DBox->OnDrawItem = [this](ui::Component*, int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
    DBoxDrawItem(index, rect, state);
  };

  // The whole button bar shares one handler that tells the buttons apart by sender. A new button
  // needs an entry in this list and a branch in BonBtnClick.
  for (ui::Button* b : {BonBtn, ClieBtn, StornoBtn, PriBtn, SrvMBtn, UmnuBtn, DiscBtn, DGrupBtn, AnulBtn, FactBtn})
    b->OnClick = [this](ui::Component* sender) { BonBtnClick(sender); };
  SumPanel->OnClick = [this](ui::Component*) { SumPanelClick(); };
  ClientLabel->OnClick = [this](ui::Component*) { DiscountLabelClick(); };

  GridBox->OnPaint = [this](ui::Component* sender) { GridBoxPaint(sender); };
  GridBox->OnMouseDown = [this](ui::Component*, ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    GridBoxMouseDown(button, shift, x, y);
  };
  ShowPBox->OnMouseDown = [this](ui::Component*, ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    ShowPBoxMouseDown(button, shift, x, y);
  };
  GridScrollBar->OnChange = [this](ui::Component*) { GridScrollBarScroll(); };
  GridHScrollBar->OnChange = [this](ui::Component*) { GridHScrollBarScroll(); };
  VScrollBar->OnChange = [this](ui::Component* sender) { VScrollBarScroll(sender); };
  HScrollBar->OnChange = [this](ui::Component* sender) { VScrollBarScroll(sender); };
  OnMouseWheel = [this](ui::Component*, ui::TShiftState, int delta, int, int) { FormMouseWheel(delta); };
  ScrollBar1->OnChange = [this](ui::Component* sender) { ScrollBar12Change(sender); };
  ScrollBar2->OnChange = [this](ui::Component* sender) { ScrollBar12Change(sender); };

  // From here on dialogs can refresh the key help through RunDialogHook; until then MissingHooks
  // reports DialogHook as empty.
  DialogHook = RefreshStateHelp;
  if (Admin.AttachBrowserHandlersHook) Admin.AttachBrowserHandlersHook(*this);
}

void TForm1::FormMouseWheel(int delta) {
  if (delta == 0 || !FGrid) return;
  // Only the sign of delta counts: each wheel event moves one row, down for a negative delta,
  // however large it is.
  const int step = delta < 0 ? 1 : -1;
  TSGrid& grid = *FGrid;
  GridViewRec& view = GridViewState;
  auto scroll = [&](ui::ScrollBar& bar) {
    // std::clamp requires an upper bound that is not below the lower one; the inner max keeps that
    // true when the bar's Max lies under its Min.
    const int position = std::clamp(bar.Position() + step, bar.Min, std::max(bar.Min, bar.Max));
    bar.SetPositionQuietly(position);
    view.TopRow = std::max(1, position);
  };
  if (ShowPanel->Visible) {
    scroll(*VScrollBar);
    // The browser keeps its current data row and recomputes where that row stands on the screen:
    // row 12 with TopRow 6 is screen row 7.
    grid.ClampDataCell(view.CurrentRow, view.CurrentColumn);
    grid.CurrentScreenRow = view.CurrentRow - view.TopRow + 1;
    ShowPBox->Invalidate();
  } else if (GridBox->Visible) {
    // The basket's data row must be worked out from the old TopRow, before the scroll changes it.
    // With TopRow 4 and screen row 3 it is row 6; one step down makes TopRow 5, and the same row 6
    // then stands on screen row 2.
    view.CurrentRow = view.TopRow + grid.CurrentScreenRow - 1;
    scroll(*GridScrollBar);
    grid.ClampDataCell(view.CurrentRow, view.CurrentColumn);
    grid.CurrentScreenRow = view.CurrentRow - view.TopRow + 1;
    RepaintBasket();
  }
}

// ---- The input line ----

void TForm1::CodeEditKeyPress(char& key) {
  // Takes the Alt mark that CodeEditKeyDown left and clears it at once, even if the key is then
  // refused, so one press of Alt affects no more than one character.
  const bool alt = AltPressed != 0;
  AltPressed = 0;
  if (BusyFlag || device::DeviceBusy()) {
    key = 0;
    Beep();
    return;
  }
  if (key == ',') key = '.';
  DocumentRec& doc = CurrentDocument;
  const std::string text = CodeEdit->Text();
  const bool empty = text.empty();
  InputBuffer = data::CutStr(text);

  if (doc.OperatorCode == 0) {
    // The password state: the key is typed masked.
    if (key == '\r' || key == '*') {
      key = 0;
      // The line is emptied before the log-in runs, so the typed password does not stay in the
      // control; OperatorLogin works on the copy in text.
      CodeEdit->SetTextQuietly("");
      InputState = 25;
      OperatorLogin(text);
      if (data::TerminateFlag) return;
    } else if (key == '-') {
      key = 0;
      CodeEdit->SetText("");
    }
  } else if (doc.ScreenMode == 1) {
    RunSaleKey(key, text, alt);
  } else {
    // The browser: Enter on the empty line edits the current cell as the
    // "Промени" button does; '.' logs out.
    if (key == '\r' && empty && ModiBtn->Visible && ModiBtn->Enabled) {
      key = 0;
      ModiBtn->Click();
    } else if (key == '.' && empty) {
      key = 0;
      LogOut();
    }
    // The browser leaves here, so its keys skip the clearing of InputBuffer and the help refresh
    // that the other two states share below.
    if (data::ErrorPending()) data::ReportPendingError();
    return;
  }
  // A command or a code entry that emptied the line leaves nothing typed.
  if (key == 0 && CodeEdit->Text().empty()) InputBuffer.clear();
  if (!data::TerminateFlag) ShowStateHelp();
  if (data::ErrorPending()) data::ReportPendingError();
}

void TForm1::RunSaleKey(char& key, const std::string& text, bool alt) {
  struct KeyCommand {
    std::string Keys;
    void (TForm1::*Run)(char& key, const std::string& text, bool alt);
  };
  // Each row lists the characters that start one command, in both alphabets. A handler that sets
  // key to 0 swallows the character; one that leaves it lets the edit take it, as digits and
  // Backspace do, or "." and "*" on a non-empty line. A character in no row is typed as usual.
  static const KeyCommand kSaleKeys[] = {
      {"\r", &TForm1::SaleKeyEnter},
      {"\x1b", &TForm1::SaleKeyEscape},
      {".", &TForm1::SaleKeyLogOut},
      {"*", &TForm1::SaleKeyReportMenu},
      {"+", &TForm1::SaleKeyPlus},
      {"-", &TForm1::SaleKeyMinus},
      {"/", &TForm1::SaleKeyStockList},
      {"0123456789", &TForm1::SaleKeyDigit},
      {"\b", &TForm1::SaleKeyBackspace},
      {"qQ" + "яЯ"_cp, &TForm1::SaleKeyQuantity},
      {"aA" + "аАоО"_cp, &TForm1::SaleKeyValue},
      {"nN" + "нНхХ"_cp, &TForm1::SaleKeyServiceDeposit},
  };
  for (const KeyCommand& command : kSaleKeys) {
    if (key == 0 || command.Keys.find(key) == std::string::npos) continue;
    (this->*command.Run)(key, text, alt);
    return;
  }
}

void TForm1::SaleKeyEnter(char& key, const std::string& text, bool) {
  const bool empty = text.empty();
  key = 0;
  // Enter has three meanings, tried in this order: an empty line finishes the document, a short
  // command is carried out, and anything else is looked up as a stock code. The short command
  // comes before the lookup because it would otherwise be searched in the stock.
  if (empty) {
    FinishDocumentOrBeep(false);
  } else if (ItIsShortCommandCode(text)) {
    // A short command changes fields of the document, not basket lines, so no line routine saves
    // them; without this call the registers would still hold the old values.
    SaveBasketToRegisters();
    UpdateDocumentLabels();
  } else {
    CodeEditExit();
  }
}

void TForm1::SaleKeyEscape(char& key, const std::string&, bool) {
  key = 0;
  CodeEdit->SetText("");
}

void TForm1::SaleKeyLogOut(char& key, const std::string& text, bool) {
  const bool empty = text.empty();
  if (empty) {
    key = 0;
    LogOut();
  }
}

void TForm1::SaleKeyReportMenu(char& key, const std::string& text, bool) {
  const bool empty = text.empty();
  // On a non-empty line "*" is left to the edit, where it separates quantity and code as in
  // "2*4001".
  if (empty) {
    key = 0;
    RunReportMenu();
  }
}

void TForm1::SaleKeyPlus(char& key, const std::string&, bool) {
  key = 0;
  if (HasCurrentLine()) {
    double quantity = 0;
    StepLineQuantity(1, quantity);
  }
}

void TForm1::SaleKeyMinus(char& key, const std::string& text, bool) {
  DocumentRec& doc = CurrentDocument;
  const bool empty = text.empty();
  key = 0;
  // "-" first serves to wipe what is typed. It reaches the basket only from an empty line, and
  // only while IsNonFiscalDocument holds.
  if (!empty || !IsNonFiscalDocument()) {
    CodeEdit->SetText("");
  } else if (HasCurrentLine()) {
    // A document of type "7" is not stepped down line by line: its whole basket is dropped, with
    // no annulment.
    if (doc.DocType == "7") {
      ClearBasketLines();
      ShowBasket();
    } else {
      double quantity = 0;
      StepLineQuantity(-1, quantity);
      // The rounding treats a leftover such as 0.0004 as nothing. A line stepped from 1 to 0 is
      // therefore annulled rather than kept with an empty quantity.
      if (data::RoundFloat(3, quantity) == 0) AnnulCurrentSale(true);
    }
    // When the last line is gone and the grid is hidden, the state goes back to the 2 that
    // CodeEditEnter also uses for an empty basket.
    if (!GridBox->Visible) InputState = 2;
  }
}

void TForm1::SaleKeyStockList(char& key, const std::string& text, bool alt) {
  if (!alt) {
    // Without Alt the "/" is swallowed even where the list may not open, so it never lands in the
    // line. The search takes only the code part: "2*40" looks for "40".
    key = 0;
    if (IsNonFiscalDocument()) {
      ShowStockList(CodePartOf(text));
      InputState = 4;
    }
  }
}

void TForm1::SaleKeyDigit(char& key, const std::string& text, bool) {
  // The edit has not taken the key yet, so it is appended here: "2*40" and then "1" puts "401"
  // into the buffer.
  InputBuffer = data::CutStr(CodePartOf(text + key));
  InputState = 3;
}

void TForm1::SaleKeyBackspace(char&, const std::string&, bool) {
  if (!InputBuffer.empty()) InputBuffer.pop_back();
}

void TForm1::SaleKeyQuantity(char& key, const std::string&, bool) {
  key = 0;
  int32_t mode = 1;
  if (HasCurrentLine()) EditLineQtyOrValue(mode);
}

void TForm1::SaleKeyValue(char& key, const std::string&, bool) {
  key = 0;
  int32_t mode = 2;
  if (HasCurrentLine()) EditLineQtyOrValue(mode);
}

void TForm1::SaleKeyServiceDeposit(char& key, const std::string&, bool) {
  key = 0;
  StartServiceDeposit();
}

void TForm1::LogOut() {
  // Read before the session ends, because both later tests need the screen the operator was
  // leaving. The log entry likewise comes before EndOperatorSession, while OperatorCode still
  // names that operator.
  const bool sale_screen = CurrentDocument.ScreenMode == 1;
  DropInvoiceOverReceipts();
  LogOperatorAction(CurrentDocument.OperatorCode, "2");
  EndOperatorSession();
  if (sale_screen) device::TCPDisconnect();
  UpdateSaleButtons();
  // Only a log-out from the sale screen with InteractiveMode 0 closes the window; leaving the
  // browser just ends the session.
  if (sale_screen && InteractiveMode == 0) Close();
}

void TForm1::CodeEditKeyDown(uint16_t& key, ui::TShiftState shift) {
  const std::string text = CodeEdit->Text();
  InputBuffer = data::CutStr(text);
  if (key == ui::VK_MENU) {
    AltPressed = 1;
  } else if (key == ui::VK_DELETE) {
    // A non-empty line deletes as an edit does; an empty one removes lines.
    const DocumentRec& doc = CurrentDocument;
    // With an empty line Delete acts on the basket by document type. Type "7", and type "6" where
    // IsNonFiscalDocument is false, lose all lines without an annulment. Where that test is true
    // the other types annul the current sale; where it is false only type "1" does, and the rest
    // ignore the key.
    if (text.empty() && doc.ScreenMode == 1 && HasCurrentLine()) {
      if (doc.DocType == "7") {
        ClearBasketLines();
        ShowBasket();
      } else if (!IsNonFiscalDocument()) {
        if (doc.DocType == "6") {
          ClearBasketLines();
          ShowBasket();
        } else if (doc.DocType == "1") {
          AnnulCurrentSale(true);
        }
      } else {
        AnnulCurrentSale(true);
      }
    }
  } else if ((key == ui::VK_OEM_2 || key == ui::VK_DIVIDE) && AltPressed && (shift & ui::ssAlt)) {
    // Alt and "/" types the "/" that "/" alone would not.
    CodeEdit->SetText(text + "/");
    // The key is fully dealt with here, so both the Alt mark and the key are used up; a mark left
    // standing would exempt the next "/" from opening the stock list.
    AltPressed = 0;
    key = 0;
  } else {
    return;
  }
  ShowStateHelp();
}

void TForm1::CodeEditEnter() {
  SetEntryColor(*CodeEdit);
  if (BusyFlag) return;
  StockBox->Hide();
  if (DBox->Visible) {
    DBox->Hide();
    InputState = 2;
    ShowStateHelp();
  }
  const DocumentRec& doc = CurrentDocument;
  // State 1 is the password entry, 3 a visible basket with lines, and 2 an input line without
  // them.
  InputState = doc.OperatorCode == 0 ? 1 : (GridBox->Visible && doc.LineCount > 0 ? 3 : 2);
  if (InteractiveMode) ShowStateHelp();
  UpdateSaleButtons();
  // Attached anew on each entry, so that leaving the line enters its code whatever was done to the
  // handler in between.
  CodeEdit->OnExit = [this](ui::Component*) { CodeEditExit(); };
}

void TForm1::CodeEditExit() {
  // Runs when the focus leaves the line and also directly from SaleKeyEnter. With the stock list
  // open the focus has only moved to that list, and the text must not be entered as a code yet.
  if (CurrentDocument.ScreenMode != 1 || BusyFlag || StockBox->Visible) return;
  std::string text = data::TrimStr(CodeEdit->Text());
  if (text.empty()) return;

  // Set until the lookup is over. Both outcomes below clear it themselves, so a return added in
  // between has to clear it too, or the input line stays locked.
  BusyFlag = 1;
  double quantity = 1;
  bool has_quantity = false;
  bool separator = false;
  std::string quantity_text, code;
  SplitQtyCode(text, separator, quantity_text, code);
  // The split counts only when its left part is a usable quantity. "2.5*4001" gives 2.5 of code
  // "4001"; in "RED 12" or "0.0004*12" the left part is no number or rounds to 0, so the whole
  // text remains the search key.
  if (separator) {
    double q = 0;
    int bad = 0;
    data::StrToFloatTrim(quantity_text, q, bad);
    // Quantities are kept to three decimals: one that rounds to 0 is none.
    if (bad == 0 && std::isfinite(q) && data::RoundFloat(3, q) > 0) {
      quantity = data::RoundFloat(3, q);
      has_quantity = true;
      text = code;
    }
  }
  const int32_t row = FindStockRow(0, text, StockSearchColumn(text));
  if (row == 0) {
    BusyFlag = 0;
    Beep();
    // Shows what was not found, and lets the next typing replace it.
    CodeEdit->SelectAll();
  } else {
    // Copied at once, because CurStockRow is shared and the steps below may load another row into
    // it.
    std::string stock_record = data::CurStockRow;
    std::string code_cell, name;
    {
      // The inner block ends the scope before any basket work begins. If the table cannot be
      // opened, both cells stay empty, and the empty name then keeps a line from being added.
      StockTableScope scope;
      if (scope.Ok()) {
        data::CurrentTable()->ExtractCell(stock_record, data::stock::kCode, code_cell);
        data::CurrentTable()->ExtractCell(stock_record, data::stock::kName, name);
      }
    }
    CodeEdit->SetText(code_cell);
    // Cleared before the line is added, so that the focus changes below run through CodeEditEnter
    // in full.
    BusyFlag = 0;
    // A row without a name is not sold: its code is left in the line for the cashier and the
    // basket stays as it was.
    if (data::TrimStr(name).empty()) {
      CodeEdit->SetFocus();
    } else {
      bool ok = false;
      if (!has_quantity) {
        // A bare code adds one piece, but only while IsNonFiscalDocument holds; otherwise the line
        // is just cleared. A code with an explicit quantity is not held back by this test.
        if (IsNonFiscalDocument()) AddLineToBasket(stock_record, ok, 1);
      } else {
        // The program itself rebuilds documents of any type this way.
        AddLineToBasket(stock_record, ok, quantity);
      }
      CodeEdit->SetText("");
      InputBuffer.clear();
      CodeEdit->SetFocus();
      ShowBasket();
    }
  }
  SetEntryColor(*CodeEdit);
  if (data::ErrorPending()) data::ReportPendingError();
}

bool TForm1::ItIsShortCommandCode(const std::string& text) {
  // Returns true when the text was used up as a command, in which case SaleKeyEnter does not look
  // it up in the stock. Each command letter is accepted in Latin and in Cyrillic, which look alike
  // but have different codes.
  if (!IsNonFiscalDocument()) return false;
  const std::string upper = data::UpperCaseStr(data::TrimStr(text));
  if (upper.empty()) return false;
  const char command = upper[0];
  const std::string rest = data::TrimStr(upper.substr(1));
  const double n = CommandNumber(rest);
  // A command needs a number after its letter. "MILK" or "M" alone is no command and goes on to
  // the stock lookup.
  if (n < 0) return false;
  DocumentRec& doc = CurrentDocument;

  if (IsKey(command, {"M", ";"}) || IsKey(command, {"М"_cp})) {
    // Value and typed length are both checked, since leading zeros count as digits: "M12" sets
    // part 12, "M0012" is refused for its four digits and "M999.5" for its value. A refused text
    // is then tried as a stock code.
    if (n > kPartNumberLimit || WholePartLength(rest) > 3) return false;
    doc.PartNumber = static_cast<int32_t>(std::nearbyint(n));  // halves to even
    UpdateDocumentLabels();
    CodeEdit->SetText("");
    return true;
  }
  if (IsKey(command, {"P"}) || IsKey(command, {"Н"_cp, "П"_cp})) {
    if (n > kGroupCodeLimit || WholePartLength(rest) > 4) return false;
    // Up to four digits, the thousands being the tax group that DGrupBtn changes: "P2045" means
    // group 2 with 045 as the rest.
    doc.GroupCode = static_cast<int32_t>(std::nearbyint(n));
    UpdateDocumentLabels();
    CodeEdit->SetText("");
    return true;
  }
  if (IsKey(command, {"K"}) || IsKey(command, {"К"_cp})) {
    double whole = 0;
    // Zero or a number with a fraction, such as "K0" or "K12.5", takes the client off the document
    // instead of searching for one.
    if (n == 0 || std::modf(n, &whole) != 0) {
      data::ClearCurrentClient();
      CopyClientToDocument();
      CodeEdit->SetText("");
      return true;
    }
    // The search key is the typed number with "1" in front, taken as text so that leading zeros
    // survive: "K025" searches for "1025".
    const std::string key = "1" + rest;
    data::PresetClient(data::ClientRec{});
    data::ClientRec found;
    data::FindClient(key, found);
    if (!found.Name.empty()) {
      data::CurrentClient = found;
      data::CurrentClient.ClientRef = data::CutStr(key, data::kDocText255 + 1);
      doc.ClientRef = data::CurrentClient.ClientRef;
      doc.ClientCode = data::CutStr(found.Code, data::kDocText30);
      CodeEdit->SetText("");
      InputState = 2;
      UpdateDocumentLabels();
      ShowStateHelp();
    }
    // An unknown client still counts as a handled command: the typed text stays in the line to be
    // corrected and is not tried as a stock code.
    return true;
  }
  return false;
}

// ---- Function keys, cursor keys, buttons ----

void TForm1::FormKeyUp(uint16_t& key, ui::TShiftState shift) {
  const DocumentRec& doc = CurrentDocument;
  const bool logged_in = doc.OperatorCode != 0;
  const bool sale_screen = doc.ScreenMode == 1;
  const bool with_shift = (shift & ui::ssShift) != 0;
  switch (key) {
    case ui::VK_F1:
      // Shift+F1 was taken as the key went down (by the menu's shortcut in
      // the browser): Shift may be let go before F1.
      if (std::exchange(ManualKeyHeld, false) || with_shift) break;
      // In the browser with a filled main menu, plain F1 does nothing here; the help memo belongs
      // to the sale screen or to a window without a menu.
      if (MainMenu1->Items->Count() == 0 || sale_screen) ToggleHelpMemo();
      break;
    case ui::VK_F2:
      if (!logged_in) break;
      if (with_shift) {
        SetPanel->Visible = !SetPanel->Visible;
      } else {
        ToggleRowSpacing();
      }
      break;
    case ui::VK_F4:
      if (sale_screen && doc.LineCount > 0) EditLineDiscount();
      break;
    case ui::VK_F5:
      if (sale_screen && CodeEdit->Focused()) {
        ChooseClient();
        // Whatever the card left focused, the next code goes to the input line.
        if (CodeEdit->CanFocus()) CodeEdit->SetFocus();
      }
      break;
    case ui::VK_F8:
      if (sale_screen && CodeEdit->Focused()) {
        const std::string text = data::TrimStr(CodeEdit->Text());
        // For this hook an empty text means creating a new item, which is what F9 asks for, so F8
        // on an empty line passes "1" instead.
        if (Admin.ChangeStockPriceOrCreateHook)
          Admin.ChangeStockPriceOrCreateHook(text.empty() ? "1" : text);
        else
          Beep();
      }
      break;
    case ui::VK_F9:
      if (sale_screen && CodeEdit->Focused()) {
        if (Admin.ChangeStockPriceOrCreateHook)
          Admin.ChangeStockPriceOrCreateHook("");
        else
          Beep();
      }
      break;
    case ui::VK_F10:
      if (!sale_screen) break;
      if (Documents.EditDocumentNumbersHook)
        Documents.EditDocumentNumbersHook(with_shift ? 2 : 1, 1);
      else
        Beep();
      break;
    case ui::VK_F11: {
      if (!logged_in || sale_screen || !BrowseF11Flag) break;
      // The modifier picks the counter, and the first match wins, so Ctrl+Shift+F11 counts as
      // Shift and edits field 2. With no modifier field stays 0, and the key opens a table file
      // instead.
      int32_t field = 0;
      if (with_shift)
        field = 2;
      else if (shift & ui::ssCtrl)
        field = 3;
      else if (shift & ui::ssAlt)
        field = 4;
      if (field == 0) {
        RunOrBeep(Admin.OpenTableFromDiscHook);
      } else if (Documents.EditDocumentNumbersHook) {
        Documents.EditDocumentNumbersHook(2, field);
      } else {
        Beep();
      }
      break;
    }
    case ui::VK_F12: ShowAboutBox(); break;
    default: break;
  }
}

void TForm1::FormKeyDown(uint16_t& key, ui::TShiftState shift) {
  if (key == ui::VK_F1 && (shift & ui::ssShift) != 0) {
    // Once per press: a held key repeats its key-down.
    if (!std::exchange(ManualKeyHeld, true)) OpenManual();
    return;
  }
  // While a list is open the cursor keys belong to it, so the code returns before the grid
  // handling; otherwise one key press would move both.
  if (StockBox->Visible) {
    if (key == ui::VK_F3) {
      StockListSearchNext();
      ShowStateHelp();
    }
    return;
  }
  if (DBox->Visible) {
    if (key == ui::VK_F3) {
      DocumentListSearch();
    } else if (key == ui::VK_ESCAPE) {
      InputState = 2;
    }
    ShowStateHelp();
    return;
  }
  if (!FGrid || FGrid->RowCount < 1) return;
  TSGrid& grid = *FGrid;
  // Row is counted on the screen and col in the data; the cases below must keep to that, as
  // RefreshGridView gets them as a pair.
  int32_t row = grid.CurrentScreenRow;
  int32_t col = GridViewState.CurrentColumn;
  // One row less than fits, so that a row of the old page stays in view: 10 visible rows make a
  // page of 9. The max keeps the step at 1 in a very low grid.
  const int32_t page = std::max(1, grid.VisibleRows() - 1);
  const bool ctrl = (shift & ui::ssCtrl) != 0;
  switch (key) {
    case ui::VK_PRIOR:
      if (ctrl) {
        GridViewState.TopRow = GridViewState.FixedRows + 1;
        row = 1;
      } else {
        row -= page;
      }
      break;
    // Ctrl+PageDown turns the last data row into a screen row: with 50 rows and TopRow 20 that is
    // 31, since 20 + 31 - 1 = 50.
    case ui::VK_NEXT: row = ctrl ? grid.RowCount - GridViewState.TopRow + 1 : row + page; break;
    case ui::VK_HOME: col = 1; break;
    case ui::VK_END: col = grid.ColumnCount - 1; break;
    case ui::VK_UP: --row; break;
    case ui::VK_DOWN: ++row; break;
    case ui::VK_LEFT: --col; break;
    case ui::VK_RIGHT: ++col; break;
    default: return;
  }
  // The cases do not bound their results, so RefreshGridView also receives values off the page,
  // such as row 0 after Up on screen row 1.
  RefreshGridView(row, col);
}

void TForm1::PopupBelow(ui::PopupMenu& menu, ui::Button& button) {
  if (menu.Items->Count() == 0) {
    Beep();
    return;
  }
  // The point starts as the lower left corner in the button's own coordinates, and ClientToScreen
  // turns it into the screen position that Popup is given.
  int x = 0, y = button.Height;
  button.ClientToScreen(x, y);
  menu.Popup(x, y);
}

void TForm1::BonBtnClick(ui::Component* sender) {
  DocumentRec& doc = CurrentDocument;
  const int32_t lines = doc.LineCount;
  if (sender == BonBtn) {
    if (lines > 0) FinishDocumentOrBeep(false);
  } else if (sender == AnulBtn) {
    if (lines > 0) {
      // A basket that came from an earlier document is only emptied: nothing was sold here that
      // would need an annulled document of its own.
      if (doc.StornoDocNumber != 0) {
        ClearBasketLines();
        ShowBasket();
      } else {
        FinishDocumentOrBeep(true);
      }
    }
  } else if (sender == ClieBtn) {
    if (doc.OperatorCode != 0) ChooseClient();
  } else if (sender == StornoBtn) {
    RunOrBeep(Admin.StartStornoFromReceiptHook);
  } else if (sender == PriBtn) {
    // The menu's "new price" item (F8) needs a line to act on.
    std::function<void(ui::MenuItem&)> enable_f8 = [&](ui::MenuItem& item) {
      for (int i = 0; i < item.Count(); ++i) {
        ui::MenuItem& sub = *item.Items(i);
        if (sub.ShortCut == ui::VK_F8) sub.Enabled = lines > 0;
        enable_f8(sub);
      }
    };
    enable_f8(*StockPopupMnu->Items);
    PopupBelow(*StockPopupMnu, *PriBtn);
  } else if (sender == SrvMBtn) {
    StartServiceDeposit();
  } else if (sender == UmnuBtn) {
    RunReportMenu();
  } else if (sender == DiscBtn) {
    EditLineDiscount();
  } else if (sender == DGrupBtn) {
    std::string group;
    data::TaxGroupLetter(doc.GroupCode, group);
    if (TaxGroupDialog("Въведете данъчна група"_cp, group) && !group.empty()) {
      // The letters А .. З are the tax groups 1 .. 8, the thousands of the code.
      const int32_t group_number = static_cast<unsigned char>(group[0]) - static_cast<unsigned char>("А"_cp[0]) + 1;
      if (group_number >= 1 && group_number <= 8) {
        // Only the thousands change: group 3 on code 2045 gives 3045. A character outside the
        // eight letters, such as a Latin "A", falls out of the range test and leaves the code as
        // it was.
        const int32_t code = group_number * 1000 + doc.GroupCode % 1000;
        if (code != 0) doc.GroupCode = code;
      }
      UpdateDocumentLabels();
    }
  } else if (sender == FactBtn) {
    PopupBelow(*InvPopupMnu, *FactBtn);
  }
  // The buttons act for the input line, which keeps the keyboard, unless a
  // command opened the stock list or the list of earlier documents, which
  // then takes it.
  if (!StockBox->Visible && !DBox->Visible && CodeEdit->CanFocus()) CodeEdit->SetFocus();
  ShowStateHelp();
}

void TForm1::SumPanelClick() {
  if (!CodeEdit->Text().empty() || CurrentDocument.ScreenMode != 1) return;
  // Tested before DocType is set, so that a click that can only beep does not leave the document
  // switched to type "3".
  if (!Documents.FinishDocumentHook) {
    Beep();
    return;
  }
  CurrentDocument.DocType = "3";
  Documents.FinishDocumentHook(false);
}

// Like DiscBtn this calls the discount edit without a test of its own, whereas F4 first checks for
// the sale screen and at least one line.
void TForm1::DiscountLabelClick() { EditLineDiscount(); }

}  // namespace orvel::mainwindow
