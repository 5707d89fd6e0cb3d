// The file-system seam: the few operations through which every file that must
// survive a crash is written (the in-memory store's state file and every other
// file replaced whole, the exclusive creations, the records written into table
// files and registers) and read back, and the questions asked of the file
// system about its names (what a name is, what a folder holds, making a
// folder, the full path of a name). platform/files.h reaches the system
// through it; tests put a fault-injecting file system in its place
// (platform/fault_injecting_file_system.h) to fail writes and flushes, cut
// writes short and drop what was never flushed, as a full disk or a power cut
// would, and to fail those questions.
//
// Paths here are system paths (UTF-8, "/" between folders), relative ones
// taken against the current directory; platform/files.h maps the program's
// names to them. Every call that fails leaves errno saying why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvel::platform {

// What the file system says of a name.
struct FileStatus {
  bool is_file = false;  // a regular file
  bool is_dir = false;
  int64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtime_ns = 0;  // the last change of the bytes, in ns since 1970
};

// One name in a folder, as the folder holds it: a symbolic link is neither a
// file nor a folder, whatever it points to.
struct ListedName {
  std::string name;  // the entry's own name
  bool is_file = false;
  bool is_dir = false;
};

// How a file is opened. A folder is never opened (EISDIR).
enum class OpenMode {
  kRead,       // an existing file, read only
  kReadWrite,  // an existing file, read and written
  kCreate,     // created when missing, emptied when there; read and written
  kCreateNew,  // created only when no file of that name exists (O_CREAT|O_EXCL,
               // EEXIST otherwise): one exclusive create; read and written
  kAppend,     // created when missing; writes go to the file's end (O_APPEND)
};

// An open file. Nothing is buffered in user space: a write has reached the
// system when the call returns, and only sync() makes it durable.
class File {
 public:
  virtual ~File() = default;
  // Up to count bytes at offset; the number read (0 at the end), or -1.
  virtual int64_t read_at(int64_t offset, void* buffer, int64_t count) = 0;
  // count bytes at offset; false unless all were written (a part may have
  // reached the file: the caller cuts it back where that matters). Not for a
  // file opened with kAppend.
  virtual bool write_at(int64_t offset, const void* data, int64_t count) = 0;
  // count bytes at the file's end as it is at that moment; false unless all
  // were written.
  virtual bool append(const void* data, int64_t count) = 0;
  virtual int64_t size() = 0;  // -1 on an error
  virtual bool truncate(int64_t size) = 0;
  // Flushes the file's data to the storage device.
  virtual bool sync() = 0;
  // false when the close failed; the file is closed in every case. A file
  // still open when freed is closed then.
  virtual bool close() = 0;
  // Gives this file the permission bits and the attribute mask of the file
  // at path, when there is one (a replacement keeps what the old file had). A
  // file opened with FileSystem::open_private takes only the mask: it stays
  // owner-only.
  virtual void take_metadata_of(const std::string& path) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr on a failure.
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // As open, for a file that holds secrets: a file it creates is readable and
  // writable by its owner alone (0600) from the moment it exists, whatever the
  // umask, and a file that was there is narrowed to that before anything is
  // written; nullptr when that cannot be done. A file system without
  // permission bits opens it as open does.
  virtual std::unique_ptr<File> open_private(const std::string& path, OpenMode mode) { return open(path, mode); }
  // Replaces `to` (rename(2)): the entry changes at once, durably only once
  // the folder is flushed.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // A second name for the file (link(2)); refused (EEXIST) when `to` exists.
  virtual bool link(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& path) = 0;
  // Flushes a folder's entries (the names created, renamed and removed in it)
  // to the storage device. A file system that cannot flush a folder counts as
  // flushed.
  virtual bool sync_dir(const std::string& path) = 0;

  // Whether calls on different files and folders may be made from several
  // threads at once, so that their waits for the device overlap (the
  // operating system's file system; a test's stand-in is called from one).
  virtual bool overlaps_flushes() const { return false; }

  // The questions about names. A file system that keeps no names of its own
  // leaves them to the operating system's (posix_file_system()).
  //
  // The status of path, symbolic links followed; false when nothing is there.
  virtual bool stat(const std::string& path, FileStatus& status);
  // The names in the folder path, "." and ".." left out, in the folder's own
  // order; a name gone while the folder is read is left out. false when the
  // folder cannot be read.
  virtual bool list(const std::string& path, std::vector<ListedName>& names);
  // Makes the folder path, its owner's alone (0700, whatever the umask); false
  // when it cannot be made (EEXIST when a name of that path exists already).
  virtual bool make_dir(const std::string& path);
  // The absolute path of path with every symbolic link, "." and ".." resolved;
  // empty when nothing is there.
  virtual std::string full_path(const std::string& path);
};

// The operating system's file system.
FileSystem& posix_file_system();

// The file system in use: the POSIX one unless a test has put another in its
// place.
FileSystem& file_system();

// While it exists, fs is the file system in use (for tests; one at a time,
// nested ones restore the one before).
class FileSystemOverride {
 public:
  explicit FileSystemOverride(FileSystem& fs);
  ~FileSystemOverride();
  FileSystemOverride(const FileSystemOverride&) = delete;
  FileSystemOverride& operator=(const FileSystemOverride&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace orvel::platform
