// What the fuzz targets of the data layer share: a folder of their own for the
// files of each run (on a tmpfs where there is one), the files a reader's
// input goes into kept in memory by the seam (platform/memory_file_system.h), the
// fuzzer's folder kept current between runs (it holds the corpus and
// artifacts), and the fatal-error routine turned into an exception.
#pragma once

#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "data/errors.h"
#include "platform/files.h"
#include "platform/memory_file_system.h"
#include "platform/process.h"

namespace orvel::fuzz {

// Where the folders go: a file system in memory, so that the files every input
// writes (and flushes) never go to a disk: ORVEL_FUZZ_DIR when it is set, else
// /dev/shm when that is a tmpfs, else the temporary folder.
inline std::string fuzz_folder_base() {
  if (const char* chosen = std::getenv("ORVEL_FUZZ_DIR"); chosen && *chosen) return chosen;
  constexpr long kTmpfsMagic = 0x01021994;
  struct statfs fs {};
  if (::statfs("/dev/shm", &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A fresh temporary folder (removed with the object); the exit handler throws
// platform::ProcessExit instead of ending the process.
class FuzzFolder {
 public:
  explicit FuzzFolder(const char* prefix) {
    platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
    std::string pattern = fuzz_folder_base() + "/" + prefix + "_XXXXXX";
    if (!::mkdtemp(pattern.data())) ::abort();
    path = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// The files of a reader's target in memory: while the object lives, the file
// system in use is its MemoryFileSystem, so that the files an input writes,
// reads and replaces never reach a disk. The memory answers the questions
// about the names it holds and leaves the rest to the disk, so each name the
// target's files go by is made once, empty, in the folder on the disk as well:
// a name is there from the start, before the memory holds it.
class InMemoryFiles {
 public:
  InMemoryFiles(const std::string& folder, std::initializer_list<std::string> names) {
    for (const std::string& name : names)
      if (!platform::posix_file_system().open(folder + "/" + name, platform::OpenMode::kCreate)) ::abort();
    use_.emplace(memory);
  }
  platform::MemoryFileSystem memory;

 private:
  std::optional<platform::FileSystemOverride> use_;
};

// Makes dir current for its lifetime.
class InDir {
 public:
  explicit InDir(const std::string& dir) : old_(platform::current_dir_system()) {
    if (!platform::set_current_dir_system(dir)) ::abort();
  }
  ~InDir() { platform::set_current_dir_system(old_); }

 private:
  std::string old_;
};

// Forgets a pending fatal error before the next input.
inline void clear_error() {
  data::LastErrorCode = 0;
  data::LastErrorMessage.clear();
  data::TerminateFlag = false;
}

}  // namespace orvel::fuzz
