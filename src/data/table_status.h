// The table status: the list of every known table and register family with its
// storage flags (TABLE_STATUS.TLK), the flags line of the table the browser
// shows, and the conversions that switch a table's scrambling, built-in widths
// (internal format) or protection when the administrator edits that list.
//
// The conversions work on the table's files in the data directory. The two
// scrambling switches go through a copy named XTEMP (XTEMP.TLK and XTEMP.FMT in
// the data directory), so they must not run nested; the converted files are
// put back over the table's by atomic replace, so a crash leaves each of them
// as it was or converted, never cut short. A missing or unwritable
// file ends the program through the fatal-error routine, as every table
// operation does; while an error is pending they do nothing.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

class BaseFObj;
class VTableObj;

// The work copy of the scrambling switches.
inline const std::string kConversionCopyName = "XTEMP.TLK";
// While a scrambling switch works on the copy, the data directory holds the
// empty file "XTEMP.~" + the process id of the program doing it.
inline const std::string kConversionOwnerPrefix = "XTEMP.~";

// The flags of the table shown in the browser: four "0"/"1" characters,
// scrambled, protected, built-in widths, V-disk flag of its definition; empty
// instead of "0000".
extern std::string TableInfoLine;

// Sets TableInfoLine from whichever table is given (the disk table first);
// empty when neither is.
void TableInfoText(const BaseFObj* diskTable, const VTableObj* vdiskTable);

// Creates the table fileName anew from the TABLE_STATUS.TLK definition's widths
// and titles (titles at record 1, the rule at record 2) and appends one row per
// definition of the table registry and then of the register registry: 1 the
// running number, 2 the definition's name, 3 its type, and for type 0 only,
// 4 .. 7 "1" when the table is scrambled, has built-in widths, is protected,
// carries the V-disk flag (else empty). The flags are those of the table's
// format as the V-disk holds it (loaded there for the purpose) for a V-disk
// table, else as the disk table object loads it.
void WriteTableStatus(const std::string& fileName);

// After the administrator changed cell column of the table-status row of
// tableName to newValue: column 4 switches scrambling, 5 built-in widths, 6
// protection, on for "1" and off otherwise, only when the table's flag differs
// (other columns change nothing). A table loaded on the V-disk is first written
// to its files, so the conversion sees its current rows, and reloaded from the
// converted files afterwards; a working copy current on the V-disk is popped
// before and opened again after. A register family (a name under REGS) is no
// single file and is left as it is.
void ApplyTableStatusEdit(const std::string& tableName, const std::string& newValue,
                          int32_t column);

// Scrambling on: records 1 .. last are stored scrambled (record 0 stays as it
// is), the format file (unless the widths are built in) and the definition's
// widths text carry the new flags, and the definition's scrambled flag is set.
// A table already scrambled is left exactly as it is.
void ScrambleTableOn(const std::string& name);
// Scrambling off: the inverse; the definition's scrambled flag is cleared.
void ScrambleTableOff(const std::string& name);
// Protection on or off: the layout's protected flag, the format file (unless the
// widths are built in), the definition's widths text and protected flag; the
// files take the protected or the normal attribute set when the table is closed.
void ProtectTableOn(const std::string& name);
void ProtectTableOff(const std::string& name);
// Built-in widths on: when the table does not have them and its definition has
// a widths text, its format file is deleted; the definition takes the table's
// widths text and its built-in-widths flag is set.
void InternalFormatOn(const std::string& name);
// Built-in widths off: when the table has them, its format file is written from
// its layout; the definition takes the widths text and its flag is cleared.
void InternalFormatOff(const std::string& name);

// Removes what a scrambling switch that never ended left in the data
// directory: the owner files of processes that no longer run and, when no
// running process is working on it, the copy XTEMP.TLK and XTEMP.FMT.
void RemoveStaleConversionCopy();

}  // namespace orvel::data
