// The numbered fatal errors, the pending-error state and the fatal-error routine.
//
// The program raises no exceptions for its own errors. A table, file or memory
// error that leaves the data store unusable goes through FatalError, which shows
// the code's English text with a context, removes this process's single-instance
// marker and ends the process. While LastErrorCode is not 0 the data store stops
// its loops, skips the write of a read-modify-write, and reports failure from
// every operation that reports success.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::platform {
class FileLock;
}

namespace orvel::data {

// The codes of the error-text table (1 to 28; 29 to 32 have an empty text, and a
// code above 32 is shown as "error " and its number).
enum ErrorCode : int32_t {
  kErrFileNotFound = 1,
  kErrDiskReadWrite = 2,
  kErrBadPointer = 3,
  kErrFileRead = 4,
  kErrTooManyColumns = 5,
  kErrTooWideTable = 6,
  kErrOpenFile = 7,
  kErrColumnOutOfTable = 8,
  kErrStackUnderBottom = 9,
  kErrLineUnderBottom = 10,
  kErrLineNegative = 11,
  kErrCellOutOfTable = 12,
  kErrWriteFile = 13,
  kErrBadFormat = 14,
  kErrStackOver = 15,
  kErrBadCheckSum1 = 16,
  kErrStreamOverflow = 17,
  kErrMemoryResize = 18,
  kErrMemoryRead = 19,
  kErrMemoryWrite = 20,
  kErrUnknownCommand = 21,
  kErrUnbalancedBrackets = 22,
  kErrBadMenuCommand = 23,
  kErrSeekUnderBottom = 24,
  kErrBadRegisterCheck = 25,
  kErrBadProcedureEntry = 26,
  kErrBadSortColumn = 27,
  kErrBadBlock = 28,
};

inline constexpr int32_t kErrorTextCount = 32;

// The file whose first line holds the identifier of the running copy.
inline constexpr const char* kLastProcessIdFile = "LASTPROCESSID.TXT";

// The code of the pending error, 0 when none.
extern int32_t LastErrorCode;
// The message of the last fatal error (at most 255 characters).
extern std::string LastErrorMessage;
// Set when the program is to end; the self-closing message box and the main
// window close the program when they find it set.
extern bool TerminateFlag;

// Fills the error-text table. Called once at start-up; FatalError fills it
// itself when a fatal error comes before that.
void InitErrorTexts();
// The text of a code: the table's entry for 1 .. 32 (empty for 29 .. 32), empty
// for any other code. Fills the table when it is still empty.
const std::string& ErrorText(int32_t code);

// The system lock this copy holds on "LASTPROCESSID.TXT" while it owns the
// data folder (the single-instance guard takes it). Nothing in the program
// opens that file another way while it is held: the lock would go with the
// close of any other descriptor of it (platform/file_lock.h).
platform::FileLock& ProcessIdFileLock();

// Deletes "LASTPROCESSID.TXT" in the current directory: the one this copy
// holds locked (while the name still gives it), or, when it holds none, one
// whose first line (trimmed) is this process's identifier.
void DeleteOwnProcessIdFile();

// LastErrorCode is not 0.
bool ErrorPending();

// Files the fatal-error routine deletes first: a private working copy that a
// routine writes for a moment and that must not outlive the run. The routine
// adds its file while the copy exists and takes it off once the copy is gone.
void AddFatalCleanupFile(const std::string& name);
void RemoveFatalCleanupFile(const std::string& name);
// For code <= 0 nothing happens and the call returns. Otherwise: LastErrorCode :=
// code; LastErrorMessage := the code's text (or "error " and the code for a code
// above 32), a blank and the context, cut to 255 characters; TerminateFlag :=
// true; the files added by AddFatalCleanupFile are deleted; the registers lock is let go when this process holds it
// (data/registers_lock.h); the message is written to the standard error as
// the line "Orvel: " + message (UTF-8) and shown in a modal box;
// "LASTPROCESSID.TXT" in the current directory is deleted when its first line
// (trimmed) is this process's identifier, so a second copy that fails never
// removes the running copy's marker; then the process ends
// (platform::exit_process) with the code as its status when it is 1 .. 255,
// else 255. Nothing after the call runs.
void FatalError(int32_t code, const std::string& context);

// When an error is pending, shows LastErrorMessage in a modal box; then clears
// LastErrorCode and LastErrorMessage in every case.
void ReportPendingError();

// A modal message box with an OK button showing the text.
void ShowShortMessage(const std::string& text);

// The context of the fatal error of a write of fileName that failed with the
// system's error number errorNumber (errno): the name, followed by ": " and the
// cause in words when it is one the user can act on (a full disk).
std::string WriteFailureContext(const std::string& fileName, int errorNumber);

}  // namespace orvel::data
