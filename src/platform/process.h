// The process: exit at once, identifiers, liveness.
#pragma once

#include <functional>
#include <string>

namespace orvel::platform {

// Ends the process at once with the status (no destructors, no flushing: every
// write of the program is unbuffered). When an exit handler is installed it is
// called instead; a test's handler throws ProcessExit, so a fatal path can be
// asserted without ending the test binary.
[[noreturn]] void exit_process(int status);

struct ProcessExit {
  int status;
};

// Installs the handler (an empty function restores the real exit). The handler
// must not return; if it does, the process ends anyway.
void set_exit_handler(std::function<void(int)> handler);

int current_process_id();
// true when a process with this id runs (also one of another user); false for
// one that has ended, even while it is not yet waited for, and for 0 and
// negative ids.
bool is_process_alive(int pid);
// When the process started, as a text that tells it from a later process given
// the same id ("" when it does not run or the system does not say).
std::string process_start_stamp(int pid);
// This machine's host name as the system gives it (UTF-8; "" when it does
// not say), for files that name their writer's machine.
std::string host_name();

// The command line as the program received it (argv[1..]), each converted from
// UTF-8 to Windows-1251, and in raw system form for paths.
void set_command_line(int argc, char** argv);
int param_count();
// 1-based; "" out of range. Index 0 is the program file (program_path_system).
std::string param_str(int index);          // Windows-1251 ("?" for what it lacks)
std::string param_str_system(int index);   // as given (UTF-8)
// The program file: /proc/self/exe, or argv[0] resolved where there is no /proc;
// "" when neither tells.
std::string program_path_system();

}  // namespace orvel::platform
