// An exclusive lock between processes on a named file, held by an open file
// for as long as its holder keeps it (flock). The system drops the lock when
// the holder closes the file or ends in any way, a crash included, so a lock
// never outlives its process.
//
// The name is in the program's form (Windows-1251, "\" between folders), as
// in platform/files.h.
#pragma once

#include <string>

namespace orvel::platform {

class FileLock {
 public:
  enum class Result {
    kLocked,         // this object holds the lock now
    kHeldElsewhere,  // another open file (another process) holds it
    kError,          // the file cannot be opened or locked
  };

  FileLock() = default;
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the file (creating it empty when it is missing) and takes the lock
  // without waiting. Taking it changes nothing in a file that exists: when
  // another holder has it, the file is left exactly as it was and only closed
  // again. A lock taken on a file that meanwhile lost its name (its holder
  // deleted it on the way out) is let go and taken again on the file the name
  // now gives, so two holders never hold two files of one name. An object
  // that holds a lock already gives it up first.
  Result lock(const std::string& name);

  bool held() const { return fd_ >= 0; }

  // Replaces the locked file's content with bytes. False when nothing is held
  // or the write fails. The content is not flushed to the storage device: the
  // lock itself is what guards, and it lives only as long as its open file, so
  // what the file holds after a crash of the system matters to nobody.
  bool rewrite(const std::string& bytes);

  // Closes the file, which lets the lock go. Nothing when none is held.
  void release();

 private:
  int fd_ = -1;
};

}  // namespace orvel::platform
