/*
 * Tests the waiting window in two ways: by handing made-up rounds to RegistersLockWaitRound, and
 * by letting a real RegistersLock reach it through the hook. The calls run on one thread, so a
 * click is posted before the call that should meet it; the round handles pending messages and
 * returns the answer it finds. The fixture gives each test a temporary directory, an installed
 * hook and an interactive run, and closes the window afterwards.
 */
#include "mainwindow/busy_form.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/registers_lock.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/ended_process.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using data::RegistersLockChoice;

class BusyFormTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::RegistersLockWaitHook = RegistersLockWaitRound;
    InteractiveMode = 1;
    // lock_by writes the lock file directly, so its directory has to exist first.
    ASSERT_TRUE(platform::make_dir(data::RegsDirName));
  }
  void TearDown() override {
    // A failed assertion can leave the window open; closing it here keeps BusyForm from reaching
    // the next test.
    ShowBusyForm(2);
    data::RegistersLockWaitHook = nullptr;
    data::testing::TempDirTest::TearDown();
  }
  // Writes a lock file held by a process of this machine; pid and start stamp together name the
  // holder, so the tests choose a living or an ended one.
  static void lock_by(int pid, const std::string& stamp) {
    data::testing::write_file(data::RegistersLockFileName(),
                              "1\r\nhost=" + platform::host_name() + "\r\npid=" + std::to_string(pid) +
                                  "\r\nstart=" + stamp + "\r\ntaken=05.03.2024 14:07:09\r\nutc=0\r\nend\r\n");
  }
};

TEST_F(BusyFormTest, ARoundShowsTheHolderAndTheButtonsTheWaitAllows) {
  data::RegistersLockWait wait;
  wait.OwnerKnown = true;
  wait.Owner.Host = "kasa2";
  wait.Owner.Pid = 4711;
  wait.Owner.TakenText = "05.03.2024 14:07:09";
  // 187 s is 3 * 60 + 7, hence the "3 мин 07 с" expected below.
  wait.HeldSeconds = 187;
  wait.WaitedSeconds = 3;
  wait.Cancellable = true;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  ASSERT_NE(BusyForm, nullptr);
  EXPECT_TRUE(BusyForm->Visible);
  EXPECT_EQ(BusyForm->Caption, "BUZY... WAIT PLEASE");
  EXPECT_EQ(BusyForm->HolderLabel->Caption, "Регистрите са заети от kasa2, процес 4711, от 05.03.2024 14:07:09"_cp);
  EXPECT_EQ(BusyForm->StateLabel->Caption, "Заети от 3 мин 07 с; чакане 3 с"_cp);
  EXPECT_TRUE(BusyForm->CancelBtn->Visible);
  EXPECT_FALSE(BusyForm->BreakBtn->Visible);

  // A click answers the next round once.
  headless::post([] { headless::click(*BusyForm->CancelBtn); });
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kCancel);
  // The click was used up by the round before, so the same wait now gets no answer.
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);

  // A stale lock of an unknown holder, in a wait that may not be given up.
  wait.OwnerKnown = false;
  wait.Stale = true;
  wait.Cancellable = false;
  headless::post([] { headless::click(*BusyForm->BreakBtn); });
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kBreak);
  EXPECT_EQ(BusyForm->HolderLabel->Caption, "Регистрите са заети (не се знае от кого)"_cp);
  EXPECT_EQ(BusyForm->StateLabel->Caption, "Заелият регистрите вече не работи; чакане 3 с"_cp);
  EXPECT_FALSE(BusyForm->CancelBtn->Visible);
  EXPECT_TRUE(BusyForm->BreakBtn->Visible);

  data::RegistersLockWait ended;
  ended.Ended = true;
  RegistersLockWaitRound(ended);
  EXPECT_EQ(BusyForm, nullptr);
}

// The window drives a real wait: the cashier gives up, or breaks the lock of a
// workplace that is gone.
TEST_F(BusyFormTest, TheWindowGivesUpTheWaitOrBreaksAStaleLock) {
  // The parent process is alive throughout and is not this one, so its lock is neither stale nor
  // our own.
  const int parent = static_cast<int>(::getppid());
  lock_by(parent, platform::process_start_stamp(parent));
  // BusyForm is still nullptr here; the lambda reads it only when the round runs the click.
  headless::post([] { headless::click(*BusyForm->CancelBtn); });
  {
    data::RegistersLock lock;
    EXPECT_EQ(lock.Acquire(true), data::RegistersLock::Result::kCancelled);
  }
  EXPECT_EQ(BusyForm, nullptr);
  // Giving up leaves the other holder's lock file in place.
  EXPECT_TRUE(platform::file_exists(data::RegistersLockFileName()));

  lock_by(orvel::testing::ended_process_id(), "1");
  headless::post([] { headless::click(*BusyForm->BreakBtn); });
  data::RegistersLock lock;
  EXPECT_EQ(lock.Acquire(false), data::RegistersLock::Result::kTaken);
  EXPECT_EQ(BusyForm, nullptr);
  data::RegistersLockOwner owner;
  std::string bytes;
  ASSERT_EQ(data::ReadRegistersLockFile(owner, bytes), data::LockFileState::kRead);
  EXPECT_TRUE(data::OwnerIsThisProcess(owner));
}

// A run without interaction (an order file, a start with a command) has
// nobody to click: the lock of a workplace that is gone is broken without the
// window; a living holder is waited for.
TEST_F(BusyFormTest, ARunWithoutInteractionBreaksOnlyTheLockOfAHolderThatIsGone) {
  InteractiveMode = 0;
  data::RegistersLockWait wait;
  wait.OwnerKnown = true;
  wait.Stale = true;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kBreak);
  EXPECT_EQ(BusyForm, nullptr);
  // With a living holder the window appears even without interaction, and stays for the Acquire
  // below to close.
  wait.Stale = false;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  ASSERT_NE(BusyForm, nullptr);

  lock_by(orvel::testing::ended_process_id(), "1");
  data::RegistersLock lock;
  // No click is posted: only the hook's own kBreak lets this wait end.
  EXPECT_EQ(lock.Acquire(true), data::RegistersLock::Result::kTaken);
  EXPECT_EQ(BusyForm, nullptr);
}

}  // namespace
}  // namespace orvel::mainwindow
