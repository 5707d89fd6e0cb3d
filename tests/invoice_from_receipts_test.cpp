// The invoice over earlier receipts on the whole program with the receipt
// emulator: two cash receipts sold and registered, "OPENINVBOX" lists them in
// "Изберете бонове", both are chosen, and the document of type "7" holds
// their lines at the prices they were sold at, the combined payment of the
// two, one invoice row per receipt, and the stock table as it was. Its lines
// cannot be changed, and a session that ends with it open (closed, logged
// out, killed) never leaves it to be finished as a sale.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "admin/receipt_select_dialog.h"
#include "admin/record_editor_form.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/settings.h"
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
  // The document of type "7" over the receipt of the sale number.
  static void open_invoice_over(const std::string& sale) {
    expect_receipts_chosen({sale});
    mainwindow::Admin.OpenInvoiceFromReceiptHook();
    headless::verify_script_done();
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

  expect_receipts_chosen({first, second});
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
  expect_receipts_chosen({first, second});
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
      const int item = item_of_sale(sale);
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

// The lines of the invoice are the receipt's lines as sold: every change the
// cashier tries is refused with its message, and a recomputation (the client
// cleared with "K0") keeps the price the receipt was sold at although the
// stock's price has changed since. The page made over the receipt then adds
// up to what the invoice register keeps for it.
TEST_F(InvoiceFromReceiptsTest, TheLinesOfAnInvoiceOverReceiptsStayAsSoldAndItsPageAddsUpAsItsRegister) {
  const std::string sale = sell_for_cash({"3*12"});
  ASSERT_FALSE(sale.empty());
  open_invoice_over(sale);
  ASSERT_EQ(CurrentDocument.DocType, "7");
  const std::vector<Line> sold = {{"000012", "3", "2.49", "7.47", ""}};
  ASSERT_EQ(lines(), sold);

  const std::string refusal = "Редовете на фактура върху издадени бонове не могат да се променят"_cp;
  data::AllowPriceChange = 1;
  data::AllowDiscounts = 1;
  const auto none = [] {};
  struct Try {
    const char* what;
    std::function<void()> before;  // the dialogs that come before the refusal
    std::function<void()> act;
  } tries[] = {
      {"+", none, [] { type("+"); }},
      {"q", none, [] { type("q"); }},
      {"a", none, [] { type("a"); }},
      {"F4", none, [] { press(ui::VK_F4); }},
      {"a new code", none, [] { enter("4"); }},
      {"a quantity and a new code", none, [] { enter("2*4"); }},
      {"F8, the item's price changed to 4.20",
       [] {
         headless::expect_form("TEditLForm", [](ui::Form& form) {
           auto& editor = static_cast<admin::TEditLForm&>(form);
           editor.Edit2->SetText("4.20");
           headless::click(*editor.OkBtn);
         });
       },
       [] { press(ui::VK_F8); }},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    t.before();
    headless::expect_message(refusal);
    t.act();
    headless::verify_script_done();
    EXPECT_EQ(CurrentDocument.DocType, "7");
    EXPECT_EQ(lines(), sold);
    Form1->CodeEdit->SetText("");
  }
  enter("K0");
  EXPECT_EQ(lines(), sold);
  EXPECT_NEAR(CurrentDocument.Total, 7.47, 1e-9);

  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  std::string page_total, page_sales;
  documents::ProduceA4PageHook = [&](const documents::A4Input& input) {
    const std::string refused = documents::BuildDocumentData(input);
    page_total = documents::A4DocumentData.SumToPay;
    page_sales = documents::A4DocumentData.SaleNumberText;
    return refused;
  };
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    headless::expect_form("TAddPFrm", [](ui::Form& input) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
    });
    headless::click(*f.SuptoInvBtn);
    headless::click(*f.SaveOnlyBtn);  // only saved: no tape
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  documents::ProduceA4PageHook = nullptr;

  EXPECT_EQ(page_sales, sale);
  const auto invoices = month_rows(data::invoice_register::kKind);
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0][data::invoice_register::kSaleNumber - 1], sale);
  EXPECT_EQ(page_total, invoices[0][data::invoice_register::kAmount - 1]);
  EXPECT_EQ(page_total, "7.47");
}

// How a session ends with an invoice over earlier receipts open.
enum class Ending { kClose, kLogOutThenClose, kLogOutAndIn, kKill };

class InvoiceOverReceiptsEndTest : public InvoiceFromReceiptsTest, public ::testing::WithParamInterface<Ending> {
 protected:
  void SetUp() override {
    InvoiceFromReceiptsTest::SetUp();
    // The cashier of the taken log-in state can also log in by key.
    ASSERT_TRUE(add_cashier());
  }

  // The window closed, and the program started again on the data directory
  // as a new process starts it.
  static void restart() {
    ui::Application.MainForm = nullptr;
    Form1->Close();
    delete Form1;
    Form1 = nullptr;
    data::TerminateFlag = false;
    data::LastErrorCode = 0;
    mainwindow::HiddenEntryFlag = 0;
    Form1 = new mainwindow::TForm1();
    ASSERT_EQ(data::LastErrorCode, 0);
    documents::InstallDocumentHooks();
    admin::InstallAdminHooks();
  }

  // The lines the cashier's working table of sold items holds in the store
  // (whoever is logged in).
  static size_t lines_in_working_tables() {
    data::DocumentRec cashier;
    data::LoadOperator(cashier, 7);
    return store_rows(data::OperatorWorkFile(data::items_register::kKind, cashier)).size();
  }

  static void log_out() {
    type(".");
    ASSERT_EQ(CurrentDocument.OperatorCode, 0);
  }

  // The document opened over the receipt in a child process of this one,
  // which is then killed (SIGKILL): what the kill leaves on disk is what the
  // child stored before it. What the child reported: its document type and
  // its number of lines.
  static std::string open_in_killed_child(const std::string& sale) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      ::alarm(60);  // a child that hangs ends instead
      try {
        open_invoice_over(sale);
      } catch (...) {
        ::_exit(3);
      }
      const std::string said = CurrentDocument.DocType + " " + std::to_string(CurrentDocument.LineCount);
      (void)!::write(fds[1], said.data(), said.size());
      ::raise(SIGKILL);
    }
    ::close(fds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return "the child was not killed";
    return said;
  }
};

// The window closed, the cashier logged out (and the window closed, or a
// log-in again in the same run), or the process killed. The close and the
// log-out remove the invoice's lines; the kill leaves them in the working
// tables. At the next log-in the basket is empty, nothing of the invoice is
// left in the working tables, and Enter on the empty line registers no second
// receipt for the goods.
TEST_P(InvoiceOverReceiptsEndTest, AnInvoiceOverReceiptsLeftOpenNeverComesBackAsASale) {
  const std::string sale = sell_for_cash({"3*12"});
  ASSERT_FALSE(sale.empty());
  ASSERT_EQ(month_rows(data::sales_register::kKind).size(), 1u);

  if (GetParam() == Ending::kKill) {
    ASSERT_EQ(open_in_killed_child(sale), "7 1");
  } else {
    open_invoice_over(sale);
    ASSERT_EQ(CurrentDocument.DocType, "7");
    ASSERT_EQ(CurrentDocument.LineCount, 1);
    if (GetParam() != Ending::kClose) {
      ASSERT_NO_FATAL_FAILURE(log_out());
    }
  }
  if (GetParam() != Ending::kLogOutAndIn) {
    ASSERT_NO_FATAL_FAILURE(restart());
  }
  EXPECT_EQ(lines_in_working_tables(), GetParam() == Ending::kKill ? 1u : 0u);
  ASSERT_TRUE(log_in_by_key());

  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_NE(CurrentDocument.DocType, "7");
  EXPECT_TRUE(work_rows(data::items_register::kKind).empty());
  EXPECT_FALSE(Form1->GridBox->Visible);
  press(ui::VK_RETURN);
  headless::verify_script_done();
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);
  EXPECT_EQ(data::LastErrorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, InvoiceOverReceiptsEndTest,
                         ::testing::Values(Ending::kClose, Ending::kLogOutThenClose, Ending::kLogOutAndIn,
                                           Ending::kKill),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           switch (info.param) {
                             case Ending::kClose: return "Closed";
                             case Ending::kLogOutThenClose: return "LoggedOutThenClosed";
                             case Ending::kLogOutAndIn: return "LoggedOutAndIn";
                             case Ending::kKill: return "Killed";
                           }
                           return "";
                         });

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
