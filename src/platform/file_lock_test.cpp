#include "platform/file_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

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

TEST_F(FileLockTest, TheLockEndsWithAKilledHolder) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock lock;
    const char ok = lock.lock(mark_) == FileLock::Result::kLocked ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, '1');

  FileLock lock;
  EXPECT_EQ(lock.lock(mark_), FileLock::Result::kHeldElsewhere);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(lock.lock(mark_), FileLock::Result::kLocked);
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
