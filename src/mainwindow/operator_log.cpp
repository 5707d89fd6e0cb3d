#include "mainwindow/operator_log.h"

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "mainwindow/document.h"
#include "platform/files.h"

namespace orvel::mainwindow {

namespace {

constexpr data::RegisterKind kLogRegister = 200;
constexpr data::RegisterKind kClosureRegister = 300;

}  // namespace

void EnsureActionLogTable() {
  data::ActionLogTableName = data::CurrentLogFileName();
  if (data::ErrorPending() || platform::file_exists(data::ActionLogTableName)) return;
  if (!platform::dir_exists(data::RegsDirName)) platform::make_dir(data::RegsDirName);
  if (!data::CreateTableFromWidthStr2(data::ActionLogTableName, data::RegisterWidths(kLogRegister)))
    return;
  data::BaseFObj table;
  if (!table.Open(data::ActionLogTableName)) return;
  table.InitHeader(data::RegisterTitles(kLogRegister));
  table.Close();
}

void LogOperatorAction(int32_t operatorCode, const std::string& eventCode) {
  EnsureActionLogTable();
  const int32_t slot = FindOperatorIndex(operatorCode);
  const std::string name = slot > 0 ? OperatorSessions[slot].OperatorName : std::string();
  data::WriteEventLog(operatorCode, name, eventCode, CurrentDocument.UNP);
  if (data::TrimStr(eventCode) == data::kEventZReport) {
    data::CashLogName = data::CurrentRegisterFileName(kClosureRegister);
    data::WriteCashLogLine(CurrentDocument.OperatorCode);
  }
}

}  // namespace orvel::mainwindow
