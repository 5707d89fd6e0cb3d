// The read-back tool, run as a script runs it, on data sets the program made:
// it prints what the store's state file and the event log hold, and refuses a
// missing or damaged data set with a clear message and its exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sale_screen_fixture.h"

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
ToolRun inspect(const std::string& dir, const std::string& operator_code, const std::string& month = "") {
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
    if (month.empty())
      ::execl(program, program, dir.c_str(), operator_code.c_str(), static_cast<char*>(nullptr));
    else
      ::execl(program, program, dir.c_str(), operator_code.c_str(), month.c_str(), static_cast<char*>(nullptr));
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

// The fields of a printed line.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = line.find(" | ", start);
    fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 3;
  }
}

std::string fields_of_joined(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t c = 0; c < fields.size(); ++c) line += (c ? " | " : "") + fields[c];
  return line;
}

// The printed lines of a kind ("line", "event", ...), without the kind.
std::vector<std::string> items(const ToolRun& run, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& line : run.out)
    if (line.rfind(kind + " | ", 0) == 0) out.push_back(line.substr(kind.size() + 3));
  return out;
}

using InspectTest = SaleScreenTest;

TEST_F(InspectTest, PrintsTheBasketAsTheSavedStoreHoldsItAndTheMonthsEvents) {
  // Two of bread, three decimals of cheese, one water of a price of three
  // decimals, and a milk removed again (its row goes from the tables).
  enter("2*4");
  enter("0.125*5");
  enter("6");
  enter("12");
  type("-");
  const ToolRun run = inspect(root_.string(), "7");
  ASSERT_EQ(run.status, 0) << run.err;

  EXPECT_EQ(items(run, "operator"), std::vector<std::string>{"7"});
  // Number, code, quantity, price, value; the name as the line holds it.
  std::vector<std::string> printed_lines, names;
  for (const std::string& line : items(run, "line")) {
    auto f = fields_of(line);
    ASSERT_EQ(f.size(), 6u) << line;
    names.push_back(f[2].substr(0, f[2].find(' ')));
    f.erase(f.begin() + 2);
    printed_lines.push_back(fields_of_joined(f));
  }
  EXPECT_EQ(printed_lines, (std::vector<std::string>{"1 | 000004 | 2 | 1.35 | 2.70", "2 | 000005 | 0.125 | 10.00 | 1.25",
                                                     "3 | 000006 | 1 | 1.005 | 1.01"}));
  EXPECT_EQ(names, (std::vector<std::string>{"ХЛЯБ", "СИРЕНЕ", "ВОДА"}));
  EXPECT_EQ(lines().size(), 3u);
  EXPECT_EQ(items(run, "total"), std::vector<std::string>{data::FloatToDecimalsStr(CurrentDocument.Total, 2)});
  EXPECT_EQ(items(run, "total"), std::vector<std::string>{"4.96"});
  EXPECT_EQ(items(run, "document"), std::vector<std::string>{data::IntToStrZeroPad(CurrentDocument.DocNumber, 7)});
  EXPECT_EQ(items(run, "unp"), std::vector<std::string>{"00000000-0007-0000124"});
  EXPECT_TRUE(items(run, "service").empty());

  // The month's log: the program's start is its first event.
  const std::string log_name = platform::cp1251_to_utf8(data::CurrentLogFileName());
  EXPECT_EQ(items(run, "log"), std::vector<std::string>{log_name});
  const auto events = items(run, "event");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(fields_of(events[0])[4], "21") << events[0];
  // The same month named, and a month without a log.
  const std::string month = log_name.substr(log_name.size() - 8, 4);
  EXPECT_EQ(items(inspect(root_.string(), "7", month), "event"), events);
  const ToolRun empty_month = inspect(root_.string(), "7", "9901");
  ASSERT_EQ(empty_month.status, 0) << empty_month.err;
  EXPECT_TRUE(items(empty_month, "event").empty());
  // The month's sales, payments, sold-items and storno-items registers:
  // named, and no rows while nothing was committed.
  const auto registers = items(run, "register");
  ASSERT_EQ(registers.size(), 4u);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(registers[k], std::to_string(k + 1) + " | " +
                                platform::cp1251_to_utf8(data::CurrentRegisterFileName(k + 1)));
  EXPECT_TRUE(items(run, "row").empty());

  // Another operator has no open document.
  const ToolRun other = inspect(root_.string(), "8");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(items(other, "line").empty());
  EXPECT_EQ(items(other, "total"), std::vector<std::string>{"0.00"});
  EXPECT_TRUE(items(other, "unp").empty());
}

TEST_F(InspectTest, PrintsAServiceCashDocument) {
  expect_add_p("-10");
  type("n");
  ASSERT_EQ(CurrentDocument.ServiceKind, 3);
  const ToolRun run = inspect(root_.string(), "7");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(items(run, "service"), std::vector<std::string>{"-10.00"});
  EXPECT_TRUE(items(run, "line").empty());
}

TEST_F(InspectTest, AMissingOrDamagedDataSetOrAWrongUseIsRefused) {
  enter("4");
  const fs::path copies = root_.parent_path() / (root_.filename().string() + "_copies");
  ASSERT_TRUE(fs::create_directory(copies));
  const auto copy_of = [&](const std::string& name) {
    const fs::path dir = copies / name;
    fs::copy(root_, dir, fs::copy_options::recursive);
    return dir;
  };
  // A state file that cannot be read; a month's log shorter than its header.
  const fs::path damaged = copy_of("damaged");
  std::FILE* f = std::fopen((damaged / "DStack.set").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a state file", f);
  std::fclose(f);
  const fs::path bad_log = copy_of("badlog");
  std::string log_path = platform::cp1251_to_utf8(data::CurrentLogFileName());
  std::replace(log_path.begin(), log_path.end(), '\\', '/');
  fs::resize_file(bad_log / log_path, 3);
  ASSERT_TRUE(fs::create_directory(copies / "empty"));

  struct Case {
    const char* what;
    fs::path dir;
    std::string code, month;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"no directory", copies / "missing", "7", "", 3, "no data directory"},
      {"no state file", copies / "empty", "7", "", 3, "no data set in"},
      {"a damaged state file", damaged, "7", "", 4, "is damaged"},
      {"a damaged event log", bad_log, "7", "", 4, "the event log of"},
      {"operator 0", root_, "0", "", 2, "from 1 to 999"},
      {"operator 1000", root_, "1000", "", 2, "from 1 to 999"},
      {"no number", root_, "x7", "", 2, "from 1 to 999"},
      {"no month", root_, "7", "24x3", 2, "as YYMM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = inspect(c.dir.string(), c.code, c.month);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // The copies were not changed by being read.
  EXPECT_EQ(items(inspect(bad_log.string(), "7", "9901"), "line").size(), 1u);
  std::error_code ec;
  fs::remove_all(copies, ec);
}

}  // namespace
}  // namespace orvel::testing
