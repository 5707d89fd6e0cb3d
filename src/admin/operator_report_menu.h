// The cashier's report menu "Отчети и приключване": one modal dialog from
// which the operator chooses a report built from the registers ("От
// регистъра": receipts, sold positions, sums by payment kind, storno and
// annulled receipts, invoices, goods sold by name, quantity, sum or code) for
// a period and a payment kind, or a report the fiscal device prints ("От
// принтера": the daily closure, the department report, the report for a
// period). The device reports are printed before the menu closes; the
// register reports are built and shown by the caller (operator_reports.h).
// The menu also sets the report period and its payment kind (ReportPeriod)
// and how many days the receipt lists reach back (data::ReceiptDaysBack).
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace orvel::admin {

namespace ui = platform::ui;

// The codes the menu's buttons give (the register codes are the report
// engine's, admin/report_tables.h).
inline constexpr int32_t kMenuReceipts = 1;
inline constexpr int32_t kMenuStorno = 4;
inline constexpr int32_t kMenuAnnulled = 5;
inline constexpr int32_t kMenuPaymentSums = 11;
inline constexpr int32_t kMenuSoldPositions = 21;
inline constexpr int32_t kMenuGoodsByName = 501;
inline constexpr int32_t kMenuGoodsByQuantity = 502;
inline constexpr int32_t kMenuGoodsBySum = 503;
inline constexpr int32_t kMenuGoodsByCode = 504;
inline constexpr int32_t kMenuInvoices = 601;
inline constexpr int32_t kMenuDailyClosure = 1000;
inline constexpr int32_t kMenuDevicePeriod = 1002;

// The code of the button that closed the menu last; 0 when it was closed
// without one.
extern int32_t ReportCode;
// Whether the device report of the button that closed the menu last failed
// (the device reported an error); false for every other button.
extern bool DeviceReportFailed;
// Not 0: the register group of the menu is hidden (only the device's reports
// are offered). Set by the command line's TD key.
extern int32_t CommandLineTD;

// A frame with its caption at the top left, holding controls.
class GroupBox : public ui::Panel {
 public:
  explicit GroupBox(ui::Control* parent);
  void paint(ui::TCanvas& canvas) override;
};

// Two arrows, one over the other, that move a number up or down. A click on
// the upper half runs OnChangingEx with +1, on the lower half with -1; the
// handler sets Position itself.
class UpDown : public ui::Control {
 public:
  explicit UpDown(ui::Control* parent);
  int Min = 0;
  int Max = 32;
  int Position = 15;
  std::function<void(ui::Component* sender, int direction)> OnChangingEx;
  void paint(ui::TCanvas& canvas) override;
};

class TMenuSellDlg : public ui::Form {
 public:
  TMenuSellDlg();

  // In the order the number keys move the focus through them.
  ui::Label* HeadLabel;
  GroupBox* FReportBox;  // "От регистъра"
  ui::Label* OperLabel;
  ui::Label* PaymentLabel;
  ui::Button* FReportShort;  // "Бонове"
  ui::Button* FRepF1;        // "Суми по вид плащание"
  ui::Label* LEDat1Label;
  ui::Edit* LEDat1;  // at most 10 characters
  ui::Label* LEDat2Label;
  ui::Edit* LEDat2;
  ui::ComboBox* PAYCombo;
  ui::ComboBox* OperCombo;  // the logged-in operator only; disabled
  ui::Button* DayBtn;       // "Днес": does not close the menu
  ui::Button* MonthBtn;     // "Месец": does not close the menu
  UpDown* UpDown1;          // the day of LEDat1
  UpDown* UpDown2;          // the day of LEDat2
  ui::Button* FRepStorno;   // "Сторнирани"
  ui::Button* FRepAnul;     // "Анулирани"
  ui::Panel* Panel1;
  ui::Button* FRepStock;    // "продадени позиции"
  ui::Button* ByNameBtn;    // "По име"
  ui::Button* ByQuanBtn;    // "По количество"
  ui::Button* BySumBtn;     // "По сума"
  ui::Button* ByCodeBtn;    // "По код"
  ui::Button* FReportInv;   // "Фактури"
  ui::Label* LEChecksLabel;
  ui::Edit* LEChecks;       // at most 10 characters
  GroupBox* PReportBox;     // "От принтера"
  ui::Button* ReportZeroBtn;   // the daily closure
  ui::Button* ReportMonthBtn;  // the device's report for the period
  ui::Button* ReportDocBtn;    // the department report
  ui::Button* CancelBtn;       // "Изход": default and cancel button
  ui::Label* DaysReasonLabel;  // beside CancelBtn: why a number of days was refused

  // "*" closes the menu; "2" and "6" move the focus to the next button, "4"
  // and "8" to the previous one. The key is not consumed.
  void FormKeyPress(char& key);
  // Every report button, DayBtn and MonthBtn.
  void ReportZeroBtnClick(ui::Component* sender);
  // Either up-down: the day of its date moves by direction within its month.
  void UpDown1ChangingEx(ui::Component* sender, int direction);
  // data::ReceiptDaysBack := the number LEChecks begins with (0 for none).
  // A number above data::kMaxReceiptDaysBack is refused: the field shows the
  // number in force again and DaysReasonLabel says how many days it takes.
  void LEChecksChange();
  // The register report buttons are enabled exactly when the two dates make
  // a period (both valid, the second not before the first).
  void UpdateRegisterButtons();

  // The controls in their order, for the number keys.
  const std::vector<ui::Control*>& Controls() const { return order_; }

 private:
  // The next (forward) or previous button after the focused control that is
  // showing and can take the focus; nullptr when there is none.
  ui::Button* NeighbourButton(bool forward) const;
  std::vector<ui::Control*> order_;
};

// Fonts of the menu: NormalFontSize for its heading, its main buttons and
// fields; OperCombo disabled.
void SetupMenuFonts(TMenuSellDlg& dlg);
// Captions and values: the two dates of ReportPeriod (today..today when the
// first is empty), the payment kinds with "ВСИЧКИ" chosen, the operator, the
// days the receipt lists reach back; the invoice button only in version 8.4.
void SetupMenuCaptions(TMenuSellDlg& dlg);

// Shows the menu and returns the code of the button that closed it (0 for
// "Изход"). Whatever closed it, ReportPeriod takes the two dates shown (as
// dd.mm.yyyy where they are dates) and the payment kind chosen.
int32_t ShowMenuSellDlg();

// The daily closure (empty option) or the department report ("9") printed by
// the fiscal device, in one bracket; any other option does nothing. False
// when the device reported an error (the DATECS-style flags are cleared
// afterwards, so generalerror no longer tells).
bool RunDeviceReport(const std::string& option);

}  // namespace orvel::admin
