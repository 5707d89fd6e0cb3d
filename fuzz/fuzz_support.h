// What the fuzz targets of the data layer share: a folder of their own for the
// files of each run, the fuzzer's folder kept current between runs (it holds the
// corpus and artifacts), and the fatal-error routine turned into an exception.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/errors.h"
#include "platform/files.h"
#include "platform/process.h"

namespace orvel::fuzz {

// A fresh temporary folder (removed with the object); the exit handler throws
// platform::ProcessExit instead of ending the process.
class FuzzFolder {
 public:
  explicit FuzzFolder(const char* prefix) {
    platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!::mkdtemp(pattern.data())) ::abort();
    path = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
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
