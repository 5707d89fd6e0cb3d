// Test support: another process holding the system lock of a lock file, as a
// workplace that lives does (platform/file_lock.h); and whether some live
// process holds a file's lock, as another process sees it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "support/holding_child.h"

namespace orvel::testing {

// A child that locks the file name, which must exist (written by the test
// with the content it needs), and holds it until it is ended.
class LockHolder : public HoldingChild {
 public:
  explicit LockHolder(const std::string& name)
      : HoldingChild([name] {
          static platform::FileLock lock;
          return lock.lock_existing(name) == platform::FileLock::Result::kLocked;
        }) {}
};

// Whether a live process holds the lock of the file name, as a process that
// holds nothing of it finds.
inline bool locked_by_a_live_process(const std::string& name) {
  const pid_t child = ::fork();
  if (child == 0) {
    platform::FileLock probe;
    ::_exit(probe.lock_existing(name) == platform::FileLock::Result::kHeldElsewhere ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orvel::testing
