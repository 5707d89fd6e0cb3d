// A second copy of the program on a data directory that a running copy holds
// refuses to start, and writes, deletes and logs nothing there.

#include <string>

#include <gtest/gtest.h>

#include "data/errors.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/ended_process.h"
#include "support/program_fixture.h"
#include "support/running_copy.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;

class SecondCopyTest : public testing::ProgramTest {};

TEST_F(SecondCopyTest, IsRefusedAndLeavesTheDataDirectoryAsItWas) {
  make_data_set();
  // What an earlier run left for the start to clear away: a copy that starts
  // would remove it.
  ASSERT_TRUE(platform::write_file_atomic("DStack.set.~" + std::to_string(testing::ended_process_id()) + ".0",
                                          "left over"));
  testing::RunningCopy first;
  ASSERT_TRUE(first.started());
  const auto before = testing::folder_snapshot();

  headless::expect_message(
      "Това е втори екземпляр на тази програма работи. Затворете първия и опитайте отново."_cp);
  start();

  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_NE(data::LastErrorCode, 0);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
  form().Close();  // the close of a refused copy does nothing either
  EXPECT_EQ(testing::folder_snapshot(), before);
}

}  // namespace
}  // namespace orvel
