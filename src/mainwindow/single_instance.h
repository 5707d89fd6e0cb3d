// Only one copy of the program works on a data folder at a time.
//
// The copy that owns the data folder holds an exclusive lock on the marker
// "LASTPROCESSID.TXT" there (platform/file_lock.h, data::ProcessIdFileLock)
// for its whole life; the
// marker holds its process id in decimal followed by CR LF. The system drops
// the lock when the process ends in any way, so a marker left behind by a
// crash is simply taken over by the next start, and two copies started at the
// same moment cannot both pass. The orderly end and the fatal-error routine
// delete the marker only when it holds their own id
// (data::DeleteOwnProcessIdFile).
#pragma once

#include <cstdint>

namespace orvel::mainwindow {

// Runs the check in the current directory, the data folder. It must come
// before the program writes anything there.
//
// No other running copy holds the marker: this process takes the lock and
// rewrites the marker with its own id (normal attribute set); true. A second
// call in the same process rewrites the marker again.
//
// Another running copy holds it: the modal message "Това е втори екземпляр на
// тази програма работи. Затворете първия и опитайте отново." is shown,
// TerminateFlag is set, LastErrorCode := 1 (so that the close sequence and
// every table operation do nothing: no "22" event, no temporary file removed,
// no marker deleted), the application is asked to terminate, and the result
// is false. The marker and every other file are left exactly as they were.
// OtherCopyRuns := 1 (0 after every other outcome).
//
// The guard cannot be set up (the marker can neither be made, opened, locked
// nor written): the start is refused as for a second copy (TerminateFlag,
// LastErrorCode 1, the application asked to terminate, false), since nothing
// would keep a second copy off the data folder. The message names the cause:
// "грешка при запис във файл LASTPROCESSID.TXT: " and why (a folder in its
// place, no right to write, ...) when the marker is there, and "В папката с
// данни " the folder " не може да се записва: " and why when it is not (a
// read-only data folder).
bool CheckSingleInstance();

// 1 when the last CheckSingleInstance met another running copy.
extern uint8_t OtherCopyRuns;

}  // namespace orvel::mainwindow
