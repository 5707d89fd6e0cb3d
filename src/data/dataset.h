// The data set as a whole: its creation with the default rows, the check at
// every start that each defined table is there, and the service items of the
// stock table.
#pragma once

#include <string>
#include <vector>

namespace orvel::data {

// The stock codes of the three service items (empty until found or created).
extern std::string ServicesItemCode;
extern std::string PaymentItemCode;
extern std::string ServiceCashItemCode;

// The access keys of the auditor and the initial administrator profiles that a
// new data set gets: the environment's ORVEL_AUDITOR_KEY and ORVEL_ADMIN_KEY, else
// the three-digit defaults set in the build.
std::string InitialAuditorKey();
std::string InitialAdminKey();

// The files of an earlier data set found in a data directory that has no
// register folder ("DStack.set", stock::kFile, clients::kFile); a new data set is
// never made over them.
std::vector<std::string> LeftoverDataSetFiles();

// ---- Creation of a new data set ----

// The file a data set's creation writes first, in the data directory, and
// removes only once the data set is whole (its state file written). Its one
// line holds the creating process's id and start stamp.
inline const std::string kCreationMarkerFile = "DATASET.NEW";

enum class CreationState {
  kNone,         // no creation marker: a data set or a folder without one
  kRunning,      // a creation whose process still runs
  kInterrupted,  // a creation whose process is gone: its data set is not whole
};
// What the creation marker in the data directory says.
CreationState DataSetCreationState();

// Creates a new data set in the data directory: the creation marker first
// (refused, false and nothing done, when one exists, unless replaceInterrupted
// asks to take over the marker of an interrupted creation, whose files are
// then removed: the tables, format files, salt, state file and control copies
// the creation writes, and its folders when they are empty, never anything
// else); then InitializeDatabase and the save of the in-memory store
// (SaveVDiskOnExit); the marker goes once that is done. True when the data set
// is whole.
bool CreateDataSet(bool replaceInterrupted);

// What a start clears away: in the data directory and its folders the
// temporary files of atomic replaces whose process no longer runs, and a
// conversion copy nobody works on (RemoveStaleConversionCopy). Files of a
// running process are never touched.
void RemoveInterruptedWrites();

// Creates the data set: the definition registries and table kinds, every table
// of the table registry (V-disk tables in memory, disk tables as files when they
// do not exist yet) with its header and default rows, the default settings, the
// working folder, the register folder, the export folder and the salt of the
// entry keys. The caller saves the V-disk right after.
void InitializeDatabase();

// Builds the definition registries and checks that every table definition of
// type 0 has its data file in the data directory or is loaded on the V-disk,
// in registry order. heading is "липсват таблици" when one is missing, else
// empty; missing names the first missing table as its registry position, a
// blank and its name ("11 STOKI.TLK"), or, for a V-disk table while the state
// file "DStack.set" is not there, says that this file is missing and, when the
// register folder has it, that REGS\ZDSTACK.DOU holds its last image. When
// none is missing, each disk table is opened: an empty one, one shorter than
// its header or one whose header records are not the table's is the table
// error with its name (data/disk_table.h; the file stays as it was) and a
// last record cut short is reported. Creates the working folder when it does
// not exist and finds the service items.
void CheckTables(std::string& heading, std::string& missing);

// Sets ServicesItemCode, PaymentItemCode and ServiceCashItemCode from the stock
// table (column 2 compared upper-cased); a name not found leaves its variable.
void FindServiceItems();

// Adds each of the three service items that the stock table lacks (the next
// six-digit code, price "    1.00", active, today's date) and sets the codes.
void EnsureServiceItems();

// Gives the register folder the folder attribute plus the protected set (the
// normal set when the default protected flag is off).
void ProtectRegsFolder();

}  // namespace orvel::data
