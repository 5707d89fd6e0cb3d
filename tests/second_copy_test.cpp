// A second copy of the program on a data directory that a running copy holds
// refuses to start, and writes, deletes and logs nothing there.

#include <stdlib.h>

#include <filesystem>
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
#include "support/test_files.h"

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

// An order whose run meets the running copy is answered at once, with no box
// that would wait for someone: its rows with the key blanked and BUSY, a
// status that is not 0, and nothing written in the data directory.
TEST_F(SecondCopyTest, AnOrderThatMeetsTheRunningCopyIsAnsweredBusyAtOnce) {
  make_data_set();
  testing::RunningCopy first;
  ASSERT_TRUE(first.started());
  std::string orders = ::testing::TempDir() + "orvel_orders_XXXXXX";
  ASSERT_NE(::mkdtemp(orders.data()), nullptr);
  const std::string order = orders + "/ORDER.TXT";
  testing::write_file(order, "\tОПЕР\t=5Q7\r\n\tЗАПИСИ\t1\r\n\t=======\r\n\t000004\t\t1\r\n"_cp);
  const auto before = testing::folder_snapshot();

  start({"P:" + dir_, "FN:" + order});

  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
  EXPECT_EQ(testing::read_file(order),
            "\tОПЕР\t\r\n\tЗАПИСИ\t1\r\n\t=======\r\n\t000004\t\t1\r\nBUSY\r\n"_cp);
  form().Close();
  EXPECT_EQ(testing::folder_snapshot(), before);
  std::error_code ec;
  std::filesystem::remove_all(orders, ec);
}

}  // namespace
}  // namespace orvel
