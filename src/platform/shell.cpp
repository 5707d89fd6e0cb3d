#include "platform/shell.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace orvel::platform {

namespace {

// How long the opener is watched for a failure status, and how often.
constexpr int kOpenerVerdictMs = 1000;
constexpr int kOpenerPollMs = 10;

std::function<bool(const std::string&)>& open_handler() {
  static std::function<bool(const std::string&)> handler;
  return handler;
}

}  // namespace

void set_shell_open_handler(std::function<bool(const std::string& target)> handler) {
  open_handler() = std::move(handler);
}

bool shell_open(const std::string& target) {
  if (target.empty() || target.find('\0') != std::string::npos) return false;
  if (open_handler()) return open_handler()(target);

  // The opener runs as a grandchild of its own session. The child in between
  // watches it for a moment: xdg-open that finds no program for the target
  // ends at once with a failure status, while one that started a viewer in
  // the foreground is still running, and is then left to itself (the child
  // ends, so no zombie is left behind). A pipe closed on exec carries a
  // failed exec or a failure status back.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t opener = ::fork();
    if (opener == 0) {
      ::execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
      const int error = errno;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    if (opener < 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
    }
    for (int waited = 0; opener > 0 && waited < kOpenerVerdictMs; waited += kOpenerPollMs) {
      int status = 0;
      const pid_t done = ::waitpid(opener, &status, WNOHANG);
      if (done == opener) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          const int failed = -1;
          [[maybe_unused]] const ssize_t n = ::write(report[1], &failed, sizeof failed);
        }
        break;
      }
      if (done < 0 && errno != EINTR) break;
      const timespec pause{0, kOpenerPollMs * 1000000L};
      ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return n == 0;
}

}  // namespace orvel::platform
