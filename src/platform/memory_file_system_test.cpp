#include "platform/memory_file_system.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_files.h"

namespace orvel::platform {
namespace {

class MemoryFilesTest : public orvel::testing::TempDirTest {
 protected:
  // The bytes of a file of the memory, or "(none)".
  std::string content(const std::string& path) const {
    std::string bytes;
    return memory_.get(path, bytes) ? bytes : "(none)";
  }
  // The memory's paths relative to the current directory.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    const std::string here = current_dir_system() + "/";
    for (const std::string& p : memory_.paths()) out.push_back(p.compare(0, here.size(), here) == 0 ? p.substr(here.size()) : p);
    return out;
  }
  static std::string read_all(File& file) {
    char buffer[64];
    const int64_t n = file.read_at(0, buffer, sizeof buffer);
    return n < 0 ? "(error)" : std::string(buffer, static_cast<std::size_t>(n));
  }

  MemoryFileSystem memory_;
};

using Strings = std::vector<std::string>;

// The program's whole-file writes, renames and deletes all stay in memory:
// the disk of the current directory is never written, and no temporary file
// is left behind.
TEST_F(MemoryFilesTest, WholeFileWritesStayInMemory) {
  FileSystemOverride use(memory_);
  ASSERT_TRUE(write_file_atomic("STATE.SET", "first"));
  ASSERT_TRUE(write_file_atomic("STATE.SET", "second", Durability::kCacheOnly));
  ASSERT_TRUE(write_file_exclusive("LOCK", "owner 1"));
  errno = 0;
  EXPECT_FALSE(write_file_exclusive("LOCK", "owner 2"));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(write_file_atomic("OLD", "old"));
  ASSERT_TRUE(rename_file("OLD", "NEW"));
  ASSERT_TRUE(write_file_atomic("GONE", "gone"));
  ASSERT_TRUE(delete_file("GONE"));
  EXPECT_FALSE(delete_file("GONE"));

  std::string bytes;
  ASSERT_TRUE(read_whole_file("STATE.SET", bytes));
  EXPECT_EQ(bytes, "second");
  EXPECT_EQ(content("LOCK"), "owner 1");
  EXPECT_EQ(content("NEW"), "old");
  EXPECT_EQ(names(), (Strings{"LOCK", "NEW", "STATE.SET"}));
  std::vector<ListedName> on_disk;
  ASSERT_TRUE(posix_file_system().list(".", on_disk));
  EXPECT_TRUE(on_disk.empty());
  EXPECT_FALSE(read_whole_file("MISSING", bytes));
}

// Each open mode against a missing file and one holding "old": whether it
// opens (errno when not), and the bytes after a write at offset 1 and an
// append of "+" through it.
TEST_F(MemoryFilesTest, OpenModesAsTheSeamStatesThem) {
  struct Case {
    OpenMode mode;
    bool existing;
    int error;          // 0: it opens
    std::string after;  // the file's bytes after the writes
    bool writes;        // the write at an offset succeeds
    bool appends;
  };
  const Case cases[] = {
      {OpenMode::kRead, false, ENOENT, "(none)", false, false},
      {OpenMode::kRead, true, 0, "old", false, false},
      {OpenMode::kReadWrite, false, ENOENT, "(none)", false, false},
      {OpenMode::kReadWrite, true, 0, "oXd+", true, true},
      {OpenMode::kCreate, false, 0, std::string("\0X+", 3), true, true},
      {OpenMode::kCreate, true, 0, std::string("\0X+", 3), true, true},
      {OpenMode::kCreateNew, false, 0, std::string("\0X+", 3), true, true},
      {OpenMode::kCreateNew, true, EEXIST, "old", false, false},
      {OpenMode::kAppend, false, 0, "+", false, true},
      {OpenMode::kAppend, true, 0, "old+", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.existing);
    MemoryFileSystem fs;
    if (c.existing) {
      ASSERT_TRUE(fs.put("F", "old"));
    }
    errno = 0;
    std::unique_ptr<File> file = fs.open("F", c.mode);
    EXPECT_EQ(file == nullptr, c.error != 0);
    EXPECT_EQ(errno, c.error);
    if (file) {
      EXPECT_EQ(file->write_at(1, "X", 1), c.writes);
      EXPECT_EQ(file->append("+", 1), c.appends);
      EXPECT_TRUE(file->sync());
      EXPECT_TRUE(file->close());
      EXPECT_FALSE(file->append("!", 1));
      EXPECT_EQ(file->size(), -1);
    }
    std::string bytes;
    EXPECT_EQ(fs.get("F", bytes) ? bytes : "(none)", c.after);
  }
}

// A record file read and written at offsets: a write past the end fills the
// gap with zero bytes, a read at the end gives 0 and one across it the bytes
// up to it; a truncation cuts or extends with zero bytes.
TEST_F(MemoryFilesTest, RecordFilesReadAndWriteAtOffsets) {
  FileSystemOverride use(memory_);
  RecordFile file;
  ASSERT_TRUE(file.create("T.TLK"));
  ASSERT_TRUE(file.write_at(3, "abc", 3));
  EXPECT_EQ(file.size(), 6);
  EXPECT_EQ(content("T.TLK"), std::string("\0\0\0abc", 6));
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(4, buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  EXPECT_EQ(file.read_at(6, buffer, 8), 0);
  EXPECT_EQ(file.read_at(-1, buffer, 1), -1);
  ASSERT_TRUE(file.truncate(4));
  EXPECT_EQ(content("T.TLK"), std::string("\0\0\0a", 4));
  ASSERT_TRUE(file.truncate(5));
  EXPECT_EQ(content("T.TLK"), std::string("\0\0\0a\0", 5));
  ASSERT_TRUE(file.close());
  ASSERT_TRUE(file.open_read_only("T.TLK"));
  EXPECT_FALSE(file.write_at(0, "x", 1));
  EXPECT_FALSE(file.truncate(0));
  EXPECT_EQ(file.size(), 5);
}

// Names and files are apart, as on POSIX: an open file outlives its name and
// follows a rename; two names of one file (a link) share its bytes, and a
// link onto a name that is there is refused; put changes the bytes an open
// file sees.
TEST_F(MemoryFilesTest, NamesComeAndGoWhileFilesStay) {
  ASSERT_TRUE(memory_.put("A", "a"));
  std::unique_ptr<File> open_a = memory_.open("A", OpenMode::kReadWrite);
  ASSERT_TRUE(open_a);
  ASSERT_TRUE(memory_.link("A", "B"));
  errno = 0;
  EXPECT_FALSE(memory_.link("A", "B"));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(open_a->append("1", 1));
  EXPECT_EQ(content("B"), "a1");
  ASSERT_TRUE(memory_.remove("A"));
  EXPECT_EQ(content("A"), "(none)");
  ASSERT_TRUE(open_a->append("2", 1));
  EXPECT_EQ(content("B"), "a12");
  ASSERT_TRUE(memory_.rename("B", "C"));
  ASSERT_TRUE(memory_.put("C", "new"));
  EXPECT_EQ(read_all(*open_a), "new");
  EXPECT_EQ(names(), (Strings{"C"}));
  ASSERT_TRUE(memory_.put("D", "d"));
  ASSERT_TRUE(memory_.rename("D", "C"));  // replaces C
  EXPECT_EQ(content("C"), "d");
  EXPECT_EQ(read_all(*open_a), "new");
  errno = 0;
  EXPECT_FALSE(memory_.rename("MISSING", "C"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(content("C"), "d");
}

// A name with files under it is a folder and never a file; a path under a
// file is no path.
TEST_F(MemoryFilesTest, FoldersAreTheNamesFilesLieUnder) {
  ASSERT_TRUE(memory_.put("REGS/S.TLK", "s"));
  ASSERT_TRUE(memory_.put("X", "x"));
  struct Refusal {
    const char* what;
    bool done;
    int error;
  };
  std::string bytes;
  const auto attempt = [&](const char* what, auto call) {
    errno = 0;
    const bool done = call();
    return Refusal{what, done, errno};
  };
  const Refusal refusals[] = {
      attempt("open", [&] { return memory_.open("REGS", OpenMode::kRead) != nullptr; }),
      attempt("create", [&] { return memory_.open("REGS", OpenMode::kCreate) != nullptr; }),
      attempt("get", [&] { return memory_.get("REGS", bytes); }),
      attempt("remove", [&] { return memory_.remove("REGS"); }),
      attempt("rename onto", [&] { return memory_.rename("X", "REGS"); }),
      attempt("put", [&] { return memory_.put("REGS", "r"); }),
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(r.done) << r.what;
    EXPECT_EQ(r.error, EISDIR) << r.what;
  }
  const Refusal others[] = {
      attempt("link onto", [&] { return memory_.link("X", "REGS"); }),
      attempt("folder renamed", [&] { return memory_.rename("REGS", "R2"); }),
      attempt("under a file", [&] { return memory_.open("X/Y", OpenMode::kCreate) != nullptr; }),
      attempt("renamed under a file", [&] { return memory_.rename("REGS/S.TLK", "X/S.TLK"); }),
  };
  const int errors[] = {EEXIST, EXDEV, ENOTDIR, ENOTDIR};
  for (std::size_t i = 0; i < std::size(others); ++i) {
    EXPECT_FALSE(others[i].done) << others[i].what;
    EXPECT_EQ(others[i].error, errors[i]) << others[i].what;
  }
  EXPECT_EQ(names(), (Strings{"REGS/S.TLK", "X"}));
  // Once its last file is gone the name is free for a file.
  ASSERT_TRUE(memory_.remove("REGS/S.TLK"));
  EXPECT_TRUE(memory_.put("REGS", "r"));
}

// The questions about names answer for the files held and the folders they
// lie in, and for the rest from the disk.
TEST_F(MemoryFilesTest, NamesAreAskedOfTheFilesHeldAndOfTheDisk) {
  orvel::testing::write_file("DISK", "on disk");
  ASSERT_TRUE(memory_.put("REGS/S.TLK", "sss"));
  FileSystemOverride use(memory_);
  const struct {
    const char* name;
    bool there;
    bool is_dir;
    int64_t size;
  } cases[] = {
      {"REGS/S.TLK", true, false, 3},
      {"REGS", true, true, -1},
      {"DISK", true, false, 7},
      {"MISSING", false, false, -1},
  };
  for (const auto& c : cases) {
    FileStatus status;
    EXPECT_EQ(file_status(c.name, status), c.there) << c.name;
    EXPECT_EQ(dir_exists(c.name), c.is_dir) << c.name;
    EXPECT_EQ(file_size(c.name), c.size) << c.name;
  }
  Strings listed;
  for (const DirEntry& e : list_directory(".")) listed.push_back(e.name + (e.is_dir ? "/" : ""));
  EXPECT_EQ(listed, (Strings{"DISK", "REGS/"}));
  EXPECT_EQ(canonical_system_path("REGS/S.TLK"), posix_file_system().full_path(".") + "/REGS/S.TLK");
  errno = 0;
  EXPECT_FALSE(memory_.make_dir("REGS/S.TLK"));
  EXPECT_EQ(errno, EEXIST);
  // A file rewritten is stamped anew.
  FileStatus before, after;
  ASSERT_TRUE(file_status("REGS/S.TLK", before));
  ASSERT_TRUE(memory_.put("REGS/S.TLK", "sss"));
  ASSERT_TRUE(file_status("REGS/S.TLK", after));
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_GE(after.mtime_ns, before.mtime_ns);
}

// A relative path is taken against the current directory of the moment, and
// "." and ".." by the text.
TEST_F(MemoryFilesTest, RelativePathsFollowTheCurrentDirectory) {
  ASSERT_TRUE(make_dir("SUB"));
  ASSERT_TRUE(memory_.put("A", "top"));
  ASSERT_TRUE(set_current_dir("SUB"));
  ASSERT_TRUE(memory_.put("A", "sub"));
  EXPECT_EQ(content("../A"), "top");
  EXPECT_EQ(content("./A"), "sub");
  EXPECT_EQ(content(dir_ + "/SUB/../SUB//A"), "sub");
  ASSERT_TRUE(set_current_dir(".."));
  EXPECT_EQ(content("A"), "top");
  EXPECT_EQ(content("SUB/A"), "sub");
  errno = 0;
  EXPECT_EQ(memory_.open("", OpenMode::kCreate), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace orvel::platform
