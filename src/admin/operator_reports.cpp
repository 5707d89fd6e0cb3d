#include "admin/operator_reports.h"

#include <string>

#include "admin/goods_summary.h"
#include "admin/operator_report_menu.h"
#include "admin/recreate_invoice.h"
#include "admin/register_rows.h"
#include "admin/report_state.h"
#include "admin/report_tables.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/registers.h"
#include "data/table_ops.h"
#include "documents/report_viewer.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/operator_log.h"
#include "platform/files.h"

namespace orvel::admin {

namespace {

// The register of the sold positions, whose copy the goods reports sum up.
constexpr data::RegisterKind kSoldLines = 3;
// The event of a daily closure in the event log.
const std::string kDailyClosureEvent = "100";

// The goods summary's key: 1 by code, 2 by name, 3 by quantity, 4 by sum; 0
// for a code that is no goods report.
int32_t GoodsSummaryKey(int32_t code) {
  switch (code) {
    case kMenuGoodsByName: return 2;
    case kMenuGoodsByQuantity: return 3;
    case kMenuGoodsBySum: return 4;
    case kMenuGoodsByCode: return 1;
    default: return 0;
  }
}

// The goods summary of the period's sold positions by the key, with its text
// in "REPORT_.TXT" (the summary table is mainwindow::TempTable2Path). The
// sold positions' report table (REPORT_TABLE_21.TLK) is left for the caller
// to delete: its name is returned.
std::string PrepareGoodsReport(int32_t key) {
  const ViewerBuild viewer;
  BuildCrossRegisterReport(kMenuSoldPositions, 1);
  const std::string positions = ReportTableName;
  const std::string copy = data::ReportCopyName(kSoldLines);
  int32_t last = 0, columns = 0;
  {
    data::BaseFObj t;
    if (!t.Open(copy)) return positions;
    last = t.LastRecord;
    columns = t.column_count();
  }
  data::SetCellBlock(mainwindow::SelectionRange, 3, 1, last, columns);
  std::string summary;
  if (!SortBrowserTable(copy, key, true, 0, false, 3, last, summary) || summary == copy) return positions;
  data::BaseFObj t;
  if (t.Open(summary)) ExportRecordsText(t, kReportTextFile);
  return positions;
}

}  // namespace

void BuildViewerReport(int32_t code) {
  const ViewerBuild viewer;
  switch (code) {
    case 1:
    case 2:
    case kMenuPaymentSums:
    case kMenuSoldPositions: BuildCrossRegisterReport(code, 0); break;
    case kMenuStorno:
    case kMenuAnnulled: BuildRegisterExtract(code, 0); break;
    case kMenuInvoices: BuildRegisterExtract(code, 1); break;
    default: return;
  }
  documents::ReportTableName = ReportTableName;
}

void ShowRegisterReport(int32_t code) {
  // The invoice report's button re-creates the chosen A4 document.
  documents::ReportRowCallback = RecreateInvoiceFromRegister;
  if (code == 0) return;
  std::string positions;
  if (const int32_t key = GoodsSummaryKey(code); key != 0) positions = PrepareGoodsReport(key);
  bool printed = false;
  documents::ShowReportForm(code, printed);
  if (code == kMenuDailyClosure && !DeviceReportFailed)
    mainwindow::LogOperatorAction(data::CurrentDocument.OperatorCode, kDailyClosureEvent);
  if (!positions.empty()) data::DeleteTableFiles(positions);
  if (code != documents::kReportEmulatorTape) platform::delete_file(kReportTextFile);
}

void ShowRegisterReportMenu() {
  documents::ReportRowCallback = RecreateInvoiceFromRegister;
  for (int32_t code = ShowMenuSellDlg(); code != 0; code = ShowMenuSellDlg()) ShowRegisterReport(code);
}

}  // namespace orvel::admin
