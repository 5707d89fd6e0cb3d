#include "mainwindow/single_instance.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "data/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/running_copy.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using data::testing::read_file;
using SingleInstanceTest = data::testing::TempDirTest;

const char* const kMarker = "LASTPROCESSID.TXT";

std::string own_marker(pid_t pid) { return std::to_string(pid) + "\r\n"; }

using orvel::testing::folder_snapshot;
using FirstCopy = orvel::testing::RunningCopy;

TEST_F(SingleInstanceTest, SecondCopyIsRefusedAndTouchesNothingThenTakesOverWhenTheFirstHasEnded) {
  ASSERT_TRUE(platform::write_file_atomic("REPORT_.TXT", "tape of the first copy"));
  FirstCopy first;
  ASSERT_TRUE(first.started());
  ASSERT_EQ(read_file(kMarker), own_marker(first.pid()));
  const auto before = folder_snapshot();

  headless::expect_message("Това е втори екземпляр на тази програма работи"_cp);
  EXPECT_FALSE(CheckSingleInstance());
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_NE(data::LastErrorCode, 0);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  // The refused copy's own end never removes the first copy's marker.
  data::DeleteOwnProcessIdFile();
  EXPECT_EQ(folder_snapshot(), before);

  // The first copy ends without removing its marker (a crash): the next start
  // takes the folder over.
  first.end();
  data::TerminateFlag = false;
  data::LastErrorCode = 0;
  EXPECT_TRUE(CheckSingleInstance());
  EXPECT_EQ(read_file(kMarker), own_marker(::getpid()));
  // Taken over, the marker is this copy's to delete.
  data::DeleteOwnProcessIdFile();
  EXPECT_FALSE(platform::file_exists(kMarker));
}

TEST_F(SingleInstanceTest, AMarkerNoRunningCopyHoldsIsTakenOver) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  struct Case {
    const char* what;
    std::optional<std::string> marker;  // nullopt: no marker file
  };
  const Case cases[] = {
      {"no marker", std::nullopt},
      {"a process that has ended", own_marker(ended)},
      {"empty", ""},
      {"not a number", "abc\r\n"},
      // A live process that holds no lock is not a copy of the program (the
      // id of an ended copy given to another process).
      {"a live process without the lock", own_marker(::getppid())},
  };
  for (const Case& c : cases) {
    platform::delete_file(kMarker);
    if (c.marker) {
      ASSERT_TRUE(platform::write_file_atomic(kMarker, *c.marker));
    }
    // Each start in a process of its own, as the program runs.
    const pid_t child = ::fork();
    if (child == 0) {
      const bool passed = CheckSingleInstance();
      std::string bytes;
      platform::read_whole_file(kMarker, bytes);
      ::_exit(passed && bytes == own_marker(::getpid()) && !data::TerminateFlag ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    EXPECT_TRUE(headless::shown_messages().empty()) << c.what;
  }
}

TEST_F(SingleInstanceTest, TheSameProcessCheckingAgainRewritesItsMarker) {
  ASSERT_TRUE(CheckSingleInstance());
  std::ofstream(kMarker, std::ios::binary | std::ios::trunc) << "0\r\n";
  EXPECT_TRUE(CheckSingleInstance());
  EXPECT_EQ(read_file(kMarker), own_marker(::getpid()));
}

TEST_F(SingleInstanceTest, AMarkerThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
  ASSERT_TRUE(platform::make_dir(kMarker));
  headless::expect_message("грешка при запис във файл LASTPROCESSID.TXT"_cp);
  EXPECT_TRUE(CheckSingleInstance());
  EXPECT_FALSE(data::TerminateFlag);
}

}  // namespace
}  // namespace orvel::mainwindow
