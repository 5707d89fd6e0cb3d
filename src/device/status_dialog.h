// The device status dialog: the error texts and the flag texts of the last
// reply side by side, with a button that repairs a receipt left open. It is
// created once at program start and never freed; the reply decoder refreshes
// its texts after every reply while it exists.
#pragma once

#include "platform/ui/ui.h"

namespace orvel::device {

struct Family;

namespace ui = platform::ui;

class TFPStateDlg : public ui::Form {
 public:
  TFPStateDlg();

  ui::Label* ErrLabel;
  ui::Button* OkBtn;      // default and cancel button: closes with mrOk
  ui::Memo* eMemo;        // errors
  ui::Memo* sMemo;        // flags
  ui::Label* StatLabel;
  ui::Button* RepairBtn;  // hidden unless a receipt is open

  // Runs the repair (device/session.h: RepairOpenDocument), then hides
  // RepairBtn unless the device still reports a general error
  // (DatecsFlags[2]). The dialog stays open.
  void RepairBtnClick();
  // Fonts, memo colours, captions and whether RepairBtn shows (exactly when
  // OpenDocumentLevel > 0); run before every showing.
  void SetupCaptions();
};

// nullptr until CreateFPStateDlg.
extern TFPStateDlg* FPStateDlg;

// Creates FPStateDlg when it does not exist yet; it is never freed.
void CreateFPStateDlg();
// SetupCaptions, then shows the dialog modally (created first when needed).
void ShowFPStateDlg();
// Fills the two memos with the texts of the current status: of PrinterFamily
// (CurrentStatusTexts), or of the family given (status_texts_of).
void UpdateStatusTexts(ui::Memo& eMemo, ui::Memo& sMemo);
void UpdateStatusTexts(ui::Memo& eMemo, ui::Memo& sMemo, const Family& family);
// While FPStateDlg exists: UpdateStatusTexts of its memos for family.
void refresh_status_dialog(const Family& family);

}  // namespace orvel::device
