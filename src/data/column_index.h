// Keyed search in a column of a disk table without reading the table each
// time: an in-memory index of one column (for example the stock table's codes
// and barcodes), built from the table's data file on first use and kept up to
// date with it.
//
// An index answers exactly as a scan of the records in order would: the first
// matching record from a given one on, under the same comparison. What this
// process's table layer writes into the file (data/table_writes.h) is brought
// into the index at its next use by reading only the records written. A
// change made otherwise (another process, a file replaced) shows in the
// file's identity, size or modification time, and the index is then built
// anew. File systems keep modification times only to some granularity, so a
// change by another process landing in the same tick as such a build could
// leave the time unchanged: an index built while the file's last change is
// less than kIndexSettleSeconds old is built once more at its first use after
// that.
#pragma once

#include <cstdint>
#include <string>

#include "data/disk_table.h"

namespace orvel::data {

// How a cell is compared with the value sought.
enum class KeyCompare : uint8_t {
  // Both trimmed and upper-cased in Windows-1251 (BaseFObj::FindNext exact).
  kTrimmedUpper,
  // The cell without trailing blanks, upper-cased, equals the value
  // upper-cased (LookupCell, VDiskFindRowExact).
  kUpper,
  // The cell without trailing blanks equals the value without trailing
  // blanks, byte for byte (the test of BaseFObj::BinarySearch).
  kExact,
};

// A file changed less than this long before its index was built may still
// change without its modification time showing it.
inline constexpr int kIndexSettleSeconds = 2;

// A data file as it stands: its identity, size and modification time, by
// which an index (or any other copy of what a table held) notices a change.
// The change time is left out on purpose: the table layer rewrites the
// attribute mask (an extended attribute) at every open and close, which moves
// it without any change of the records.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file name; false when there is none.
bool FileStampOf(const std::string& name, FileStamp& stamp);
// The stamp of a regular file from what a look at it found; false when the
// status is not a regular file's.
bool FileStampOfStatus(const platform::FileStatus& status, FileStamp& stamp);

// The stamp of the folder name, whose modification time moves whenever a name
// in it is made, removed or renamed; false when there is none, or when the
// file system gives the folder no time of its own.
bool FolderStampOf(const std::string& name, FileStamp& stamp);

// Whether the file of the stamp had settled: its last change at least
// kIndexSettleSeconds before now, so that any later change shows in its stamp.
// What was read from a file that had not settled may be used once only.
bool FileStampSettled(const FileStamp& stamp);

// The first record from first to the last record of the open disk table
// whose cell in column col matches value; 0 when none matches (and while an
// error is pending). Record 0, always blank, is never searched: a first below
// 1 counts as 1. The table's buffer then holds the record found. A column outside the table is
// error 8 with the table name. When the data file cannot be read for the
// index, the table is scanned instead (ScanFindRow), with the table layer's
// own errors.
int32_t IndexedFindRow(BaseFObj& table, int32_t col, const std::string& value, int32_t first,
                       KeyCompare compare);

// The same answer by reading records first .. last of the table in order
// (the buffer holds the last record read).
int32_t ScanFindRow(BaseFObj& table, int32_t col, const std::string& value, int32_t first,
                    KeyCompare compare);

// Frees every index (they are built again on their next use).
void DropColumnIndexes();

// How many times an index was built by reading its file whole, since the
// program started: what a change costs the lookups after it shows here.
uint64_t ColumnIndexBuildCount();

}  // namespace orvel::data
