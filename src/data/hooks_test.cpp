#include "data/hooks.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/browser_state.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/progress.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;

TEST(DataHooks, MissingHooksListsTheEmptyOnes) {
  EXPECT_EQ(MissingHooks(), (std::vector<std::string>{"TempMessageHook", "ProgressCallback", "BrowserCurrentRowHook",
                                                      "BrowserOnVDiskHook", "ClosureCashAmountHook"}));
  ProgressCallback = [](const std::string&, const std::string&, double) {};
  BrowserOnVDiskHook = [] { return false; };
  EXPECT_EQ(MissingHooks(),
            (std::vector<std::string>{"TempMessageHook", "BrowserCurrentRowHook", "ClosureCashAmountHook"}));
}

// Where the program needs a hook that nobody installed, it stops with error 26
// naming the hook, before it has done any of the work.
class EmptyHookTest : public testing::TempDirTest {};

TEST_F(EmptyHookTest, AnEmptyHookWhereItIsNeededIsTheFatalError) {
  struct Case {
    const char* hook;
    std::function<void()> call;
  } cases[] = {
      {"TempMessageHook", [] { int64_t tail = 0; DataFileSizeError("P.TLK", 35, 10, tail); }},
      {"ProgressCallback", [] { ReportProgress("", "", 50); }},
      {"BrowserCurrentRowHook", [] { browser_current_row(); }},
      {"BrowserOnVDiskHook", [] { std::string text; GetTableCellAny("T.TLK", 3, 1, text); }},
      {"ClosureCashAmountHook", [] { CashLogName = "REGS\\TURN_24.TLK"; WriteCashLogLine(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    expect_fatal(kErrBadProcedureEntry, std::string("bad procedure entry ") + c.hook, c.call);
  }
  EXPECT_FALSE(platform::dir_exists("REGS"));  // no closures register begun
}

}  // namespace
}  // namespace orvel::data
