// For tests: a file system over another one (the POSIX one unless given) that
// fails chosen operations and simulates a power cut, in the manner of
// LevelDB's fault-injection test environment. Put it in use with a
// FileSystemOverride (platform/file_system.h).
//
// A power cut takes every file back to what it held at its last flush and
// every folder back to the entries it had at its last flush: a file written
// but never flushed loses what was written since, a file created, renamed or
// removed since its folder was last flushed is back as it was. Files that this
// file system has not yet changed count as flushed, and so do folders made
// outside it. Attribute masks and permission bits are not kept through a power
// cut (the files it restores are written anew), and a folder it makes stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace orvel::platform {

class FaultInjectingFileSystem final : public FileSystem {
 public:
  // The operations that change files or make them durable, each one step, and
  // the questions about names (kStat to kFullPath), which are not steps: they
  // fail when chosen and once the process stopped.
  enum class Op {
    kCreate, kWrite, kTruncate, kSync, kRename, kLink, kRemove, kSyncDir,
    kStat, kList, kMakeDir, kFullPath,
  };

  explicit FaultInjectingFileSystem(FileSystem& base = posix_file_system());
  ~FaultInjectingFileSystem() override;

  // The nth operation of that kind from now on (1: the next one) fails with
  // the error and changes nothing.
  void fail_nth(Op op, int nth, int error = 5 /* EIO */);
  // The nth write from now on writes only its first `keep` bytes and then
  // fails with ENOSPC, as a full disk does.
  void cut_nth_write(int nth, int64_t keep);
  // After `steps` more operations every further one fails with EIO, reads and
  // the files already open included: the process stopped there.
  void stop_after(int steps);
  // The operations done so far (those that failed by a fault included).
  int steps() const;
  // Drops everything not flushed, as a power cut would (see above). The faults
  // and the stop are cleared, and files opened before are dead: every call on
  // them fails.
  void power_cut();

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> open_private(const std::string& path, OpenMode mode) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool link(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool sync_dir(const std::string& path) override;
  bool stat(const std::string& path, FileStatus& status) override;
  bool list(const std::string& path, std::vector<ListedName>& names) override;
  bool make_dir(const std::string& path) override;
  std::string full_path(const std::string& path) override;

 private:
  class FaultFile;
  struct Core;

  std::unique_ptr<File> open_file(const std::string& path, OpenMode mode, bool owner_only);

  // Shared with the files opened: a file that outlives this file system is
  // dead, as one opened before a power cut is.
  std::shared_ptr<Core> core_;
};

}  // namespace orvel::platform
