/*
 * Builds and runs the modal report menu, and prints the fiscal device's reports while the menu is
 * still open. ShowMenuSellDlg resets the result globals, creates the dialog, fills it from
 * ReportPeriod and data::ReceiptDaysBack, and copies the dates and the payment kind back once it
 * closes. A click on a report or day button goes through ReportZeroBtnClick, which either changes
 * the dates, or sets ReportCode and, for the device buttons, first talks to the device. Date edits
 * go through UpdateRegisterButtons, so a register report can be chosen only for a valid period.
 * Device work follows a fixed order: initfp, the report, generalerror, donefp, and only then the
 * clearing of DatecsFlags.
 */
#include "admin/operator_report_menu.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "admin/report_state.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "device/device_flags.h"
#include "device/operations.h"
#include "device/status_dialog.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/dialogs/period_dialog.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/pick_list_controls.h"

namespace orvel::admin {

int32_t ReportCode = 0;
int32_t CommandLineTD = 0;
bool DeviceReportFailed = false;

namespace {

// Exactly the length of dd.mm.yyyy, the form Dmy produces.
constexpr int kDateLength = 10;
constexpr int kDaysLength = 10;
// The text fields of the period record hold at most this much.
constexpr std::size_t kPeriodTextLength = 255;
// The version whose menu has no invoices.
const std::string kVersionWithoutInvoices = "8.3";

// Texts are Windows-1251, one byte per character, so cutting at a byte count cannot split a
// letter.
std::string Cut(const std::string& text) { return text.substr(0, kPeriodTextLength); }

// The caption comes in as UTF-8 and is stored as Windows-1251. Size 12 stays in force for the
// buttons that SetupMenuFonts does not list.
ui::Button* MakeButton(ui::Control* parent, int left, int top, int width, int height, const char* caption) {
  auto* b = new ui::Button(parent);
  b->SetBounds(left, top, width, height);
  b->Caption = platform::utf8_to_cp1251(caption);
  b->Font.Bold = true;
  b->Font.Size = 12;
  return b;
}

ui::Label* MakeLabel(ui::Control* parent, int left, int top, int width, int height) {
  auto* l = new ui::Label(parent);
  l->SetBounds(left, top, width, height);
  l->Font.Bold = true;
  return l;
}

ui::Edit* MakeEdit(ui::Control* parent, int left, int top, int width, int height, int maxLength) {
  auto* e = new ui::Edit(parent);
  e->SetBounds(left, top, width, height);
  e->MaxLength = maxLength;
  e->Font.Bold = true;
  return e;
}

// d.m.y as numbers; false when the text is no date of a month.
bool DateNumbers(const std::string& text, int32_t& day, int32_t& month, int32_t& year) {
  // The check comes before the parse, so on false the three outputs keep the caller's values.
  // Callers therefore start them at 0 or return at once.
  if (!mainwindow::IsPeriodDate(text)) return false;
  data::ParseDateDMY(data::TrimStr(text), day, month, year);
  return true;
}

// Pads with zeros to a fixed width: 5, 3, 2024 gives "05.03.2024".
std::string Dmy(int32_t day, int32_t month, int32_t year) {
  return data::IntToStrZeroPad(day, 2) + "." + data::IntToStrZeroPad(month, 2) + "." + data::IntToStrZeroPad(year, 4);
}

// A date the device's period report takes: a date of a month with a year
// after 1899.
bool DevicePeriodDate(const std::string& text) {
  int32_t day = 0, month = 0, year = 0;
  return DateNumbers(text, day, month, year) && year > 1899;
}

// The date as the device's period report takes it: day, month and the year
// modulo 100, two digits each (05.03.2024: 050324).
std::string DateForDevice(const std::string& text) {
  // The result of DateNumbers is ignored, so call this only with a text DevicePeriodDate has
  // accepted; otherwise the numbers stay 0 and the text names no real day.
  int32_t day = 0, month = 0, year = 0;
  DateNumbers(text, day, month, year);
  return data::IntToStrZeroPad(day, 2) + data::IntToStrZeroPad(month, 2) + data::IntToStrZeroPad(year % 100, 2);
}

// The number a text begins with; 0 when it begins with no digit.
int32_t LeadingNumber(const std::string& text) {
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The cap is applied after each digit, so a long run of digits stays at INT32_MAX instead of
    // overflowing; the 64-bit product always has room for one more digit. "12ab" gives 12.
    n = std::min<int64_t>(n * 10 + (c - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(n);
}

// Picks the first item equal to the text. When none matches, the selection stays as it was.
void SelectItem(ui::ComboBox& combo, const std::string& text) {
  for (int i = 0; i < combo.Items.Count(); ++i)
    if (combo.Items[i] == text) {
      combo.ItemIndex = i;
      return;
    }
}

}  // namespace

// ---- GroupBox ----

GroupBox::GroupBox(ui::Control* parent) : ui::Panel(parent) { BevelOuter = ui::TBevelCut::bvNone; }

void GroupBox::paint(ui::TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.FillRect({0, 0, Width, Height});
  canvas.Font = Font;
  // The frame starts half a text height down, so that the caption sits across its top line: a 16
  // pixel caption puts the line at y = 8. Without a caption the frame starts at 0.
  const int text_h = Caption.empty() ? 0 : canvas.TextHeight(Caption);
  const int top = text_h / 2;
  // An etched frame: a shadow line and a light line beside it.
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.Pen.Color = ui::clGray;
  canvas.Rectangle(0, top, Width - 1, Height - 1);
  canvas.Pen.Color = ui::clWhite;
  canvas.Rectangle(1, top + 1, Width, Height);
  if (Caption.empty()) return;
  // The caption is drawn last and with a solid brush, so that its background and the added spaces
  // blank out the frame line behind it.
  canvas.Brush.Color = Color;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.TextOut(8, 0, " " + Caption + " ");
}

// ---- UpDown ----

UpDown::UpDown(ui::Control* parent) : ui::Control(parent) {
  TabStop = false;
  OnMouseDown = [this](ui::Component*, ui::TMouseButton button, ui::TShiftState, int, int y) {
    // Clicks are dropped when the control or a parent is disabled, and also before a handler is
    // set, since calling an empty std::function would throw.
    if (button != ui::TMouseButton::mbLeft || !enabled_in_tree() || !OnChangingEx) return;
    OnChangingEx(this, y < Height / 2 ? +1 : -1);
    Invalidate();
  };
}

void UpDown::paint(ui::TCanvas& canvas) {
  const int half = Height / 2;
  canvas.Brush.Color = Color;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Pen.Color = ui::clGray;
  canvas.Rectangle(0, 0, Width, half);
  canvas.Rectangle(0, half, Width, Height);
  // A small triangle in each half, pointing up and down.
  canvas.Pen.Color = enabled_in_tree() ? ui::clBlack : ui::clGray;
  const int cx = Width / 2;
  for (int row = 0; row < 4; ++row) {
    // Row 0 is the tip and each further row is two pixels wider. The upper triangle grows
    // downwards and the lower one upwards: with a height of 28 the rows lie at y = 5 to 8 and y =
    // 22 down to 19.
    const int up_y = half / 2 - 2 + row;
    canvas.MoveTo(cx - row, up_y);
    canvas.LineTo(cx + row + 1, up_y);
    const int down_y = half + (Height - half) / 2 + 1 - row;
    canvas.MoveTo(cx - row, down_y);
    canvas.LineTo(cx + row + 1, down_y);
  }
}

// ---- TMenuSellDlg ----

TMenuSellDlg::TMenuSellDlg() {
  Name = "MenuSellDlg";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  Font.Name = "MS Sans Serif";
  Font.Size = 8;
  SetBounds(0, 0, 566, 476);

  HeadLabel = MakeLabel(this, 16, 4, 530, 26);
  FReportBox = new GroupBox(this);
  FReportBox->SetBounds(16, 32, 545, 313);
  FReportBox->Font.Bold = true;
  ui::Control* box = FReportBox;
  OperLabel = MakeLabel(box, 16, 30, 124, 22);
  PaymentLabel = MakeLabel(box, 240, 30, 168, 22);
  PaymentLabel->Font.Size = 12;
  FReportShort = MakeButton(box, 16, 144, 160, 34, "Бонове");
  FRepF1 = MakeButton(box, 16, 184, 338, 34, "Суми по вид плащание");
  LEDat1Label = MakeLabel(box, 16, 68, 80, 22);
  LEDat1 = MakeEdit(box, 96, 64, 112, 28, kDateLength);
  LEDat2Label = MakeLabel(box, 240, 68, 80, 22);
  LEDat2 = MakeEdit(box, 320, 64, 112, 28, kDateLength);
  PAYCombo = new ui::ComboBox(box);
  PAYCombo->SetBounds(410, 26, 120, 28);
  PAYCombo->Font.Bold = true;
  OperCombo = new ui::ComboBox(box);
  OperCombo->SetBounds(142, 26, 80, 28);
  OperCombo->Font.Bold = true;
  DayBtn = MakeButton(box, 16, 102, 100, 32, "Днес");
  MonthBtn = MakeButton(box, 124, 102, 100, 32, "Месец");
  UpDown1 = new UpDown(box);
  UpDown1->SetBounds(208, 64, 18, 28);
  UpDown2 = new UpDown(box);
  UpDown2->SetBounds(432, 64, 18, 28);
  FRepStorno = MakeButton(box, 184, 144, 170, 34, "Сторнирани");
  FRepAnul = MakeButton(box, 362, 144, 168, 34, "Анулирани");
  Panel1 = new ui::Panel(box);
  Panel1->SetBounds(16, 224, 514, 80);
  Panel1->BevelOuter = ui::TBevelCut::bvLowered;
  // Positions from here to ByCodeBtn are relative to Panel1, not to the group box.
  FRepStock = MakeButton(Panel1, 6, 4, 502, 34, "продадени позиции");
  ByNameBtn = MakeButton(Panel1, 6, 42, 110, 34, "По име");
  ByQuanBtn = MakeButton(Panel1, 120, 42, 160, 34, "По количество");
  BySumBtn = MakeButton(Panel1, 284, 42, 110, 34, "По сума");
  ByCodeBtn = MakeButton(Panel1, 398, 42, 110, 34, "По код");
  FReportInv = MakeButton(box, 362, 184, 168, 34, "Фактури");
  LEChecksLabel = MakeLabel(box, 232, 110, 248, 20);
  LEChecksLabel->Alignment = ui::TAlignment::taRightJustify;
  LEChecks = MakeEdit(box, 484, 106, 46, 24, kDaysLength);
  PReportBox = new GroupBox(this);
  PReportBox->SetBounds(16, 352, 545, 73);
  PReportBox->Font.Bold = true;
  ReportZeroBtn = MakeButton(PReportBox, 16, 26, 160, 36, "Приключване");
  ReportMonthBtn = MakeButton(PReportBox, 184, 26, 170, 36, "За периода");
  ReportDocBtn = MakeButton(PReportBox, 362, 26, 168, 36, "По департамент");
  CancelBtn = MakeButton(this, 16, 432, 169, 33, "Изход");
  CancelBtn->Default = true;
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  DaysReasonLabel = MakeLabel(this, 196, 440, 360, 22);
  DaysReasonLabel->Font.Size = 12;
  DaysReasonLabel->Font.Color = ui::clRed;

  // This list is the path of the number keys and differs from the order of creation. Controls that
  // are not buttons are never focused by those keys, but they are kept so that a search can start
  // from a focused field. A button left out here would get neither a place on the path nor the key
  // handler attached below.
  order_ = {HeadLabel,  FReportBox, OperLabel, PaymentLabel, FReportShort,  FRepF1,       LEDat1,
            LEDat2,     PAYCombo,   OperCombo, DayBtn,       MonthBtn,      UpDown1,      UpDown2,
            FRepStorno, FRepAnul,   Panel1,    FRepStock,    ByNameBtn,     ByQuanBtn,    BySumBtn,
            ByCodeBtn,  FReportInv, LEChecks,  PReportBox,   ReportZeroBtn, ReportMonthBtn, ReportDocBtn,
            CancelBtn};

  // Every report button closes the menu with OK after its click; the day
  // buttons leave it open.
  for (ui::Button* b : {FReportShort, FRepF1, FRepStorno, FRepAnul, FRepStock, ByNameBtn, ByQuanBtn, BySumBtn,
                        ByCodeBtn, FReportInv, ReportZeroBtn, ReportMonthBtn, ReportDocBtn})
    b->ModalResult = ui::mrOk;
  // The day buttons share the click handler but get no ModalResult, which is why this list is
  // longer than the one above.
  for (ui::Button* b : {FReportShort, FRepF1, FRepStorno, FRepAnul, FRepStock, ByNameBtn, ByQuanBtn, BySumBtn,
                        ByCodeBtn, FReportInv, ReportZeroBtn, ReportMonthBtn, ReportDocBtn, DayBtn, MonthBtn})
    b->OnClick = [this](ui::Component* sender) { ReportZeroBtnClick(sender); };
  // The number keys act where the focus is on a button (or on nothing); the
  // fields keep the digits typed into them.
  OnKeyPress = [this](ui::Component*, char& key) { FormKeyPress(key); };
  for (ui::Control* c : order_)
    if (auto* b = dynamic_cast<ui::Button*>(c)) b->OnKeyPress = [this](ui::Component*, char& key) { FormKeyPress(key); };
  UpDown1->OnChangingEx = [this](ui::Component* sender, int direction) { UpDown1ChangingEx(sender, direction); };
  UpDown2->OnChangingEx = [this](ui::Component* sender, int direction) { UpDown1ChangingEx(sender, direction); };
  LEChecks->OnChange = [this](ui::Component*) { LEChecksChange(); };
  LEDat1->OnChange = [this](ui::Component*) { UpdateRegisterButtons(); };
  LEDat2->OnChange = [this](ui::Component*) { UpdateRegisterButtons(); };
  OnShow = [this](ui::Component*) {
    // The button cannot take the focus when the register group is hidden (CommandLineTD) or when
    // the dates make no period, hence the check.
    if (FReportShort->CanFocus()) FReportShort->SetFocus();
  };
}

ui::Button* TMenuSellDlg::NeighbourButton(bool forward) const {
  const int n = static_cast<int>(order_.size());
  const auto it = std::find(order_.begin(), order_.end(), ActiveControl());
  // With the focus outside the list, the start is chosen so that the first step lands on an end:
  // forward on index 0, backward on the last entry, CancelBtn.
  const int start = it == order_.end() ? (forward ? n - 1 : 0) : static_cast<int>(it - order_.begin());
  // Stops one short of a full round, so the starting control itself is never returned.
  for (int step = 1; step < n; ++step) {
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder. With 29 controls, 5 steps back from index 2 give -3, then 26.
    const int i = ((start + (forward ? step : -step)) % n + n) % n;
    auto* b = dynamic_cast<ui::Button*>(order_[static_cast<std::size_t>(i)]);
    if (b && b->Showing() && b->CanFocus()) return b;
  }
  return nullptr;
}

void TMenuSellDlg::FormKeyPress(char& key) {
  switch (key) {
    // Closes without a button click, so ReportCode keeps the 0 set by ShowMenuSellDlg and the
    // caller sees no report chosen.
    case '*': ModalResult = ui::mrCancel; break;
    case '2':
    case '6':
    case '4':
    case '8':
      // With no other button to go to, the focus stays where it is.
      if (ui::Button* b = NeighbourButton(key == '2' || key == '6')) b->SetFocus();
      break;
    default: break;
  }
}

// One handler for all these buttons, told apart by sender. The steps below run in order and a
// sender that matches none of a step's buttons passes through it, so DayBtn and MonthBtn leave
// ReportCode unchanged.
void TMenuSellDlg::ReportZeroBtnClick(ui::Component* sender) {
  // Clears what an earlier device call left behind, so that the error check after a report speaks
  // of this click.
  device::DeviceStatusBytes.fill(0);
  device::DatecsFlags.fill(0);

  if (sender == DayBtn || sender == MonthBtn) {
    const platform::SYSTEMTIME now = platform::GetLocalTime();
    // MonthBtn takes the whole calendar month, including days still to come: on 10.02.2024 the
    // period is 01.02.2024 to 29.02.2024. DayBtn uses today for both ends.
    const int32_t last_day = data::MonthLength(now.wYear, now.wMonth);
    const bool month = sender == MonthBtn;
    SetReportPeriod(Dmy(month ? 1 : now.wDay, now.wMonth, now.wYear),
                    Dmy(month ? last_day : now.wDay, now.wMonth, now.wYear));
    // The dates are shown again; the payment kind chosen stays.
    LEDat1->SetText(ReportPeriod.FromDate);
    LEDat2->SetText(ReportPeriod.ToDate);
  }

  struct Code {
    ui::Button* button;
    int32_t code;
  };
  const Code codes[] = {{FReportShort, kMenuReceipts},   {FRepStock, kMenuSoldPositions}, {FRepStorno, kMenuStorno},
                        {FRepAnul, kMenuAnnulled},       {ByNameBtn, kMenuGoodsByName},   {ByQuanBtn, kMenuGoodsByQuantity},
                        {BySumBtn, kMenuGoodsBySum},     {ByCodeBtn, kMenuGoodsByCode},   {FRepF1, kMenuPaymentSums},
                        {FReportInv, kMenuInvoices}};
  // The three device buttons are not in the table; they get their codes below, after the device
  // has answered.
  for (const Code& c : codes)
    if (sender == c.button) ReportCode = c.code;

  // The device's answer is taken before its flags are cleared, so that a
  // report the device did not make is never taken for one it made.
  DeviceReportFailed = false;
  if (sender == ReportZeroBtn) {
    DeviceReportFailed = !RunDeviceReport("");
    ReportCode = kMenuDailyClosure;
  } else if (sender == ReportDocBtn) {
    DeviceReportFailed = !RunDeviceReport("9");
    ReportCode = kMenuDevicePeriod;
  } else if (sender == ReportMonthBtn) {
    // The dates are read from the fields and not from ReportPeriod, which takes typed dates only
    // after the menu closes.
    const std::string from = LEDat1->Text(), to = LEDat2->Text();
    const bool from_ok = DevicePeriodDate(from), to_ok = DevicePeriodDate(to);
    // A period that ends before it begins is refused like a wrong date.
    const bool ordered = !from_ok || !to_ok || mainwindow::IsValidPeriod(from, to);
    // The device is opened only for an accepted period. From 05.03.2024 to 04.03.2024 both dates
    // are valid but not ordered, so no report is sent and the message names the second date.
    if (from_ok && to_ok && ordered) {
      device::initfp();
      device::sumsbyperiod(DateForDevice(from), DateForDevice(to));
      // The error must be read before donefp and before the flags are cleared; afterwards the
      // failure could no longer be told.
      DeviceReportFailed = device::generalerror();
      device::donefp();
    } else {
      if (!from_ok) ui::ShowMessage("Невалидна дата "_cp + from);
      if (!to_ok || !ordered) ui::ShowMessage("Невалидна дата "_cp + to);
    }
    device::DatecsFlags.fill(0);
    ReportCode = kMenuDevicePeriod;
  }

  // Only a button that spoke to the device can have met an error: the
  // TREMOL flags are not cleared above and may still tell of an earlier one.
  if (CommandLineTD == 0 && DeviceReportFailed) device::ShowFPStateDlg();
}

void TMenuSellDlg::UpDown1ChangingEx(ui::Component* sender, int direction) {
  UpDown* updown = sender == UpDown2 ? UpDown2 : UpDown1;
  ui::Edit* edit = sender == UpDown2 ? LEDat2 : LEDat1;
  int32_t day = 0, month = 0, year = 0;
  // A text that is no date is left as typed, and the arrows do nothing.
  if (!DateNumbers(edit->Text(), day, month, year)) return;
  // The day stops at the ends of its month and never rolls over: up from 31.03.2024 stays
  // 31.03.2024, and down from 01.03.2024 stays 01.03.2024.
  day = std::clamp<int32_t>(day + (direction > 0 ? 1 : -1), 1, data::MonthLength(year, month));
  edit->SetText(Dmy(day, month, year));
  // The position follows the day, so that it never leaves its range.
  updown->Position = std::clamp<int>(day, updown->Min, updown->Max);
}

void TMenuSellDlg::LEChecksChange() {
  const int32_t days = LeadingNumber(LEChecks->Text());
  // The limit itself is accepted. On a refusal data::ReceiptDaysBack is not touched, so the field
  // can be set back from it.
  if (days > data::kMaxReceiptDaysBack) {
    LEChecks->SetTextQuietly(data::IntToStrS(data::ReceiptDaysBack));
    DaysReasonLabel->Caption = "Бонове отпреди най-много "_cp + data::IntToStrS(data::kMaxReceiptDaysBack) + " дни"_cp;
    return;
  }
  // Takes effect as the text changes, not when the menu closes, so leaving through CancelBtn does
  // not undo it.
  data::ReceiptDaysBack = days;
  DaysReasonLabel->Caption.clear();
}

// The device's period button is not among these: it stays enabled and its dates are checked on the
// click instead.
void TMenuSellDlg::UpdateRegisterButtons() {
  const bool period = mainwindow::IsValidPeriod(LEDat1->Text(), LEDat2->Text());
  for (ui::Button* b : {FReportShort, FRepF1, FRepStorno, FRepAnul, FRepStock, ByNameBtn, ByQuanBtn, BySumBtn,
                        ByCodeBtn, FReportInv})
    b->Enabled = period;
}

// Controls not listed here, such as FRepStorno, FRepAnul and the goods buttons, keep the size
// their constructor code gave them.
void SetupMenuFonts(TMenuSellDlg& dlg) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{
           dlg.HeadLabel, dlg.ReportZeroBtn, dlg.CancelBtn, dlg.FReportBox, dlg.PReportBox, dlg.FReportShort,
           dlg.FRepF1, dlg.LEDat1, dlg.LEDat2, dlg.LEDat1Label, dlg.LEDat2Label, dlg.PAYCombo, dlg.OperCombo,
           dlg.OperLabel})
    c->Font.Size = NormalFontSize;
  dlg.OperCombo->Enabled = false;
}

void SetupMenuCaptions(TMenuSellDlg& dlg) {
  dlg.Caption = "Отчети за оператор"_cp;
  dlg.HeadLabel->Caption = "Отчети и приключване"_cp;
  dlg.FReportBox->Caption = "От регистъра"_cp;
  dlg.PReportBox->Caption = "От принтера"_cp;
  dlg.FReportShort->Caption = "Бонове"_cp;
  dlg.FRepStock->Caption = "продадени позиции"_cp;
  dlg.FRepF1->Caption = "Суми по вид плащание"_cp;
  dlg.OperLabel->Caption = "За оператор:"_cp;
  dlg.OperCombo->Items.Clear();
  // The code is shown with four digits, so operator 7 appears as "0007".
  dlg.OperCombo->Items.Add(data::IntToStrZeroPad(data::CurrentDocument.OperatorCode, 4));
  dlg.OperCombo->ItemIndex = 0;
  dlg.ReportZeroBtn->Caption = "Приключване"_cp;
  dlg.ReportMonthBtn->Caption = "За периода"_cp;
  dlg.ReportDocBtn->Caption = "По департамент"_cp;
  dlg.CancelBtn->Caption = "Изход"_cp;
  dlg.LEDat1Label->Caption = "от дата"_cp;
  dlg.LEDat2Label->Caption = "до дата"_cp;
  dlg.PaymentLabel->Caption = "По вид плащане:"_cp;

  // Only the first date is tested, so a period kept from an earlier showing of the menu is offered
  // again instead of today.
  if (ReportPeriod.FromDate.empty()) {
    SetPeriodToday(1);
    SetReportPeriod("", "");
  }
  dlg.LEDat1->SetTextQuietly(ReportPeriod.FromDate);
  dlg.LEDat2->SetTextQuietly(ReportPeriod.ToDate);
  // Must run before the invoice button is handled below, because that step only narrows the
  // Enabled state set here.
  dlg.UpdateRegisterButtons();

  // Every kind of payment the registers hold; the menu starts with all of
  // them ("ВСИЧКИ"), since no register row carries the combined kind's code.
  std::string current = ReportPeriod.PaymentFilter;
  // The filter is passed through a local copy and ReportPeriod.PaymentFilter is not written here;
  // it takes the combo's text when the menu closes.
  ui::fill_combo(*dlg.PAYCombo, data::FillPaymentKindCombo(current));
  SelectItem(*dlg.PAYCombo, "ВСИЧКИ"_cp);

  const bool invoices = mainwindow::ProgramVersion != kVersionWithoutInvoices;
  // Keeps the button disabled for a bad period even where invoices exist, since both conditions
  // must hold.
  dlg.FReportInv->Enabled = dlg.FReportInv->Enabled && invoices;
  dlg.FReportInv->Visible = invoices;
  dlg.LEChecksLabel->Caption = "Показвай бонове отпреди колко дни: "_cp;
  dlg.LEChecks->SetTextQuietly(data::IntToStrS(data::ReceiptDaysBack));
}

int32_t ShowMenuSellDlg() {
  // Both results are cleared first, so a menu closed without a report button returns 0 and no
  // earlier failure is carried over.
  ReportCode = 0;
  DeviceReportFailed = false;
  auto dlg = std::make_unique<TMenuSellDlg>();
  SetupMenuFonts(*dlg);
  SetupMenuCaptions(*dlg);
  // Hiding the group also takes its buttons off the number keys' path, because NeighbourButton
  // skips buttons that are not showing.
  if (CommandLineTD != 0) dlg->FReportBox->Visible = false;
  // Device reports are printed inside this call, from the click handler; when it returns,
  // DeviceReportFailed is already settled.
  dlg->ShowModal();
  // Whatever closed the menu, the report period is what it showed.
  ReportPeriod.FromDate = mainwindow::NormalisedPeriodDate(Cut(dlg->LEDat1->Text()));
  ReportPeriod.ToDate = mainwindow::NormalisedPeriodDate(Cut(dlg->LEDat2->Text()));
  SetReportPeriod("", "");
  // The fields have to be read before the dialog is destroyed on the next line.
  ReportPeriod.PaymentFilter = Cut(dlg->PAYCombo->Text());
  dlg.reset();
  // ShowRegisterReportMenu shows the menu again after each report and ends on 0, so a code for a
  // new button must not be 0.
  return ReportCode;
}

bool RunDeviceReport(const std::string& option) {
  // An unknown option counts as success, since nothing was sent that could fail.
  if (!option.empty() && option != "9") return true;
  device::initfp();
  std::string text = option;
  device::dailyreport('0', 1, text);
  // Saved in a local because the lines below close the bracket and wipe the flags; the caller has
  // only the returned value to go by.
  const bool failed = device::generalerror();
  device::donefp();
  device::DatecsFlags.fill(0);
  return !failed;
}

}  // namespace orvel::admin
