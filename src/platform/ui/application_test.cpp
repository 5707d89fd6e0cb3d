#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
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

// A main window with an input line and a window that answers for the wait
// (a stop button), as the program has them while it waits inside an operation.
struct WaitWindows {
  Form main;
  Edit* edit = new Edit(&main);
  Form live;
  Button* stop = new Button(&live);
  int stops = 0, keys = 0, closes = 0;

  WaitWindows() {
    edit->SetBounds(0, 0, 100, 20);
    edit->OnKeyPress = [this](Component*, char&) { ++keys; };
    stop->SetBounds(0, 0, 80, 24);
    stop->OnClick = [this](Component*) { ++stops; };
    live.LiveDuringWait = true;
    main.OnCloseQuery = [this](Component*, bool& can_close) {
      ++closes;
      can_close = true;
    };
    Application.MainForm = &main;
    main.Show();
    live.Show();
    edit->SetFocus();
  }
};

TEST(ModalWait, OnlyTheLiveFormsGetTheUsersInputWhileTheProgramWaits) {
  WaitWindows w;
  // What the user does while the operation pumps messages.
  hl::post([&] {
    hl::type_text(*w.edit, "12");
    hl::press_key(*w.edit, VK_RETURN);
    hl::click(*w.stop);
  });
  Application.ProcessMessages();
  EXPECT_EQ(w.keys, 0);
  EXPECT_EQ(w.edit->Text(), "");
  EXPECT_EQ(w.stops, 1);
  EXPECT_FALSE(Application.Waiting());

  // Once the operation has returned, the input line takes keys again.
  hl::type_text(*w.edit, "12");
  EXPECT_EQ(w.keys, 2);
  EXPECT_EQ(w.edit->Text(), "12");
}

TEST(ModalWait, ACloseAskedForMeanwhileRunsAfterTheOperationReturns) {
  WaitWindows w;
  int idles = 0, layouts = 0;
  Application.OnIdle = [&](bool&) { ++idles; };
  w.main.OnResize = [&](Component*) { ++layouts; };
  {
    ModalWait operation;
    hl::post([&] {
      hl::resize(w.main, 800, 600);
      hl::close_window(w.main);
    });
    // The wait's own loop: messages, but no idle handling and no close.
    EXPECT_TRUE(Application.HandleMessage());
    Application.HandleMessage();
    EXPECT_EQ(w.closes, 0);
    EXPECT_EQ(idles, 0);
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(Application.HeldCloseCount(), 1u);
    Application.CloseHeldForms();  // still inside the operation: nothing
    EXPECT_EQ(w.closes, 0);
  }
  // The new size is laid out at the loop's next turn.
  EXPECT_TRUE(Application.HandleMessage());
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(w.main.Width, 800);
  // Back in the message loop the held close runs, once.
  Application.Run();
  EXPECT_EQ(w.closes, 1);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(Application.HeldCloseCount(), 0u);
}

TEST(ModalWait, AQuestionAskedDuringAWaitGetsItsAnswer) {
  WaitWindows w;
  ModalWait operation;
  Form question;
  auto* yes = new Button(&question);
  yes->ModalResult = mrYes;
  hl::expect_form("Form", [&](Form&) { hl::click(*yes); });
  EXPECT_EQ(question.ShowModal(), mrYes);
  hl::expect_confirm("?", true);
  EXPECT_TRUE(ConfirmYesNo("", "?"));
  // The wait goes on after the question.
  EXPECT_TRUE(Application.Waiting());
  hl::type_text(*w.edit, "1");
  EXPECT_EQ(w.keys, 0);
}

TEST(Screen, SizeComesFromTheBackend) {
  hl::set_screen_size(1280, 1024);
  EXPECT_EQ(Application.ScreenWidth(), 1280);
  EXPECT_EQ(Application.ScreenHeight(), 1024);
}

}  // namespace
}  // namespace orvel::platform::ui
