// Test support of the data layer and above: the temporary folder and file
// helpers of support/test_files.h, and the expectation of a fatal error.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "data/errors.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"
#include "support/test_files.h"

namespace orvel::data::testing {

using orvel::testing::read_file;
using orvel::testing::TempDirTest;
using orvel::testing::write_file;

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
