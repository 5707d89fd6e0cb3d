#include "mainwindow/dialogs/temp_message.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/errors.h"
#include "data/stack_stream.h"
#include "platform/ui/input.h"

namespace orvel::mainwindow {

TTempDlg* TempDlg = nullptr;

namespace {

// round(seconds x 1000 / 100) ticks; nothing for a negative or undefined time,
// and a time beyond the counter's range counts as the longest one.
int32_t TicksFor(double seconds) {
  const double ticks = std::nearbyint(seconds * 1000.0 / TTempDlg::kTickMs);
  if (!(ticks > 0)) return 0;
  if (ticks >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ticks);
}

// With TerminateFlag set, the closing of the box ends the application.
void EndWhenTerminating(TTempDlg& box) {
  if (!data::TerminateFlag) return;
  box.Close();
  ui::Application.Terminate();
}

}  // namespace

TTempDlg::TTempDlg() {
  Name = "TempDlg";
  // Its OK answers while the program waits (the session start waits for it).
  LiveDuringWait = true;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 420, 176);

  HeadLabel = new ui::Label(this);
  HeadLabel->SetBounds(16, 12, 388, 22);
  HeadLabel->Font.Bold = true;

  MsgLabel = new WrapLabel(this);
  MsgLabel->SetBounds(16, 40, 388, 64);
  MsgLabel->Font.Bold = true;

  ProgressBar1 = new ProgressBar(this);
  ProgressBar1->SetBounds(16, 110, 388, 12);

  OkBtn = new ui::Button(this);
  OkBtn->Caption = "Ok";
  OkBtn->Default = true;
  OkBtn->Cancel = true;
  OkBtn->SetBounds(170, 132, 80, 28);
  OkBtn->OnClick = [this](ui::Component*) { OkBtnClick(); };

  Timer1 = new ui::Timer(this);
  Timer1->Interval = kTickMs;
  Timer1->Enabled = false;
  Timer1->OnTimer = [this](ui::Component*) { Timer1Timer(); };

  // A character typed while the box refuses what was typed elsewhere goes on
  // to that form.
  KeyPreview = true;
  OnKeyPress = [this](ui::Component*, char& ch) { PassOnTyped(ch); };

  // The window's own close button closes the box as OK does.
  OnCloseQuery = [](ui::Component*, bool& can_close) {
    can_close = true;
    if (data::TerminateFlag) ui::Application.Terminate();
  };
}

void TTempDlg::OkBtnClick() {
  TypingGoesTo = nullptr;
  Hide();
  EndWhenTerminating(*this);
}

void TTempDlg::PassOnTyped(char& ch) {
  if (!TypingGoesTo || ch == '\r' || ch == 27 || ch == ' ' || ch == 0) return;
  ui::Form& form = *TypingGoesTo;
  char typed = ch;
  ch = 0;
  OkBtnClick();
  ui::Control& target = ui::key_target(form);
  ui::deliver_key_press(target, typed);
  // A character the handlers left is typed into the field, over its selection.
  if (typed == 0 || target.kind() != ui::ControlKind::kEdit) return;
  auto& edit = static_cast<ui::Edit&>(target);
  if (edit.ReadOnly || !edit.enabled_in_tree()) return;
  std::string text = edit.Text();
  const std::size_t start = std::min<std::size_t>(std::max(edit.SelStart(), 0), text.size());
  const std::size_t length = std::min<std::size_t>(std::max(edit.SelLength(), 0), text.size() - start);
  text.replace(start, length, 1, typed);
  edit.user_changed_text(text);
  edit.user_selected(static_cast<int>(start) + 1, 0);
}

void TTempDlg::Timer1Timer() {
  if (TicksElapsed < std::numeric_limits<int32_t>::max()) ++TicksElapsed;
  ProgressBar1->SetPosition(TicksElapsed);
  if (TicksElapsed <= TicksAllowed) return;
  Timer1->Enabled = false;
  TypingGoesTo = nullptr;
  Hide();
  EndWhenTerminating(*this);
}

namespace {

// A message that is not wrapped is one line: the box widens to hold it whole
// (at most the screen's width) instead of cutting it, and narrows back to its
// own width for a shorter one; it stays centred on the screen.
void FitWidthToLine(TTempDlg& box, bool wrap) {
  constexpr int kBoxWidth = 420, kMargin = 16;
  int width = kBoxWidth;
  if (!wrap) {
    box.Canvas->Font = box.MsgLabel->Font;
    const int screen = ui::Application.ScreenWidth();
    width = std::max(kBoxWidth, box.Canvas->TextWidth(box.MsgLabel->Caption) + 2 * kMargin + 8);
    if (screen > 0) width = std::min(width, screen);
  }
  if (width == box.Width) return;
  box.Width = width;
  const int inner = width - 2 * kMargin;
  box.HeadLabel->Width = inner;
  box.MsgLabel->Width = inner;
  box.ProgressBar1->Width = inner;
  box.OkBtn->Left = (width - box.OkBtn->Width) / 2;
  const int screen = ui::Application.ScreenWidth();
  if (screen > 0) box.Left = std::max(0, (screen - width) / 2);
}

}  // namespace

void ShowTempMessage(const std::string& head, const std::string& text, bool wrap, double seconds) {
  data::WriteStringToFile(kErrorTextFile, head + " - " + text);

  if (!TempDlg) TempDlg = new TTempDlg;
  TTempDlg& box = *TempDlg;

  box.TypingGoesTo = nullptr;
  box.Caption = head;
  box.HeadLabel->Caption = head;
  const std::size_t mark = text.find("##");
  box.MsgLabel->Caption = mark == std::string::npos ? text : text.substr(mark + 2);
  box.MsgLabel->WordWrap = wrap;
  box.MsgLabel->Invalidate();
  box.HeadLabel->Font.Size = NormalFontSize;
  box.MsgLabel->Font.Size = NormalFontSize;
  FitWidthToLine(box, wrap);

  box.TicksAllowed = TicksFor(seconds);
  box.TicksElapsed = 0;
  box.ProgressBar1->SetRange(0, box.TicksAllowed);
  box.ProgressBar1->SetPosition(0);

  box.Show();
  box.Timer1->Enabled = true;
}

void PassTypingTo(ui::Form& form) {
  if (TempDlg && TempDlg->Visible) TempDlg->TypingGoesTo = &form;
}

bool TempMessageVisible() { return TempDlg && TempDlg->Visible; }

void WaitWhileTempMessageVisible() {
  ui::ModalWait wait;
  while (TempMessageVisible() && !ui::Application.Terminated())
    if (!ui::Application.HandleMessage()) break;
}

}  // namespace orvel::mainwindow
