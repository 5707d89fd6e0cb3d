#include "device/status_dialog.h"

#include <gtest/gtest.h>

#include "data/settings.h"
#include "device/device_flags.h"
#include "device/session.h"
#include "device/status.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::device {
namespace {

namespace headless = platform::ui::headless;

TEST(StatusDialog, LayoutAndCaptions) {
  CreateFPStateDlg();
  TFPStateDlg* first = FPStateDlg;
  CreateFPStateDlg();
  EXPECT_EQ(FPStateDlg, first);  // created once
  TFPStateDlg& dlg = *FPStateDlg;
  EXPECT_EQ(dlg.ClientWidth(), 630);
  EXPECT_EQ(dlg.ClientHeight(), 221);
  EXPECT_EQ(dlg.BorderStyle, ui::TFormBorderStyle::bsDialog);
  EXPECT_TRUE(dlg.KeyPreview);
  EXPECT_EQ(dlg.eMemo->BoundsRect(), (ui::TRect{8, 40, 329, 169}));
  EXPECT_EQ(dlg.sMemo->BoundsRect(), (ui::TRect{336, 40, 617, 169}));
  EXPECT_TRUE(dlg.eMemo->ReadOnly);
  EXPECT_EQ(dlg.sMemo->Font.Name, "Courier New");
  EXPECT_EQ(dlg.eMemo->ScrollBars, ui::TScrollStyle::ssBoth);
  EXPECT_EQ(dlg.sMemo->ScrollBars, ui::TScrollStyle::ssBoth);
  EXPECT_TRUE(dlg.OkBtn->Default);
  EXPECT_TRUE(dlg.OkBtn->Cancel);
  EXPECT_FALSE(dlg.RepairBtn->Visible);

  data::PrinterFamily = "DATECS FP-2000";
  dlg.SetupCaptions();
  EXPECT_EQ(dlg.Caption, "Статус на принтера"_cp);
  EXPECT_EQ(dlg.ErrLabel->Caption, "Грешки"_cp);
  EXPECT_EQ(dlg.StatLabel->Caption, "Флагове"_cp);
  EXPECT_EQ(dlg.OkBtn->Caption, "Да"_cp);
  EXPECT_EQ(dlg.RepairBtn->Caption, "&* Затвори Бона"_cp);
  EXPECT_EQ(dlg.ErrLabel->Font.Size, 11);
  EXPECT_EQ(dlg.eMemo->Font.Size, 12);
  EXPECT_EQ(dlg.sMemo->Color, 0xFFE8E0);
  EXPECT_FALSE(dlg.RepairBtn->Visible);
}

TEST(StatusDialog, RepairButtonShowsForAnOpenReceipt) {
  CreateFPStateDlg();
  struct Case {
    const char* family;
    int datecs_flag;
    int tremol_flag;
    bool visible;
  };
  const std::vector<Case> cases = {{"DAISY", 20, -1, true},  {"ELTRADE", 18, -1, true},
                                   {"ELTRADE", 2, -1, false}, {"TREMOL", -1, 23, true},
                                   {"TREMOL", 20, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    clear_device_flags();
    if (c.datecs_flag >= 0) DatecsFlags[static_cast<std::size_t>(c.datecs_flag)] = 1;
    if (c.tremol_flag >= 0) TremolFlags[static_cast<std::size_t>(c.tremol_flag)] = 1;
    data::PrinterFamily = c.family;
    FPStateDlg->SetupCaptions();
    EXPECT_EQ(FPStateDlg->RepairBtn->Visible, c.visible);
  }
}

TEST(StatusDialog, ShownModallyAndClosedWithOk) {
  data::PrinterFamily = "DATECS FP-2000";
  DatecsFlags[kDatecsFiscalOpen] = 1;
  int result = ui::mrNone;
  headless::expect_form("TFPStateDlg", [&](ui::Form& form) {
    auto& dlg = static_cast<TFPStateDlg&>(form);
    EXPECT_EQ(dlg.Caption, "Статус на принтера"_cp);
    EXPECT_TRUE(dlg.RepairBtn->Visible);
    headless::click(*dlg.OkBtn);
    result = dlg.ModalResult;
  });
  ShowFPStateDlg();
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_FALSE(FPStateDlg->Showing());
}

TEST(StatusDialog, RepairClickRunsTheRepairAndKeepsTheDialogOpen) {
  CreateFPStateDlg();
  TFPStateDlg& dlg = *FPStateDlg;
  data::PrinterFamily = "DATECS FP-2000";
  int cancels = 0;
  bool error_after = false;
  DeviceRoutines routines;
  routines.ComCancelFiscalCheck = [&](std::string&) {
    ++cancels;
    DatecsFlags[kDatecsGeneralError] = error_after ? 1 : 0;
  };
  RegisterDeviceRoutines("DATECS FP-2000", routines);
  DatecsFlags[kDatecsFiscalOpen] = 1;
  dlg.RepairBtn->Visible = true;
  dlg.RepairBtnClick();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(dlg.RepairBtn->Visible);
  EXPECT_EQ(dlg.ModalResult, ui::mrNone);

  // The device still reports an error: the button stays for another try.
  error_after = true;
  DatecsFlags[kDatecsFiscalOpen] = 1;
  dlg.RepairBtn->Visible = true;
  dlg.RepairBtnClick();
  EXPECT_EQ(cancels, 2);
  EXPECT_TRUE(dlg.RepairBtn->Visible);

  // No receipt open: nothing is sent, only the button's state changes.
  DatecsFlags = {};
  dlg.RepairBtnClick();
  EXPECT_EQ(cancels, 2);
  EXPECT_FALSE(dlg.RepairBtn->Visible);
}

TEST(StatusDialog, UpdateStatusTextsFillsBothMemos) {
  CreateFPStateDlg();
  data::PrinterFamily = "TREMOL";
  DeviceStatusBytes = {0x08, 0, 0x02, 0, 0, 0, 0};
  FPStateDlg->eMemo->Lines.Add("stale");
  UpdateStatusTexts(*FPStateDlg->eMemo, *FPStateDlg->sMemo);
  EXPECT_EQ(FPStateDlg->eMemo->Lines.Count(), 0);
  EXPECT_EQ(FPStateDlg->sMemo->Lines.items(),
            (std::vector<std::string>{"03 несверен часовник"_cp, "21 отворен фискален бон"_cp}));
}

}  // namespace
}  // namespace orvel::device
