// The operator action log: one row of this month's LOG register per action of
// an operator or of the program itself (start "21", end "22", log-in "1",
// log-out "2", Z report "100", and the other event codes of OPERACII.TLK).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::mainwindow {

// Makes sure this month's LOG register exists: ActionLogTableName := its file
// name; when that file is missing or empty, the register folder is created
// when missing, and the register is created from the LOG widths with its title
// and rule rows in one write, under the registers lock (data::EnsureRegisterFile).
void EnsureActionLogTable();

// EnsureActionLogTable, then one event row (data::WriteEventLog) for the
// operator: the name from the operator's slot (empty without one, as for the
// program itself, operator 0) and CurrentDocument.UNP as the note. For event
// "100" (Z report) also a closure row in this year's TURN register (CashLogName)
// for CurrentDocument.OperatorCode.
void LogOperatorAction(int32_t operatorCode, const std::string& eventCode);

}  // namespace orvel::mainwindow
