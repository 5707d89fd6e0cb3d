// The application's idle handler: the program does nothing visible until its
// first idle moment (the window stays disabled and the input line hidden);
// then it decides how the run goes on. An interactive run becomes usable and
// reads the command-line keys again; a run without interaction either imports
// the order file its FN key names, or logs in with its UAP key, runs its UOC
// command and closes. In an interactive run it also lays the window out once
// more after every log-in.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::mainwindow {

class TForm1;

// 1 once the first idle moment has been handled (never back to 0); while 0
// the layout hides the input line and disables the window.
extern uint8_t HiddenEntryFlag;
// 1 once the window has been laid out again after the current log-in; the
// log-out clears it. The browser paints its table only while it is 1.
extern uint8_t BrowseF11Flag;
// 1 when a run without interaction did not get its order through (refused,
// its outcome unknown, or the named file missing): the program then ends
// with a non-zero status.
extern uint8_t OrderRunFailed;

// The automation's result file (each CN and SV command appends one line) and
// its error file (why a command was refused), in the data directory.
inline constexpr const char* kAutomationResultFile = "RESULT.TXT";
inline constexpr const char* kAutomationErrorFile = "ERROR.TXT";

// Application.OnIdle.
//  - Interactive run (InteractiveMode 1), first idle moment (HiddenEntryFlag
//    0): HiddenEntryFlag := 1, the window enabled, the input line shown and
//    focused, the command-line keys read again (without PASS and SUM).
//  - The first idle moment of a run without interaction (InteractiveMode 0)
//    with an order file named: the order is processed (the documents
//    port's ProcessOrderFileHook), PAYLIST.TLK and LASTPROCESSID.TXT deleted,
//    and the main window closed; a named file that does not exist closes it
//    at once. Any other run without interaction is the automation's (UAP and
//    UOC, RunCommandLineAutomation).
//  - Every idle moment of an interactive run: with an operator logged in,
//    TerminateFlag clear and BrowseF11Flag 0, BrowseF11Flag := 1 and the whole
//    layout runs (TForm1::FormResize).
//  - A run without interaction, once (HiddenEntryFlag := 1 first): without an
//    order file, RunCommandLineAutomation.
// done is left as the application set it.
void AppIdle(bool& done);

// A run without interaction and without an order file: the run becomes an
// interactive one (window enabled, input line shown and focused). With a UAP
// key of a cashier (role 1) that key is typed into the input line and
// confirmed (the log-in); a key of any other operator is not typed. Without a
// UOC command the run goes on interactively. With one, it runs only when the
// log-in started a cashier's session with the device (TerminateFlag clear),
// and then the main window is closed:
//  - "*" [,word]: AdminPort::TodayReportHook with the word upper-cased;
//  - "SV,amount": RunServiceSum;
//  - "CN,...": FindDocumentResult with the whole command.
// Without that session SV and a complete CN write "-1" to RESULT.TXT.
void RunCommandLineAutomation(TForm1& form);

// "SV,amount": a service cash deposit (or withdrawal, for a negative amount)
// of the amount, finished at once (without the save dialog while UAPFlag is
// set). RESULT.TXT gets "OK ..." (ResultLineOK) when the document was
// committed, else "-1": also for an amount that is no number, a refused or
// failed deposit, and a restored document that already has lines or is still
// under way (which is left as it is; ERROR.TXT says why).
void RunServiceSum(TForm1& form, const std::string& amount);

// "CN,number,reference,invoice[,date]": a credit note against the invoice
// "ф.<invoice>" of the date (the reference when no date is given). Nothing is
// done or written when the number, the reference or the invoice is empty.
// Otherwise the invoices of that day are listed (AdminPort::StartCreditNoteHook)
// and the invoice's row is chosen; the credit note loaded from it takes the
// number (a whole number above 0) and the reference as its date, and is
// finished with its save dialog shown. RESULT.TXT gets "OK ..." only when
// the credit note was committed, else "-1". An invoice not in the list also
// shows "Не е намерен документа (ф.<invoice>)". A number that is no whole
// number above 0, and a restored document with lines or still under way,
// are refused with "-1" and a line in ERROR.TXT.
void FindDocumentResult(TForm1& form, const std::string& text);

// "OK " + CurrentDocument.DocDate + "/" + DocTime + " D" + the device's
// document number (7 digits) + " S" + the "S" counter (7) + " F" + the invoice
// counter (10) + " U" + the device's last УНП sequence.
std::string ResultLineOK();

}  // namespace orvel::mainwindow
