// Re-creating A4 documents from a small set of registers: the document handed
// to the page (lines, payments, type, references), the A4 values the page
// reads while it is made and afterwards, and the documents that are refused.
#include "admin/recreate_invoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/report_fixture_test.h"
#include "admin/storno_lists.h"
#include "data/registers.h"
#include "data/settings.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/register_month.h"
#include "support/table_builder.h"

namespace orvel::documents {
// Goods rows compared and printed whole.
bool operator==(const documents::A4GoodsRow& a, const documents::A4GoodsRow& b) {
  // The cells are compared as text, so "2.4" and "2.40" are different rows; the tests thus check
  // the printed decimals as well as the amounts.
  return a.Position == b.Position && a.Code == b.Code && a.Name == b.Name && a.TaxGroup == b.TaxGroup &&
         a.Unit == b.Unit && a.Quantity == b.Quantity && a.Price == b.Price && a.Value == b.Value &&
         a.Discount == b.Discount;
}
// GoogleTest finds this operator by argument-dependent lookup, so it has to stand in the namespace
// of A4GoodsRow. The Windows-1251 texts are turned into UTF-8 to be readable in a failure message.
std::ostream& operator<<(std::ostream& os, const documents::A4GoodsRow& r) {
  return os << "{" << r.Position << " " << r.Code << " " << platform::cp1251_to_utf8(r.Name) << " "
            << platform::cp1251_to_utf8(r.TaxGroup) << " " << platform::cp1251_to_utf8(r.Unit) << " " << r.Quantity
            << " x " << r.Price << " = " << r.Value << " " << r.Discount << "}";
}
}  // namespace orvel::documents

namespace orvel::admin {
namespace {

namespace headless = platform::ui::headless;
using documents::A4GoodsRow;

const std::string kSerial = "DT000001";

// What the page was given: its input and the A4 values it read.
struct Page {
  // The page maker in SetUp fills these members by position. Keep the two orders the same: sale
  // and ref are both strings, so swapping them would still compile.
  documents::A4Input input;
  int64_t invoice = 0;
  int32_t receipt = 0;
  std::string sale, ref;
  uint8_t recreated = 0, stamp = 0, receipt_flag = 0;
  std::string storno_key;
};

class RecreateInvoiceTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The receipts below are dated the 19th and 20th of March 2024, so the clock is fixed on the
    // 20th and the receipt list is set to look 3 days back.
    today_.wYear = 2024;
    today_.wMonth = 3;
    today_.wDay = 20;
    today_.wHour = 9;
    platform::set_fixed_clock(&today_);
    days_back_ = data::ReceiptDaysBack;
    data::ReceiptDaysBack = 3;
    vat_included_ = data::VatIncluded;
    // With VAT included, a unit price is kept without VAT in the registers and comes back with it
    // on the page: 2.5 at 20 % is printed as 3.00.
    data::VatIncluded = 1;
    ReportPeriod = ReportPeriodRec{};
    // No A4 values a test before left.
    documents::ClearA4Values();
    // What the page reads is put back to its earlier value after each page, so the credit note
    // test can expect an empty storno source afterwards only if it starts out empty here.
    documents::ReceiptDocumentFlag = 0;
    documents::StornoSourceKey.clear();
    documents::StornoSourceDate.clear();
    documents::StornoSourceNumber.clear();
    documents::StornoSourceUNP.clear();
    platform::set_shell_open_handler([](const std::string&) { return true; });
    // Takes the place of the real page maker and returns "", which means made. The A4 values must
    // be copied during the call, because MakePage puts the cashier's values back as soon as it
    // returns.
    ProduceRecreatedDocument = [this](const documents::A4Input& input) {
      pages_.push_back({input, documents::InvoiceDocNumber, documents::DocReceiptNumber,
                        documents::DocSaleNumberText, documents::InvoiceRefText, documents::RecreatedDocumentFlag,
                        documents::StampFlag, documents::ReceiptDocumentFlag, documents::StornoSourceKey});
      return std::string();
    };
    // The client is looked up by name, so the name here must equal the one in the invoice rows.
    // The VAT number stands only in this table, which lets a test tell a found client from one
    // kept from the invoice row.
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        data::clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10",
        "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp,
        {{"5", "ФИРМА ООД"_cp, "BG123456789", "123456789", "", "СОФИЯ"_cp, "ул. Роза 1"_cp, "Иван Иванов"_cp}}));

    // Two receipts on one invoice: the first paid in cash, the second by card
    // and in cash.
    sale(1, "19.03.2024", {{"000001", name("ЯБЪЛКИ"_cp, "кг"_cp), "2", "1", "", "20", "2.4"},
                           {"000002", name("КРУШИ"_cp, "бр"_cp), "1", "2.5", "p10", "20", "2.7"}},
         {{"P", "5.1"}});
    // 1.5 at 12.00 with VAT is 18.00, less the discount amount of 1 gives 17, paid as 10 and 7.
    sale(2, "20.03.2024", {{"000003", name("СЛИВИ"_cp, "кг"_cp), "1.5", "10", "a1", "20", "17"}}, {{"D", "10"}, {"P", "7"}});
    // A document has one row for each payment, so sale 2 stands twice and its lines must still be
    // taken once. The rows of one document have to follow each other, since the search stops at
    // the first row with another number.
    invoice("ф.0000000012"_cp, "20.03.2024", 1, "5.1", "P", "");
    invoice("ф.0000000012"_cp, "20.03.2024", 2, "10", "D", "");
    invoice("ф.0000000012"_cp, "20.03.2024", 2, "7", "P", "");
    // An invoice of one receipt and its credit note.
    sale(3, "19.03.2024", {{"000001", name("ЯБЪЛКИ"_cp, "кг"_cp), "3", "1", "", "20", "3.6"}}, {{"P", "3.6"}});
    invoice("ф.0000000013"_cp, "19.03.2024", 3, "3.6", "P", "");
    // Sale 30 has no sold items in the registers: the lines can come only from the invoice named
    // in the last argument.
    invoice("к.0000000004"_cp, "20.03.2024", 30, "-3.6", "P", "ф.0000000013"_cp);
    // A receipt document of one receipt.
    sale(4, "20.03.2024", {{"000002", name("КРУШИ"_cp, "бр"_cp), "1", "2.5", "", "20", "3"}}, {{"P", "3"}});
    invoice("р.0000007"_cp, "20.03.2024", 4, "3", "P", "");
    // A device invoice; an invoice whose sold item does not read; one whose
    // lines are not in the registers.
    invoice("0000000123", "20.03.2024", 1, "5.1", "P", "");
    // The comma in "1,5" keeps the quantity from reading as a number, which refuses the whole
    // document.
    sale(5, "20.03.2024", {{"000001", name("ЯБЪЛКИ"_cp, "кг"_cp), "1,5", "1", "", "20", "1.8"}}, {{"P", "1.8"}});
    invoice("ф.0000000014"_cp, "20.03.2024", 5, "1.8", "P", "");
    // Sale 6 is named here but never written by sale(), so its УНП finds no sold items.
    invoice("ф.0000000015"_cp, "20.03.2024", 6, "1", "P", "");
  }
  void TearDown() override {
    // The maker set in SetUp captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    ProduceRecreatedDocument = documents::ProduceA4Document;
    platform::set_shell_open_handler(nullptr);
    platform::set_fixed_clock(nullptr);
    data::ReceiptDaysBack = days_back_;
    data::VatIncluded = vat_included_;
    ReportTest::TearDown();
  }

  static std::string number(int32_t n) { return data::IntToStrZeroPad(n, 7); }
  // The key that joins a sale's rows in the registers: sale 1 is "DT000001-0001-0000001" in its
  // sold items, payments and invoice rows alike.
  static std::string unp(int32_t n) { return kSerial + "-0001-" + number(n); }
  // A stock name as the registers keep it: the name, the department letter
  // and the unit.
  static std::string name(const std::string& text, const std::string& unit) {
    std::string padded = text;
    // Windows-1251 has one byte for a letter, so 38 bytes are 38 characters. The department letter
    // then falls on position 39 and the unit starts at 41, whatever the length of the name.
    padded.resize(38, ' ');
    return padded + "Б"_cp + " " + unit;
  }

  static void add_row(data::RegisterKind kind, const std::string& date, const std::vector<std::string>& cells) {
    // The register is chosen by year and month, cut from a dd.mm.yyyy date: "19.03.2024" gives
    // "2403". Another date format would pick the wrong characters.
    ASSERT_TRUE(orvel::testing::append_register_row(kind, date.substr(8, 2) + date.substr(3, 2), cells));
  }
  // A receipt: its sold items (code, name, quantity, unit price without VAT,
  // discount, VAT rate, value) and its payments (letter, amount), which add
  // up to the values.
  static void sale(int32_t n, const std::string& date, const data::testing::Rows& items,
                   const data::testing::Rows& paid) {
    double due = 0;
    for (const auto& i : items) {
      add_row(3, date, {unp(n), number(n), i[0], i[1], i[2], i[3], i[4], i[5], "0", i[6], ""});
      due += data::NumberOrZero(i[6]);
    }
    // One row for each payment, all with the УНП of the sale; rebuilding makes one receipt entry
    // from each of them.
    for (const auto& p : paid) add_row(2, date, {unp(n), number(n), date, date, p[1], date, "0001", p[1], "0", p[0], kSerial});
    add_row(1, date, {unp(n), number(n), "0001 ОБЕКТ"_cp, date, "10:00:00", "0001", "0001", "0", "0", "0",
                      data::FloatToStrTrimmed(due), "", "", date, "10:00:00", "", "", ""});
  }
  static void invoice(const std::string& doc, const std::string& date, int32_t saleNumber, const std::string& sum,
                      const std::string& letter, const std::string& credits) {
    // The client's code and name are the same in all invoice rows. The credits cell holds the
    // number of the document being credited and is empty for the others.
    add_row(601, date, {doc, date, number(saleNumber), unp(saleNumber), sum, letter, "5", "ФИРМА ООД"_cp, credits, ""});
  }

  bool recreate(const std::string& word) {
    return run([&] { RecreateInvoiceFromRegister(word); });
  }

  platform::SYSTEMTIME today_{};
  int32_t days_back_ = 3;
  int32_t vat_included_ = 1;
  std::vector<Page> pages_;
};

// Sets the cashier's values to ones that differ from those the page needs, then checks both sides:
// what the page saw, and what is left once it is made.
TEST_F(RecreateInvoiceTest, AnInvoiceOverTwoReceiptsHasBothSalesLinesAndAReceiptForEachPayment) {
  // The A4 values of the cashier's own document, as its save dialog left them.
  documents::InvoiceDocNumber = 77;
  documents::DocReceiptNumber = 8;
  documents::DocSaleNumberText = "0000041";
  documents::InvoiceRefText = "01.03.2024";
  documents::StampFlag = 1;
  documents::ReceiptDocumentFlag = 1;
  documents::StornoSourceKey = "ф.0000000001"_cp;
  documents::StornoSourceUNP = "U";
  const ReportPeriodRec period = ReportPeriod;

  ASSERT_TRUE(recreate("ф.0000000012"_cp));
  ASSERT_EQ(pages_.size(), 1u);
  const Page& page = pages_[0];
  const documents::A4Input& in = page.input;
  EXPECT_EQ(in.Document.DocType, "7");
  // Positions run on from one sale to the next. The second value is 3.00 less 10 %, the third
  // 18.00 less 1.
  EXPECT_EQ(in.Goods, (std::vector<A4GoodsRow>{
                          {"1", "000001", "ЯБЪЛКИ"_cp, "Б"_cp, "кг"_cp, "2", "1.20", "2.40", ""},
                          {"2", "000002", "КРУШИ"_cp, "Б"_cp, "бр"_cp, "1", "3.00", "2.70", "10 %"},
                          {"3", "000003", "СЛИВИ"_cp, "Б"_cp, "кг"_cp, "1.5", "12.00", "17.00", "1"},
                      }));
  EXPECT_DOUBLE_EQ(in.Document.Total, 22.1);
  EXPECT_EQ(in.Document.LineCount, 3);
  // Sale 2 appears twice because it has two payments, although its lines are taken once.
  EXPECT_EQ(in.ReceiptSales, (std::vector<std::string>{number(1), number(2), number(2)}));
  // More than one payment row over all the sales gives 'X' in place of a single payment letter.
  EXPECT_EQ(in.Client.PaymentCode, 'X');
  EXPECT_EQ(in.Document.PaymentParts, "БРОЙ:5.1 КАРТА:10 БРОЙ:7"_cp);
  EXPECT_EQ(in.Client.Name, "ФИРМА ООД"_cp);
  EXPECT_EQ(in.Client.VATNumber, "BG123456789");
  EXPECT_EQ(in.Document.ClientCode, "5");
  EXPECT_EQ(in.Document.CloseDate, "20.03.2024");
  EXPECT_FALSE(in.Receipt);
  // The document's rate is that of its first line.
  EXPECT_DOUBLE_EQ(in.VatRate, 20);
  EXPECT_EQ(in.StornoSourceKey, "");
  // The page's values while it was made.
  EXPECT_EQ(page.invoice, 12);
  EXPECT_EQ(page.ref, "20.03.2024");
  // Each sale overwrites the sale number, so the last one is printed.
  EXPECT_EQ(page.sale, number(2));
  EXPECT_EQ(page.recreated, 1);
  EXPECT_EQ(page.stamp, 0);
  EXPECT_EQ(page.receipt_flag, 0);
  EXPECT_EQ(page.storno_key, "");
  // The cashier's, afterwards.
  EXPECT_EQ(documents::InvoiceDocNumber, 77);
  EXPECT_EQ(documents::DocReceiptNumber, 8);
  EXPECT_EQ(documents::DocSaleNumberText, "0000041");
  EXPECT_EQ(documents::InvoiceRefText, "01.03.2024");
  EXPECT_EQ(documents::RecreatedDocumentFlag, 0);
  EXPECT_EQ(documents::StampFlag, 1);
  EXPECT_EQ(documents::ReceiptDocumentFlag, 1);
  EXPECT_EQ(documents::StornoSourceKey, "ф.0000000001"_cp);
  EXPECT_EQ(documents::StornoSourceUNP, "U");
  EXPECT_EQ(ReportPeriod.FromDate, period.FromDate);
  EXPECT_EQ(ReportPeriod.ToDate, period.ToDate);
  // The receipt list is built only to fill the register copies, and its table is deleted before
  // the page is made.
  EXPECT_FALSE(data::DataFilePresent(kReceiptListTable));
}

TEST_F(RecreateInvoiceTest, ACreditNoteHasTheLinesOfTheInvoiceItNames) {
  ASSERT_TRUE(recreate("к.0000000004"_cp));
  ASSERT_EQ(pages_.size(), 1u);
  const Page& page = pages_[0];
  const documents::A4Input& in = page.input;
  EXPECT_EQ(in.Document.DocType, "6");
  EXPECT_EQ(in.StornoSourceKey, "ф.0000000013"_cp);
  // The source's date is that of the credited invoice, while the note keeps its own closing date
  // of the 20th.
  EXPECT_EQ(in.StornoSourceDate, "19.03.2024");
  EXPECT_EQ(in.StornoSourceNumber, number(3));
  EXPECT_EQ(in.StornoSourceUNP, unp(3));
  // Quantity and value are negated only in the printed row. The total is summed from the amounts
  // before that, so it stays 3.6.
  EXPECT_EQ(in.Goods,
            (std::vector<A4GoodsRow>{{"1", "000001", "ЯБЪЛКИ"_cp, "Б"_cp, "кг"_cp, "-3", "1.20", "-3.60", ""}}));
  EXPECT_DOUBLE_EQ(in.Document.Total, 3.6);
  EXPECT_EQ(in.Client.PaymentCode, 'P');
  EXPECT_EQ(in.Document.CloseDate, "20.03.2024");
  EXPECT_EQ(page.invoice, 4);
  EXPECT_EQ(page.ref, "20.03.2024");
  EXPECT_EQ(page.storno_key, "ф.0000000013"_cp);
  EXPECT_EQ(documents::StornoSourceKey, "");
}

TEST_F(RecreateInvoiceTest, AReceiptDocumentTakesTheReceiptNumber) {
  ASSERT_TRUE(recreate("р.0000007"_cp));
  ASSERT_EQ(pages_.size(), 1u);
  const Page& page = pages_[0];
  EXPECT_TRUE(page.input.Receipt);
  EXPECT_EQ(page.input.Document.DocType, "0");
  EXPECT_EQ(page.input.Document.UNP, unp(4));
  // The first two characters are dropped and the rest is read as a number: "р.0000007" gives 7. It
  // goes to the receipt number, and the invoice number stays 0.
  EXPECT_EQ(page.receipt, 7);
  EXPECT_EQ(page.invoice, 0);
  EXPECT_EQ(page.receipt_flag, 1);
}

TEST_F(RecreateInvoiceTest, DocumentsThatAreNotMadeAgain) {
  struct Case {
    std::string number;
    std::string message;  // the message shown; empty for none
  };
  // The digits-only number does have an invoice row in the registers, so its refusal comes from
  // the form of the number and not from a failed search.
  const std::vector<Case> cases = {
      {"0000000123", kDeviceInvoiceRefusal},
      {"ф.0000000099"_cp, ""},  // not in the registers of the period
      {"ф.0000000014"_cp, kRecreationRefusal + "редът на продажба "_cp + number(5) + " с код 000001 не се чете"_cp},
      {"ф.0000000015"_cp, kRecreationRefusal + "няма редове на продажба "_cp + number(6)},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::cp1251_to_utf8(c.number));
    // SetUp runs once for the whole loop, so the pages and the message script are cleared for each
    // case.
    pages_.clear();
    headless::clear_script();
    if (!c.message.empty()) headless::expect_message(c.message);
    // The list of shown messages keeps growing over the cases, so the count before the call is the
    // base: one more for a refusal, none for a silent return.
    const std::size_t shown = headless::shown_messages().size();
    ASSERT_TRUE(recreate(c.number));
    EXPECT_NO_THROW(headless::verify_script_done());
    EXPECT_EQ(headless::shown_messages().size(), shown + (c.message.empty() ? 0 : 1));
    EXPECT_TRUE(pages_.empty());
  }
}

TEST_F(RecreateInvoiceTest, ThePagesRefusalIsShown) {
  ProduceRecreatedDocument = [](const documents::A4Input&) { return std::string("cannot write INVOICE.HTML"); };
  headless::expect_message("cannot write INVOICE.HTML");
  ASSERT_TRUE(recreate("ф.0000000013"_cp));
  // The flag is put back by the destructor of A4ValuesKept, so a refused page leaves the values as
  // a made one does.
  EXPECT_EQ(documents::RecreatedDocumentFlag, 0);
}

}  // namespace
}  // namespace orvel::admin
