#include "admin/goods_summary.h"

#include "admin/report_state.h"
#include "data/errors.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "mainwindow/startup.h"

namespace orvel::admin {

bool SortBrowserTable(const std::string& name, int32_t summary, bool grouping, int32_t keyColumn, bool dateOrder,
                      int32_t fromRow, int32_t toRow, std::string& result) {
  result = name;
  if (!data::PushTable(name)) return false;
  data::BaseFObj& table = *data::CurrentTable();
  if (fromRow < 0) {
    fromRow = 3;
    toRow = table.LastRecord;
  }
  const int32_t columns = table.column_count();
  if (toRow < fromRow || fromRow < 1) {
    data::PopTable();
    return false;
  }
  const int32_t key = grouping ? (summary == 2 ? 4 : 3) : keyColumn;
  bool ok = data::SortTable(dateOrder ? "/" : "+", fromRow, 1, toRow, columns, key, 0, 0);
  if (!ok || !grouping) {
    data::PopTable();
    return ok;
  }
  const std::string goods = mainwindow::TempTable2Path;
  ok = data::ExtractColumnsToTable(3, 4, 5, 10, 6, goods);
  data::PopTable();
  if (!ok || !data::PushTable(goods)) return false;
  data::BaseFObj& sums = *data::CurrentTable();
  ok = data::GroupSubtotals(fromRow, 1, std::min(toRow, sums.LastRecord), 5, summary == 2 ? 2 : 1, 3, 5, 1) &&
       data::ColumnArithmetic(3, 4, 5, fromRow, sums.LastRecord, "/");
  if (ok && summary >= 3 && summary <= 5 && sums.LastRecord >= fromRow)
    ok = data::SortTable("<", fromRow, 1, sums.LastRecord, 5, summary, 0, 0);
  ReportRowCount = sums.LastRecord;
  ReportTotal = 0;
  result = goods;
  data::PopTable();
  return ok && !data::ErrorPending();
}

}  // namespace orvel::admin
