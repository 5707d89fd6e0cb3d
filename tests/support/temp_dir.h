// Test support: a fresh temporary directory made current for
// the test (table names are relative to the current directory), and the
// expectation of a fatal error.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "data/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"

namespace orvel::data::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_data_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_dir_system();
    ASSERT_TRUE(platform::set_current_dir_system(dir_));
  }
  void TearDown() override {
    platform::set_current_dir_system(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Whether the file system keeps the attribute mask (tmpfs may not).
  static bool attributes_kept(const std::string& name) {
    return platform::set_file_attributes(name, 39) && platform::file_attributes(name) == 39 &&
           platform::set_file_attributes(name, 32);
  }

  std::string dir_;
  std::string old_dir_;
};

// The whole content of a file (a failed test when it cannot be read).
inline std::string read_file(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(platform::read_whole_file(name, bytes)) << name;
  return bytes;
}

// Runs action, which must end in FatalError with code: the message box shows
// message (Windows-1251) and the process ends with the status. The pending
// error is cleared afterwards.
inline void expect_fatal(int32_t code, const std::string& message, const std::function<void()>& action) {
  const int status = code >= 1 && code <= 255 ? code : 255;
  platform::ui::headless::expect_message(message);
  try {
    action();
    ADD_FAILURE() << "no fatal error; expected code " << code;
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, status);
    EXPECT_EQ(LastErrorCode, code);
    EXPECT_EQ(LastErrorMessage, message);
  }
  // Leave no pending error behind for the rest of the test.
  LastErrorCode = 0;
  LastErrorMessage.clear();
  TerminateFlag = false;
}

}  // namespace orvel::data::testing
