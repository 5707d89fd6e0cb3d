/*
 * Adds one event row per action to the log register, creating that register first when needed. The
 * file names are worked out again on each call and left in data's globals, so a program that runs
 * past the end of a month moves on to the new file. The note and the closure row draw on
 * CurrentDocument, which must be filled before the call.
 */
#include "mainwindow/operator_log.h"

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/register_files.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "mainwindow/document.h"
#include "platform/files.h"

namespace orvel::mainwindow {

namespace {

constexpr data::RegisterKind kLogRegister = data::event_register::kKind;
constexpr data::RegisterKind kClosureRegister = data::cash_register::kKind;

}  // namespace

void EnsureActionLogTable() {
  data::ActionLogTableName = data::CurrentLogFileName();
  // An empty file counts as missing: its header is written first, under the
  // registers lock, so another workplace's first rows are never written over.
  if (data::ErrorPending() || data::DataFilePresent(data::ActionLogTableName)) return;
  data::EnsureRegisterFile(kLogRegister, data::ActionLogTableName);
}

void LogOperatorAction(int32_t operatorCode, const std::string& eventCode) {
  EnsureActionLogTable();
  // Slots count from 1, so 0 means that no session has this code.
  const int32_t slot = FindOperatorIndex(operatorCode);
  const std::string name = slot > 0 ? OperatorSessions[slot].OperatorName : std::string();
  data::WriteEventLog(operatorCode, name, eventCode, CurrentDocument.UNP);
  if (data::TrimStr(eventCode) == data::kEventZReport) {
    // WriteCashLogLine is given only the operator, so CashLogName must name the register
    // beforehand.
    data::CashLogName = data::CurrentRegisterFileName(kClosureRegister);
    data::WriteCashLogLine(CurrentDocument.OperatorCode);
  }
}

}  // namespace orvel::mainwindow
