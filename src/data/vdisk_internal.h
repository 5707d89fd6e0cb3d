// Inside the virtual disk: what its units (the table objects, the directory
// with its working copies, the state file) share.
#pragma once

#include <cstdint>
#include <string>

#include "data/definitions.h"
#include "data/vdisk.h"

namespace orvel::data {

// Makes the directory and the open chain when they are not there yet.
void ensure_store();
// The definition entry of the table registry for the name, or nullptr.
TableDefRec* table_definition(const std::string& name);
// A table name that stays inside the folder it is written under.
bool is_safe_relative_name(const std::string& name);
// Record row as stored, unscrambled; empty outside 0 .. last.
std::string plain_record(const VTableObj& t, int32_t row);

}  // namespace orvel::data
