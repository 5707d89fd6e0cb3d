/*
 * Runs the question dialogs on a headless user interface and checks what their modes show, when OK
 * is enabled and what comes back through the reference parameters. The dialogs are modal, so a
 * test first queues a handler with expect_form, directly or through answer, and then calls the
 * dialog function; the handler runs on the open form, types or chooses, and closes it. Checks on
 * the controls therefore sit in the handlers, and checks on the results follow the call. Handlers
 * may capture locals by reference, because the dialog opens and closes while those locals are
 * still alive.
 */
#include "mainwindow/dialogs/question_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/client_record.h"
#include "mainwindow/dialogs/dialog_test_fixture.h"
#include "mainwindow/hooks.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using AddPFrmTest = testing::DialogTest;
using namespace std::string_literals;

// The cast to a reference throws std::bad_cast when the form is of another class, so a wrong form
// cannot pass unnoticed.
TAddPFrm& add_p(ui::Form& form) { return dynamic_cast<TAddPFrm&>(form); }

// Answers the next TAddPFrm: runs inspect on it, then presses OK (when press_ok
// and OK is enabled) or Cancel.
void answer(std::function<void(TAddPFrm&)> inspect, bool press_ok) {
  // Both arguments are captured by value because the handler runs after answer has returned, once
  // the dialog function shows its form.
  headless::expect_form("TAddPFrm", [inspect, press_ok](ui::Form& form) {
    TAddPFrm& f = add_p(form);
    if (inspect) inspect(f);
    // With OK disabled the handler falls back to Cancel, so the modal call ends in either case; a
    // test that expects true then fails on the result.
    headless::click(press_ok && f.OkBtn->Enabled ? *f.OkBtn : *f.CancelBtn);
  });
}

// Feeds one typed text to a freshly opened dialog per case and reads OkBtn while the form is still
// up.
TEST_F(AddPFrmTest, OkFollowsWhatTheFieldHoldsInEachMode) {
  struct Case {
    const char* what;
    std::function<void()> open;  // opens the dialog
    std::string typed;
    bool ok;
    std::string refusal = {};  // shown under the field; no box is shown
  };
  double amount = 5;
  // The comparison that selects mode 3 is exact, so the constant itself has to be passed, not a
  // value near it.
  double any = kAnySignAmount;
  std::string number = "15", text = "*текст", part;
  // The dialogs take their proposal from the same variable they write to, so each opener sets it
  // anew before the call.
  auto amount_dialog = [&] { amount = 5, EnterAmountDialog("c", "l", amount); };
  auto any_dialog = [&] { any = kAnySignAmount, EnterAmountDialog("c", "l", any); };
  auto number_dialog = [&] { number = "15", EnterTextDialog("c", "l", number); };
  // The leading "*" is what selects the any-text mode; the "15" of number_dialog has no mark and
  // gets the whole-number rule.
  auto text_dialog = [&] { text = "*текст"_cp, EnterTextDialog("c", "l", text); };
  auto part_dialog = [&] { part.clear(), AddPaymentDialog("", part, true); };
  const std::vector<Case> cases = {
      {"amount 2.5", amount_dialog, "2.5", true},
      {"amount 0", amount_dialog, "0", false},
      {"amount negative", amount_dialog, "-2", false},
      {"amount not a number", amount_dialog, "abc", false},
      {"any sign negative", any_dialog, "-12.5", true},
      {"any sign 0", any_dialog, "0", false},
      {"whole number 16", number_dialog, "16", true},
      {"whole number blanks", number_dialog, " 7 ", true},
      {"whole number 0", number_dialog, "0", false},
      {"whole number negative", number_dialog, "-3", false},
      {"whole number with decimals", number_dialog, "1.5", false},
      {"whole number not a number", number_dialog, "abc", false},
      {"whole number empty", number_dialog, "", false},
      {"any text", text_dialog, "abc", true},
      {"any text empty", text_dialog, "", true},
      {"payment within the cash maximum", part_dialog, "5000", true},
      {"payment empty", part_dialog, "", true},
      {"payment above the cash maximum", part_dialog, "6000", false,
       "Тази стойност за плащане е недопустима: 6000 - максимумът е 5000"_cp},
      {"payment negative", part_dialog, "-1", false, "Тази стойност за плащане е недопустима: -1 - максимумът е 5000"_cp},
  };
  for (const Case& c : cases) {
    // Stays empty if the handler never runs, which tells "no form was shown" apart from "OK was
    // disabled".
    std::optional<bool> enabled;
    headless::expect_form("TAddPFrm", [&](ui::Form& form) {
      TAddPFrm& f = add_p(form);
      // Replaces the whole text as a user's edit would, so that the change handler works out OkBtn
      // again before it is read.
      f.Edit1->user_changed_text(c.typed);
      enabled = f.OkBtn->Enabled;
      // The mode is part of the condition because Label2 may serve other modes as a plain label;
      // here it counts only as the refusal of a payment, as for 6000 against the maximum of 5000.
      EXPECT_EQ(f.Label2->Visible && f.DialogMode == kModePaymentPart, !c.refusal.empty()) << c.what;
      if (!c.refusal.empty()) EXPECT_EQ(f.Label2->Caption, c.refusal) << c.what;
      // The case ends with Cancel even when OK is enabled, since only the button's state is under
      // test.
      headless::click(*f.CancelBtn);
    });
    c.open();
    // Must stop the test here: reading the empty optional on the next line would be undefined.
    ASSERT_TRUE(enabled.has_value()) << c.what;
    EXPECT_EQ(*enabled, c.ok) << c.what;
    // A handler left in the queue would answer the next case's form and would hold references to
    // this pass's locals.
    EXPECT_EQ(headless::pending_expectations(), 0u) << c.what;
  }
}

TEST_F(AddPFrmTest, AmountDialogGivesTheNumberAndCancelKeepsTheAmount) {
  double amount = 2.5;
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.Caption, "Въведете ново"_cp);
        EXPECT_EQ(f.DialogMode, kModeAmount);
        EXPECT_EQ(f.Edit1->Text(), "2.5");
        EXPECT_TRUE(f.Label1->Visible);
        EXPECT_EQ(f.Label1->Caption, "Количество:"_cp);
        // With the combo hidden, the label takes over its row instead of leaving a gap above the
        // field.
        EXPECT_EQ(f.Label1->Top, f.ComboBox1->Top);
        EXPECT_FALSE(f.ComboBox1->Visible);
        EXPECT_FALSE(f.Label2->Visible);
        EXPECT_FALSE(f.CBOriginal->Visible);
        EXPECT_EQ(f.OkBtn->Caption, "Да"_cp);
        EXPECT_EQ(f.CancelBtn->Caption, "Отказ"_cp);
        EXPECT_EQ(f.Font.Size, DialogFontSize);
        EXPECT_TRUE(f.Edit1->Font.Bold);
        EXPECT_EQ(f.OkBtn->Font.Size, DialogFontSize);
        EXPECT_TRUE(f.Edit1->Focused());
        f.Edit1->user_changed_text("3.125");
      },
      true);
  EXPECT_TRUE(EnterAmountDialog("Въведете ново"_cp, "Количество:"_cp, amount));
  EXPECT_DOUBLE_EQ(amount, 3.125);

  // Types a valid 7 and cancels, so the 3.125 kept from the first dialog shows that the field is
  // not copied back without OK.
  answer([](TAddPFrm& f) { f.Edit1->user_changed_text("7"); }, false);
  EXPECT_FALSE(EnterAmountDialog("c", "l", amount));
  EXPECT_DOUBLE_EQ(amount, 3.125);

  // Any amount but 0: the field starts at 0 with OK off.
  double any = kAnySignAmount;
  // The constant is a request and not a proposal: the field shows 0 instead of -1000000, and 0 is
  // itself refused until another number is typed.
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.DialogMode, kModeSignedAmount);
        EXPECT_EQ(f.Edit1->Text(), "0");
        EXPECT_FALSE(f.OkBtn->Enabled);
        f.Edit1->user_changed_text("-12.5");
        EXPECT_TRUE(f.OkBtn->Enabled);
      },
      true);
  EXPECT_TRUE(EnterAmountDialog("c", "l", any));
  EXPECT_DOUBLE_EQ(any, -12.5);
}

// The title bar shows the whole caption: a long one widens the form, a short
// one leaves it as it is.
TEST_F(AddPFrmTest, TheFormIsAsWideAsItsCaptionNeeds) {
  // The s suffix makes both items std::string, which the braced list needs to have one element
  // type.
  for (const std::string& caption : {"c"s, "Това ще остане само стойност с една бройка"_cp}) {
    double amount = 1;
    int width = 0, needed = 0;
    answer(
        [&](TAddPFrm& f) {
          width = f.Width;
          // Text is measured in the canvas's current font, so the form's own font is set first;
          // otherwise the width would belong to another font.
          f.Canvas->Font = f.Font;
          needed = f.Canvas->TextWidth(caption);
        },
        false);
    EnterAmountDialog(caption, "l", amount);
    EXPECT_GE(width, needed + 100) << caption.size();
    // Compares two conditions, so it checks both directions: the one-byte caption must leave the
    // width at 380, and the long one must change it.
    EXPECT_EQ(width == 380, caption.size() == 1) << caption.size();
  }
}

// The amount proposed (the line's quantity, its price) is replaced by what
// the cashier types, not added to: 1 and a typed 3 is 3, never 13.
TEST_F(AddPFrmTest, TypingReplacesTheProposedAmount) {
  double amount = 1;
  // type_text sends characters to the form as typing does, so they meet the selection the dialog
  // left in the field. user_changed_text would replace the text whatever was selected and could
  // not show this.
  answer([](TAddPFrm& f) { headless::type_text(f, "3"); }, true);
  EXPECT_TRUE(EnterAmountDialog("Въведете ново"_cp, "Количество:"_cp, amount));
  EXPECT_DOUBLE_EQ(amount, 3);
}

TEST_F(AddPFrmTest, TextDialogTakesItsMarksOffAndOffersTheOriginalStamp) {
  // The first "*" asks for the any-text mode and the last one for the check box; neither may reach
  // the field.
  std::string text = "*Иван Петров*"_cp;
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.DialogMode, kModeText);
        EXPECT_EQ(f.Edit1->Text(), "Иван Петров"_cp);
        EXPECT_TRUE(f.OkBtn->Enabled);
        EXPECT_TRUE(f.CBOriginal->Visible);
        EXPECT_EQ(f.CBOriginal->Caption, "Оригинал"_cp);
        EXPECT_EQ(f.CBOriginal->Top, f.Edit1->Top);
        EXPECT_EQ(f.CBOriginal->Left, f.Edit1->Right() + 10);
        // One click turns the box on, so it must have started off for OriginalChecked to become 1
        // below.
        headless::click(*f.CBOriginal);
        f.Edit1->user_changed_text("abc");
      },
      true);
  EXPECT_TRUE(EnterTextDialog("c", "l", text));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(OriginalChecked, 1);

  text = "*Иван Петров"_cp;
  answer([](TAddPFrm& f) { EXPECT_FALSE(f.CBOriginal->Visible); }, true);
  EXPECT_TRUE(EnterTextDialog("c", "l", text));
  EXPECT_EQ(text, "Иван Петров"_cp);
  // The 1 left by the previous dialog is overwritten although the box was not offered this time,
  // so a stamp does not carry over to the next document.
  EXPECT_EQ(OriginalChecked, 0);

  // An empty proposal: a lone "*" is the first mark only, "**" both.
  for (const std::string& marks : {std::string("*"), std::string("**")}) {
    SCOPED_TRACE(marks);
    text = marks;
    answer(
        [&marks](TAddPFrm& f) {
          EXPECT_EQ(f.DialogMode, kModeText);
          EXPECT_EQ(f.Edit1->Text(), "");
          EXPECT_EQ(f.CBOriginal->Visible, marks == "**");
        },
        true);
    // An empty field is a valid answer in the any-text mode, so callers get true together with an
    // empty text.
    EXPECT_TRUE(EnterTextDialog("c", "l", text));
    EXPECT_EQ(text, "");
  }

  // Without marks: a whole number, typed as it stands.
  text = "15";
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.DialogMode, kModeWholeNumber);
        EXPECT_TRUE(f.OkBtn->Enabled);
        f.Edit1->user_changed_text(" 16");
      },
      true);
  EXPECT_TRUE(EnterTextDialog("c", "l", text));
  // The rule looks at the trimmed text, but the result keeps the leading blank, so a caller that
  // needs the bare digits has to trim them itself.
  EXPECT_EQ(text, " 16");
}

TEST_F(AddPFrmTest, StornoReasonIsChosenAndCancelGivesNothing) {
  // Starting from "old" makes it visible that the dialog writes both results and does not merely
  // leave them alone.
  std::string reason = "old", comment = "old";
  answer(
      [](TAddPFrm& f) {
        // A failed ASSERT returns from this lambda only; answer still presses a button afterwards,
        // so the dialog closes and the test goes on.
        ASSERT_EQ(f.ComboBox1->Items.Count(), 3);
        EXPECT_EQ(f.ComboBox1->ItemIndex, 0);
        EXPECT_EQ(f.ComboBox1->Items[1], "R - Рекламация"_cp);
        EXPECT_EQ(f.Edit1->Text(), "няма въведено"_cp);
        EXPECT_EQ(f.Label1->Caption, "Причина"_cp);
        EXPECT_EQ(f.Label2->Caption, "Основание"_cp);
        EXPECT_TRUE(f.ComboBox1->Visible && f.Edit1->Visible && f.Label1->Visible && f.Label2->Visible);
        headless::choose(*f.ComboBox1, 2);
        EXPECT_TRUE(f.Edit1->Focused());  // choosing moves on to the field
        f.Edit1->user_changed_text("грешна цена"_cp);
      },
      true);
  EXPECT_TRUE(StornoReasonDialog("Сторно"_cp, reason, comment));
  EXPECT_EQ(reason, "T - Промяна на данъчната основа"_cp);
  EXPECT_EQ(comment, "грешна цена"_cp);

  // nullptr gives an empty std::function, which answer skips before it presses Cancel.
  answer(nullptr, false);
  EXPECT_FALSE(StornoReasonDialog("Сторно"_cp, reason, comment));
  // Unlike the amount, text and tax group dialogs, Cancel here clears the results: both held the
  // values of the first dialog until this call.
  EXPECT_EQ(reason, "");
  EXPECT_EQ(comment, "");
}

TEST_F(AddPFrmTest, TaxGroupStartsAtTheProposalAndGivesTheChosenGroup) {
  std::string group = "Г"_cp;
  answer(
      [](TAddPFrm& f) {
        ASSERT_EQ(f.ComboBox1->Items.Count(), 8);
        // The texts are in a single-byte code page, so one byte is the whole group letter; the
        // rest of the item is left out of the comparison.
        EXPECT_EQ(f.ComboBox1->Text().substr(0, 1), "Г"_cp);
        EXPECT_EQ(f.Label1->Caption, "Данъчна група"_cp);
        EXPECT_FALSE(f.Edit1->Visible);
        // With no edit field beside the combo, the form ends 30 pixels after it.
        EXPECT_EQ(f.Width, f.ComboBox1->Right() + 30);
        headless::choose(*f.ComboBox1, 1);
      },
      true);
  EXPECT_TRUE(TaxGroupDialog("c", group));
  EXPECT_EQ(group.substr(0, 1), "Б"_cp);

  // The proposal is now the item returned by the first dialog; moving to the first group and
  // cancelling must leave it in place.
  answer([](TAddPFrm& f) { headless::choose(*f.ComboBox1, 0); }, false);
  EXPECT_FALSE(TaxGroupDialog("c", group));
  EXPECT_EQ(group.substr(0, 1), "Б"_cp);
}

TEST_F(AddPFrmTest, ConfirmationIsTrueOnlyForYes) {
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.Caption, "Внимание! Анулиране!"_cp);
        EXPECT_EQ(f.Label1->Caption, "Това ще анулира текущата продажба"_cp);
        EXPECT_EQ(f.Label1->Left, 50);
        EXPECT_EQ(f.Label1->Top, f.ComboBox1->Top);
        EXPECT_FALSE(f.Edit1->Visible || f.ComboBox1->Visible || f.Label2->Visible);
        EXPECT_TRUE(f.OkBtn->Enabled);
      },
      true);
  EXPECT_TRUE(ConfirmDialog("Внимание! Анулиране!"_cp, "Това ще анулира текущата продажба"_cp));
  answer(nullptr, false);
  EXPECT_FALSE(ConfirmDialog("c", "t"));
  // Queued directly because answer would press a button itself; here Esc alone has to close the
  // form, with the result of Cancel.
  headless::expect_form("TAddPFrm", [](ui::Form& form) { headless::press_key(form, ui::VK_ESCAPE); });
  EXPECT_FALSE(ConfirmDialog("c", "t"));
}

// A question of several lines (CR LF between them) is shown a line below the
// other, the form as wide as its longest line needs and, when the lines reach
// the buttons, taller, with the buttons below the text.
TEST_F(AddPFrmTest, AConfirmationOfSeveralLinesShowsEachLineBelowTheOther) {
  std::string eight_lines;
  // Builds "ред 1" to "ред 8" with CR LF between the lines and none at either end, enough lines to
  // reach the buttons at their design-time place.
  for (int i = 1; i <= 8; ++i) eight_lines += (i > 1 ? "\r\n" : "") + "ред "_cp + std::to_string(i);
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // The first line of the short case ends in a blank, which must survive the splitting into lines.
  const Case cases[] = {
      {"Моля потвърдете новите "_cp + "\r\n" + "DT123456 02345678",
       {"Моля потвърдете новите "_cp, "DT123456 02345678"}},
      {eight_lines, platform::ui::text_lines(eight_lines)},
  };
  for (const Case& c : cases) {
    answer(
        [&c](TAddPFrm& f) {
          EXPECT_EQ(f.Label1->Caption, c.text);
          // The drawing operations are read back from the label, so it has to be painted before
          // drawn is called.
          headless::paint(*f.Label1);
          std::vector<std::string> texts;
          int bottom = 0;
          for (const headless::DrawOp& op : headless::drawn(*f.Label1)) {
            if (op.kind != headless::DrawOp::Kind::kTextOut) continue;
            // The first line has none above it; each later one must start at or below the bottom
            // of the one before.
            if (!texts.empty()) {
              EXPECT_GE(op.rect.Top, bottom);
            }
            texts.push_back(op.text);
            bottom = op.rect.Bottom;
            // The operation's rectangle is relative to the label, so the label's Left is added
            // before comparing with the form's width.
            EXPECT_LE(f.Label1->Left + op.rect.Right, f.Width);
          }
          EXPECT_EQ(texts, c.lines);
          EXPECT_LE(bottom, f.Label1->Height);
          // Together with the check above, this puts the last line clear of the buttons, and the
          // checks below keep both buttons in one row and inside the form.
          EXPECT_LT(f.Label1->Bottom(), f.OkBtn->Top);
          EXPECT_EQ(f.CancelBtn->Top, f.OkBtn->Top);
          EXPECT_LE(f.OkBtn->Bottom(), f.Height);
          // No wider than the caption or the longest line needs.
          EXPECT_EQ(f.Width, 380);
        },
        true);
    EXPECT_TRUE(ConfirmDialog("Нови номера"_cp, c.text));
  }
}

TEST_F(AddPFrmTest, PaymentPartOffersTheKindsAPartMayHave) {
  struct Case {
    bool named_client;
    std::vector<std::string> kinds;
  };
  // A named client adds credit and advance in the middle of the list, so the index of a later kind
  // depends on the client: "k_Карта" is at 2 without a name and at 4 with one.
  for (const Case& c : {Case{false, {"БРОЙ"_cp, "КАРТА"_cp, "k_Карта"_cp, "ВАУЧЕР"_cp}},
                        Case{true, {"БРОЙ"_cp, "КАРТА"_cp, "КРЕДИТ"_cp, "АВАНС"_cp, "k_Карта"_cp, "ВАУЧЕР"_cp}}}) {
    // Set before the dialog is called, because the list of kinds is made from this global while
    // the form is prepared.
    data::CurrentClient.Name = c.named_client ? "ФИРМА"_cp : "";
    std::string part;
    answer(
        [&c](TAddPFrm& f) {
          EXPECT_EQ(f.Caption, "Добави плащане"_cp);
          EXPECT_EQ(f.ComboBox1->Items.items(), c.kinds);
          EXPECT_EQ(f.ComboBox1->Text(), "БРОЙ"_cp);
          EXPECT_FALSE(f.Label1->Visible || f.Label2->Visible);
          // Up and Down in the field move through the kinds, round at both ends.
          headless::press_key(*f.Edit1, ui::VK_UP);
          // Starts at cash, index 0. With four kinds, Up wraps to 3, the first Down wraps back to
          // 0 and the second goes to 1.
          EXPECT_EQ(f.ComboBox1->ItemIndex, static_cast<int>(c.kinds.size()) - 1);
          headless::press_key(*f.Edit1, ui::VK_DOWN);
          headless::press_key(*f.Edit1, ui::VK_DOWN);
          EXPECT_EQ(f.ComboBox1->ItemIndex, 1);
          uint16_t key = ui::VK_DOWN;
          // Called directly because the handler reports a used key by setting its reference
          // argument to 0, which press_key does not hand back.
          f.Edit1KeyDown(key, 0);
          EXPECT_EQ(key, 0);  // the keys are used up
        },
        false);
    EXPECT_FALSE(AddPaymentDialog("", part, true));
  }
}

TEST_F(AddPFrmTest, PaymentPartIsKindColonAmountOfAPayableKind) {
  struct Case {
    const char* what;
    std::string part_in;
    int kind;  // index to choose, -1: as preset
    std::string typed;
    bool ok;
    std::string part_out;
  };
  // The indexes count in the list of a client without a name, where 3 is "ВАУЧЕР": a kind that can
  // be selected but gives no part. Amounts are trimmed but not reformatted, so " 70 " becomes "70"
  // while "12.50" keeps its last 0.
  const std::vector<Case> cases = {
      {"card", "", 1, " 70 ", true, "КАРТА:70"_cp},
      {"cash, decimals as typed", "", 0, "12.50", true, "БРОЙ:12.50"_cp},
      {"further card", "", 2, "3", true, "k_Карта:3"_cp},
      {"a kind no part may be of", "", 3, "3", false, ""},
      {"zero", "", 1, "0", false, ""},
      {"not a number", "", 1, "x", false, ""},
      {"an earlier part preset", "КАРТА:30"_cp, -1, "", true, "КАРТА:30"_cp},
  };
  for (const Case& c : cases) {
    // The part is both proposal and result, so each case works on its own copy and part_in stays
    // as given.
    std::string part = c.part_in;
    answer(
        [&c](TAddPFrm& f) {
          // The preset "КАРТА:30" has to come apart at the colon into the selected kind and the
          // amount in the field.
          if (!c.part_in.empty()) {
            EXPECT_EQ(f.ComboBox1->Text(), "КАРТА"_cp) << c.what;
            EXPECT_EQ(f.Edit1->Text(), "30") << c.what;
          }
          if (c.kind >= 0) headless::choose(*f.ComboBox1, c.kind);
          // An empty typed text means the field is left as the dialog filled it, which lets the
          // preset part come back unchanged.
          if (!c.typed.empty()) f.Edit1->user_changed_text(c.typed);
        },
        true);
    EXPECT_EQ(AddPaymentDialog("", part, true), c.ok) << c.what;
    EXPECT_EQ(part, c.part_out) << c.what;
  }

  // A part that takes the rest: the default amount, not to be changed.
  std::string part;
  answer(
      [](TAddPFrm& f) {
        EXPECT_EQ(f.Edit1->Text(), "50.00");
        EXPECT_TRUE(f.Edit1->ReadOnly);
        // Typing goes through the field's own input, which read-only blocks; the amount must still
        // be the default when OK is pressed.
        headless::type_text(*f.Edit1, "9");
        EXPECT_EQ(f.Edit1->Text(), "50.00");
      },
      true);
  EXPECT_TRUE(AddPaymentDialog("50.00", part, false));
  EXPECT_EQ(part, "БРОЙ:50.00"_cp);

  // Cancel keeps the part passed in.
  part = "КАРТА:30"_cp;
  // A cancelled edit must not lose the earlier part, whereas OK with an unusable amount or kind
  // empties it.
  answer(nullptr, false);
  EXPECT_FALSE(AddPaymentDialog("", part, true));
  EXPECT_EQ(part, "КАРТА:30"_cp);
}

}  // namespace
}  // namespace orvel::mainwindow
