#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/files_posix.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/text.h"

namespace orvel::platform {
namespace {

using posix::open_fd;
using posix::stored_attr;
using posix::write_all;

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

int open_name(const std::string& name, int flags) {
  std::string path;
  if (!sys_path(name, path)) return -1;
  return open_fd(path, flags);
}

// A name opened through the file system in use; nullptr on a failure.
std::unique_ptr<File> open_file(const std::string& name, OpenMode mode, Privacy privacy = Privacy::kShared) {
  std::string path;
  if (!sys_path(name, path)) return nullptr;
  return privacy == Privacy::kOwnerOnly ? file_system().open_private(path, mode) : file_system().open(path, mode);
}

bool close_file(std::unique_ptr<File>& file) {
  if (!file) return true;
  const bool ok = file->close();
  file.reset();
  return ok;
}

// Closes what file held and opens name; whether it opened.
bool reopen(std::unique_ptr<File>& file, const std::string& name, OpenMode mode,
            Privacy privacy = Privacy::kShared) {
  close_file(file);
  file = open_file(name, mode, privacy);
  return file != nullptr;
}

bool close_fd(int& fd) {
  if (fd < 0) return true;
  int r = ::close(fd);
  fd = -1;
  return r == 0;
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

}  // namespace

std::string to_system_path(const std::string& name) {
  std::string path = cp1251_to_utf8(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string from_system_path(const std::string& path) { return utf8_to_cp1251(path); }

// ---- RecordFile ----

bool RecordFile::open_existing(const std::string& name) { return reopen(file_, name, OpenMode::kReadWrite); }

bool RecordFile::open_read_only(const std::string& name) { return reopen(file_, name, OpenMode::kRead); }

bool RecordFile::create(const std::string& name) { return reopen(file_, name, OpenMode::kCreate); }

int64_t RecordFile::read_at(int64_t offset, void* buffer, int64_t count) {
  return file_ ? file_->read_at(offset, buffer, count) : -1;
}

bool RecordFile::write_at(int64_t offset, const void* buffer, int64_t count) {
  return file_ && file_->write_at(offset, buffer, count);
}

int64_t RecordFile::size() const { return file_ ? file_->size() : -1; }

bool RecordFile::truncate(int64_t size) { return file_ && file_->truncate(size); }

bool RecordFile::sync() { return file_ && file_->sync(); }

bool RecordFile::close() { return close_file(file_); }

// ---- TextFileReader ----

bool TextFileReader::open(const std::string& name) {
  close();
  error_ = false;
  at_end_ = false;
  filled_ = 0;
  pos_ = 0;
  offset_ = 0;
  return reopen(file_, name, OpenMode::kRead);
}

bool TextFileReader::fill() {
  filled_ = 0;
  pos_ = 0;
  if (!file_ || at_end_) return false;
  // Taken once and read over: a short file's read does not first blank the
  // whole chunk.
  if (!buffer_) buffer_.reset(new char[kReadChunk]);
  const int64_t n = file_->read_at(offset_, buffer_.get(), static_cast<int64_t>(kReadChunk));
  if (n <= 0) {
    if (n < 0) error_ = true;
    at_end_ = true;
    return false;
  }
  offset_ += n;
  filled_ = static_cast<std::size_t>(n);
  // A read comes short only at the end of the file: the next would find nothing.
  if (n < static_cast<int64_t>(kReadChunk)) at_end_ = true;
  return true;
}

bool TextFileReader::read_line(std::string& line) {
  line.clear();
  if (!file_) return false;
  // Only the first 256 bytes of a line are kept: 255 characters and a possible
  // CR of the line end; the rest is counted and skipped.
  constexpr std::size_t kKeep = kMaxLine + 1;
  std::size_t raw = 0;
  char last = 0;
  bool ended = false;
  while (!ended) {
    if (pos_ >= filled_ && !fill()) break;
    const char* start = buffer_.get() + pos_;
    std::size_t avail = filled_ - pos_;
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
  if (!file_) return true;
  if (pos_ < filled_) return false;
  return !fill();
}

bool TextFileReader::close() {
  filled_ = 0;
  pos_ = 0;
  return close_file(file_);
}

// ---- TextFileWriter ----

bool TextFileWriter::create(const std::string& name, Privacy privacy) {
  return reopen(file_, name, OpenMode::kCreate, privacy);
}

bool TextFileWriter::create_new(const std::string& name) { return reopen(file_, name, OpenMode::kCreateNew); }

bool TextFileWriter::append(const std::string& name) { return reopen(file_, name, OpenMode::kAppend); }

// Every write goes to the end: the file is written front to back.
bool TextFileWriter::write(const std::string& text) {
  return file_ && file_->append(text.data(), static_cast<int64_t>(text.size()));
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

bool TextFileWriter::sync() { return file_ && file_->sync(); }

bool TextFileWriter::close() { return close_file(file_); }

// ---- Whole files ----

bool file_status(const std::string& name, FileStatus& status) {
  std::string path;
  return sys_path(name, path) && file_system().stat(path, status);
}

bool file_exists(const std::string& name) {
  FileStatus status;
  return file_status(name, status) && status.is_file;
}

bool dir_exists(const std::string& name) {
  FileStatus status;
  return file_status(name, status) && status.is_dir;
}

bool delete_file(const std::string& name) {
  std::string path;
  return sys_path(name, path) && file_system().remove(path);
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
    int attr = posix::stored_attr_fd(in);
    if (attr >= 0) {
      posix::store_attr_fd(out, attr);
    } else {
      posix::remove_attr_fd(out);  // the target's own mask must not survive
    }
  }
  ::close(in);
  if (!close_fd(out)) ok = false;
  return ok;
}

bool rename_file(const std::string& from, const std::string& to) {
  std::string a, b;
  return sys_path(from, a) && sys_path(to, b) && file_system().rename(a, b);
}

bool make_dir(const std::string& name) {
  std::string path;
  if (!sys_path(name, path)) return false;
  FileSystem& fs = file_system();
  // Mostly the folder is there already: one look finds it. A look that fails
  // for another reason than a missing name cannot tell what the name is.
  FileStatus status;
  if (fs.stat(path, status)) return status.is_dir;
  if (errno != ENOENT) return false;
  if (fs.make_dir(path)) return true;
  return errno == EEXIST && fs.stat(path, status) && status.is_dir;
}

bool remove_dir(const std::string& name) {
  std::string path;
  return sys_path(name, path) && ::rmdir(path.c_str()) == 0;
}

bool read_whole_file(const std::string& name, std::string& bytes) {
  bytes.clear();
  std::unique_ptr<File> file = open_file(name, OpenMode::kRead);
  if (!file) return false;
  // The bytes the file has now in one read; a read that filled them looks on,
  // for a file that grew meanwhile (a short one found the end).
  const int64_t size = std::max<int64_t>(file->size(), 0);
  bytes.resize(static_cast<std::size_t>(size));
  const int64_t first = size > 0 ? file->read_at(0, bytes.data(), size) : 0;
  bool ok = first >= 0;
  bytes.resize(static_cast<std::size_t>(std::max<int64_t>(first, 0)));
  char chunk[16 * 1024];
  while (ok && first == size) {
    const int64_t n = file->read_at(static_cast<int64_t>(bytes.size()), chunk, sizeof chunk);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  file->close();
  if (!ok) bytes.clear();
  return ok;
}

namespace {

// A new temporary file beside path, named path + ".~" + the process id + "." +
// a counter: the process id keeps two workplaces apart, the counter two calls
// of one, and the exclusive create a leftover of a crash. nullptr on a failure.
std::unique_ptr<File> create_temp_beside(FileSystem& fs, const std::string& path, Privacy privacy,
                                         std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + ".~" + std::to_string(current_process_id()) + "." + std::to_string(counter++);
    std::unique_ptr<File> file = privacy == Privacy::kOwnerOnly ? fs.open_private(temp, OpenMode::kCreateNew)
                                                                : fs.open(temp, OpenMode::kCreateNew);
    if (file) return file;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Writes the bytes from the start of a new file and, unless durability says
// nothing is flushed, flushes them; the file is closed in every case.
bool write_and_sync(File& file, const std::string& bytes, Durability durability) {
  bool ok = file.write_at(0, bytes.data(), static_cast<int64_t>(bytes.size())) &&
            (durability == Durability::kCacheOnly || file.sync());
  const int saved = errno;
  if (!file.close()) return false;
  errno = saved;
  return ok;
}

void remove_keeping_errno(FileSystem& fs, const std::string& path) {
  const int saved = errno;
  fs.remove(path);
  errno = saved;
}

// The bytes in a new temporary file beside path, flushed and closed; for a
// replacement the file first takes the permission bits (an owner-only one
// keeps its own) and mask of the one at path. On a failure nothing is left
// behind (errno says why).
bool write_temp_beside(FileSystem& fs, const std::string& path, const std::string& bytes, bool replacing,
                       Durability durability, Privacy privacy, std::string& temp) {
  std::unique_ptr<File> file = create_temp_beside(fs, path, privacy, temp);
  if (!file) return false;
  if (replacing) file->take_metadata_of(path);
  if (write_and_sync(*file, bytes, durability)) return true;
  remove_keeping_errno(fs, temp);
  return false;
}

// path replaced by a temporary file beside it holding the bytes, flushed as
// durability says (the folder is not flushed). On a failure path is
// untouched and nothing left behind.
bool replace_through_temp(FileSystem& fs, const std::string& path, const std::string& bytes, Durability durability,
                          Privacy privacy) {
  std::string temp;
  if (!write_temp_beside(fs, path, bytes, true, durability, privacy, temp)) return false;
  // A folder of that name refuses the rename (EISDIR) and stays as it was.
  if (fs.rename(temp, path)) return true;
  remove_keeping_errno(fs, temp);
  return false;
}

// The folder's entry of a file just written, flushed when durability asks.
bool sync_entry(FileSystem& fs, const std::string& path, Durability durability) {
  return durability != Durability::kDurable || fs.sync_dir(parent_of(path));
}

}  // namespace

bool write_file_exclusive(const std::string& name, const std::string& bytes, Durability durability) {
  std::string path, temp;
  FileSystem& fs = file_system();
  if (!sys_path(name, path) || path.empty() ||
      !write_temp_beside(fs, path, bytes, false, durability, Privacy::kShared, temp))
    return false;
  bool linked = fs.link(temp, path);
  int saved = errno;
  fs.remove(temp);
  if (!linked && saved != EEXIST) {
    // A file system without links: one exclusive create, written at once.
    if (std::unique_ptr<File> out = fs.open(path, OpenMode::kCreateNew)) {
      linked = write_and_sync(*out, bytes, durability);
      saved = errno;
      if (!linked) fs.remove(path);
    } else {
      saved = errno;
    }
  }
  if (!linked) {
    errno = saved;
    return false;
  }
  return sync_entry(fs, path, durability);
}

bool write_file_atomic(const std::string& name, const std::string& bytes, Durability durability) {
  return write_file_atomic(name, bytes, durability, Privacy::kShared);
}

bool write_file_atomic(const std::string& name, const std::string& bytes, Durability durability,
                       Privacy privacy) {
  std::string path;
  FileSystem& fs = file_system();
  return sys_path(name, path) && !path.empty() && replace_through_temp(fs, path, bytes, durability, privacy) &&
         sync_entry(fs, path, durability);
}

AtomicFileSet::~AtomicFileSet() {
  if (writer_.joinable()) writer_.join();
}

bool AtomicFileSet::add(const std::string& name, std::string bytes, Durability durability, Privacy privacy) {
  if (refused_) return false;
  auto p = std::make_unique<Pending>(Pending{std::string(), std::move(bytes), durability, privacy});
  p->failed = refused_ = !sys_path(name, p->path) || p->path.empty();
  files_.push_back(std::move(p));
  return !refused_;
}

std::vector<AtomicFileSet::Folder> AtomicFileSet::folders_from(std::size_t first) const {
  std::vector<Folder> folders;
  std::vector<std::string> names;
  for (std::size_t i = first; i < files_.size() && !files_[i]->failed; ++i) {
    const std::string folder = parent_of(files_[i]->path);
    const auto at = std::find(names.begin(), names.end(), folder) - names.begin();
    if (at == static_cast<std::ptrdiff_t>(names.size())) {
      names.push_back(folder);
      folders.emplace_back();
    }
    folders[static_cast<std::size_t>(at)].push_back(files_[i].get());
  }
  return folders;
}

void AtomicFileSet::commit_folder(const Folder& files) {
  FileSystem& fs = file_system();
  bool flush_folder = false;
  for (Pending* p : files) {
    if (!replace_through_temp(fs, p->path, p->bytes, p->durability, p->privacy)) {
      p->failed = true;
      break;
    }
    p->replaced = true;
    flush_folder = flush_folder || p->durability == Durability::kDurable;
  }
  if (!flush_folder || fs.sync_dir(parent_of(files.front()->path))) return;
  for (Pending* p : files)
    if (p->replaced && p->durability == Durability::kDurable) p->failed = true;
}

void AtomicFileSet::commit_folders(std::vector<Folder> folders) {
  if (folders.size() > 1 && file_system().overlaps_flushes()) {
    // Each folder's waits for the device on a thread of its own.
    std::vector<std::thread> helpers;
    std::vector<std::size_t> here = {0};
    for (std::size_t f = 1; f < folders.size(); ++f) {
      try {
        helpers.emplace_back([&folders, f] { commit_folder(folders[f]); });
      } catch (const std::system_error&) {
        here.push_back(f);  // no thread to be had: this one does it
      }
    }
    for (std::size_t f : here) commit_folder(folders[f]);
    for (std::thread& t : helpers) t.join();
  } else {
    for (const Folder& files : folders) commit_folder(files);
  }
}

void AtomicFileSet::start() {
  if (started_ > 0 || writer_.joinable() || !file_system().overlaps_flushes()) return;
  std::vector<Folder> folders = folders_from(0);
  if (folders.empty()) return;
  try {
    writer_ = std::thread([folders = std::move(folders)]() mutable { commit_folders(std::move(folders)); });
    started_ = files_.size();
  } catch (const std::system_error&) {
    // No thread to be had: commit writes them all.
  }
}

bool AtomicFileSet::commit() {
  std::vector<Folder> rest = folders_from(started_);
  if (writer_.joinable()) {
    // A later file in a folder of the begun ones goes after them, and not at
    // all after one of them there failed.
    bool shared = false;
    for (std::size_t i = 0; i < started_ && !shared; ++i)
      for (const Folder& f : rest) shared = shared || parent_of(files_[i]->path) == parent_of(f.front()->path);
    if (shared) {
      writer_.join();
      std::erase_if(rest, [&](const Folder& f) {
        const std::string folder = parent_of(f.front()->path);
        for (std::size_t i = 0; i < started_; ++i)
          if (files_[i]->failed && parent_of(files_[i]->path) == folder) return true;
        return false;
      });
    }
  }
  if (!rest.empty()) commit_folders(std::move(rest));
  if (writer_.joinable()) writer_.join();
  return failed() < 0;
}

int AtomicFileSet::failed() const {
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (files_[i]->failed) return static_cast<int>(i);
  return -1;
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
  if (path.empty()) path = ".";
  FileSystem& fs = file_system();
  std::vector<ListedName> names;
  if (!fs.list(path, names)) return 0;
  if (path.back() != '/') path += '/';
  std::vector<std::string> subfolders;
  int removed = 0;
  for (const ListedName& entry : names) {
    if (entry.is_dir) {
      if (recursive) subfolders.push_back(entry.name);
      continue;
    }
    if (!entry.is_file) continue;
    const int owner = atomic_temp_owner(entry.name);
    if (owner <= 0 || owner == current_process_id() || is_process_alive(owner)) continue;
    if (fs.remove(path + entry.name)) ++removed;
  }
  for (const std::string& sub : subfolders) {
    const std::string child = folder.empty() ? from_system_path(sub) : folder + "\\" + from_system_path(sub);
    removed += remove_stale_atomic_temps(child, true);
  }
  return removed;
}

int64_t file_size(const std::string& name) {
  FileStatus status;
  if (!file_status(name, status) || status.is_dir) return -1;
  return status.size;
}

bool sync_dir(const std::string& name) {
  std::string path;
  return sys_path(name, path) && file_system().sync_dir(path);
}

std::vector<DirEntry> list_directory(const std::string& folder) {
  std::vector<DirEntry> entries;
  std::string path;
  std::vector<ListedName> names;
  if (!sys_path(folder, path) || !file_system().list(path, names)) return entries;
  if (!path.empty() && path.back() != '/') path += '/';
  for (const ListedName& listed : names) {
    DirEntry e;
    e.name = from_system_path(listed.name);
    // Only a real folder is a folder: a link is never followed into one.
    e.is_dir = listed.is_dir;
    e.attributes = mask_for(stored_attr(path + listed.name), e.is_dir);
    entries.push_back(std::move(e));
  }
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
  return file_system().full_path(system_path);
}

std::string program_dir() {
  std::string exe = program_path_system();
  if (exe.empty()) return std::string();
  std::string dir = parent_of(exe);
  return dir == "/" ? std::string() : to_program_form(dir);
}

// ---- Attributes ----

int file_attributes(const std::string& name) {
  FileStatus status;
  return file_attributes(name, status);
}

int file_attributes(const std::string& name, FileStatus& status) {
  std::string path;
  if (!sys_path(name, path) || !file_system().stat(path, status)) return -1;
  return mask_for(stored_attr(path), status.is_dir);
}

bool set_file_attributes(const std::string& name, int attributes) {
  std::string path;
  FileStatus status;
  if (attributes < 0 || !sys_path(name, path) || !file_system().stat(path, status)) return false;
  return posix::store_attr(path, attributes);
}

}  // namespace orvel::platform
