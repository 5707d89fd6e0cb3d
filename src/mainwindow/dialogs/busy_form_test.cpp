#include "mainwindow/dialogs/busy_form.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/registers_lock.h"
#include "mainwindow/document.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/headless/headless.h"
#include "support/ended_process.h"
#include "support/lock_holder.h"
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
    ASSERT_TRUE(platform::make_dir(data::RegsDirName));
  }
  void TearDown() override {
    ShowBusyForm(2);
    CurrentDocument.ScreenMode = 0;
    data::RegistersLockWaitHook = nullptr;
    data::testing::TempDirTest::TearDown();
  }
  static void lock_by(int pid, const std::string& stamp) {
    data::testing::write_file(data::RegistersLockFileName(),
                              "1\r\nhost=" + platform::host_name() + "\r\npid=" + std::to_string(pid) +
                                  "\r\nstart=" + stamp + "\r\ntaken=05.03.2024 14:07:09\r\nutc=0\r\nend\r\n");
  }
};

// A round names the holder and the lock file; the break is offered only on a
// long hold, only to an administrator and only in an interactive run.
TEST_F(BusyFormTest, ARoundShowsTheHolderAndTheFileAndOffersTheBreakOnlyToAnAdministrator) {
  data::RegistersLockWait wait;
  wait.FileName = "/home/kasa/DATA/REGS/BUSY_REGISTERS.MARK";
  wait.OwnerKnown = true;
  wait.Owner.Host = "kasa2";
  wait.Owner.Pid = 4711;
  wait.Owner.TakenText = "05.03.2024 14:07:09";
  wait.HeldSeconds = 187;
  wait.WaitedSeconds = 3;
  wait.Cancellable = true;
  CurrentDocument.ScreenMode = 2;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  ASSERT_NE(BusyForm, nullptr);
  EXPECT_TRUE(BusyForm->Visible);
  EXPECT_TRUE(BusyForm->StayOnTop);
  EXPECT_EQ(BusyForm->Caption, "BUZY... WAIT PLEASE");
  EXPECT_EQ(BusyForm->HolderLabel->Caption, "Регистрите са заети от kasa2, процес 4711, от 05.03.2024 14:07:09"_cp);
  EXPECT_EQ(BusyForm->FileLabel->Caption, "Файл: /home/kasa/DATA/REGS/BUSY_REGISTERS.MARK"_cp);
  EXPECT_EQ(BusyForm->StateLabel->Caption, "Заети от 3 мин 07 с; чакане 3 с"_cp);
  EXPECT_TRUE(BusyForm->CancelBtn->Visible);
  EXPECT_FALSE(BusyForm->BreakBtn->Visible);  // not held long

  // A click answers the next round once.
  headless::post([] { headless::click(*BusyForm->CancelBtn); });
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kCancel);
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);

  wait.LongHeld = true;
  wait.Cancellable = false;
  struct Case {
    const char* who;
    int32_t role;
    uint8_t interactive;
    bool offered;
  } cases[] = {
      {"an administrator", 2, 1, true},
      {"a cashier", 1, 1, false},
      {"nobody logged in", 0, 1, false},
      {"an auditor", 3, 1, false},
      {"an administrator's run without interaction", 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    CurrentDocument.ScreenMode = c.role;
    InteractiveMode = c.interactive;
    EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
    EXPECT_EQ(BusyForm->BreakBtn->Visible, c.offered);
    EXPECT_FALSE(BusyForm->CancelBtn->Visible);
  }
  CurrentDocument.ScreenMode = 2;
  InteractiveMode = 1;
  headless::post([] { headless::click(*BusyForm->BreakBtn); });
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kBreak);

  wait.OwnerKnown = false;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  EXPECT_EQ(BusyForm->HolderLabel->Caption, "Регистрите са заети (не се знае от кого)"_cp);
  EXPECT_EQ(BusyForm->StateLabel->Caption, "Чакане 3 с"_cp);

  data::RegistersLockWait ended;
  ended.Ended = true;
  RegistersLockWaitRound(ended);
  EXPECT_EQ(BusyForm, nullptr);
}

// What the cashier types while the box is up never presses one of its
// buttons: no key reaches them, Return and Escape included.
TEST_F(BusyFormTest, TheBoxTakesNoKeys) {
  data::RegistersLockWait wait;
  wait.OwnerKnown = true;
  wait.Cancellable = true;
  wait.LongHeld = true;
  CurrentDocument.ScreenMode = 2;
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  ASSERT_TRUE(BusyForm->CancelBtn->Visible);
  ASSERT_TRUE(BusyForm->BreakBtn->Visible);
  EXPECT_EQ(BusyForm->ActiveControl(), nullptr);
  headless::post([] {
    headless::type_text(*BusyForm, "1111 ");
    for (uint16_t key : {ui::VK_RETURN, ui::VK_ESCAPE, ui::VK_SPACE, ui::VK_TAB, ui::VK_RETURN})
      headless::press_key(*BusyForm, key);
  });
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  EXPECT_EQ(RegistersLockWaitRound(wait), RegistersLockChoice::kWait);
  EXPECT_EQ(BusyForm->ActiveControl(), nullptr);
}

// The window drives a real wait on a workplace that lives: the cashier gives
// up, or an administrator breaks the lock of one that has held it for long.
TEST_F(BusyFormTest, TheWindowGivesUpTheWaitOrBreaksALongHeldLock) {
  const int parent = static_cast<int>(::getppid());
  lock_by(parent, platform::process_start_stamp(parent));
  {
    orvel::testing::LockHolder holder(data::RegistersLockFileName());
    ASSERT_TRUE(holder.started());
    headless::post([] { headless::click(*BusyForm->CancelBtn); });
    {
      data::RegistersLock lock;
      EXPECT_EQ(lock.Acquire(true), data::RegistersLock::Result::kCancelled);
    }
    EXPECT_EQ(BusyForm, nullptr);
    EXPECT_TRUE(platform::file_exists(data::RegistersLockFileName()));

    // Held since 2024 by the holder's own time of taking.
    data::testing::write_file(data::RegistersLockFileName(),
                              "1\r\nhost=kasa2\r\npid=" + std::to_string(parent) +
                                  "\r\nstart=1\r\ntaken=05.03.2024 14:07:09\r\nutc=1709647629\r\nend\r\n");
    CurrentDocument.ScreenMode = 2;
    headless::post([] { headless::click(*BusyForm->BreakBtn); });
    data::RegistersLock lock;
    EXPECT_EQ(lock.Acquire(false), data::RegistersLock::Result::kTaken);
    EXPECT_EQ(BusyForm, nullptr);
    data::RegistersLockOwner owner;
    std::string bytes;
    ASSERT_EQ(data::ReadRegistersLockFile(owner, bytes), data::LockFileState::kRead);
    EXPECT_TRUE(data::OwnerIsThisProcess(owner));
  }
}

// A lock that nobody holds, the one a killed workplace left, is taken over
// without the window, in an interactive run as in one without interaction.
TEST_F(BusyFormTest, ALockNobodyHoldsShowsNoWindow) {
  int rounds = 0;
  data::RegistersLockWaitHook = [&rounds](const data::RegistersLockWait& w) {
    ++rounds;
    return RegistersLockWaitRound(w);
  };
  for (uint8_t interactive : {1, 0}) {
    InteractiveMode = interactive;
    lock_by(orvel::testing::ended_process_id(), "1");
    {
      data::RegistersLock lock;
      EXPECT_EQ(lock.Acquire(true), data::RegistersLock::Result::kTaken);
    }
    EXPECT_EQ(rounds, 0);
    EXPECT_EQ(BusyForm, nullptr);
  }
}

}  // namespace
}  // namespace orvel::mainwindow
