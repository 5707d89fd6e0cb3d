/*
 * Carries out file operations with POSIX calls behind an interface that can be swapped while the
 * program runs. Callers ask file_system() for the implementation in force, open a File through it
 * and then work at explicit offsets on the descriptor that File owns. Failures come back as false,
 * -1, null or an empty string. A file's attribute mask is kept outside its content, as decimal
 * text in an extended attribute. The one piece of shared state is the pointer to the override in
 * force.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/files_posix.h"

namespace orvel::platform {

namespace posix {
namespace {

constexpr char kAttrXattr[] = "user.orvel.attr";

// The text has no terminator, so length alone bounds it. A failed lookup (-1) and an empty value
// (0) both give -1, as does any trailing character: "32" gives 32, "32x" gives -1.
int parse_stored_attr(const char* text, ssize_t length) {
  if (length <= 0) return -1;
  int value = -1;
  auto [end, ec] = std::from_chars(text, text + length, value);
  if (ec != std::errc() || end != text + length || value < 0) return -1;
  return value;
}

// On Linux the two names are one value; POSIX lets them differ, so both are tested.
bool xattr_unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// The decimal text of a mask; its length.
std::size_t attr_text(int attributes, char (&text)[16]) {
  // Sixteen characters hold any 32-bit int ("-2147483648" takes 11), so the conversion cannot run
  // out of room. No terminator is written.
  auto [end, ec] = std::to_chars(text, text + sizeof text, attributes);
  (void)ec;
  return static_cast<std::size_t>(end - text);
}

}  // namespace

int open_fd(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Opening a folder read-only succeeds on POSIX; none of our readers wants one.
  // (An open for writing the system refuses for a folder itself.)
  if ((flags & O_ACCMODE) != O_RDONLY) return fd;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after the close, which may itself change errno.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// Writes at the descriptor's own position, or at the end under O_APPEND. A short write is
// continued: if 4 of 10 bytes go out, data moves on by 4 and count drops to 6. After a failure,
// part of the data may already be in the file.
bool write_all(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushing a folder is what makes a name created, renamed or removed in it last through a system
// crash; flushing the file alone need not do that.
bool sync_dir_path(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder and say so with EINVAL; there is
  // nothing more to be done for them.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

int stored_attr(const std::string& path) {
  char text[32];
  return parse_stored_attr(text, ::getxattr(path.c_str(), kAttrXattr, text, sizeof text));
}

int stored_attr_fd(int fd) {
  char text[32];
  return parse_stored_attr(text, ::fgetxattr(fd, kAttrXattr, text, sizeof text));
}

// True also where the file system has no extended attributes, so success does not prove that a
// later stored_attr will find the mask.
bool store_attr(const std::string& path, int attributes) {
  char text[16];
  if (::setxattr(path.c_str(), kAttrXattr, text, attr_text(attributes, text), 0) == 0) return true;
  return xattr_unsupported(errno);
}

bool store_attr_fd(int fd, int attributes) {
  char text[16];
  if (::fsetxattr(fd, kAttrXattr, text, attr_text(attributes, text), 0) == 0) return true;
  return xattr_unsupported(errno);
}

void remove_attr_fd(int fd) { ::fremovexattr(fd, kAttrXattr); }

}  // namespace posix

namespace {

class PosixFile final : public File {
 public:
  PosixFile(int fd, bool appending, bool owner_only) : fd_(fd), appending_(appending), owner_only_(owner_only) {}
  // The result of this close is lost, so a caller that must know of a failure calls close() itself
  // first.
  ~PosixFile() override { close(); }

  // Returns fewer bytes than asked only at the end of the file: 8 bytes from offset 6 of a 10-byte
  // file read 4, then 0, and give 4. An error gives -1 even when some bytes had arrived.
  int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
    if (fd_ < 0 || offset < 0 || count < 0) return -1;
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, p + done, static_cast<std::size_t>(count - done), offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  // Refused on an appending file, because Linux ignores pwrite's offset under O_APPEND and would
  // put the data at the end.
  bool write_at(int64_t offset, const void* data, int64_t count) override {
    if (fd_ < 0 || offset < 0 || count < 0 || appending_) return false;
    const auto* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, p + done, static_cast<std::size_t>(count - done), offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += n;
    }
    return true;
  }

  // With O_APPEND the system finds the end at each write. Otherwise the end is looked up first and
  // written to second, which relies on nobody else extending the file in between.
  bool append(const void* data, int64_t count) override {
    if (fd_ < 0 || count < 0) return false;
    if (appending_) return posix::write_all(fd_, static_cast<const char*>(data), static_cast<std::size_t>(count));
    const int64_t end = size();
    return end >= 0 && write_at(end, data, count);
  }

  int64_t size() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
  }

  bool truncate(int64_t size) override {
    if (fd_ < 0 || size < 0) return false;
    int r;
    do {
      r = ::ftruncate(fd_, size);
    } while (r != 0 && errno == EINTR);
    return r == 0;
  }

  bool sync() override { return fd_ >= 0 && ::fsync(fd_) == 0; }

  bool close() override {
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    // Forgotten even when close fails: Linux has freed the number by then, and a second close
    // could hit a file opened since.
    fd_ = -1;
    return r == 0;
  }

  // Best effort, with nothing reported. The mask 07777 drops the file type and keeps the
  // permission bits (0100644 becomes 0644). A source without a stored attribute leaves this file's
  // own untouched.
  void take_metadata_of(const std::string& path) override {
    struct stat st;
    if (fd_ < 0 || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The file is ours, so these succeed. An owner-only file keeps its bits.
    if (!owner_only_) ::fchmod(fd_, st.st_mode & 07777);
    const int attr = posix::stored_attr(path);
    if (attr >= 0) posix::store_attr_fd(fd_, attr);
  }

 private:
  int fd_;
  bool appending_;
  bool owner_only_;
};

void take_status(const struct stat& st, FileStatus& status) {
  status.is_file = S_ISREG(st.st_mode);
  status.is_dir = S_ISDIR(st.st_mode);
  status.size = static_cast<int64_t>(st.st_size);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
  status.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return open_file(path, mode, false);
  }
  std::unique_ptr<File> open_private(const std::string& path, OpenMode mode) override {
    return open_file(path, mode, true);
  }
  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  // Unlike rename, which replaces an existing target, this fails with EEXIST; FileLock::create_new
  // relies on that to learn that the name is taken.
  bool link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str()) == 0;
  }
  bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
  bool sync_dir(const std::string& path) override { return posix::sync_dir_path(path); }

  bool overlaps_flushes() const override { return true; }

  bool stat(const std::string& path, FileStatus& status) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    take_status(st, status);
    return true;
  }
  bool list(const std::string& path, std::vector<ListedName>& names) override {
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    const int dfd = ::dirfd(dir);
    while (dirent* d = ::readdir(dir)) {
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      struct stat st;
      // A symbolic link is not followed, so it is listed as neither file nor folder.
      if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      names.push_back({d->d_name, S_ISREG(st.st_mode), S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    return true;
  }
  bool make_dir(const std::string& path) override { return ::mkdir(path.c_str(), 0700) == 0; }
  std::string full_path(const std::string& path) override {
    // Given a null buffer, realpath allocates the result, which must go back through free. It
    // fails for a path that does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
  }

 private:
  static std::unique_ptr<File> open_file(const std::string& path, OpenMode mode, bool owner_only) {
    int flags = O_RDWR;
    switch (mode) {
      case OpenMode::kRead: flags = O_RDONLY; break;
      case OpenMode::kReadWrite: flags = O_RDWR; break;
      case OpenMode::kCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
      // O_EXCL makes the test for the name and its creation one step, so of several creators only
      // one succeeds and the others get EEXIST.
      case OpenMode::kCreateNew: flags = O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::kAppend: flags = O_RDWR | O_CREAT | O_APPEND; break;
    }
    // An owner-only file is created 0600 (a umask can only narrow that), and
    // one that was there already is narrowed before the caller writes to it.
    const int fd = posix::open_fd(path, flags, owner_only ? 0600 : 0666);
    if (fd < 0) return nullptr;
    if (owner_only && ::fchmod(fd, 0600) != 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return nullptr;
    }
    // The flag must match O_APPEND above, since write_at and append choose their way by it.
    return std::make_unique<PosixFile>(fd, mode == OpenMode::kAppend, owner_only);
  }
};

// Null means the POSIX file system. The object pointed to is not owned and must outlive its
// override.
FileSystem* g_file_system = nullptr;

}  // namespace

FileSystem& posix_file_system() {
  // Never destroyed: tables are still flushed and files asked about while
  // static objects are torn down at exit, and a destroyed file system would
  // hand those calls to the interface's defaults, which ask it again.
  static PosixFileSystem* const fs = new PosixFileSystem;
  return *fs;
}

// These four defaults serve an implementation that does not override them. PosixFileSystem must
// override each one, or the call would come back here without end.
bool FileSystem::stat(const std::string& path, FileStatus& status) { return posix_file_system().stat(path, status); }

bool FileSystem::list(const std::string& path, std::vector<ListedName>& names) {
  return posix_file_system().list(path, names);
}

bool FileSystem::make_dir(const std::string& path) { return posix_file_system().make_dir(path); }

std::string FileSystem::full_path(const std::string& path) { return posix_file_system().full_path(path); }

// Looked up at each call, so a reference kept from earlier still names the file system of that
// moment.
FileSystem& file_system() { return g_file_system ? *g_file_system : posix_file_system(); }

// Overrides nest and must end in reverse order: with A, then B, ending B brings A back, and ending
// A restores what was there before.
FileSystemOverride::FileSystemOverride(FileSystem& fs) : previous_(g_file_system) { g_file_system = &fs; }

FileSystemOverride::~FileSystemOverride() { g_file_system = previous_; }

}  // namespace orvel::platform
