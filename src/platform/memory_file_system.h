// For tests and fuzz targets: a file system of the seam (platform/file_system.h)
// that keeps its files in memory, so that a run which writes, flushes and
// renames files by the thousand never reaches a disk. Put it in use with a
// FileSystemOverride.
//
// Paths are system paths, as the seam's; a relative one is taken against the
// current directory of the moment, "." and ".." resolved by the text. Folders
// are not kept: a file may be made under any folder path, and a name is a
// folder for as long as files lie under it (opening it, removing it or
// renaming a file onto it is refused with EISDIR, and a folder itself is not
// renamed: EXDEV; a path under a file is refused with ENOTDIR). A flush does nothing and succeeds: what is written is
// as durable as this file system is. Permission bits and attribute masks are
// not kept.
//
// The questions about names answer for the files it holds and the folders
// they lie in, and for every other name from the disk: a folder is made on the
// disk (EEXIST over a file held here), and a folder's names are those on the
// disk and those held here. Only what goes through the seam sees these files:
// the calls of platform/files.h that ask the system itself (the attribute
// masks, copy_file, removing a folder) see the disk alone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace orvel::platform {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // path holds exactly bytes from now on (made, or its old bytes replaced in
  // place, as for a file that is open). False, with errno, where no file can
  // be (a folder, a path under a file).
  bool put(const std::string& path, const std::string& bytes);
  // The bytes of the file at path; false (errno ENOENT or EISDIR) when there
  // is none.
  bool get(const std::string& path, std::string& bytes) const;
  // The absolute paths of every file, sorted.
  std::vector<std::string> paths() const;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool link(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_dir(const std::string& path) override;
  bool stat(const std::string& path, FileStatus& status) override;
  bool list(const std::string& path, std::vector<ListedName>& names) override;
  bool make_dir(const std::string& path) override;
  std::string full_path(const std::string& path) override;

 private:
  class MemoryFile;
  struct Node {
    explicit Node(uint64_t serial) : serial(serial) { changed(); }
    // Stamps a change of the bytes.
    void changed();
    std::string bytes;
    uint64_t serial;       // the file's own number (its inode)
    int64_t mtime_ns = 0;  // its last change
  };
  std::shared_ptr<Node> new_node() { return std::make_shared<Node>(++serials_); }
  using NodeMap = std::map<std::string, std::shared_ptr<Node>>;

  // The absolute form of path.
  static std::string absolute(const std::string& path);
  // Whether files lie under the absolute path.
  bool is_folder(const std::string& key) const;
  // 0 when a file may be at the absolute path key, else the error (EISDIR,
  // ENOTDIR).
  int refusal_for_file(const std::string& key) const;

  // By absolute path; two names of one file (link) share its node, and a
  // file open when its name goes keeps its node.
  NodeMap files_;
  uint64_t serials_ = 0;
};

}  // namespace orvel::platform
