// Finishing a sale on the whole program with the receipt emulator: Enter on
// the empty input line, the save dialog by its buttons, the emulated tape in
// the report viewer whose "Печат" decides, and what reaches the period
// registers, the counters and the screen; the service receipt, cash in and
// out, the saved-only document, the annulment, and the refusals of documents
// that may not become a receipt.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/event_log.h"
#include "data/schema.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/receipt_sequence.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "documents/save_dialog_rules.h"
#include "mainwindow/basket.h"
#include "mainwindow/labels.h"
#include "mainwindow/dialogs/combined_payment_form.h"
#include "mainwindow/startup.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;

// (letter, amount) of each payment row.
std::vector<std::pair<std::string, std::string>> payments() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : month_rows(data::payments_register::kKind))
    out.emplace_back(row[data::payments_register::kPaymentKind - 1], row[data::payments_register::kDue - 1]);
  return out;
}

class FinishDocumentTest : public SaleScreenTest {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    // The cashier is the device's operator 1: the emulated tape is shown.
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
  }

  // The save dialog answered by act, then the tape: "Печат" or "Отказ".
  static void expect_dialog_and_tape(std::function<void(TSaveSellDlg&)> act, bool print = true) {
    headless::expect_form("TSaveSellDlg", [act, print](ui::Form& form) {
      act(dynamic_cast<TSaveSellDlg&>(form));
      expect_tape(print);
    });
  }
  // The document's own tape, never an empty one.
  static void expect_tape(bool print) {
    headless::expect_form("TtilkwReportFrm", [print](ui::Form& form) {
      auto& viewer = dynamic_cast<TtilkwReportFrm&>(form);
      EXPECT_EQ(viewer.Caption, "Бон - емулация"_cp);
      EXPECT_GT(viewer.rBox->Items.Count(), 0);
      headless::click(print ? *viewer.PrintBtn : *viewer.CancelBtn);
    });
  }
  static void expect_no_document_state() { EXPECT_FALSE(platform::file_exists(documents::kPrinterStateFile)); }
};

// A sale by every payment: the tape is printed, registers 1, 2 and 3 get the
// document's rows once, the number moves on and the screen is empty.
TEST_F(FinishDocumentTest, ASaleIsCommittedOnceByItsPayment) {
  struct Case {
    const char* what;
    std::function<void(TSaveSellDlg&)> pay;
    std::vector<std::pair<std::string, std::string>> rows;  // register 2
  };
  const std::vector<Case> cases = {
      {"cash with change",
       [](TSaveSellDlg& f) {
         f.PEdit->user_changed_text("20");
         EXPECT_EQ(f.RestLabel->Caption, "Ресто: 16.16лв."_cp);
         headless::click(*f.FiscBtn);
       },
       {{"P", "3.84"}}},
      {"card",
       [](TSaveSellDlg& f) {
         choose_payment(f, "КАРТА"_cp);
         headless::click(*f.FiscBtn);
       },
       {{"D", "3.84"}}},
      {"combined parts",
       [](TSaveSellDlg& f) { pay_in_parts(f, "БРОЙ:3.00 КАРТА:0.84"_cp); },
       {{"P", "3.00"}, {"D", "0.84"}}},
  };
  int32_t committed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter("4");
    enter("12");
    const std::string unp = CurrentDocument.UNP;
    const int32_t before = device::DocNumber;
    expect_dialog_and_tape(c.pay);
    finish();
    ++committed;
    const auto sales = month_rows(data::sales_register::kKind);
    ASSERT_EQ(sales.size(), static_cast<size_t>(committed));
    EXPECT_EQ(sales.back()[data::sales_register::kUnp - 1], unp);
    EXPECT_EQ(sales.back()[data::sales_register::kDue - 1], "3.84");
    auto paid = payments();
    paid.erase(paid.begin(), paid.end() - static_cast<std::ptrdiff_t>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(paid[i].first, c.rows[i].first);
      EXPECT_DOUBLE_EQ(data::NumberOrZero(paid[i].second), data::NumberOrZero(c.rows[i].second));
    }
    EXPECT_EQ(month_rows(data::items_register::kKind).size(), static_cast<size_t>(2 * committed));
    EXPECT_EQ(device::DocNumber, before + 1);
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    EXPECT_TRUE(work_rows(data::items_register::kKind).empty());
    EXPECT_EQ(CurrentDocument.DocType, "0");
    EXPECT_EQ(Form1->DocLabel->Caption.substr(0, 8), "последен"_cp);
    expect_no_document_state();
  }
}

// The tape closed without "Печат": nothing is registered, and the sale stays
// on the screen for another try.
TEST_F(FinishDocumentTest, ATapeNotPrintedLeavesTheSaleOnTheScreen) {
  enter("4");
  expect_dialog_and_tape([](TSaveSellDlg& f) { headless::click(*f.FiscBtn); }, false);
  finish();
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_EQ(CurrentDocument.LineCount, 1);
  expect_no_document_state();
  expect_dialog_and_tape([](TSaveSellDlg& f) { headless::click(*f.FiscBtn); });
  finish();
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(CurrentDocument.LineCount, 0);
}

// Esc on the tape of each kind of document: the document takes no number, so
// the next one is expected under the same number and takes the counters the
// refused one would have had; only the confirmed one is registered.
TEST_F(FinishDocumentTest, EscOnTheTapeTakesNoNumber) {
  struct Counters {
    int32_t last_doc = 0;
    std::string unp;
    int32_t receipts = 0;
    int32_t fiscal = 0;
    bool operator==(const Counters&) const = default;
  };
  const auto counters = [] {
    return Counters{device::DocNumber, device::UNPNumberText, device::ReceiptCounter, device::FiscalReceiptCounter};
  };
  struct Case {
    const char* what;
    std::function<void()> start;  // the document on the screen
    std::function<void(TSaveSellDlg&)> choose;
    data::RegisterKind kind;  // the register the confirmed document reaches
    int32_t numbered;         // what the confirmed document adds to the last document number
  };
  const std::vector<Case> cases = {
      {"fiscal receipt", [] { enter("4"); }, [](TSaveSellDlg& f) { headless::click(*f.FiscBtn); },
       data::sales_register::kKind, 1},
      {"cash in",
       [] {
         expect_add_p("50");
         type("n");
       },
       [](TSaveSellDlg& f) { headless::click(*f.ServMonBtn); }, data::service_register::kKind, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.start();
    const size_t registered = month_rows(c.kind).size();
    const Counters before = counters();
    std::string expected;
    const auto answer = [&c, &expected](bool print) {
      headless::expect_form("TSaveSellDlg", [&c, &expected, print](ui::Form& form) {
        auto& f = dynamic_cast<TSaveSellDlg&>(form);
        if (expected.empty()) expected = f.HeadLabel->Caption;
        EXPECT_EQ(f.HeadLabel->Caption, expected);
        c.choose(f);
        headless::expect_form("TtilkwReportFrm", [print](ui::Form& viewer) {
          if (print) headless::click(*dynamic_cast<TtilkwReportFrm&>(viewer).PrintBtn);
          else headless::press_key(viewer, ui::VK_ESCAPE);
        });
      });
      finish();
    };
    answer(false);
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(month_rows(c.kind).size(), registered);
    expect_no_document_state();
    answer(true);
    EXPECT_EQ(device::DocNumber, before.last_doc + c.numbered);
    EXPECT_EQ(device::ReceiptCounter, before.receipts + 1);
    EXPECT_EQ(month_rows(c.kind).size(), registered + 1);
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    expect_no_document_state();
  }
}

// An invoice printed by the device: its number and date go to the sale and to
// the invoices register.
TEST_F(FinishDocumentTest, AnInvoiceOfTheDeviceIsRegisteredWithItsNumber) {
  enter("4");
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  data::CurrentClient.Bulstat = "121212121";
  data::CurrentClient.City = "ВАРНА"_cp;
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  expect_dialog_and_tape([](TSaveSellDlg& f) {
    ASSERT_TRUE(f.InvoBtn->Enabled);
    headless::click(*f.InvoBtn);
  });
  finish();
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0][data::sales_register::kInvoiceNumber - 1].size(), 10u);
  const auto invoices = month_rows(data::invoice_register::kKind);
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0][data::invoice_register::kInvoiceNumber - 1],
            sales[0][data::sales_register::kInvoiceNumber - 1]);
  EXPECT_EQ(invoices[0][data::invoice_register::kSaleNumber - 1], sales[0][data::sales_register::kSaleNumber - 1]);
}

// The service receipt (a click on the sum): printed, nothing registered; the
// basket stays as a fiscal receipt still to be issued.
TEST_F(FinishDocumentTest, AServiceReceiptRegistersNothingAndKeepsTheBasket) {
  enter("4");
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    ASSERT_TRUE(f.NnFiscBtn->Showing());
    headless::click(*f.NnFiscBtn);
  });
  expect_tape(true);
  headless::click(*Form1->SumPanel);
  headless::verify_script_done();
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_TRUE(month_rows(data::items_register::kKind).empty());
  EXPECT_EQ(CurrentDocument.LineCount, 1);
  EXPECT_EQ(CurrentDocument.DocType, "1");
  // The header says that the sale is still open after its pre-bill.
  EXPECT_EQ(Form1->DocLabel->Caption.substr(0, 28), "Отворена след служебен бон :"_cp);
  expect_no_document_state();
}

// Cash in and out: labelled by their direction on the sale screen, one row
// of service sums each, with the amount.
TEST_F(FinishDocumentTest, CashInAndOutAreServiceSums) {
  // Typed without cents, the amount is kept with them.
  struct Case {
    const char* amount;
    const char* kept;
    std::string kind, client;
  };
  for (const Case& c : {Case{"50", "50.00", "Служебно въведени :"_cp, "СЛУЖЕБЕН ВНОС"_cp},
                        Case{"-20", "-20.00", "Служебно изведени :"_cp, "СЛУЖЕБЕН ИЗНОС"_cp}}) {
    const char* amount = c.amount;
    const std::string kept = c.kept;
    SCOPED_TRACE(amount);
    expect_add_p(amount);
    type("n");
    ASSERT_EQ(CurrentDocument.DocType, "4");
    EXPECT_EQ(Form1->DocLabel->Caption.substr(0, c.kind.size()), c.kind);
    EXPECT_EQ(Form1->ClientLabel->Caption.substr(Form1->ClientLabel->Caption.find(')') + 2), c.client);
    expect_dialog_and_tape([](TSaveSellDlg& f) {
      ASSERT_TRUE(f.ServMonBtn->Showing());
      headless::click(*f.ServMonBtn);
    });
    finish();
    const auto sums = month_rows(data::service_register::kKind);
    ASSERT_FALSE(sums.empty());
    EXPECT_EQ(sums.back()[data::service_register::kAmount - 1], kept);
    EXPECT_EQ(sums.back()[data::service_register::kOperator - 1], "0007");
    EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    expect_no_document_state();
  }
  EXPECT_EQ(month_rows(data::service_register::kKind).size(), 2u);
}

// A document only saved (an A4 invoice on credit): registered as a sale under
// a new УНП and the program's "S" number, with no receipt.
TEST_F(FinishDocumentTest, ASavedOnlyDocumentIsRegisteredWithoutAReceipt) {
  documents::ProduceA4PageHook = [](const documents::A4Input&) { return std::string(); };
  enter("4");
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  const std::string unp_before = device::UNPNumberText;
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    choose_payment(f, "КРЕДИТ"_cp);
    headless::expect_form("TAddPFrm", [](ui::Form& input) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
    });
    headless::click(*f.SuptoInvBtn);
    ASSERT_TRUE(f.SaveOnlyBtn->Enabled);
    // Nothing went to the emulator: no tape viewer, empty or left from before.
    headless::click(*f.SaveOnlyBtn);
  });
  finish();
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0][data::sales_register::kUnp - 1].substr(sales[0][data::sales_register::kUnp - 1].size() - 7),
            documents::UNPSequenceAfter(unp_before));
  EXPECT_EQ(sales[0][data::sales_register::kSaleNumber - 1].substr(0, 1), "S");
  EXPECT_EQ(payments(), (std::vector<std::pair<std::string, std::string>>{{"N", "1.35"}}));
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  expect_no_document_state();
}

// The annulment of an open sale: no dialog, the receipt opened and
// cancelled, its lines in register 5 and the event "8".
TEST_F(FinishDocumentTest, AnAnnulledSaleGoesToTheAnnulledLines) {
  enter("4");
  enter("12");
  const std::string unp = CurrentDocument.UNP;
  expect_tape(true);
  Form1->AnulBtn->Click();  // the bar has it off with the emulator: its action
  headless::verify_script_done();
  const auto annulled = month_rows(data::annulled_register::kKind);
  ASSERT_EQ(annulled.size(), 2u);
  EXPECT_EQ(annulled[0][data::annulled_register::kCode - 1], "000004");
  EXPECT_EQ(annulled[1][data::annulled_register::kCode - 1], "000012");
  EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
  EXPECT_TRUE(month_rows(data::items_register::kKind).empty());
  const auto log = month_rows(data::event_register::kKind);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back()[data::event_register::kEvent - 1], data::kEventAnnulledReceipt);
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  expect_no_document_state();
}

// Documents that may not become a receipt are refused before the device is
// used, with their message in an interactive run and only as the result
// otherwise.
TEST_F(FinishDocumentTest, DocumentsThatMayNotBeReceiptsAreRefusedBeforeTheDevice) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a line of negative value", [] { Form1->FGrid->SetCell(mainwindow::kBasketValue, 1, "  -1.35"); },
       documents::kNegativeLineRefusal},
      {"a storno without its receipt",
       [] {
         CurrentDocument.DocType = "6";
         CurrentDocument.StornoDocNumber = 0;
       },
       documents::kStornoSourceRefusal},
  };
  for (const Case& c : cases) {
    for (const bool interactive : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (interactive ? " interactive" : " unattended"));
      reset();
      enter("4");
      c.prepare();
      mainwindow::InteractiveMode = interactive ? 1 : 0;
      const int32_t last = device::DocNumber;
      if (interactive) headless::expect_message(c.refusal);
      // The annulment and the unattended run take no dialog.
      documents::UAPFlag = 1;
      mainwindow::Documents.FinishDocumentHook(c.refusal == documents::kNegativeLineRefusal);
      headless::verify_script_done();
      EXPECT_EQ(documents::LastRefusalText, c.refusal);
      EXPECT_EQ(device::DocNumber, last);  // no receipt was opened
      EXPECT_TRUE(month_rows(data::sales_register::kKind).empty());
      EXPECT_TRUE(month_rows(data::annulled_register::kKind).empty());
      expect_no_document_state();
      documents::UAPFlag = 0;
      mainwindow::InteractiveMode = 1;
    }
  }
}

}  // namespace
}  // namespace orvel::testing
