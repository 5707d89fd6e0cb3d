#include "admin/secret_columns.h"

#include "admin/register_rows.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/strings.h"

namespace orvel::admin {

std::vector<int32_t> SecretColumns(const std::string& tableName) {
  const std::string file = data::ExtractFileNameStr(data::UpperCaseStr(data::DataFileName(tableName)));
  if (file == data::cash_operators::kFile) return {data::cash_operators::kKeyHash};
  if (file == data::operators::kFile) return {data::operators::kDevicePassword};
  return {};
}

void MaskSecretCells(const std::vector<int32_t>& columns, const data::FMTObj& layout, std::string& record,
                     char fill) {
  for (int32_t col : columns)
    if (col >= 1 && col <= layout.ColumnCount)
      PutRecordCell(layout, record, col, std::string(layout.Columns[col].Width, fill));
}

void MaskSecretCopy(const std::string& sourceName, const std::string& copyName) {
  const std::vector<int32_t> columns = SecretColumns(sourceName);
  if (columns.empty() || data::ErrorPending()) return;
  data::BaseFObj copy;
  if (!copy.Open(copyName)) return;
  data::FMTObj layout;
  layout.AssignLayout(*copy.Format);
  for (int32_t r = 3; r <= copy.LastRecord && !data::ErrorPending(); ++r) {
    if (!copy.ReadRecord(r)) break;
    MaskSecretCells(columns, layout, copy.Buffer, '*');
    copy.WriteRecord(r);
  }
}

}  // namespace orvel::admin
