// Files and folders, as the table layer and the rest of the program see them.
//
// Every name given here is Windows-1251 text in the program's own form: "\"
// separates folders and is mapped to "/" at each system call, and the name is
// converted to UTF-8 for the system ("/" is accepted as well and left alone).
// Relative names are taken against the current directory (the data folder).
// Nothing here upper-cases a name. A name holding a zero byte names no file:
// every call given one fails.
//
// Writes are not buffered in user space: every write reaches the system before the
// call returns, so the fatal-error routine may end the process at any moment.
//
// The open files, the whole-file writes and reads, deleting, renaming and
// flushing a folder go through the file system in use (platform/file_system.h),
// so a test can fail them or simulate a power cut, and so do the questions
// about names (what a name is, a folder's entries, making a folder, the
// canonical path); copies, removing a folder and the attribute masks ask the
// system itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace orvel::platform {

// The program's file attribute mask.
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

// The system path of a program name: "\" becomes "/", Windows-1251 becomes UTF-8.
std::string to_system_path(const std::string& name);
// The program form of a system path: UTF-8 becomes Windows-1251 ("?" for what the
// code page lacks); "/" is kept.
std::string from_system_path(const std::string& path);

// Who may read a file the program writes. kShared: whoever the folder and the
// umask let. kOwnerOnly: its owner alone (0600 from the moment the file exists,
// whatever the umask; a file that was there with wider bits is narrowed, and a
// replacement never takes wider bits from the file it replaces): for the files
// that hold the entry keys' hashes or their salt.
enum class Privacy { kShared, kOwnerOnly };

// A file of bytes or fixed-length records, read and written at absolute offsets
// (64-bit) without user-space buffering. Not copyable (it owns its open file);
// closes itself when freed.
class RecordFile {
 public:
  // Each open first closes a file this object still holds. A folder is refused.
  bool open_existing(const std::string& name);       // read-write; false when missing or refused
  bool open_read_only(const std::string& name);      // read only
  bool create(const std::string& name);              // create anew (empty), read-write
  bool is_open() const { return file_ != nullptr; }
  // Reads up to count bytes at offset; the number read, or -1 on an error.
  int64_t read_at(int64_t offset, void* buffer, int64_t count);
  // Writes count bytes at offset; false unless all were written.
  bool write_at(int64_t offset, const void* buffer, int64_t count);
  int64_t size() const;                              // -1 on an error
  bool truncate(int64_t size);
  bool sync();                                       // flush to the storage device
  bool close();                                      // false when the close failed

 private:
  std::unique_ptr<File> file_;
};

// A text file of CR LF lines in Windows-1251. Reading accepts LF or CR LF line
// ends (a CR elsewhere is an ordinary character); a line longer than 255
// characters is cut at 255 and the rest of it skipped. A last line without a line
// end is a line. Reads are buffered; the file is not changed.
class TextFileReader {
 public:
  bool open(const std::string& name);   // false when missing, refused or a folder
  // The next line without its line end; false at the end of the file or on an
  // error (error() tells which).
  bool read_line(std::string& line);
  bool eof();   // true when no byte is left to read (or the file is not open)
  bool error() const { return error_; }
  bool close();

 private:
  bool fill();
  std::unique_ptr<File> file_;
  int64_t offset_ = 0;  // of the next byte to fill the buffer from
  bool error_ = false;
  bool at_end_ = false;
  std::unique_ptr<char[]> buffer_;  // kReadChunk bytes, taken at the first fill
  std::size_t filled_ = 0;          // how many of them the last fill read
  std::size_t pos_ = 0;
};

// Writes text as given (write) or as CR LF lines (write_line), each call one
// write(2) straight to the system; lines are not cut.
class TextFileWriter {
 public:
  bool create(const std::string& name, Privacy privacy = Privacy::kShared);   // anew, empty
  // Creates the file only when no file of that name exists (one exclusive create,
  // O_CREAT|O_EXCL): the lock between processes. false when it exists already.
  bool create_new(const std::string& name);
  bool append(const std::string& name);   // open for appending, created when missing
  bool write(const std::string& text);    // the text as it stands
  bool write_line(const std::string& line);  // the line and CR LF
  bool sync();
  bool close();
  bool is_open() const { return file_ != nullptr; }

 private:
  std::unique_ptr<File> file_;
};

// Whole files.
// What the file system says of name (symbolic links followed); false when
// nothing is there.
bool file_status(const std::string& name, FileStatus& status);
bool file_exists(const std::string& name);       // a regular file (or a link to one)
bool dir_exists(const std::string& name);
bool delete_file(const std::string& name);
// Target replaced (a copy of a file onto itself is refused and leaves it whole);
// the target takes the source's attribute mask.
bool copy_file(const std::string& source, const std::string& target);
bool rename_file(const std::string& from, const std::string& to);      // replaces `to`
// A folder the program makes belongs to the data set and is its owner's alone
// (0700, whatever the umask); one that exists already is left as it is.
bool make_dir(const std::string& name);          // true also when it exists already
bool remove_dir(const std::string& name);        // an empty folder
bool read_whole_file(const std::string& name, std::string& bytes);  // bytes emptied first
// How far a whole-file write below is flushed to the storage device, which is
// what decides what a crash of the whole system (a power cut) leaves; a crash
// of the process alone never loses a write that returned.
enum class Durability {
  // The bytes, then the folder's entry: the file survives as written.
  kDurable,
  // The bytes only: the file may be gone again (or its old self back), but
  // whoever finds it finds it whole.
  kWholeIfKept,
  // Nothing: for files nobody reads back after such a crash.
  kCacheOnly,
};
// Writes bytes to a temporary file beside name, flushes it, renames it over name
// and flushes the folder, so name holds the old or the new bytes after a crash
// (durability says which of the flushes are done). The new file keeps the old
// one's permission bits and attribute mask; an owner-only one (privacy) only the
// mask, and the temporary file is owner-only from its creation. On failure name
// is untouched and the temporary file removed (except when only the final
// folder flush failed: name then holds the new bytes, and the result is false).
bool write_file_atomic(const std::string& name, const std::string& bytes,
                       Durability durability = Durability::kDurable);
bool write_file_atomic(const std::string& name, const std::string& bytes, Durability durability, Privacy privacy);
// Several files replaced whole together, each as write_file_atomic replaces
// one, with the waits for the device overlapping instead of following one
// another: commit writes, for each folder, its files one after another in the
// order added (each to a temporary file beside it, flushed and renamed over
// its name) and then flushes the folder once; the folders go side by side
// where the file system allows it. After a crash each file holds its old or
// its new bytes (the files are not replaced as one).
class AtomicFileSet {
 public:
  AtomicFileSet() = default;
  AtomicFileSet(const AtomicFileSet&) = delete;
  AtomicFileSet& operator=(const AtomicFileSet&) = delete;
  // Waits for the files start began (when commit was never called).
  ~AtomicFileSet();
  // Takes the file to be written; false (and the set takes nothing more) for
  // a name that names no file.
  bool add(const std::string& name, std::string bytes, Durability durability = Durability::kDurable,
           Privacy privacy = Privacy::kShared);
  // Begins writing the files added so far on a thread of its own, where the
  // file system overlaps flushes, so that the caller prepares the next files
  // while these wait for the device; otherwise (or a second time) it does
  // nothing and commit writes them. Files added after it are written by
  // commit, after the begun ones where they share a folder.
  void start();
  // Writes the files added (the begun ones too) and waits for all of them. In
  // a folder, a file that fails stops the files added after it there, which
  // stay untouched; other folders go on. True when every file added (and
  // every add) succeeded.
  bool commit();
  // The first file (in the order added) that failed, or -1; an add that
  // failed counts as its file. Known once commit has returned.
  int failed() const;
  // Whether the i-th file holds its new bytes (also when only its folder's
  // flush failed). Known once commit has returned.
  bool replaced(std::size_t i) const { return i < files_.size() && files_[i]->replaced; }

 private:
  struct Pending {
    std::string path, bytes;
    Durability durability;
    Privacy privacy;
    bool replaced = false;
    bool failed = false;
  };
  using Folder = std::vector<Pending*>;
  // The files from the first-th on (up to a failed add), each folder's in the
  // order added.
  std::vector<Folder> folders_from(std::size_t first) const;
  // Writes the folders' files, the folders side by side where the file system
  // allows it.
  static void commit_folders(std::vector<Folder> folders);
  // Writes one folder's files and flushes the folder.
  static void commit_folder(const Folder& files);
  // Each file on its own (a thread keeps pointers to those it writes).
  std::vector<std::unique_ptr<Pending>> files_;
  bool refused_ = false;
  // The files start began: the first started_ of files_, on thread writer_.
  std::size_t started_ = 0;
  std::thread writer_;
};

// Creates name with bytes only when no file of that name exists, all at once:
// the bytes go to a temporary file beside it (named as write_file_atomic's),
// flushed, which is then linked to name (refused when name exists) and the
// folder flushed (durability as above). Whoever finds name finds it whole.
// false when name exists (errno EEXIST) or on a failure (nothing left behind).
bool write_file_exclusive(const std::string& name, const std::string& bytes,
                          Durability durability = Durability::kDurable);
// The temporary file of write_file_atomic is named NAME + ".~" + the writer's
// process id + "." + a counter ("DStack.set.~4711.0"). The process id in such a
// name (its last component); -1 for any other name.
int atomic_temp_owner(const std::string& name);
// Deletes in folder, and when recursive in its subfolders (never through a
// link), each temporary file of write_file_atomic whose writer no longer runs
// (one of a running process, this one included, is never touched). Returns the
// number deleted.
int remove_stale_atomic_temps(const std::string& folder, bool recursive);
int64_t file_size(const std::string& name);      // -1 when missing or a folder
bool sync_dir(const std::string& name);          // flushes a folder's entries

struct DirEntry {
  std::string name;       // the entry's own name, program form
  bool is_dir = false;
  int attributes = 0;     // the program's mask (see file_attributes)
};
// The entries of a folder sorted by name (byte order), "." and ".." left out,
// hidden (dot) files included. Symbolic links to folders are reported as files
// (is_dir false, no folder bit in attributes), so a walk over the result never
// loops. A name with characters outside Windows-1251 shows them as "?". Empty
// when the folder cannot be read.
std::vector<DirEntry> list_directory(const std::string& folder);

// Paths of the system in program form: Windows-1251, case as it stands, and "\"
// between folders, so that current_dir() + "\" + name, full_path(name) and
// program_dir() + "\" + name are all written the same way ("\home\kasa\DATA\X").
// Every call above maps them back to the same system path. A system folder name
// holding a "\" of its own cannot be told apart from two folders.
//
// The current directory in program form.
std::string current_dir();
bool set_current_dir(const std::string& name);
// A system path (UTF-8) variant for paths that come from outside the program
// and must keep every character (the data-directory key).
bool set_current_dir_system(const std::string& system_path);
std::string current_dir_system();
// The full path of a name against the current directory, "." and ".." resolved
// textually (no link is followed, ".." at the root stays there), repeated
// separators merged, a final separator kept; program form with "\" between
// folders. A name beginning with "\" or "/" is taken from the root; an empty
// name gives the current directory.
std::string full_path(const std::string& name);
// The canonical system path (symbolic links resolved); empty when it does not exist.
std::string canonical_system_path(const std::string& system_path);
// The folder of the running program, program form, without a final "\".
std::string program_dir();

// The attribute mask is kept whole in the extended attribute "user.orvel.attr"
// (decimal text) of the file or folder; permission bits are never changed. Where
// there is no such attribute (or the file system has none, or it holds no
// number), a file reads as archive (32) and a folder as folder (16). The folder
// bit read always tells what the name is, whatever was stored. Symbolic links are
// followed. -1 when the file does not exist.
int file_attributes(const std::string& name);
// The same, and what the one look at the name found (status).
int file_attributes(const std::string& name, FileStatus& status);
// false when the file does not exist, attributes is negative, or the system
// refused to store it (no write permission). On a file system without extended
// attributes nothing is stored and the result is true.
bool set_file_attributes(const std::string& name, int attributes);

}  // namespace orvel::platform
