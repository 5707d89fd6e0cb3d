/*
 * Drives the working register writers with a small basket and reads back what they leave as text,
 * cell by cell. Each fixture case sets up the basket grid and the globals that the writers read
 * (CurrentDocument, CurrentClient, VatIncluded and the like), and makes the call only then, since
 * a value set afterwards would not reach the rows. The results are looked up in the in-memory
 * store by the operator's table names, in the period register, or in the state file and the work
 * folder. Several cases go on from the state their earlier steps left, so their steps cannot be
 * reordered freely.
 */
#include "documents/work_registers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/schema.h"
#include "data/strings.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/documents_test_fixture.h"
#include "documents/register_kinds.h"
#include "mainwindow/basket.h"
#include "platform/files.h"

namespace orvel::documents {
namespace {

namespace reg = register_kinds;

using data::CurrentClient;
using data::CurrentDocument;

// The writers stamp rows from the clock, so the expected date has to be read at run time; the
// fixed 05.03.2024 in other expectations is the document's own date.
std::string today() {
  std::string date, time;
  data::GetDateTimeStrs(0, date, time);
  return date;
}

// The value counts only for a "p" cell: "p25" of 10 gives 2.5, while "a12345678.5" gives its full
// amount even against a value of 0. Blanks around the cell are ignored, and an empty cell, an
// unknown letter or a letter without a number gives 0 rather than an error.
TEST(ParseDiscountCell, TakesTheWholeAmountOrThePercentOfTheValue) {
  struct Case {
    std::string cell;
    double value, discount;
  } cases[] = {
      {"a123.45", 200, 123.45},      // the whole amount after the letter
      {"a12345678.5", 0, 12345678.5},
      {"p10", 33.335, 3.33},         // 3.3335 taken with two decimals
      {" p25 ", 10, 2.5},
      {"p", 10, 0},
      {"a", 10, 0},
      {"", 10, 0},
      {"x5", 10, 0},
      {"ab", 10, 0},                 // no number after the letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_DOUBLE_EQ(ParseDiscountCell(c.cell, c.value), c.discount);
  }
}

// Holds the basket of three lines that most cases start from and the helper that reads a whole
// record for comparison. The expected texts in the cases are worked out from these amounts, so
// changing a price or quantity here means recalculating them.
class WorkRegistersTest : public testing::DocumentsTest {
 protected:
  // The sale of the cases: 2 x 1.235 and 33.335 less 10 % at 20 % VAT included,
  // and 0.125 kg at 10.00.
  void fill_sale() {
    // The blanks around the quantities belong to the input: the register rows must come out with
    // "2" and "0.125".
    set_line(1, "000001", "ХЛЯБ"_cp, "   2   ", "1.235");
    set_line(2, "000002", "СИРЕНЕ"_cp, "1", "33.335", "p10");
    set_line(3, "000003", "КАШКАВАЛ"_cp, " 0.125 ", "10.00");
    // Must agree with the lines, or the save ends the program: 2.47 + 30.01 + 1.25 = 33.73. The
    // only discount is 10 % of 33.335, cut to 3.33.
    CurrentDocument.Total = 33.73;
    CurrentDocument.DiscountTotal = 3.33;
    CurrentDocument.PartNumber = 12;
    CurrentDocument.PaymentKindName = "БРОЙ"_cp;
  }
  // Register columns count from 1 and the vector from 0, so column c is found at index c - 1.
  std::vector<std::string> row(const std::string& table, int32_t record, int32_t columns) {
    std::vector<std::string> cells;
    for (int32_t c = 1; c <= columns; ++c) cells.push_back(vcell(table, record, c));
    return cells;
  }
  using Cells = std::vector<std::string>;
};

// The VAT is taken from the amount before it is rounded to two decimals. For "p10 on 33.335" that
// is 33.335 - 3.33 = 30.005, whose VAT is 30.005 x 20 / 120 = 5.0008, while Gross becomes 30.01;
// taking it from 30.01 would give 5.0017. Net is what remains, 30.01 - 5.0008 = 25.0092. UnitPrice
// is the price without VAT at five decimals, before any discount: 33.335 / 1.2 = 27.77917. With
// prices that exclude VAT the tax is added instead: (10 - 1) x 1.2 = 10.8.
TEST_F(WorkRegistersTest, LineAmountsRoundAsTheDeviceCharges) {
  struct Case {
    const char* what;
    int32_t vatIncluded;
    std::string quantity, price, discount;
    double value, discount_amount, gross, vat, net, unit_price;
    std::string discount_text;
  } cases[] = {
      {"2 x 1.235 at 20 %", 1, "2", "1.235", "", 2.47, 0, 2.47, 0.4117, 2.0583, 1.02917, ""},
      {"p10 on 33.335", 1, "1", "33.335", "p10", 33.335, 3.33, 30.01, 5.0008, 25.0092, 27.77917, "p10"},
      {"three decimals of a quantity", 1, "0.125", "10.00", "", 1.25, 0, 1.25, 0.2083, 1.0417, 8.33333, ""},
      {"quantity rounded to three decimals", 1, "0.1254", "10", "", 1.25, 0, 1.25, 0.2083, 1.0417, 8.33333, ""},
      {"3 x 1.005 is 3.02", 1, "3", "1.005", "", 3.015, 0, 3.02, 0.5025, 2.5175, 0.8375, ""},
      {"an amount discount", 1, "1", "200", "a123.45", 200, 123.45, 76.55, 12.7583, 63.7917, 166.66667, "a123.45"},
      {"prices without VAT", 0, "2", "10", "", 20, 0, 24, 4, 20, 10, ""},
      {"without VAT and a discount", 0, "1", "10", "a1", 10, 1, 10.8, 1.8, 9, 10, "a1"},
      {"a discount of nothing is no discount", 1, "1", "10", "p0", 10, 0, 10, 1.6667, 8.3333, 8.33333, ""},
      {"no number", 1, "abc", "10", "", 0, 0, 0, 0, 0, 8.33333, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ComputeLineAmounts takes the price mode from this global, not from an argument, so it has to
    // be set before the call.
    data::VatIncluded = c.vatIncluded;
    const LineAmounts a = ComputeLineAmounts(c.quantity, c.price, c.discount);
    EXPECT_DOUBLE_EQ(a.Value, c.value);
    EXPECT_DOUBLE_EQ(a.Discount, c.discount_amount);
    EXPECT_DOUBLE_EQ(a.Gross, c.gross);
    EXPECT_DOUBLE_EQ(a.Vat, c.vat);
    // Net is a difference of two rounded amounts, and the subtraction can leave a binary
    // remainder; hence a tolerance instead of the near-exact comparison used for the other
    // amounts.
    EXPECT_NEAR(a.Net, c.net, 1e-9);
    EXPECT_DOUBLE_EQ(a.UnitPrice, c.unit_price);
    EXPECT_EQ(a.DiscountSpec, c.discount_text);
    EXPECT_EQ(a.VatRateText, "20");
  }
  // The rate follows the document's tax group.
  CurrentDocument.GroupCode = 4001;  // "Г", 9 %
  std::string rate;
  EXPECT_DOUBLE_EQ(DocumentVatRate(rate), 9);
  EXPECT_EQ(rate, "9");
  // Index 3 is the entry that group code 4001 reads. A rate that is no number counts as 0, and the
  // text follows as "0" instead of repeating the bad entry.
  data::TaxGroupRates[3] = "x";
  EXPECT_DOUBLE_EQ(DocumentVatRate(rate), 0);
  EXPECT_EQ(rate, "0");
}

TEST_F(WorkRegistersTest, ASaleWritesItsItemHeaderAndPaymentRowsCellByCell) {
  fill_sale();
  CurrentDocument.ClientCode = "12";
  CurrentDocument.ClientRef = "112";
  SaveDocumentToRegisters(basket);
  ASSERT_FALSE(data::ErrorPending());

  const std::string items = work_table(reg::items::kKind);
  // The name carries the operator's number, 007, and ends in the register kind, 3. This keeps the
  // tables of different operators apart in the one store.
  EXPECT_EQ(items, "U007_18_3.TLK");
  ASSERT_EQ(last_record(items), 3);
  const std::string unp = CurrentDocument.UNP;
  // The price column holds the unit price without VAT, while the last amount is the line's gross
  // after discount. VAT and gross are written with four decimals, so 2.47 appears as "2.4700"; the
  // quantity loses its blanks.
  EXPECT_EQ(row(items, 1, 11),
            (Cells{unp, "0000041", "000001", "ХЛЯБ"_cp, "2", "1.02917", "", "20", "0.4117", "2.4700", "0012_0000"}));
  EXPECT_EQ(row(items, 2, 11), (Cells{unp, "0000041", "000002", "СИРЕНЕ"_cp, "1", "27.77917", "p10", "20", "5.0008",
                                      "30.0100", "0012_0000"}));
  // The quantity keeps its three decimals, and the line its amount of 1.25.
  EXPECT_EQ(row(items, 3, 11), (Cells{unp, "0000041", "000003", "КАШКАВАЛ"_cp, "0.125", "8.33333", "", "20",
                                      "0.2083", "1.2500", "0012_0000"}));
  EXPECT_DOUBLE_EQ(ComputeLineAmounts(basket, 3).Gross, 1.25);

  const std::string header = work_table(reg::sales::kKind);
  ASSERT_EQ(last_record(header), 1);
  const Cells h = row(header, 1, 18);
  EXPECT_EQ(cell_at(h, reg::sales::kUnp), unp);
  EXPECT_EQ(cell_at(h, reg::sales::kSaleNumber), "0000041");
  EXPECT_EQ(cell_at(h, reg::sales::kSite), "0001 офис"_cp);
  EXPECT_EQ(cell_at(h, reg::sales::kOpenDate), today());
  // The opening time comes from the running clock, so only its length, as in 14:07:09, can be
  // checked.
  EXPECT_EQ(cell_at(h, reg::sales::kOpenTime).size(), 8u);
  EXPECT_EQ(cell_at(h, reg::sales::kWorkplace), "0001");
  EXPECT_EQ(cell_at(h, reg::sales::kOperator), "0003");  // the operator's number inside the device
  // The header is summed from the item rows at their four decimals: net 2.0583 + 25.0092 + 1.0417
  // = 28.1092 and VAT 0.4117 + 5.0008 + 0.2083 = 5.6208. Together they give the 33.73 due.
  EXPECT_EQ(cell_at(h, reg::sales::kNet), "28.1092");
  EXPECT_EQ(cell_at(h, reg::sales::kDiscount), "3.33");
  EXPECT_EQ(cell_at(h, reg::sales::kVat), "5.6208");
  EXPECT_EQ(cell_at(h, reg::sales::kDue), "33.73");
  EXPECT_EQ(cell_at(h, reg::sales::kInvoiceNumber), "");
  EXPECT_EQ(cell_at(h, reg::sales::kInvoiceDate), "");
  EXPECT_EQ(cell_at(h, reg::sales::kCloseDate), today());
  // Both times must come from one clock reading; two separate readings could differ by a second.
  EXPECT_EQ(cell_at(h, reg::sales::kCloseTime), cell_at(h, reg::sales::kOpenTime));
  EXPECT_EQ(cell_at(h, reg::sales::kClientCode), "12");
  EXPECT_EQ(cell_at(h, reg::sales::kClientRef), "12");
  EXPECT_EQ(cell_at(h, reg::sales::kPartNumber), "0012_0000");

  const std::string payments = work_table(reg::payments::kKind);
  ASSERT_EQ(last_record(payments), 1);
  // A payment row rounds net and VAT to two decimals, unlike the header's four: 28.11 + 5.62 =
  // 33.73, so the parts still add up to the amount paid.
  EXPECT_EQ(row(payments, 1, 11),
            (Cells{unp, "0000041", today(), today(), "33.73", today(), "0003", "28.11", "5.62", "P", "DT123456"}));

  // No invoice: no invoice rows; and the store is saved.
  EXPECT_FALSE(data::VDiskContains(work_table(reg::invoices::kKind)));
  EXPECT_TRUE(platform::file_exists(data::kVDiskStateFile));
}

TEST_F(WorkRegistersTest, ACreditSaleOverAReceiptLeavesThePaymentDatesEmpty) {
  fill_sale();
  // With this number set, the sale number becomes "S" and seven digits, S0000088, in place of the
  // document's own 0000041, and it does so in the item, header and invoice rows alike.
  SuptoNumber = 88;
  CurrentClient.Name = "ФИРМА"_cp;
  CurrentClient.PaymentCode = 'N';
  CurrentDocument.ClientCode = "12";
  CurrentDocument.PaymentKindName = "КРЕДИТ"_cp;
  // The prefix decides where the number goes: with "р." the header's invoice columns stay blank,
  // yet a row in register 601 is still written, because any invoice number text calls for one.
  CurrentDocument.InvoiceNumberText = "р.0000005"_cp;  // a receipt, not an invoice
  CurrentDocument.InvoiceDateText = "05.03.2024";
  CurrentDocumentKind = "09 разписка банка"_cp;
  SaveDocumentToRegisters(basket);
  ASSERT_FALSE(data::ErrorPending());

  EXPECT_EQ(vcell(work_table(reg::items::kKind), 1, reg::items::kSaleNumber), "S0000088");
  const Cells h = row(work_table(reg::sales::kKind), 1, 18);
  EXPECT_EQ(cell_at(h, reg::sales::kSaleNumber), "S0000088");
  EXPECT_EQ(cell_at(h, reg::sales::kInvoiceNumber), "");  // "ф.номер" and "ф.дата" stay empty for a receipt
  EXPECT_EQ(cell_at(h, reg::sales::kInvoiceDate), "");
  EXPECT_EQ(cell_at(h, reg::sales::kCloseDate), "");  // "дата2" and "час2" stay empty on credit
  EXPECT_EQ(cell_at(h, reg::sales::kCloseTime), "");
  const Cells p = row(work_table(reg::payments::kKind), 1, 11);
  // The opening date is still filled on credit; the closing and payment dates and the device
  // serial are the cells left blank.
  EXPECT_EQ(cell_at(p, reg::payments::kOpenDate), today());
  EXPECT_EQ(cell_at(p, reg::payments::kCloseDate), "");
  EXPECT_EQ(cell_at(p, reg::payments::kPaidDate), "");
  EXPECT_EQ(cell_at(p, reg::payments::kPaymentKind), "N");
  EXPECT_EQ(cell_at(p, reg::payments::kDeviceSerial), "");

  // The receipt number still makes an invoice register row.
  const std::string invoices = work_table(reg::invoices::kKind);
  ASSERT_EQ(last_record(invoices), 1);
  // The last cell is the document kind with "разписка" shortened to "р.", so "09 разписка банка"
  // is stored as "09 р. банка".
  EXPECT_EQ(row(invoices, 1, 10), (Cells{"р.0000005"_cp, "05.03.2024", "S0000088", CurrentDocument.UNP, "33.73",
                                         "N", "12", "ФИРМА"_cp, "", "09 р. банка"_cp}));
}

TEST_F(WorkRegistersTest, ACombinedPaymentWritesOneRowPerPart) {
  fill_sale();
  CurrentClient.PaymentCode = 'X';
  // Parts are name:amount pairs parted by blanks. The sum check of a save compares the basket
  // lines with the document, not these parts, which come to 34.23 beside a total of 33.73.
  CurrentDocument.PaymentParts = "БРОЙ:12 КАРТА:21.73 НЯМА:0.5"_cp;
  CurrentDocument.DocType = "2";
  SaveDocumentToRegisters(basket);
  ASSERT_FALSE(data::ErrorPending());

  const std::string payments = work_table(reg::payments::kKind);
  ASSERT_EQ(last_record(payments), 3);
  // Each part is split into net and VAT on its own, at two decimals: 21.73 / 1.2 = 18.11, leaving
  // 3.62, and 0.5 / 1.2 = 0.42, leaving 0.08. An unknown payment name leaves the letter blank but
  // does not drop the row.
  struct Part {
    std::string gross, net, vat, letter, serial;
  } parts[] = {{"12", "10", "2", "P", "DT123456"}, {"21.73", "18.11", "3.62", "D", "DT123456"},
               {"0.5", "0.42", "0.08", "", "DT123456"}};  // a name no payment kind has
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Cells p = row(payments, i + 1, 11);
    EXPECT_EQ(cell_at(p, reg::payments::kDue), parts[i].gross);
    EXPECT_EQ(cell_at(p, reg::payments::kPaidNet), parts[i].net);
    EXPECT_EQ(cell_at(p, reg::payments::kVat), parts[i].vat);
    EXPECT_EQ(cell_at(p, reg::payments::kPaymentKind), parts[i].letter);
    EXPECT_EQ(cell_at(p, reg::payments::kDeviceSerial), parts[i].serial);
  }
  // A device invoice gets its invoice rows, one per part.
  const std::string invoices = work_table(reg::invoices::kKind);
  // No invoice number text is set in this case, so the rows come from DocType "2" alone. Their
  // amounts have two fixed decimals, "12.00", where the payment row has "12".
  ASSERT_EQ(last_record(invoices), 3);
  EXPECT_EQ(vcell(invoices, 1, reg::invoices::kAmount), "12.00");
  EXPECT_EQ(vcell(invoices, 1, reg::invoices::kPaymentKind), "P");
  EXPECT_EQ(vcell(invoices, 2, reg::invoices::kAmount), "21.73");
  EXPECT_EQ(vcell(invoices, 2, reg::invoices::kPaymentKind), "D");
}

// Gross and discount are each allowed to differ by up to 0.003. The first case sits on that limit
// with 10.003 against 10.00; a cent of difference in either sum is fatal.
TEST_F(WorkRegistersTest, TheRowsMustAddUpToTheDocument) {
  struct Case {
    std::string price;
    double total, discount_total;
    bool fatal;
  } cases[] = {
      {"10.00", 10.003, 0, false}, {"10.00", 10.00, 0.002, false}, {"10.01", 10.00, 0, true},
      {"10.00", 10.00, 0.01, true}, {"10.01", -1, 0, false},
  };
  // The case with total -1 has to stay last, because the check after the loop reads the Total that
  // its save filled in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price + " " + std::to_string(c.total));
    set_line(1, "000001", "ХЛЯБ"_cp, "1", c.price);
    CurrentDocument.Total = c.total;
    CurrentDocument.DiscountTotal = c.discount_total;
    if (c.fatal) {
      data::testing::expect_fatal(data::kErrBadCheckSum1, "Bad check sum 1 ", [&] { SaveDocumentToRegisters(basket); });
    } else {
      SaveDocumentToRegisters(basket);
      EXPECT_FALSE(data::ErrorPending());
    }
  }
  // An unknown total takes the sum of the lines.
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 10.01);
}

TEST_F(WorkRegistersTest, AStornoWritesItsItemsAndAServiceSumItsOneRow) {
  fill_sale();
  CurrentDocument.DocType = "6";
  // Storno rows carry the document's own opening and closing date and time beside each item, so
  // the close set here must show up in the row unchanged, not replaced by the clock.
  CurrentDocument.CloseDate = "06.03.2024";
  CurrentDocument.CloseTime = "10:00:00";
  SaveDocumentToRegisters(basket);
  const std::string storno = work_table(reg::storno::kKind);
  ASSERT_EQ(last_record(storno), 3);
  EXPECT_EQ(row(storno, 2, 16), (Cells{CurrentDocument.UNP, "0000041", "000002", "СИРЕНЕ"_cp, "1", "27.77917", "p10",
                                       "20", "5.0008", "30.0100", "05.03.2024", "14:07:09", "06.03.2024", "10:00:00",
                                       "DT123456", "0007"}));
  EXPECT_FALSE(data::VDiskContains(work_table(reg::items::kKind)));
  EXPECT_FALSE(data::VDiskContains(work_table(reg::invoices::kKind)));  // no invoice number

  // A service cash deposit keeps one row in register 101 and nothing else.
  CurrentDocument.DocType = "4";
  // ServiceKind selects the service path. The line count must stay above 0, since a document
  // without lines has its working tables removed instead of written.
  CurrentDocument.ServiceKind = 3;
  CurrentDocument.LineCount = 1;
  // The sum is taken from the value column of row 1, not from quantity and price, and its blanks
  // are dropped.
  basket.SetCell(mainwindow::kBasketValue, 1, "  150.00 ");
  SaveDocumentToRegisters(basket);
  EXPECT_FALSE(data::VDiskContains(storno));
  const std::string service = work_table(reg::service::kKind);
  EXPECT_EQ(service, "N007_101.TLK");
  ASSERT_EQ(last_record(service), 1);
  const Cells s = row(service, 1, 9);
  EXPECT_EQ(cell_at(s, reg::service::kDeviceSerial), "DT123456");
  EXPECT_EQ(cell_at(s, reg::service::kDocumentNumber), "0000041");
  EXPECT_EQ(cell_at(s, reg::service::kOperator), "0007");
  EXPECT_EQ(cell_at(s, reg::service::kAmount), "150.00");
  EXPECT_EQ(cell_at(s, reg::service::kDate), today());
  EXPECT_EQ(cell_at(s, reg::service::kPartNumber), "0012_0000");
}

TEST_F(WorkRegistersTest, ARemovedLineGoesAtOnceToThePeriodRegister) {
  fill_sale();
  WriteAnnulledToRegisters(basket, 2);
  ASSERT_FALSE(data::ErrorPending());
  // The working table is only a stopover: once its row is in the period register it is removed,
  // otherwise the same annulled line would remain to be handled again.
  EXPECT_FALSE(data::VDiskContains(work_table(reg::annulled::kKind)));
  EXPECT_EQ(CurrentDocument.CloseDate, today());

  const std::string period = data::CurrentRegisterFileName(reg::annulled::kKind);
  data::BaseFObj reg;
  ASSERT_TRUE(reg.Open(period));
  // The period register did not exist before, so it is created with its titles in record 1, and
  // the first appended row lands in record 3.
  ASSERT_EQ(reg.LastRecord, 3);
  std::string text;
  reg.GetCell(1, reg::annulled::kOperator, text);
  EXPECT_EQ(text, "оп.к"_cp);  // the register's own titles
  // Built after the call because CloseTime is stamped by it; the earlier value would not match the
  // row.
  const Cells expected = {CurrentDocument.UNP, "0000041", "000002", "СИРЕНЕ"_cp, "1", "27.77917", "p10", "20",
                          "5.0008", "30.0100", "05.03.2024", "14:07:09", today(), CurrentDocument.CloseTime, "0007"};
  for (int32_t c = 1; c <= 15; ++c) {
    reg.GetCell(3, c, text);
    EXPECT_EQ(text, expected[static_cast<std::size_t>(c - 1)]) << c;
  }
  reg.Close();

  // A second removal is appended after it; an order file's line is not.
  WriteAnnulledToRegisters(basket, 1);
  // A key here means that an order file is being processed, and then a removed line is not
  // recorded. The count therefore ends at 4, from the second removal, and not at 5.
  OrderOperatorKey = "100";
  WriteAnnulledToRegisters(basket, 3);
  ASSERT_TRUE(reg.Open(period));
  EXPECT_EQ(reg.LastRecord, 4);
}

// After each change the working item tables (sold, reversed and annulled
// items) hold, byte for byte and down to the place and buffer the state file
// keeps, what writing every row anew into empty tables gives: rows left
// standing from the write before are only those that came out the same.
TEST_F(WorkRegistersTest, TheItemRowsAfterAChangeAreThoseOfARewriteFromEmptyTables) {
  fill_sale();
  // Saves the way a change in the basket does, then writes register 5 with all lines, so that a
  // single call covers the three item writers.
  const auto save = [&] {
    double discounts = 0;
    for (int32_t r = 1; r <= CurrentDocument.LineCount; ++r) discounts += ComputeLineAmounts(basket, r).Discount;
    // Needed before each save: the save before replaced -1 with its own sum, and after a changed
    // line that old sum would fail the check and end the program. The discount total has no such
    // fallback and is summed from the lines.
    CurrentDocument.Total = -1;  // the sum of the lines
    CurrentDocument.DiscountTotal = discounts;
    SaveDocumentToRegisters(basket);
    WriteAnnulledToRegisters(basket, 0);
  };
  // Each working item table as the state file would keep it.
  const auto tables = [&] {
    // Compares the raw table data, sizes, positions and buffer instead of cells, because a row
    // skipped as unchanged could leave equal cells but a different position or buffer in the saved
    // state.
    std::vector<std::string> held;
    for (data::RegisterKind kind : {reg::items::kKind, reg::storno::kKind, reg::annulled::kKind}) {
      data::VTableObj* t = nullptr;
      int32_t index = -1;
      data::VDiskFind(work_table(kind), t, index);
      if (!t) {
        held.push_back("none");
        continue;
      }
      const data::VFileObj& f = t->File;
      held.push_back(f.Data + "|" + std::to_string(f.Size) + " " + std::to_string(f.Position) + " " +
                     std::to_string(f.CurrentRecord) + " " + std::to_string(f.RecordCount) + " " +
                     std::to_string(t->LastRecord) + "|" + t->Buffer);
    }
    return held;
  };
  const auto set_quantity = [&](int32_t row, const char* q) { basket.SetCell(mainwindow::kBasketQuantity, row, q); };
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"the first write", [] {}},
      {"the same again", [] {}},
      {"a line added", [&] { set_line(4, "000004", "ВОДА"_cp, "6", "1.005"); }},
      {"a quantity in the middle", [&] { set_quantity(2, "3"); }},
      {"a discount", [&] { basket.SetCell(mainwindow::kBasketDiscount, 1, "a0.2"); }},
      {"a line removed from the middle", [&] { mainwindow::DeleteBasketRow(basket, 2); }},
      {"the last line removed", [&] { mainwindow::DeleteBasketRow(basket, CurrentDocument.LineCount); }},
      {"a row changed in the store", [&] {
         // Alters a record behind the writer's back while the basket stays the same. The next save
         // must restore it, which works only if rows are compared with what the table holds now,
         // not with what was last written.
         ASSERT_TRUE(data::VDiskSetCell(work_table(reg::items::kKind), 2, reg::line::kName, "ДРУГО"_cp));
       }},
      {"another UNP", [&] { CurrentDocument.UNP = "DT123456-0007-0000125"; }},
      {"prices without VAT", [&] { data::VatIncluded = 0; }},
      {"a reversal", [&] { CurrentDocument.DocType = "6"; }},
      {"a line added to the reversal", [&] { set_line(3, "000003", "КАШКАВАЛ"_cp, "2", "10.00"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    save();
    ASSERT_FALSE(data::ErrorPending());
    // The order matters: the tables saved over the previous step's rows are captured first, then
    // everything is cleared and saved again as the reference. The rewritten tables are the
    // starting point of the next step.
    const std::vector<std::string> kept = tables();
    ClearAllWorkRegisters();
    save();
    ASSERT_FALSE(data::ErrorPending());
    // (A sale's items stay beside a reversal's until the document is over.)
    const std::vector<std::string> rewritten = tables();
    for (std::size_t k = 0; k < kept.size(); ++k) {
      // Switching to a reversal leaves the sale's item table standing, while the rewrite after
      // clearing creates none, so there is nothing to compare it with. A table present only after
      // the rewrite still fails.
      if (rewritten[k] != "none") {
        EXPECT_EQ(kept[k], rewritten[k]) << "table " << k;
      }
    }
  }
}

TEST_F(WorkRegistersTest, AReceiptStartedHoldsEveryLineAsAnnulledAndItsProgressFile) {
  fill_sale();
  MarkReceiptStarted(basket);
  ASSERT_EQ(last_record(work_table(reg::annulled::kKind)), 3);
  EXPECT_EQ(vcell(work_table(reg::annulled::kKind), 3, reg::annulled::kQuantity), "0.125");
  // The fields are operator, document number, UNP, opening date and time, then the state. Paying
  // rewrites the line with 02 in place of 01 and leaves the rest alone.
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile),
            "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,01\r\n");
  WritePrinterState(2);
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile),
            "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,02\r\n");
  // The close keeps the state, with what the device printed, for the commit.
  CurrentDocument.DocNumber = 42;
  CurrentDocument.CloseDate = "05.03.2024";
  CurrentDocument.CloseTime = "14:08:30";
  WritePrinterState(3);
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile),
            "0007,0000042,DT123456-0007-0000124,05.03.2024,14:07:09,03,0000042,DT123456-0007-0000124,05.03.2024,"
            "14:08:30\r\n");
  WritePrinterState(0);  // after the commit
  EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
  WritePrinterState(0);  // no file: nothing to do
  EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
}

TEST_F(WorkRegistersTest, AnEmptyBasketRemovesTheOperatorsWorkingTablesOnly) {
  fill_sale();
  CurrentDocument.InvoiceNumberText = "ф.0000000001"_cp;
  SaveDocumentToRegisters(basket);
  ASSERT_TRUE(data::VDiskContains(work_table(reg::invoices::kKind)));
  // This name carries no operator number, yet it is removed along with the operator's tables;
  // U012_18_3.TLK belongs to operator 012 and has to survive.
  ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable("UF_SAMPLE.TLK", data::RegisterWidths(601), "", {}));
  ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable("U012_18_3.TLK", data::RegisterWidths(3), "", {}));
  // Flushed copies in the work folder go with them.
  ASSERT_TRUE(platform::make_dir(data::WorkDirName));
  data::VTableObj* items = nullptr;
  int32_t index = 0;
  data::VDiskFind(work_table(reg::items::kKind), items, index);
  // Puts the item table's file pair into the work folder, so the removal has files to delete as
  // well as a table to close in the store.
  ASSERT_TRUE(data::VDiskFlushTable(*items, "D\\U007_18_3.TLK", true));

  CurrentDocument.LineCount = 0;
  SaveDocumentToRegisters(basket);
  for (data::RegisterKind kind : {reg::sales::kKind, reg::payments::kKind, reg::items::kKind, reg::storno::kKind,
                                  reg::annulled::kKind, reg::service::kKind, reg::invoices::kKind})
    EXPECT_FALSE(data::VDiskContains(work_table(kind))) << kind;
  EXPECT_FALSE(data::VDiskContains("UF_SAMPLE.TLK"));
  EXPECT_FALSE(platform::file_exists("D\\U007_18_3.TLK"));
  EXPECT_FALSE(platform::file_exists("D\\U007_18_3.FMT"));
  EXPECT_TRUE(data::VDiskContains("U012_18_3.TLK"));  // another operator's

  // Nothing there: nothing to do, nothing reported.
  ClearAllWorkRegisters();
  EXPECT_FALSE(data::ErrorPending());

  // Nobody logged in has no working tables.
  data::LoadOperator(CurrentDocument, 0);
  // Without an operator there is no table name to open, so the call must fail and leave no table
  // open.
  EXPECT_FALSE(OpenWorkRegister(3));
  EXPECT_EQ(data::VDiskOpenCount(), 0);
}


// A sale's saves delete the files of the operator's service-sum and invoice
// tables in the work folder. Once they were found gone the saves need not
// look again, but only while nothing can have put them back: files made in
// the folder after a save that found them gone, in a folder whose last change
// lies well back, go at the next save.
TEST_F(WorkRegistersTest, ExtraTablesFilesPutBackInTheWorkFolderGoAtTheNextSave) {
  fill_sale();
  ASSERT_TRUE(platform::make_dir(data::WorkDirName));
  // Creating or deleting a file in a folder renews the folder's change time. Setting it five
  // minutes back makes the folder look long untouched, the condition under which a save may rely
  // on an earlier finding.
  const auto age_folder = [] {
    std::filesystem::last_write_time(data::WorkDirName,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  for (data::RegisterKind kind : {reg::service::kKind, reg::invoices::kKind}) {
    SCOPED_TRACE(kind);
    const std::string name = data::WorkDirName + "\\" + work_table(kind);
    // Cuts the four characters of ".TLK", so that both files of the pair can be named from one
    // base.
    const std::string base = name.substr(0, name.size() - 4);
    // The second round starts after a save that has just deleted the pair, so what was remembered
    // in the first round must not hide files that appear again.
    for (int round = 0; round < 2; ++round) {
      age_folder();
      SaveDocumentToRegisters(basket);  // finds them gone
      ASSERT_NO_FATAL_FAILURE(data::testing::write_file(base + ".TLK", "left"));
      ASSERT_NO_FATAL_FAILURE(data::testing::write_file(base + ".FMT", "1\r\n"));
      SaveDocumentToRegisters(basket);
      ASSERT_FALSE(data::ErrorPending());
      EXPECT_FALSE(platform::file_exists(base + ".TLK")) << round;
      EXPECT_FALSE(platform::file_exists(base + ".FMT")) << round;
    }
  }
}

}  // namespace
}  // namespace orvel::documents
