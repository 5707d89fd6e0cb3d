#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace orvel::platform {
namespace {

// How often the lock is taken again when its file keeps losing its name
// under us; each round needs another holder to delete the file in between.
constexpr int kRenameRounds = 100;

int open_for_lock(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the open file is still the one the name gives.
bool still_named(int fd, const std::string& path) {
  struct stat by_fd, by_name;
  if (::fstat(fd, &by_fd) != 0 || ::stat(path.c_str(), &by_name) != 0) return false;
  return by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

FileLock::~FileLock() { release(); }

FileLock::Result FileLock::lock(const std::string& name) {
  release();
  if (name.empty() || name.find('\0') != std::string::npos) return Result::kError;
  const std::string path = to_system_path(name);
  for (int round = 0; round < kRenameRounds; ++round) {
    const int fd = open_for_lock(path);
    if (fd < 0) return Result::kError;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Result::kError;
    }
    int r;
    do {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      return busy ? Result::kHeldElsewhere : Result::kError;
    }
    if (still_named(fd, path)) {
      fd_ = fd;
      return Result::kLocked;
    }
    ::close(fd);  // the file went away between our open and our lock
  }
  return Result::kError;
}

bool FileLock::rewrite(const std::string& bytes) {
  if (fd_ < 0) return false;
  // Written over the old content and then cut to its length, never emptied
  // first: emptying a file and writing it again makes the file system push
  // it to the disk when it is closed, and the next start's emptying would
  // then wait for that write.
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  off_t at = 0;
  while (left > 0) {
    const ssize_t n = ::pwrite(fd_, data, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  if (st.st_size > at && ::ftruncate(fd_, at) != 0) return false;
  // No fsync: every reader sees the bytes at once through the system's cache,
  // and only a crash of the whole system could lose them, which also lets the
  // lock go; the next holder writes its own content over whatever was left.
  return true;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orvel::platform
