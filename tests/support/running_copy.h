// Test support: the running copy of the program in a child process, which
// passes the single-instance guard on the current directory and holds it
// until the test ends it; and the current directory as it stands, to show
// that a refused copy changed nothing in it.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "mainwindow/single_instance.h"
#include "platform/files.h"
#include "support/holding_child.h"

namespace orvel::testing {

// Every file and folder under the current directory with its bytes and its
// modification time.
inline std::map<std::string, std::string> folder_snapshot() {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string bytes;
    if (e.is_regular_file()) platform::read_whole_file(platform::from_system_path(e.path().string()), bytes);
    entries[e.path().string()] =
        bytes + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

// The running copy: a child that passed the guard, holding the data folder
// until it is ended (as a crash would end it: its marker stays).
class RunningCopy : public HoldingChild {
 public:
  RunningCopy() : HoldingChild([] { return mainwindow::CheckSingleInstance(); }) {}
};

}  // namespace orvel::testing
