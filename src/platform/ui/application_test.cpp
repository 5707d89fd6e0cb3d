#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/headless/headless.h"

namespace orvel::platform::ui {
namespace {

namespace hl = headless;

TEST(MessageLoop, QueuedMessagesRunBeforeIdleAndRunEndsWhenItWouldWait) {
  std::vector<std::string> log;
  hl::post([&] {
    log.push_back("message");
    hl::post([&] { log.push_back("posted by message"); });
  });
  Application.OnIdle = [&](bool&) { log.push_back("idle"); };
  Form main;
  Application.MainForm = &main;
  Application.Run();
  EXPECT_TRUE(main.Visible);
  EXPECT_FALSE(Application.Terminated());
  EXPECT_EQ(log, (std::vector<std::string>{"message", "posted by message", "idle"}));
}

TEST(MessageLoop, IdleHandlerNotDoneRunsAgainUntilTerminate) {
  int calls = 0;
  Application.OnIdle = [&](bool& done) {
    done = false;
    if (++calls == 5) Application.Terminate();
  };
  Application.Run();
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(Application.Terminated());
}

TEST(MessageLoop, ProcessMessagesHandlesPaintsAndMessagesButNotIdle) {
  Form form;
  form.Show();
  int paints = 0, idles = 0, messages = 0;
  form.OnPaint = [&](Component*) { ++paints; };
  Application.OnIdle = [&](bool&) { ++idles; };
  form.Invalidate();
  form.Invalidate();  // one paint for both
  hl::post([&] { ++messages; });
  Application.ProcessMessages();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(idles, 0);
  EXPECT_EQ(hl::paint_requests(form), 2);
}

TEST(MessageLoop, ModalLoopEndsWithCancelWhenTerminated) {
  Form dlg;
  hl::expect_form("Form", [](Form&) { Application.Terminate(); });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST(Screen, SizeComesFromTheBackend) {
  hl::set_screen_size(1280, 1024);
  EXPECT_EQ(Application.ScreenWidth(), 1280);
  EXPECT_EQ(Application.ScreenHeight(), 1024);
}

}  // namespace
}  // namespace orvel::platform::ui
