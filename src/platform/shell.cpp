#include "platform/shell.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvel::platform {

namespace {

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

  // The opener runs as a grandchild that nobody waits for (the child in
  // between ends at once), so no zombie is left behind. A pipe closed on exec
  // tells whether the exec itself worked.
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
