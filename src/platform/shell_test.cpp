#include "platform/shell.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace orvel::platform {
namespace {

namespace fs = std::filesystem;

// A folder with a stand-in xdg-open that writes each argument it gets on a
// line of its own, put first on PATH for the test.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("orvel_shell_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    out_ = dir_ / "args.txt";
    {
      std::ofstream script(dir_ / "xdg-open");
      script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out_.string() << ".tmp'\n"
             << "mv '" << out_.string() << ".tmp' '" << out_.string() << "'\n";
    }
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // What the stand-in was given, once it has run (waits up to 5 s).
  std::string arguments() {
    for (int i = 0; i < 500 && !fs::exists(out_); ++i) sleep_ms(10);
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_, out_;
  std::string old_path_;
};

TEST_F(ShellOpenTest, TheTargetIsOneArgumentNeverReadByAShell) {
  const std::string target = "/tmp/a b; touch x $(id) `id` 'q\".html";
  ASSERT_TRUE(shell_open(target));
  EXPECT_EQ(arguments(), target + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(ShellOpenTest, NoOpenerOrNoTargetIsAFailure) {
  EXPECT_FALSE(shell_open(""));
  ::setenv("PATH", "/nonexistent", 1);
  EXPECT_FALSE(shell_open("/tmp/manual.html"));
}

// xdg-open without a program for the target ends at once with status 3.
TEST_F(ShellOpenTest, AnOpenerThatEndsWithAFailureStatusIsAFailure) {
  {
    std::ofstream script(dir_ / "xdg-open", std::ios::trunc);
    script << "#!/bin/sh\nexit 3\n";
  }
  EXPECT_FALSE(shell_open("/tmp/manual.html"));
}

TEST(ShellOpenHandler, ATestHandlerTakesTheTargetInstead) {
  std::string seen;
  set_shell_open_handler([&](const std::string& t) {
    seen = t;
    return true;
  });
  EXPECT_TRUE(shell_open("https://example.org/manual"));
  EXPECT_EQ(seen, "https://example.org/manual");
  set_shell_open_handler({});
}

}  // namespace
}  // namespace orvel::platform
