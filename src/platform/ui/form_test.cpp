/*
 * Checks how a form closes, refuses to close and gives out the focus, without a display. The modal
 * cases queue their scripted actions before ShowModal, because that call returns only after the
 * actions have run. The other cases call Show, Close and SetFocus directly and read back
 * visibility, focus and the application's terminated state.
 */
#include "platform/ui/form.h"

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"

namespace orvel::platform::ui {
namespace {

namespace hl = headless;

struct TAskDlg : Form {
  Edit* answer = new Edit(this);
  Button* ok = new Button(this);
  int close_queries = 0;
  TAskDlg() {
    Caption = "Question";
    ok->ModalResult = mrOk;
    // Refuses to close with an empty answer.
    OnCloseQuery = [this](Component*, bool& can_close) {
      ++close_queries;
      // With mrOk and no text both parts are false and the close is refused. With mrCancel the
      // second part is true, so the form can be left without an answer.
      can_close = !answer->Text().empty() || ModalResult != mrOk;
    };
  }
};

TEST(ShowModal, EndsOnTheButtonsModalResultAndHidesTheForm) {
  TAskDlg dlg;
  hl::expect_form("TAskDlg", [](Form& f) {
    auto& d = static_cast<TAskDlg&>(f);
    EXPECT_TRUE(d.Visible);
    EXPECT_TRUE(d.Modal());
    hl::type_text(*d.answer, "42");
    hl::click(*d.ok);
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.answer->Text(), "42");
  EXPECT_FALSE(dlg.Visible);
  EXPECT_FALSE(dlg.Modal());
}

TEST(ShowModal, RefusedCloseKeepsTheFormForTheNextAction) {
  TAskDlg dlg;
  // "Quest" matches as a part of the caption "Question". This OK is refused while the answer is
  // empty, so the same ShowModal call goes on to the second expectation.
  hl::expect_form("Quest", [](Form& f) { hl::click(*static_cast<TAskDlg&>(f).ok); });
  hl::expect_form("Quest", [](Form& f) {
    auto& d = static_cast<TAskDlg&>(f);
    EXPECT_EQ(d.ModalResult, mrNone);
    d.answer->SetFocus();
    hl::type_text(d, "x");
    hl::press_key(d, VK_RETURN);  // no Default button: Return does not close
    EXPECT_EQ(d.ModalResult, mrNone);
    d.Close();
  });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  // One query for the refused OK, one for the mrCancel set by Close.
  EXPECT_EQ(dlg.close_queries, 2);
}

TEST(ShowModal, ActionThatLeavesTheFormOpenIsReported) {
  TAskDlg dlg;
  // The empty action leaves ModalResult at mrNone, which the backend reports by throwing; the form
  // must end up hidden even then.
  hl::expect_form("TAskDlg", [](Form&) {});
  EXPECT_THROW(dlg.ShowModal(), hl::UnexpectedDialog);
  EXPECT_FALSE(dlg.Visible);
}

TEST(Close, MainFormRunsCloseQueryAndEndsTheLoopTerminateDoesNot) {
  Form main;
  int queries = 0;
  bool allow = false;
  main.OnCloseQuery = [&](Component*, bool& can_close) {
    ++queries;
    can_close = allow;
  };
  Application.MainForm = &main;
  main.Show();
  main.Close();
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(main.Visible);
  EXPECT_FALSE(Application.Terminated());
  allow = true;
  main.Close();
  EXPECT_FALSE(main.Visible);
  EXPECT_TRUE(Application.Terminated());
}

TEST(Close, TerminateRunsNoCloseSequence) {
  Form main;
  int queries = 0;
  main.OnCloseQuery = [&](Component*, bool&) { ++queries; };
  Application.MainForm = &main;
  Application.Terminate();
  Application.Run();
  EXPECT_EQ(queries, 0);
  EXPECT_FALSE(main.Visible);  // Run does not even show it once terminated
}

TEST(Focus, ShowFocusesTheFirstControlAndDestroyingItClearsTheFocus) {
  Form form;
  auto* label = new Label(&form);
  auto* edit = new Edit(&form);
  (void)label;
  int enters = 0;
  edit->OnEnter = [&](Component*) { ++enters; };
  edit->SetFocus();  // hidden form: cannot take the focus yet
  EXPECT_EQ(form.ActiveControl(), nullptr);
  form.Show();
  EXPECT_EQ(form.ActiveControl(), edit);
  EXPECT_EQ(enters, 1);
  delete edit;
  EXPECT_EQ(form.ActiveControl(), nullptr);
  // Only the label is left among the form's components.
  EXPECT_EQ(form.ComponentCount(), 1);
}

}  // namespace
}  // namespace orvel::platform::ui
