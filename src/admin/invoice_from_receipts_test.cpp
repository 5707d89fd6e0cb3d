// Loading earlier receipts from the registers into the line buffer, the
// invoice sample and the document's client and payment: the lines' prices
// from their values and discounts, the payment rows, the client of the first
// receipt, the bound on the lines, and the combined payment text; and the
// receipts found through the registers' run index by sale as a reading of
// each register from its first record finds them.
#include "admin/invoice_from_receipts.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

#include "admin/register_rows.h"
#include "admin/report_fixture_test.h"
#include "data/client_record.h"
#include "data/document_record.h"
#include "data/register_day_index.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "support/table_builder.h"

namespace orvel::admin {
namespace {

namespace headless = platform::ui::headless;
using data::CurrentClient;
using data::CurrentDocument;

const std::string kPeriod = "2403";
const std::string kDate = "19.03.2024";

std::string unp_of(const std::string& serial, int32_t sale) {
  return serial + "-0001-" + data::IntToStrZeroPad(sale, 7);
}

// A register line: code, quantity, unit price, discount, value.
struct RegLine {
  std::string code, quantity, unit_price, discount, value;
};
// A payment row: letter, amount without VAT, VAT.
struct RegPayment {
  std::string letter, net, vat;
};

class InvoiceFromReceiptsTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(data::clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10",
        "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp,
                                                       {{"21", "ФИРМА ЕООД"_cp}, {"22", "ДРУГА ООД"_cp}}));
    CurrentDocument = data::DocumentRec{};
    CurrentClient = data::ClientRec{};
    documents::OrderHeader = documents::OrderHeaderRec{};
    ReceiptPaymentList.clear();
    buffer_.assign(200, documents::ImportLineRec{});
    while (data::VDiskContains(sample_name())) data::VDiskCloseTable(sample_name());
  }

  static std::string sample_name() { return data::RegisterSampleFile(601); }

  static void append(data::RegisterKind kind, const std::vector<std::string>& cells) {
    const std::string name = data::RegisterFileName(kPeriod, kind);
    ASSERT_TRUE(data::EnsureRegisterFile(kind, name));
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(name));
    std::string record(static_cast<std::size_t>(t.record_length()), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) t.PutCellTo(record, static_cast<int32_t>(c) + 1, cells[c]);
    ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
  }

  // A receipt in the three registers of the month.
  static void receipt(const std::string& unp, int32_t sale, const std::string& client, const std::vector<RegLine>& lines,
                      const std::vector<RegPayment>& payments) {
    const std::string number = data::IntToStrZeroPad(sale, 7);
    append(1, {unp, number, "0001", kDate, "10:00:00", "0001", "0001", "", "", "", "", "", "", kDate, "10:00:00",
               client});
    for (const RegLine& l : lines)
      append(3, {unp, number, l.code, "СТОКА "_cp + l.code, l.quantity, l.unit_price, l.discount, "20", "0",
                 l.value});
    for (const RegPayment& p : payments)
      append(2, {unp, number, kDate, kDate, "", "18.03.2024", "0001", p.net, p.vat, p.letter, "DT000001"});
  }

  void load(int32_t sale, const std::string& unp) {
    EXPECT_TRUE(run([&] { LoadEarlierReceipt(kPeriod, data::IntToStrZeroPad(sale, 7), unp, buffer_, payment_rows_); }));
  }

  // The invoice sample's rows 1 on, columns 3 to 8, trimmed.
  static std::vector<std::vector<std::string>> sample_rows() {
    std::vector<std::vector<std::string>> rows;
    if (!data::VDiskOpenTable(sample_name())) return rows;
    data::VTableObj& t = *data::CurrentVTable;
    for (int32_t r = 1; r <= t.LastRecord; ++r) {
      std::vector<std::string> row;
      for (int32_t c = 3; c <= 8; ++c) {
        std::string cell;
        t.GetCell(r, c, cell);
        row.push_back(data::TrimStr(cell));
      }
      rows.push_back(row);
    }
    data::VDiskPopCurrent();
    return rows;
  }

  documents::ImportLineBuffer buffer_;
  int32_t payment_rows_ = 0;
};

TEST_F(InvoiceFromReceiptsTest, TheLinesTakeTheirPricesFromValueAndDiscount) {
  receipt(unp_of("DT000001", 5), 5, "",
          {{"000001", "1", "100", "p10", "90.00"},
           {"000002", "0", "5", "", "5.00"},
           {"000003", "2", "7.50", "p100", "0.00"},
           {"000004", "2", "5", "a2", "8.00"},
           {"000005", "3", "3.3333", "", "10.00"}},
          {{"P", "94.43", "18.57"}});
  // The same sale number on another device is another receipt.
  receipt(unp_of("DT000002", 5), 5, "", {{"000009", "1", "1", "", "1.00"}}, {{"P", "0.83", "0.17"}});
  load(5, unp_of("DT000001", 5));
  struct Expected {
    std::string code;
    double quantity, price, value;
    std::string discount;
  };
  const std::vector<Expected> expected = {
      {"000001", 1, 100, 90, "p10"},  {"000002", 1, 5, 5, ""},   {"000003", 2, 7.5, 0, "p100"},
      {"000004", 2, 5, 8, "a2"},      {"000005", 3, 10.0 / 3, 10, ""},
  };
  ASSERT_EQ(documents::OrderHeader.LineCount, static_cast<int32_t>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const documents::ImportLineRec& l = buffer_[i];
    EXPECT_EQ(l.Code, expected[i].code);
    EXPECT_EQ(l.Name, "СТОКА "_cp + expected[i].code);
    EXPECT_DOUBLE_EQ(l.Quantity, expected[i].quantity) << l.Code;
    EXPECT_NEAR(l.Price, expected[i].price, 1e-9) << l.Code;
    EXPECT_DOUBLE_EQ(l.Value, expected[i].value) << l.Code;
    EXPECT_EQ(l.Discount, expected[i].discount) << l.Code;
    EXPECT_TRUE(l.Barcode.empty() && l.DocKey.empty());
  }
  EXPECT_EQ(CurrentDocument.DocType, "7");
  EXPECT_EQ(CurrentDocument.DocDate, "18.03.2024");
  EXPECT_EQ(CurrentClient.PaymentCode, 'P');
  EXPECT_EQ(sample_rows(),
            (std::vector<std::vector<std::string>>{{"0000005", unp_of("DT000001", 5), "113.00", "P", "", ""}}));
}

TEST_F(InvoiceFromReceiptsTest, OneReceiptPaidInTwoKindsGivesTwoInvoiceRows) {
  receipt(unp_of("DT000001", 7), 7, "21", {{"000001", "1", "5", "", "5.00"}},
          {{"P", "2.50", "0.50"}, {"D", "1.67", "0.33"}});
  load(7, unp_of("DT000001", 7));
  EXPECT_EQ(CurrentClient.PaymentCode, 'X');
  EXPECT_EQ(CurrentClient.Name, "ФИРМА ЕООД"_cp);
  EXPECT_EQ(CurrentDocument.ClientCode, "21");
  EXPECT_EQ(CurrentDocument.ClientRef, "NФИРМА ЕООД"_cp);
  const std::string unp = unp_of("DT000001", 7);
  EXPECT_EQ(sample_rows(), (std::vector<std::vector<std::string>>{{"0000007", unp, "3.00", "P", "21", "ФИРМА ЕООД"_cp},
                                                                  {"0000007", unp, "2.00", "D", "21", "ФИРМА ЕООД"_cp}}));
  ASSERT_EQ(ReceiptPaymentList.size(), 2u);
  std::string parts;
  BuildCombinedPaymentText(parts);
  EXPECT_EQ(parts, "БРОЙ:3.00 КАРТА:2.00"_cp);
  EXPECT_EQ(payment_rows_, 2);
}

TEST_F(InvoiceFromReceiptsTest, TwoCashReceiptsKeepTheClientOfTheFirst) {
  receipt(unp_of("DT000001", 1), 1, "21", {{"000001", "1", "1.20", "", "1.20"}}, {{"P", "1.00", "0.20"}});
  receipt(unp_of("DT000001", 2), 2, "22", {{"000002", "2", "1.80", "", "3.60"}}, {{"P", "3.00", "0.60"}});
  load(1, unp_of("DT000001", 1));
  load(2, unp_of("DT000001", 2));
  EXPECT_EQ(CurrentClient.Code, "21");
  EXPECT_EQ(CurrentClient.PaymentCode, 'P');
  EXPECT_EQ(documents::OrderHeader.LineCount, 2);
  EXPECT_EQ(sample_rows(),
            (std::vector<std::vector<std::string>>{{"0000001", unp_of("DT000001", 1), "1.20", "P", "21", "ФИРМА ЕООД"_cp},
                                                   {"0000002", unp_of("DT000001", 2), "3.60", "P", "21", "ФИРМА ЕООД"_cp}}));
  std::string parts;
  BuildCombinedPaymentText(parts);
  EXPECT_EQ(parts, "БРОЙ:1.20 БРОЙ:3.60"_cp);
}

TEST_F(InvoiceFromReceiptsTest, AReceiptWithoutPaymentsKeepsItsTotalAndItsRow) {
  receipt(unp_of("DT000001", 1), 1, "", {{"000001", "1", "1.20", "", "1.20"}}, {});
  receipt(unp_of("DT000001", 2), 2, "", {{"000002", "1", "2.00", "", "2.00"}}, {{"P", "1.67", "0.33"}});
  load(1, unp_of("DT000001", 1));
  load(2, unp_of("DT000001", 2));
  EXPECT_EQ(sample_rows(), (std::vector<std::vector<std::string>>{{"0000001", unp_of("DT000001", 1), "1.20", "", "", ""},
                                                                  {"0000002", unp_of("DT000001", 2), "2.00", "P", "", ""}}));
}

TEST_F(InvoiceFromReceiptsTest, TheLoadingStopsAtTheBasketsLines) {
  std::vector<RegLine> lines(100, RegLine{"000001", "1", "1", "", "1.00"});
  receipt(unp_of("DT000001", 1), 1, "", lines, {{"P", "83.33", "16.67"}});
  receipt(unp_of("DT000001", 2), 2, "", lines, {{"P", "83.33", "16.67"}});
  lines.resize(80);
  receipt(unp_of("DT000001", 3), 3, "", lines, {{"P", "66.67", "13.33"}});
  load(1, unp_of("DT000001", 1));
  headless::expect_message("Твърде много редове за една фактура - бон 0000002 не е зареден"_cp);
  load(2, unp_of("DT000001", 2));
  headless::verify_script_done();
  load(3, unp_of("DT000001", 3));
  EXPECT_EQ(documents::OrderHeader.LineCount, 180);
  const auto rows = sample_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "0000001");
  EXPECT_EQ(rows[1][0], "0000003");
}

// What loading a set of receipts left: every field of the buffer's lines, the
// invoice sample's records, the payment list, and the document's and the
// client's fields the loading sets.
struct Loaded {
  std::vector<std::string> lines, sample, payments, document;
  bool operator==(const Loaded&) const = default;
};

class InvoiceFromIndexedReceiptsTest : public InvoiceFromReceiptsTest {
 protected:
  // A busy month: three cashiers on two devices, card and combined payments.
  static void generate() {
    orvel::testing::RegisterMonths wanted;
    wanted.last_period = kPeriod;
    wanted.months = 1;
    wanted.documents_per_day = 40;
    wanted.operators = 3;
    wanted.second_device_serial = "DT000002";
    wanted.card_every = 4;
    wanted.combined_every = 5;
    orvel::testing::GeneratedRegisters out;
    ASSERT_TRUE(orvel::testing::generate_registers(wanted, out));
  }
  // The УНП and sale number of a data row of the sales register.
  static std::pair<std::string, std::string> receipt_at(int32_t row) {
    data::BaseFObj t;
    EXPECT_TRUE(t.Open(data::RegisterFileName(kPeriod, 1)));
    std::string unp, sale;
    t.GetCell(row, 1, unp);
    t.GetCell(row, 2, sale);
    return {data::TrimStr(unp), data::TrimStr(sale)};
  }
  // The records from the first row of the УНП on cut off a register of the
  // month (none when it is not there).
  static std::vector<std::string> cut_from(data::RegisterKind kind, const std::string& unp, int32_t skip = 0) {
    data::BaseFObj t;
    EXPECT_TRUE(t.Open(data::RegisterFileName(kPeriod, kind)));
    std::vector<std::string> cut;
    int32_t from = 0;
    if (!t.FindNext(unp, from, 1, true)) return cut;
    from += skip;
    for (int32_t r = from; r <= t.LastRecord; ++r) {
      t.ReadRecord(r);
      cut.push_back(t.Buffer);
    }
    EXPECT_TRUE(t.TruncateAt(from));
    return cut;
  }
  // The sold-items rows of the УНП.
  static int32_t item_rows(const std::string& unp) {
    data::BaseFObj t;
    EXPECT_TRUE(t.Open(data::RegisterFileName(kPeriod, 3)));
    int32_t n = 0;
    std::string cell;
    for (int32_t r = 3; r <= t.LastRecord; ++r) {
      t.GetCell(r, 1, cell);
      n += cell == unp;
    }
    return n;
  }
  // The month's registers dated an hour back, as between sales (a run index
  // found then is kept for the next lookup).
  static void settle() {
    const time_t back = ::time(nullptr) - 3600;
    const struct timeval times[2] = {{back, 0}, {back, 0}};
    for (data::RegisterKind kind : {1, 2, 3})
      ::utimes(platform::to_system_path(data::RegisterFileName(kPeriod, kind)).c_str(), times);
  }
  static void append_records(data::RegisterKind kind, const std::vector<std::string>& records) {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::RegisterFileName(kPeriod, kind)));
    for (const std::string& record : records) ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
  }

  // The receipts (УНП, sale) loaded one after another as one invoice.
  Loaded load_all(const std::vector<std::pair<std::string, std::string>>& receipts, ReceiptRowSearch search) {
    CurrentDocument = data::DocumentRec{};
    CurrentClient = data::ClientRec{};
    documents::OrderHeader = documents::OrderHeaderRec{};
    ReceiptPaymentList.clear();
    buffer_.assign(200, documents::ImportLineRec{});
    payment_rows_ = 0;
    while (data::VDiskContains(sample_name())) data::VDiskCloseTable(sample_name());
    for (const auto& [unp, sale] : receipts)
      EXPECT_TRUE(run([&] { LoadEarlierReceipt(kPeriod, sale, unp, buffer_, payment_rows_, search); }));
    Loaded out;
    for (int32_t i = 0; i < documents::OrderHeader.LineCount; ++i) {
      const documents::ImportLineRec& l = buffer_[static_cast<std::size_t>(i)];
      out.lines.push_back(l.Code + "|" + l.Name + "|" + l.Barcode + "|" + data::FloatToDecimalsStr(l.Quantity, 6) + "|" +
                          data::FloatToDecimalsStr(l.Price, 6) + "|" + data::FloatToDecimalsStr(l.Value, 6) + "|" +
                          l.Discount + "|" + l.DocKey + "|" + std::to_string(l.Flags));
    }
    if (data::VDiskOpenTable(sample_name())) {
      data::VTableObj& t = *data::CurrentVTable;
      for (int32_t r = 1; r <= t.LastRecord; ++r) {
        t.ReadRecord(r);
        out.sample.push_back(t.Buffer);
      }
      data::VDiskPopCurrent();
    }
    for (const ReceiptPaymentRec& p : ReceiptPaymentList)
      out.payments.push_back(std::string(1, p.Code) + "|" + data::FloatToDecimalsStr(p.Amount, 6) + "|" + p.AmountText);
    out.document = {CurrentDocument.DocDate,      CurrentDocument.ClientRef,      CurrentDocument.ClientCode,
                    CurrentDocument.DocType,      CurrentDocument.PaymentKindName, std::string(1, CurrentClient.PaymentCode),
                    CurrentClient.Code,           CurrentClient.Name,              std::to_string(payment_rows_)};
    return out;
  }
};

// Receipts from the first to the last of the month, one whose rows the index
// holds only in part (the rest appended after the index was made), the day
// appended after it, a receipt whose register cells hold its УНП after a
// blank and in small letters, and one that is in no register: the invoice
// over them, found through the index, is the one the reading from the first
// record gives, cell for cell.
TEST_F(InvoiceFromIndexedReceiptsTest, TheReceiptsFoundThroughTheIndexAreThoseTheScanFinds) {
  ASSERT_NO_FATAL_FAILURE(generate());
  data::BaseFObj sales;
  ASSERT_TRUE(sales.Open(data::RegisterFileName(kPeriod, 1)));
  const int32_t last = sales.LastRecord;
  sales.Close();
  // The last day's receipts (the last 40) and the second lines on of a
  // receipt before them are cut off, the index made, and they are appended
  // again.
  int32_t before = last - 40;
  while (item_rows(receipt_at(before).first) < 2) --before;
  const auto straddling = receipt_at(before);
  const auto of_the_last_day = receipt_at(last - 20);
  const auto first_of_the_last_day = receipt_at(last - 39);
  std::vector<std::string> items = cut_from(3, straddling.first, 1);
  std::vector<std::string> payments = cut_from(2, first_of_the_last_day.first);
  ASSERT_GT(items.size(), 40u);
  ASSERT_GT(payments.size(), 20u);
  const auto first = receipt_at(3);
  load_all({first}, ReceiptRowSearch::kRunIndex);
  ASSERT_TRUE(platform::file_exists(data::RecordRunIndexName(data::RegisterFileName(kPeriod, 3), kSaleKeyTag)));
  ASSERT_NO_FATAL_FAILURE(append_records(3, items));
  ASSERT_NO_FATAL_FAILURE(append_records(2, payments));
  // (Shorter than the column, which leaves room for the blank.)
  const std::string odd = "DT000001-0001-99999";
  receipt(" " + data::LowerCaseStr(odd), 99999, "", {{"000001", "1", "2", "", "2.00"}, {"000002", "3", "1", "", "3.00"}},
          {{"P", "4.17", "0.83"}});

  const std::vector<std::pair<std::string, std::string>> receipts = {
      first, receipt_at(last / 3), receipt_at(last / 2), straddling, of_the_last_day, receipt_at(last),
      {odd, "0099999"}, {"DT000009-0001-0000001", "0000001"}};
  const Loaded indexed = load_all(receipts, ReceiptRowSearch::kRunIndex);
  const Loaded scanned = load_all(receipts, ReceiptRowSearch::kScan);
  // Every receipt but the one that is nowhere gave lines and an invoice row.
  EXPECT_GE(scanned.sample.size(), receipts.size() - 1);
  EXPECT_GE(scanned.lines.size(), receipts.size() - 1);
  ASSERT_FALSE(scanned.sample.empty());
  EXPECT_NE(scanned.sample.back().find("0099999"), std::string::npos) << "the receipt of the odd cells";
  EXPECT_EQ(indexed, scanned);
  // Once the registers have settled, the index found for the first receipt
  // serves the others.
  settle();
  EXPECT_EQ(load_all(receipts, ReceiptRowSearch::kRunIndex), scanned);
}

}  // namespace
}  // namespace orvel::admin
