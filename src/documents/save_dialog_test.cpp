/*
 * Scripts a cashier's answers to the save dialog on a headless UI and checks the action it returns
 * and the document state it leaves behind. The dialog reads and writes globals (CurrentDocument,
 * CurrentClient, the counters, the order header and the A4 flags), so a case first resets them,
 * then applies its own setup, then queues answers, and only then opens the dialog. The answers run
 * inside ExecuteSaveSellDialog, where they press buttons and check the form while it is still up.
 * After the call the tests compare the returned action with the globals. Making and removing an A4
 * page goes through two hooks that the tests replace, so page contents are captured or counted
 * rather than checked on disk. The last tests call the dialog's rule functions directly, without a
 * form.
 */
#include "documents/save_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/client_record.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/strings.h"
#include "documents/a4_document.h"
#include "data/vdisk.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/documents_test_fixture.h"
#include "documents/save_dialog_rules.h"
#include "mainwindow/basket.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/input.h"
#include "mainwindow/dialogs/combined_payment_form.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::documents {
namespace {

namespace headless = platform::ui::headless;
using data::CurrentClient;
using data::CurrentDocument;
using Action = std::function<void(TSaveSellDlg&)>;

// Holds the starting document and the steps the tests share. The helpers are static and keep
// nothing themselves: what they change lives in the program's globals, which outlast a dialog.
// That is why the tests that loop over cases call new_case() again at the start of each round.
class SaveDialogTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since the lines below replace one of the tables and set
    // globals on top of what it prepared.
    testing::DocumentsTest::SetUp();
    // The payment kinds of a shop that takes cards (VISA among them), credit,
    // combined payments, advances and cheques.
    data::VDiskCloseTable(data::payment_kinds::kFile);
    // The second column is the payment code the rules test and the third is the largest amount the
    // kind takes: 300 for a card, 5000 for cash, 100 for a cheque. Later tests depend on these
    // limits, with 300.01 by card and 6000 in cash both refused. The macro is needed because an
    // ASSERT inside a helper leaves only that helper, and SetUp would otherwise go on without the
    // table.
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        data::payment_kinds::kFile, "12,5,10,2,10,10,10", "плащане,код,макс.,а.,дата нач.,дата пп,дата деак."_cp,
        {{"БРОЙ"_cp, "P", "5000", "1"},
         {"КАРТА"_cp, "D", "300", "1"},
         {"VISA", "i", "500", "1"},
         {"КРЕДИТ"_cp, "N", "99999", "1"},
         {"КОМБИНИРАНО"_cp, "X", "5000", "1"},
         {"АВАНС"_cp, "V", "5000", "1"},
         {"ЧЕК"_cp, "C", "100", "1"},
         {"ВСИЧКИ"_cp, ".", "", "1"}}));
    // Gives the tests that have no case loop the same starting document as the others.
    new_case();
  }

  // A cash sale of 12.35 by a nameless client, as the basket leaves it.
  static void new_case() {
    // The total is the base of the sums worked out in the tests: 20 typed gives 7.65 change, 10
    // typed leaves 2.35 missing.
    CurrentDocument.Total = 12.35;
    CurrentDocument.DocLineText = "0000042 ";
    CurrentDocument.PaymentKindName = "БРОЙ"_cp;
    CurrentDocument.PaymentParts.clear();
    CurrentDocument.StornoDocNumber = 0;
    CurrentDocument.OrigInvoiceText.clear();
    CurrentDocument.InvoiceNumberText.clear();
    CurrentDocument.InvoiceDateText.clear();
    CurrentDocument.ServiceKind = 0;
    CurrentDocument.PartNumber = 0;
    CurrentDocument.GroupCode = 0;
    // A fresh record also drops the name, the payment code and the paid amount that the dialog
    // wrote into the client in the round before.
    CurrentClient = data::ClientRec{};
    StornoSourceKey.clear();
    CreditSourceKind.clear();
    OrderHeader = OrderHeaderRec{};
    OrderFileName.clear();
    UAPFlag = 0;
    ServiceSumRequested = 0;
    // With both counters at 0 the next A4 invoice is "ф.0000000001" and the next A4 receipt
    // "р.0000001", the numbers expected where a test sets no counter.
    InvoiceNumber = 0;
    ReceiptNumber = 0;
    // The hooks must be dropped here because the lambdas of an earlier case hold references to
    // that case's local variables, which are gone once its round ends. A test that needs a hook
    // installs it after new_case().
    ProduceA4PageHook = nullptr;
    RemoveA4PageHook = nullptr;
    ClearA4Values();
  }

  // A name opens the choices a nameless client does not get: the invoice buttons, the A4 buttons,
  // credit and cheques. The recipient carries the leading "**" marks on purpose, since the A4 step
  // has to show it as "ИВАН ИВАНОВ" without them.
  static void named_client(const std::string& name = "ФИРМА ООД"_cp) {
    CurrentClient.Name = name;
    CurrentClient.Code = "57";
    CurrentClient.Recipient = "**ИВАН ИВАНОВ"_cp;
  }

  // The dialog of docType, answered by the actions in turn (each one an
  // answer to the dialog shown again after a refused close).
  static int32_t run_dialog(const std::string& docType, std::vector<Action> actions) {
    // One expected form is queued per action, in order, so the number of actions must equal the
    // number of times the dialog is shown. A refused close shows it again and needs a further
    // action, while a refusal that keeps the form open is handled within the same one. The cast is
    // to a reference, so a form of another class throws instead of giving a null pointer.
    for (Action& a : actions)
      headless::expect_form("TSaveSellDlg", [a](ui::Form& form) { a(dynamic_cast<TSaveSellDlg&>(form)); });
    // The queued actions run during this call. The script can be checked only after it returns,
    // and the action is kept in a local so that it survives the check.
    const int32_t action = ExecuteSaveSellDialog(docType);
    headless::verify_script_done();
    return action;
  }

  // The self-closing message on the screen ("" for none); the box is closed.
  static std::string take_message() {
    // Reading the message also removes it, so a second call gives "". The tests use this both to
    // check a refusal and to prove that no message is left. The caption is copied before the click
    // that closes the box.
    if (!mainwindow::TempMessageVisible()) return "";
    const std::string text = mainwindow::TempDlg->MsgLabel->Caption;
    mainwindow::TempDlg->OkBtnClick();
    return text;
  }

  // The action buttons the cashier can press (visible and enabled).
  static std::set<std::string> offered(TSaveSellDlg& f) {
    // These are the ten buttons compared by name. CancelBtn is not among them, so a case's
    // expected set never lists it.
    const std::pair<const char*, ui::Button*> buttons[] = {
        {"FiscBtn", f.FiscBtn},         {"PayOnlyBtn", f.PayOnlyBtn},     {"InvoBtn", f.InvoBtn},
        {"SaveOnlyBtn", f.SaveOnlyBtn}, {"SuptoInvBtn", f.SuptoInvBtn},   {"SuptoRazpBtn", f.SuptoRazpBtn},
        {"ServMonBtn", f.ServMonBtn},   {"NnFiscBtn", f.NnFiscBtn},       {"DoubleBtn", f.DoubleBtn},
        {"MixBtn", f.MixBtn}};
    std::set<std::string> names;
    // A button counts only when it is both visible and enabled, so one that is shown but greyed
    // out is missing from the result just like a hidden one. The set makes the comparison
    // independent of the order of the table above.
    for (const auto& [name, button] : buttons)
      if (button->Visible && button->Enabled) names.insert(name);
    return names;
  }

  // The kind is looked up by its text because the list depends on the client and the document, so
  // positions differ between cases. A missing kind gives -1 and stops here before an invalid index
  // is chosen, but the ASSERT leaves only this helper and the calling action continues. The name
  // is converted so that the failure text is readable as UTF-8.
  static void choose_payment(TSaveSellDlg& f, const std::string& name) {
    const int index = f.PCombo->Items.IndexOf(name);
    ASSERT_GE(index, 0) << "no payment kind " << platform::cp1251_to_utf8(name);
    headless::choose(*f.PCombo, index);
  }

  // Replaces the whole text at once, as a finished edit, and does not go through the keys. This is
  // how "abc" can get into the field in the change test, although typing letters key by key is
  // filtered out.
  static void type_amount(TSaveSellDlg& f, const std::string& amount) { f.PEdit->user_changed_text(amount); }
};

// The dialog offers what fits the document: per document type, client,
// payment kind, storno and order, its buttons, their captions and the focus.
TEST_F(SaveDialogTest, OffersTheChoicesThatFitTheDocument) {
  // The setup runs on top of the cash sale from new_case(), so a case states only what differs
  // from it.
  struct Case {
    const char* what;
    std::string type;
    std::function<void()> setup;
    std::set<std::string> buttons;
    // The name of the control that has the focus when the dialog opens, which is the one Enter
    // would press.
    const char* focused;
  };
  // The cases cover the ways the set narrows. A cash client with a name gets the fiscal receipt
  // and the invoices, a bank payer loses the fiscal receipt until an A4 document exists, and a
  // storno gets the one button that matches what it reverses. An order can narrow it further:
  // ending mode 5 leaves the A4 receipt alone, and ending mode 1 leaves the two A4 buttons.
  const std::vector<Case> cases = {
      {"nameless cash sale", "0", [] {}, {"FiscBtn"}, "FiscBtn"},
      {"named client paying cash", "0", [] { named_client(); },
       {"FiscBtn", "InvoBtn", "SuptoInvBtn", "SuptoRazpBtn"}, "FiscBtn"},
      {"named client paying by bank", "0",
       [] {
         // Paying by bank is set in two places, the kind's name in the document and the code 'N'
         // in the client, so that both agree when the dialog opens.
         named_client();
         CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
         CurrentClient.PaymentCode = 'N';
       },
       {"SuptoInvBtn", "SuptoRazpBtn"}, "SuptoInvBtn"},
      {"combined payment", "0", [] { CurrentDocument.PaymentKindName = "КОМБИНИРАНО"_cp; },
       {"FiscBtn", "MixBtn"}, "FiscBtn"},
      {"storno receipt", "6", [] { CurrentDocument.StornoDocNumber = 17; }, {"FiscBtn"}, "FiscBtn"},
      {"storno of a device invoice", "6",
       [] {
         named_client();
         CurrentDocument.StornoDocNumber = 17;
         CurrentDocument.OrigInvoiceText = "0000000012";
       },
       {"InvoBtn"}, "InvoBtn"},
      {"credit note against an A4 receipt", "6",
       [] {
         // The key's first letter tells a reversed A4 receipt ("Р.") from an A4 invoice ("Ф.") in
         // the next case. Both give the same button here, and the difference shows later in its
         // caption and number.
         named_client();
         StornoSourceKey = "Р.0000003"_cp;
       },
       {"SuptoInvBtn"}, "SuptoInvBtn"},
      {"credit note against an A4 invoice", "6",
       [] {
         named_client();
         StornoSourceKey = "Ф.0000000003"_cp;
       },
       {"SuptoInvBtn"}, "SuptoInvBtn"},
      {"service receipt from the sum panel", "3", [] {}, {"FiscBtn", "NnFiscBtn"}, "NnFiscBtn"},
      {"service cash movement", "4",
       [] {
         // The service movement needs both the type "4" and a service kind, here 3, and it leaves
         // a single button although the client has a name.
         named_client("СЛУЖЕБЕН ВНОС"_cp);
         CurrentDocument.ServiceKind = 3;
       },
       {"ServMonBtn"}, "ServMonBtn"},
      {"invoice after an earlier receipt", "7", [] { named_client(); }, {"SuptoInvBtn", "SuptoRazpBtn"},
       "SuptoInvBtn"},
      {"order ending in an A4 receipt", "0",
       [] {
         // An operator key together with a header describes an order. Its ending mode then decides
         // the buttons, and the reference carries the number and date of the document to make.
         named_client();
         OrderOperatorKey = "1";
         OrderHeader.EndingMode = 5;
         OrderHeader.ExternalRef = "р.12 01.03.2024"_cp;
       },
       {"SuptoRazpBtn"}, "SuptoRazpBtn"},
      {"order paying an invoice, before the A4 invoice", "0",
       [] {
         named_client();
         OrderOperatorKey = "1";
         OrderHeader.EndingMode = 1;
         OrderHeader.ExternalRef = "ф.125 01.03.2024"_cp;
       },
       {"SuptoInvBtn", "SuptoRazpBtn"}, "SuptoInvBtn"},
  };
  for (const Case& c : cases) {
    // The trace puts the case's description into a failure message, since the checks below are the
    // same lines for each case.
    SCOPED_TRACE(c.what);
    new_case();
    c.setup();
    const int32_t action = run_dialog(c.type, {[&](TSaveSellDlg& f) {
                                        EXPECT_EQ(f.Caption, "Печат и запис на документа"_cp);
                                        EXPECT_EQ(offered(f), c.buttons);
                                        const ui::Control* focus = f.ActiveControl();
                                        // No control may have the focus, so the null pointer is
                                        // turned into an empty name before the comparison.
                                        EXPECT_EQ(focus ? focus->Name : "", c.focused);
                                        EXPECT_FALSE(f.DoubleBtn->Visible);
                                        // The dialog is left without choosing anything, so the
                                        // cases test only what is offered, and the result must be
                                        // the empty action.
                                        headless::press_key(f, ui::VK_ESCAPE);
                                      }});
    EXPECT_EQ(action, kActionNone);
  }
}

TEST_F(SaveDialogTest, CaptionsTheHeaderAndThePaymentList) {
  named_client();
  CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
  // The header shows the number the document is expected to take, one above this counter: 10
  // becomes "S0000011", with 7 digits. The "S" number appears because the payment is credit, while
  // the cash storno further down shows its own "0000043" instead.
  SuptoNumber = 10;
  // Part and group are joined as "мп.0012/3005", the part padded to 4 digits. With both at 0, as
  // in the second half of this test, that piece is left out of the header.
  CurrentDocument.PartNumber = 12;
  CurrentDocument.GroupCode = 3005;
  run_dialog("0", {[](TSaveSellDlg& f) {
               EXPECT_EQ(f.HeadLabel->Caption, "Очакван S0000011  мп.0012/3005  = 12.35 лв. / 7"_cp);
               EXPECT_EQ(f.FiscBtn->Caption, "Фискален Бон (Enter)"_cp);
               EXPECT_EQ(f.SuptoInvBtn->Caption, "Фактура А4"_cp);
               EXPECT_EQ(f.SuptoRazpBtn->Caption, "Разписка А4"_cp);
               EXPECT_EQ(f.InvoBtn->Caption, "Фактура от ФУ"_cp);
               EXPECT_EQ(f.SaveOnlyBtn->Caption, "Само запис"_cp);
               EXPECT_EQ(f.ServMonBtn->Caption, "Служебно въведени/изведени"_cp);
               EXPECT_EQ(f.NnFiscBtn->Caption, "Служебен бон"_cp);
               EXPECT_EQ(f.CancelBtn->Caption, "Изход (Esc)"_cp);
               EXPECT_EQ(f.MixBtn->Caption, "Комбинирано (F2)"_cp);
               EXPECT_EQ(f.PCombo->Text(), "КРЕДИТ"_cp);
               // The row with the code "." is in the table but must not be offered as a way to
               // pay.
               EXPECT_EQ(f.PCombo->Items.IndexOf("ВСИЧКИ"_cp), -1);
               EXPECT_EQ(f.FiscBtn->Font.Size, SmallFontSize);
               EXPECT_EQ(f.PLabel->Font.Name, "Courier New");
               headless::press_key(f, ui::VK_ESCAPE);
             }});

  // A nameless client is not offered credit; a storno receipt says so.
  new_case();
  CurrentDocument.StornoDocNumber = 3;
  CurrentDocument.DocLineText = "0000043 ";
  run_dialog("6", {[](TSaveSellDlg& f) {
               EXPECT_EQ(f.HeadLabel->Caption, "Очакван 0000043  = 12.35 лв. / 7"_cp);
               EXPECT_EQ(f.FiscBtn->Caption, "Сторно Бон (Enter)"_cp);
               EXPECT_EQ(f.PCombo->Items.IndexOf("КРЕДИТ"_cp), -1);
               // A storno receipt keeps the payment kind it came with: the list is shown but
               // cannot be changed, and the combined payment is hidden.
               EXPECT_FALSE(f.PCombo->Enabled);
               EXPECT_FALSE(f.MixBtn->Visible);
               headless::press_key(f, ui::VK_ESCAPE);
             }});
}

// The paid amount and its kind: cash may exceed the total (the device prints
// the change) but not fall short of it; every other kind pays it exactly;
// a refused close and every cancel leave no action; an advance is never
// deducted; a nameless client pays only cash or by card.
TEST_F(SaveDialogTest, TakesOnlyAPaymentTheReceiptCanTake) {
  // Each case is one attempt to close with a kind and an amount, followed by the refusal it must
  // give, if any.
  struct Case {
    const char* what;
    bool named;
    double total;
    std::string kind;
    std::string typed;
    int32_t action;
    std::string refusal;  // the message of the refused close; "" when it closes
  };
  // The amounts are chosen so that one rule decides each case. The card cases place the tolerance
  // between 0.001 (10.001 against 10.00 passes) and 0.002 (10.002 is refused). The inexact cheque
  // has a named client, and the nameless client's cheque is exact, so neither can be refused for
  // the other's reason. The amounts stay under the limits in the payment table, so the limit check
  // does not interfere.
  const std::vector<Case> cases = {
      {"cash above the total", false, 12.35, "БРОЙ"_cp, "20", kActionFiscalReceipt, ""},
      {"cash of the total", false, 12.35, "БРОЙ"_cp, "12.35", kActionFiscalReceipt, ""},
      {"cash short of the total", false, 12.35, "БРОЙ"_cp, "10", kActionNone,
       "Платената сума в брой е по-малка от дължимата! Липсват 2.35 лв."_cp},
      {"card within a tenth of a cent", false, 10.001, "КАРТА"_cp, "10.00", kActionFiscalReceipt, ""},
      {"card off by two tenths of a cent", false, 10.002, "КАРТА"_cp, "10.00", kActionNone,
       "Плащане, което не е в брой трябва да е точно!"_cp},
      {"card above the total", false, 12.35, "КАРТА"_cp, "20", kActionNone,
       "Плащане, което не е в брой трябва да е точно!"_cp},
      {"cheque not exact", true, 12.35, "ЧЕК"_cp, "13", kActionNone,
       "Плащане, което не е в брой трябва да е точно!"_cp},
      {"cheque by a nameless client", false, 12.35, "ЧЕК"_cp, "12.35", kActionNone,
       "За безимени клиенти се допуска само БРОЙ и КАРТА"_cp},
      {"advance deducted", true, 12.35, "АВАНС"_cp, "12.35", kActionNone, "Приспадане на аванс не е разрешено"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    if (c.named) named_client();
    CurrentDocument.Total = c.total;
    // The kind is chosen before the amount is typed, so the text checked on the close is the
    // case's own. The captured case is still alive, because the action runs within this round.
    std::vector<Action> actions = {[&](TSaveSellDlg& f) {
      choose_payment(f, c.kind);
      type_amount(f, c.typed);
      headless::click(*f.FiscBtn);
    }};
    // A second showing is expected only after a refusal. When the payment is accepted the dialog
    // closes for good, and a queued answer would have no form to run on.
    if (!c.refusal.empty())
      actions.push_back([&](TSaveSellDlg& f) {
        EXPECT_EQ(take_message(), c.refusal);
        headless::press_key(f, ui::VK_ESCAPE);
      });
    EXPECT_EQ(run_dialog("0", actions), c.action);
    // The outcome is also kept in a global, which must agree with the returned value, including
    // after a refusal followed by Esc.
    EXPECT_EQ(ActionCode, c.action);
    // The refusal was already taken inside the action, so anything found here would be a message
    // the case does not expect.
    EXPECT_EQ(take_message(), "");
  }
}

TEST_F(SaveDialogTest, ShowsTheChangeOfTheAmountTyped) {
  struct Case {
    std::string typed;
    std::string shown;
    ui::TColor color;
  };
  // The amount starts as the total, so the change starts at 0.00.
  run_dialog("0", {[](TSaveSellDlg& f) {
               EXPECT_EQ(f.PEdit->Text(), "12.35");
               EXPECT_EQ(f.RestLabel->Caption, "Ресто: 0.00лв."_cp);
               // The change is the typed amount less 12.35: 20 gives 7.65 in black, 10 gives -2.35
               // in red. Text that is not a number counts as 0, so "abc" gives -12.35 rather than
               // an error.
               for (const Case& c : {Case{"20", "Ресто: 7.65лв."_cp, ui::clBlack},
                                     Case{"10", "Ресто: -2.35лв."_cp, ui::clRed},
                                     Case{"abc", "Ресто: -12.35лв."_cp, ui::clRed}}) {
                 type_amount(f, c.typed);
                 EXPECT_EQ(f.RestLabel->Caption, c.shown);
                 EXPECT_EQ(f.RestLabel->Font.Color, c.color);
               }
               // Only digits and the point reach the field.
               f.PEdit->SetText("");
               // Typed keys go to the control with the focus, so the emptied field must get it
               // first. Of "1a2.5-" the letter and the minus are dropped, which leaves "12.5".
               f.PEdit->SetFocus();
               headless::type_text(f, "1a2.5-");
               EXPECT_EQ(f.PEdit->Text(), "12.5");
               // The paid amount follows the field as it is typed, before any button is pressed.
               EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 12.5);
               headless::press_key(f, ui::VK_ESCAPE);
             }});
  // The amount paid stays with the client after a cancel.
  EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 12.5);
}

// Esc, the cancel button and "*" leave no action, also when an action was
// chosen before and refused; Enter in the amount goes to the main button.
TEST_F(SaveDialogTest, ReturnsAnActionOnlyForAnActionButtonsClose) {
  // Each case is a way out of the dialog, run after an earlier choice has been refused.
  struct Case {
    const char* what;
    std::function<void(TSaveSellDlg&)> leave;
  };
  const std::vector<Case> cases = {
      {"Esc", [](TSaveSellDlg& f) { headless::press_key(f, ui::VK_ESCAPE); }},
      {"the cancel button", [](TSaveSellDlg& f) { headless::click(*f.CancelBtn); }},
      {"star", [](TSaveSellDlg& f) { headless::type_text(f, "*"); }},
      {"keypad star", [](TSaveSellDlg& f) { headless::press_key(f, ui::VK_MULTIPLY); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    // The total has a third decimal, so the amount offered at the start is 0.002 off and the card
    // payment is refused. This gives the dialog a chosen action that the later way out has to
    // discard.
    CurrentDocument.Total = 10.002;
    CurrentDocument.PaymentKindName = "КАРТА"_cp;
    // Stands for an A4 document already made, so that the test can see which ways out withdraw its
    // number.
    CurrentDocument.InvoiceNumberText = "ф.0000000007"_cp;
    const int32_t action = run_dialog(
        "0", {[](TSaveSellDlg& f) { headless::press_key(f, ui::VK_RETURN); },  // refused: not exact
              [&](TSaveSellDlg& f) {
                EXPECT_EQ(take_message(), "Плащане, което не е в брой трябва да е точно!"_cp);
                // The amount is now exact and the payment could go through, so the empty action
                // below can only come from the way the dialog was left.
                type_amount(f, "10.002");
                c.leave(f);
              }});
    EXPECT_EQ(action, kActionNone);
    EXPECT_EQ(ActionCode, kActionNone);
    // Only the cancel button withdraws the A4 number.
    const bool cancelled = std::string(c.what) == "Esc" || std::string(c.what) == "the cancel button";
    // Esc counts as the cancel button, while "*" and the keypad star also leave without an action
    // but keep the A4 number and do not mark the dialog as cancelled.
    EXPECT_EQ(SaveDialogCancelled, cancelled ? 1 : 0);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText.empty(), cancelled);
  }

  new_case();
  const int32_t action = run_dialog("0", {[](TSaveSellDlg& f) {
                                      f.PEdit->SetFocus();
                                      type_amount(f, "15");
                                      // Two presses are needed: the first moves the focus to the
                                      // receipt button and leaves the dialog open, the second
                                      // presses it. 15 is above the total of 12.35, which cash
                                      // allows.
                                      headless::press_key(f, ui::VK_RETURN);
                                      EXPECT_TRUE(f.Visible);
                                      EXPECT_TRUE(f.FiscBtn->Focused());
                                      headless::press_key(f, ui::VK_RETURN);
                                    }});
  EXPECT_EQ(action, kActionFiscalReceipt);
  EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 15);
}

// A payment the payment kind's limit refuses keeps the dialog open; one box
// says why, and the amount typed while it is up goes into the paid amount.
TEST_F(SaveDialogTest, APaymentAboveTheKindsLimitKeepsTheDialogOpen) {
  // One hundredth above the card's limit of 300 and still within the 5000 of cash, so changing the
  // kind is enough to make the same amount acceptable.
  CurrentDocument.Total = 300.01;
  CurrentDocument.PaymentKindName = "КАРТА"_cp;
  const int32_t action = run_dialog("0", {[](TSaveSellDlg& f) {
                                      headless::click(*f.FiscBtn);
                                      // The limit is checked before the form closes, so the dialog
                                      // stays up with no modal result. It is not shown again, and
                                      // one queued action covers both the refusal and the
                                      // correction.
                                      EXPECT_TRUE(f.Visible);
                                      EXPECT_EQ(f.ModalResult, ui::mrNone);
                                      ASSERT_TRUE(mainwindow::TempMessageVisible());
                                      EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption,
                                                "Тази стойност за плащане е недопустима: 300.01 - максимумът е 300"_cp);
                                      choose_payment(f, "БРОЙ"_cp);
                                      headless::click(*f.FiscBtn);
                                    }});
  EXPECT_EQ(action, kActionFiscalReceipt);
  // The refusal came in the self-closing box alone, and no other message was put in front of the
  // cashier.
  EXPECT_TRUE(headless::shown_messages().empty());
}

// A refused cash amount, above the kind's limit or short of the total: what
// the cashier types at once, while the refusal is still on the screen,
// replaces the amount and is not lost to the box.
TEST_F(SaveDialogTest, TheAmountTypedWhileARefusalIsUpReachesThePaidAmount) {
  CurrentDocument.Total = 8.07;
  // The keys are sent to the message box, not to the dialog, because the box is the form on top.
  // It has to close and pass them on to the amount field. The text must equal the correction
  // exactly: the old amount is replaced, so "5" after "6000" does not become "60005".
  auto typed_on = [](TSaveSellDlg& f, const char* correction) {
    ASSERT_TRUE(mainwindow::TempMessageVisible());
    EXPECT_TRUE(f.PEdit->Focused());
    headless::type_text(*mainwindow::TempDlg, correction);
    EXPECT_FALSE(mainwindow::TempMessageVisible());
    EXPECT_EQ(f.PEdit->Text(), correction);
  };
  const int32_t action = run_dialog("0", {[&](TSaveSellDlg& f) {
                                            // Above the 5000 that cash takes, so this press is
                                            // refused with the form still open. The next press, 5
                                            // against 8.07, fails on the close instead, and that
                                            // one needs the second action.
                                            type_amount(f, "6000");
                                            headless::click(*f.FiscBtn);  // the payment check refuses
                                            typed_on(f, "5");
                                            headless::click(*f.FiscBtn);  // the close refuses 5 of 8.07
                                          },
                                          [&](TSaveSellDlg& f) {
                                            // 8.07 less the 5 typed leaves 3.07 missing. The box
                                            // is still up when the dialog is shown again, so the
                                            // next digits go through it as before.
                                            EXPECT_NE(mainwindow::TempDlg->MsgLabel->Caption.find("Липсват 3.07"_cp),
                                                      std::string::npos);
                                            typed_on(f, "9");
                                            headless::click(*f.FiscBtn);
                                          }});
  EXPECT_EQ(action, kActionFiscalReceipt);
  EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 9);
}

// Whatever kind the document came with, it is registered under a known one:
// an empty or unknown kind becomes cash.
TEST_F(SaveDialogTest, AnUnknownPaymentKindBecomesCash) {
  struct Case {
    const char* what;
    std::string kind;
    bool unattended;
  };
  for (const Case& c : {Case{"unknown kind", "ЗЛАТО"_cp, false}, Case{"no kind", "", false},
                        Case{"unattended, no kind", "", true}}) {
    SCOPED_TRACE(c.what);
    new_case();
    CurrentDocument.PaymentKindName = c.kind;
    UAPFlag = c.unattended ? 1 : 0;
    // In unattended mode the dialog decides without showing a form, so it is called directly and
    // no answer is queued. The other two cases press the receipt button themselves.
    const int32_t action = c.unattended ? ExecuteSaveSellDialog("0")
                                        : run_dialog("0", {[](TSaveSellDlg& f) { headless::click(*f.FiscBtn); }});
    EXPECT_EQ(action, kActionFiscalReceipt);
    EXPECT_EQ(CurrentClient.PaymentKindName, "БРОЙ"_cp);
    // Name and code must change together, since the rules go by the code and the document is
    // registered by the name.
    EXPECT_EQ(CurrentClient.PaymentCode, 'P');
  }

  // Unattended after the service sum was asked for: the cash movement.
  new_case();
  // The flag alone gives a fiscal receipt, as in the last case above. Together with the requested
  // service sum it gives the service cash movement.
  UAPFlag = 1;
  ServiceSumRequested = 1;
  EXPECT_EQ(ExecuteSaveSellDialog("4"), kActionServiceCash);
}

// The combined payment: its parts come from the combined-payment dialog, the
// change is taken from the cash part, and a combination the receipt cannot
// pay falls back to cash.
TEST_F(SaveDialogTest, PaysACombinedPaymentByItsParts) {
  // The combined-payment dialog answered with these parts.
  auto expect_parts = [](const std::string& parts) {
    // Queues the answer before the button that opens the parts dialog is pressed. The parts are
    // captured by value because the handler runs later, after this call has returned.
    headless::expect_form("TPayFrm", [parts](ui::Form& form) {
      auto& f = dynamic_cast<mainwindow::TPayFrm&>(form);
      f.PayPartsText = parts;
      // The parts are refreshed into the form before it is closed with OK, so the dialog works
      // from the new text.
      f.Refresh();
      f.ModalResult = ui::mrOk;
    });
  };
  struct Case {
    const char* what;
    std::string parts;
    // Each entry is the message found when the dialog comes up again, so a case with two entries
    // presses the receipt button three times in all.
    std::vector<std::string> refusals;  // each refused close, in turn
    std::string paid_parts;             // the document's parts at the end
    char code;
  };
  // The total is 23.50. Parts of 20.00 and 5.00 make 25.00, so 1.50 comes off the cash part, which
  // becomes 18.50. With 1.00 in cash and 25.00 by card the change of 2.50 is more than the cash.
  // With 20.00 by card and a cheque of 5.00 there is a change of 1.50 and no cash part to take it
  // from. Both failures end as a plain cash payment with the parts emptied.
  const std::vector<Case> cases = {
      {"change from the cash part", "БРОЙ:20.00 КАРТА:5.00"_cp, {}, "БРОЙ:18.50 КАРТА:5.00"_cp, 'X'},
      {"parts of the total", "БРОЙ:20.00 КАРТА:3.50"_cp, {}, "БРОЙ:20.00 КАРТА:3.50"_cp, 'X'},
      {"not enough cash for the change", "БРОЙ:1.00 КАРТА:25.00"_cp,
       {"Няма достатъчно в брой за ресто"_cp, "Комбинираното плащане не е уточнено, остава в брой!"_cp}, "", 'P'},
      {"no cash part for the change", "КАРТА:20.00 ЧЕК:5.00"_cp,
       {"Рестото от комбинираното плащане не е възможно. Моля Опитайте отново."_cp,
        "Комбинираното плащане не е уточнено, остава в брой!"_cp},
       "", 'P'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    CurrentDocument.Total = 23.50;
    const int32_t action = run_dialog("0", {[&](TSaveSellDlg& f) {
                                        choose_payment(f, "КОМБИНИРАНО"_cp);
                                        EXPECT_TRUE(f.MixBtn->Enabled);
                                        // The amount of a combined payment is the sum of its
                                        // parts, so it cannot be typed.
                                        EXPECT_FALSE(f.PEdit->Enabled);
                                        expect_parts(c.parts);
                                        headless::press_key(f, ui::VK_F2);
                                        EXPECT_EQ(f.PayLineLabel->Caption, c.parts);
                                        EXPECT_EQ(f.PCombo->Text(), "КОМБИНИРАНО"_cp);
                                        // The dialog again after each refused close.
                                        for (const std::string& refusal : c.refusals)
                                          headless::expect_form("TSaveSellDlg", [refusal](ui::Form& form) {
                                            // This runs on the next showing of the dialog. The
                                            // first refusal has already dropped the combination,
                                            // so pressing again reports that the payment stays in
                                            // cash, and the press after that closes.
                                            EXPECT_EQ(take_message(), refusal);
                                            headless::click(*dynamic_cast<TSaveSellDlg&>(form).FiscBtn);
                                          });
                                        // The later showings must be queued before this click,
                                        // because the close that is refused brings the dialog up
                                        // again.
                                        headless::click(*f.FiscBtn);
                                      }});
    EXPECT_EQ(action, kActionFiscalReceipt);
    EXPECT_EQ(CurrentDocument.PaymentParts, c.paid_parts);
    EXPECT_EQ(CurrentClient.PaymentCode, c.code);
    // The amount paid ends as the document's total in all four cases, also where the parts added
    // up to more.
    EXPECT_DOUBLE_EQ(CurrentClient.PaidAmount, 23.50);
  }
}

// The fallback happens as soon as the parts dialog is left, before any button that finishes the
// document.
TEST_F(SaveDialogTest, ACombinationThatIsNoneFallsBackToOneKind) {
  struct Case {
    const char* what;
    std::string parts;
    std::string message;  // the self-closing message shown; "" for none
    std::string kind;     // the payment list's kind afterwards
    char code;
  };
  // A combination of one part is that kind itself, here the card, and needs no message. An empty
  // one and one containing an advance become cash, each with its own reason. An advance is refused
  // here although its parts add up to the total.
  const std::vector<Case> cases = {
      {"one part is its kind", "КАРТА:23.50"_cp, "", "КАРТА"_cp, 'D'},
      {"no part is cash", "", "Комбинираното_плащане_не_е_валидно,остава_в_брой"_cp, "БРОЙ"_cp, 'P'},
      {"an advance among the parts", "БРОЙ:3.50 АВАНС:20.00"_cp,
       "Приспадане на аванс не е разрешено остава_в_брой"_cp, "БРОЙ"_cp, 'P'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    CurrentDocument.Total = 23.50;
    run_dialog("0", {[&](TSaveSellDlg& f) {
                 choose_payment(f, "КОМБИНИРАНО"_cp);
                 headless::expect_form("TPayFrm", [&](ui::Form& form) {
                   auto& p = dynamic_cast<mainwindow::TPayFrm&>(form);
                   p.PayPartsText = c.parts;
                   p.Refresh();
                   p.ModalResult = ui::mrOk;
                 });
                 // The button opens the same parts dialog as F2 does in the test before.
                 headless::click(*f.MixBtn);
                 EXPECT_EQ(take_message(), c.message);
                 EXPECT_EQ(f.PCombo->Text(), c.kind);
                 EXPECT_EQ(CurrentClient.PaymentCode, c.code);
                 // The single kind now pays the whole document, so no parts may remain and the
                 // amount goes back to the full 23.50.
                 EXPECT_EQ(CurrentDocument.PaymentParts, "");
                 EXPECT_EQ(f.PEdit->Text(), "23.50");
                 headless::press_key(f, ui::VK_ESCAPE);
               }});
  }
}

// The A4 invoice or receipt is made while the dialog stays open; its number
// comes from the counters or the order's reference, and a second press
// withdraws it.
TEST_F(SaveDialogTest, MakesTheA4DocumentAndWithdrawsItsNumber) {
  // What the page hook saw at the moment of the call. The stamp and the sale number are read from
  // globals that later steps may change, so they are recorded at once.
  struct Made {
    bool receipt, original;
    std::string sale_number;
  };
  std::vector<Made> made;
  // Has to be called again after each new_case(), which clears the hook. An empty string returned
  // from the hook means the page was made, and any other text is the reason it was refused.
  auto install_a4 = [&made] {
    ProduceA4PageHook = [&made](const A4Input& input) {
      made.push_back({input.Receipt, StampFlag != 0, DocSaleNumberText});
      return std::string();
    };
    // The document's date as an order gives it.
    InvoiceRefText = "05.03.2024";
  };
  // Here the form is expected by its caption, which differs between an invoice and a receipt, so a
  // wrong kind of document fails already at the question. The values are captured by copy because
  // the answer runs after this call has returned.
  auto expect_recipient = [](const std::string& caption, const std::string& shown, bool original_offered,
                             const std::string& typed) {
    headless::expect_form(caption, [=](ui::Form& form) {
      auto& r = dynamic_cast<mainwindow::TAddPFrm&>(form);
      EXPECT_EQ(r.Edit1->Text(), shown);
      EXPECT_EQ(r.CBOriginal->Visible, original_offered);
      r.Edit1->user_changed_text(typed);
      if (original_offered) r.CBOriginal->SetChecked(true);
      headless::click(*r.OkBtn);
    });
  };

  named_client();
  install_a4();
  // The next number is 42, written with 10 digits as "ф.0000000042".
  InvoiceNumber = 41;
  run_dialog("0", {[&](TSaveSellDlg& f) {
               // The typed name has blanks around it and small letters, and it must be stored
               // trimmed and in capitals.
               expect_recipient("Получател по фактурата"_cp, "ИВАН ИВАНОВ"_cp, true, " петър петров "_cp);
               headless::click(*f.SuptoInvBtn);
               EXPECT_TRUE(f.Visible);
               ASSERT_EQ(made.size(), 1u);
               EXPECT_FALSE(made[0].receipt);
               EXPECT_TRUE(made[0].original);
               EXPECT_EQ(CurrentClient.Recipient, "ПЕТЪР ПЕТРОВ"_cp);
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000042"_cp);
               EXPECT_EQ(CurrentDocument.InvoiceDateText, "05.03.2024");
               EXPECT_EQ(CurrentDocumentKind, kKindInvoiceCash);
               EXPECT_EQ(A4DocumentDone, 1);
               EXPECT_EQ(f.SuptoInvBtn->Caption, "ф.0000000042"_cp);
               // While the A4 invoice stands, the device invoice is no longer offered, since the
               // document has its invoice. The fiscal receipt remains to pay it.
               EXPECT_EQ(offered(f), (std::set<std::string>{"FiscBtn", "SuptoInvBtn", "SuptoRazpBtn"}));
               EXPECT_EQ(f.SubHeadLabel->Caption, "0 ф.0000000042/05.03.2024 ФИРМА ООД"_cp);

               // Pressed again: the number is withdrawn and the counter stays.
               headless::click(*f.SuptoInvBtn);
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
               EXPECT_EQ(A4DocumentDone, 0);
               // The counter was 41 before the document was made and is still 41 now, so the
               // withdrawn number is free for the next invoice. The device invoice is offered
               // again as well.
               EXPECT_EQ(InvoiceNumber, 41);
               EXPECT_EQ(offered(f), (std::set<std::string>{"FiscBtn", "InvoBtn", "SuptoInvBtn", "SuptoRazpBtn"}));
               headless::click(*f.FiscBtn);
             }});
  EXPECT_EQ(ActionCode, kActionFiscalReceipt);

  // An A4 receipt, numbered by the order's reference; ending mode 1 then
  // offers the receipt that pays it.
  new_case();
  // The pages of the first document are dropped, so that the list holds only those of the document
  // that follows.
  made.clear();
  named_client();
  install_a4();
  OrderOperatorKey = "1";
  OrderHeader.EndingMode = 1;
  // This button makes an invoice, and its number is taken from the reference: 125 becomes
  // "ф.0000000125". The counter was reset to 0, so a number drawn from it would have ended in 1.
  OrderHeader.ExternalRef = "ф.125 01.03.2024"_cp;
  const int32_t action = run_dialog("0", {[&](TSaveSellDlg& f) {
                                      expect_recipient("Получател по фактурата"_cp, "ИВАН ИВАНОВ"_cp, true, "x");
                                      headless::click(*f.SuptoInvBtn);
                                      EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000125"_cp);
                                      // With the invoice made, ending mode 1 leads to a receipt
                                      // that only pays it. Pressing that button returns the
                                      // ordinary fiscal receipt action and keeps the ending mode,
                                      // which the caller can still read.
                                      EXPECT_TRUE(f.PayOnlyBtn->Visible && f.PayOnlyBtn->Enabled);
                                      headless::click(*f.PayOnlyBtn);
                                    }});
  EXPECT_EQ(action, kActionFiscalReceipt);
  EXPECT_EQ(OrderHeader.EndingMode, 1);

  // A credit note's A4 receipt, for a credit client.
  new_case();
  made.clear();
  named_client();
  install_a4();
  CurrentClient.PaymentCode = 'N';
  CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
  // The reversed document is an A4 receipt, so the same button now makes a receipt: it asks for
  // the recipient of a receipt, offers no original, and takes its number from the receipt counter.
  StornoSourceKey = "Р.0000003"_cp;
  ReceiptNumber = 6;
  // The sale number handed to the page is one above this counter, "S0000021", as the client pays
  // by credit.
  CommittedSuptoNumber = 20;
  run_dialog("6", {[&](TSaveSellDlg& f) {
               EXPECT_EQ(f.SuptoInvBtn->Caption, "Сторно А4"_cp);
               expect_recipient("Получател по разписката"_cp, "ИВАН ИВАНОВ"_cp, false, "x");
               headless::click(*f.SuptoInvBtn);
               ASSERT_EQ(made.size(), 1u);
               EXPECT_TRUE(made[0].receipt);
               EXPECT_EQ(made[0].sale_number, "S0000021");
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "с.0000007"_cp);
               EXPECT_EQ(CurrentDocumentKind, kKindCreditBank);
               // A credit client has nothing to pay at the device, so once the A4 document exists
               // the document is finished by saving alone.
               EXPECT_EQ(offered(f), (std::set<std::string>{"SuptoInvBtn", "SaveOnlyBtn"}));
               headless::click(*f.SaveOnlyBtn);
             }});
  EXPECT_EQ(ActionCode, kActionSaveOnly);

}

// Answers the recipient question of the A4 step: typed, with "Оригинал" as
// given (when offered), or cancelled.
void answer_recipient(const std::string& caption, const std::string& typed, bool original = false,
                      bool cancel = false) {
  // The box for the original is set only where it is shown, so the same helper serves invoices and
  // receipts. With cancel the name is still typed, which lets a test check that it has no effect.
  headless::expect_form(caption, [=](ui::Form& form) {
    auto& r = dynamic_cast<mainwindow::TAddPFrm&>(form);
    r.Edit1->user_changed_text(typed);
    if (r.CBOriginal->Visible) r.CBOriginal->SetChecked(original);
    headless::click(cancel ? *r.CancelBtn : *r.OkBtn);
  });
}

// The page is made from the document and the values the dialog gives it: the
// number from its counter, the other counter's next number, the sale number,
// the stamp, the date and the order's parameters.
TEST_F(SaveDialogTest, TheA4StepGivesThePageItsValues) {
  // Both next numbers are 42 and 7 in each case, whichever document is made, because the page is
  // given both.
  struct Case {
    const char* what;
    bool receipt;
    bool original;
    std::string number_text;
    int64_t invoice_number;
    int32_t receipt_number;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"invoice, original", false, true, "ф.0000000042"_cp, 42, 7, kKindInvoiceCash},
      {"invoice, copy", false, false, "ф.0000000042"_cp, 42, 7, kKindInvoiceCash},
      {"receipt", true, false, "р.0000007"_cp, 42, 7, kKindReceiptCash},
  };
  const std::string today = data::NthWord(data::TodayStr(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    ClearA4Values();
    InvoiceNumber = 41;
    ReceiptNumber = 6;
    // For a cash sale the sale number on the page is this text unchanged, unlike the credit case,
    // where it is counted up from another counter.
    DocumentNumberText = "0000041";
    // Starts at 1, so that the 0 checked after the dialog proves the A4 step cleared it.
    RecreatedDocumentFlag = 1;
    // Each piece tests one rule of LoadA4Parameters. "p1" matches in small letters, " P3 " is
    // trimmed, and its value "x=y" keeps the second "=" because the split is at the first. "Q" is
    // no parameter and is ignored, the 90 nines of P5 are cut to 80, and "P2" without a value
    // stays empty.
    OrderHeader.ParamText = "p1=Склад 2| P3 =x=y|Q=1|P5="_cp + std::string(90, '9') + "|P2";
    std::vector<A4Input> pages;
    ProduceA4PageHook = [&pages](const A4Input& input) {
      // A copy is stored, so the checks below see the values as they were when the page was made
      // and not what the dialog did afterwards.
      pages.push_back(input);
      return std::string();
    };
    run_dialog("0", {[&](TSaveSellDlg& f) {
                 answer_recipient(c.receipt ? "Получател по разписката"_cp : "Получател по фактурата"_cp,
                                  " петър петров "_cp, c.original);
                 headless::click(c.receipt ? *f.SuptoRazpBtn : *f.SuptoInvBtn);
                 headless::click(*f.FiscBtn);
               }});
    // Stops the test before the first page is read, in case none was made.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Receipt, c.receipt);
    EXPECT_EQ(pages[0].Client.Recipient, "ПЕТЪР ПЕТРОВ"_cp);
    EXPECT_EQ(pages[0].Document.CloseDate, today);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, c.number_text);
    EXPECT_EQ(CurrentDocument.InvoiceDateText, today);
    EXPECT_EQ(CurrentDocumentKind, c.kind);
    EXPECT_EQ(InvoiceDocNumber, c.invoice_number);
    EXPECT_EQ(DocReceiptNumber, c.receipt_number);
    EXPECT_EQ(DocSaleNumberText, "0000041");
    EXPECT_EQ(RecreatedDocumentFlag, 0);
    // A receipt's case expects 0, as its question offers no original to tick.
    EXPECT_EQ(StampFlag, c.original ? 1 : 0);
    EXPECT_EQ(InvoiceRefText, today);
    EXPECT_EQ(A4Parameters, (std::array<std::string, 5>{"Склад 2"_cp, "", "x=y", "", std::string(80, '9')}));
    // The counters move only when the document is committed.
    EXPECT_EQ(InvoiceNumber, 41);
    EXPECT_EQ(ReceiptNumber, 6);
  }
}

// Once the A4 document is made, Enter finishes it: the focus is on the button
// that does (the fiscal receipt, the receipt that only pays, "Само запис"),
// not on the A4 button, whose press withdraws the document. Pressed on
// purpose, that button withdraws it, and the header no longer names the
// number withdrawn.
TEST_F(SaveDialogTest, AfterTheA4StepEnterFinishesTheDocumentAndOnlyItsOwnPressWithdrawsIt) {
  struct Case {
    const char* what;
    std::string type;
    std::function<void()> setup;
    // A pointer to the member, because the form does not exist yet when the table is built. It is
    // applied to the form once the dialog is open.
    ui::Button* TSaveSellDlg::*finishing;
    int32_t action;
  };
  const std::vector<Case> cases = {
      {"an invoice over earlier receipts", "7", [] {}, &TSaveSellDlg::SaveOnlyBtn, kActionSaveOnly},
      {"paid by bank",
       "0",
       [] {
         CurrentClient.PaymentCode = 'N';
         CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
       },
       &TSaveSellDlg::SaveOnlyBtn, kActionSaveOnly},
      {"paid in cash", "0", [] {}, &TSaveSellDlg::FiscBtn, kActionFiscalReceipt},
      {"an order whose receipt only pays the invoice", "0",
       [] {
         OrderOperatorKey = "1";
         OrderHeader.EndingMode = 1;
       },
       &TSaveSellDlg::PayOnlyBtn, kActionFiscalReceipt},
  };
  // The counter is 0, so this is the first number. It is the same for both documents made below,
  // since withdrawing one does not use a number up.
  const std::string number = "ф.0000000001"_cp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    c.setup();
    ProduceA4PageHook = [](const A4Input&) { return std::string(); };
    const int32_t action = run_dialog(c.type, {[&](TSaveSellDlg& f) {
      // The label may still be shown for the client after a withdrawal, so both its visibility and
      // its text count.
      const auto shown_number = [&f, &number] {
        return f.SubHeadLabel->Visible && f.SubHeadLabel->Caption.find(number) != std::string::npos;
      };
      answer_recipient("Получател по фактурата"_cp, "x");
      headless::click(*f.SuptoInvBtn);
      // Nothing below makes sense without the document, so the action ends here if it was not
      // made. The ASSERT leaves only the lambda.
      ASSERT_EQ(A4DocumentDone, 1);
      EXPECT_TRUE(shown_number());
      EXPECT_TRUE((f.*c.finishing)->Focused());

      headless::click(*f.SuptoInvBtn);
      EXPECT_EQ(A4DocumentDone, 0);
      EXPECT_FALSE(shown_number());

      // The document is made a second time so that Enter can be tried on it. If the focus were
      // still on the A4 button, this Enter would withdraw the document instead of closing the
      // dialog.
      answer_recipient("Получател по фактурата"_cp, "x");
      headless::click(*f.SuptoInvBtn);
      headless::press_key(f, ui::VK_RETURN);
    }});
    EXPECT_EQ(action, c.action);
    // The number and the done mark must outlast the close, as the caller saves the document with
    // them.
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, number);
    EXPECT_EQ(A4DocumentDone, 1);
  }
}

// An A4 button that cannot make its document leaves the document and the
// dialog as they were (no number, no receipt flag, the kind kept) and says
// why; the dialog goes on to another choice.
TEST_F(SaveDialogTest, AnA4ButtonThatCannotActChangesNothing) {
  // The registries have to exist before the register's file name is asked for and the file is
  // created.
  data::CreateDefinitionRegistries();
  const std::string register601 = data::CurrentRegisterFileName(data::invoice_register::kKind);
  ASSERT_TRUE(data::EnsureRegisterFile(data::invoice_register::kKind, register601));
  {
    // The inner block ends the table object's life before the dialog looks for numbers in the same
    // file.
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(register601));
    // The record is all blanks at the table's own length, so the one field written next is the
    // only one filled. It is then added after the last record.
    std::string record(static_cast<std::size_t>(t.record_length()), ' ');
    // The order in the last case asks for "ф.5", which becomes this same number with 10 digits.
    // That is how the dialog finds it already given.
    t.PutCellTo(record, data::invoice_register::kInvoiceNumber, "ф.0000000005"_cp);
    ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
  }
  const std::string kRefusedPage = "Файлът INVOICE.HTML не може да бъде записан"_cp;
  struct Case {
    const char* what;
    bool receipt_button;
    std::function<void()> setup;
    std::function<void()> answers;  // the dialogs the press opens
    std::string message;
    std::string kind;
  };
  // The cases stop the A4 step at different points: at the page itself, at the recipient question,
  // and before any question, where an order's number is already in the register. That last case
  // therefore queues no answer. A cancelled question gives no message, since the cashier chose it.
  const std::vector<Case> cases = {
      {"the page refused", false, [&] { ProduceA4PageHook = [&](const A4Input&) { return kRefusedPage; }; },
       [] { answer_recipient("Получател по фактурата"_cp, "x"); }, kRefusedPage, kKindInvoiceCash},
      {"the receipt's page refused", true,
       [&] { ProduceA4PageHook = [&](const A4Input&) { return kRefusedPage; }; },
       [] { answer_recipient("Получател по разписката"_cp, "x"); }, kRefusedPage, kKindInvoiceCash},
      {"the receipt's recipient cancelled", true, [] {},
       [] { answer_recipient("Получател по разписката"_cp, "x", false, true); }, "", ""},
      {"the order's number already given", false, [] { OrderHeader.ExternalRef = "ф.5 01.03.2024"_cp; }, [] {},
       "Фактура № 5 вече е издадена"_cp, kKindInvoiceCash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    InvoiceNumber = 41;
    int32_t pages = 0;
    ProduceA4PageHook = [&pages](const A4Input&) {
      ++pages;
      return std::string();
    };
    // The setup comes after the counting hook, so the cases with a refused page put their own hook
    // in its place. The count then stays 0 there too, and in the others it proves that no page was
    // asked for.
    c.setup();
    const int32_t action = run_dialog("0", {[&](TSaveSellDlg& f) {
                                        c.answers();
                                        headless::click(c.receipt_button ? *f.SuptoRazpBtn : *f.SuptoInvBtn);
                                        EXPECT_TRUE(f.Visible);
                                        EXPECT_EQ(take_message(), c.message);
                                        EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
                                        EXPECT_EQ(A4DocumentDone, 0);
                                        EXPECT_EQ(ReceiptDocumentFlag, 0);
                                        EXPECT_EQ(CurrentDocumentKind, c.kind);
                                        // The refused A4 step must not block the document, so the
                                        // plain fiscal receipt still closes the dialog.
                                        headless::click(*f.FiscBtn);
                                      }});
    EXPECT_EQ(action, kActionFiscalReceipt);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(InvoiceNumber, 41);
  }
}

// "Оригинал" is an invoice's box: offered for every A4 invoice and for no A4
// receipt, whatever the recipient (none, or one with the dialog's marks).
TEST_F(SaveDialogTest, TheOriginalBoxIsOfferedForAnInvoiceOnly) {
  struct Case {
    bool receipt;
    std::string recipient, shown;
  };
  // The marks are removed at the front ("**ИВАН") and at the end ("ИВАН*"), and a recipient that
  // is nothing but a mark is shown as empty.
  const std::vector<Case> cases = {
      {false, "", ""}, {false, "**ИВАН"_cp, "ИВАН"_cp}, {true, "", ""},
      {true, "**ИВАН"_cp, "ИВАН"_cp}, {true, "ИВАН*"_cp, "ИВАН"_cp}, {true, "*"_cp, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.receipt ? "receipt " : "invoice ") + platform::cp1251_to_utf8(c.recipient));
    new_case();
    named_client();
    CurrentClient.Recipient = c.recipient;
    ProduceA4PageHook = [](const A4Input&) { return std::string(); };
    run_dialog("0", {[&](TSaveSellDlg& f) {
                 headless::expect_form(c.receipt ? "Получател по разписката"_cp : "Получател по фактурата"_cp,
                                       [&](ui::Form& form) {
                                         auto& r = dynamic_cast<mainwindow::TAddPFrm&>(form);
                                         EXPECT_EQ(r.Edit1->Text(), c.shown);
                                         EXPECT_EQ(r.CBOriginal->Visible, !c.receipt);
                                         if (r.CBOriginal->Visible) r.CBOriginal->SetChecked(true);
                                         headless::click(*r.OkBtn);
                                       });
                 headless::click(c.receipt ? *f.SuptoRazpBtn : *f.SuptoInvBtn);
                 EXPECT_EQ(A4DocumentDone, 1);
                 headless::click(*f.FiscBtn);
               }});
    // The box was ticked wherever it was visible, so the invoices end with the stamp and the
    // receipts without it.
    EXPECT_EQ(StampFlag, c.receipt ? 0 : 1);
  }
}

// A withdrawn A4 document takes its page with it: the button pressed again,
// another payment kind, the dialog left with its cancel button. The receipt
// flag goes back to what it was, so the next A4 invoice is an invoice.
TEST_F(SaveDialogTest, AWithdrawnA4DocumentDeletesItsPage) {
  named_client();
  std::vector<bool> pages;  // receipt or not, per page made
  int32_t removed = 0;
  ProduceA4PageHook = [&pages](const A4Input& input) {
    pages.push_back(input.Receipt);
    return std::string();
  };
  // Counts the pages deleted. Each of the three withdrawals below must add exactly one.
  RemoveA4PageHook = [&removed] { ++removed; };
  run_dialog("0", {[&](TSaveSellDlg& f) {
               answer_recipient("Получател по разписката"_cp, "x");
               headless::click(*f.SuptoRazpBtn);
               ASSERT_EQ(CurrentDocument.InvoiceNumberText, "р.0000001"_cp);
               ASSERT_EQ(ReceiptDocumentFlag, 1);
               // The second press of the same button withdraws the receipt. The flag must go back
               // to 0 here, or the invoice made next would be treated as a receipt.
               headless::click(*f.SuptoRazpBtn);
               EXPECT_EQ(removed, 1);
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
               EXPECT_EQ(ReceiptDocumentFlag, 0);

               answer_recipient("Получател по фактурата"_cp, "x");
               headless::click(*f.SuptoInvBtn);
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000001"_cp);
               // The payment kind is part of what the A4 document states, and choosing another one
               // withdraws the document without any press of its button.
               choose_payment(f, "КАРТА"_cp);
               EXPECT_EQ(removed, 2);
               EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");

               answer_recipient("Получател по фактурата"_cp, "x");
               headless::click(*f.SuptoInvBtn);
               headless::click(*f.CancelBtn);
             }});
  // The order of the pages: the receipt first, then two invoices. This shows that the first
  // receipt did not affect what followed.
  EXPECT_EQ(pages, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
  EXPECT_EQ(ActionCode, kActionNone);
}

// A credit note's A4 button: "Кредитно А4" against an A4 invoice, "Сторно А4"
// against an A4 receipt; the document made, the storno receipt is offered;
// withdrawn, the button is the one it was.
TEST_F(SaveDialogTest, TheCreditNotesA4ButtonFollowsTheReversedDocument) {
  struct Case {
    const char* what;
    std::string source;
    std::string caption, recipient_caption, number_text;
  };
  // The prefix and length of the number follow the reversed document: an invoice counts 41 up to
  // "к.0000000042" with 10 digits, a receipt counts 6 up to "с.0000007" with 7.
  const std::vector<Case> cases = {
      {"against an A4 invoice", "Ф.0000000003"_cp, "Кредитно А4"_cp, "Получател по кредитното известие"_cp,
       "к.0000000042"_cp},
      {"against an A4 receipt", "Р.0000003"_cp, "Сторно А4"_cp, "Получател по разписката"_cp, "с.0000007"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    named_client();
    StornoSourceKey = c.source;
    InvoiceNumber = 41;
    ReceiptNumber = 6;
    ProduceA4PageHook = [](const A4Input&) { return std::string(); };
    RemoveA4PageHook = [] {};
    run_dialog("6", {[&](TSaveSellDlg& f) {
                 EXPECT_EQ(f.SuptoInvBtn->Caption, c.caption);
                 // Before the A4 document exists the storno receipt is not offered, so the credit
                 // note cannot be finished without it.
                 EXPECT_EQ(offered(f), (std::set<std::string>{"SuptoInvBtn"}));
                 answer_recipient(c.recipient_caption, "x");
                 headless::click(*f.SuptoInvBtn);
                 EXPECT_EQ(CurrentDocument.InvoiceNumberText, c.number_text);
                 EXPECT_EQ(CurrentDocumentKind, kKindCreditCash);
                 // The made document's number replaces the caption, so the caption has to be
                 // rebuilt from the reversed document when the number is withdrawn.
                 EXPECT_EQ(f.SuptoInvBtn->Caption, c.number_text);
                 EXPECT_EQ(offered(f), (std::set<std::string>{"FiscBtn", "SuptoInvBtn"}));
                 headless::click(*f.SuptoInvBtn);
                 EXPECT_EQ(f.SuptoInvBtn->Caption, c.caption);
                 EXPECT_EQ(offered(f), (std::set<std::string>{"SuptoInvBtn"}));
                 headless::press_key(f, ui::VK_ESCAPE);
               }});
  }
}

TEST_F(SaveDialogTest, TheOtherButtonsAnswerTheirActions) {
  struct Case {
    const char* what;
    std::string type;
    std::function<void()> setup;
    // Finds the button once the form exists, since the table is built before the dialog is opened.
    std::function<ui::Button*(TSaveSellDlg&)> button;
    int32_t action;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"device invoice, cash", "0", [] { named_client(); }, [](TSaveSellDlg& f) { return f.InvoBtn; },
       kActionDeviceInvoice, kKindDeviceInvoiceCash},
      {"device invoice, card", "0",
       [] {
         named_client();
         CurrentDocument.PaymentKindName = "КАРТА"_cp;
       },
       [](TSaveSellDlg& f) { return f.InvoBtn; }, kActionDeviceInvoice, kKindDeviceInvoiceCard},
      {"device invoice, VISA", "0",
       [] {
         named_client();
         CurrentDocument.PaymentKindName = "VISA";
       },
       [](TSaveSellDlg& f) { return f.InvoBtn; }, kActionDeviceInvoice, kKindDeviceInvoiceCard},
      {"storno of a device invoice", "6",
       [] {
         named_client();
         CurrentDocument.OrigInvoiceText = "0000000012";
       },
       [](TSaveSellDlg& f) { return f.InvoBtn; }, kActionDeviceInvoice, kKindCreditDeviceInvoice},
      {"service receipt", "3", [] {}, [](TSaveSellDlg& f) { return f.NnFiscBtn; }, kActionServiceReceipt,
       kKindInvoiceCash},
      {"service cash movement", "4",
       [] {
         named_client("СЛУЖЕБЕН ВНОС"_cp);
         CurrentDocument.ServiceKind = 3;
         // A negative total must be accepted too: the checks of the amount paid that a sale goes
         // through do not stop a service movement.
         CurrentDocument.Total = -20;
       },
       [](TSaveSellDlg& f) { return f.ServMonBtn; }, kActionServiceCash, kKindInvoiceCash},
      {"duplicate of the last receipt", "0", [] {}, [](TSaveSellDlg& f) { return f.DoubleBtn; }, kActionDuplicate,
       kKindInvoiceCash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    c.setup();
    // Click() is called on the button itself, so the case of the duplicate can run although that
    // button is hidden in the dialog.
    const int32_t action = run_dialog(c.type, {[&](TSaveSellDlg& f) { c.button(f)->Click(); }});
    EXPECT_EQ(action, c.action);
    // A device invoice sets its own kind by how it is paid, with VISA treated as a card. The
    // buttons that make no invoice leave the default kind of a cash sale.
    EXPECT_EQ(CurrentDocumentKind, c.kind);
  }
}

TEST_F(SaveDialogTest, ChoosesTheDocumentKind) {
  struct Case {
    const char* what;
    std::string type;
    char code;
    std::function<void()> setup;
    std::string kind;
  };
  // The cases go through the order in which the rules override each other. The code gives the base
  // kind, the receipt flag moves it to the matching receipt kind, type "7" ignores the code, a
  // credit note depends on what it reverses, and ending mode 3 wins even over a card.
  const std::vector<Case> cases = {
      {"no code", "0", 0, [] {}, kKindInvoiceCash},
      {"cash", "0", 'P', [] {}, kKindInvoiceCash},
      {"card", "0", 'D', [] {}, kKindInvoiceCard},
      {"VISA", "0", 'i', [] {}, kKindInvoiceCard},
      {"the last further card kind", "0", 's', [] {}, kKindInvoiceCard},
      {"combined", "0", 'X', [] {}, kKindInvoiceCard},
      {"bank", "0", 'N', [] {}, kKindInvoiceBank},
      {"cheque keeps no kind", "0", 'C', [] {}, ""},
      {"receipt, card", "0", 'D', [] { ReceiptDocumentFlag = 1; }, kKindReceiptCard},
      {"receipt, MASTERCARD", "0", 'j', [] { ReceiptDocumentFlag = 1; }, kKindReceiptCard},
      {"receipt, bank", "0", 'N', [] { ReceiptDocumentFlag = 1; }, kKindReceiptBank},
      {"after an earlier receipt", "7", 'N', [] {}, kKindInvoiceOldReceipts},
      {"receipt after an earlier receipt", "7", 'N', [] { ReceiptDocumentFlag = 1; }, kKindReceiptOldReceipts},
      {"storno receipt", "6", 'P', [] {}, ""},
      {"credit note, cash", "6", 'P', [] { CurrentDocument.InvoiceNumberText = "к.0000000003"_cp; }, kKindCreditCash},
      {"credit note, VISA", "6", 'i', [] { CurrentDocument.InvoiceNumberText = "к.0000000003"_cp; },
       kKindCreditCash},
      {"credit note, bank", "6", 'N', [] { StornoSourceKey = "Ф.0000000002"_cp; }, kKindCreditBank},
      {"credit note of an invoice of earlier receipts", "6", 'P',
       [] {
         StornoSourceKey = "Ф.0000000002"_cp;
         CreditSourceKind = kKindInvoiceOldReceipts;
       },
       kKindCreditOldReceipts},
      {"storno of a device invoice", "6", 'P', [] { CurrentDocument.OrigInvoiceText = "0000000012"; },
       kKindCreditDeviceInvoice},
      {"a sale with a device invoice number", "0", 'P', [] { CurrentDocument.OrigInvoiceText = "0000000012"; }, ""},
      {"order ending in a device invoice", "0", 'D', [] { OrderHeader.EndingMode = 3; }, kKindDeviceInvoiceCash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    new_case();
    // new_case() does not touch this flag, and a receipt case before may have set it to 1, which
    // would turn the next case's invoice into a receipt.
    ReceiptDocumentFlag = 0;
    DialogDocType = c.type;
    CurrentClient.PaymentCode = c.code;
    c.setup();
    // A value no rule produces, so that a kind left untouched can be told from one that was
    // emptied. The cheque must leave it, while a storno receipt without an invoice must replace it
    // with "".
    CurrentDocumentKind = "kept";
    ChooseDefaultDocumentKind();
    EXPECT_EQ(CurrentDocumentKind, c.code == 'C' ? "kept" : c.kind);
  }
}

TEST_F(SaveDialogTest, NumbersAndNamesTheDocument) {
  CurrentDocument.DocNumber = 42;
  CurrentClient.PaymentCode = 'P';
  SuptoNumber = 9;
  // Cash takes the document's own number with 7 digits, 42 as "0000042". Code 'N' switches to the
  // other counter with an "S" in front, and its value 9 is used as it stands, without adding one.
  EXPECT_EQ(UpdateDocumentNumberText(), "0000042");
  CurrentClient.PaymentCode = 'N';
  EXPECT_EQ(UpdateDocumentNumberText(), "S0000009");
  // The text is returned and also stored in the global that the A4 step reads for the sale number.
  EXPECT_EQ(DocumentNumberText, "S0000009");

  // The last two pairs check the lookup's limits: a kind that is not in the list and an empty one
  // both give an empty name instead of an error.
  for (const auto& [kind, short_name] : std::vector<std::pair<std::string, std::string>>{
           {kKindInvoiceOldReceipts, "04 ф. стар бон"_cp},
           {kKindCreditDeviceInvoice, "15 кр.изв. ФУ брой"_cp},
           {"12 няма такъв"_cp, ""},
           {"", ""}}) {
    CurrentDocumentKind = kind;
    EXPECT_EQ(DocumentKindShortName(), short_name);
  }
}

TEST_F(SaveDialogTest, ABasketWithANegativeLineIsNotSellable) {
  set_line(1, "000004", "ХЛЯБ"_cp, "1", "1.35");
  set_line(2, "000005", "СИРЕНЕ"_cp, "1", "10.00");
  // The values are texts padded with blanks on the left, as the basket's cells hold them, so the
  // check has to read a number through the padding.
  basket.SetCell(mainwindow::kBasketValue, 1, "   1.35");
  basket.SetCell(mainwindow::kBasketValue, 2, "  10.00");
  EXPECT_TRUE(DocumentLinesSellable(basket));
  // One negative line is enough to refuse the basket, whatever the other lines hold.
  basket.SetCell(mainwindow::kBasketValue, 2, " -10.00");
  EXPECT_FALSE(DocumentLinesSellable(basket));
  // Rows past the document's lines are not looked at.
  CurrentDocument.LineCount = 1;
  EXPECT_TRUE(DocumentLinesSellable(basket));
}

}  // namespace
}  // namespace orvel::documents
