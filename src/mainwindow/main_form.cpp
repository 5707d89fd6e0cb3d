/*
 * Builds the main window's controls in code and takes them down again. The constructor publishes
 * the window, creates the controls area by area, attaches the handlers and ends with FormCreate.
 * Positions, fonts and colours here are starting values; FormResize and its helpers in layout.cpp
 * recompute many of them, so a change made here alone may last only until the first layout. The
 * sale buttons sit on SetPanel and the browser's controls on ShowPanel, so hiding a panel hides
 * its group.
 */
#include "mainwindow/main_form.h"

#include <string>

#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/layout.h"
#include "platform/text.h"

namespace orvel::mainwindow {

// Null until the constructor runs and again after the destructor, so code that may run outside
// that span has to test it, as SetFontBarQuietly does.
TForm1* Form1 = nullptr;
const std::string kProgramTitle = "Orvel - СУПТО"_cp;

namespace {

// Returns the pointer it was given, with its own type, so creating, placing and storing a control
// fit in one expression.
template <class T>
T* PlaceControl(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

ui::Label* MakeScreenLabel(ui::Control* parent, int left, int top, int width, int height) {
  return PlaceControl(new ui::Label(parent), left, top, width, height);
}

}  // namespace

TForm1::TForm1() {
  // As the program's other code reaches the window through Form1 while it is
  // still being created, the pointer is set before anything else.
  Form1 = this;
  // The controls come before the handlers: layout code such as FormResize uses CodeEdit, GridBox
  // and others without a null test.
  CreateComponents();
  InstallSaleScreenHandlers();
  OnCloseQuery = [this](ui::Component*, bool& canClose) { FormCloseQuery(canClose); };
  FormCreate();
}

TForm1::~TForm1() {
  // A window whose run ended without its close sequence still gives its grid back.
  delete FGrid;
  // The paint and scroll handlers return early on a null FGrid, so this keeps them off the deleted
  // grid while the controls are destroyed.
  FGrid = nullptr;
  destroy_owned();
  // Cleared only if it still points here: a window created later has put itself in Form1, and that
  // pointer must survive.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateComponents() {
  Name = "Form1";
  Caption = kProgramTitle;
  // Laid out for 1024 x 768; the window opens maximised and the layout
  // follows its size.
  SetBounds(0, 0, 1024, 738);
  WindowState = ui::TWindowState::wsMaximized;
  Color = ui::clBtnFace;

  CreateHeading();
  CreateButtonBar();
  CreateBasketArea();
  CreateLists();
  CreateBrowser();
  CreateMenusAndTimer();
}

void TForm1::CreateHeading() {
  // Decoration behind the indicators first, so that they lie over it.
  BCShape = PlaceControl(new ui::Shape(this), 948, 4, 68, 30);
  BCShape->Pen.Style = ui::TPenStyle::psClear;
  BCShape->Brush.Color = 0xA0A0A0;
  IndShapeThere = PlaceControl(new ui::Shape(this), 954, 9, 20, 20);
  IndShapeThere->Brush.Color = ui::clBtnFace;
  PrinterShape = PlaceControl(new ui::Shape(this), 986, 9, 20, 20);
  PrinterShape->ShapeKind = ui::TShapeType::stCircle;
  PrinterShape->Brush.Color = ui::clBtnFace;

  CodeEdit = PlaceControl(new ui::Edit(this), 8, 8, 248, 26);
  CodeEdit->MaxLength = 15;
  CodeEdit->Color = ui::clWhite;
  CodeEdit->Font.Size = 11;

  EntryLabel = MakeScreenLabel(this, 10, 44, 80, 30);
  EntryLabel->Caption = "Вход"_cp;
  EntryLabel->Font.Size = 18;
  // The operator's name takes the place of "Вход" once someone is logged in.
  UserLabel = MakeScreenLabel(this, 10, 44, 248, 18);
  UserLabel->Font.Size = 11;
  DocLabel = MakeScreenLabel(this, 286, 8, 320, 18);
  PartLabel = MakeScreenLabel(this, 286, 26, 320, 18);
  PayLabel = MakeScreenLabel(this, 286, 44, 320, 18);
  for (ui::Label* label : {DocLabel, PartLabel, PayLabel}) label->Font.Size = 11;
  ClientLabel = MakeScreenLabel(this, 620, 30, 320, 20);
  ClientLabel->Font.Size = 12;
}

void TForm1::CreateButtonBar() {
  SetPanel = PlaceControl(new ui::Panel(this), 8, 76, 1008, 34);
  SetPanel->BevelOuter = ui::TBevelCut::bvNone;
  SetPanel->Font.Size = 11;
  // field is the address of the TForm1 member, so the loop can store each new button straight into
  // it.
  struct ButtonDef {
    ui::Button** field;
    const std::string caption;
  };
  // Table order is the order from left to right, as in PlaceButtons; a button added here needs an
  // entry there and in ApplyFontSizes too. UpdateSaleButtons later replaces the captions of BonBtn
  // and DGrupBtn.
  const ButtonDef buttons[] = {
      {&BonBtn, "Док."_cp},        {&ClieBtn, "Клиент"_cp},   {&StornoBtn, "Сторно"_cp},
      {&PriBtn, "Стока"_cp},       {&SrvMBtn, "Сл.Суми"_cp},  {&UmnuBtn, "Меню/*"_cp},
      {&DiscBtn, "Отстъпка"_cp},   {&DGrupBtn, "Дан.група"_cp}, {&AnulBtn, "Анулиране"_cp},
      {&FactBtn, "Фак."_cp},
  };
  int left = 4;
  for (const auto& def : buttons) {
    ui::Button* b = PlaceControl(new ui::Button(SetPanel), left, 4, 80, 26);
    b->Caption = def.caption;
    // The buttons act on the input line's behalf; Tab never stops at them.
    b->TabStop = false;
    *def.field = b;
    // A width of 80 plus a gap of 4: the ten buttons start at 4, 88 and so on to 760, and the last
    // ends at 840, short of the font bar at 874.
    left += 84;
  }
  ScrollBar1 = PlaceControl(new ui::ScrollBar(SetPanel), 874, 8, 100, 17);
  ScrollBar1->Min = 6;
  ScrollBar1->Max = 50;
  // Set quietly because the change handler would copy the position into GridFontSize.
  ScrollBar1->SetPositionQuietly(12);
  ScrollBar1->TabStop = false;
  FontLabel1 = MakeScreenLabel(SetPanel, 984, 8, 24, 17);
  FontLabel1->Caption = "12";
}

void TForm1::CreateBasketArea() {
  GridBox = PlaceControl(new ui::PaintBox(this), 8, 110, 1008, 440);
  // The basket's columns are counted in characters and its names padded with
  // blanks: a fixed-pitch font keeps them in line.
  GridBox->Font.Name = "Courier New";
  // Both bars lie over the paint box's edges: 8 + 1008 - 17 gives 999 and 110 + 440 - 17 gives
  // 533. FitGridToBox takes their room off the grid, the lower strip only while columns are cut
  // off.
  GridScrollBar = PlaceControl(new ui::ScrollBar(this), 999, 110, 17, 440);
  GridScrollBar->Kind = ui::TScrollBarKind::sbVertical;
  GridScrollBar->Visible = false;
  GridScrollBar->TabStop = false;
  GridHScrollBar = PlaceControl(new ui::ScrollBar(this), 8, 533, 991, 17);
  GridHScrollBar->Kind = ui::TScrollBarKind::sbHorizontal;
  GridHScrollBar->Visible = false;
  GridHScrollBar->TabStop = false;

  SumPanel = PlaceControl(new ui::Panel(this), 876, 556, 140, 40);
  SumPanel->Color = 0xFFE8E0;
  SumPanel->BevelOuter = ui::TBevelCut::bvLowered;
  SumPanel->Alignment = ui::TAlignment::taRightJustify;
  SumPanel->Font.Size = 19;
  SumPanel->Font.Bold = true;
  SumPanel->Visible = false;

  HMemo = PlaceControl(new ui::Memo(this), 8, 602, 1008, 128);
  HMemo->ReadOnly = true;
  HMemo->Color = 0xE0FFF8;
  HMemo->Font.Size = 14;
  HMemo->TabStop = false;
}

void TForm1::CreateLists() {
  StockBox = PlaceControl(new ui::ListBox(this), 8, 110, 1008, 486);
  StockBox->Style = ui::TListBoxStyle::lbOwnerDrawFixed;
  StockBox->Color = 0xE0FFF8;
  StockBox->Font.Name = "Courier New";
  StockBox->Font.Size = kStockListFontSize;
  StockBox->ItemHeight = 18;
  StockBox->Visible = false;
  // Shares StockBox's rectangle, from the basket's top at 110 to the total's bottom at 596. Either
  // list covers the basket, and UpdateSaleButtons hides the basket's scroll bars while one is
  // visible.
  DBox = PlaceControl(new ui::ListBox(this), 8, 110, 1008, 486);
  DBox->Style = ui::TListBoxStyle::lbOwnerDrawFixed;
  DBox->Color = 0xFFE8E0;
  DBox->Font.Name = "Courier New";
  DBox->Font.Size = 12;
  DBox->ItemHeight = 20;
  DBox->Visible = false;
}

void TForm1::CreateBrowser() {
  // The browser: the panel starts hidden; of its controls the paint box, the status
  // bar and the font bar start visible.
  ShowPanel = PlaceControl(new ui::Panel(this), 0, 36, 1024, 702);
  ShowPanel->BevelOuter = ui::TBevelCut::bvNone;
  ShowPanel->Visible = false;
  DtBtn = PlaceControl(new ui::Button(ShowPanel), 10, 5, 330, 32);
  DtBtn->Caption = "от дата до дата"_cp;
  DtBtn->Visible = false;
  OpCombo = PlaceControl(new ui::ComboBox(ShowPanel), 345, 10, 250, 24);
  OpCombo->Font.Size = 12;
  OpCombo->Visible = false;
  PayCombo = PlaceControl(new ui::ComboBox(ShowPanel), 600, 10, 220, 24);
  PayCombo->Font.Size = 12;
  PayCombo->Visible = false;
  ScrollBar2 = PlaceControl(new ui::ScrollBar(ShowPanel), 830, 14, 100, 17);
  ScrollBar2->Min = 6;
  ScrollBar2->Max = 50;
  // Starts at 22 against 12 on the sale bar, though both bars set the same GridFontSize;
  // UpdateSaleButtons brings them to that one value.
  ScrollBar2->SetPositionQuietly(22);
  ScrollBar2->TabStop = false;
  FontLabel2 = MakeScreenLabel(ShowPanel, 940, 14, 24, 17);
  FontLabel2->Caption = "22";
  FontLabel2->Visible = false;
  CheckBoxActive = PlaceControl(new ui::CheckBox(ShowPanel), 10, 42, 100, 20);
  CheckBoxActive->Caption = "Активен"_cp;
  CheckBoxActive->Visible = false;
  ModiBtn = PlaceControl(new ui::SpeedButton(ShowPanel), 120, 40, 90, 24);
  ModiBtn->Caption = "Промени"_cp;
  ModiBtn->Visible = false;
  // Wide enough for the caption it shows, "Добави нов запис".
  AddBtn = PlaceControl(new ui::SpeedButton(ShowPanel), 214, 40, 150, 24);
  AddBtn->Caption = "Добави"_cp;
  AddBtn->Visible = false;
  // Coordinates count from the panel's corner: the box ends at 1003 across and 616 down, where the
  // two scroll bars begin.
  ShowPBox = PlaceControl(new ui::PaintBox(ShowPanel), 0, 68, 1003, 548);
  ShowPBox->Font.Name = "Courier New";
  ShowPBox->Font.Size = 15;  // 20 pixels
  VScrollBar = PlaceControl(new ui::ScrollBar(ShowPanel), 1003, 68, 17, 548);
  VScrollBar->Kind = ui::TScrollBarKind::sbVertical;
  VScrollBar->Visible = false;
  VScrollBar->TabStop = false;
  HScrollBar = PlaceControl(new ui::ScrollBar(ShowPanel), 0, 616, 1003, 17);
  HScrollBar->Visible = false;
  HScrollBar->TabStop = false;
  StatusBar1 = PlaceControl(new ui::StatusBar(ShowPanel), 0, 683, 1024, 19);
  StatusBar1->Panels = {{"", 90}, {"", 90}, {"", 500}, {"", 50}};
}

void TForm1::CreateMenusAndTimer() {
  MainMenu1 = new ui::MainMenu(this);
  Menu = MainMenu1;
  PopupMenu1 = new ui::PopupMenu(this);
  StockPopupMnu = new ui::PopupMenu(this);
  InvPopupMnu = new ui::PopupMenu(this);
  Timer1 = new ui::Timer(this);
  // Off from the start, so no tick arrives while the window is still being built.
  Timer1->Enabled = false;
  SaveDialog1 = new ui::SaveDialog(this);
}

}  // namespace orvel::mainwindow
