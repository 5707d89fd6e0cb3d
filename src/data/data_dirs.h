// The folders of a data set and the program's own folders.
#pragma once

#include <string>

namespace orvel::data {

// The working folder, the register folder and the export folder of a data set,
// relative to the data directory.
inline const std::string WorkDirName = "D";
inline const std::string RegsDirName = "REGS";
inline const std::string AccountExportDirName = "ACCOUNTEXPORT";
// The image of the in-memory store as it stood at the start of the last run,
// kept in the register folder (never read back by the program).
inline const std::string StartImageFileName = "REGS\\ZDSTACK.DOU";

// The current directory (the data directory), upper-cased in Windows-1251: for
// showing and for comparing names inside the data set.
extern std::string CurrentDir;
// The folder of the program file, upper-cased.
extern std::string ProgramDir;
// Case-preserved system paths (UTF-8) of the same folders, for system calls:
// an operating-system path is never upper-cased.
extern std::string CurrentDirSystem;
extern std::string StartDirSystem;
extern std::string ProgramDirSystem;

// Whether the file name's own folder (its last folder component) is folder,
// compared without regard to ASCII case ("REGS\\R18_1_2402.TLK", "D/REGS/X.TLK").
bool InFolder(const std::string& name, const std::string& folder);

}  // namespace orvel::data
