#include "mainwindow/single_instance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// A guard that cannot be set up keeps no second copy off the data folder:
// the start is refused, and the message names what cannot be written.
TEST_F(SingleInstanceTest, AGuardThatCannotBeSetUpRefusesTheStart) {
  ASSERT_TRUE(platform::make_dir(kMarker));
  headless::expect_message("грешка при запис във файл LASTPROCESSID.TXT: на мястото на файла има папка."_cp);
  EXPECT_FALSE(CheckSingleInstance());
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_NE(data::LastErrorCode, 0);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_TRUE(platform::dir_exists(kMarker));
}

// A data folder this user may not write: its name and the cause, not a write
// error of the marker. The check runs in a process of a user without the
// right (root, which may write anywhere, becomes nobody). Where that process
// can write into the folder all the same (root in a container that may not
// become another user, a file system that ignores permission bits) there is
// no refusal to show, and the test says so.
TEST_F(SingleInstanceTest, AReadOnlyDataFolderIsNamedAsWhatCannotBeWritten) {
  constexpr int kCouldWrite = 3;
  ASSERT_TRUE(platform::make_dir("DATA"));
  const std::string folder = std::filesystem::absolute("DATA").string();
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::chmod("DATA", 0555), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (::geteuid() == 0 && ::setgid(65534) == 0) (void)!::setuid(65534);
    if (::chdir(folder.c_str()) != 0) ::_exit(2);
    const int probe = ::open("write-probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (probe >= 0) {
      ::close(probe);
      ::unlink("write-probe");
      ::_exit(kCouldWrite);
    }
    headless::answer_unscripted(headless::UnscriptedAnswers{});
    const bool passed = CheckSingleInstance();
    const std::vector<std::string> shown = headless::shown_messages();
    const std::string text = shown.empty() ? "" : shown.back();
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(passed || !data::TerminateFlag ? 1 : 0);
  }
  ::close(out[1]);
  std::string shown;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod("DATA", 0755);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not enter the data folder";
  if (WEXITSTATUS(status) == kCouldWrite)
    GTEST_SKIP() << "this user (uid " << ::geteuid()
                 << ") writes into a folder without write permission and cannot become one who may not: "
                    "no refusal to show";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the start was not refused";
  EXPECT_EQ(platform::cp1251_to_utf8(shown),
            "В папката с данни " + folder + " не може да се записва: няма право на запис.");
  EXPECT_FALSE(platform::file_exists("DATA\\" + std::string(kMarker)));
}

}  // namespace
}  // namespace orvel::mainwindow
