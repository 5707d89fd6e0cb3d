/*
 * Decides by a table's file name which cells of its records are secret, and overwrites them in one
 * record in memory or throughout a copy on disk. The name gives a set of rules, the rules applied
 * to a record give its columns, and those are filled in place. A name that matches no table gives
 * empty rules, on which both masking functions return at once.
 */
#include "admin/secret_columns.h"

#include "admin/register_rows.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/numbering_word.h"
#include "data/schema.h"
#include "data/strings.h"

namespace orvel::admin {

std::vector<int32_t> SecretCells::ColumnsOf(const std::function<std::string(int32_t)>& cell) const {
  std::vector<int32_t> secret = columns;
  // With keyColumn 0 the cell is never asked for; otherwise the record's own key decides, so two
  // records of one table can give different columns.
  if (keyColumn > 0 && data::UpperCaseStr(data::TrimStr(cell(keyColumn))) == data::UpperCaseStr(key))
    secret.push_back(valueColumn);
  return secret;
}

SecretCells SecretCellsOf(const std::string& tableName) {
  const std::string file = data::ExtractFileNameStr(data::UpperCaseStr(data::DataFileName(tableName)));
  SecretCells secrets;
  if (file == data::cash_operators::kFile) secrets.columns = {data::cash_operators::kKeyHash};
  if (file == data::operators::kFile) secrets.columns = {data::operators::kDevicePassword};
  if (file == data::general_settings::kFile) {
    secrets.keyColumn = data::general_settings::kName;
    secrets.key = data::kNumberingWordKey;
    secrets.valueColumn = data::general_settings::kValue;
  }
  return secrets;
}

void MaskSecretCells(const SecretCells& secrets, const data::FMTObj& layout, std::string& record, char fill) {
  if (secrets.empty()) return;
  const auto cell = [&](int32_t col) {
    return col >= 1 && col <= layout.ColumnCount ? RecordCell(layout, record, col) : std::string();
  };
  // The columns are worked out once, before the first fill, so masking cannot disturb the key they
  // depend on. A column the layout lacks is skipped.
  for (int32_t col : secrets.ColumnsOf(cell))
    if (col >= 1 && col <= layout.ColumnCount)
      PutRecordCell(layout, record, col, std::string(layout.Columns[col].Width, fill));
}

void MaskSecretCopy(const std::string& sourceName, const std::string& copyName) {
  const SecretCells secrets = SecretCellsOf(sourceName);
  if (secrets.empty() || data::ErrorPending()) return;
  data::BaseFObj copy;
  if (!copy.Open(copyName)) return;
  data::FMTObj layout;
  layout.AssignLayout(*copy.Format);
  for (int32_t r = 3; r <= copy.LastRecord && !data::ErrorPending(); ++r) {
    if (!copy.ReadRecord(r)) break;
    // Kept for comparison, so that only a record the masking changed is written back.
    const std::string read = copy.Buffer;
    MaskSecretCells(secrets, layout, copy.Buffer, '*');
    if (copy.Buffer != read) copy.WriteRecord(r);
  }
}

}  // namespace orvel::admin
