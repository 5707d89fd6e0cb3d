// The cells that never leave through the browser: the entry keys of the
// entry-key table (KASI_OPERATORI.TLK column 3) and the device passwords of
// the operators (OPERATORI.TLK column 4). Every copy the browser's commands
// make of such a table (an extract, a sort copy) holds asterisks there, and a
// search reads those cells as blanks, so it never matches inside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/table_file.h"

namespace orvel::admin {

// The secret columns of a table, by its file name in any folder; none for
// every other table.
std::vector<int32_t> SecretColumns(const std::string& tableName);

// The secret cells of the data records (from record 3 on) of a plain record
// of that table filled with asterisks (mask) or blanks (for a search).
void MaskSecretCells(const std::vector<int32_t>& columns, const data::FMTObj& layout, std::string& record,
                     char fill);

// Fills the secret columns of the copy copyName, made from the table
// sourceName, with asterisks in every record from 3 on. Nothing for a table
// without secrets.
void MaskSecretCopy(const std::string& sourceName, const std::string& copyName);

}  // namespace orvel::admin
