// The report viewer: one report's text lines (the text file "REPORT_.TXT"
// that the report engine or the receipt emulator wrote) in a modal list, with
// a button that acts on the report. Finishing a document shows the emulated
// receipt tape in it (code 3), where the button decides whether the document
// counts as printed; the operator's report menu shows the register reports.
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/ui.h"

namespace orvel::documents {

namespace ui = platform::ui;

// The report codes the viewer knows.
inline constexpr int32_t kReportEmulatorTape = 3;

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
// Run by the button of the invoice report with the first word of the chosen
// line (set by the re-creation of invoices).
extern std::function<void(const std::string& word)> ReportRowCallback;
// The line chosen when a viewer was last closed (-1 none) and that viewer's
// code: the same report shown again starts on the same line.
extern int32_t LastSelectedIndex;
extern int32_t LastReportCode;

// Builds the report of a code other than the emulator's tape (the register
// reports and extracts: ReportTableName and "REPORT_.TXT"), installed by the
// reports. Empty: such a code shows nothing.
extern std::function<void(int32_t code)> BuildReportHook;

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
  // PrintBtn enabled for the line chosen.
  void UpdatePrintButton();

 private:
  // The list and the buttons follow the window's size.
  void FormResize();
};

// Builds the report of code and shows it, when there is something to show,
// in the viewer; printed := whether its button was pressed. The report table
// and "REPORT_.TXT" are deleted afterwards, whatever was shown. Nobody with a
// device operator logged in (CurrentDocument.DeviceOperatorCode <= 0):
// nothing is built or shown and printed is left as it was. Code 3 shows the
// emulator's tape ("Бон - емулация" in emulator mode, the button "ОК"). The
// viewer's globals are put back afterwards (LastSelectedIndex and
// LastReportCode excepted), and so is InputState (14 while the viewer shows).
void ShowReportForm(int32_t code, bool& printed);

}  // namespace orvel::documents
