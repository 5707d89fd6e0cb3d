#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/text.h"

namespace orvel::platform {
namespace {

constexpr char kAttrXattr[] = "user.orvel.attr";
constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kReadChunk = 64 * 1024;

// The system path of a name; false for a name the system cannot be given (a zero
// byte would silently cut it short and name another file).
bool sys_path(const std::string& name, std::string& path) {
  if (name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  path = to_system_path(name);
  return true;
}

int open_fd(const std::string& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Opening a folder read-only succeeds on POSIX; none of our readers wants one.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int open_name(const std::string& name, int flags) {
  std::string path;
  if (!sys_path(name, path)) return -1;
  return open_fd(path, flags);
}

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

bool close_fd(int& fd) {
  if (fd < 0) return true;
  int r = ::close(fd);
  fd = -1;
  return r == 0;
}

// The mask in a stored attribute value; -1 when there is none or it is no number.
int parse_stored_attr(const char* text, ssize_t length) {
  if (length <= 0) return -1;
  int value = -1;
  auto [end, ec] = std::from_chars(text, text + length, value);
  if (ec != std::errc() || end != text + length || value < 0) return -1;
  return value;
}

int stored_attr(const std::string& path) {
  char text[32];
  return parse_stored_attr(text, ::getxattr(path.c_str(), kAttrXattr, text, sizeof text));
}

int stored_attr_fd(int fd) {
  char text[32];
  return parse_stored_attr(text, ::fgetxattr(fd, kAttrXattr, text, sizeof text));
}

bool xattr_unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// Stores the mask on an open file; a file system without extended attributes
// counts as success.
bool store_attr_fd(int fd, int attributes) {
  char text[16];
  auto [end, ec] = std::to_chars(text, text + sizeof text, attributes);
  (void)ec;
  if (::fsetxattr(fd, kAttrXattr, text, static_cast<std::size_t>(end - text), 0) == 0) return true;
  return xattr_unsupported(errno);
}

int mask_for(int stored, bool is_dir) {
  if (stored < 0) return is_dir ? kAttrDirectory : kAttrArchive;
  return (stored & ~kAttrDirectory) | (is_dir ? kAttrDirectory : 0);
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A system path as the program writes it: Windows-1251 with "\" between folders.
std::string to_program_form(const std::string& path) {
  std::string s = from_system_path(path);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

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

}  // namespace

std::string to_system_path(const std::string& name) {
  std::string path = cp1251_to_utf8(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string from_system_path(const std::string& path) { return utf8_to_cp1251(path); }

// ---- RecordFile ----

RecordFile::~RecordFile() { close(); }

bool RecordFile::open_existing(const std::string& name) {
  close();
  fd_ = open_name(name, O_RDWR);
  return fd_ >= 0;
}

bool RecordFile::open_read_only(const std::string& name) {
  close();
  fd_ = open_name(name, O_RDONLY);
  return fd_ >= 0;
}

bool RecordFile::create(const std::string& name) {
  close();
  fd_ = open_name(name, O_RDWR | O_CREAT | O_TRUNC);
  return fd_ >= 0;
}

int64_t RecordFile::read_at(int64_t offset, void* buffer, int64_t count) {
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

bool RecordFile::write_at(int64_t offset, const void* buffer, int64_t count) {
  if (fd_ < 0 || offset < 0 || count < 0) return false;
  const auto* p = static_cast<const char*>(buffer);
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

int64_t RecordFile::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool RecordFile::truncate(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  int r;
  do {
    r = ::ftruncate(fd_, size);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool RecordFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool RecordFile::close() { return close_fd(fd_); }

// ---- TextFileReader ----

TextFileReader::~TextFileReader() { close(); }

bool TextFileReader::open(const std::string& name) {
  close();
  error_ = false;
  at_end_ = false;
  buffer_.clear();
  pos_ = 0;
  fd_ = open_name(name, O_RDONLY);
  return fd_ >= 0;
}

bool TextFileReader::fill() {
  buffer_.clear();
  pos_ = 0;
  if (fd_ < 0 || at_end_) return false;
  buffer_.resize(kReadChunk);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), kReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = true;
    at_end_ = true;
    buffer_.clear();
    return false;
  }
  buffer_.resize(static_cast<std::size_t>(n));
  return true;
}

bool TextFileReader::read_line(std::string& line) {
  line.clear();
  if (fd_ < 0) return false;
  // Only the first 256 bytes of a line are kept: 255 characters and a possible
  // CR of the line end; the rest is counted and skipped.
  constexpr std::size_t kKeep = kMaxLine + 1;
  std::size_t raw = 0;
  char last = 0;
  bool ended = false;
  while (!ended) {
    if (pos_ >= buffer_.size() && !fill()) break;
    const char* start = buffer_.data() + pos_;
    std::size_t avail = buffer_.size() - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
    if (take > 0) {
      if (line.size() < kKeep) line.append(start, std::min(take, kKeep - line.size()));
      raw += take;
      last = start[take - 1];
    }
    pos_ += take;
    if (nl) {
      ++pos_;
      ended = true;
    }
  }
  if (!ended && (error_ || raw == 0)) {
    line.clear();
    return false;
  }
  std::size_t length = (raw > 0 && last == '\r') ? raw - 1 : raw;
  line.resize(std::min(length, kMaxLine));
  return true;
}

bool TextFileReader::eof() {
  if (fd_ < 0) return true;
  if (pos_ < buffer_.size()) return false;
  return !fill();
}

bool TextFileReader::close() {
  buffer_.clear();
  pos_ = 0;
  return close_fd(fd_);
}

// ---- TextFileWriter ----

TextFileWriter::~TextFileWriter() { close(); }

bool TextFileWriter::create(const std::string& name) {
  close();
  fd_ = open_name(name, O_WRONLY | O_CREAT | O_TRUNC);
  return fd_ >= 0;
}

bool TextFileWriter::create_new(const std::string& name) {
  close();
  fd_ = open_name(name, O_WRONLY | O_CREAT | O_EXCL);
  return fd_ >= 0;
}

bool TextFileWriter::append(const std::string& name) {
  close();
  fd_ = open_name(name, O_WRONLY | O_CREAT | O_APPEND);
  return fd_ >= 0;
}

bool TextFileWriter::write(const std::string& text) {
  return fd_ >= 0 && write_all(fd_, text.data(), text.size());
}

bool TextFileWriter::write_line(const std::string& line) {
  // One write for the line and its end, so an appended line is never split by
  // another writer's.
  std::string text;
  text.reserve(line.size() + 2);
  text += line;
  text += "\r\n";
  return write(text);
}

bool TextFileWriter::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool TextFileWriter::close() { return close_fd(fd_); }

// ---- Whole files ----

bool file_exists(const std::string& name) {
  std::string path;
  struct stat st;
  return sys_path(name, path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const std::string& name) {
  std::string path;
  struct stat st;
  return sys_path(name, path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool delete_file(const std::string& name) {
  std::string path;
  return sys_path(name, path) && ::unlink(path.c_str()) == 0;
}

bool copy_file(const std::string& source, const std::string& target) {
  std::string target_path;
  if (!sys_path(target, target_path)) return false;
  int in = open_name(source, O_RDONLY);
  if (in < 0) return false;
  // Opened without O_TRUNC so that a copy onto the source itself is caught
  // before anything of it is lost.
  int out = open_fd(target_path, O_WRONLY | O_CREAT);
  bool ok = out >= 0;
  struct stat in_st, out_st;
  if (ok && ::fstat(in, &in_st) == 0 && ::fstat(out, &out_st) == 0 && in_st.st_dev == out_st.st_dev &&
      in_st.st_ino == out_st.st_ino) {
    errno = EINVAL;
    ok = false;
  }
  ok = ok && ::ftruncate(out, 0) == 0;
  std::string chunk(kReadChunk, '\0');
  while (ok) {
    ssize_t n = ::read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(out, chunk.data(), static_cast<std::size_t>(n));
  }
  if (ok) {
    int attr = stored_attr_fd(in);
    if (attr >= 0) {
      store_attr_fd(out, attr);
    } else {
      ::fremovexattr(out, kAttrXattr);  // the target's own mask must not survive
    }
  }
  ::close(in);
  if (!close_fd(out)) ok = false;
  return ok;
}

bool rename_file(const std::string& from, const std::string& to) {
  std::string a, b;
  return sys_path(from, a) && sys_path(to, b) && ::rename(a.c_str(), b.c_str()) == 0;
}

bool make_dir(const std::string& name) {
  std::string path;
  if (!sys_path(name, path)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_dir(const std::string& name) {
  std::string path;
  return sys_path(name, path) && ::rmdir(path.c_str()) == 0;
}

bool read_whole_file(const std::string& name, std::string& bytes) {
  bytes.clear();
  int fd = open_name(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[16 * 1024];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

namespace {

// A new temporary file beside path, named path + ".~" + the process id + "." +
// a counter: the process id keeps two workplaces apart, the counter two calls
// of one, and O_EXCL a leftover of a crash. -1 on a failure.
int create_temp_beside(const std::string& path, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".~" + std::to_string(current_process_id()) + "." + std::to_string(counter++);
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  return fd;
}

}  // namespace

bool write_file_exclusive(const std::string& name, const std::string& bytes) {
  std::string path;
  if (!sys_path(name, path) || path.empty()) return false;
  std::string temp;
  int fd = create_temp_beside(path, temp);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (!close_fd(fd)) ok = false;
  bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
  int saved = errno;
  ::unlink(temp.c_str());
  if (ok && !linked && saved != EEXIST) {
    // A file system without links: one exclusive create, written at once.
    int out;
    do {
      out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (out < 0 && errno == EINTR);
    linked = out >= 0 && write_all(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
    saved = errno;
    if (out >= 0 && !close_fd(out)) linked = false;
    if (out >= 0 && !linked) ::unlink(path.c_str());
  }
  if (!linked) {
    errno = saved;
    return false;
  }
  return sync_dir_path(parent_of(path));
}

bool write_file_atomic(const std::string& name, const std::string& bytes) {
  std::string path;
  if (!sys_path(name, path) || path.empty()) return false;
  struct stat old_st;
  bool had_old = ::stat(path.c_str(), &old_st) == 0;
  if (had_old && S_ISDIR(old_st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  int old_attr = had_old ? stored_attr(path) : -1;

  // A name of our own beside the target.
  std::string temp;
  int fd = create_temp_beside(path, temp);
  if (fd < 0) return false;

  bool ok = write_all(fd, bytes.data(), bytes.size());
  if (ok && had_old) {
    // The new file is ours, so these succeed; the old file's permission bits
    // and mask carry over unchanged.
    ::fchmod(fd, old_st.st_mode & 07777);
    if (old_attr >= 0) store_attr_fd(fd, old_attr);
  }
  ok = ok && ::fsync(fd) == 0;
  if (!close_fd(fd)) ok = false;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  return sync_dir_path(parent_of(path));
}

int atomic_temp_owner(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t mark = leaf.rfind(".~");
  if (mark == std::string::npos || mark == 0) return -1;
  const std::string rest = leaf.substr(mark + 2);
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) return -1;
  auto all_digits = [](const std::string& t) {
    return !t.empty() && t.size() <= 9 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string pid = rest.substr(0, dot);
  if (!all_digits(pid) || !all_digits(rest.substr(dot + 1))) return -1;
  return std::atoi(pid.c_str());
}

int remove_stale_atomic_temps(const std::string& folder, bool recursive) {
  std::string path;
  if (!sys_path(folder, path)) return 0;
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (!dir) return 0;
  if (!path.empty() && path.back() != '/') path += '/';
  std::vector<std::string> subfolders;
  int removed = 0;
  const int dfd = ::dirfd(dir);
  while (dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (recursive) subfolders.push_back(d->d_name);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    const int owner = atomic_temp_owner(d->d_name);
    if (owner <= 0 || owner == current_process_id() || is_process_alive(owner)) continue;
    if (::unlinkat(dfd, d->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  for (const std::string& sub : subfolders) {
    const std::string child = folder.empty() ? from_system_path(sub) : folder + "\\" + from_system_path(sub);
    removed += remove_stale_atomic_temps(child, true);
  }
  return removed;
}

int64_t file_size(const std::string& name) {
  std::string path;
  struct stat st;
  if (!sys_path(name, path) || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

bool sync_dir(const std::string& name) {
  std::string path;
  return sys_path(name, path) && sync_dir_path(path);
}

std::vector<DirEntry> list_directory(const std::string& folder) {
  std::vector<DirEntry> entries;
  std::string path;
  if (!sys_path(folder, path)) return entries;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return entries;
  if (!path.empty() && path.back() != '/') path += '/';
  int dfd = ::dirfd(dir);
  while (dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    DirEntry e;
    e.name = from_system_path(d->d_name);
    // Only a real folder is a folder: a link is never followed into one.
    e.is_dir = S_ISDIR(st.st_mode);
    e.attributes = mask_for(stored_attr(path + d->d_name), e.is_dir);
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// ---- Current directory and paths ----

std::string current_dir_system() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::string current_dir() { return to_program_form(current_dir_system()); }

bool set_current_dir(const std::string& name) {
  std::string path;
  return sys_path(name, path) && ::chdir(path.c_str()) == 0;
}

bool set_current_dir_system(const std::string& system_path) {
  if (system_path.find('\0') != std::string::npos) return false;
  return ::chdir(system_path.c_str()) == 0;
}

std::string full_path(const std::string& name) {
  auto is_sep = [](char c) { return c == '\\' || c == '/'; };
  std::vector<std::string> parts;
  auto add = [&](const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && is_sep(text[i])) ++i;
      std::size_t j = i;
      while (j < text.size() && !is_sep(text[j])) ++j;
      std::string part = text.substr(i, j - i);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(std::move(part));
      }
      i = j;
    }
  };
  if (name.empty() || !is_sep(name.front())) add(current_dir());
  add(name);
  std::string result;
  for (const auto& part : parts) result += "\\" + part;
  if (result.empty() || (!name.empty() && is_sep(name.back()))) result += "\\";
  return result;
}

std::string canonical_system_path(const std::string& system_path) {
  if (system_path.find('\0') != std::string::npos) return std::string();
  char* resolved = ::realpath(system_path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string program_dir() {
  std::string exe = program_path_system();
  if (exe.empty()) return std::string();
  std::string dir = parent_of(exe);
  return dir == "/" ? std::string() : to_program_form(dir);
}

// ---- Attributes ----

int file_attributes(const std::string& name) {
  std::string path;
  struct stat st;
  if (!sys_path(name, path) || ::stat(path.c_str(), &st) != 0) return -1;
  return mask_for(stored_attr(path), S_ISDIR(st.st_mode));
}

bool set_file_attributes(const std::string& name, int attributes) {
  std::string path;
  struct stat st;
  if (attributes < 0 || !sys_path(name, path) || ::stat(path.c_str(), &st) != 0) return false;
  char text[16];
  auto [end, ec] = std::to_chars(text, text + sizeof text, attributes);
  (void)ec;
  if (::setxattr(path.c_str(), kAttrXattr, text, static_cast<std::size_t>(end - text), 0) == 0) return true;
  return xattr_unsupported(errno);
}

}  // namespace orvel::platform
