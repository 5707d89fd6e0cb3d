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

class RunningCopy {
 public:
  RunningCopy() {
    int ready[2], stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      const char ok = mainwindow::CheckSingleInstance() ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      char c;
      while (::read(stop[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char ok = 0;
    started_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
  }
  ~RunningCopy() { end(); }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // It passed the guard.
  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  // Ends it (as a crash would: its marker stays) and waits for it.
  void end() {
    if (stop_ < 0) return;
    ::close(stop_);
    stop_ = -1;
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool started_ = false;
};

}  // namespace orvel::testing
