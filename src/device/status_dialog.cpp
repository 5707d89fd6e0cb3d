/*
 * Builds the status window and fills it along two separate paths. SetupCaptions prepares fonts,
 * captions and the repair button before a showing, while the texts arrive through
 * UpdateStatusTexts, which refresh_status_dialog runs on the single window held in FPStateDlg.
 * ShowFPStateDlg does not fill the memos, so they open with whatever the last update left in them.
 */
#include "device/status_dialog.h"

#include "device/device_flags.h"
#include "device/session.h"
#include "device/status.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::device {

TFPStateDlg* FPStateDlg = nullptr;

namespace {

constexpr ui::TColor kMemoColor = 0xFFE8E0;  // pale blue ($BBGGRR)

// Sets what both memos share and does not change later; size and colour follow in SetupCaptions.
ui::Memo* make_memo(ui::Control* parent, int left, int top, int width, int height) {
  auto* memo = new ui::Memo(parent);
  memo->SetBounds(left, top, width, height);
  memo->ReadOnly = true;
  memo->Font.Name = "Courier New";
  memo->ScrollBars = ui::TScrollStyle::ssBoth;
  return memo;
}

}  // namespace

TFPStateDlg::TFPStateDlg() {
  Name = "FPStateDlg";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  KeyPreview = true;
  Font.Name = "MS Sans Serif";
  SetBounds(0, 0, 630, 221);

  ErrLabel = new ui::Label(this);
  ErrLabel->SetBounds(16, 8, 150, 20);
  ErrLabel->Font.Bold = true;

  OkBtn = new ui::Button(this);
  OkBtn->SetBounds(16, 176, 89, 33);
  OkBtn->Font.Bold = true;
  OkBtn->Default = true;
  OkBtn->Cancel = true;
  OkBtn->ModalResult = ui::mrOk;

  eMemo = make_memo(this, 8, 40, 321, 129);
  sMemo = make_memo(this, 336, 40, 281, 129);

  StatLabel = new ui::Label(this);
  StatLabel->SetBounds(336, 8, 150, 20);
  StatLabel->Font.Bold = true;

  RepairBtn = new ui::Button(this);
  RepairBtn->SetBounds(136, 176, 169, 33);
  RepairBtn->Font.Bold = true;
  // Hidden from the start, until SetupCaptions has looked at the open receipt level.
  RepairBtn->Visible = false;
  RepairBtn->OnClick = [this](ui::Component*) { RepairBtnClick(); };
}

void TFPStateDlg::RepairBtnClick() {
  RepairOpenDocument();
  // Tests the flag as the repair left it. When RepairOpenDocument returned without doing anything,
  // this is still the value from before the click.
  if (DatecsFlags[kDatecsGeneralError] == 0) RepairBtn->Hide();
}

void TFPStateDlg::SetupCaptions() {
  ErrLabel->Font.Size = SmallFontSize;
  OkBtn->Font.Size = SmallFontSize;
  RepairBtn->Font.Size = SmallFontSize;
  for (ui::Memo* memo : {eMemo, sMemo}) {
    memo->Font.Size = NormalFontSize;
    memo->Color = kMemoColor;
  }
  // Uses the flags as last decoded and sends nothing to the device.
  RepairBtn->Visible = OpenDocumentLevel() > 0;
  Caption = "Статус на принтера"_cp;
  ErrLabel->Caption = "Грешки"_cp;
  StatLabel->Caption = "Флагове"_cp;
  OkBtn->Caption = "Да"_cp;
  RepairBtn->Caption = "&* Затвори Бона"_cp;
}

void CreateFPStateDlg() {
  if (!FPStateDlg) FPStateDlg = new TFPStateDlg;
}

void ShowFPStateDlg() {
  CreateFPStateDlg();
  // Has to come before ShowModal, which returns only once the dialog is closed.
  FPStateDlg->SetupCaptions();
  FPStateDlg->ShowModal();
}

namespace {

// Clearing first makes the lists replace the former ones; otherwise the texts of successive
// replies would pile up.
void show_texts(ui::Memo& eMemo, ui::Memo& sMemo, const StatusTexts& texts) {
  eMemo.Lines.Clear();
  sMemo.Lines.Clear();
  for (const std::string& t : texts.errors) eMemo.Lines.Add(t);
  for (const std::string& t : texts.flags) sMemo.Lines.Add(t);
}

}  // namespace

void UpdateStatusTexts(ui::Memo& eMemo, ui::Memo& sMemo) { show_texts(eMemo, sMemo, CurrentStatusTexts()); }

// Takes the family from the caller, so a refresh after a reply follows the family of the link even
// where PrinterFamily names another.
void UpdateStatusTexts(ui::Memo& eMemo, ui::Memo& sMemo, const Family& family) {
  show_texts(eMemo, sMemo, status_texts_of(family));
}

void refresh_status_dialog(const Family& family) {
  if (FPStateDlg) UpdateStatusTexts(*FPStateDlg->eMemo, *FPStateDlg->sMemo, family);
}

}  // namespace orvel::device
