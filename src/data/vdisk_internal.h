// Inside the virtual disk: what its units (the table objects, the directory
// with its working copies, the state file) share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// What VDiskFlushTable writes: the format file's text and the data file's
// bytes (the records as stored).
std::string format_text(const VTableObj& table);
std::string_view stored_records(const VTableObj& table);  // a view of the table's bytes

// The control copies ("D\X.TLK", VDiskFlushAll) as this process last left
// them: a copy is current when its table holds what was written into it and
// its files are as they were left (no one wrote or removed them since).
bool ControlCopyIsCurrent(const VTableObj& table, const std::string& copy);
// Whether the copy's format file holds what the table's would be written as,
// as it was left (only its records are to be written).
bool ControlCopyFormatIsCurrent(const VTableObj& table, const std::string& copy);
// The copy of table was written (still in the table's storage form).
void NoteControlCopyWritten(const VTableObj& table, const std::string& copy);
// Whether the copy has been turned into plain storage since it was written
// (and no one has touched its files since).
bool ControlCopyIsPlain(const std::string& copy);
// The copy was turned into plain storage (ScrambleTableOff).
void NoteControlCopyMadePlain(const std::string& copy);
// Forgets every copy (each is written again at the next flush).
void ForgetControlCopies();

}  // namespace orvel::data
