// The registers lock: the one thing that serialises the appends of every
// process (workplace) that shares the registers folder REGS. Whoever appends
// to a file in REGS (the period registers, the event log, the closures
// register) or creates one holds this lock, appends at the file's end as it is
// then, and flushes the file before letting the lock go.
//
// The lock is the file REGS\BUSY_REGISTERS.MARK, and the system's record lock
// on that file (platform/file_lock.h, which also works on a network folder),
// held by its owner from the creation to the removal. The file is created in
// one exclusive step, whole and already locked (platform::FileLock::
// create_new), so the test and the creation are one operation and nobody
// finds it half-written or unlocked while its owner lives. It holds, as CR LF
// lines: "1", then "host=" the machine, "pid=" the process id, "start=" when
// that process started (platform::process_start_stamp), "taken=" the local
// date and time it was taken, "utc=" the same in seconds since 1970, and
// "end". A file without its last line names nobody (it was damaged from
// outside).
//
// A lock file whose system lock nobody holds has no live owner, whatever
// machine it names: its owner ended (killed, crashed, its machine gone) before
// it could remove the file. The next taker takes it over at once, without
// asking anyone, and writes a row to this month's event log saying whose lock
// it broke. Only a lock that a live process holds makes the taker wait.
//
// The holder removes the file on every way out: the end of its work, an
// exception, and the fatal-error routine (ReleaseRegistersLockAtExit), while
// it still holds the system lock, and only while the name still gives its
// own file, so a lock that another process broke and took is never removed
// by the one that lost it.
//
// Within one process the lock nests: a holder that takes it again (the event
// log written inside a commit) only counts.
#pragma once

#include <cstdint>
#include <string>

#include "data/hooks.h"

namespace orvel::data {

inline const std::string kRegistersLockFile = "BUSY_REGISTERS.MARK";
// About this long between two tries while another process holds the lock.
inline constexpr uint32_t kRegistersLockRetryMs = 100;
// A lock file nobody holds that stays unreadable this long is taken over (a
// shorter one may be a creation under way on a file system without links).
inline constexpr uint32_t kUnreadableLockGraceMs = 2000;
// A live holder that keeps the lock this long (two minutes: a commit takes well
// under a second) may be hanging: the wait offers to break its lock.
inline constexpr int64_t kRegistersLockBreakOfferSeconds = 120;

// REGS\BUSY_REGISTERS.MARK.
std::string RegistersLockFileName();

enum class LockFileState { kAbsent, kRead, kUnreadable };
// Reads the lock file: kRead with owner filled, kUnreadable when it is there
// but does not hold a whole owner, kAbsent when there is none. bytes := the
// file's content (empty when absent).
LockFileState ReadRegistersLockFile(RegistersLockOwner& owner, std::string& bytes);

// Whether owner is this process (this machine, process id and start).
bool OwnerIsThisProcess(const RegistersLockOwner& owner);

// Whether this process holds the lock now.
bool RegistersLockHeld();

// One holder of the lock; it lets the lock go when it is freed.
class RegistersLock {
 public:
  enum class Result {
    kTaken,      // this process holds the lock
    kCancelled,  // the waiter gave up (only when it may)
    kFailed,     // an error is pending, or the needed wait hook is empty (error 26)
  };

  RegistersLock() = default;
  ~RegistersLock() { Release(); }
  RegistersLock(const RegistersLock&) = delete;
  RegistersLock& operator=(const RegistersLock&) = delete;

  // Takes the lock, waiting while another process holds it: tries about every
  // 100 ms and calls RegistersLockWaitHook before each pause (a last call with
  // Ended once the wait is over). A lock file that no live process holds is
  // taken over without a round of the wait (after 2 s for one that names
  // nobody), and a row of event kEventRegistersLockBroken naming its owner is
  // written to this month's event log once the lock is had (when that log
  // exists by then); one that names this very process (a release that failed)
  // is taken back without a row. The hook's kCancel ends the wait when
  // cancellable; its kBreak, once the wait has lasted
  // kRegistersLockBreakOfferSeconds, breaks the live holder's lock (with the
  // row) and tries again. REGS is made when missing. A lock file that cannot
  // be written is error 13 with its name (nothing is left behind). Held
  // already by this process: counts once more. A second call on the same
  // holder changes nothing.
  Result Acquire(bool cancellable);
  bool Held() const { return held_; }
  // This holder's share; the last one removes the file (when it names this
  // process) and flushes the folder. Nothing when not held.
  void Release();

 private:
  bool held_ = false;
  uint64_t generation_ = 0;
};

// For the fatal-error routine: lets go of the lock whatever its count (the
// file is removed when it names this process); the holders still alive then
// hold nothing.
void ReleaseRegistersLockAtExit();

}  // namespace orvel::data
