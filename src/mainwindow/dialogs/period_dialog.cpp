/*
 * Asks for a period of two dates and lets only a valid one be accepted. PeriodRefusal is the
 * single judge: its text is shown in ReasonLabel, and OkBtn is enabled only while that text is
 * empty. Typing and the two period buttons all lead to ShowPeriodState, so label and button stay
 * in step. PeriodDialog fills the form, shows it, and on OK hands the dates back in a uniform
 * spelling.
 */
#include "mainwindow/dialogs/period_dialog.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "data/dates.h"
#include "data/strings.h"
#include "mainwindow/hooks.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::mainwindow {

namespace {

constexpr int kMaxDateLength = 10;
constexpr int32_t kLastYear = 9999;
// Chooses between today and this month in the call of PeriodBoundaryStr.
constexpr int kBoundaryToday = 1;
constexpr int kBoundaryMonth = 2;

// A labelled date edit: the label ends 3 pixels left of the edit.
void MakeDateField(ui::Form* form, int top, ui::Label*& label, ui::Edit*& edit) {
  label = new ui::Label(form);
  label->SetBounds(15, top + 3, 230, 20);
  edit = new ui::Edit(form);
  edit->SetBounds(248, top, 113, 24);
  edit->MaxLength = kMaxDateLength;
  for (ui::Control* c : {static_cast<ui::Control*>(label), static_cast<ui::Control*>(edit)}) {
    c->Font.Name = "Courier New";
    c->Font.Bold = true;
    c->Font.Size = DialogFontSize;
  }
}

ui::Button* MakeButton(ui::Form* form, int left, int top, int width) {
  auto* button = new ui::Button(form);
  button->SetBounds(left, top, width, 33);
  return button;
}

}  // namespace

// Stricter than IsValidDateStr alone: the text must be exactly three groups of digits with two
// dots between them, so signs, inner blanks and a fourth group are turned away first.
bool IsPeriodDate(const std::string& text) {
  const std::string t = data::TrimStr(text);
  if (std::count(t.begin(), t.end(), '.') != 2) return false;
  for (int i = 1; i <= 3; ++i) {
    const std::string part = data::NthField(t, i, '.');
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  if (!data::IsValidDateStr(t)) return false;
  int32_t day = 0, month = 0, year = 0;
  data::ParseDateDMY(t, day, month, year);
  // A year of more than four digits would not fit the dd.mm.yyyy form that NormalisedPeriodDate
  // writes.
  return year <= kLastYear;
}

bool IsValidPeriod(const std::string& date1, const std::string& date2) { return PeriodRefusal(date1, date2).empty(); }

std::string PeriodRefusal(const std::string& date1, const std::string& date2) {
  const std::string d1 = data::CutStr(date1);
  const std::string d2 = data::CutStr(date2);
  // The dates are checked in order and the first failure is returned, so with both fields empty
  // the message asks for От Дата. Each name travels with its date to end up in the message.
  for (const auto& [date, name] : {std::pair{&d1, "От Дата"_cp}, std::pair{&d2, "До Дата"_cp}}) {
    const std::string shown = data::TrimStr(*date);
    if (shown.empty()) return "Въведете "_cp + name;
    if (!IsPeriodDate(*date)) return "Невалидна "_cp + name + ": " + shown;
  }
  // Reached only when both dates are valid. They are compared in sortable form, because as typed
  // the day would come first and 02.01.2025 would sort before 31.12.2024. Equal dates pass, so a
  // period may be a single day.
  if (data::DateToSortable(d2) < data::DateToSortable(d1)) return "До Дата е преди От Дата"_cp;
  return {};
}

std::string NormalisedPeriodDate(const std::string& text) {
  const std::string t = data::CutStr(text);
  // A text that is no date goes back uncorrected, so nothing is parsed from it.
  if (!IsPeriodDate(t)) return t;
  int32_t day = 0, month = 0, year = 0;
  data::ParseDateDMY(t, day, month, year);
  // For example 1.2.2024 becomes 01.02.2024.
  return data::IntToStrZeroPad(day, 2) + "." + data::IntToStrZeroPad(month, 2) + "." + data::IntToStrZeroPad(year, 4);
}

TRepSDlg::TRepSDlg() {
  Name = "RepSDlg";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 582, 171);
  Font.Name = "MS Sans Serif";
  Font.Size = DialogFontSize;

  HeadLabel = new ui::Label(this);
  HeadLabel->SetBounds(16, 8, 400, 22);
  HeadLabel->Font.Name = "Courier New";
  HeadLabel->Font.Bold = true;
  CancelBtn = MakeButton(this, 80, 128, 169);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  OkBtn = MakeButton(this, 8, 128, 65);
  OkBtn->Default = true;
  OkBtn->ModalResult = ui::mrOk;
  // Stays disabled until ShowPeriodState has judged the dates, which SetUpRepDialog does last.
  OkBtn->Enabled = false;
  MakeDateField(this, 48, LE_Date1Label, LE_Date1);
  MakeDateField(this, 80, LE_Date2Label, LE_Date2);
  TodayBtn = MakeButton(this, 376, 40, 113);
  MonthBtn = MakeButton(this, 376, 80, 113);
  // Between the dates and the buttons, left of MonthBtn.
  ReasonLabel = new ui::Label(this);
  ReasonLabel->SetBounds(16, 106, 355, 20);
  ReasonLabel->Font.Name = "Courier New";
  ReasonLabel->Font.Bold = true;
  ReasonLabel->Font.Size = DialogFontSize;
  ReasonLabel->Font.Color = ui::clRed;

  // Either date can make the period valid or invalid, so both fields share one handler, which
  // judges the pair.
  LE_Date1->OnChange = [this](ui::Component* sender) { LE_Date1Change(sender); };
  LE_Date2->OnChange = [this](ui::Component* sender) { LE_Date1Change(sender); };
  TodayBtn->OnClick = [this](ui::Component* sender) { TodayBtnClick(sender); };
  MonthBtn->OnClick = [this](ui::Component* sender) { TodayBtnClick(sender); };
  // The dialog opens on the first date, not on the first button ("Отказ"): Enter
  // then goes to the default button and accepts the dates shown.
  OnShow = [this](ui::Component*) { LE_Date1->SetFocus(); };
}

void TRepSDlg::LE_Date1Change(ui::Component* sender) {
  if (sender != LE_Date1 && sender != LE_Date2) return;
  ShowPeriodState();
}

// The button's state is derived from the label's text, so whenever OK is disabled after this call,
// the reason is on the form.
void TRepSDlg::ShowPeriodState() {
  ReasonLabel->Caption = PeriodRefusal(LE_Date1->Text(), LE_Date2->Text());
  OkBtn->Enabled = ReasonLabel->Caption.empty();
}

void TRepSDlg::TodayBtnClick(ui::Component* sender) {
  // The local date: the first hours after midnight are already today.
  const platform::SYSTEMTIME now = platform::GetLocalTime();
  std::string from, to;
  // Any sender other than MonthBtn means today.
  data::PeriodBoundaryStr(now, from, to, sender == MonthBtn ? kBoundaryMonth : kBoundaryToday);
  // Goes through the full set-up, which replaces both dates and then judges them again.
  SetUpRepDialog(*this, from, to);
}

void SetUpRepDialog(TRepSDlg& form, const std::string& date1, const std::string& date2) {
  form.HeadLabel->Font.Size = NormalFontSize;
  form.CancelBtn->Font.Size = SmallFontSize;
  form.OkBtn->Font.Size = SmallFontSize;
  form.Caption = "Период"_cp;
  form.HeadLabel->Caption = "Въведете период"_cp;
  form.LE_Date1Label->Caption = "От Дата (дд.мм.гггг) : "_cp;
  form.LE_Date2Label->Caption = "До Дата (дд.мм.гггг) : "_cp;
  form.TodayBtn->Caption = "Днес"_cp;
  form.MonthBtn->Caption = "Този Месец"_cp;
  form.OkBtn->Caption = "Да"_cp;
  form.CancelBtn->Caption = "Отказ"_cp;
  // Set quietly, so that no handler judges the new first date against the old second one. The
  // state is therefore refreshed by hand once both are in place.
  form.LE_Date1->SetTextQuietly(date1);
  form.LE_Date2->SetTextQuietly(date2);
  form.ShowPeriodState();
}

bool ValidateRepDialog(const TRepSDlg& form) { return IsValidPeriod(form.LE_Date1->Text(), form.LE_Date2->Text()); }

// Rewrites both dates with leading zeros, so callers get one spelling however the date was typed.
void ReadRepDialog(const TRepSDlg& form, std::string& date1, std::string& date2) {
  date1 = NormalisedPeriodDate(form.LE_Date1->Text());
  date2 = NormalisedPeriodDate(form.LE_Date2->Text());
}

bool PeriodDialog(std::string& date1, std::string& date2) {
  RunDialogHook();
  auto dialog = std::make_unique<TRepSDlg>();
  SetUpRepDialog(*dialog, date1, date2);
  const bool ok = dialog->ShowModal() == ui::mrOk;
  // The caller's dates change only here, so closing in any other way leaves them as passed in. The
  // fields have to be read before the dialog is destroyed.
  if (ok) ReadRepDialog(*dialog, date1, date2);
  dialog.reset();
  // The hook runs a second time after either outcome, once the dialog is gone.
  RunDialogHook();
  return ok;
}

}  // namespace orvel::mainwindow
