// The data layer's calls up into the layers above it: each a std::function
// that an upper layer installs at start-up (the main window installs all of
// these, in mainwindow/install_hooks.cpp). A hook says what it is called for
// and what an empty one means. Where the program needs a hook, an empty one
// is never passed over: the call is the fatal error 26 ("bad procedure
// entry") with the hook's name, and MissingHooks lists it, which the
// whole-program test checks after start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvel::data {

// Shows the self-closing message box with a heading and a text for a number
// of seconds: a missing or inactive workplace or trading site (the settings
// load), the cut-short last record of a table file (data/disk_table.h).
// Needed.
extern std::function<void(const std::string& heading, const std::string& text, double seconds)>
    TempMessageHook;

// TempMessageHook once in a run for each file and heading: a defect of a file
// that the program works around (a last record cut short, a stray format file)
// is said once, however often the file is opened. An empty hook is error 26.
void ShowTempMessageOnce(const std::string& fileName, const std::string& heading, const std::string& text,
                         double seconds);

// The progress of a long table operation: a title, a text and a percent; a
// percent of 100 or more ends the display (data/progress.h). Needed.
extern std::function<void(const std::string& title, const std::string& text, double percent)>
    ProgressCallback;

// The browser's current row (the record its grid's cursor is on), for the
// event log's rows of browser edits (data/event_log.h). Needed.
extern std::function<int32_t()> BrowserCurrentRowHook;

// Whether the browser shows a table of the in-memory store, for reading the
// shown table's cells (data/table_stack.h). Needed.
extern std::function<bool()> BrowserOnVDiskHook;

// The cash amount of the daily closure being logged: the first of the sums
// the fiscal device returned with the closure (data/event_log.h). Needed.
extern std::function<double()> ClosureCashAmountHook;

// Who holds the registers lock (data/registers_lock.h), as its file says.
struct RegistersLockOwner {
  std::string Host;        // the holder's machine (as the system names it)
  int Pid = 0;             // its process id
  std::string StartStamp;  // when that process started (platform::process_start_stamp)
  std::string TakenText;   // when the lock was taken, local "dd.mm.yyyy hh:mm:ss"
  int64_t TakenUtc = 0;    // the same as seconds since 1970 (UTC)
};

// One round of waiting for the registers lock, for the waiting window. A round
// comes only while a live process holds the lock (its file is locked by the
// system): a lock whose holder is gone is taken over without a round.
struct RegistersLockWait {
  // The lock file, as a full path.
  std::string FileName;
  // The lock file could be read: Owner says who holds it.
  bool OwnerKnown = false;
  RegistersLockOwner Owner;
  // How long the holder has had it (from its own time of taking; 0 when not
  // known) and how long this wait has lasted, in seconds.
  int64_t HeldSeconds = 0;
  int64_t WaitedSeconds = 0;
  // The holder has kept the lock kRegistersLockBreakOfferSeconds
  // (data/registers_lock.h), by its own time of taking or by this wait: the
  // lock may be broken (an administrator's decision: its holder may hang).
  bool LongHeld = false;
  // The waiter may give up (the document then stays pending).
  bool Cancellable = false;
  // The wait is over (taken, cancelled or failed): the window closes; the
  // answer is not read.
  bool Ended = false;
};

enum class RegistersLockChoice { kWait, kCancel, kBreak };

// Called about every 100 ms while another process holds the registers lock
// (data/registers_lock.h): shows who holds it and for how long, keeps the
// window painted, and answers whether to go on waiting, give up (only when
// Cancellable) or break the lock (only when LongHeld). A last call with Ended
// closes the window. Needed.
extern std::function<RegistersLockChoice(const RegistersLockWait& wait)> RegistersLockWaitHook;

// The names of the hooks above that the program needs and that are empty, in
// the order above; empty once an upper layer has installed them all.
std::vector<std::string> MissingHooks();

// Error 26 ("bad procedure entry") with the hook's name as the context: an
// empty hook that the program needed.
void ReportMissingHook(const std::string& name);

}  // namespace orvel::data
