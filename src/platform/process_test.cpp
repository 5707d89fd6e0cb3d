#include "platform/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace orvel::platform {
namespace {

TEST(ExitProcess, InstalledHandlerIsCalledInstead) {
  set_exit_handler([](int status) { throw ProcessExit{status}; });
  try {
    exit_process(7);
    FAIL() << "exit_process returned";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 7);
  }
}

TEST(ExitProcessDeathTest, EndsAtOnceWithoutFlushing) {
  std::string path = ::testing::TempDir() + "orvel_exit_" + std::to_string(::getpid());
  EXPECT_EXIT(
      {
        set_exit_handler({});
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("buffered", f);  // still in stdio's buffer
        exit_process(3);
      },
      ::testing::ExitedWithCode(3), "");
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(path, ec), 0u);
  std::filesystem::remove(path, ec);

  // A handler that returns does not keep the process going.
  EXPECT_EXIT(
      {
        set_exit_handler([](int) {});
        exit_process(4);
      },
      ::testing::ExitedWithCode(4), "");
}

TEST(Process, LivenessOfProcesses) {
  EXPECT_TRUE(is_process_alive(current_process_id()));
  EXPECT_EQ(current_process_id(), static_cast<int>(::getpid()));
  EXPECT_TRUE(is_process_alive(1));  // someone else's process counts as well
  for (int group : {0, -1, -current_process_id()}) EXPECT_FALSE(is_process_alive(group)) << group;

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Wait for the end but leave the child unreaped: it has ended all the same.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(is_process_alive(child));
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(is_process_alive(child));
}

TEST(Process, StartStampTellsAProcessFromALaterOneOfTheSameId) {
  const std::string own = process_start_stamp(current_process_id());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.find_first_not_of("0123456789"), std::string::npos) << own;
  EXPECT_EQ(process_start_stamp(current_process_id()), own);  // the same every time
  EXPECT_FALSE(process_start_stamp(1).empty());
  EXPECT_NE(process_start_stamp(1), own);
  for (int none : {0, -1}) EXPECT_EQ(process_start_stamp(none), "") << none;

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_EQ(process_start_stamp(child), "");  // gone
}

TEST(Process, CommandLineParameters) {
  std::string a0 = "orvel", a1 = "P:/дир/данни", a2 = "FN:x";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  set_command_line(3, argv);
  EXPECT_EQ(param_count(), 2);
  EXPECT_EQ(param_str(1), "P:/дир/данни"_cp);
  EXPECT_EQ(param_str_system(1), "P:/дир/данни");
  EXPECT_EQ(param_str(2), "FN:x");
  for (int out : {-1, 3}) {
    EXPECT_EQ(param_str(out), "");
    EXPECT_EQ(param_str_system(out), "");
  }
  EXPECT_EQ(param_str_system(0), program_path_system());
  EXPECT_EQ(program_path_system(), std::filesystem::read_symlink("/proc/self/exe").string());

  set_command_line(0, nullptr);
  EXPECT_EQ(param_count(), 0);
  EXPECT_EQ(param_str(1), "");
}

}  // namespace
}  // namespace orvel::platform
