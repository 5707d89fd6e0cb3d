// The credit note on the whole program with the receipt emulator: an A4
// invoice (or A4 receipt) made for a client through the save dialog, the
// invoice chosen from the invoices' list (CREDITNOTE) and loaded as a
// credit-note document, the credit note made as an A4 page through
// "Кредитно А4" ("Сторно А4" for a receipt) and committed once to the storno
// items and the invoices register, with the counters after it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "data/dates.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "device/emulator.h"
#include "documents/a4_document.h"
#include "documents/a4_files.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "mainwindow/hooks.h"
#include "platform/shell.h"
#include "support/admin_sale_fixture.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"
#include "support/table_builder.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;
using Row = std::vector<std::string>;

class CreditNoteTest : public AdminSaleScreenTest {
 protected:
  void SetUp() override {
    AdminSaleScreenTest::SetUp();
    // The desktop has no program for the page (as in CI): the opening fails
    // and the document goes on.
    platform::set_shell_open_handler([this](const std::string& target) {
      opened.push_back(target);
      return false;
    });
    ASSERT_NO_FATAL_FAILURE(add_firm_client());
  }
  void TearDown() override {
    platform::set_shell_open_handler({});
    AdminSaleScreenTest::TearDown();
  }

  // The recipient question of the A4 step answered with what it proposes.
  static void expect_recipient(const std::string& caption) {
    headless::expect_form(caption, [](ui::Form& form) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(form).OkBtn);
    });
  }
  static std::string page() {
    std::string text;
    platform::read_whole_file(documents::A4FileName(documents::kInvoiceHtmlFile), text);
    return text;
  }
  static std::string counters() {
    std::string text;
    data::VDiskGetCell(data::document_counters::kFile, device::DocumentJournalRow,
                       data::document_counters::kDeviceSerial, text);
    return text;
  }
  // A4 document of two lines for the client, made through the save dialog
  // and finished: paid in cash with the fiscal receipt, or by bank and only
  // saved. Its register-601 row.
  static Row make_a4(bool bank, bool receipt) {
    enter("4");
    enter("2*12");
    take_firm_client();
    headless::expect_form("TSaveSellDlg", [=](ui::Form& form) {
      auto& f = dynamic_cast<TSaveSellDlg&>(form);
      if (bank) choose_payment(f, "КРЕДИТ"_cp);
      expect_recipient(receipt ? "Получател по разписката"_cp : "Получател по фактурата"_cp);
      headless::click(receipt ? *f.SuptoRazpBtn : *f.SuptoInvBtn);
      if (!bank) expect_tape();  // a saved-only document has no tape to show
      headless::click(bank ? *f.SaveOnlyBtn : *f.FiscBtn);
    });
    press(ui::VK_RETURN);
    headless::verify_script_done();
    const auto invoices = month_rows(data::invoice_register::kKind);
    return invoices.empty() ? Row{} : invoices.back();
  }

  std::vector<std::string> opened;
};

// An A4 invoice, an A4 invoice paid by bank and an A4 receipt, each credited
// by its A4 credit note from the invoices' list: the note takes the next
// number of its counter, its page names the document it reverses, it is
// committed once to the storno items (the cash paid back by the storno
// receipt, or only saved for a bank payment) and to register 601, the sales
// register does not grow, and the document is then refused as credited.
TEST_F(CreditNoteTest, AnA4DocumentIsCreditedOnceByItsA4CreditNote) {
  struct Case {
    const char* what;
    bool bank, receipt;
    std::string source, note, caption, page_name, letter, kind, counters;
  };
  const std::vector<Case> cases = {
      {"invoice, cash", false, false, "ф.0000000001"_cp, "к.0000000002"_cp, "Кредитно А4"_cp,
       "КРЕДИТНО ИЗВЕСТИЕ"_cp, "P", "11 кр.изв. брой"_cp, "00000000 S0000000 F0000000002 R0000000"},
      {"invoice, bank", true, false, "ф.0000000003"_cp, "к.0000000004"_cp, "Кредитно А4"_cp,
       "КРЕДИТНО ИЗВЕСТИЕ"_cp, "N", "13 кр.изв. банка"_cp, "00000000 S0000002 F0000000004 R0000000"},
      {"receipt, cash", false, true, "р.0000001"_cp, "с.0000002"_cp, "Сторно А4"_cp, "СТОРНО РАЗПИСКА"_cp, "P",
       "11 кр.изв. брой"_cp, "00000000 S0000002 F0000000004 R0000002"},
  };
  const std::string today = data::NthWord(data::TodayStr(), 1);
  std::size_t storno_rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Row source = make_a4(c.bank, c.receipt);
    ASSERT_EQ(source.size(), 10u);
    ASSERT_EQ(source[0], c.source);
    const std::string unp = source[data::invoice_register::kUnp - 1];
    EXPECT_NE(page().find(c.source.substr(2)), std::string::npos);
    const std::size_t sales = month_rows(data::sales_register::kKind).size();

    choose_invoice_to_credit(c.source);
    headless::verify_script_done();
    ASSERT_EQ(CurrentDocument.DocType, "6");
    EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}, {"000012", "2", "2.49", "4.98", ""}}));
    EXPECT_EQ(documents::StornoSourceKey, c.source);
    EXPECT_EQ(documents::StornoSourceUNP, unp);
    EXPECT_EQ(CurrentDocument.ClientCode, "58");
    EXPECT_EQ(data::TrimStr(data::CurrentClient.Name), "ФИРМА ООД"_cp);

    headless::expect_form("TSaveSellDlg", [&](ui::Form& form) {
      auto& f = dynamic_cast<TSaveSellDlg&>(form);
      // Nothing is paid back before the credit note is made.
      EXPECT_EQ(f.SuptoInvBtn->Caption, c.caption);
      EXPECT_TRUE(f.SuptoInvBtn->Visible && f.SuptoInvBtn->Enabled);
      EXPECT_FALSE(f.FiscBtn->Visible);
      EXPECT_FALSE(f.SaveOnlyBtn->Visible);
      expect_recipient(c.receipt ? "Получател по разписката"_cp : "Получател по кредитното известие"_cp);
      headless::click(*f.SuptoInvBtn);
      EXPECT_EQ(CurrentDocument.InvoiceNumberText, c.note) << read_error_text();
      if (c.bank) {
        EXPECT_FALSE(f.FiscBtn->Visible);
        headless::click(*f.SaveOnlyBtn);  // only saved: no tape
      } else {
        EXPECT_TRUE(f.FiscBtn->Visible && f.FiscBtn->Enabled);
        expect_add_p(std::nullopt);  // the storno's reason
        expect_tape();
        headless::click(*f.FiscBtn);
      }
    });
    press(ui::VK_RETURN);
    headless::verify_script_done();
    EXPECT_EQ(CurrentDocument.LineCount, 0);

    // The page of the credit note, left in INVOICEDATA though no program
    // opened it.
    const std::string html = page();
    for (const std::string& text : {c.page_name, c.note.substr(2), c.source, std::string("-6.33")})
      EXPECT_NE(html.find(text), std::string::npos) << text;
    EXPECT_FALSE(opened.empty());

    const auto invoices = month_rows(data::invoice_register::kKind);
    ASSERT_GE(invoices.size(), 2u);
    const Row& note = invoices.back();
    const std::string sale = note[data::invoice_register::kSaleNumber - 1];
    EXPECT_EQ(note, (Row{c.note, today, sale, unp, "-6.33", c.letter, "58", "ФИРМА ООД"_cp, c.source, c.kind}));
    EXPECT_EQ(month_rows(data::sales_register::kKind).size(), sales);  // a credit note is no sale

    namespace st = data::storno_register;
    const auto storno = month_rows(st::kKind);
    ASSERT_EQ(storno.size(), storno_rows + 2);
    const Row& first = storno[storno_rows];
    const Row& second = storno[storno_rows + 1];
    storno_rows = storno.size();
    const std::string sold = first[st::kSaleTime - 1], reversed = first[st::kStornoTime - 1];
    const std::string device = c.bank ? "" : "00000000";  // a document only saved has no device
    EXPECT_EQ(first, (Row{unp, sale, "000004", first[3], "1", "1.125", "", "20", "0.2250", "1.3500", today, sold, today,
                          reversed, device, "0007"}));
    EXPECT_EQ(second, (Row{unp, sale, "000012", second[3], "2", "2.075", "", "20", "0.8300", "4.9800", today, sold,
                           today, reversed, device, "0007"}));
    EXPECT_EQ(counters(), c.counters);

    // Credited: the document is refused.
    headless::expect_message("Този документ - "_cp + source[data::invoice_register::kSaleNumber - 1] +
                             " не може да бъде върнат/сторниран По тази продажба е вече издаден кр.известие - "_cp +
                             c.note);
    choose_invoice_to_credit(c.source);
    headless::verify_script_done();
    // Its sale is listed as reversed by the credit note's storno, and refused.
    Form1->StornoBtn->Click();
    ASSERT_TRUE(Form1->DBox->Visible);
    const std::string source_sale = source[data::invoice_register::kSaleNumber - 1];
    const int item = item_of_sale(source_sale);
    ASSERT_GE(item, 0);
    Form1->DBox->ItemIndex = item;
    headless::expect_message("Този документ - "_cp + source_sale +
                             " не може да бъде върнат/сторниран Вече е сторниран -"_cp + sale);
    press(ui::VK_RETURN);
    headless::verify_script_done();
    EXPECT_NE(CurrentDocument.DocType, "6");
  }
}

}  // namespace
}  // namespace orvel::testing
