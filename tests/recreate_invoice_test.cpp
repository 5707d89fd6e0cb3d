// Re-creating an A4 invoice on the whole program: with a sale open in the
// basket, the cashier opens the invoice report from the report menu, chooses
// an invoice and presses "Печат"; the invoice's page is made from the
// registers, and the open sale (its lines, document, client, working tables
// and A4 values) is exactly as it was.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "admin/operator_report_menu.h"
#include "admin/operator_reports.h"
#include "admin/recreate_invoice.h"
#include "data/registers.h"
#include "data/schema.h"
#include "documents/a4_document.h"
#include "documents/document_state.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "support/sale_screen_fixture.h"
#include "support/register_month.h"

namespace orvel::testing {
namespace {

using admin::TMenuSellDlg;
using documents::TtilkwReportFrm;

// Seeds one receipt and its invoice into the registers, opens a different sale over them, and
// drives the report forms by a script queued before the menu is shown. The page producer is
// replaced by a lambda that keeps its input, so the test can inspect the invoice's values
// directly. The open sale is turned into text before and after the run, and the two texts must be
// equal.
const std::string kDate = "20.03.2024";
// Ties the seeded rows together: it is the first cell of the rows of kinds 1, 2 and 3 and the
// fourth of the 601 row. Its last part, 0000090, also stands in a cell of its own.
const std::string kUnp = "DT000001-0007-0000090";

class RecreateInvoiceProgramTest : public SaleScreenTest {
 protected:
  void SetUp() override {
    SaleScreenTest::SetUp();
    now_.wYear = 2024;
    now_.wMonth = 3;
    now_.wDay = 20;
    now_.wHour = 10;
    platform::set_fixed_clock(&now_);
    reset();
    admin::InstallAdminHooks();
    CurrentDocument.DeviceOperatorCode = 1;
    CurrentDocument.DevicePassword = "0000";
    platform::set_shell_open_handler([](const std::string&) { return true; });
    // The lambda holds this fixture's address, so TearDown must put the real producer back before
    // the fixture is destroyed.
    admin::ProduceRecreatedDocument = [this](const documents::A4Input& input) {
      pages_.push_back(input);
      return std::string();
    };
    // An invoice of a receipt of the day: two of 000005 at 10.00.
    add_row(3, {kUnp, "0000090", "000005", "СИРЕНЕ"_cp, "2", "8.33333", "", "20", "3.33", "20.00", ""});
    // The amounts agree across the rows: 2 times 8.33333 rounds to 16.67, and 16.67 plus 3.33
    // gives 20.
    add_row(2, {kUnp, "0000090", kDate, kDate, "20", kDate, "0001", "16.67", "3.33", "P", "DT000001"});
    add_row(1, {kUnp, "0000090", "0001 ОБЕКТ"_cp, kDate, "09:00:00", "0001", "0001", "16.67", "0", "3.33", "20", "",
                "", kDate, "09:00:00", "", "", ""});
    // The first cell is the word by which the test finds the invoice in the report's list; the
    // client name here must reach the page.
    add_row(601, {"ф.0000000031"_cp, kDate, "0000090", kUnp, "20", "P", "", "КЛИЕНТ"_cp, "", ""});
  }
  void TearDown() override {
    admin::ProduceRecreatedDocument = documents::ProduceA4Document;
    platform::set_shell_open_handler(nullptr);
    platform::set_fixed_clock(nullptr);
    SaleScreenTest::TearDown();
  }

  // The period 2403 matches the fixed clock's March 2024. A failed assertion returns from this
  // helper only, so SetUp goes on with the next row.
  static void add_row(data::RegisterKind kind, const std::vector<std::string>& cells) {
    ASSERT_TRUE(append_register_row(kind, "2403", cells));
  }

  // Everything of the open sale that the cashier or its save dialog works on.
  static std::string open_sale() {
    std::ostringstream os;
    const data::DocumentRec& d = CurrentDocument;
    os << d.LineCount << "|" << d.Total << "|" << d.DocType << "|" << d.UNP << "|" << d.DocNumber << "|"
       << d.ClientCode << "|" << d.ClientRef << "|" << d.PaymentKindName << "|" << d.PaymentParts << "|"
       << d.InvoiceNumberText << "|" << d.InvoiceDateText << "|" << d.OrigInvoiceText << "|" << d.DocDate << "|"
       << d.CloseDate << "|" << d.DiscountTotal << "\n";
    const data::ClientRec& c = data::CurrentClient;
    os << c.Code << "|" << c.Name << "|" << static_cast<int>(c.PaymentCode) << "|" << c.ClientRef << "\n";
    for (const Line& l : lines()) os << l << "\n";
    // A bar ends every cell, empty ones too, so a value that moves to another column changes the
    // text: "a" then empty gives a||, the reverse gives |a|.
    const auto put_rows = [&os](const std::vector<std::vector<std::string>>& rows) {
      for (const auto& row : rows) {
        for (const std::string& cell : row) os << cell << "|";
        os << "\n";
      }
    };
    for (data::RegisterKind kind : {1, 2, 3}) put_rows(work_rows(kind));
    // The invoice sample, from which an invoice's rows are made.
    const std::string sample = data::RegisterSampleFile(601);
    // Presence is written apart from the rows, so that a missing file and an empty table do not
    // look alike.
    os << data::DataFilePresent(sample) << "\n";
    put_rows(disk_table_rows(sample, 0));
    os << documents::InvoiceDocNumber << "|" << documents::DocReceiptNumber << "|" << documents::DocSaleNumberText
       << "|" << documents::InvoiceRefText << "|" << static_cast<int>(documents::RecreatedDocumentFlag) << "|"
       << static_cast<int>(documents::StampFlag) << "|" << static_cast<int>(documents::ReceiptDocumentFlag) << "|"
       << documents::StornoSourceKey << "|" << documents::StornoSourceDate << "|" << documents::StornoSourceNumber
       << "|" << documents::StornoSourceUNP << "\n";
    return os.str();
  }

  platform::SYSTEMTIME now_{};
  std::vector<documents::A4Input> pages_;
};

TEST_F(RecreateInvoiceProgramTest, TheInvoiceIsMadeAgainAndTheOpenSaleStaysAsItWas) {
  enter("4");
  enter("2*12");
  ASSERT_EQ(CurrentDocument.LineCount, 2);
  // These values differ from the invoice's, so overwriting them shows in the comparison:
  // 19.03.2024 here against 20.03.2024 in the seeded rows.
  documents::InvoiceDocNumber = 5;
  documents::StampFlag = 1;
  documents::InvoiceRefText = "19.03.2024";
  const std::string before = open_sale();
  // With no working rows, the comparison would prove nothing about that table.
  ASSERT_FALSE(work_rows(3).empty());

  // Forms are expected in the order they open: the menu, the report, then the menu again, which
  // the last step cancels.
  headless::expect_form("TMenuSellDlg", [](ui::Form& form) {
    headless::click(*dynamic_cast<TMenuSellDlg&>(form).FReportInv);
  });
  headless::expect_form("TtilkwReportFrm", [](ui::Form& form) {
    auto& f = dynamic_cast<TtilkwReportFrm&>(form);
    const std::vector<std::string> items = f.rBox->Items.items();
    int chosen = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (data::NthWord(items[i], 1) == "ф.0000000031"_cp) chosen = static_cast<int>(i);
    ASSERT_GE(chosen, 0);
    f.rBox->ItemIndex = chosen;
    // The index is set from code, so the click handler is called explicitly before the print
    // button is checked.
    f.rBoxClick();
    ASSERT_TRUE(f.PrintBtn->Enabled);
    headless::click(*f.PrintBtn);
  });
  headless::expect_form("TMenuSellDlg", [](ui::Form& form) {
    headless::click(*dynamic_cast<TMenuSellDlg&>(form).CancelBtn);
  });
  admin::ShowRegisterReportMenu();
  headless::verify_script_done();

  // Both sizes are asserted first, because indexing an empty vector is undefined.
  ASSERT_EQ(pages_.size(), 1u);
  ASSERT_EQ(pages_[0].Goods.size(), 1u);
  EXPECT_EQ(pages_[0].Goods[0].Code, "000005");
  EXPECT_EQ(pages_[0].Goods[0].Value, "20.00");
  EXPECT_EQ(pages_[0].Document.UNP, kUnp);
  EXPECT_EQ(pages_[0].Client.Name, "КЛИЕНТ"_cp);
  EXPECT_EQ(open_sale(), before);
  EXPECT_EQ(data::LastErrorCode, 0);
}

}  // namespace
}  // namespace orvel::testing
