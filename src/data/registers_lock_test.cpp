#include "data/registers_lock.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/hooks.h"
#include "data/register_files.h"
#include "data/register_layouts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/files_faults.h"
#include "platform/process.h"
#include "support/ended_process.h"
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
  static std::string lock_content() {
    std::string bytes;
    return platform::read_whole_file(RegistersLockFileName(), bytes) ? bytes : "(none)";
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
  orvel::testing::write_file(RegistersLockFileName(), live_other());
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
    EXPECT_FALSE(w.Stale);
    EXPECT_TRUE(w.Cancellable);
  }
  ASSERT_EQ(rounds.size(), 4u);
  EXPECT_TRUE(rounds.back().Ended);  // the window closes
  RegistersLockOwner owner;
  std::string bytes;
  ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
  EXPECT_TRUE(OwnerIsThisProcess(owner));
}

TEST_F(RegistersLockTest, OnlyACancellableWaitGivesUpAndOnlyAStaleLockIsBroken) {
  const std::string other = live_other();
  orvel::testing::write_file(RegistersLockFileName(), other);
  {
    answer = [](const RegistersLockWait&) { return RegistersLockChoice::kCancel; };
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(true), Result::kCancelled);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock_content(), other);  // untouched
    EXPECT_TRUE(rounds.back().Ended);
  }
  // Not cancellable, and not stale: both answers are passed over until the
  // holder lets go.
  rounds.clear();
  answer = [this](const RegistersLockWait&) {
    if (rounds.size() == 2) return RegistersLockChoice::kBreak;
    if (rounds.size() == 3) platform::delete_file(RegistersLockFileName());
    return RegistersLockChoice::kCancel;
  };
  {
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(false), Result::kTaken);
    EXPECT_EQ(waiting_rounds().size(), 3u);
  }

  // A holder on another machine is never stale; one on this machine whose
  // process has ended, or that a later process took the id of, is.
  struct Case {
    const char* what;
    std::string file;
    bool stale;
  } cases[] = {
      {"another machine", lock_of(platform::host_name() + "-other", orvel::testing::ended_process_id(), ""), false},
      {"ended process", lock_of(platform::host_name(), orvel::testing::ended_process_id(), "1"), true},
      {"id taken by a later process", lock_of(platform::host_name(), static_cast<int>(::getppid()), "1"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvel::testing::write_file(RegistersLockFileName(), c.file);
    rounds.clear();
    answer = [this](const RegistersLockWait& w) {
      if (w.Stale) return RegistersLockChoice::kBreak;
      platform::delete_file(RegistersLockFileName());
      return RegistersLockChoice::kWait;
    };
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(true), Result::kTaken);
    ASSERT_EQ(waiting_rounds().size(), 1u);
    EXPECT_EQ(waiting_rounds()[0].Stale, c.stale);
    RegistersLockOwner owner;
    std::string bytes;
    ASSERT_EQ(ReadRegistersLockFile(owner, bytes), LockFileState::kRead);
    EXPECT_TRUE(OwnerIsThisProcess(owner));
  }
  // Nothing of a broken lock is left beside it.
  EXPECT_EQ(platform::list_directory(RegsDirName).size(), 0u);
}

TEST_F(RegistersLockTest, AFileThatNamesNobodyIsNoOwnerAndOneThatNamesThisProcessIsTakenBack) {
  // Cut short (its writer stopped before the last line): no owner, and not
  // yet stale.
  const std::string cut = live_other().substr(0, 20);
  orvel::testing::write_file(RegistersLockFileName(), cut);
  answer = [](const RegistersLockWait& w) {
    EXPECT_FALSE(w.OwnerKnown);
    EXPECT_FALSE(w.Stale);
    platform::delete_file(RegistersLockFileName());
    return RegistersLockChoice::kWait;
  };
  {
    RegistersLock lock;
    EXPECT_EQ(lock.Acquire(true), Result::kTaken);
    EXPECT_EQ(waiting_rounds().size(), 1u);
  }

  // A lock this process failed to remove is its own: taken at once.
  rounds.clear();
  const int self = platform::current_process_id();
  orvel::testing::write_file(RegistersLockFileName(),
                             lock_of(platform::host_name(), self, platform::process_start_stamp(self)));
  RegistersLock lock;
  EXPECT_EQ(lock.Acquire(true), Result::kTaken);
  EXPECT_TRUE(rounds.empty());
}

TEST_F(RegistersLockTest, TheFileIsRemovedOnlyWhileItNamesThisProcess) {
  const std::string other = live_other();
  {
    RegistersLock lock;
    ASSERT_EQ(lock.Acquire(false), Result::kTaken);
    // Another workplace broke it and took it meanwhile.
    orvel::testing::write_file(RegistersLockFileName(), other);
  }
  EXPECT_EQ(lock_content(), other);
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
  orvel::testing::write_file(RegistersLockFileName(), live_other());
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

  orvel::testing::write_file(RegistersLockFileName(), live_other());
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
