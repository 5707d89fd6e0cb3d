// The cells that never leave through the browser: the entry keys of the
// entry-key table (KASI_OPERATORI.TLK column 3), the device passwords of the
// operators (OPERATORI.TLK column 4) and the numbering access word's hash (the
// value of its row of TABLICA_NASTROIKI.TLK, data/numbering_word.h). The
// browser paints them as asterisks, every copy the browser's commands make of
// such a table (an extract, a sort copy, a text, CSV or table export) holds
// asterisks there, and a search reads those cells as blanks, so it never
// matches inside them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/table_file.h"

namespace orvel::admin {

// The secret cells of one table's data records (from record 3 on).
struct SecretCells {
  // Secret in every data record.
  std::vector<int32_t> columns;
  // When keyColumn > 0: valueColumn is secret in the records whose keyColumn
  // holds key (blanks trimmed, either case).
  int32_t keyColumn = 0;
  std::string key;
  int32_t valueColumn = 0;

  bool empty() const { return columns.empty() && keyColumn <= 0; }
  // The secret columns of a data record whose cells cell(column) gives.
  std::vector<int32_t> ColumnsOf(const std::function<std::string(int32_t)>& cell) const;
};

// The secret cells of a table, by its file name in any folder; none for every
// other table.
SecretCells SecretCellsOf(const std::string& tableName);

// The secret cells of a plain data record of that table filled with asterisks
// (mask) or blanks (for a search).
void MaskSecretCells(const SecretCells& secrets, const data::FMTObj& layout, std::string& record, char fill);

// Fills the secret cells of the copy copyName, made from the table
// sourceName, with asterisks in every record from 3 on. Nothing for a table
// without secrets.
void MaskSecretCopy(const std::string& sourceName, const std::string& copyName);

}  // namespace orvel::admin
