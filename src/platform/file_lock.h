// An exclusive lock between processes on a named file, held by an open file
// for as long as its holder keeps it: an fcntl record lock, which the network
// file systems (NFS, SMB) pass on to the server, so that workplaces on other
// machines see it too. The system drops the lock when the holder closes the
// file or ends in any way, a crash included (on a network folder: when the
// server sees that the holder's machine is gone), so a lock never outlives
// its process.
//
// The lock is the file's own lock (open file description) where the system has
// that, and the process's lock where it has not. A process's lock is dropped
// when the process closes ANY descriptor of the file, so a holder never opens
// its locked file a second time: it reads, rewrites and removes it through this
// object.
//
// One byte far past the content is what is locked, so that a server which
// enforces record locks (SMB) still lets everybody read the content.
//
// The name is in the program's form (Windows-1251, "\" between folders), as
// in platform/files.h.
#pragma once

#include <string>

#include "platform/files.h"

namespace orvel::platform {

class FileLock {
 public:
  enum class Result {
    kLocked,         // this object holds the lock now
    kHeldElsewhere,  // another holder has it (another process, another object)
    kMissing,        // lock_existing: no file of that name (or it went away)
    kExists,         // create_new: a file of that name exists already
    kError,          // the file cannot be opened, created or locked (errno)
  };

  FileLock() = default;
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Each of the three below first gives up a lock this object holds.
  //
  // Opens the file (creating it empty when it is missing) and takes the lock
  // without waiting. Taking it changes nothing in a file that exists: when
  // another holder has it, the file is left exactly as it was and only closed
  // again. A lock taken on a file that meanwhile lost its name (its holder
  // deleted it on the way out) is let go and taken again on the file the name
  // now gives, so two holders never hold two files of one name. A folder in
  // the file's place is kError with EISDIR.
  Result lock(const std::string& name);
  // The same on a file that exists, never creating one: kMissing when there is
  // none, or when the name no longer gives the file once it is locked. A file
  // this process may only read is locked for reading, which is refused as well
  // while another holder has it.
  Result lock_existing(const std::string& name);
  // Creates name holding bytes, locked by this object, only when no file of
  // that name exists: the bytes go to a new file beside it (named as
  // write_file_atomic's temporary files), flushed as durability says, which is
  // locked and then linked to name; so whoever finds name finds it whole and
  // locked for as long as its creator lives. On a file system without links
  // the file is created empty, locked, and then written (whoever finds it empty
  // and unlocked finds a creation under way). kExists (errno EEXIST) when name
  // exists; kError on a failure, with nothing left behind. The creation goes
  // through the file-system seam (platform/file_system.h).
  Result create_new(const std::string& name, const std::string& bytes, Durability durability);

  bool held() const { return fd_ >= 0; }

  // The locked file's content, read through the lock's own descriptor.
  bool read(std::string& bytes) const;

  // Replaces the locked file's content with bytes. False when nothing is held
  // or the write fails. The content is not flushed to the storage device: the
  // lock itself is what guards, and it lives only as long as its open file, so
  // what the file holds after a crash of the system matters to nobody.
  bool rewrite(const std::string& bytes);

  // Whether name gives the locked file (not another one of that name).
  bool is_named(const std::string& name) const;

  // Removes the locked file's name while the lock is still held (when the name
  // still gives this very file: one that another holder put in its place is
  // left), then lets the lock go. True when the name was removed.
  bool remove();

  // Closes the file, which lets the lock go. Nothing when none is held.
  void release();

 private:
  int fd_ = -1;
  std::string path_;  // the system path it was locked under
};

}  // namespace orvel::platform
