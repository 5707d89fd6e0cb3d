/*
 * Checks the two ways an uninstalled hook comes to light: its name in the MissingHooks list, and
 * fatal error 26 at the place that needs it. Both tests count on the hooks being empty when they
 * start.
 */
#include "data/hooks.h"

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "data/browser_state.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/progress.h"
#include "data/registers_lock.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;

TEST(DataHooks, MissingHooksListsTheEmptyOnes) {
  EXPECT_EQ(MissingHooks(), (std::vector<std::string>{"TempMessageHook", "ProgressCallback", "BrowserCurrentRowHook",
                                                      "BrowserOnVDiskHook", "ClosureCashAmountHook",
                                                      "RegistersLockWaitHook"}));
  // Fills two hooks from the middle of the list, so the second comparison shows that the rest keep
  // their order.
  ProgressCallback = [](const std::string&, const std::string&, double) {};
  BrowserOnVDiskHook = [] { return false; };
  EXPECT_EQ(MissingHooks(), (std::vector<std::string>{"TempMessageHook", "BrowserCurrentRowHook",
                                                      "ClosureCashAmountHook", "RegistersLockWaitHook"}));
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
      {"BrowserCurrentRowHook", [] { BrowserCurrentRow(); }},
      {"BrowserOnVDiskHook", [] { std::string text; GetTableCellAny("T.TLK", 3, 1, text); }},
      {"ClosureCashAmountHook", [] { CashLogName = "REGS\\TURN_24.TLK"; WriteCashLogLine(1); }},
      // A wait for the registers lock, which another process holds.
      {"RegistersLockWaitHook",
       [] {
         // The parent process is alive and is not this one, so its id and start stamp make a
         // believable foreign owner for the lock file.
         const int parent = static_cast<int>(::getppid());
         platform::make_dir("REGS");
         testing::write_file(RegistersLockFileName(), "1\r\nhost=" + platform::host_name() + "\r\npid=" +
                                                         std::to_string(parent) + "\r\nstart=" +
                                                         platform::process_start_stamp(parent) + "\r\nutc=0\r\nend\r\n");
         // Has to hold the file before Acquire is called: a lock that no live process holds is
         // taken over without a waiting round, and the hook would never be needed.
         orvel::testing::LockHolder holder(RegistersLockFileName());
         RegistersLock lock;
         lock.Acquire(false);
       }},
  };
  for (const Case& c : cases) {
    // All cases fail on the same source line, so the trace adds the hook's name to tell them
    // apart.
    SCOPED_TRACE(c.hook);
    expect_fatal(kErrBadProcedureEntry, std::string("bad procedure entry ") + c.hook, c.call);
  }
  // The closure case had set this register name before it failed, so the file's absence shows that
  // the hook is tested before the register is created.
  EXPECT_FALSE(platform::file_exists("REGS\\TURN_24.TLK"));  // no closures register begun
}

}  // namespace
}  // namespace orvel::data
