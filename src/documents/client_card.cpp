/*
 * Runs the modal client card over a working copy of the current client, ClientCardRecord, and
 * copies it back only on acceptance. ClientDialogExecute makes the client table the current one,
 * fills the card and shows it. The change handler then compares typed text with the working copy
 * and sets CardChanged, which governs saving and OK. Finding, choosing from the list and saving
 * end, when they succeed, in ShowClientCard with the new working copy. The list flags carry a row
 * from the moment the list loses focus to the next OK, which takes that row; a further OK accepts
 * the card.
 */
#include "documents/client_card.h"

#include <algorithm>
#include <memory>

#include "data/check_digits.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::documents {

uint8_t ClientCardAccepted = 0;
uint8_t CardChanged = 0;
uint8_t ClientListChosen = 0;
int32_t ClientListIndex = -1;
std::string ClientListSearchText;
ui::TColor ShapeDefaultColor = ui::clGray;

namespace {

using data::ClientCardRecord;
using data::ClientRec;
namespace clients = data::clients;
using data::kFirstClientRow;

// The input states of the card: an identifier field entered, the list shown,
// an identifier field left.
constexpr int32_t kFieldEnteredState = 11;
constexpr int32_t kListShownState = 12;
constexpr int32_t kFieldLeftState = 13;
// The colours of the list: its background, a chosen row, an inactive client.
constexpr ui::TColor kListColor = ui::RGB(224, 232, 255);
constexpr ui::TColor kChosenRowColor = ui::RGB(176, 196, 240);
constexpr ui::TColor kInactiveColor = ui::RGB(128, 0, 0);
// A command the logged-in role may not use.
constexpr ui::TColor kForbiddenColor = ui::RGB(155, 0, 0);

constexpr int kFieldTop = 40;
constexpr int kFieldStep = 30;

// One field of the card: its edit, its label's caption, the characters it is
// wide enough to show and the record's field it shows. A field takes a longer
// text whole (up to a record's 255 characters): saving refuses, with a message,
// what its column would cut.
struct CardField {
  // Pointers to members, so that one table serves for creating the edits, showing a record,
  // reading it back and comparing the two.
  ui::Edit* TClientDlg::*edit;
  const char* caption;  // UTF-8; turned into Windows-1251 when shown
  int shown;
  std::string ClientRec::*field;
};

// The order here is the order of the fields from top to bottom. A row added here is created,
// shown, read back and compared without further code, but marks and the key handlers that open the
// list are attached by name in the constructor.
const CardField kFields[] = {
    {&TClientDlg::LE_Name, "Име : ", 25, &ClientRec::Name},
    {&TClientDlg::LE_Code, "Код : ", 10, &ClientRec::Code},
    {&TClientDlg::LE_NDR, "ДДС ИД : ", 13, &ClientRec::VATNumber},
    {&TClientDlg::LE_EGN, "ЕГН : ", 10, &ClientRec::EGN},
    {&TClientDlg::LE_Bulstat, "ЕИК (булстат) : ", 13, &ClientRec::Bulstat},
    {&TClientDlg::LE_Grad, "Град : ", 15, &ClientRec::City},
    {&TClientDlg::LE_Adres, "Адрес : ", 28, &ClientRec::Address},
    {&TClientDlg::LE_MOL, "МОЛ : ", 25, &ClientRec::MOL},
    {&TClientDlg::LE_Polu, "Получател : ", 25, &ClientRec::Recipient},
    {&TClientDlg::LE_PHONE, "Телефон : ", 25, &ClientRec::Phone},
    {&TClientDlg::LE_ClientType, "Тип : ", 8, &ClientRec::ClientKind},
    {&TClientDlg::LE_CardBCode, "Баркод: ", 13, &ClientRec::Barcode},
};

ui::Button* MakeButton(ui::Control* parent, int left, int top, int width) {
  auto* button = new ui::Button(parent);
  button->SetBounds(left, top, width, 32);
  return button;
}

std::string trimmed(const ui::Edit* edit) { return data::TrimStr(edit->Text()); }

// KLIENTI.TLK when it is the current table of the open-table stack (the card
// keeps it there while it is shown); nullptr otherwise.
data::BaseFObj* ClientTable() {
  data::BaseFObj* table = data::CurrentTable();
  return table && table->TableName == clients::kFile ? table : nullptr;
}

// The first client row from record 3 whose column col equals value
// (upper-cased); 0 when none.
int32_t FindClientRow(const std::string& value, int32_t col, std::string& code) {
  code.clear();
  if (!ClientTable()) return 0;
  // row goes in as the record before the first client row and comes back as the record found.
  // Anything below kFirstClientRow is turned into 0, so callers have one value to test for no
  // match.
  int32_t row = kFirstClientRow - 1;
  data::LookupCell(data::TrimStr(value), col, clients::kCode, row, code);
  code = data::TrimStr(code);
  return row >= kFirstClientRow ? row : 0;
}

}  // namespace

// Without Esc here the key would go to CancelBtn, the form's cancel button, and close the whole
// card instead of just the list.
bool ClientListBox::wants_key(uint16_t key) const {
  return key == ui::VK_RETURN || key == ui::VK_ESCAPE || ui::ListBox::wants_key(key);
}

TClientDlg::TClientDlg() {
  Name = "ClientDlg";
  Caption = "Клиенти"_cp;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  // Lets the form see keys before the focused control, which is what makes F3, F6 and "+" work
  // from any field.
  KeyPreview = true;
  SetBounds(0, 0, 640, 530);
  Font.Size = DialogFontSize;
  Font.Bold = true;

  HeadLabel = new ui::Label(this);
  HeadLabel->SetBounds(16, 8, 608, 24);
  HeadLabel->Font = Font;

  int top = kFieldTop;
  for (const CardField& f : kFields) {
    auto* label = new ui::Label(this);
    label->Name = "Label_" + std::to_string(&f - kFields);
    label->SetBounds(16, top + 3, 196, 22);
    label->Font = {"Courier New", DialogFontSize, true};
    label->Alignment = ui::TAlignment::taRightJustify;
    label->Caption = platform::utf8_to_cp1251(f.caption);
    auto* edit = new ui::Edit(this);
    // Counts 11 pixels for a character and 12 for the frame: a field of 10 characters is 122 wide,
    // one of 28 is 320.
    edit->SetBounds(216, top, f.shown * 11 + 12, 26);
    edit->MaxLength = static_cast<int>(data::kShortStringMax);
    edit->Font = {"Courier New", DialogFontSize, true};
    // Fills the LE_ member the table row points at. The marks and handlers below use those
    // members, so this loop has to come first.
    this->*f.edit = edit;
    edit->OnChange = [this](ui::Component* sender) { LE_BulstatChange(sender); };
    top += kFieldStep;
  }
  // The marks beside their fields.
  auto mark = [this](ui::Edit* field) {
    auto* shape = new ui::Shape(this);
    shape->SetBounds(field->Right() + 8, field->Top + 6, 14, 14);
    shape->ShapeKind = ui::TShapeType::stCircle;
    shape->Brush.Color = ui::clGray;
    return shape;
  };
  ValidShape1 = mark(LE_Bulstat);
  ValidShape2 = mark(LE_NDR);
  ValidShape3 = mark(LE_EGN);
  ValidShape4 = mark(LE_CardBCode);
  NameShape = mark(LE_Name);

  CBActive = new ui::CheckBox(this);
  CBActive->SetBounds(216, top, 160, 26);
  CBActive->Font = Font;
  CBActive->OnClick = [this](ui::Component* sender) { LE_BulstatChange(sender); };

  const int row1 = top + 36;
  const int row2 = row1 + 40;
  FindBtn = MakeButton(this, 16, row1, 150);
  AllBtn = MakeButton(this, 174, row1, 130);
  ClearBtn = MakeButton(this, 312, row1, 160);
  SaveBtn = MakeButton(this, 480, row1, 144);
  OkBtn = MakeButton(this, 16, row2, 110);
  CancelBtn = MakeButton(this, 134, row2, 110);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  NewBtn = MakeButton(this, 384, row2, 240);
  HideCBBtn = MakeButton(this, 254, row2, 110);
  HideCBBtn->Visible = false;
  for (ui::Button* b : {FindBtn, AllBtn, ClearBtn, SaveBtn, OkBtn, CancelBtn, NewBtn, HideCBBtn}) b->Font = Font;
  // The height follows from the number of fields. With 12 of them top ends at 40 + 12 * 30 = 400,
  // row1 is 436, row2 is 476 and the form is 524 high.
  SetBounds(0, 0, 640, row2 + 48);

  cBox = new ClientListBox(this);
  // The list lies over the fields and the active box and stops 8 pixels above the first row of
  // buttons, which stay reachable while it is shown.
  cBox->SetBounds(16, kFieldTop, 608, row1 - kFieldTop - 8);
  cBox->Style = ui::TListBoxStyle::lbOwnerDrawFixed;
  cBox->Font = {"Courier New", NormalFontSize, false};
  cBox->ItemHeight = 20;
  cBox->Visible = false;

  FindBtn->OnClick = [this](ui::Component*) { FindBtnClick(); };
  AllBtn->OnClick = [this](ui::Component*) { AllBtnClick(); };
  ClearBtn->OnClick = [this](ui::Component*) { ClearBtnClick(); };
  SaveBtn->OnClick = [this](ui::Component* sender) { SaveBtnClick(sender); };
  // Shares the handler of SaveBtn, which tells the two apart by sender.
  NewBtn->OnClick = [this](ui::Component* sender) { SaveBtnClick(sender); };
  OkBtn->OnClick = [this](ui::Component*) { OkBtnClick(); };
  HideCBBtn->OnClick = [this](ui::Component*) { HideCBBtnClick(); };
  cBox->OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { cBoxKeyDown(key, shift); };
  cBox->OnExit = [this](ui::Component*) { cBoxExit(); };
  cBox->OnDrawItem = [this](ui::Component*, int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
    cBoxDrawItem(index, rect, state);
  };
  // Only these fields open the list from the keyboard and report entering and leaving through
  // InputState.
  for (ui::Edit* field : {LE_Bulstat, LE_EGN, LE_NDR, LE_ClientType, LE_CardBCode}) {
    field->OnEnter = [this](ui::Component*) { LE_BulstatEnter(); };
    field->OnExit = [this](ui::Component*) { LE_BulstatExit(); };
    field->OnKeyDown = [this, field](ui::Component*, uint16_t& key, ui::TShiftState shift) {
      LE_BulstatKeyDown(field, key, shift);
    };
    field->OnKeyPress = [this](ui::Component*, char& key) { LE_BulstatKeyPress(key); };
  }
  OnKeyPress = [this](ui::Component*, char& key) { FormKeyPress(key); };
  OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
}

// The live check compares the edits with ClientCardRecord and not with client, so the record
// passed should be the working copy, as it is in the calls here.
void TClientDlg::ShowClientCard(const ClientRec& client) {
  HeadLabel->Font.Size = SmallFontSize;
  CancelBtn->Font.Size = SmallFontSize;
  OkBtn->Font.Size = SmallFontSize;
  cBox->Font.Size = NormalFontSize;
  cBox->Color = kListColor;

  HeadLabel->Caption = data::CutStr("Данни за клиент ("_cp + client.Code + ")");
  OkBtn->Caption = "Да"_cp;
  CancelBtn->Caption = "Отказ"_cp;
  FindBtn->Caption = "Търси (F3)"_cp;
  AllBtn->Caption = "Всички /"_cp;
  SaveBtn->Caption = "Запис"_cp;
  ClearBtn->Caption = "Изчисти (F6)"_cp;
  HideCBBtn->Caption = "Затвори"_cp;
  CBActive->Caption = "активен"_cp;
  const bool new_forbidden = data::AllowNewClient != 1 && data::ClientIsNew;
  NewBtn->Caption = new_forbidden ? "Създай нов /забранен"_cp : "Създай нов"_cp;
  NewBtn->Font.Color = new_forbidden ? kForbiddenColor : Font.Color;

  // Every field's live check runs over the record shown.
  for (const CardField& f : kFields) (this->*f.edit)->SetTextQuietly(client.*f.field);
  // A separate pass after all texts are set quietly, so no check runs on a half-filled card. The
  // checks can also switch OkBtn off, which is why its state is decided further down.
  for (const CardField& f : kFields) LE_BulstatChange(this->*f.edit);
  // A code or name that is already there is locked, while an empty one stays open for typing. A
  // new client made with NewBtn therefore has a fixed code and a free name.
  LE_Code->ReadOnly = !LE_Code->Text().empty();
  LE_Name->ReadOnly = !LE_Name->Text().empty();
  // Undoes the colour the check has just given the name's mark, so it turns green only once the
  // name is edited.
  NameShape->Brush.Color = ShapeDefaultColor;
  // Set quietly because the click handler would write Active into the working copy and count as a
  // change by the user.
  CBActive->SetCheckedQuietly(client.Active == '1');

  // A client with a code but without a name, or one not marked '1', cannot be accepted. A record
  // without a code is not held back by this, so an empty card can still be confirmed.
  const bool known_unusable =
      !client.Code.empty() && (data::TrimStr(client.Name).empty() || client.Active != '1');
  OkBtn->Enabled = !known_unusable && !CardChanged;
  NewBtn->Enabled = data::AllowNewClient == 1 && !cBox->Visible;
}

void TClientDlg::ReadClientCard(ClientRec& client) const {
  for (const CardField& f : kFields) client.*f.field = trimmed(this->*f.edit);
  // The first identifier present wins: a client with a name gets "N" and the name even when it has
  // a Bulstat, and the Bulstat 123456789 is used, as "B123456789", only when the name is empty.
  if (!client.Name.empty())
    client.ClientRef = "N" + client.Name;
  else if (!client.Bulstat.empty())
    client.ClientRef = "B" + client.Bulstat;
  else if (!client.VATNumber.empty())
    client.ClientRef = "T" + client.VATNumber;
  else if (!client.EGN.empty())
    client.ClientRef = "E" + client.EGN;
  else if (!client.Barcode.empty())
    client.ClientRef = "D" + client.Barcode;
  else
    client.ClientRef.clear();
}

// Serves every edit and the active box. The marks are judged on the trimmed, upper-cased text, but
// the comparison with the record uses the trimmed text as typed, so a change of case alone counts
// as a change.
void TClientDlg::LE_BulstatChange(ui::Component* sender) {
  bool changed = false;
  if (sender == CBActive) {
    ClientCardRecord.Active = CBActive->Checked() ? '1' : '0';
    // Any click counts as a change, even one that restores the stored state, unless a list row is
    // waiting to be taken.
    changed = !ClientListChosen;
  } else if (auto* field = dynamic_cast<ui::Edit*>(sender)) {
    const std::string typed = trimmed(field);
    const std::string t = data::UpperCaseStr(typed);
    auto set_mark = [this](ui::Shape* shape, bool valid) {
      shape->Brush.Color = valid ? kValidMarkColor : ShapeDefaultColor;
      shape->Invalidate();
    };
    if (field == LE_EGN) {
      set_mark(ValidShape3, !t.empty() && data::IsValidEGN(t));
    } else if (field == LE_Bulstat) {
      set_mark(ValidShape1, !t.empty() && data::IsValidBulstat(t));
    } else if (field == LE_NDR) {
      // Accepts the number with or without its prefix: "BG123456789" has 11 characters and its
      // last 9 are checked, "123456789" is checked whole. Upper-casing beforehand lets "bg" pass
      // as well.
      set_mark(ValidShape2, (t.size() == 11 && t.rfind("BG", 0) == 0 && data::IsValidBulstat(t.substr(2))) ||
                                (t.size() == 9 && data::IsValidBulstat(t)));
    } else if (field == LE_CardBCode) {
      set_mark(ValidShape4, t.size() == 13 && data::ValidateEan13(t));
    } else if (field == LE_Name) {
      set_mark(NameShape, !field->Text().empty());
    }
    // Finds the table row of the edit that changed, to know which record field to compare. The
    // code is left out, so typing a code never marks the card as changed.
    for (const CardField& f : kFields) {
      if (this->*f.edit != field || field == LE_Code) continue;
      changed = ClientCardRecord.*f.field != typed;
      // A new client whose name has been emptied again has nothing worth saving, so this is not
      // taken as a change.
      if (field == LE_Name && data::ClientIsNew && typed.empty()) changed = false;
    }
  }
  CardChanged = changed ? 1 : 0;
  // The button is only switched off here; ShowClientCard enables it again once a usable record has
  // been saved or loaded.
  if (changed) OkBtn->Enabled = false;
  SaveBtn->Enabled = CanSaveClient();
}

bool TClientDlg::CanSaveClient() const {
  return !cBox->Visible && CardChanged && !trimmed(LE_Code).empty() && !trimmed(LE_Name).empty();
}

// Everything follows from cBox->Visible, so this has to run after the list has been shown or
// hidden, as ShowClientList and HideList do.
void TClientDlg::UpdateClientCardButtons() {
  const bool list = cBox->Visible;
  HideCBBtn->Visible = list;
  HideCBBtn->Enabled = list;
  NewBtn->Enabled = !list && data::AllowNewClient == 1;
  SaveBtn->Enabled = CanSaveClient();
  ClearBtn->Enabled = !list;
}

void TClientDlg::FoundClientByLabels(bool& found) {
  // The first character of the key names the identifier that follows. They are the letters of
  // ClientRef, plus "1" for a code, so code 15 is looked up as "115".
  std::string key;
  if (!trimmed(LE_Name).empty())
    key = "N" + trimmed(LE_Name);
  else if (!trimmed(LE_Code).empty())
    key = "1" + trimmed(LE_Code);
  else if (!trimmed(LE_EGN).empty())
    key = "E" + trimmed(LE_EGN);
  else if (!trimmed(LE_Bulstat).empty())
    key = "B" + trimmed(LE_Bulstat);
  else if (!trimmed(LE_CardBCode).empty())
    key = "D" + trimmed(LE_CardBCode);
  found = false;
  if (key.empty()) return;
  ClientRec client;
  // The lookup goes into a local record, and a hit without a name is dropped, so a failed search
  // cannot disturb the working copy.
  if (data::FindClient(key, client) && !client.Name.empty()) {
    ClientCardRecord = client;
    found = true;
  }
}

bool TClientDlg::CheckFoundClient(ClientRec& client) {
  // A client with a code is found again by it (two clients may share a name).
  ClientRec again;
  // When the lookup finds nothing, client stays as it was passed in and the test below judges that
  // record instead.
  if (data::FindClient(client.Code.empty() ? client.ClientRef : "1" + client.Code, again)) client = again;
  if (client.Bulstat.empty() && client.EGN.empty() && client.VATNumber.empty() && client.Name.empty()) {
    client = ClientRec{};
    return false;
  }
  ShowClientCard(client);
  return true;
}

void TClientDlg::FindBtnClick() {
  FindBtn->Enabled = false;
  bool found = false;
  FoundClientByLabels(found);
  if (found) {
    // The client exists, so a later save changes its row instead of appending a new one.
    data::ClientIsNew = 0;
    SaveBtn->Enabled = false;
    ShowClientCard(ClientCardRecord);
  } else {
    mainwindow::Beep();
    // The list opens at the text last stored by AllBtnClick or by the star and slash keys.
    ShowClientList();
  }
  FindBtn->Enabled = true;
}

void TClientDlg::FillClientList() {
  const data::BaseFObj* table = ClientTable();
  // With kFirstClientRow 3 and LastRecord 10 there are 8 items. The lower bound of 0 covers a
  // table that holds no client rows yet.
  const int32_t rows = table ? std::max(table->LastRecord - kFirstClientRow + 1, 0) : 0;
  cBox->Items.Clear();
  // Empty strings are enough: the items only give the list its length, and cBoxDrawItem reads the
  // text from the table.
  for (int32_t i = 0; i < rows; ++i) cBox->Items.Add("");
}

void TClientDlg::ShowClientList() {
  ClientListIndex = -1;
  ClientListChosen = 0;
  if (!data::TableExists(clients::kFile)) return;
  FindBtn->Enabled = false;
  AllBtn->Enabled = false;
  // While the list is open OK means taking the selected row, so it is enabled whatever state the
  // card was in.
  OkBtn->Enabled = true;
  FillClientList();
  cBox->ItemIndex = -1;
  cBox->TopIndex = 0;
  cBox->Visible = true;
  HideCBBtn->SetBounds(CancelBtn->Right() + data::ScaleSize(10), CancelBtn->Top, HideCBBtn->Width, CancelBtn->Height);
  HideCBBtn->Visible = true;
  cBox->SetFocus();
  if (!ClientListSearchText.empty() && ClientTable()) {
    int32_t row = kFirstClientRow - 1;
    std::string text;
    data::FindRowByValue(ClientListSearchText, 1, row, text);
    // Record r is item r - kFirstClientRow, so with a first row of 3 record 7 is item 4. Without a
    // match the list stays at the top with nothing selected.
    if (row >= kFirstClientRow && row - kFirstClientRow < cBox->Items.Count()) {
      cBox->ItemIndex = row - kFirstClientRow;
      cBox->scroll_into_view();
    }
  }
  // Set after SetFocus, because leaving an identifier field runs LE_BulstatExit, which stores its
  // own state.
  mainwindow::InputState = kListShownState;
  mainwindow::RunDialogHook();
  FindBtn->Enabled = true;
  AllBtn->Enabled = true;
  UpdateClientCardButtons();
}

void TClientDlg::HideList() {
  cBox->Visible = false;
  UpdateClientCardButtons();
}

// The row only supplies the code; the full record comes from FindClient. An index out of range (-1
// when nothing is selected) or a code that is not found leaves card and working copy untouched.
void TClientDlg::TakeListRow(int index) {
  if (index < 0 || index >= cBox->Items.Count()) return;
  std::string code;
  if (data::BaseFObj* table = ClientTable()) table->GetCell(index + kFirstClientRow, clients::kCode, code);
  ClientRec client;
  if (!data::FindClient("1" + data::TrimStr(code), client)) return;
  ClientCardRecord = client;
  data::ClientIsNew = 0;
  ShowClientCard(ClientCardRecord);
}

void TClientDlg::cBoxKeyDown(uint16_t& key, ui::TShiftState) {
  const int count = cBox->Items.Count();
  const int page = cBox->visible_rows();
  // Keeps the selection inside the list. With 8 items, a page of 10 down from item 5 asks for 15
  // and lands on 7; with nothing selected, one step up asks for -2 and lands on 0.
  auto select = [&](int index) {
    if (count == 0) return;
    cBox->ItemIndex = std::clamp(index, 0, count - 1);
    cBox->scroll_into_view();
    cBox->Invalidate();
  };
  switch (key) {
    // The digits of the numeric keypad stand in for the arrow and page keys when they arrive as
    // digits.
    case ui::VK_NUMPAD0 + 2: select(cBox->ItemIndex + 1); break;
    case ui::VK_NUMPAD0 + 8: select(cBox->ItemIndex - 1); break;
    case ui::VK_NUMPAD0 + 3: select(cBox->ItemIndex + page); break;
    case ui::VK_NUMPAD0 + 9: select(cBox->ItemIndex - page); break;
    case ui::VK_ADD: select(0); break;
    case ui::VK_ESCAPE:
    case ui::VK_SUBTRACT:
    case ui::VK_OEM_2:
      HideList();
      LE_Bulstat->SetFocus();
      break;
    case ui::VK_RETURN:
    case ui::VK_MULTIPLY: {
      // The chosen row is taken by its code; one OK then accepts it.
      const int index = cBox->ItemIndex;
      ClientListIndex = index;
      HideList();
      LE_Bulstat->SetFocus();
      TakeListRow(index);
      // Moving the focus away has run cBoxExit, which sets this flag. Left set, it would make the
      // next OK take the row again instead of accepting the card.
      ClientListChosen = 0;
      break;
    }
    // Leaves before key is zeroed, so keys not handled here keep their usual effect in the list.
    default: return;
  }
  key = 0;
}

// Clicking a button takes the focus from the list before the button's own handler runs. The list
// is then already hidden, so OkBtnClick depends on the flag and index stored here to know which
// row was meant.
void TClientDlg::cBoxExit() {
  ClientListChosen = 1;
  ClientListIndex = cBox->ItemIndex;
  HideList();
}

void TClientDlg::cBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
  ui::TCanvas& canvas = *cBox->Canvas;
  std::string text, active;
  if (data::BaseFObj* table = ClientTable()) {
    // The row is read once and the active cell is cut out of the same text. Without the table both
    // stay empty and the item is drawn in the inactive colour.
    table->GetRowText(index + kFirstClientRow, text);
    table->ExtractCell(text, clients::kActive, active);
  }
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = (state & ui::odSelected) ? kChosenRowColor : kListColor;
  canvas.FillRect(rect);
  canvas.Font = cBox->Font;
  canvas.Font.Color = active == "1" ? ui::clBlack : kInactiveColor;
  // A clear brush keeps TextOut from painting its own background over the row colour filled above.
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.TextOut(rect.Left + 2, rect.Top + 1, data::TrimRightStr(text));
}

void TClientDlg::HideCBBtnClick() {
  HideList();
  LE_Code->SetFocus();
}

void TClientDlg::ClearBtnClick() {
  ClientCardRecord = ClientRec{};
  // The payment kind belongs to the current document's client and survives clearing; its code is
  // derived again from the name so that the two agree.
  ClientCardRecord.PaymentKindName = data::CurrentClient.PaymentKindName;
  ClientCardRecord.PaymentCode = data::PaymentKindCode(ClientCardRecord.PaymentKindName);
  ShowClientCard(ClientCardRecord);
  ClientListChosen = 0;
}

void TClientDlg::AllBtnClick() {
  if (cBox->Visible) return;
  // The first field that holds text positions the list. When all are empty, the text of the
  // previous search stays in force.
  for (ui::Edit* field : {LE_Code, LE_Bulstat, LE_EGN, LE_Name, LE_CardBCode}) {
    if (!field->Text().empty()) {
      ClientListSearchText = data::CutStr(field->Text());
      break;
    }
  }
  ShowClientList();
}

void TClientDlg::SaveBtnClick(ui::Component* sender) {
  if (cBox->Visible) return;
  if (sender == NewBtn) {
    if (data::AllowNewClient != 1) return mainwindow::Beep();
    // NewBtn only prepares an empty card with a proposed code; nothing reaches the table until
    // SaveBtn is pressed.
    ClearBtnClick();
    std::string last_code;
    if (data::BaseFObj* table = ClientTable()) table->GetCell(table->LastRecord, clients::kCode, last_code);
    // The proposal is the last row's code plus one, so 41 gives 42. The sum is made in 64 bits, so
    // adding one to the largest 32-bit code does not overflow.
    ClientCardRecord.Code = data::IntToStrS(static_cast<int64_t>(data::StrToIntOrZero(last_code)) + 1);
    // Set before ShowClientCard, which uses it for the caption of NewBtn and, through the live
    // check, for the rule about an empty name.
    data::ClientIsNew = 1;
    ShowClientCard(ClientCardRecord);
    ClientListChosen = 0;
    return;
  }

  ReadClientCard(ClientCardRecord);
  data::BaseFObj* table = ClientTable();
  if (!table) return;
  // An identifier that is no number, or a text its column would cut, is not
  // written; the card keeps what was typed.
  const std::string fault = data::ClientStoreFault(ClientCardRecord, [table](int32_t col) {
    // A column the table does not have reports width 0, and Columns is not indexed past the
    // table's count.
    return col <= table->column_count() ? table->Format->Columns[col].Width : 0;
  });
  if (!fault.empty()) {
    ui::ShowMessage(fault);
    return;
  }
  int32_t row = 0;
  if (data::ClientIsNew) {
    // Without the permission the card creates no clients.
    if (data::AllowNewClient != 1) return mainwindow::Beep();
    // A client of the same code, or else of the same name, is not made twice.
    std::string code;
    int32_t same = FindClientRow(ClientCardRecord.Code, clients::kCode, code);
    // The name is searched only when the code is free. Either search leaves the existing client's
    // code in code, which is what the message shows.
    if (same == 0) same = FindClientRow(ClientCardRecord.Name, clients::kName, code);
    if (same != 0) {
      ui::ShowMessage("Има такъв - кода е "_cp + code);
      // The card stays a new client; another code can be typed.
      LE_Code->ReadOnly = false;
      LE_Code->SetText("");
      LE_Code->SetFocus();
      return;
    }
    // A new client goes right after the last record.
    row = table->LastRecord + 1;
  } else {
    std::string code;
    // The card does not remember its row, so it is found again by code; when the code is no longer
    // in the table nothing is written.
    row = FindClientRow(ClientCardRecord.Code, clients::kCode, code);
    if (row == 0) return;
  }
  if (row < kFirstClientRow) return;
  // A failed write returns before the flags are cleared, so the card still counts as changed and,
  // for a new client, as new.
  if (!data::WriteClientRow(ClientCardRecord, data::ClientIsNew != 0, row)) return;
  if (data::ClientIsNew) ClientCardRecord.Active = '1';  // a new client is stored active
  CardChanged = 0;
  SaveBtn->Enabled = false;
  data::ClientIsNew = 0;
  FillClientList();
  ShowClientCard(ClientCardRecord);
}

// Works in two steps when the list is involved: the first OK loads the chosen row and keeps the
// card open, the next one accepts it. Without a pending row the card is accepted at once.
void TClientDlg::OkBtnClick() {
  data::ClientIsNew = 0;
  if (ClientListChosen || cBox->Visible) {
    // A visible list is asked directly; once it has lost the focus and been hidden, the index
    // stored by cBoxExit is used.
    const int index = cBox->Visible ? cBox->ItemIndex : ClientListIndex;
    if (index >= 0 && index < cBox->Items.Count()) {
      // Emptied first, so that if the row's client cannot be found the earlier client does not
      // remain in the working copy.
      ClientCardRecord = ClientRec{};
      TakeListRow(index);
      OkBtn->Enabled = ClientCardRecord.Active != '0';
      HideList();
    }
    // The card stays open: a second OK accepts the client shown.
  } else {
    // The client the card shows is the one its code names.
    bool found = false;
    ClientRec shown;
    // The code is tried first because FoundClientByLabels prefers the name, and with two clients
    // of one name it could pick the other.
    if (!trimmed(LE_Code).empty() && data::FindClient("1" + trimmed(LE_Code), shown) && !shown.Name.empty()) {
      ClientCardRecord = shown;
      found = true;
    } else {
      FoundClientByLabels(found);
    }
    if (found) {
      // ReadClientCard would otherwise copy the empty edit over the client kind just loaded.
      if (LE_ClientType->Text().empty()) LE_ClientType->SetText(ClientCardRecord.ClientKind);
      ReadClientCard(ClientCardRecord);
      // Looks the client up once more, so when it is found the stored record replaces text that
      // was typed but not saved.
      CheckFoundClient(ClientCardRecord);
    } else {
      // The beep warns that something was typed but matched no client; with these fields empty,
      // the empty client is accepted silently.
      for (ui::Edit* field : {LE_Bulstat, LE_Code, LE_EGN, LE_Name, LE_ClientType, LE_CardBCode}) {
        if (!field->Text().empty()) {
          mainwindow::Beep();
          break;
        }
      }
      ClientCardRecord = ClientRec{};
      ShowClientCard(ClientCardRecord);
    }
    // ClientDialogExecute tests this flag and not the result of ShowModal, so it must be set
    // together with ModalResult.
    ClientCardAccepted = 1;
    ModalResult = ui::mrOk;
  }
  // Cleared on both paths; after a row was taken this is what sends the next OK to the accepting
  // branch.
  ClientListChosen = 0;
}

void TClientDlg::FormKeyPress(char& key) {
  // "+" goes to the next field while the list is hidden.
  if (key == '+' && !cBox->Visible) {
    key = 0;
    SelectNext(ActiveControl(), true);
  }
}

void TClientDlg::FormKeyDown(uint16_t& key, ui::TShiftState) {
  if (key == ui::VK_F3) {
    key = 0;
    FindBtnClick();
  } else if (key == ui::VK_F6) {
    key = 0;
    ClearBtnClick();
  }
}

void TClientDlg::LE_BulstatEnter() {
  mainwindow::InputState = kFieldEnteredState;
  mainwindow::RunDialogHook();
}

void TClientDlg::LE_BulstatExit() {
  mainwindow::InputState = kFieldLeftState;
  mainwindow::RunDialogHook();
}

// The slash key counts only without Shift, since with Shift it types another character, while 8
// counts only with Shift, where it gives the star.
void TClientDlg::LE_BulstatKeyDown(ui::Edit* field, uint16_t& key, ui::TShiftState shift) {
  // The star and slash keys open the list, positioned by the field's text.
  const bool opens_list = key == ui::VK_MULTIPLY || key == ui::VK_DIVIDE ||
                          (key == ui::VK_OEM_2 && !(shift & ui::ssShift)) ||
                          (key == '8' && (shift & ui::ssShift));
  if (!opens_list) return;
  key = 0;
  ClientListSearchText = data::CutStr(field->Text());
  ShowClientList();
}

void TClientDlg::LE_BulstatKeyPress(char& key) {
  // The key-down handler has already used these keys to open the list; this keeps their characters
  // from being typed into the field as well.
  if (key == '*' || key == '/') key = 0;
}

bool ClientDialogExecute() {
  // ClientTable accepts only the current table, so it must be pushed before the card is filled.
  // The result is kept so that only a table pushed here is popped.
  const bool pushed = data::PushTable(clients::kFile);
  const int32_t saved_state = mainwindow::InputState;
  ClientCardAccepted = 0;
  ClientListChosen = 0;
  data::ClientIsNew = 0;

  auto card = std::make_unique<TClientDlg>();
  ClientCardRecord = data::CurrentClient;
  // Read from a freshly built mark, and before ShowClientCard, whose checks recolour the marks and
  // use this value for fields that are not valid.
  ShapeDefaultColor = card->ValidShape1->Brush.Color;
  // A current client without a code is treated as new; ShowClientCard needs this settled
  // beforehand.
  data::ClientIsNew = ClientCardRecord.Code.empty() ? 1 : 0;
  CardChanged = 0;
  card->ShowClientCard(ClientCardRecord);
  card->FillClientList();
  ClientListIndex = -1;
  card->OnShow = [&card](ui::Component*) { card->LE_Name->SetFocus(); };

  card->ShowModal();
  // On cancel this block is skipped and CurrentClient keeps its value, although clients saved
  // meanwhile stay in the table.
  if (ClientCardAccepted) {
    card->ReadClientCard(ClientCardRecord);
    data::CurrentClient = ClientCardRecord;
    data::CurrentClient.PaymentCode = data::PaymentKindCode(data::CurrentClient.PaymentKindName);
  }
  // The card goes before the table is popped, because its list draws from the current table.
  card.reset();
  if (pushed) data::PopTable();
  mainwindow::InputState = saved_state;
  mainwindow::RunDialogHook();
  return ClientCardAccepted != 0;
}

device::InvoiceClientData InvoiceClientOfCurrentClient() {
  const data::ClientRec& c = data::CurrentClient;
  device::InvoiceClientData d;
  d.Name = c.Name;
  d.Recipient = c.Recipient;
  d.VatNumber = c.VATNumber;
  d.Bulstat = c.Bulstat;
  // Trimming removes the joining space when one part is missing: an empty town leaves just the
  // address, and two empty parts give an empty text.
  d.Address = data::TrimStr(c.City + " " + c.Address);
  return d;
}

}  // namespace orvel::documents
