// The operator's log-in, session and log-out. An operator types a personal
// entry key on the input line; the key is looked up among the entry keys
// (KASI_OPERATORI.TLK, which holds them only as salted hashes), the operator
// (OPERATORI.TLK) and the operator's role (ROLI.TLK) must be active, and the
// role decides which face the window shows: role 1 the cashier's sale screen,
// any other role the browser. Starting a session restores the operator's
// parked document, checks the fiscal device (mainwindow/device_checks.h),
// loads the document counters and rebuilds an unfinished sale; logging out
// parks the document and returns the window to the password state.
//
// An entry key is never written anywhere, logged, echoed or shown: it is only
// hashed and compared.
//
// The operators' screen state (data::operator_state, in the in-memory store),
// one row per operator from record 3 on: kCode the operator code without
// leading zeros, kHelp "1" or "0" (the key-help memo shown) and the receipt
// look-back days, kFont the grid's row-spacing digit followed by its font size
// ("114"), kLastLogin the date and time of the last log-in.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::mainwindow {

// Checks an entry key: its hash among the data rows of the entry-key table
// (data::cash_operators::kKeyHash; the row's kActive must be "1"), then the
// operator of the row's kCode in the operators' table and the role of the
// operator's data::operators::kRole in the roles' table must both be active. An inactive operator or role also sets
// TerminateFlag and shows the self-closing message "Невалиден" / "Този
// участник не е активен" (or "Ролята на този участник не е активна") for 3 s;
// any other refusal is silent. A refused key leaves name empty and operator 0.
//
// An accepted key gives the operator's name, role and code, and the log-in is
// recorded: the operator's OPER_STATE.TLK row (made, and the store saved, when
// there is none) gives the grid's row spacing and font size (a size strictly
// between 6 and 50 that differs from the current one) and takes today's date
// and time; EntryLabel is hidden, InputState := 25, BrowserTableName := this
// month's sales register; the window is laid out again and event "1" logged.
void CheckOperatorAccess(const std::string& key, std::string& name, int32_t& role, int32_t& operatorCode);

// The role of the operator of an entry key when the key, the operator and the
// role are all active (the checks of CheckOperatorAccess), else 0. Nothing is
// recorded, shown or changed.
int32_t EntryKeyRole(const std::string& key);

// The whole log-in, for the input line, the command-line key and the
// automation. A key beginning with "." closes the main window (the normal
// shut-down). Nothing while a device conversation is open (device::DeviceBusy).
// An accepted key: the grid freed, the current table closed, the document
// reset, StartOperatorSession; on the sale screen then PaperWarningShown
// cleared, ReportOperatorFilter := the operator's code as 4 digits,
// InitFiscalDeviceAtStart, and the document number taken from the counters
// when the document has none. The emulator's tape is cleared in every case.
// When the session start set TerminateFlag, the self-closing message "Не може
// да работи без включен принтер" / "Принтерът не отговаря" (6 s) shows unless
// one is on the screen, and this copy's marker LASTPROCESSID.TXT is deleted;
// either way a box is on the screen whose closing ends the program. Otherwise
// the input line is emptied and, with basket lines on the sale screen, the
// basket is shown (InputState 3). A refused key leaves the password state
// (InputState 1) with an empty input line.
void OperatorLogin(const std::string& key);

// Starts (or, with role -1, re-runs for the operator logged in) a session;
// nothing for an operator code of 0 or less. With role > 0 the operator's
// parked document becomes CurrentDocument, ScreenMode := role, and the
// operator's help-memo flag and receipt look-back days are read. On the sale
// screen (ScreenMode 1): STOKI.TLK stays open for the session; with role > 0
// the device is opened and checked (InitDeviceAndClock; a run without
// interaction whose device fell back to the emulator ends there); a device
// reporting a general error ends the run ("грешка (принтер?)" / "не може да
// продължи", until OK); PaperWarningShown is cleared and the paper checked, and
// the start waits while a self-closing message is on the screen. Paper out
// skips the document part; otherwise: the user label, part, group, storno
// number and client cleared, the basket grid created, the device numbers
// checked against the workplace (which may end the session), the counters
// loaded (a device without a serial shows why they are not), the УНП built,
// the open sale recovered, the basket recomputed and shown as it has lines,
// the labels refreshed; the indicator red with the emulator, lime with a
// device. In the browser (any other role): the sums view, the grid, the user
// label right of the input line, the indicator yellow.
void StartOperatorSession(int32_t operatorCode, int32_t role);

// The log-out (the "." key, the shut-down): the document parked,
// CurrentDocument and CurrentClient zeroed, the user label and input line
// emptied, the lists, the basket, its total and the browser hidden, the grid's
// rows emptied, the input line masked again, InputState := 1, the labels
// refreshed, STOKI.TLK closed when it is the current table, the browser's view
// cleared, the indicator idle and BrowseF11Flag := 0. The caller logs event
// "2".
void EndOperatorSession();

// After the browsed table (BrowserTableName) was written to its file and
// changed there: when it was an in-memory table (onVDisk) that the store still
// holds, the in-memory copy is loaded again from the file (taken off and put
// back on the open chain when it is the current in-memory table); when its
// file did not exist before (fileExisted false), the file pair is deleted
// again.
void RecreateCurrentTable(bool onVDisk, bool fileExisted);

}  // namespace orvel::mainwindow
