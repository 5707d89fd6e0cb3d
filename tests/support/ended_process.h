// Test support: the id of a process that has ended (and been waited for), for
// files and markers that name their writer's process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace orvel::testing {

// A child that ends at once; its id, -1 when it could not be started.
inline int ended_process_id() {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(0);
  return ::waitpid(child, nullptr, 0) == child ? static_cast<int>(child) : -1;
}

}  // namespace orvel::testing
