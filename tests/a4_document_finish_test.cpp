// The A4 invoice and the A4 receipt finished on the whole program with the
// receipt emulator: the page made in the save dialog, then a fiscal receipt or
// the document only saved, and what reaches the period registers (sales,
// payments, invoices) and the document counters.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dates.h"
#include "data/strings.h"
#include "data/schema.h"
#include "documents/a4_document.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/report_viewer.h"
#include "device/emulator.h"
#include "documents/save_dialog.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;
using Row = std::vector<std::string>;

class FinishA4Test : public SaleScreenTest {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    // The clock stands still, so a receipt opened and closed across a second's
    // turn does not show two times where the rows hold one.
    now_ = platform::GetLocalTime();
    platform::set_fixed_clock(&now_);
    reset();
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
    documents::ProduceA4PageHook = [this](const documents::A4Input& input) {
      pages.push_back(input);
      return std::string();
    };
  }
  void TearDown() override {
    platform::set_fixed_clock(nullptr);
    SaleScreenTest::TearDown();
  }
  // The sale's client: the firm of code 58.
  static void firm_client() {
    data::CurrentClient.Name = "ФИРМА ООД"_cp;
    CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
    CurrentDocument.ClientCode = "58";
  }
  // The recipient the A4 step asks for, taken as proposed.
  static void accept_recipient() {
    headless::expect_form("TAddPFrm", [](ui::Form& input) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
    });
  }
  platform::SYSTEMTIME now_{};
  std::vector<documents::A4Input> pages;
};

// An A4 invoice or receipt for a named client, finished by the fiscal
// receipt or only saved: committed under its A4 number and kind, register 601
// gets its row, and the counters follow each document.
TEST_F(FinishA4Test, AnA4DocumentIsCommittedWithItsNumberAndKind) {
  struct Case {
    const char* what;
    bool credit;   // paid by bank ("КРЕДИТ") and only saved; else cash and the receipt
    bool receipt;  // the A4 receipt, else the invoice
    std::string a4_number, kind, sale_number, counters;
  };
  const std::vector<Case> cases = {
      {"invoice, cash, with the receipt", false, false, "ф.0000000001"_cp, "01 ф. брой"_cp, "0000042",
       "00000000 S0000000 F0000000001 R0000000"},
      {"receipt, bank, saved only", true, true, "р.0000001"_cp, "09 р. банка"_cp, "S0000001",
       "00000000 S0000001 F0000000001 R0000001"},
      {"invoice, bank, saved only", true, false, "ф.0000000002"_cp, "03 ф. банка"_cp, "S0000002",
       "00000000 S0000002 F0000000002 R0000001"},
      {"receipt, cash, with the receipt", false, true, "р.0000002"_cp, "07 р. брой"_cp, "0000043",
       "00000000 S0000002 F0000000002 R0000002"},
  };
  const std::string today = data::NthWord(data::TodayStr(), 1);
  std::size_t committed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter("4");
    enter("12");
    firm_client();
    headless::expect_form("TSaveSellDlg", [&c](ui::Form& form) {
      auto& f = dynamic_cast<TSaveSellDlg&>(form);
      if (c.credit) choose_payment(f, "КРЕДИТ"_cp);
      accept_recipient();
      headless::click(c.receipt ? *f.SuptoRazpBtn : *f.SuptoInvBtn);
      EXPECT_EQ(CurrentDocument.InvoiceNumberText, c.a4_number);
      // Only the receipt has a tape; a saved-only document shows none.
      if (!c.credit)
        headless::expect_form("TtilkwReportFrm", [](ui::Form& tape) {
          headless::click(*dynamic_cast<TtilkwReportFrm&>(tape).PrintBtn);
        });
      headless::click(c.credit ? *f.SaveOnlyBtn : *f.FiscBtn);
    });
    press(ui::VK_RETURN);
    headless::verify_script_done();
    ASSERT_EQ(pages.size(), ++committed);
    EXPECT_EQ(pages.back().Receipt, c.receipt);

    const auto sales = month_rows(data::sales_register::kKind);
    const auto paid = month_rows(data::payments_register::kKind);
    const auto invoices = month_rows(data::invoice_register::kKind);
    ASSERT_EQ(sales.size(), committed);
    ASSERT_EQ(paid.size(), committed);
    ASSERT_EQ(invoices.size(), committed);
    const std::string unp = sales.back()[data::sales_register::kUnp - 1];
    EXPECT_EQ(unp, "00000000-0007-" + data::IntToStrZeroPad(123 + static_cast<int64_t>(committed), 7));
    const std::string time = sales.back()[data::sales_register::kOpenTime - 1];
    EXPECT_EQ(time.size(), 8u);
    const std::string closed = c.credit ? "" : today;
    const std::string closed_time = c.credit ? "" : time;
    const std::string letter = c.credit ? "N" : "P";
    // A receipt's number stays out of the sales register.
    const std::string invoice = c.receipt ? "" : c.a4_number;
    const std::string invoice_date = c.receipt ? "" : today;
    EXPECT_EQ(sales.back(), (Row{unp, c.sale_number, "0001 офис"_cp, today, time, "0001", "0001", "3.2", "0", "0.64",
                                 "3.84", invoice, invoice_date, closed, closed_time, "58", "ФИРМА ООД"_cp, ""}));
    EXPECT_EQ(paid.back(), (Row{unp, c.sale_number, today, closed, "3.84", closed, "0001", "3.2", "0.64", letter,
                                c.credit ? "" : "00000000"}));
    EXPECT_EQ(invoices.back(), (Row{c.a4_number, today, c.sale_number, unp, "3.84", letter, "58", "ФИРМА ООД"_cp, "",
                                    c.kind}));
    std::string counters;
    data::VDiskGetCell(data::document_counters::kFile, device::DocumentJournalRow,
                       data::document_counters::kDeviceSerial, counters);
    EXPECT_EQ(counters, c.counters);
    // The next document starts without this one's A4 values.
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
    EXPECT_EQ(documents::InvoiceRefText, "");
    EXPECT_EQ(documents::DocSaleNumberText, "");
  }
}

// The page made for a sale of 2.49 at 20 % (2.075 + 0.415, which rounded
// each on its own add up to 2.50) shows the base and the VAT that the
// payments register holds, and they add up to the sum to pay.
TEST_F(FinishA4Test, ThePagesVatIsThePaymentsRegisters) {
  platform::set_shell_open_handler([](const std::string&) { return true; });
  documents::ProduceA4PageHook = nullptr;
  enter("12");
  firm_client();
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    accept_recipient();
    headless::click(*f.SuptoInvBtn);
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  platform::set_shell_open_handler({});
  const documents::A4DocumentRec& page = documents::A4DocumentData;
  EXPECT_EQ(page.SumToPay, "2.49");
  EXPECT_EQ(page.TaxBase, "2.08");
  EXPECT_EQ(page.VatSum, "0.41");
  const auto paid = month_rows(data::payments_register::kKind);
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(data::NumberOrZero(paid[0][data::payments_register::kPaidNet - 1]), data::NumberOrZero(page.TaxBase));
  EXPECT_EQ(data::NumberOrZero(paid[0][data::payments_register::kVat - 1]), data::NumberOrZero(page.VatSum));
}

// An A4 invoice paid with a further card kind (VISA, code "i") is a card
// invoice: the invoice register gets its kind, and its number can be
// withdrawn in the dialog as any other's.
TEST_F(FinishA4Test, AnA4InvoicePaidWithAFurtherCardKindIsACardInvoice) {
  std::string visa;
  ASSERT_TRUE(data::VDiskGetCell(data::payment_kinds::kFile, 4, data::payment_kinds::kName, visa));
  ASSERT_EQ(data::TrimStr(visa), "VISA");
  ASSERT_TRUE(data::VDiskSetCell(data::payment_kinds::kFile, 4, data::payment_kinds::kActive, "1"));
  enter("4");
  enter("12");
  firm_client();
  headless::expect_form("TSaveSellDlg", [&](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    choose_payment(f, "VISA");
    accept_recipient();
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000001"_cp);
    EXPECT_EQ(documents::CurrentDocumentKind, documents::kKindInvoiceCard);
    // Pressed again, the number is withdrawn; then made again.
    ASSERT_TRUE(f.SuptoInvBtn->Visible && f.SuptoInvBtn->Enabled);
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
    accept_recipient();
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000001"_cp);
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  const auto invoices = month_rows(data::invoice_register::kKind);
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0][data::invoice_register::kInvoiceNumber - 1], "ф.0000000001"_cp);
  EXPECT_EQ(invoices[0][data::invoice_register::kPaymentKind - 1], "i");
  EXPECT_EQ(invoices[0][data::invoice_register::kDocumentKind - 1], "02 ф. бкс"_cp);
}

}  // namespace
}  // namespace orvel::testing
