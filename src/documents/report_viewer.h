// The report viewer: one report's text lines (the text file "REPORT_.TXT"
// that the report engine or the receipt emulator wrote) in a modal list, with
// a button that acts on the report. Finishing a document shows the emulated
// receipt tape in it (code 3), where the button decides whether the document
// counts as printed; the operator's report menu shows the register reports,
// where the button prints the receipt list on the fiscal device as a service
// receipt, reads the day's sums by payment kind from the device, or hands the
// chosen invoice to ReportRowCallback. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "documents/hooks.h"
#include "platform/ui/ui.h"

namespace orvel::documents {

namespace ui = platform::ui;

// The report codes the viewer knows.
inline constexpr int32_t kReportReceipts = 1;      // "Списък бонове", printed as a service receipt
inline constexpr int32_t kReportPayments = 2;      // printed as a service receipt
inline constexpr int32_t kReportEmulatorTape = 3;  // the emulated receipt tape
inline constexpr int32_t kReportStorno = 4;
inline constexpr int32_t kReportAnnulled = 5;
inline constexpr int32_t kReportPaymentSums = 11;  // the button reads the sums from the device
inline constexpr int32_t kReportSoldPositions = 21;
// The goods sold by name, quantity, sum and code: the summary table
// (mainwindow::TempTable2Path) its caller made, with its text.
inline constexpr int32_t kReportGoodsFirst = 501;
inline constexpr int32_t kReportGoodsLast = 504;
inline constexpr int32_t kReportInvoices = 601;    // the button hands the line to ReportRowCallback

// The table of the report being shown; the viewer deletes its files when it
// closes. Empty for a report that has nothing to show.
extern std::string ReportTableName;
// The text file every report and the emulator write their lines to.
inline const std::string kReportTextFile = "REPORT_.TXT";

class TtilkwReportFrm;

// The viewer while it is shown (nullptr otherwise), the code it shows and
// whether its button was pressed.
extern TtilkwReportFrm* ReportForm;
extern int32_t ViewerReportCode;
extern uint8_t ViewerPrintedFlag;
// The line chosen when a viewer was last closed (-1 none) and that viewer's
// code: the same report shown again starts on the same line.
extern int32_t LastSelectedIndex;
extern int32_t LastReportCode;


class TtilkwReportFrm : public ui::Form {
 public:
  TtilkwReportFrm();

  ui::Label* HeadLabel;
  ui::Button* CancelBtn;  // "Отказ": the cancel button
  ui::Button* PrintBtn;   // "Печат" ("ОК" for the tape): the default button, closes with OK
  ui::ListBox* rBox;      // the report's lines

  void PrintBtnClick();
  // Keypad "*", "-" and "/" close the viewer as a cancel.
  void FormKeyDown(uint16_t& key, ui::TShiftState shift);
  void rBoxClick();
  void FormCloseQuery(bool& canClose);
  // PrintBtn enabled where it acts: the tape, the receipt list (once a line is
  // chosen), the sums, and the invoice report (with a ReportRowCallback) on
  // a line between its two heading and two closing lines.
  void UpdatePrintButton();

 private:
  // The list and the buttons follow the window's size.
  void FormResize();
  // The lines of the list as a service receipt on the fiscal device.
  void PrintServiceReceipt();
  // The day's sums by payment kind, the departments and the cash, read from
  // the fiscal device and shown in a message.
  void ShowDeviceSums();
};

// Builds the report of code and shows it, when there is something to show,
// in the viewer; printed := whether its button was pressed. The report table
// and "REPORT_.TXT" are deleted afterwards, whatever was shown. Nobody with a
// device operator logged in (CurrentDocument.DeviceOperatorCode <= 0):
// nothing is built or shown and printed is left as it was. Code 3 shows the
// emulator's tape ("Бон - емулация" in emulator mode, the button "ОК"); the
// register codes are built by BuildReportHook, the goods reports 501 .. 504
// show the goods summary table. A code with nothing to show (the device's own
// reports) shows nothing. The viewer's globals are put back afterwards
// (LastSelectedIndex and LastReportCode excepted), and so is InputState (14
// while the viewer shows).
void ShowReportForm(int32_t code, bool& printed);

}  // namespace orvel::documents
