// The checks of the fiscal device when an operator's session starts: the
// device answers and fits this workplace. Its clock is brought within a
// tolerance of the computer's, a DATECS FP-2000 on the serial line gets the
// network settings of the program, the paper is checked, the device's serial
// and fiscal memory numbers must be the workplace's (a new device is
// registered after a confirmation), the tax groups and departments are read
// and the operator's record inside the device is compared with the program's
// operator. Every device command goes through the fiscal operation set
// (device/operations.h), so most checks do nothing with the receipt emulator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::mainwindow {

// 1 once a paper message has been shown; the session start clears it before
// its own paper check and the log-in again after it, so each log-in reports
// the paper again.
extern uint8_t PaperWarningShown;
// 1 when the device does not carry the operator's name, so service receipts
// print it themselves.
extern uint8_t PrintOperatorName;
// Characters per device text line: 25, or the family's text_width.
extern int32_t DeviceTextWidth;

// The clock tolerance in seconds: the family's clock_tolerance_seconds.
int32_t ClockToleranceSeconds();

// Inside an open device bracket: SyncDeviceNetworkSettings; the status
// (getstatus). A device that reports a general error while it is the real one
// (EmulatorMode 0) gives way to the emulator for the rest of the run: in an
// interactive run the modal message "Принтерът не отговаря, програмата
// преминава в режим "без печат и записи"" says so; the device's bracket is
// closed, EmulatorMode := 1 and a bracket of the emulator is opened in its
// place (the caller's donefp closes that one), with its status. Otherwise the
// status is decoded, a DAISY is checked for printing allowed, the device's
// clock is read and, when ClockDifference is beyond the tolerance, set to the
// computer's date and time and read back, and the device's last error read.
void InitDeviceAndClock();

// The computer's local time minus the device's (its last date reply,
// DeviceDateReply) in seconds when both are on the same day, else 0: a date
// difference never sets the clock. computerDateTime := the computer's date and
// time as the device's clock takes them (setdate): "dd.mm.yyyy hh:mm:ss" for
// a family whose clock_full_year is set, "dd-mm-yy hh:mm:ss" for the others.
// The dates are compared as days, whatever separators and year digits the
// device writes.
int32_t ClockDifference(std::string& computerDateTime);

// Only for a family that syncs_network_settings, on the "SERIAL" line: reads
// the device's network settings and, when they differ (NetworkStateDiffers),
// writes all four of the program's (address, mask, port, gateway), so a device
// that will later be reached over the network is set while it is still on the
// serial line.
void SyncDeviceNetworkSettings();
// Whether the reply "address,mask,port,gateway" differs in any field (exact
// comparison) from DeviceIpAddress, DeviceIpMask, DeviceTcpPort and
// DeviceIpGateway.
bool NetworkStateDiffers(const std::string& reply);

// The paper state of the status last decoded (0 with the emulator): 2 out, 1
// near its end, 0 present. Unless PaperWarningShown: paper out sets
// TerminateFlag and shows the self-closing message "Внимание" / "Свършила е
// хартиятя" for 10 s, near its end "Внимание" / "Останала е малко хартия" for
// 10 s; either sets PaperWarningShown.
int32_t CheckPaperState();

// The device-number check of a session on the sale screen: reads the device's
// serial and fiscal memory numbers (getdisgnosticinfo mode 2, in a bracket of
// its own). True (the session goes on) when they are the workplace's
// (WorkplaceFDSerial, WorkplaceFiscalMemoryNumber) or with the emulator. A
// workplace not yet registered (no serial and a fiscal memory number that reads
// as 0, or a serial with a blank) takes the device's numbers once
// ConfirmNewDeviceNumbers says yes: into the globals and into its row of
// RABOTNI_MESTA.TLK (columns 3 and 4, active with today's activation date),
// event "33" logged for the operator, the store saved; true. Otherwise
// TerminateFlag, the self-closing message "Неправилно записан принтер" /
// "Номерата на ФУ са различни <device serial> / <device FM> =?= <workplace
// serial> / <workplace FM>" for 5 s unless a self-closing message is on the
// screen, this copy's marker LASTPROCESSID.TXT deleted, and false.
bool CheckDeviceNumbers();
// The confirmation "Този принтер има различни номера - сериен и модулен" /
// "Моля потвърдете новите " CR LF + FDSerial + " " + FiscalMemoryNumber; true
// on yes.
bool ConfirmNewDeviceNumbers();

// After a session start on the sale screen (in a bracket of its own unless one
// is open): with no general error, the tax groups and the departments are read,
// a DATECS FP-2000 gets DeviceTextWidth 36, the operator's record of the device
// (getopinfo) goes to ApplyDeviceOperatorInfo, and the network settings are
// synchronised. A general error at the start or after the operator's record
// sets TerminateFlag, shows "Принтерът не отговаря" / "Тази програма не може
// да работи." for 5 s unless a self-closing message is on the screen, and
// deletes this copy's marker.
void InitFiscalDeviceAtStart();

// The operator's record of the device (the getopinfo reply) against the
// program's operator; nothing with the emulator. The family's operator_setup
// says how: SetupDeviceOperatorDaisy, SetupDeviceOperatorEltrade, or a scan of
// the reply's fields (separated by its operator_reply_separator) from the
// left: when operator_reply_gives_password, a third field that differs from
// CurrentDocument.DevicePassword becomes it (at most 80 characters); a
// non-empty field with which CurrentDocument.OperatorName begins ends the scan
// as found.
// PrintOperatorName := not found.
void ApplyDeviceOperatorInfo(const std::string& reply);
// DAISY: the reply is "fields<TAB>r1,r2,r3". DeviceOperatorName := the sixth
// field. Unless all three rights are "1": with a DevicePassword other than "0"
// the confirmation "Желаете ли сторно разрешения /РОД/? " + r1r2r3 asks, and
// yes sets the operator's password (old and new DevicePassword) and its name
// "Опер." + the device operator code; with "0" the modal message "Този оператор
// <code> няма сторно разрешения /РОД/? " + r1r2r3. PrintOperatorName := the
// sixth field differs from the operator's name.
void SetupDeviceOperatorDaisy(const std::string& reply);
// ELTRADE: DeviceOperatorName := "ОПЕРАТОР" + the device operator code.
void SetupDeviceOperatorEltrade();

// The device button of the line editor: a fresh network link, a bracket, a
// 200 ms pause, getdisgnosticinfo mode 1; ok := no general error; text :=
// FDSerial + " " + FiscalMemoryNumber, or "Принтерът не отговаря". The bracket
// and the network link are closed afterwards.
void DeviceDiagnosticProbe(bool& ok, std::string& text);

// What the line editor's device button runs; the session start installs
// DeviceDiagnosticProbe. Empty: the button does nothing.
extern std::function<void(bool& ok, std::string& text)> LineEditorLookupHook;

}  // namespace orvel::mainwindow
