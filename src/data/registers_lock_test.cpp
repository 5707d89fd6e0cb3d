#include "data/registers_lock.h"

#include <unistd.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/hooks.h"
#include "data/register_files.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/strings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/ended_process.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using Result = RegistersLock::Result;

class RegistersLockTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    ASSERT_TRUE(platform::make_dir(RegsDirName));
    // Every round of a wait is recorded and answered by answer().
    RegistersLockWaitHook = [this](const RegistersLockWait& w) {
      rounds.push_back(w);
      return w.Ended ? RegistersLockChoice::kWait : answer(w);
    };
  }
  void TearDown() override {
    RegistersLockWaitHook = nullptr;
    testing::TempDirTest::TearDown();
  }

  // A lock file as another process writes it.
  static std::string lock_of(const std::string& host, int pid, const std::string& stamp) {
    return "1\r\nhost=" + host + "\r\npid=" + std::to_string(pid) + "\r\nstart=" + stamp +
           "\r\ntaken=05.03.2024 14:07:09\r\nutc=1709647629\r\nend\r\n";
  }
  static std::string live_other() {
    const int parent = static_cast<int>(::getppid());
    return lock_of(platform::host_name(), parent, platform::process_start_stamp(parent));
  }
  // The lock file as another workplace that lives writes and holds it.
  void hold_by_another(const std::string& content) {
    orvel::testing::write_file(RegistersLockFileName(), content);
    holder = std::make_unique<orvel::testing::LockHolder>(RegistersLockFileName());
    ASSERT_TRUE(holder->started());
  }
  // The notes of the broken-lock rows of this month's event log.
  static std::vector<std::string> broken_lock_rows() {
    std::vector<std::string> notes;
    BaseFObj t;
    if (!t.Open(CurrentLogFileName())) return notes;
    for (int32_t r = 3; r <= t.LastRecord; ++r) {
      std::string code, note;
      t.GetCell(r, 5, code);
      t.GetCell(r, 7, note);
      if (TrimStr(code) == kEventRegistersLockBroken) notes.push_back(TrimStr(note));
    }
    return notes;
  }
  static std::string lock_content() {
    std::string bytes;
    return platform::read_whole_file(RegistersLockFileName(), bytes) ? bytes : "(none)";
  }
  // The names in REGS.
  static std::vector<std::string> regs_names() {
    std::vector<std::string> names;
    for (const platform::DirEntry& e : platform::list_directory(RegsDirName)) names.push_back(e.name);
    return names;
  }
  static int32_t last_record(const std::string& table) {
    BaseFObj t;
    EXPECT_TRUE(t.Open(table));
    return t.LastRecord;
  }
  // The rounds of the wait before its last (Ended) call.
  std::vector<RegistersLockWait> waiting_rounds() const {
    std::vector<RegistersLockWait> out;
    for (const RegistersLockWait& w : rounds)
      if (!w.Ended) out.push_back(w);
    return out;
  }

  std::unique_ptr<orvel::testing::LockHolder> holder;
  std::vector<RegistersLockWait> rounds;
  std::function<RegistersLockChoice(const RegistersLockWait&)> answer = [](const RegistersLockWait&) {
    return RegistersLockChoice::kWait;
  };
};

TEST_F(RegistersLockTest, TheFileNamesItsHolderAndGoesWithTheLastNestedHolder) {
  {
    RegistersLock outer;
    ASSERT_EQ(outer.Acquire(true), Result::kTaken);
    EXPECT_TRUE(RegistersLockHeld());
    RegistersLockOwner owner;
    std::string bytes;
    ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
    EXPECT_TRUE(OwnerIsThisProcess(owner));
    EXPECT_EQ(owner.Pid, platform::current_process_id());
    EXPECT_EQ(owner.Host, platform::host_name());
    EXPECT_FALSE(owner.StartStamp.empty());
    EXPECT_EQ(bytes.substr(0, 3), "1\r\n");
    EXPECT_GT(owner.TakenUtc, 1700000000);
    // Locked as long as it is held, as every other process sees.
    EXPECT_TRUE(orvel::testing::locked_by_a_live_process(RegistersLockFileName()));
    {
      RegistersLock inner;
      ASSERT_EQ(inner.Acquire(false), Result::kTaken);
    }
    EXPECT_TRUE(platform::file_exists(RegistersLockFileName()));  // the outer holder still has it
  }
  EXPECT_FALSE(RegistersLockHeld());
  EXPECT_FALSE(platform::file_exists(RegistersLockFileName()));
  EXPECT_TRUE(rounds.empty());  // never waited

  // REGS is made when it is missing.
  ASSERT_TRUE(platform::remove_dir(RegsDirName));
  RegistersLock again;
  EXPECT_EQ(again.Acquire(false), Result::kTaken);
}

TEST_F(RegistersLockTest, AWaitShowsTheHolderAndEndsWhenTheFileGoes) {
  hold_by_another(live_other());
  answer = [this](const RegistersLockWait&) {
    if (rounds.size() == 3) platform::delete_file(RegistersLockFileName());  // the holder lets go
    return RegistersLockChoice::kWait;
  };
  const uint32_t before = platform::tick_count();
  RegistersLock lock;
  ASSERT_EQ(lock.Acquire(true), Result::kTaken);
  EXPECT_GE(platform::tick_count() - before, 2 * kRegistersLockRetryMs - 10);  // it paused between tries
  const std::vector<RegistersLockWait> waits = waiting_rounds();
  ASSERT_EQ(waits.size(), 3u);
  for (const RegistersLockWait& w : waits) {
    EXPECT_TRUE(w.OwnerKnown);
    EXPECT_EQ(w.Owner.Pid, static_cast<int>(::getppid()));
    EXPECT_EQ(w.Owner.TakenText, "05.03.2024 14:07:09");
    EXPECT_GT(w.HeldSeconds, 0);
    EXPECT_EQ(w.FileName, platform::from_system_path(platform::current_dir_system()) + "/REGS/BUSY_REGISTERS.MARK");
    EXPECT_TRUE(w.Cancellable);
  }
  ASSERT_EQ(rounds.size(), 4u);
  EXPECT_TRUE(rounds.back().Ended);  // the window closes
  RegistersLockOwner owner;
  std::string bytes;
  ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
  EXPECT_TRUE(OwnerIsThisProcess(owner));
}

TEST_F(RegistersLockTest, OnlyACancellableWaitGivesUpAndOnlyALongHoldIsBroken) {
  ASSERT_TRUE(EnsureRegisterFile(200, CurrentLogFileName()));
  const std::vector<std::string> log_files = regs_names();
  const int parent = static_cast<int>(::getppid());
  // Taken just now by its own clock.
  const std::string fresh = "1\r\nhost=kasa2\r\npid=" + std::to_string(parent) + "\r\nstart=1\r\ntaken=now\r\nutc=" +
                            std::to_string(std::time(nullptr)) + "\r\nend\r\n";
  hold_by_another(fresh);
  {
    answer = [](const RegistersLockWait&) { return RegistersLockChoice::kCancel; };
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(true), Result::kCancelled);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock_content(), fresh);  // untouched
    EXPECT_TRUE(rounds.back().Ended);
  }
  // Not cancellable, and held but briefly: both answers are passed over
  // until the holder lets go.
  rounds.clear();
  answer = [this](const RegistersLockWait& w) {
    EXPECT_FALSE(w.LongHeld);
    if (rounds.size() == 2) return RegistersLockChoice::kBreak;
    if (rounds.size() == 3) platform::delete_file(RegistersLockFileName());
    return RegistersLockChoice::kCancel;
  };
  {
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(false), Result::kTaken);
    EXPECT_EQ(waiting_rounds().size(), 3u);
  }
  EXPECT_TRUE(broken_lock_rows().empty());

  // A live holder that has kept it since 2024 (a hanging workplace): the
  // break is offered, and taken, with its row.
  hold_by_another(lock_of("kasa2", parent, "1"));
  rounds.clear();
  answer = [](const RegistersLockWait& w) {
    EXPECT_TRUE(w.LongHeld);
    EXPECT_GE(w.HeldSeconds, kRegistersLockBreakOfferSeconds);
    return RegistersLockChoice::kBreak;
  };
  {
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(false), Result::kTaken);
    EXPECT_EQ(waiting_rounds().size(), 1u);
    RegistersLockOwner owner;
    std::string bytes;
    ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
    EXPECT_TRUE(OwnerIsThisProcess(owner));
  }
  EXPECT_EQ(broken_lock_rows(), std::vector<std::string>{std::to_string(parent) + "@kasa2"});
  // Nothing of a broken lock is left beside it.
  EXPECT_EQ(regs_names(), log_files);
}

// A lock file whose system lock nobody holds has no live owner, whoever it
// names: it is taken over at once, with no round of the wait, and the event
// log says whose lock was broken.
TEST_F(RegistersLockTest, ALockNobodyHoldsIsTakenOverAtOnceWithARowNamingItsOwner) {
  ASSERT_TRUE(EnsureRegisterFile(200, CurrentLogFileName()));
  const std::vector<std::string> log_files = regs_names();
  const int dead = orvel::testing::ended_process_id();
  const int parent = static_cast<int>(::getppid());
  const int self = platform::current_process_id();
  struct Case {
    const char* what;
    std::string file;
    std::string row;  // empty: no row
  } cases[] = {
      {"a process of this machine that ended", lock_of(platform::host_name(), dead, "1"),
       std::to_string(dead) + "@" + platform::host_name()},
      {"another machine", lock_of("kasa2", 4711, "1"), "4711@kasa2"},
      {"a live process that does not hold it", live_other(), std::to_string(parent) + "@" + platform::host_name()},
      // Its writer stopped before the last line (taken after a grace, since
      // it might be a creation under way).
      {"a file that names nobody", live_other().substr(0, 20), "неизвестен"_cp},
      // A release of this very process that failed: taken back without a row.
      {"this process", lock_of(platform::host_name(), self, platform::process_start_stamp(self)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = broken_lock_rows();
    orvel::testing::write_file(RegistersLockFileName(), c.file);
    rounds.clear();
    {
      RegistersLock lock;
      EXPECT_EQ(lock.Acquire(false), Result::kTaken);
      EXPECT_TRUE(rounds.empty());  // no window
      RegistersLockOwner owner;
      std::string bytes;
      ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
      EXPECT_TRUE(OwnerIsThisProcess(owner));
    }
    std::vector<std::string> expected = before;
    if (!c.row.empty()) expected.push_back(c.row);
    EXPECT_EQ(broken_lock_rows(), expected);
    EXPECT_FALSE(platform::file_exists(RegistersLockFileName()));
    EXPECT_EQ(regs_names(), log_files);  // nothing of the broken lock is left
  }
}

TEST_F(RegistersLockTest, TheFileIsRemovedOnlyWhileItIsThisProcesssOwn) {
  const std::string other = live_other();
  {
    RegistersLock lock;
    ASSERT_EQ(lock.Acquire(false), Result::kTaken);
    // An administrator elsewhere broke it, and that workplace holds it now.
    ASSERT_TRUE(platform::delete_file(RegistersLockFileName()));
    hold_by_another(other);
  }
  EXPECT_EQ(lock_content(), other);
  EXPECT_TRUE(orvel::testing::locked_by_a_live_process(RegistersLockFileName()));
}

TEST_F(RegistersLockTest, TheFatalErrorRoutineLetsTheLockGo) {
  RegistersLock outer, inner;
  ASSERT_EQ(outer.Acquire(false), Result::kTaken);
  ASSERT_EQ(inner.Acquire(false), Result::kTaken);
  testing::expect_fatal(kErrWriteFile, "Write File error X", [] { FatalError(kErrWriteFile, "X"); });
  EXPECT_FALSE(RegistersLockHeld());
  EXPECT_FALSE(platform::file_exists(RegistersLockFileName()));
  // The holders of that taking hold nothing: a new taking is not theirs.
  RegistersLock later;
  ASSERT_EQ(later.Acquire(false), Result::kTaken);
  inner.Release();
  outer.Release();
  EXPECT_TRUE(platform::file_exists(RegistersLockFileName()));
  EXPECT_TRUE(RegistersLockHeld());
}

TEST_F(RegistersLockTest, ALockThatCannotBeWrittenIsTheFatalErrorAndLeavesNothing) {
  using Op = platform::FaultInjectingFileSystem::Op;
  for (Op op : {Op::kCreate, Op::kWrite, Op::kSync}) {
    SCOPED_TRACE(static_cast<int>(op));
    platform::FaultInjectingFileSystem faults;
    platform::FileSystemOverride use(faults);
    faults.fail_nth(op, 1);
    RegistersLock lock;
    testing::expect_fatal(kErrWriteFile, "Write File error REGS\\BUSY_REGISTERS.MARK", [&] { lock.Acquire(true); });
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(platform::file_exists(RegistersLockFileName()));
  }
}

// Every append to a file in REGS holds the lock, and waits while another
// process has it.
TEST_F(RegistersLockTest, RegisterFilesAreMadeAndAppendedToUnderTheLock) {
  const std::string log = "REGS\\LOG_2403.TLK";
  hold_by_another(live_other());
  answer = [this](const RegistersLockWait&) {
    EXPECT_FALSE(platform::file_exists(RegsDirName + "\\LOG_2403.TLK"));  // not before the lock is had
    platform::delete_file(RegistersLockFileName());
    return RegistersLockChoice::kWait;
  };
  ASSERT_TRUE(EnsureRegisterFile(200, log));
  EXPECT_EQ(waiting_rounds().size(), 1u);
  BaseFObj t;
  ASSERT_TRUE(t.Open(log));
  EXPECT_EQ(t.LastRecord, 2);
  t.Close();

  hold_by_another(live_other());
  rounds.clear();
  answer = [this](const RegistersLockWait&) {
    EXPECT_EQ(last_record(RegsDirName + "\\LOG_2403.TLK"), 2);  // no row before the lock is had
    platform::delete_file(RegistersLockFileName());
    return RegistersLockChoice::kWait;
  };
  ActionLogTableName = log;
  WriteEventLog(7, "Иван", "21", "");
  EXPECT_EQ(waiting_rounds().size(), 1u);
  ASSERT_TRUE(t.Open(log));
  EXPECT_EQ(t.LastRecord, 3);
  EXPECT_FALSE(platform::file_exists(RegistersLockFileName()));

  // An existing register is left as it is.
  ASSERT_TRUE(EnsureRegisterFile(200, log));
  ASSERT_TRUE(t.Open(log));
  EXPECT_EQ(t.LastRecord, 3);
}

}  // namespace
}  // namespace orvel::data
