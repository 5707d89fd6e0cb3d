// The registers lock: the one thing that serialises the appends of every
// process (workplace) that shares the registers folder REGS. Whoever appends
// to a file in REGS (the period registers, the event log, the closures
// register) or creates one holds this lock, appends at the file's end as it is
// then, and flushes the file before letting the lock go.
//
// The lock is the file REGS\BUSY_REGISTERS.MARK, taken with one exclusive
// create through the file-system seam, so the test and the creation are one
// operation: its content is written and flushed in a temporary file that is
// then given the lock's name in one step refused when the name exists (a
// link; O_CREAT|O_EXCL where the file system has no links), so the file is
// never seen half-written. It holds, as CR LF lines: "1", then
// "host=" the machine, "pid=" the process id, "start=" when that process
// started (platform::process_start_stamp), "taken=" the local date and time it
// was taken, "utc=" the same in seconds since 1970, and "end"; the folder is
// flushed before the holder goes on. A file without its last line names
// nobody (it was damaged from outside).
//
// The holder removes the file on every way out: the end of its work, an
// exception, and the fatal-error routine (ReleaseRegistersLockAtExit) — and
// only while the file still names this process, so a lock that another
// process broke and took is never removed by the one that lost it.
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
// A lock file that stays unreadable this long names nobody: it may be broken.
inline constexpr uint32_t kUnreadableLockGraceMs = 2000;

// REGS\BUSY_REGISTERS.MARK.
std::string RegistersLockFileName();

enum class LockFileState { kAbsent, kRead, kUnreadable };
// Reads the lock file: kRead with owner filled, kUnreadable when it is there
// but does not hold a whole owner, kAbsent when there is none. bytes := the
// file's content (empty when absent).
LockFileState ReadRegistersLockFile(RegistersLockOwner& owner, std::string& bytes);

// Whether owner is this process (this machine, process id and start).
bool OwnerIsThisProcess(const RegistersLockOwner& owner);
// Whether owner is gone: this machine, and its process no longer runs or is a
// later process under the same id.
bool OwnerIsGone(const RegistersLockOwner& owner);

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
  // Ended once the wait is over). The hook's kCancel ends the wait when
  // cancellable; its kBreak removes a stale lock (Stale: this machine and the
  // holder's process is gone, or a file that has named nobody for 2 s) and
  // tries again. A lock file that names this very process while it holds
  // nothing (a release that failed) is taken back without waiting. REGS is
  // made when missing. A lock file that cannot be written is error 13 with its
  // name (nothing is left behind). Held already by this process: counts once
  // more. A second call on the same holder changes nothing.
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
