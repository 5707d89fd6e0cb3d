/*
 * Checks the A4 page from the template engine up to the whole document, by comparing the shared
 * texts and the written page with expected ones. The fixture empties the A4 values, pins the clock
 * at 5 March 2024, 09:04:07, and records what would be opened instead of opening it. Whole-page
 * tests take a ready input from Sale and hand it to Produce, which writes the files and runs
 * ProduceA4Document; the results are then in A4DocumentData and Page. The cases of a table share
 * one fixture, so what one pass leaves behind is still there in the next unless the loop sets it.
 */
#include "documents/a4_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "data/lookups.h"
#include "data/register_layouts.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/a4_files.h"
#include "documents/documents_test_fixture.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace orvel::documents {
namespace {

using Fault = platform::FaultInjectingFileSystem;

std::string Read(const std::string& name) {
  std::string bytes;
  platform::read_whole_file(name, bytes);
  return bytes;
}

void WriteLines(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // A fatal assertion leaves just this helper; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(platform::write_file_atomic(name, text));
}

class A4Test : public testing::DocumentsTest {
 protected:
  // The A4 values are globals that outlive a test, so they are emptied here; otherwise a stamp
  // flag or a payment term from one test could show up in the next.
  void SetUp() override {
    testing::DocumentsTest::SetUp();
    ClearA4Values();
    SellerData = A4SellerRec();
    A4DocumentData = A4DocumentRec();
    fixed.wYear = 2024, fixed.wMonth = 3, fixed.wDay = 5, fixed.wHour = 9, fixed.wMinute = 4, fixed.wSecond = 7;
    // The clock is given a pointer into this object, and the handler below captures it, so
    // TearDown takes both out before the object goes away.
    platform::set_fixed_clock(&fixed);
    platform::set_shell_open_handler([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    platform::set_shell_open_handler({});
    platform::set_fixed_clock(nullptr);
    testing::DocumentsTest::TearDown();
  }

  // A sale of 120.00 at 20 % with two goods rows, paid in cash.
  static A4Input Sale(const std::string& type = "1") {
    // VatIncluded keeps its default of 1. The closing date is a day after the document date, so a
    // test can tell which of the two a page took.
    A4Input in;
    in.Document.DocType = type;
    in.Document.Total = 120;
    in.Document.UNP = "DT123456-0007-0000124";
    in.Document.DocDate = "05.03.2024";
    in.Document.CloseDate = "06.03.2024";
    in.Document.OperatorName = "Иван Петров"_cp;
    in.Client.Name = "Клиент ООД"_cp;
    in.Client.Bulstat = "204567891";
    in.Client.PaymentCode = 'P';
    in.Goods = {{"1", "1001", "Цимент"_cp, "Б"_cp, "бр."_cp, "2.000", "50.00", "100.00", "0.00"},
                {"2", "1002", "Лепило"_cp, "Б"_cp, "бр."_cp, "1.000", "20.00", "20.00", "0.00"}};
    in.VatRate = 20;
    return in;
  }
  // The page made for the input with the parameter file's lines (the built-in
  // one when none are given); "" or the refusal's message.
  std::string Produce(const A4Input& in, const std::vector<std::string>& parameters = {}) {
    // EXPECT is used because a fatal ASSERT needs a function returning void. The files are made
    // first so that the folder is there when the parameter file is overwritten.
    EXPECT_EQ(EnsureA4Files(), "");
    if (!parameters.empty()) WriteLines(A4FileName(kParametersFile), parameters);
    return ProduceA4Document(in);
  }
  static std::string Page() { return Read(A4FileName(kInvoiceHtmlFile)); }

  platform::SYSTEMTIME fixed;
  std::vector<std::string> opened;
};

// ---- The template engine ----

TEST_F(A4Test, ATemplateLineIsReadOnceLeftToRight) {
  SellerData.ClientName = "Иван"_cp;
  A4DocumentData.CheckIdentifier = "*RS*123";
  // The placeholder is 11 bytes in Windows-1251, so 244 characters before it put its last byte on
  // the 255th and 250 push it across; 240 let it end at 251.
  const std::string pad(240, 'x');
  struct Case { std::string line, want, why; } cases[] = {
      {"@КЛИЕНТ_ИМЕ и @КЛИЕНТ_ИМЕ"_cp, "Иван и Иван"_cp, "both occurrences"},
      {"пишете на office@firm.bg, @КЛИЕНТ_ИМЕ"_cp, "пишете на office@firm.bg, Иван"_cp, "an @ that is no placeholder"},
      {"@КЛИЕНТ_ИМЕТО @НЕЗНАЕН"_cp, "ИванТО @НЕЗНАЕН"_cp, "an unknown placeholder stays"},
      {pad + "@КЛИЕНТ_ИМЕ"_cp, pad + "Иван"_cp, "within the first 255"},
      {std::string(250, 'x') + "@КЛИЕНТ_ИМЕ"_cp, std::string(250, 'x') + "@КЛИЕНТ_ИМЕ"_cp, "crosses the 255th"},
      {std::string(244, 'x') + "@КЛИЕНТ_ИМЕ"_cp, std::string(244, 'x') + "Иван"_cp, "ends on the 255th"},
      {std::string(300, 'x') + "@КЛИЕНТ_ИМЕ"_cp, std::string(300, 'x') + "@КЛИЕНТ_ИМЕ"_cp, "beyond 255"},
      {"@@ЧЕКИДЕНТ@"_cp, "@*RS*123@", "@ beside a placeholder"},
  };
  const std::vector<A4Placeholder> values = A4Placeholders(1);
  for (const Case& c : cases) EXPECT_EQ(FillTemplateLine(c.line, values), c.want) << c.why;
}

TEST_F(A4Test, InsertedTextIsNeverReadAgainAndIsEscaped) {
  // The client's name itself looks like a placeholder here; a second reading of inserted text
  // would loop or print the seller's name or the identifier.
  struct Case { std::string name, want; } cases[] = {
      {"@КЛИЕНТ_ИМЕ"_cp, "@КЛИЕНТ_ИМЕ"_cp},  // its own placeholder: no loop
      {"@ЧЕКИДЕНТ"_cp, "@ЧЕКИДЕНТ"_cp},      // not the check identifier
      {"@ФИРМА_ИМЕ@КЛИЕНТ_ИМЕ"_cp, "@ФИРМА_ИМЕ@КЛИЕНТ_ИМЕ"_cp},
      {"Tom & Jerry <b>\"1\"</b> 'x'", "Tom &amp; Jerry &lt;b&gt;&quot;1&quot;&lt;/b&gt; &#39;x&#39;"},
  };
  SellerData.Name = "Продавач"_cp;
  A4DocumentData.CheckIdentifier = "*RS*1";
  for (const Case& c : cases) {
    SellerData.ClientName = c.name;
    // The list is rebuilt in each pass to pick up the new name. The template's own bold tags stay
    // markup, while those in the client's name come out escaped.
    EXPECT_EQ(FillTemplateLine("<b>@КЛИЕНТ_ИМЕ</b>|@ЧЕКИДЕНТ"_cp, A4Placeholders(1)), "<b>" + c.want + "</b>|*RS*1")
        << c.name;
  }
  // The order's parameters carry no markup either.
  A4DocumentData.Parameters[2] = "<script>alert(1)</script>";
  EXPECT_EQ(FillTemplateLine("@ПАРАМ3"_cp, A4Placeholders(1)), "&lt;script&gt;alert(1)&lt;/script&gt;");
}

// ---- The parameter file and the addition ----

TEST_F(A4Test, TheParameterFileGivesKeysAndValuesCutAsTheTableWould) {
  ASSERT_EQ(EnsureA4Files(), "");
  const std::string longName(60, 'N');
  // The first line shows that letter case and blanks around a key do not matter; the line without
  // a colon and the one without a value both give an empty text.
  WriteLines(A4FileName(kParametersFile), {"  име :  "_cp + longName,
                                           "ИМЕ: второ"_cp,
                                           "НДР: BG123:456"_cp,
                                           "ДНИ_ПЛАЩАНЕ"_cp,
                                           "ЕИК:"_cp,
                                           "ДОПЪЛНЕНИЕ: -INVOICEADDITION.TXT"_cp});
  ASSERT_EQ(LoadFirmData(), "");
  EXPECT_EQ(SellerData.Name, std::string(30, 'N'));  // 50 read, 30 kept; the first line of a key wins
  EXPECT_EQ(SellerData.VATNumber, "BG123");           // cut at the next colon
  EXPECT_EQ(A4DocumentData.PaymentDays, "");
  EXPECT_EQ(SellerData.Eik, "");
  EXPECT_EQ(SellerData.City, "");                     // a key that is not there
  EXPECT_EQ(A4DocumentData.AdditionFile, "-INVOICEADDITION.TXT");
}

TEST_F(A4Test, TheBuiltInFilesAreWindows1251LinesWrittenOnlyWhenMissing) {
  ASSERT_EQ(EnsureA4Files(), "");
  for (const char* name : {kParametersFile, kTemplateFile, kDefaultAdditionFile}) {
    const std::string bytes = Read(A4FileName(name));
    ASSERT_FALSE(bytes.empty()) << name;
    // Each LF is counted once, and once more when a CR stands before it; equal counts mean no line
    // ends in a bare LF. The test on i keeps the look back inside the text.
    std::size_t lf = 0, crlf = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\n') ++lf, crlf += i > 0 && bytes[i - 1] == '\r';
    EXPECT_EQ(lf, crlf) << name;
  }
  EXPECT_NE(Read(A4FileName(kTemplateFile)).find("charset=windows-1251"), std::string::npos);
  EXPECT_NE(Read(A4FileName(kParametersFile)).find("ДДС_ОСНОВАНИЕ: Чл.82 от ЗДДС\r\n"_cp), std::string::npos);
  WriteLines(A4FileName(kTemplateFile), {"own"});
  ASSERT_EQ(EnsureA4Files(), "");
  EXPECT_EQ(Read(A4FileName(kTemplateFile)), "own\r\n");
}

TEST_F(A4Test, FileErrorsRefuseThePageWithAMessage) {
  // INVOICEDATA taken by a file.
  ASSERT_TRUE(platform::write_file_atomic(kInvoiceDataFolder, "x"));
  EXPECT_NE(ProduceA4Document(Sale()), "");
  ASSERT_TRUE(platform::delete_file(kInvoiceDataFolder));
  EXPECT_TRUE(opened.empty());

  // The page cannot be written: the message names it, no page is left.
  ASSERT_EQ(EnsureA4Files(), "");
  // The files are made before the fault is set, so that the first rename, the one made to fail, is
  // the one that puts INVOICE.HTML in place.
  Fault fault;
  // Declared after fault and so destroyed before it, which keeps the file system it was given
  // alive for as long as the override lasts.
  platform::FileSystemOverride use(fault);
  fault.fail_nth(Fault::Op::kRename, 1);
  const std::string message = ProduceA4Document(Sale());
  EXPECT_NE(message.find(kInvoiceHtmlFile), std::string::npos) << message;
  EXPECT_FALSE(platform::file_exists(A4FileName(kInvoiceHtmlFile)));
  EXPECT_TRUE(opened.empty());
}

TEST_F(A4Test, TheAdditionIsAPlainFileOfInvoicedata) {
  // The angle brackets serve two checks: the escaped name shows that the addition was filled, and
  // the raw one must not appear in either case.
  const std::vector<std::string> base = {"ОБЕКТ_НА_ДОСТАВКАТА: Склад <Юг>"_cp};
  struct Case { std::string line; bool added; } cases[] = {
      {"ДОПЪЛНЕНИЕ: -INVOICEADDITION.TXT"_cp, false},
      {"ДОПЪЛНЕНИЕ: INVOICEADDITION.TXT"_cp, true},
      {"ДОПЪЛНЕНИЕ: ..\\INVOICEDATA\\INVOICEADDITION.TXT"_cp, false},
      {"ДОПЪЛНЕНИЕ: ./INVOICEADDITION.TXT"_cp, false},
      {"ДОПЪЛНЕНИЕ: NOSUCH.TXT"_cp, false},
      {"ДОПЪЛНЕНИЕ: invsample.txt"_cp, false},  // the page's own files are no addition
      {"ДОПЪЛНЕНИЕ: InvioceParameters.TXT"_cp, false},
  };
  // Each pass rewrites the parameter file with one addition line. A leading dash, a folder part,
  // an unknown name and the page's own files, even with the template's name in small letters, must
  // yield a page without the addition, not a refusal.
  for (const Case& c : cases) {
    std::vector<std::string> parameters = base;
    parameters.push_back(c.line);
    ASSERT_EQ(Produce(Sale(), parameters), "") << c.line;
    const std::string page = Page();
    EXPECT_EQ(page.find("<!-- Таблица допълнения -->"_cp) != std::string::npos, c.added) << c.line;
    EXPECT_EQ(page.find("Склад &lt;Юг&gt;"_cp) != std::string::npos, c.added) << c.line;
    EXPECT_EQ(page.find("Склад <Юг>"_cp), std::string::npos);
    EXPECT_FALSE(platform::file_exists(A4FileName(kFilledAdditionFile))) << c.line;
  }
  // The filled addition comes after a line break.
  EXPECT_EQ(FillTemplateLine("@ДОПЪЛНЕНИЕ"_cp, A4Placeholders(1)), "");
  A4DocumentData.AdditionFile = "INVOICEADDITION.TXT";
  WriteLines(A4FileName(kFilledAdditionFile), {"a", "b"});
  EXPECT_EQ(LoadAddition(), "\r\na\r\nb");
}

// ---- The document's texts ----

TEST_F(A4Test, TheDocumentsNameNumberAndReferences) {
  struct Case {
    std::string type;
    bool receipt, recreated;
    std::string key, name, number, prefix, sale, unpPrefix, unp;
  } cases[] = {
      {"1", false, false, "", "ФАКТУРА"_cp, "0000000123", "продажба номер:"_cp, "0000041", "унп:"_cp,
       "DT123456-0007-0000124"},
      {"1", true, false, "", "РАЗПИСКА"_cp, "0000057", "продажба номер:"_cp, "0000041", "унп:"_cp,
       "DT123456-0007-0000124"},
      {"6", false, false, "0000000100", "КРЕДИТНО ИЗВЕСТИЕ"_cp, "0000000123", "към фактура:"_cp,
       "0000000100 / 01.03.2024", "унп:"_cp, "DT123456-0007-0000099"},
      {"6", true, false, "Р.0000050"_cp, "СТОРНО РАЗПИСКА"_cp, "0000057", "към разписка:"_cp,
       "Р.0000050 / 01.03.2024"_cp, "унп:"_cp, "DT123456-0007-0000099"},
      {"6", false, false, "", "КРЕДИТНО ИЗВЕСТИЕ"_cp, "0000000123", "към бон номер:"_cp, "0000033", "унп:"_cp,
       "DT123456-0007-0000099"},
      {"7", false, false, "", "ФАКТУРА"_cp, "0000000123", "за бон номер:"_cp, "0000038, 0000040", "", ""},
      {"1", false, true, "", "ПРЕСЪЗДАДЕН ДОКУМЕНТ - ФАКТУРА"_cp, "0000000123", "продажба номер:"_cp, "0000041",
       "унп:"_cp, "DT123456-0007-0000124"},
  };
  for (const Case& c : cases) {
    // Both numbers are set in each case, so the padded result shows which was taken: 123 gives
    // 0000000123 for an invoice and 57 gives 0000057 for a receipt.
    InvoiceDocNumber = 123;
    DocReceiptNumber = 57;
    DocSaleNumberText = "0000041";
    RecreatedDocumentFlag = c.recreated ? 1 : 0;
    A4Input in = Sale(c.type);
    in.Receipt = c.receipt;
    in.StornoSourceKey = c.key;
    // The storno source and the receipts are filled for every type; only the document's type may
    // decide which of them is printed.
    in.StornoSourceDate = "01.03.2024";
    in.StornoSourceNumber = "0000033";
    in.StornoSourceUNP = "DT123456-0007-0000099";
    in.ReceiptSales = {"0000038", "0000040"};
    ASSERT_EQ(Produce(in), "") << c.name;
    const A4DocumentRec& d = A4DocumentData;
    EXPECT_EQ(d.Name, c.name);
    EXPECT_EQ(d.Number, c.number) << c.name;
    EXPECT_EQ(SaleNumberPrefix, c.prefix) << c.name;
    EXPECT_EQ(d.SaleNumberText, c.sale) << c.name;
    EXPECT_EQ(UNPPrefix, c.unpPrefix) << c.name;
    EXPECT_EQ(d.UNPText, c.unp) << c.name;
    // The title heads the page's body too, before the stamp and the heading.
    const std::string page = Page();
    const std::size_t body = page.find("<body>");
    const std::size_t title = page.find("<div class=\"title\">" + c.name + "</div>");
    // npos is the largest value of its type, so a missing title would pass as lying after the
    // body; both finds are therefore asserted before the places are compared.
    ASSERT_NE(body, std::string::npos);
    ASSERT_NE(title, std::string::npos) << c.name;
    EXPECT_LT(body, title);
    EXPECT_LT(title, page.find("<div class=\"stamp\">"));
    EXPECT_NE(page.find("<title>" + c.name + "</title>"), std::string::npos) << c.name;
    EXPECT_NE(page.find("<h1>" + c.name + "</h1>"), std::string::npos) << c.name;
    EXPECT_NE(page.find(c.prefix + " " + c.sale), std::string::npos) << c.name;
  }
}

TEST_F(A4Test, AmountsVatAndTheStornoSigns) {
  // At 9 % the total of 120.00 splits into 110.09 and 9.91 although VatIncluded is 0: that setting
  // changes the basis text, not the split. At rate 0 the basis comes from the parameter file.
  struct Case {
    std::string type;
    double rate;
    int32_t included;
    std::string base, vat, sum, basis, total;
  } cases[] = {
      {"1", 20, 1, "100.00", "20.00", "120.00", "* Цените са с включен ДДС"_cp, "120.00"},
      {"1", 0, 1, "120.00", "0.00", "120.00", "Чл.82 от ЗДДС"_cp, "120.00"},
      {"1", 9, 0, "110.09", "9.91", "120.00", "", "120.00"},
      {"6", 20, 1, "-100.00", "-20.00", "-120.00", "* Цените са с включен ДДС"_cp, "-120.00"},
  };
  for (const Case& c : cases) {
    A4Input in = Sale(c.type);
    in.VatRate = c.rate;
    in.VatIncluded = c.included;
    ASSERT_EQ(Produce(in), "");
    const A4DocumentRec& d = A4DocumentData;
    EXPECT_EQ(d.TaxBase, c.base) << c.type << " " << c.rate;
    EXPECT_EQ(d.VatSum, c.vat) << c.type << " " << c.rate;
    EXPECT_EQ(d.SumToPay, c.sum) << c.type << " " << c.rate;
    EXPECT_EQ(d.VatRate, data::FloatToDecimalsStr(c.rate, 2));
    EXPECT_EQ(d.VatBasisText, c.basis) << c.type << " " << c.rate;
    EXPECT_NE(GoodsTableHtml.find("Сбор:<td><td><td><td><td><td>"_cp + c.total + "<td>"), std::string::npos) << c.type;
  }
}

// The page splits its total as the payments register does: base and VAT add
// up to the sum to pay, and the VAT is the register's (SplitVat), also where
// the base and the VAT would each round up on their own (3.99 at 20 % is
// 3.325 + 0.665).
TEST_F(A4Test, TheBaseAndTheVatAddUpToTheSumAndTheVatIsThePaymentsRegisters) {
  // The small totals leave little room for rounding: 2.49 / 1.2 is 2.075, shown as 2.08, which
  // leaves 0.41 for the VAT. For 0.01 the base takes the whole sum and the VAT is 0.00.
  struct Case {
    std::string type;
    double total, rate;
    std::string base, vat;
  } cases[] = {
      {"1", 3.99, 20, "3.33", "0.66"},    {"1", 2.49, 20, "2.08", "0.41"},    {"1", 0.03, 20, "0.03", "0.00"},
      {"1", 0.09, 20, "0.08", "0.01"},    {"1", 120.00, 20, "100.00", "20.00"}, {"1", 10.01, 9, "9.18", "0.83"},
      {"1", 0.01, 20, "0.01", "0.00"},    {"6", 3.99, 20, "-3.33", "-0.66"},
  };
  // Whole stotinki compare exactly, where a sum of doubles such as 3.33 + 0.66 might miss 3.99 in
  // the last bit.
  auto cents = [](const std::string& amount) { return std::llround(data::NumberOrZero(amount) * 100); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + data::FloatToDecimalsStr(c.total, 2));
    A4Input in = Sale(c.type);
    in.Document.Total = c.total;
    in.VatRate = c.rate;
    ASSERT_EQ(Produce(in), "");
    const A4DocumentRec& d = A4DocumentData;
    EXPECT_EQ(d.TaxBase, c.base);
    EXPECT_EQ(d.VatSum, c.vat);
    EXPECT_EQ(cents(d.TaxBase) + cents(d.VatSum), cents(d.SumToPay));
    double net = 0, vat = 0;
    // SplitVat takes the rate as text and gets the positive total, so the storno's VAT is compared
    // without its sign.
    data::SplitVat(net, vat, data::FloatToDecimalsStr(c.rate, 2), c.total);
    EXPECT_EQ(std::llabs(cents(d.VatSum)), std::llround(vat * 100));
    const std::string page = Page();
    EXPECT_NE(page.find(">" + c.base + "</tr>"), std::string::npos);
    EXPECT_NE(page.find(">" + c.vat + "</tr>"), std::string::npos);
  }
}

TEST_F(A4Test, PaymentTextsAndCombinedPaymentLines) {
  // Code 0 and code X both show the cash name first; X adds a line per part, and a storno puts the
  // minus after the colon. With X and no parts nothing is added.
  struct Case {
    std::string type;
    char code;
    std::string parts, text, breaks;
  } cases[] = {
      {"1", 'D', "", "КАРТА"_cp, ""},
      {"1", 0, "", "БРОЙ"_cp, ""},
      {"1", 'X', "БРОЙ:50.00 КАРТА:70.00"_cp, "БРОЙ<br>БРОЙ:50.00<br>КАРТА:70.00"_cp, "<br><br>"},
      {"6", 'X', "БРОЙ:50.00 КАРТА:70.00"_cp, "БРОЙ<br>БРОЙ:-50.00<br>КАРТА:-70.00"_cp, "<br><br>"},
      {"1", 'X', "", "БРОЙ"_cp, ""},
      {"1", 'X', "A&B:1.00", "БРОЙ<br>A&amp;B:1.00"_cp, "<br>"},
  };
  for (const Case& c : cases) {
    A4Input in = Sale(c.type);
    in.Client.PaymentCode = c.code;
    in.Document.PaymentParts = c.parts;
    ASSERT_EQ(Produce(in), "");
    EXPECT_EQ(A4DocumentData.PaymentText, c.text) << c.parts;
    EXPECT_EQ(PaymentLineBreaks, c.breaks) << c.parts;
    EXPECT_NE(Page().find("Начин на плащане: "_cp + c.breaks + "<br>"), std::string::npos) << c.parts;
  }
}

TEST_F(A4Test, TheDatesOfThePageAndABadDateRefused) {
  // ref becomes InvoiceRefText; an empty one leaves the closing date 06.03.2024 as the page's
  // date. With 3 payment days the event of 05.03.2024 gives 08.03.2024. A case with a refusal
  // leaves the expected dates empty.
  struct Case { std::string ref, orderDate, days, date, taxEvent, payment, refusal; } cases[] = {
      {"", "", "3", "06.03.2024", "05.03.2024", "08.03.2024", ""},
      {"04.03.2024", "", "3", "04.03.2024", "04.03.2024", "07.03.2024", ""},   // the earlier date is the event
      {"27.02.2023", "", "3", "27.02.2023", "27.02.2023", "02.03.2023", ""},   // over February
      {"", "", "x", "06.03.2024", "05.03.2024", "05.03.2024", ""},             // days not a number: 0
      {"", "20.03.2024", "3", "06.03.2024", "05.03.2024", "20.03.2024", ""},   // the order's payment date
      {"31.02.2024", "", "3", "", "", "", "Невалидна дата 31.02.2024"_cp},
      {"", "1.13.2024", "3", "", "", "", "Невалидна дата 1.13.2024"_cp},
  };
  for (const Case& c : cases) {
    // A refused date leaves an earlier INVOICE.HTML where it is, so the old page goes first;
    // otherwise the check that none exists would fail on the page of the case before.
    RemoveA4Page();
    InvoiceRefText = c.ref;
    A4Input in = Sale();
    in.OrderPaymentDate = c.orderDate;
    opened.clear();
    ASSERT_EQ(Produce(in, {"ДНИ_ПЛАЩАНЕ: "_cp + c.days}), c.refusal) << c.ref;
    if (!c.refusal.empty()) {
      EXPECT_FALSE(platform::file_exists(A4FileName(kInvoiceHtmlFile))) << c.ref;
      EXPECT_TRUE(opened.empty());
      continue;
    }
    EXPECT_EQ(A4DocumentData.Date, c.date) << c.ref;
    EXPECT_EQ(A4DocumentData.TaxEventDate, c.taxEvent) << c.ref;
    EXPECT_EQ(A4DocumentData.PaymentDate, c.payment) << c.ref;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], platform::to_system_path(platform::full_path(A4FileName(kInvoiceHtmlFile))));
  }
  // An invoice over receipts takes the day it is made.
  InvoiceRefText.clear();
  // Sale's document date is 05.03.2024, which a plain invoice would take as the earlier one; type
  // 7 takes the closing date.
  ASSERT_EQ(Produce(Sale("7")), "");
  EXPECT_EQ(A4DocumentData.TaxEventDate, "06.03.2024");
  RemoveA4Page();
  EXPECT_FALSE(platform::file_exists(A4FileName(kInvoiceHtmlFile)));
}

TEST_F(A4Test, TheGoodsTableHasARowPerLineAndAtLeastOne) {
  data::DocumentRec doc;
  doc.Total = 5;
  // Nine empty cells, one per field of A4GoodsRow, keep the columns in place when there are no
  // goods.
  const std::string empty = BuildGoodsTable({}, doc);
  EXPECT_NE(empty.find("</tr><tr><td><td><td><td><td><td><td><td><td></tr><tr><td><td>Сбор:"_cp), std::string::npos);
  const std::string one = BuildGoodsTable({{"1", "7", "<Чай> & \"мед\""_cp, "Б"_cp, "кг"_cp, "1", "5", "5", ""}}, doc);
  EXPECT_NE(one.find("<tr><td>1<td>7<td>&lt;Чай&gt; &amp; &quot;мед&quot;<td>Б<td>кг<td>1<td>5<td>5<td></tr>"_cp),
            std::string::npos);
}

TEST_F(A4Test, TheStampOnlyForAnOriginal) {
  EXPECT_EQ(StampText(0), "");
  EXPECT_EQ(StampText(1), "");
  StampFlag = 1;
  EXPECT_EQ(StampText(1), "ОРИГИНАЛ"_cp);
  EXPECT_EQ(StampText(0),
            "background-image: url(\"ORIGINAL.JPG\");\r\nbackground-repeat: no-repeat;\n\nbackground-position: center;\r\n");
  ASSERT_EQ(Produce(Sale()), "");
  EXPECT_NE(Page().find("url(\"ORIGINAL.JPG\")"), std::string::npos);
}

// ---- The check identifier ----

TEST_F(A4Test, TheCheckIdentifierIsScrambledOnlyWhenAllDigits) {
  // plain is the stamp with the seller's number, then the sequence, then the amount. -0.125 loses
  // its sign and makes 12.5 stotinki, rounded to the even 12, while 0.135 makes 13.5 and goes to
  // 14. The BG prefix keeps the text unscrambled, and an empty УНП leaves the sequence out.
  struct Case { std::string eik, unp, sum, plain; bool scrambled; } cases[] = {
      {"175074752", "DT123456-0007-0000124", "120.00", "20240305090407175074752" "0000124" "0012000", true},
      {"175074752", "DT123456-0007-0000124", "-0.125", "20240305090407175074752" "0000124" "0000012", true},
      {"175074752", "DT123456-0007-0000124", "0.135", "20240305090407175074752" "0000124" "0000014", true},
      {"BG175074752", "DT123456-0007-0000124", "1.00", "20240305090407BG175074752" "0000124" "0000100", false},
      {"175074752", "", "1.00", "20240305090407175074752" "0000100", true},
  };
  for (const Case& c : cases) {
    SellerData.Eik = c.eik;
    const std::string id = BuildCheckIdentifier(c.unp, c.sum);
    ASSERT_EQ(id.substr(0, 4), "*RS*");
    const std::string body = id.substr(4);
    if (c.scrambled) {
      EXPECT_NE(body, c.plain) << c.eik;
      EXPECT_EQ(UnscrambleDigits(body), c.plain) << c.eik << " " << c.sum;
    } else {
      EXPECT_EQ(body, c.plain) << c.eik;
    }
  }
  // The 31 digits pass place ten, twenty and thirty, where the shift is 0 again; the empty text
  // must come back empty.
  for (const std::string digits : {"0", "9999999999", "0123456789012345678901234567890", ""})
    EXPECT_EQ(UnscrambleDigits(ScrambleDigits(digits)), digits);
  EXPECT_NE(ScrambleDigits("0000000000"), "0000000000");
  // The byte 0xC0 is a letter in Windows-1251; whether char is signed or not, it falls outside the
  // digits.
  for (const std::string other : {"12a4", "-1", "1 2", "\xC0"}) {
    EXPECT_EQ(ScrambleDigits(other), other);
    EXPECT_EQ(UnscrambleDigits(other), other);
  }
}

TEST_F(A4Test, TheCheckIdentifiersTimeIsUtc) {
  // Runs on the real clock in a zone far from UTC, because on a machine set to UTC a local time
  // stamp would look just the same.
  platform::set_fixed_clock(nullptr);
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old is only tested
  // for null, to tell whether TZ was set at all.
  const std::string saved = old ? old : "";
  setenv("TZ", "Etc/GMT-9", 1);  // nine hours east of Greenwich
  tzset();
  auto stamp = [](std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return std::string(text);
  };
  SellerData.Eik = "X";  // the plain identifier shows the time as it is
  // The second may change during the call, so the time is taken on both sides and either one is
  // accepted.
  const std::time_t before = std::time(nullptr);
  const std::string id = BuildCheckIdentifier("", "1");
  const std::time_t after = std::time(nullptr);
  // The zone is put back before the check, so a failure cannot leave it changed for later tests.
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  const std::string got = id.substr(4, 14);
  EXPECT_TRUE(got == stamp(before) || got == stamp(after)) << got << " " << stamp(before);
}

// ---- The sale in hand ----

TEST_F(A4Test, TheSaleInHandGivesTheInvoicesReceipts) {
  data::CurrentDocument.DocType = "7";
  data::CurrentDocument.Total = 100;
  const std::string sample = data::RegisterSampleFile(data::invoice_register::kKind);
  data::VDiskCreateTableFromWidthStr(sample, data::RegisterWidths(data::invoice_register::kKind));
  ASSERT_TRUE(data::VDiskOpenTable(sample));
  for (const char* sale : {"0000038", "0000040"}) {
    // PutCell fills one cell of the record buffer; blanking the buffer first keeps text of the row
    // before from being carried into the next record.
    data::CurrentVTable->FillBuffer(' ');
    data::CurrentVTable->PutCell(data::invoice_register::kSaleNumber, sale);
    ASSERT_TRUE(data::CurrentVTable->WriteRecord(data::CurrentVTable->LastRecord + 1));
  }
  // Ends the setup's use of the table, so A4InputFromCurrentSale has to find and open it on its
  // own.
  data::VDiskPopCurrent();
  const A4Input in = A4InputFromCurrentSale();
  EXPECT_EQ(in.ReceiptSales, (std::vector<std::string>{"0000038", "0000040"}));
  EXPECT_EQ(InvoiceReceiptList(in), "0000038, 0000040");
}

}  // namespace
}  // namespace orvel::documents
