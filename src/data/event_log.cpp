#include "data/event_log.h"

#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/register_layouts.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

std::string ActionLogTableName;
std::string CashLogName;

namespace {

constexpr RegisterKind kClosureRegister = cash_register::kKind;

// Appends one record made by fill to the register name (which must exist),
// under the registers lock and flushed before it is let go. Nothing is ever
// written into a register shorter than its header: that is the table error
// with its name, and the file stays as it was.
template <class Fill>
void AppendRow(const std::string& name, Fill fill) {
  AppendToRegister(name, [&](BaseFObj& table) {
    table.FillBuffer(' ');
    fill(table);
    table.WriteRecord(table.LastRecord + 1);
  });
}

}  // namespace

// The table is looked up only when it can be had, so a data set without it
// logs its events without texts instead of ending the program.
std::string EventText(const std::string& code) {
  if (!VDiskContains(events::kFile) && !TableExists(events::kFile)) return {};
  int32_t row = 0;
  std::string text;
  VDiskLookup(code, events::kFile, events::kCode, events::kName, row, text);
  return text;
}

void WriteEventLog(int32_t operatorNo, const std::string& name, const std::string& eventCode,
                   const std::string& note) {
  if (ErrorPending() || !DataFilePresent(ActionLogTableName)) return;
  const std::string code = TrimStr(eventCode);
  int32_t event = 0;
  int bad = 0;
  StrToIntTrim(code, event, bad);
  if (bad != 0) event = -1;

  std::string row_cell;
  std::string description;
  if (event >= 31 && event <= 34) {
    row_cell = IntToShortStr(BrowserCurrentRow());
    description = StripFileExtStr(BrowserTableName);
  } else if (event == 7 || event == 8 || event == 35 || event == 38) {
    row_cell = event == 7 ? "стор."_cp : event == 8 ? "анул."_cp : event == 35 ? "прек."_cp : "разкл."_cp;
    description = note;
  }
  if (description.empty()) description = EventText(code);

  const std::string now = TodayStr();
  AppendRow(ActionLogTableName, [&](BaseFObj& t) {
    t.PutCell(event_register::kDate, NthWord(now, 1));
    t.PutCell(event_register::kTime, NthWord(now, 2));
    t.PutCell(event_register::kOperator, IntToStrZeroPad(operatorNo, 4));
    t.PutCell(event_register::kName, name);
    t.PutCell(event_register::kEvent, code);
    t.PutCell(event_register::kRow, row_cell);
    t.PutCell(event_register::kDescription, description);
  });
}

void WriteCashLogLine(int32_t operatorNo) {
  if (ErrorPending()) return;
  if (!ClosureCashAmountHook) return ReportMissingHook("ClosureCashAmountHook");
  const std::string name = DataFileName(CashLogName);
  if (!DataFilePresent(name) && !EnsureRegisterFile(kClosureRegister, name)) return;
  const double cash = ClosureCashAmountHook();
  AppendRow(name, [&](BaseFObj& t) {
    t.PutCell(cash_register::kDateTime, TodayStr());
    t.PutCell(cash_register::kOperator, IntToShortStr(operatorNo));
    t.PutCell(cash_register::kCash, FloatToStrTrimmed(cash));
  });
}

}  // namespace orvel::data
