// Inside the virtual disk: what its units (the table objects, the directory
// with its working copies, the state file) share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/definitions.h"
#include "data/vdisk.h"
#include "platform/files.h"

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
enum class ControlCopyNeed {
  kNothing,           // current, and in plain storage
  kMakePlain,         // current, not yet turned into plain storage
  kRecords,           // its format file holds what the table's would be written as
  kRecordsAndFormat,  // both of its files are to be written
};
ControlCopyNeed ControlCopyNeeds(const VTableObj& table, const std::string& copy);
// The copy of table was written (still in the table's storage form, so it is
// plain already when the table is not stored scrambled).
void NoteControlCopyWritten(const VTableObj& table, const std::string& copy);
// The copy was turned into plain storage (ScrambleTableOff).
void NoteControlCopyMadePlain(const std::string& copy);
// Forgets every copy (each is written again at the next flush).
void ForgetControlCopies();

// A file written whole beside the tables: the state file.
struct WholeFile {
  std::string name;
  std::string bytes;
  platform::Durability durability;
  platform::Privacy privacy;
  int32_t attributes;
};
// Writes lead (when given) and, when folder is given, the control copies
// under it as VDiskFlushAll does, all in one go: their flushes overlap. A file that fails leaves
// the others written (only a table's data file waits for its format file);
// the error is 13 with the name of the first file that failed, lead first.
// The copies left to be turned into plain storage are added to to_make_plain
// (when given).
void WriteWithControlCopies(const WholeFile* lead, const std::string* folder,
                            std::vector<std::string>* to_make_plain);

}  // namespace orvel::data
