// The read-back tool, run as a script runs it, on data sets the program made:
// it prints what the store's state file and the event log hold, and refuses a
// missing or damaged data set with a clear message and its exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/sale_screen_fixture.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

struct ToolRun {
  int status = -1;
  std::vector<std::string> out;  // the lines of stdout
  std::string err;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Runs the tool with the arguments, its output kept in files beside the test.
ToolRun inspect(const std::string& dir, const std::string& operator_code) {
  ToolRun run;
  const char* program = std::getenv("ORVEL_INSPECT");
  if (!program) {
    ADD_FAILURE() << "ORVEL_INSPECT names no program";
    return run;
  }
  const std::string out_file = ::testing::TempDir() + "orvel_inspect_out." + std::to_string(::getpid());
  const std::string err_file = out_file + ".err";
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execl(program, program, dir.c_str(), operator_code.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text;
  platform::read_whole_file(platform::from_system_path(out_file), text);
  run.out = lines_of(text);
  platform::read_whole_file(platform::from_system_path(err_file), run.err);
  ::unlink(out_file.c_str());
  ::unlink(err_file.c_str());
  return run;
}

// The cells of a printed row.
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = line.find(" | ", start);
    cells.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return cells;
    start = bar + 3;
  }
}

// A store table's rows as the tool prints them.
std::vector<std::string> printed(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) line += (c ? " | " : "") + row[c];
    lines.push_back(platform::cp1251_to_utf8(line));
  }
  return lines;
}

// The lines of the section that starts with the heading; none without it.
std::vector<std::string> section(const ToolRun& run, const std::string& heading) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : run.out) {
    if (line.rfind("== ", 0) == 0) {
      in = line == heading;
      continue;
    }
    if (in) lines.push_back(line);
  }
  return lines;
}

using InspectTest = SaleScreenTest;

TEST_F(InspectTest, PrintsTheBasketAsTheStateFileHoldsItAndTheMonthsEvents) {
  enter("2*4");
  enter("6");
  const ToolRun run = inspect(root_.string(), "7");
  ASSERT_EQ(run.status, 0) << run.err;

  // The sections in their order, each the store's table as saved.
  std::vector<std::string> headings;
  for (const std::string& line : run.out)
    if (line.rfind("== ", 0) == 0) headings.push_back(line);
  const std::string log_name = platform::cp1251_to_utf8(data::CurrentLogFileName());
  EXPECT_EQ(headings, (std::vector<std::string>{"== register 3 U007_18_3.TLK", "== register 1 U007_18_1.TLK",
                                                "== register 2 U007_18_2.TLK", "== register 101 N007_101.TLK",
                                                "== log " + log_name}));
  const auto items = section(run, "== register 3 U007_18_3.TLK");
  EXPECT_EQ(items, printed(work_rows(3)));
  ASSERT_EQ(items.size(), 2u);
  // Code and quantity of each line.
  EXPECT_EQ(cells_of(items[0])[2] + " " + cells_of(items[0])[4], "000004 2");
  EXPECT_EQ(cells_of(items[1])[2] + " " + cells_of(items[1])[4], "000006 1");
  EXPECT_EQ(section(run, "== register 1 U007_18_1.TLK"), printed(work_rows(1)));
  EXPECT_EQ(section(run, "== register 2 U007_18_2.TLK"), printed(work_rows(2)));
  EXPECT_TRUE(section(run, "== register 101 N007_101.TLK").empty());
  // The program's start is the month's first event.
  const auto events = section(run, "== log " + log_name);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(cells_of(events[0])[4], "21") << events[0];

  // Another operator has no working tables; the log is the same.
  const ToolRun other = inspect(root_.string(), "8");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(section(other, "== register 3 U008_18_3.TLK").empty());
  EXPECT_EQ(section(other, "== log " + log_name), events);
}

using InspectRefusalTest = data::testing::TempDirTest;

TEST_F(InspectRefusalTest, AMissingOrDamagedDataSetOrAWrongOperatorIsRefused) {
  // A store with one table, and a state file that cannot be read.
  data::VDiskInit();
  data::VDiskCreateTableFromWidthStr("A.TLK", "3");
  data::VDiskSaveState(data::kVDiskStateFile);
  platform::make_dir("damaged");
  write_file("damaged/DStack.set", "not a state file");
  platform::make_dir("emptydir");
  // A month's log shorter than its header.
  platform::make_dir("badlog");
  platform::make_dir("badlog/REGS");
  write_file("badlog/DStack.set", read_file(data::kVDiskStateFile));
  write_file("badlog\\" + data::CurrentLogFileName(), "dat");

  struct Case {
    const char* what;
    std::string dir, code;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"no directory", dir_ + "/missing", "7", 3, "no data directory"},
      {"no state file", dir_ + "/emptydir", "7", 3, "no data set in"},
      {"a damaged state file", dir_ + "/damaged", "7", 4, "is damaged"},
      {"a damaged event log", dir_ + "/badlog", "7", 4, "the event log of"},
      {"operator 0", dir_, "0", 2, "from 1 to 999"},
      {"operator 1000", dir_, "1000", 2, "from 1 to 999"},
      {"no number", dir_, "x7", 2, "from 1 to 999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = inspect(c.dir, c.code);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(inspect(dir_, "7").status, 0);
}

}  // namespace
}  // namespace orvel::testing
