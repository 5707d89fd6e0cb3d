#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "platform/file_system.h"
#include "platform/process.h"

namespace orvel::platform {
namespace {

// How often the lock is taken again when its file keeps losing its name
// under us; each round needs another holder to delete the file in between.
constexpr int kRenameRounds = 100;

// The locked byte: far past any content (which stays readable on a server
// that enforces record locks), within what every network file system takes.
constexpr off_t kLockedByte = off_t{1} << 30;

int open_fd(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A name that names no file (EINVAL).
bool no_file_name(const std::string& name) {
  if (!name.empty() && name.find('\0') == std::string::npos) return false;
  errno = EINVAL;
  return true;
}

void close_keeping_errno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// Takes the lock without waiting: 0, or -1 with errno EAGAIN when another
// holder has it. The lock of the open file description where the system has
// it (F_OFD_SETLK), the process's lock where it refuses that.
int set_lock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockedByte;
  fl.l_len = 1;
  int r;
#ifdef F_OFD_SETLK
  do {
    r = ::fcntl(fd, F_OFD_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  if (r == 0 || errno != EINVAL) {
    if (r != 0 && errno == EACCES) errno = EAGAIN;
    return r;
  }
  fl.l_pid = 0;
#endif
  do {
    r = ::fcntl(fd, F_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EACCES) errno = EAGAIN;
  return r;
}

bool same_file(int fd, const std::string& path) {
  struct stat by_fd, by_name;
  if (::fstat(fd, &by_fd) != 0 || ::stat(path.c_str(), &by_name) != 0) return false;
  return by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

bool is_regular(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return false;
}

bool write_all(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  off_t at = 0;
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, data, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Locks an open file that must be a regular one: kLocked with fd still open,
// or, with fd closed (errno kept), kHeldElsewhere when another holder has the
// lock and kError otherwise.
FileLock::Result lock_open_file(int fd, short type) {
  if (!is_regular(fd)) {
    close_keeping_errno(fd);
    return FileLock::Result::kError;
  }
  if (set_lock(fd, type) != 0) {
    const bool busy = errno == EAGAIN;
    close_keeping_errno(fd);
    return busy ? FileLock::Result::kHeldElsewhere : FileLock::Result::kError;
  }
  return FileLock::Result::kLocked;
}

}  // namespace

FileLock::~FileLock() { release(); }

FileLock::Result FileLock::lock(const std::string& name) {
  release();
  if (no_file_name(name)) return Result::kError;
  const std::string path = to_system_path(name);
  for (int round = 0; round < kRenameRounds; ++round) {
    // A folder cannot be opened for writing (EISDIR).
    const int fd = open_fd(path, O_RDWR | O_CREAT);
    if (fd < 0) return Result::kError;
    const Result locked = lock_open_file(fd, F_WRLCK);
    if (locked != Result::kLocked) return locked;
    if (same_file(fd, path)) {
      fd_ = fd;
      path_ = path;
      return Result::kLocked;
    }
    ::close(fd);  // the file went away between our open and our lock
  }
  errno = EAGAIN;
  return Result::kError;
}

FileLock::Result FileLock::lock_existing(const std::string& name) {
  release();
  if (no_file_name(name)) return Result::kError;
  const std::string path = to_system_path(name);
  short type = F_WRLCK;
  int fd = open_fd(path, O_RDWR);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    type = F_RDLCK;
    fd = open_fd(path, O_RDONLY);
  }
  if (fd < 0) return errno == ENOENT ? Result::kMissing : Result::kError;
  const Result locked = lock_open_file(fd, type);
  if (locked != Result::kLocked) return locked;
  if (!same_file(fd, path)) {
    ::close(fd);
    return Result::kMissing;
  }
  fd_ = fd;
  path_ = path;
  return Result::kLocked;
}

FileLock::Result FileLock::create_new(const std::string& name, const std::string& bytes, Durability durability) {
  release();
  if (no_file_name(name)) return Result::kError;
  FileSystem& fs = file_system();
  const std::string path = to_system_path(name);
  auto remove_keeping_errno = [&fs](const std::string& p) {
    const int saved = errno;
    fs.remove(p);
    errno = saved;
  };

  // The content, whole and flushed, in a file nobody else knows of yet.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  std::unique_ptr<File> file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temp = path + ".~" + std::to_string(current_process_id()) + "." + std::to_string(counter++);
    file = fs.open(temp, OpenMode::kCreateNew);
    if (!file && errno != EEXIST) return Result::kError;
  }
  if (!file) return Result::kError;
  bool written = file->write_at(0, bytes.data(), static_cast<int64_t>(bytes.size())) &&
                 (durability == Durability::kCacheOnly || file->sync());
  const int saved = errno;
  // Closed before the lock is taken: a process's lock would go with any close.
  written = file->close() && written;
  if (!written) {
    errno = saved;
    remove_keeping_errno(temp);
    return Result::kError;
  }
  const int fd = open_fd(temp, O_RDWR);
  if (fd < 0 || set_lock(fd, F_WRLCK) != 0) {
    if (fd >= 0) close_keeping_errno(fd);
    remove_keeping_errno(temp);
    return Result::kError;
  }
  const bool linked = fs.link(temp, path);
  const int link_error = errno;
  fs.remove(temp);
  if (linked) {
    fd_ = fd;
    path_ = path;
    if (durability == Durability::kDurable) fs.sync_dir(parent_of(path));
    return Result::kLocked;
  }
  ::close(fd);
  errno = link_error;
  if (link_error == EEXIST) return Result::kExists;
  if (link_error != EPERM && link_error != EOPNOTSUPP && link_error != ENOSYS) return Result::kError;

  // A file system without links: one exclusive create, locked before it is
  // written (through the lock's descriptor: the seam's file is closed first).
  std::unique_ptr<File> created = fs.open(path, OpenMode::kCreateNew);
  if (!created) return errno == EEXIST ? Result::kExists : Result::kError;
  created->close();
  const int own = open_fd(path, O_RDWR);
  if (own < 0 || !same_file(own, path) || set_lock(own, F_WRLCK) != 0) {
    // Somebody looking at the empty file holds it for a moment: it is taken
    // away again, and the caller tries once more as after any refusal.
    const bool busy = own >= 0 && errno == EAGAIN;
    if (own >= 0) close_keeping_errno(own);
    remove_keeping_errno(path);
    if (!busy) return Result::kError;
    errno = EEXIST;
    return Result::kExists;
  }
  fd_ = own;
  path_ = path;
  if (!write_all(own, bytes) || (durability != Durability::kCacheOnly && ::fsync(own) != 0)) {
    const int failed = errno;
    remove();
    errno = failed;
    return Result::kError;
  }
  if (durability == Durability::kDurable) fs.sync_dir(parent_of(path));
  return Result::kLocked;
}

bool FileLock::read(std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) return false;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

bool FileLock::rewrite(const std::string& bytes) {
  if (fd_ < 0) return false;
  // Written over the old content and then cut to its length, never emptied
  // first: emptying a file and writing it again makes the file system push
  // it to the disk when it is closed, and the next start's emptying would
  // then wait for that write.
  if (!write_all(fd_, bytes)) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  const off_t at = static_cast<off_t>(bytes.size());
  if (st.st_size > at && ::ftruncate(fd_, at) != 0) return false;
  // No fsync: every reader sees the bytes at once through the system's cache,
  // and only a crash of the whole system could lose them, which also lets the
  // lock go; the next holder writes its own content over whatever was left.
  return true;
}

bool FileLock::is_named(const std::string& name) const {
  return fd_ >= 0 && same_file(fd_, to_system_path(name));
}

bool FileLock::remove() {
  if (fd_ < 0) return false;
  // Nobody else changes the name of a file whose lock is held, so the name
  // tested here is the name removed.
  const bool removed = same_file(fd_, path_) && file_system().remove(path_);
  release();
  return removed;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace orvel::platform
