// The event log: one row per operator action in the month's LOG register, and
// one row per daily closure in the year's TURN register. The event codes and
// their texts are the rows of OPERACII.TLK (column 1 code, column 2 text).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

// The event codes the program writes.
inline constexpr const char* kEventLogin = "1";
inline constexpr const char* kEventLogout = "2";
inline constexpr const char* kEventStornoReceipt = "7";
inline constexpr const char* kEventAnnulledReceipt = "8";
inline constexpr const char* kEventSwitchOn = "21";
inline constexpr const char* kEventSwitchOff = "22";
inline constexpr const char* kEventCellChanged = "33";
inline constexpr const char* kEventContinuedReceipt = "35";
inline constexpr const char* kEventZReport = "100";
// The registers lock of a process that no longer held it (or of a live one,
// broken by an administrator) was taken over: the row's note names its owner.
inline constexpr const char* kEventRegistersLockBroken = "38";

// The LOG register rows are appended to (this month's, set by the operator
// action log before each row). At most 255 characters.
extern std::string ActionLogTableName;
// The TURN register closure rows are appended to (this year's, set by the
// operator action log before each closure row). At most 255 characters.
extern std::string CashLogName;

// The event's text: column 2 of the OPERACII.TLK row of the code; empty when
// the code or the table is not there.
std::string EventText(const std::string& code);

// Appends an event row to ActionLogTableName, under the registers lock and
// flushed before the lock is let go (data/register_files.h); nothing when that
// file does not exist or is empty. A register shorter than its header (titles and rule) is
// never written into: error 4 with its name. A last record cut short is cut off
// before the row is appended (data/disk_table.h). The row: 1 the local date (dd.mm.yyyy), 2 the local time (hh:mm:ss),
// 3 operatorNo as 4 digits with leading zeros, 4 name, 5 eventCode, 6 for
// events 31 .. 34 the browser's current row, for 7 "стор.", for 8 "анул.",
// for 35 "прек.", for 38 "разкл.", else empty; 7 for events 31 .. 34
// BrowserTableName without its extension, for 7, 8 and 35 the note (the
// document's УНП), for 38 the note (whose lock was broken), and whenever
// that leaves the cell empty the event's text from OPERACII.TLK column 2
// (empty for a code the table does not hold, or without the table). Cells are
// cut to their widths. A failing write is fatal (error 13 or 4).
void WriteEventLog(int32_t operatorNo, const std::string& name, const std::string& eventCode,
                   const std::string& note);

// Appends a closure row to CashLogName, under the registers lock and flushed
// before the lock is let go, creating that register first (with its folder)
// from the TURN widths and titles when it does not exist or is empty; one shorter than its header is never written into (error 4): 1 the
// local date and time (TodayStr), 2 operatorNo without leading zeros, 3 the
// closure's cash amount (ClosureCashAmountHook, data/hooks.h; needed: error 26
// and no row when it is empty) as a trimmed decimal text.
void WriteCashLogLine(int32_t operatorNo);

}  // namespace orvel::data
