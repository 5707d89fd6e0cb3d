// Opening a document or an address with the program the desktop associates
// with it.
#pragma once

#include <functional>
#include <string>

namespace orvel::platform {

// Opens target (a file's system path, or an address) the way the desktop
// opens it: xdg-open is started with target as its one argument, never
// through a shell, and is watched for at most a second, not waited for. False
// when it could not be started (no xdg-open, no process) or ended within that
// second with a failure status (no program for the target); still running
// then, it counts as opened. An empty target opens nothing (false).
bool shell_open(const std::string& target);

// Tests: while set, shell_open hands the target to this instead of starting
// anything and returns its answer.
void set_shell_open_handler(std::function<bool(const std::string& target)> handler);

}  // namespace orvel::platform
