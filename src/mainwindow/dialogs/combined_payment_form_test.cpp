/*
 * Tests the combined payment form by scripting it while it is shown. Each test first sets
 * CurrentDocument, then queues with expect_form what is to happen in the form, and only then calls
 * CombinedPaymentDialog. A step that opens the payment-part dialog needs its own script queued
 * just before the click or key. The outcome is read afterwards from the result of the call and
 * from CurrentDocument.PaymentParts.
 */
#include "mainwindow/dialogs/combined_payment_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/dialogs/dialog_test_fixture.h"
#include "mainwindow/document.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using PayFrmTest = testing::DialogTest;

// A cast to a reference throws when another form is shown, so a wrong dialog cannot pass
// unnoticed.
TPayFrm& pay(ui::Form& form) { return dynamic_cast<TPayFrm&>(form); }

// The payment-part dialog that the add button opens: checks the amount it
// starts with and whether it may be changed, then chooses the kind and types.
void expect_part(const std::string& starts_at, bool editable, int kind, const std::string& typed) {
  // The values are captured by copy, because the script runs when the dialog opens, after this
  // function has returned.
  headless::expect_form("TAddPFrm", [=](ui::Form& form) {
    auto& f = dynamic_cast<TAddPFrm&>(form);
    EXPECT_EQ(f.Edit1->Text(), starts_at);
    EXPECT_EQ(f.Edit1->ReadOnly, !editable);
    headless::choose(*f.ComboBox1, kind);
    // With nothing typed the amount offered is accepted as it stands, which is why such parts end
    // in two decimals.
    if (!typed.empty()) f.Edit1->user_changed_text(typed);
    headless::click(*f.OkBtn);
  });
}

// Positions in the part dialog's list of kinds. The list does not follow the fixture's table row
// by row: position 2 gives k_Карта, while the third row there is КОМБИНИРАНО.
constexpr int kCash = 0, kCard = 1;

void document_of(double total, const std::string& parts) {
  CurrentDocument.Total = total;
  CurrentDocument.PaymentParts = parts;
}

// Follows one payment of 100: 30 in cash leaves 70, a card takes the 70.00 offered, and the rest
// of 0 enables OkBtn. The document then gets the parts joined by a blank, the first amount as
// typed and the second as offered.
TEST_F(PayFrmTest, PartsArePaidUpToTheTotalAndBecomeTheDocumentsPayment) {
  document_of(100, "");
  headless::expect_form("TPayFrm", [](ui::Form& form) {
    TPayFrm& f = pay(form);
    EXPECT_EQ(f.Caption, "Комбинирано плащане"_cp);
    EXPECT_EQ(f.SumLabel->Caption, "Сума по бон:100"_cp);
    EXPECT_FALSE(f.OkBtn->Enabled);
    EXPECT_FALSE(f.DelBtn->Enabled);

    expect_part("", true, kCash, "30");
    headless::click(*f.AddBtn);
    EXPECT_EQ(f.pMemo->Lines.items(), std::vector<std::string>{"БРОЙ:30"_cp});
    EXPECT_DOUBLE_EQ(f.PayRest, 70);
    EXPECT_EQ(f.PayLabel->Caption, "Сума плащания:30"_cp);
    EXPECT_EQ(f.RestLabel->Caption, "Неплатен остатък:70"_cp);
    EXPECT_FALSE(f.OkBtn->Enabled);
    EXPECT_TRUE(f.DelBtn->Enabled);

    expect_part("70.00", true, kCard, "");  // F2 adds as the button does
    headless::press_key(f, ui::VK_F2);
    EXPECT_DOUBLE_EQ(f.PayRest, 0);
    EXPECT_TRUE(f.OkBtn->Enabled);
    EXPECT_TRUE(f.OkBtn->Focused());
    headless::press_key(f, ui::VK_RETURN);
  });
  EXPECT_TRUE(CombinedPaymentDialog());
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:30 КАРТА:70.00"_cp);
}

TEST_F(PayFrmTest, TheThirdPartTakesTheRestAndNoFourthCanBeAdded) {
  document_of(100, "БРОЙ:30 КАРТА:20"_cp);
  headless::expect_form("TPayFrm", [](ui::Form& form) {
    TPayFrm& f = pay(form);
    EXPECT_EQ(f.pMemo->Lines.Count(), 2);
    // 100 - 30 - 20 leaves 50, and with two parts already there the amount is read-only.
    expect_part("50.00", false, 2, "");
    headless::click(*f.AddBtn);
    EXPECT_EQ(f.pMemo->Lines.Count(), 3);
    EXPECT_FALSE(f.AddBtn->Enabled);
    headless::press_key(f, ui::VK_F2);  // opens nothing
    EXPECT_TRUE(f.OkBtn->Enabled);
    headless::click(*f.OkBtn);
  });
  EXPECT_TRUE(CombinedPaymentDialog());
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:30 КАРТА:20 k_Карта:50.00"_cp);
}

TEST_F(PayFrmTest, TwoCashPartsAreRefusedAndTheDocumentKeepsItsPayment) {
  struct Case {
    const char* what;
    std::string parts;
    bool taken;
  };
  // ДРУГО is not among the fixture's payment kinds, so it counts as a second cash part beside
  // БРОЙ.
  const std::vector<Case> cases = {
      {"cash and card", "БРОЙ:30 КАРТА:70"_cp, true},
      {"two cash", "БРОЙ:30 БРОЙ:70"_cp, false},
      {"cash and a kind no one has", "БРОЙ:30 ДРУГО:70"_cp, false},
  };
  for (const Case& c : cases) {
    document_of(100, c.parts);
    headless::expect_form("TPayFrm", [](ui::Form& form) { headless::click(*pay(form).OkBtn); });
    // The document's own parts first, so the form starts from them.
    EXPECT_TRUE(CombinedPaymentDialog()) << c.what;
    // The result is true for refused parts too, so only the message and the document tell the
    // cases apart.
    if (c.taken) {
      EXPECT_EQ(CurrentDocument.PaymentParts, c.parts) << c.what;
      continue;
    }
    ASSERT_NE(TempDlg, nullptr) << c.what;
    EXPECT_TRUE(TempDlg->Visible) << c.what;
    EXPECT_EQ(TempDlg->HeadLabel->Caption, "Грешка"_cp);
    EXPECT_EQ(TempDlg->MsgLabel->Caption, "Не се допускат две съставки в брой"_cp);
    // Hidden again so that the next refused case cannot pass on a message still visible from this
    // one.
    TempDlg->Hide();
  }
  // Refused against a document that had other parts: they stay.
  CurrentDocument.PaymentParts = "КАРТА:100"_cp;
  // The refused cases above start from the very parts they refuse, so keeping and storing them
  // would look the same. Here the form goes from КАРТА:100 to two cash parts, 30 and 70.00, and
  // the old text at the end proves that it was kept.
  headless::expect_form("TPayFrm", [](ui::Form& form) {
    TPayFrm& f = pay(form);
    headless::click(*f.DelBtn);
    expect_part("", true, kCash, "30");
    headless::click(*f.AddBtn);
    expect_part("70.00", true, kCash, "");
    headless::click(*f.AddBtn);
    headless::click(*f.OkBtn);
  });
  EXPECT_TRUE(CombinedPaymentDialog());
  EXPECT_EQ(CurrentDocument.PaymentParts, "КАРТА:100"_cp);
}

// F6 empties only the form's own copy of the parts; the document would change on OK alone, and Esc
// closes without it.
TEST_F(PayFrmTest, ClearingAndCancelLeaveTheDocumentAlone) {
  document_of(100, "БРОЙ:30 КАРТА:70"_cp);
  headless::expect_form("TPayFrm", [](ui::Form& form) {
    TPayFrm& f = pay(form);
    EXPECT_TRUE(f.OkBtn->Enabled);
    headless::press_key(f, ui::VK_F6);
    EXPECT_EQ(f.pMemo->Lines.Count(), 0);
    EXPECT_TRUE(f.PayPartsText.empty());
    EXPECT_FALSE(f.OkBtn->Enabled);
    EXPECT_FALSE(f.DelBtn->Enabled);
    EXPECT_TRUE(f.CancelBtn->Focused());
    headless::press_key(f, ui::VK_ESCAPE);
  });
  EXPECT_FALSE(CombinedPaymentDialog());
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:30 КАРТА:70"_cp);
}

}  // namespace
}  // namespace orvel::mainwindow
