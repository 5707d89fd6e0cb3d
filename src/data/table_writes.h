// What this process wrote into table data files, for the copies kept of what
// a file held (the column indexes): for each data file the changes the table
// layer made to it, counted, with the records each wrote, so that a copy is
// brought up to date by reading only the records changed since it was made.
//
// The table layer notes every record it writes or cuts off and every file it
// rewrites whole. What another process writes is not noted here: a copy
// notices that by the file's stamp (data/column_index.h) and reads it anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::data {

// Records first .. first + count - 1 of the data file of full path path (as
// platform::full_path gives it: an open table resolves its name once) were
// written (overwritten or appended).
void NoteRecordsWritten(const std::string& path, int32_t first, int32_t count);

// The data file of full path path was cut before record row: row and all
// after it are gone.
void NoteRecordsCut(const std::string& path, int32_t row);

// The data file name was written whole (created, copied over, replaced): no
// copy made before can be brought up to date record by record.
void NoteTableRewritten(const std::string& name);

// The changes of all files are numbered in the order they were noted: the
// number of the last so far (0 before the first).
uint64_t TableWriteCount();

// The records of the file of full path path (as platform::full_path gives
// it) changed by its changes numbered after since (a TableWriteCount taken
// before), in ascending order without repeats; cut_from the
// lowest record a cut after them removed (INT32_MAX when none). False when
// they are no longer known (the file was rewritten whole since, or too many
// changes were made since to keep their records).
bool TableWritesSince(const std::string& path, uint64_t since, std::vector<int32_t>& rows, int32_t& cut_from);

}  // namespace orvel::data
