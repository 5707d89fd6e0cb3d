// Test support: a child process that takes something (a lock, the data
// folder) and holds it until the test ends it, as another running program
// does.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orvel::testing {

class HoldingChild {
 public:
  // take runs in the child; it holds what take took (true) until ended.
  explicit HoldingChild(const std::function<bool()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const char ok = take() ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    started_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
  }
  ~HoldingChild() { end(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  // What take took is held.
  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  // Kills the child (as a crash would: whatever it wrote stays) and waits
  // for it.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

}  // namespace orvel::testing
