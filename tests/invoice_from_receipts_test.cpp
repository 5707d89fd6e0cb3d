// The invoice over earlier receipts on the whole program with the receipt
// emulator: two cash receipts sold and registered, "OPENINVBOX" lists them in
// "Изберете бонове", both are chosen, and the document of type "7" holds
// their lines at the prices they were sold at, the combined payment of the
// two, one invoice row per receipt, and the stock table as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "admin/receipt_select_dialog.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/a4_document.h"
#include "documents/counters.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "mainwindow/hooks.h"
#include "support/admin_sale_fixture.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;

class InvoiceFromReceiptsTest : public AdminSaleScreenTest {
 protected:
  // The receipts of the sale numbers chosen in the dialog, then "Да".
  static void expect_choice(const std::vector<std::string>& sales) {
    headless::expect_form("TSSDlgForm", [sales](ui::Form& form) {
      auto& d = dynamic_cast<admin::TSSDlgForm&>(form);
      EXPECT_EQ(d.Caption, "Изберете бонове"_cp);
      for (const std::string& sale : sales) {
        int item = -1;
        for (int32_t r = 1; r <= data::CurrentTable()->LastRecord; ++r) {
          std::string cell;
          data::CurrentTable()->GetCell(r, 1, cell);
          if (data::TrimStr(cell) == sale) item = r - 1;
        }
        ASSERT_GE(item, 0) << sale;
        d.LBox1->ItemIndex = item;
        d.LBox1->Click();
        EXPECT_EQ(d.Label1->Caption, "Свободен"_cp);
        headless::click(*d.MovBtn1);
      }
      headless::click(*d.OKBtn);
    });
  }

  static std::vector<std::vector<std::string>> sample_rows() {
    std::vector<std::vector<std::string>> rows;
    const std::string name = data::RegisterSampleFile(data::invoice_register::kKind);
    if (!data::VDiskContains(name) || !data::VDiskOpenTable(name)) return rows;
    data::VTableObj& t = *data::CurrentVTable;
    for (int32_t r = 1; r <= t.LastRecord; ++r) {
      std::vector<std::string> row;
      for (int32_t c = data::invoice_register::kSaleNumber; c <= data::invoice_register::kPaymentKind; ++c) {
        std::string cell;
        t.GetCell(r, c, cell);
        row.push_back(data::TrimStr(cell));
      }
      rows.push_back(row);
    }
    data::VDiskPopCurrent();
    return rows;
  }
};

TEST_F(InvoiceFromReceiptsTest, TwoCashReceiptsBecomeOneDocumentOverBoth) {
  const std::string first = sell_for_cash({"4"});
  const std::string second = sell_for_cash({"2*12"});
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 2u);
  std::string stock_before, stock_after;
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, stock_before));

  expect_choice({first, second});
  mainwindow::Admin.OpenInvoiceFromReceiptHook();
  headless::verify_script_done();
  EXPECT_EQ(data::LastErrorCode, 0);

  EXPECT_EQ(CurrentDocument.DocType, "7");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}, {"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_NEAR(CurrentDocument.Total, 6.33, 1e-9);
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:1.35 БРОЙ:4.98"_cp);
  EXPECT_EQ(data::CurrentClient.PaymentCode, 'X');
  EXPECT_EQ(sample_rows(), (std::vector<std::vector<std::string>>{{first, sales[0][0], "1.35", "P"},
                                                                  {second, sales[1][0], "4.98", "P"}}));
  // The lines are in the working registers; the stock table is untouched and
  // no copy of it is left.
  EXPECT_EQ(work_rows(data::items_register::kKind).size(), 2u);
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, stock_after));
  EXPECT_EQ(stock_after, stock_before);
  EXPECT_FALSE(platform::file_exists("STOKI_TEMP.TLK"));
  EXPECT_FALSE(platform::file_exists(mainwindow::kReceiptListTable));
  EXPECT_TRUE(Form1->GridBox->Visible);
}

// The document over two receipts finished as one A4 invoice: one row of
// register 601 per receipt under the invoice's number, nothing more in the
// sales register, the invoice counter moved once, and both receipts offered
// as invoiced when receipts are chosen again.
TEST_F(InvoiceFromReceiptsTest, TheInvoiceOverReceiptsIsRegisteredOnceAndItsReceiptsShowAsInvoiced) {
  const std::string first = sell_for_cash({"4"});
  const std::string second = sell_for_cash({"2*12"});
  const auto sales = month_rows(data::sales_register::kKind);
  ASSERT_EQ(sales.size(), 2u);
  expect_choice({first, second});
  mainwindow::Admin.OpenInvoiceFromReceiptHook();
  headless::verify_script_done();
  ASSERT_EQ(CurrentDocument.DocType, "7");
  // The receipts were of no client: the cashier names one (F5).
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  std::vector<documents::A4Input> pages;
  documents::ProduceA4PageHook = [&pages](const documents::A4Input& input) {
    pages.push_back(input);
    return std::string();
  };

  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    EXPECT_FALSE(f.FiscBtn->Enabled);
    headless::expect_form("TAddPFrm", [](ui::Form& input) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
    });
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000001"_cp);
    ASSERT_TRUE(f.SaveOnlyBtn->Enabled);
    headless::click(*f.SaveOnlyBtn);  // only saved: no tape
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  documents::ProduceA4PageHook = nullptr;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(CurrentDocument.LineCount, 0);

  const std::string today = data::NthWord(data::TodayStr(), 1);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 2u);
  using Row = std::vector<std::string>;
  EXPECT_EQ(month_rows(data::invoice_register::kKind),
            (std::vector<Row>{{"ф.0000000001"_cp, today, first, sales[0][0], "1.35", "P", "58", "ФИРМА ООД"_cp, "",
                               "04 ф. стар бон"_cp},
                              {"ф.0000000001"_cp, today, second, sales[1][0], "4.98", "P", "58", "ФИРМА ООД"_cp, "",
                               "04 ф. стар бон"_cp}}));
  EXPECT_EQ(documents::InvoiceNumber, 1);

  headless::expect_form("TSSDlgForm", [&](ui::Form& form) {
    auto& d = dynamic_cast<admin::TSSDlgForm&>(form);
    for (const std::string& sale : {first, second}) {
      SCOPED_TRACE(sale);
      int item = -1;
      for (int32_t r = 1; r <= data::CurrentTable()->LastRecord; ++r) {
        std::string cell;
        data::CurrentTable()->GetCell(r, 1, cell);
        if (data::TrimStr(cell) == sale) item = r - 1;
      }
      ASSERT_GE(item, 0);
      d.LBox1->ItemIndex = item;
      d.LBox1->Click();
      // Covered by an invoice of the period, as a receipt already chosen.
      EXPECT_EQ(d.Label1->Caption, "Тази лиия е вече прихваната"_cp);
      EXPECT_FALSE(d.MovBtn1->Enabled);
    }
    headless::click(*d.CancelBtn);
  });
  mainwindow::Admin.OpenInvoiceFromReceiptHook();
  headless::verify_script_done();
}

TEST_F(InvoiceFromReceiptsTest, ACancelledChoiceLeavesTheSaleScreenEmpty) {
  sell_for_cash({"4"});
  headless::expect_form("TSSDlgForm", [](ui::Form& form) {
    headless::click(*dynamic_cast<admin::TSSDlgForm&>(form).CancelBtn);
  });
  mainwindow::Admin.OpenInvoiceFromReceiptHook();
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_NE(CurrentDocument.DocType, "7");
  EXPECT_FALSE(Form1->GridBox->Visible);
  EXPECT_FALSE(Form1->SumPanel->Visible);
  // Codes are entered again as on any empty sale screen.
  enter("4");
  EXPECT_EQ(CurrentDocument.LineCount, 1);
}

}  // namespace
}  // namespace orvel::testing
