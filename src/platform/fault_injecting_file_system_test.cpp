#include "platform/fault_injecting_file_system.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_files.h"

namespace orvel::platform {
namespace {

using Op = FaultInjectingFileSystem::Op;
using orvel::testing::read_file;
using orvel::testing::write_file;

class FaultFilesTest : public orvel::testing::TempDirTest {
 protected:
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const DirEntry& e : list_directory(".")) out.push_back(e.name);
    return out;
  }
  // The content of a file, or "(none)".
  static std::string content(const std::string& name) {
    std::string bytes;
    return read_whole_file(name, bytes) ? bytes : "(none)";
  }
  static bool write_text(const std::string& name, const std::string& text, bool flush) {
    TextFileWriter w;
    return w.create(name) && w.write(text) && (!flush || w.sync()) && w.close();
  }
};

// A power cut keeps what was flushed, file data and folder entries alike, and
// nothing else.
TEST_F(FaultFilesTest, APowerCutKeepsWhatWasFlushedAndNothingElse) {
  write_file("BEFORE", "there before");
  write_file("OLD", "old");
  write_file("TARGET", "target");
  write_file("GONE", "removed");
  write_file("GROWN", "start");
  FaultInjectingFileSystem faults;
  {
    FileSystemOverride use(faults);
    ASSERT_TRUE(write_text("FLUSHED", "flushed", true));
    ASSERT_TRUE(write_text("UNFLUSHED", "never flushed", false));
    ASSERT_TRUE(sync_dir("."));
    ASSERT_TRUE(write_text("LATE", "file flushed, folder not", true));
    RecordFile grown;
    ASSERT_TRUE(grown.open_existing("GROWN"));
    ASSERT_TRUE(grown.write_at(5, " and more", 9));
    ASSERT_TRUE(grown.close());
    ASSERT_TRUE(rename_file("OLD", "TARGET"));
    ASSERT_TRUE(delete_file("GONE"));
    EXPECT_EQ(content("TARGET"), "old");
    faults.power_cut();
  }
  const struct {
    const char* name;
    const char* after;
  } cases[] = {
      {"BEFORE", "there before"},   // never changed
      {"FLUSHED", "flushed"},       // file and folder flushed
      {"UNFLUSHED", ""},            // the name was flushed, the data never
      {"LATE", "(none)"},           // created after the folder's last flush
      {"GROWN", "start"},           // written, never flushed
      {"OLD", "old"},               // a rename the folder never recorded
      {"TARGET", "target"},
      {"GONE", "removed"},          // a removal likewise
  };
  for (const auto& c : cases) EXPECT_EQ(content(c.name), c.after) << c.name;
}

// A folder is made only when the making succeeds, or when the name is there
// already and is known to be a folder: neither failure is taken for success.
TEST_F(FaultFilesTest, AFolderThatCannotBeMadeIsNotTakenForOneThatIsThere) {
  ASSERT_TRUE(make_dir("OLD"));
  FaultInjectingFileSystem faults;
  FileSystemOverride use(faults);
  const struct {
    const char* name;
    Op op;
    int error;
  } cases[] = {
      {"NEW", Op::kMakeDir, ENOSPC},  // the folder cannot be made
      {"OLD", Op::kStat, EIO},        // there already, but what it is cannot be told
  };
  for (const auto& c : cases) {
    faults.fail_nth(c.op, 1, c.error);
    EXPECT_FALSE(make_dir(c.name)) << c.name;
    EXPECT_TRUE(make_dir(c.name)) << c.name;
    EXPECT_TRUE(dir_exists(c.name)) << c.name;
  }
}

TEST_F(FaultFilesTest, FaultsFailTheChosenOperationOnly) {
  write_file("A", "a");
  FaultInjectingFileSystem faults;
  FileSystemOverride use(faults);
  RecordFile f;
  ASSERT_TRUE(f.create("F"));

  faults.fail_nth(Op::kWrite, 2);
  EXPECT_TRUE(f.write_at(0, "1", 1));
  errno = 0;
  EXPECT_FALSE(f.write_at(1, "2", 1));
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(f.write_at(1, "3", 1));

  faults.cut_nth_write(1, 3);
  errno = 0;
  EXPECT_FALSE(f.write_at(2, "abcdef", 6));  // a full disk after 3 bytes
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(f.size(), 5);

  faults.fail_nth(Op::kSync, 1);
  EXPECT_FALSE(f.sync());
  EXPECT_TRUE(f.sync());
  EXPECT_TRUE(f.close());
  EXPECT_EQ(content("F"), "13abc");

  faults.fail_nth(Op::kRename, 1);
  EXPECT_FALSE(rename_file("A", "F"));
  EXPECT_EQ(content("A"), "a");
  EXPECT_EQ(content("F"), "13abc");
  faults.fail_nth(Op::kSyncDir, 1, ENOSPC);
  errno = 0;
  EXPECT_FALSE(sync_dir("."));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(sync_dir("."));

  // Stopped after two more steps: the process is gone, even for reads.
  faults.stop_after(2);
  ASSERT_TRUE(f.open_existing("F"));  // opening an existing file is no step
  EXPECT_TRUE(f.write_at(0, "x", 1));
  EXPECT_TRUE(f.truncate(3));
  EXPECT_FALSE(f.write_at(0, "y", 1));
  std::string bytes;
  EXPECT_FALSE(read_whole_file("A", bytes));
  EXPECT_FALSE(f.close());
  // A power cut brings it back to life, with what the last flushes left.
  faults.power_cut();
  EXPECT_EQ(content("F"), "13abc");
  EXPECT_EQ(content("A"), "a");
  EXPECT_TRUE(write_file_atomic("A", "again"));
  EXPECT_EQ(content("A"), "again");
}

// A replacement stopped at any step and followed by a power cut leaves the old
// bytes or the new ones, the new ones whenever a durable write said it was
// done, and no temporary file; an exclusive creation leaves the file whole or
// none. A write flushed less never leaves anything but the two either.
TEST_F(FaultFilesTest, WholeFileWritesSurviveAPowerCutAtEveryStep) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file before
    bool (*write)(const std::string&, const std::string&, Durability);
    Durability durability;
  } cases[] = {
      {"atomic over an old file", "old bytes", write_file_atomic, Durability::kDurable},
      {"atomic as a new file", nullptr, write_file_atomic, Durability::kDurable},
      {"exclusive", nullptr, write_file_exclusive, Durability::kDurable},
      {"exclusive, the bytes flushed only", nullptr, write_file_exclusive, Durability::kWholeIfKept},
      {"atomic over an old file, nothing flushed", "old bytes", write_file_atomic, Durability::kCacheOnly},
  };
  const std::string fresh = "the new bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    for (int k = 0; !done; ++k) {
      SCOPED_TRACE(k);
      if (c.before) {
        write_file("NAME", c.before);
      } else {
        delete_file("NAME");
      }
      FaultInjectingFileSystem faults;
      FileSystemOverride use(faults);
      faults.stop_after(k);
      done = c.write("NAME", fresh, c.durability);
      faults.power_cut();
      const std::string now = content("NAME");
      if (done && c.durability == Durability::kDurable) {
        EXPECT_EQ(now, fresh);
      } else {
        EXPECT_TRUE(now == fresh || now == (c.before ? c.before : "(none)")) << now;
      }
      EXPECT_EQ(names(), now == "(none)" ? std::vector<std::string>{} : std::vector<std::string>{"NAME"});
      ASSERT_LT(k, 20);
    }
  }
}

}  // namespace
}  // namespace orvel::platform
