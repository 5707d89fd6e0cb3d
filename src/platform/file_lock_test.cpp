#include "platform/file_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/fault_injecting_file_system.h"
#include "support/holding_child.h"

namespace orvel::platform {
namespace {

// A fresh folder for each test, holding the lock file and the folder in the
// way of one.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    mark_ = from_system_path(dir_) + "/MARK.TXT";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string in_dir(const std::string& name) const { return from_system_path(dir_) + "/" + name; }
  std::string content() const {
    std::string bytes;
    EXPECT_TRUE(read_whole_file(mark_, bytes));
    return bytes;
  }

  std::string dir_ = ::testing::TempDir() + "orvel_lock_XXXXXX";
  std::string mark_;
};

TEST_F(FileLockTest, OneHolderAtATimeAndARefusalLeavesTheFileAlone) {
  FileLock first;
  ASSERT_EQ(first.lock(mark_), FileLock::Result::kLocked);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(content(), "");  // created empty
  ASSERT_TRUE(first.rewrite("1234\r\n"));

  struct stat before;
  ASSERT_EQ(::stat(to_system_path(mark_).c_str(), &before), 0);
  FileLock second;  // another open file: refused as another process would be
  EXPECT_EQ(second.lock(mark_), FileLock::Result::kHeldElsewhere);
  EXPECT_FALSE(second.held());
  struct stat after;
  ASSERT_EQ(::stat(to_system_path(mark_).c_str(), &after), 0);
  EXPECT_EQ(content(), "1234\r\n");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  first.release();
  ASSERT_EQ(second.lock(mark_), FileLock::Result::kLocked);
  EXPECT_EQ(content(), "1234\r\n");  // taking it over keeps the content
  ASSERT_TRUE(second.rewrite("9\r\n"));          // a shorter content cuts the file
  EXPECT_EQ(content(), "9\r\n");
}

TEST_F(FileLockTest, AFileDeletedByItsHolderIsNoLongerTheLock) {
  FileLock first;
  ASSERT_EQ(first.lock(mark_), FileLock::Result::kLocked);
  ASSERT_TRUE(delete_file(mark_));  // as the holder's orderly end does
  FileLock second;
  ASSERT_EQ(second.lock(mark_), FileLock::Result::kLocked);
  EXPECT_TRUE(file_exists(mark_));
  FileLock third;
  EXPECT_EQ(third.lock(mark_), FileLock::Result::kHeldElsewhere);
}

// A holder killed with its lock, as it took it or as it created the file:
// the next one has it (the created file's content kept).
TEST_F(FileLockTest, TheLockEndsWithAKilledHolder) {
  for (bool created : {false, true}) {
    SCOPED_TRACE(created ? "created" : "taken");
    delete_file(mark_);
    orvel::testing::HoldingChild holder([&] {
      static FileLock lock;
      return (created ? lock.create_new(mark_, "killed\r\n", Durability::kCacheOnly) : lock.lock(mark_)) ==
             FileLock::Result::kLocked;
    });
    ASSERT_TRUE(holder.started());
    FileLock lock;
    EXPECT_EQ(lock.lock(mark_), FileLock::Result::kHeldElsewhere);
    EXPECT_EQ(lock.lock_existing(mark_), FileLock::Result::kHeldElsewhere);
    holder.end();
    EXPECT_EQ(lock.lock_existing(mark_), FileLock::Result::kLocked);
    EXPECT_EQ(content(), created ? "killed\r\n" : "");
  }
}

// The creation of a lock file: whole and locked before anybody can find it,
// refused while it exists, and taken over only once its holder let it go.
TEST_F(FileLockTest, ACreatedFileIsWholeAndLockedAndItsNameGoesWithItsHolder) {
  FileLock first;
  ASSERT_EQ(first.create_new(mark_, "owner 1\r\n", Durability::kWholeIfKept), FileLock::Result::kLocked);
  EXPECT_EQ(content(), "owner 1\r\n");
  std::string bytes;
  ASSERT_TRUE(first.read(bytes));
  EXPECT_EQ(bytes, "owner 1\r\n");
  EXPECT_EQ(list_directory(from_system_path(dir_)).size(), 1u);  // no temporary file left

  FileLock second;
  EXPECT_EQ(second.create_new(mark_, "owner 2\r\n", Durability::kWholeIfKept), FileLock::Result::kExists);
  EXPECT_EQ(second.lock_existing(mark_), FileLock::Result::kHeldElsewhere);
  EXPECT_EQ(content(), "owner 1\r\n");

  // Removed under its lock: the next one finds no file, and creates its own.
  EXPECT_TRUE(first.remove());
  EXPECT_FALSE(first.held());
  EXPECT_EQ(second.lock_existing(mark_), FileLock::Result::kMissing);
  ASSERT_EQ(second.create_new(mark_, "owner 2\r\n", Durability::kDurable), FileLock::Result::kLocked);
  EXPECT_EQ(content(), "owner 2\r\n");

  // A file in its place that is not its own is never removed by it.
  ASSERT_TRUE(rename_file(mark_, in_dir("ASIDE")));
  ASSERT_TRUE(write_file_atomic(mark_, "another\r\n"));
  EXPECT_FALSE(second.is_named(mark_));
  EXPECT_TRUE(second.is_named(in_dir("ASIDE")));
  EXPECT_FALSE(second.remove());
  EXPECT_EQ(content(), "another\r\n");
  // That one nobody holds: it is had at once.
  EXPECT_EQ(second.lock_existing(mark_), FileLock::Result::kLocked);
}

// Where the file system has no links, the file is created, locked and then
// written; a failing step leaves nothing behind.
TEST_F(FileLockTest, ACreationWithoutLinksAndOneThatFailsLeaveNothingHalfDone) {
  {
    FaultInjectingFileSystem faults;
    FileSystemOverride use(faults);
    faults.fail_nth(FaultInjectingFileSystem::Op::kLink, 1, EPERM);
    FileLock lock;
    ASSERT_EQ(lock.create_new(mark_, "no links\r\n", Durability::kWholeIfKept), FileLock::Result::kLocked);
    EXPECT_EQ(content(), "no links\r\n");
    FileLock other;
    EXPECT_EQ(other.lock_existing(mark_), FileLock::Result::kHeldElsewhere);
    EXPECT_TRUE(lock.remove());
  }
  using Op = FaultInjectingFileSystem::Op;
  for (Op op : {Op::kCreate, Op::kWrite, Op::kSync, Op::kLink}) {
    SCOPED_TRACE(static_cast<int>(op));
    FaultInjectingFileSystem faults;
    FileSystemOverride use(faults);
    faults.fail_nth(op, 1);
    FileLock lock;
    EXPECT_EQ(lock.create_new(mark_, "x\r\n", Durability::kWholeIfKept), FileLock::Result::kError);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(list_directory(from_system_path(dir_)).empty());
  }
}

TEST_F(FileLockTest, WhatCannotBeLockedIsAnError) {
  ASSERT_TRUE(make_dir(in_dir("FOLDER")));
  FileLock lock;
  for (const std::string& name : {in_dir("FOLDER"), in_dir("MISSING/MARK.TXT"), std::string()}) {
    EXPECT_EQ(lock.lock(name), FileLock::Result::kError) << name;
    EXPECT_FALSE(lock.held());
  }
  EXPECT_FALSE(lock.rewrite("x"));
}

}  // namespace
}  // namespace orvel::platform
