/*
 * Scripts the answers to dialogs first, then runs ordinary UI calls and checks what the headless
 * backend recorded. The script, the answer callbacks and the record of shown dialogs belong to the
 * backend and not to a test's own objects, so a test has to use up or clear what it sets. The
 * clipboard and painting tests follow the same pattern: act through the normal interface, then
 * read the result back through hl.
 */
#include "platform/ui/headless/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/save_dialog.h"

namespace orvel::platform::ui {
namespace {

namespace hl = headless;

TEST(DialogScript, ExpectedBoxesAreAnsweredInOrderAndRecorded) {
  Application.Title = "Orvel"_cp;
  // An expectation needs only part of what the box shows. This one is found in the message text,
  // the next one in the confirm's caption and not in its text.
  hl::expect_message("невалидна"_cp);
  hl::expect_confirm("Нов комплект"_cp, true);
  hl::expect_confirm("", false);
  ShowMessage("Зададена е невалидна пътека C:\\X"_cp);
  EXPECT_TRUE(ConfirmYesNo("Внимание! Нов комплект"_cp, "Ще бъде създаден"_cp));
  EXPECT_FALSE(ConfirmYesNo("a", "b"));
  EXPECT_EQ(hl::pending_expectations(), 0u);
  ASSERT_EQ(hl::shown_dialogs().size(), 3u);
  EXPECT_EQ(hl::shown_dialogs()[0].caption, "Orvel"_cp);
  // The text of a Yes/No box is kept among the messages too, so index 1 is the first confirm.
  EXPECT_EQ(hl::shown_messages()[1], "Ще бъде създаден"_cp);
}

TEST(DialogScript, UnexpectedBoxFailsWithItsTextInUtf8) {
  hl::expect_confirm("x", true);
  try {
    ShowMessage("Грешка при запис"_cp);
    FAIL() << "no exception";
  } catch (const hl::UnexpectedDialog& e) {
    std::string what = e.what();
    // The message went in through _cp but is searched for as a plain UTF-8 literal, so this holds
    // only if the exception converts the text.
    EXPECT_NE(what.find("Грешка при запис"), std::string::npos) << what;
    EXPECT_NE(what.find("Yes/No box containing \"x\""), std::string::npos) << what;
  }
  hl::clear_script();
  // With the script empty and no answer callbacks set, a box throws instead of getting a default
  // answer.
  EXPECT_THROW(ConfirmYesNo("t", "nobody expects me"), hl::UnexpectedDialog);
}

TEST(DialogScript, UnmetExpectationsAreReported) {
  hl::expect_message("first");
  hl::expect_form("TPassDlg", nullptr);
  EXPECT_EQ(hl::pending_expectations(), 2u);
  // Pending entries are listed in the order they were expected.
  EXPECT_EQ(hl::describe_pending(), "message box containing \"first\"; form \"TPassDlg\"");
  EXPECT_THROW(hl::verify_script_done(), hl::UnexpectedDialog);
  hl::clear_script();  // the test main would fail this test otherwise
  EXPECT_NO_THROW(hl::verify_script_done());
}

TEST(DialogScript, SaveDialogIsAnsweredOrCancelled) {
  SaveDialog dialog(nullptr);
  dialog.FileName = "old.txt";
  hl::expect_save_dialog(std::nullopt);
  hl::expect_save_dialog("/tmp/out.csv");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "old.txt");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/out.csv");
  // An expectation that gives no filter index leaves the dialog at 1.
  EXPECT_EQ(dialog.FilterIndex, 1);
  hl::expect_save_dialog("/tmp/out", 2);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FilterIndex, 2);
}

// Other programs read the clipboard in UTF-8; a zero byte ends the text.
TEST(Clipboard, HoldsTheLastTextInUtf8) {
  hl::install();
  // Depends on install() leaving the clipboard empty.
  EXPECT_EQ(hl::clipboard_text(), "");
  CopyToClipboard("стар"_cp);
  CopyToClipboard("Хляб\t12 "_cp + std::string(1, '\0') + "скрито"_cp);
  EXPECT_EQ(hl::clipboard_text(), "Хляб\t12 ");
}

TEST(DialogScript, UnscriptedDialogsAreAnsweredOnceTheScriptIsEmpty) {
  std::vector<std::string> asked;
  // The record is not emptied by clear_script(), so the test counts from its size here.
  const std::size_t shown_before = hl::shown_dialogs().size();
  // The callbacks capture asked by reference, so they must be removed before the test returns.
  // With the third one null, the save dialog below comes back cancelled.
  hl::answer_unscripted(hl::UnscriptedAnswers{
      [&](const std::string&, const std::string& text) {
        asked.push_back(text);
        return text == "yes?";
      },
      [&](Form& form) {
        asked.push_back(form.Caption);
        if (form.Caption == "ok") form.ModalResult = mrOk;
      },
      nullptr});
  // The script still comes first, and still fails a dialog it does not expect.
  hl::expect_confirm("scripted", false);
  EXPECT_FALSE(ConfirmYesNo("t", "yes? scripted"));
  hl::expect_message("other");
  EXPECT_THROW(ShowMessage("not this"), hl::UnexpectedDialog);
  hl::clear_script();

  ShowMessage("any message");
  EXPECT_TRUE(ConfirmYesNo("t", "yes?"));
  EXPECT_FALSE(ConfirmYesNo("t", "no?"));
  Form left_open, closed;
  left_open.Caption = "left open";
  closed.Caption = "ok";
  // The callback leaves ModalResult alone for this caption, and ShowModal then ends with mrCancel.
  EXPECT_EQ(left_open.ShowModal(), mrCancel);
  EXPECT_EQ(closed.ShowModal(), mrOk);
  SaveDialog dialog(nullptr);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(asked, (std::vector<std::string>{"yes?", "no?", "left open", "ok"}));
  // The scripted confirm, the message that threw, the accepted message, two confirms, two forms
  // and the save dialog make 8, so a refused dialog is recorded as well.
  EXPECT_EQ(hl::shown_dialogs().size() - shown_before, 8u);

  hl::answer_unscripted(std::nullopt);
  EXPECT_THROW(ShowMessage("again unexpected"), hl::UnexpectedDialog);
}

TEST(Recording, PaintingRecordsCanvasCallsWithTheFixedMetric) {
  Form form;
  auto* box = new PaintBox(&form);
  box->OnPaint = [box](Component*) {
    box->Canvas->Brush.Color = 0xA0A0A0;
    box->Canvas->FillRect({1, 2, 30, 40});
    box->Canvas->Font.Bold = true;
    box->Canvas->TextOut(5, 6, "Вход"_cp);
  };
  form.Show();
  box->Invalidate();
  Application.ProcessMessages();
  const auto& ops = hl::drawn(*box);
  // Setting the brush or font adds no operation; each drawing call carries the state in force when
  // it was made.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, hl::DrawOp::Kind::kFillRect);
  EXPECT_EQ(ops[0].brush.Color, 0xA0A0A0);
  EXPECT_EQ(ops[1].kind, hl::DrawOp::Kind::kTextOut);
  // The fixed metric is 8 by 16 per character: four letters give 4 * 8 = 32 wide, and "abc" below
  // gives 24.
  EXPECT_EQ(ops[1].rect, (TRect{5, 6, 5 + 32, 6 + 16}));
  EXPECT_TRUE(ops[1].font.Bold);
  EXPECT_EQ(box->Canvas->TextWidth("abc"), 24);

  hl::paint(*box);  // a new paint starts the record again
  EXPECT_EQ(hl::drawn(*box).size(), 2u);
  box->Visible = false;  // nothing showing, nothing painted
  // Empties the record so that an operation found afterwards could only come from painting the
  // hidden box.
  hl::clear_drawn(*box);
  box->Invalidate();
  Application.ProcessMessages();
  EXPECT_TRUE(hl::drawn(*box).empty());
}

}  // namespace
}  // namespace orvel::platform::ui
