// The storno of an earlier receipt on the whole program with the receipt
// emulator: the receipt sold and registered, the list of the last days'
// receipts opened by "Сторно", the receipt chosen and loaded as a storno
// document, the storno receipt printed and registered as storno items, and
// the receipt then listed as reversed and refused.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "admin/storno.h"
#include "data/dates.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/receipt_sequence.h"
#include "documents/save_dialog_rules.h"
#include "mainwindow/hooks.h"
#include "documents/save_dialog.h"
#include "documents/report_viewer.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/stock_list.h"
#include "support/admin_sale_fixture.h"
#include "support/finish_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using documents::TSaveSellDlg;
using documents::TtilkwReportFrm;

class StornoTest : public AdminSaleScreenTest {
 protected:

  static std::string list_cell(int item, int32_t col) {
    std::string cell;
    data::CurrentTable()->GetCell(item + 1, col, cell);
    return data::TrimStr(cell);
  }

  // This month's register row of the kind whose column col holds value
  // rewritten by edit, for every such row.
  static void edit_rows(data::RegisterKind kind, int32_t col, const std::string& value,
                        const std::function<void(data::BaseFObj&)>& edit) {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::CurrentRegisterFileName(kind)));
    for (int32_t r = 3; r <= t.LastRecord; ++r) {
      std::string cell;
      t.GetCell(r, col, cell);
      if (data::TrimStr(cell) != value) continue;
      t.ReadRecord(r);
      edit(t);
      t.WriteRecord(r);
    }
  }
  // The receipt's rows in registers 1 to 3 given another УНП: one made on
  // another device or by another operator.
  static void move_receipt(const std::string& unp, const std::string& to) {
    for (data::RegisterKind kind : {1, 2, 3})
      edit_rows(kind, 1, unp, [&](data::BaseFObj& t) { t.PutCell(1, to); });
  }
  static std::string unp_of(const std::string& sale) {
    for (const auto& row : month_rows(data::sales_register::kKind))
      if (row[data::sales_register::kSaleNumber - 1] == sale) return row[data::sales_register::kUnp - 1];
    return "";
  }
  // A row of this month's invoices register.
  static void add_invoice(const std::vector<std::string>& cells) {
    const std::string name = data::CurrentRegisterFileName(data::invoice_register::kKind);
    ASSERT_TRUE(data::EnsureRegisterFile(data::invoice_register::kKind, name));
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(name));
    t.FillBuffer(' ');
    for (std::size_t c = 0; c < cells.size(); ++c) t.PutCell(static_cast<int32_t>(c) + 1, cells[c]);
    ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
  }
  static std::string today() {
    std::string date, time;
    data::GetDateTimeStrs(0, date, time);
    return date;
  }

  // "Сторно" again: the receipt is listed as reversed ("-" and its number) and
  // refused with that mark.
  static void expect_refused_as_reversed(const std::string& sale) {
    Form1->StornoBtn->Click();
    ASSERT_TRUE(Form1->DBox->Visible);
    const int item = item_of_sale(sale);
    ASSERT_GE(item, 0);
    const std::string mark = list_cell(item, 3);
    EXPECT_EQ(mark.substr(0, 1), "-") << mark;
    Form1->DBox->ItemIndex = item;
    headless::expect_message("Този документ - "_cp + sale + " не може да бъде върнат/сторниран Вече е сторниран "_cp +
                             mark);
    press(ui::VK_RETURN);
    headless::verify_script_done();
  }
};

TEST_F(StornoTest, AReceiptIsReversedOnceByAStornoReceipt) {
  const std::string sale = sell_for_cash({"4", "2*12"});
  ASSERT_FALSE(sale.empty());
  const std::string unp = month_rows(data::sales_register::kKind).back()[0];

  choose_receipt_to_reverse(sale);
  headless::verify_script_done();
  EXPECT_FALSE(Form1->DBox->Visible);
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_GT(CurrentDocument.StornoDocNumber, 0);
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}, {"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_EQ(documents::StornoSourceNumber, sale);
  EXPECT_EQ(documents::StornoSourceUNP, unp);
  EXPECT_FALSE(platform::file_exists(mainwindow::kReceiptListTable));
  EXPECT_EQ(data::LastErrorCode, 0);

  // The storno receipt: the reason asked, the tape printed, the items
  // registered as storno items.
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    EXPECT_EQ(f.FiscBtn->Caption, "Сторно Бон (Enter)"_cp);
    headless::expect_form("TAddPFrm", [](ui::Form& reason) {
      auto& r = dynamic_cast<mainwindow::TAddPFrm&>(reason);
      EXPECT_EQ(r.Caption, "Причина за сторно"_cp);
      headless::click(*r.OkBtn);
    });
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  const auto storno = month_rows(data::storno_register::kKind);
  ASSERT_EQ(storno.size(), 2u);
  EXPECT_EQ(storno[0][data::storno_register::kCode - 1], "000004");
  EXPECT_EQ(storno[1][data::storno_register::kCode - 1], "000012");
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);  // the storno is no sale

  // Listed again, the receipt is marked reversed and refused.
  expect_refused_as_reversed(sale);
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  EXPECT_EQ(CurrentDocument.DocType, "0");
}

// A new document reverses nothing: the key of the document a storno or a
// credit note reversed goes with the document.
TEST_F(StornoTest, ANewDocumentForgetsTheReversedDocument) {
  documents::StornoSourceKey = "ф.0000000012"_cp;
  mainwindow::ResetDocument();
  EXPECT_TRUE(documents::StornoSourceKey.empty());
}

// Rows that are no receipt, and leaving the list, load nothing.
TEST_F(StornoTest, TheListsOtherRowsAndEscLoadNothing) {
  const std::string sale = sell_for_cash({"4"});
  // Esc closes the list; its table is closed, the stock table still reads.
  Form1->StornoBtn->Click();
  ASSERT_TRUE(Form1->DBox->Visible);
  type("\x1b");
  EXPECT_FALSE(Form1->DBox->Visible);
  EXPECT_EQ(mainwindow::InputState, 2);
  enter("4");
  EXPECT_EQ(lines().size(), 1u);
  reset();

  struct Case {
    const char* what;
    int item;  // -1: none selected
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{"nothing selected", -1, false},
                                         {"the titles", 0, false},
                                         {"the period line", 1, true},
                                         {"the column headings", 2, true}}) {
    SCOPED_TRACE(c.what);
    Form1->StornoBtn->Click();
    ASSERT_TRUE(Form1->DBox->Visible);
    Form1->DBox->ItemIndex = c.item;
    if (c.refused) headless::expect_message("Тази линия не е валидна"_cp);
    press(ui::VK_RETURN);
    headless::verify_script_done();
    EXPECT_FALSE(Form1->DBox->Visible);
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    EXPECT_NE(CurrentDocument.DocType, "6");
  }
}

// Each rule of the two lists refuses its row with its reason, whether or not
// the row was ever drawn; a refused row loads nothing.
TEST_F(StornoTest, TheListsRefuseWhatMayNotBeReversed) {
  const std::string date = today();
  const std::string credited = sell_for_cash({"4"}), invoiced = sell_for_cash({"4"}),
                    foreign = sell_for_cash({"4"}), device = sell_for_cash({"4"}), noted = sell_for_cash({"12"});
  // A receipt-invoice of the device that a later one credits.
  edit_rows(1, data::sales_register::kSaleNumber, credited,
            [](data::BaseFObj& t) { t.PutCell(data::sales_register::kInvoiceNumber, "0000000007"); });
  add_invoice({"0000000007", date, credited, unp_of(credited), "1.35", "P", "", "", "0000000003",
               "05 ф. ФУ брой"_cp});
  // An A4 invoice, and a credit note of it made on another sale.
  add_invoice({"ф.0000000001"_cp, date, invoiced, unp_of(invoiced), "1.35", "P", "", "", "", "01 ф. брой"_cp});
  add_invoice({"к.0000000001"_cp, date, noted, unp_of(noted), "-1.35", "P", "", "", "ф.0000000001"_cp,
               "11 кр.изв. брой"_cp});
  // A device invoice in the invoices' list.
  add_invoice({"0000000009", date, device, unp_of(device), "1.35", "P", "", "", "", "05 ф. ФУ брой"_cp});
  // A receipt of a device no workplace has.
  const std::string moved = "DT999999" + unp_of(foreign).substr(8);
  move_receipt(unp_of(foreign), moved);

  struct Case {
    const char* what;
    bool credit_note;
    std::string key, reason;
  };
  const std::vector<Case> cases = {
      {"a receipt-invoice already credited", false, credited, "Тази продажба е вече сторнирана - 0000000003"_cp},
      {"a receipt with an A4 invoice", false, invoiced, "По него вече е издаден документ - ф.0000000001"_cp},
      {"another device's receipt", false, foreign, documents::UnknownSourceDeviceText("DT999999")},
      {"a device invoice", true, "0000000009",
       "Това е бон-фактура, по него не може да се направи кредитно известие. Опитайте Сторно."_cp},
      {"a credit note", true, "к.0000000001"_cp, "Това не е продажба - к.0000000001"_cp},
      {"a credited invoice", true, "ф.0000000001"_cp, "По тази продажба е вече издаден кр.известие - к.0000000001"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sale = c.key;
    if (c.credit_note) {
      mainwindow::Admin.StartCreditNoteHook("");
      for (const auto& row : month_rows(data::invoice_register::kKind))
        if (row[0] == c.key) sale = row[data::invoice_register::kSaleNumber - 1];
    } else {
      Form1->StornoBtn->Click();
    }
    ASSERT_TRUE(Form1->DBox->Visible);
    const int item = item_of_sale(c.key);
    ASSERT_GE(item, 0);
    Form1->DBox->ItemIndex = item;
    headless::expect_message("Този документ - "_cp + sale + " не може да бъде върнат/сторниран "_cp + c.reason);
    press(ui::VK_RETURN);
    headless::verify_script_done();
    EXPECT_EQ(CurrentDocument.LineCount, 0);
    EXPECT_NE(CurrentDocument.DocType, "6");
  }

  // With the device in the workplaces the receipt is loaded, and its storno
  // names that device's fiscal memory.
  ASSERT_TRUE(data::VDiskOpenTable(data::workplaces::kFile));
  data::VTableObj& places = *data::CurrentVTable;
  places.FillBuffer(' ');
  places.PutCell(data::workplaces::kCode, "0009");
  places.PutCell(data::workplaces::kDeviceSerial, "DT999999");
  places.PutCell(data::workplaces::kMemorySerial, "02999999");
  places.WriteRecord(places.LastRecord + 1);
  data::VDiskPopCurrent();
  std::string memory;
  EXPECT_TRUE(documents::SourceFiscalMemory(moved, memory));
  EXPECT_EQ(memory, "02999999");
  choose_receipt_to_reverse(foreign);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_EQ(CurrentDocument.UNP, moved);
}

// The marks are in the list before it is shown: drawing its rows changes
// nothing in it.
TEST_F(StornoTest, DrawingTheListWritesNothing) {
  const std::string sale = sell_for_cash({"4"});
  add_invoice({"ф.0000000001"_cp, today(), sale, unp_of(sale), "1.35", "P", "", "", "", "01 ф. брой"_cp});
  Form1->StornoBtn->Click();
  ASSERT_TRUE(Form1->DBox->Visible);
  const int item = item_of_sale(sale);
  ASSERT_GE(item, 0);
  EXPECT_EQ(list_cell(item, 3), "ф.0000000001"_cp);
  const auto before = disk_table_rows(mainwindow::kReceiptListTable);
  for (int i = 0; i < Form1->DBox->Items.Count(); ++i) Form1->DBoxDrawItem(i, ui::TRect{0, 0, 600, 17}, 0);
  EXPECT_EQ(disk_table_rows(mainwindow::kReceiptListTable), before);
  type("\x1b");
}

// An invoice the device printed is reversed by the device's own storno: the
// receipt chosen from the receipts' list, the storno printed as the storno of
// a device invoice and committed once to the storno items and the invoices
// register under the number the device gave it, naming the reversed invoice.
TEST_F(StornoTest, ADeviceInvoiceIsReversedByTheDevicesOwnStorno) {
  enter("4");
  data::CurrentClient.Name = "ФИРМА ООД"_cp;
  data::CurrentClient.Bulstat = "121212121";
  CurrentDocument.ClientRef = "N"_cp + "ФИРМА ООД"_cp;
  CurrentDocument.ClientCode = "58";
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    ASSERT_TRUE(f.InvoBtn->Enabled);
    expect_tape();
    headless::click(*f.InvoBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  namespace sr = data::sales_register;
  const auto sales = month_rows(sr::kKind);
  ASSERT_EQ(sales.size(), 1u);
  const std::string sale = sales[0][sr::kSaleNumber - 1], invoice = sales[0][sr::kInvoiceNumber - 1];
  ASSERT_EQ(invoice.size(), 10u);

  choose_receipt_to_reverse(sale);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_EQ(CurrentDocument.OrigInvoiceText, invoice);
  EXPECT_EQ(documents::StornoSourceKey, invoice);

  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    EXPECT_EQ(documents::CurrentDocumentKind, documents::kKindCreditDeviceInvoice);
    expect_add_p(std::nullopt);  // the storno's reason
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.LineCount, 0);

  namespace st = data::storno_register;
  const auto storno = month_rows(st::kKind);
  ASSERT_EQ(storno.size(), 1u);
  EXPECT_EQ(storno[0][st::kCode - 1], "000004");
  namespace inv = data::invoice_register;
  const auto invoices = month_rows(inv::kKind);
  ASSERT_EQ(invoices.size(), 2u);
  const std::vector<std::string>& note = invoices[1];
  // The emulator numbers every invoice 0: the number's form is what shows.
  EXPECT_EQ(note[inv::kInvoiceNumber - 1].size(), 10u);
  const std::vector<std::pair<int32_t, std::string>> cells = {{inv::kUnp, storno[0][st::kUnp - 1]},
                                                              {inv::kAmount, "-1.35"},
                                                              {inv::kPaymentKind, "P"},
                                                              {inv::kSourceKey, invoice},
                                                              {inv::kDocumentKind, "15 кр.изв. ФУ брой"_cp}};
  for (const auto& [col, value] : cells) EXPECT_EQ(note[col - 1], value) << col;
  EXPECT_EQ(month_rows(sr::kKind).size(), 1u);

  // Reversed now: the receipt is refused.
  expect_refused_as_reversed(sale);
  EXPECT_NE(CurrentDocument.DocType, "6");
}

// A receipt's invoice reversed by its credit note: the invoice loaded from
// the invoices' list as a storno document, the cash paid back by a storno
// receipt, committed once (with the number the A4 page gives it) to the
// storno items and the invoices register; the invoice is then refused as
// credited.
TEST_F(StornoTest, ACreditNoteReversesAnInvoiceOnce) {
  const std::string sale = sell_for_cash({"4", "2*12"});
  const std::string unp = unp_of(sale);
  const std::string date = today();
  add_invoice({"ф.0000000005"_cp, date, sale, unp, "6.33", "P", "", "", "", "01 ф. брой"_cp});

  choose_invoice_to_credit("ф.0000000005"_cp);
  headless::verify_script_done();
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_EQ(lines(), (std::vector<Line>{{"000004", "1", "1.35", "1.35", ""}, {"000012", "2", "2.49", "4.98", ""}}));
  EXPECT_EQ(documents::StornoSourceKey, "ф.0000000005"_cp);
  EXPECT_EQ(documents::StornoSourceUNP, unp);
  EXPECT_EQ(documents::StornoSourceNumber, sale);
  EXPECT_EQ(documents::CreditSourceKind, "01 ф. брой"_cp);
  EXPECT_EQ(CurrentDocument.InvoiceNumberText, "ф.0000000005"_cp);
  EXPECT_TRUE(CurrentDocument.OrigInvoiceText.empty());

  EXPECT_EQ(documents::StornoSourceDate, date);

  // The A4 page's number as the save dialog gives it (the page itself is
  // made elsewhere), then the cash paid back by the storno receipt.
  headless::expect_form("TSaveSellDlg", [date](ui::Form& form) {
    auto& f = dynamic_cast<TSaveSellDlg&>(form);
    EXPECT_EQ(documents::CurrentDocumentKind, documents::kKindCreditCash);
    documents::InvoiceNumber = 5;
    CurrentDocument.InvoiceNumberText = documents::NextA4NumberText();
    CurrentDocument.InvoiceDateText = date;
    documents::A4DocumentDone = 1;
    f.RefreshSaveDialogButtons();
    expect_add_p(std::nullopt);  // the storno's reason
    expect_tape();
    headless::click(*f.FiscBtn);
  });
  press(ui::VK_RETURN);
  headless::verify_script_done();

  namespace st = data::storno_register;
  const auto storno = month_rows(st::kKind);
  ASSERT_EQ(storno.size(), 2u);
  const std::vector<std::pair<int32_t, std::string>> first = {
      {st::kCode, "000004"}, {st::kQuantity, "1"}, {st::kUnitPrice, "1.125"}, {st::kValue, "1.3500"},
      {st::kSaleDate, date}, {st::kStornoDate, date}, {st::kOperator, "0007"}};
  for (const auto& [col, value] : first) EXPECT_EQ(storno[0][col - 1], value) << col;
  EXPECT_EQ(storno[1][st::kCode - 1], "000012");
  EXPECT_EQ(storno[0][st::kUnp - 1], storno[1][st::kUnp - 1]);
  EXPECT_FALSE(storno[0][st::kUnp - 1].empty());

  namespace inv = data::invoice_register;
  const auto invoices = month_rows(inv::kKind);
  ASSERT_EQ(invoices.size(), 2u);
  const std::vector<std::string>& note = invoices[1];
  const std::vector<std::pair<int32_t, std::string>> cells = {
      {inv::kInvoiceNumber, "к.0000000006"_cp}, {inv::kInvoiceDate, date},
      {inv::kUnp, storno[0][st::kUnp - 1]},     {inv::kAmount, "-6.33"},
      {inv::kPaymentKind, "P"},                 {inv::kSourceKey, "ф.0000000005"_cp},
      {inv::kDocumentKind, "11 кр.изв. брой"_cp}};
  for (const auto& [col, value] : cells) EXPECT_EQ(note[col - 1], value) << col;
  EXPECT_EQ(documents::InvoiceNumber, 6);
  EXPECT_EQ(month_rows(data::sales_register::kKind).size(), 1u);  // a credit note is no sale
  EXPECT_EQ(CurrentDocument.LineCount, 0);

  // The invoice is credited now.
  mainwindow::Admin.StartCreditNoteHook("");
  const int item = item_of_sale("ф.0000000005"_cp);
  ASSERT_GE(item, 0);
  Form1->DBox->ItemIndex = item;
  headless::expect_message("Този документ - "_cp + sale +
                           " не може да бъде върнат/сторниран По тази продажба е вече издаден кр.известие - "_cp +
                           "к.0000000006"_cp);
  press(ui::VK_RETURN);
  headless::verify_script_done();
}

}  // namespace
}  // namespace orvel::testing
