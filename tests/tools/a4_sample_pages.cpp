// Makes sample A4 pages through ProduceA4Document, for the rendering check
// (scripts/render-a4.sh): an invoice for a client, an A4 receipt paid in two
// kinds, a credit note, an invoice over two receipts and a re-created
// invoice. Usage: a4_sample_pages <folder>. Each page is written as
// <folder>/<name>.html (Windows-1251, as the program writes it) with
// <folder>/<name>.expect beside it: UTF-8 texts, one a line, that the
// rendered page must show. The data set is made in <folder>/data.
#include <cstdio>
#include <string>
#include <vector>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "documents/a4_document.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "support/table_builder.h"

namespace {

using namespace orvel;
using orvel::operator""_cp;
using documents::A4Input;

// The main function fills these in page order and the loop then produces them one by one. The
// member order matters, since pages are brace-initialised as name, input, expected texts. The name
// is also the base of the output file names and selects per-page flags in the loop. The expected
// texts stay in the program's encoding until WriteLines converts them.
struct Page {
  std::string name;
  A4Input input;
  std::vector<std::string> expected;  // Windows-1251
  bool withAddition = false;
};

// Lines of the form NAME: value, which the main function joins with CRLF into the parameter file.
// The flag changes one line only: without the addition, a "-" stands before its file name. The
// seller's name, the IBAN and the delivery site are repeated as expected texts further down, so
// change them in both places.
std::vector<std::string> SellerParameters(bool withAddition) {
  return {"ДОКУМЕНТ: ФАКТУРА"_cp,
          "ИМЕ: Търговия Орвел ООД"_cp,
          "ЕИК: 175074752"_cp,
          "НДР: BG175074752"_cp,
          "ГРАД: София"_cp,
          "АДРЕС: ж.к. Младост 1, бл. 12, вх. А"_cp,
          "МОЛ: Елена Николова"_cp,
          "СЪСТАВИТЕЛ: Елена Николова"_cp,
          "ДНИ_ПЛАЩАНЕ: 5"_cp,
          "ИМЕ_НА_БАНКАТА: Първа инвестиционна банка"_cp,
          "BIC_НА_БАНКАТА: FINVBGSF"_cp,
          "IBAN_ФИРМА: BG18FINV91501017339942"_cp,
          "ДДС_ОСНОВАНИЕ: Чл.82 от ЗДДС"_cp,
          "",
          withAddition ? "ДОПЪЛНЕНИЕ: INVOICEADDITION.TXT"_cp : "ДОПЪЛНЕНИЕ: -INVOICEADDITION.TXT"_cp,
          "",
          "ОБЕКТ_НА_ДОСТАВКАТА: Склад Пловдив - Юг"_cp,
          "АДРЕС_НА_ДОСТАВКАТА: гр. Пловдив, ул. Индустриална 4"_cp,
          "ДАТА_НА_ДОСТАВКАТА: 07.03.2024"_cp,
          "КОЛА_ВОДАЧ: PB 4512 KM / Стоян Колев"_cp,
          "",
          "СКЛАД_ИЗТОЧНИК: Централен склад София"_cp,
          "ПОРЪЧКА: 2024-0311"_cp,
          "ИЗХОДНА_РАЗПИСКА: 0000041"_cp,
          "ТОВАРИТЕЛНИЦА: ТН-88231"_cp};
}

// PaymentCode 'P' is the code of the first row in the payment kinds table that main builds; the
// receipt page replaces it with 'X'.
data::ClientRec Client() {
  data::ClientRec c;
  c.Code = "12";
  c.Name = "Строймат Пловдив ЕООД"_cp;
  c.VATNumber = "BG204567891";
  c.Bulstat = "204567891";
  c.City = "Пловдив"_cp;
  c.Address = "бул. Марица 122, ет. 3"_cp;
  c.MOL = "Георги Димитров"_cp;
  c.Recipient = "Петър Стоянов"_cp;
  c.PaymentCode = 'P';
  return c;
}

// The last two cells are the amount and the discount: row 2 is 2 x 18.90 = 37.80 less 1.89,
// leaving 35.91. All three rows come to 125.00 + 35.91 + 9.49 = 170.40.
std::vector<documents::A4GoodsRow> Goods() {
  return {{"1", "1001", "Цимент Титан 25 кг"_cp, "Б"_cp, "бр."_cp, "10.000", "12.50", "125.00", "0.00"},
          {"2", "2040", "Лепило за плочки Baumit 25 кг"_cp, "Б"_cp, "бр."_cp, "2.000", "18.90", "37.80", "1.89"},
          {"3", "3112", "Шпакла \"Vitex\" 5 кг"_cp, "Б"_cp, "бр."_cp, "1.000", "9.49", "9.49", "0.00"}};
}

// The total is taken as given, not added up from the goods, so a page that changes its rows must
// pass the matching sum. VAT at 20 percent is contained in the prices.
A4Input Sale(const std::string& type, double total) {
  A4Input in;
  in.Document.DocType = type;
  in.Document.Total = total;
  in.Document.UNP = "DT123456-0007-0000124";
  in.Document.DocDate = "05.03.2024";
  in.Document.CloseDate = "05.03.2024";
  in.Document.OperatorName = "Иван Петров"_cp;
  in.Client = Client();
  in.Goods = Goods();
  in.VatRate = 20;
  in.VatIncluded = 1;
  return in;
}

bool WriteLines(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += platform::cp1251_to_utf8(line) + "\n";
  return platform::write_file_atomic(name, text, platform::Durability::kCacheOnly);
}

// The texts every page shows: the seller, the amounts and the check identifier.
void AddCommonTexts(Page& page) {
  // Reads the shared record of the page produced last, so call it after ProduceA4Document and
  // before ClearA4Values starts the next page.
  const documents::A4DocumentRec& d = documents::A4DocumentData;
  for (const std::string& t : {d.Name, d.Number, d.Date, d.SumToPay, d.TaxBase, d.VatSum, d.CheckIdentifier})
    page.expected.push_back(t);
  page.expected.push_back("Търговия Орвел ООД"_cp);
  page.expected.push_back("BG18FINV91501017339942");
  page.expected.push_back("Сума за плащане:"_cp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: a4_sample_pages <folder>\n");
    return 2;
  }
  // Made absolute before the current directory changes below; a relative folder name would
  // otherwise be resolved inside the data folder later.
  const std::string out = platform::full_path(argv[1]);
  const std::string dataDir = out + "\\data";
  if (!platform::make_dir(out) || !platform::make_dir(dataDir) || !platform::set_current_dir(dataDir)) {
    std::fprintf(stderr, "a4_sample_pages: cannot make %s\n", argv[1]);
    return 1;
  }
  data::VDiskInit();
  // The rows fill four of the seven columns; the others stay blank.
  data::testing::make_vtable(data::payment_kinds::kFile, "12,5,10,2,10,10,10",
                             "плащане,код,макс.,а.,дата нач.,дата пп,дата деак."_cp,
                             {{"БРОЙ"_cp, "P", "5000", "1"}, {"КАРТА"_cp, "D", "3000", "1"},
                              {"БАНКА"_cp, "N", "", "1"}, {"КОМБИНИРАНО"_cp, "X", "", "1"}});
  platform::SYSTEMTIME now;
  now.wYear = 2024, now.wMonth = 3, now.wDay = 5, now.wHour = 12, now.wMinute = 14, now.wSecond = 9;
  // Holds the time at 05.03.2024 12:14:09, the date Sale gives its documents, so output that
  // depends on the clock does not vary between runs.
  platform::set_fixed_clock(&now);
  // Reports success for each open request without starting a viewer.
  platform::set_shell_open_handler([](const std::string&) { return true; });

  std::vector<Page> pages;
  {
    Page p{"invoice", Sale("1", 170.40), {"Строймат Пловдив ЕООД"_cp, "BG204567891", "Цимент Титан 25 кг"_cp,
                                           "продажба номер: 0000041"_cp, "DT123456-0007-0000124", "ОРИГИНАЛ"_cp}};
    p.withAddition = true;
    p.expected.push_back("Склад Пловдив - Юг"_cp);
    pages.push_back(p);
  }
  {
    // Keeps the first two goods rows: 125.00 + 35.91 = 160.91, which is also the cash and card
    // parts, 100.00 + 60.91. Code 'X' is the combined kind in the payment table.
    Page p{"receipt", Sale("1", 160.91), {"БРОЙ:100.00"_cp, "КАРТА:60.91"_cp, "Строймат Пловдив ЕООД"_cp}};
    p.input.Receipt = true;
    p.input.Client.PaymentCode = 'X';
    p.input.Document.PaymentParts = "БРОЙ:100.00 КАРТА:60.91"_cp;
    p.input.Goods.resize(2);
    pages.push_back(p);
  }
  {
    // Prices contain VAT, so 25.00 / 1.20 gives a base of 20.83 and VAT of 4.17; the page is
    // expected to show them negative. The source number 0000000123 is the one the loop gives the
    // first page, so the invoice must stay first.
    Page p{"credit-note", Sale("6", 25.00), {"КРЕДИТНО ИЗВЕСТИЕ"_cp, "към фактура: 0000000123 / 05.03.2024"_cp,
                                              "-20.83", "-4.17", "-25.00"}};
    p.input.Goods = {{"1", "1001", "Цимент Титан 25 кг"_cp, "Б"_cp, "бр."_cp, "2.000", "12.50", "25.00", "0.00"}};
    p.input.StornoSourceKey = "0000000123";
    p.input.StornoSourceDate = "05.03.2024";
    p.input.StornoSourceNumber = "0000041";
    p.input.StornoSourceUNP = "DT123456-0007-0000124";
    p.input.Document.UNP = "DT123456-0007-0000131";
    p.input.Document.DocDate = "08.03.2024";
    p.input.Document.CloseDate = "08.03.2024";
    pages.push_back(p);
  }
  {
    Page p{"invoice-over-receipts", Sale("7", 134.49), {"за бон номер: 0000038, 0000040"_cp}};
    p.input.ReceiptSales = {"0000038", "0000040"};
    p.input.Document.CloseDate = "11.03.2024";
    // Rows 1 and 3 make 125.00 + 9.49 = 134.49; the second one is renumbered from 3 to 2 to keep
    // the positions consecutive.
    p.input.Goods = {Goods()[0], Goods()[2]};
    p.input.Goods[1].Position = "2";
    pages.push_back(p);
  }
  {
    // Its input is the plain sale; what sets it apart is the flag the loop raises for this page
    // name.
    Page p{"recreated-invoice", Sale("1", 170.40), {"ПРЕСЪЗДАДЕН ДОКУМЕНТ - ФАКТУРА"_cp, "Строймат Пловдив ЕООД"_cp}};
    pages.push_back(p);
  }

  int number = 0;
  for (Page& page : pages) {
    ++number;
    // The document values are globals shared by all pages, so they are cleared first and then set
    // for this page.
    documents::ClearA4Values();
    // Numbers follow the page order: invoice 123 and receipt 57 for the first page, 127 and 61 for
    // the fifth.
    documents::InvoiceDocNumber = 122 + number;
    documents::DocReceiptNumber = 56 + number;
    documents::DocSaleNumberText = "0000041";
    documents::StampFlag = page.name == "invoice" ? 1 : 0;
    documents::RecreatedDocumentFlag = page.name == "recreated-invoice" ? 1 : 0;
    if (page.name == "invoice") documents::A4Parameters = {"Поръчка 2024-0311"_cp, "", "", "", ""};
    // An empty message means success. Each later step runs only while it is empty, so the first
    // failure is the one reported.
    std::string message = documents::EnsureA4Files();
    std::vector<std::string> parameters = SellerParameters(page.withAddition);
    std::string text;
    for (const std::string& line : parameters) text += line + "\r\n";
    if (message.empty() && !platform::write_file_atomic("INVOICEDATA\\InvioceParameters.TXT", text))
      message = "the parameter file cannot be written";
    if (message.empty()) message = documents::ProduceA4Document(page.input);
    if (!message.empty()) {
      std::fprintf(stderr, "a4_sample_pages: %s: %s\n", page.name.c_str(), platform::cp1251_to_utf8(message).c_str());
      return 1;
    }
    AddCommonTexts(page);
    std::string html;
    // Every page is read from this same file name, so it is copied out before the next round. The
    // target path is absolute because the current directory is the data folder.
    if (!platform::read_whole_file("INVOICEDATA\\INVOICE.HTML", html) ||
        !platform::write_file_atomic(out + "\\" + page.name + ".html", html, platform::Durability::kCacheOnly) ||
        !WriteLines(out + "\\" + page.name + ".expect", page.expected)) {
      std::fprintf(stderr, "a4_sample_pages: %s: the page cannot be copied\n", page.name.c_str());
      return 1;
    }
    std::printf("%s\n", page.name.c_str());
  }
  data::VDiskDone();
  return 0;
}
