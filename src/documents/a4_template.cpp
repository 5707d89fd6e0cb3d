// The A4 page's files and its template engine: the built-in forms of the
// parameter file, the template and the addition, the reading of the parameter
// file, the filling of a template, the goods table, the stamp and the addition.
#include <algorithm>
#include <cstddef>

#include "data/errors.h"
#include "data/strings.h"
#include "documents/a4_document.h"
#include "documents/a4_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::documents {

// Builds the HTML text of an A4 page by replacing @ names in template files with values held in
// the globals below. LoadFirmData resets and fills the seller's part, so client fields and other
// values it does not read must be set after it. ProcessTemplate then takes a snapshot of the
// globals through A4Placeholders and runs the lines through FillTemplateLine. The addition needs
// its own pass first, in mode 2 and written to the filled addition file, because the page pass
// reads that result back through LoadAddition. Functions returning a message use an empty string
// for success.
A4SellerRec SellerData;
A4DocumentRec A4DocumentData;
// The two prefixes are escaped when the page is filled, but PaymentLineBreaks goes in as it stands
// and so must already be valid HTML.
std::string SaleNumberPrefix, UNPPrefix, PaymentLineBreaks;
// Inserted without escaping. BuildGoodsTable returns its markup without storing it here, so this
// must be set before the page pass.
std::string GoodsTableHtml;

namespace {

// A placeholder is found only where it lies wholly within a line's first 255
// characters.
constexpr std::size_t kPlaceholderReach = 255;

// Counts bytes, which equal characters in windows-1251, the charset the built-in template
// declares.
std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The cast matters: where char is signed, Cyrillic bytes from 0x80 up would be negative and count
// as blanks. Tabs, CR and NUL count as blanks too.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// For a text of blanks alone, first meets last at the end and the result is empty.
std::string TrimBlanks(const std::string& s) {
  std::size_t first = 0, last = s.size();
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// The lines of a text: split at LF, a CR before it dropped; a last line
// without a line end is a line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty text gives no lines, and a final LF adds no empty line after it: "a\r\nb\r\n" gives "a"
  // and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // For a last line without LF, end is the text size, so start passes it and the loop stops.
    start = end + 1;
  }
  return lines;
}

// The last line gets its line end too, so SplitLines gives back the same lines when none of them
// contains a line break or ends in CR.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A file written from its built-in form when it is missing.
std::string EnsureFile(const std::string& name, const std::vector<std::string>& lines) {
  // An existing file is left alone whatever it contains, so a user's changes to it survive.
  if (platform::file_exists(name)) return std::string();
  if (!platform::write_file_atomic(name, CrLfLines(lines), platform::Durability::kWholeIfKept))
    return data::ErrorText(data::kErrWriteFile) + " " + name;
  return std::string();
}

}  // namespace

std::string A4FileName(const std::string& name) { return std::string(kInvoiceDataFolder) + "\\" + name; }

bool IsPlainA4FileName(const std::string& name) {
  // The ".." test covers the whole name, so "a..b.txt" is refused as well.
  if (name.empty() || name.find("..") != std::string::npos) return false;
  // A NUL is refused too, since a C string would end there and name a different file than the one
  // checked here.
  if (!std::none_of(name.begin(), name.end(), [](char c) { return c == '\\' || c == '/' || c == ':' || c == '\0'; }))
    return false;
  // Nor one of the files the page is made of or made into.
  const std::string upper = data::UpperCaseStr(name);
  // Both sides are upper-cased, so a different case does not get past the comparison. The default
  // addition file is not in this list and remains usable as an addition.
  for (const char* own : {kParametersFile, kTemplateFile, kFilledAdditionFile, kInvoiceHtmlFile})
    if (upper == data::UpperCaseStr(own)) return false;
  return true;
}

// The lines follow the form LoadFirmData parses, so a value must not contain a colon: the text
// from it on would be dropped. Keys must stay within 20 characters and match the names looked up
// there. The empty lines become rows with an empty key, which no lookup asks for.
std::vector<std::string> DefaultParameterLines() {
  return {"ДОКУМЕНТ: ФАКТУРА"_cp,
          "ИМЕ: Нашата Фирма ООД"_cp,
          "ЕИК: 123456789"_cp,
          "НДР: BG123456789"_cp,
          "ГРАД: София"_cp,
          "АДРЕС: ул. Търговска 1"_cp,
          "МОЛ: Иван Иванов"_cp,
          "СЪСТАВИТЕЛ: Иван Иванов"_cp,
          "ДНИ_ПЛАЩАНЕ: 3"_cp,
          "ИМЕ_НА_БАНКАТА: Примерна банка АД"_cp,
          "BIC_НА_БАНКАТА: PRIMBGSF"_cp,
          "IBAN_ФИРМА: BG00PRIM00000000000000"_cp,
          "ДДС_ОСНОВАНИЕ: Чл.82 от ЗДДС"_cp,
          "",
          "ДОПЪЛНЕНИЕ: -INVOICEADDITION.TXT"_cp,
          "",
          "ОБЕКТ_НА_ДОСТАВКАТА: виж името на клиента"_cp,
          "АДРЕС_НА_ДОСТАВКАТА: виж адреса на клиента"_cp,
          "ДАТА_НА_ДОСТАВКАТА: 2 дни след издаването"_cp,
          "КОЛА_ВОДАЧ: виж колата"_cp,
          "",
          "СКЛАД_ИЗТОЧНИК: виж името на доставчика"_cp,
          "ПОРЪЧКА: редовна"_cp,
          "ИЗХОДНА_РАЗПИСКА: виж номера на бона"_cp,
          "ТОВАРИТЕЛНИЦА: виж колата"_cp};
}

// The @ names here must be ones that A4Placeholders returns for mode 2; any other would stay in
// the text as written. The page pass does not expand them later, because inserted text is not
// scanned again.
std::vector<std::string> DefaultAdditionLines() {
  return {"<!-- Таблица допълнения -->"_cp,
          R"(<table class="t1" width="97%">)",
          R"(<tr><td colspan="2"><b>Доставка към обект:</b><td class="t1k3"><td class="t1k4" colspan="2"><b>Поръчка и изходна разписка:</b></tr>)"_cp,
          R"(<tr><td class="t1k1w">Обект:<br>Адрес:<br>Срок:<br>Кола/водач</td>)"_cp,
          R"(<td class="t1k2">@ОБЕКТ_НА_ДОСТАВКАТА<br>)"_cp,
          "@АДРЕС_НА_ДОСТАВКАТА<br>"_cp,
          "@ДАТА_НА_ДОСТАВКАТА<br>"_cp,
          "@КОЛА_ВОДАЧ</td>"_cp,
          R"(<td class="t1k3"></td>)",
          R"(<td class="t1k4">Източник:<br>Поръчка:<br>Разписка:<br>Товарителница:</td>)"_cp,
          R"(<td class="t1k5">@СКЛАД_ИЗТОЧНИК<br>)"_cp,
          "@ПОРЪЧКА<br>"_cp,
          "@ИЗХОДНА_РАЗПИСКА<br>"_cp,
          "@ТОВАРИТЕЛНИЦА</td></tr>"_cp,
          "</table>"};
}

// The @ names must match the page list in A4Placeholders and end within the reach of
// FillTemplateLine, so a long line may need splitting. The CSS rule "@page" matches no name and
// passes through unchanged. "@ГРИФ_ОРИГИНАЛ" stands inside the body rule, so its value has to be
// CSS declarations, not HTML.
std::vector<std::string> DefaultTemplateLines() {
  return {
      R"(<!DOCTYPE html>)",
      R"(<html lang="bg">)",
      R"(<head>)",
      R"(<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">)",
      R"(<meta http-equiv="Cache-Control" content="no-cache, no-store, must-revalidate">)",
      R"(<meta http-equiv="Pragma" content="no-cache">)",
      R"(<meta http-equiv="Expires" content="0">)",
      "<title>@ЗАГЛАВИЕ</title>"_cp,
      R"(<style type="text/css">)",
      R"(body {)",
      R"(color: black; background-color: white;)",
      R"(font-family: Arial, Helvetica, sans-serif; font-size: 11pt;)",
      R"(margin: 1.2cm 1.5cm;)",
      "@ГРИФ_ОРИГИНАЛ"_cp,
      R"(})",
      R"(@page { size: A4; margin: 1cm; })",
      R"(.title { font-size: 10pt; font-weight: bold; letter-spacing: 2px; color: #333; })",
      R"(.stamp { text-align: right; font-size: 14pt; font-weight: bold; letter-spacing: 4px; min-height: 18pt; })",
      R"(h1 { text-align: center; font-size: 22pt; letter-spacing: 3px; margin: 0 0 4pt 0; })",
      R"(.docno { text-align: center; font-size: 13pt; margin-bottom: 4pt; })",
      R"(.refs { text-align: center; font-size: 10pt; margin-bottom: 10pt; })",
      R"(table { border-collapse: collapse; })",
      R"(table.cont1 { width: 100%; margin: 8pt 0; font-family: "Courier New", monospace; font-size: 11pt; })",
      R"(table.cont1 td { border: 1px solid black; padding: 2pt 4pt; vertical-align: top; })",
      R"(table.cont1 tr:first-child td { font-weight: bold; background-color: #e8e8e8; })",
      R"(table.cont1 td:nth-child(n+6) { text-align: right; white-space: nowrap; })",
      R"(table.cont1 tr:last-child td { font-weight: bold; })",
      R"(table.t1 { width: 100%; border: none; margin: 6pt 0; font-family: "Courier New", monospace; font-size: 12pt; })",
      R"(table.t1 td { border: none; padding: 1pt 3pt; vertical-align: top; })",
      R"(table.parties td.head { border-bottom: 1px solid black; font-weight: bold; })",
      R"(.t1k1w { width: 12%; } .t1k1 { width: 9%; } .t1k2 { width: 34%; } .t1k3 { width: 9%; } .t1k4 { width: 9%; } .t1k5 { width: 34%; })",
      R"(.T2K1 { width: 32%; } .T2K2 { width: 23%; } .T2K3 { width: 6%; } .T2K4 { width: 9%; } .T2K5 { width: 34%; })",
      R"(.T3K1 { width: 15%; white-space: nowrap; } .T3K2 { width: 50%; })",
      R"(.T4K1 { width: 30%; white-space: nowrap; } .T4K2 { width: 25%; } .T4K3 { width: 12%; white-space: nowrap; })",
      R"(table.totals { width: 60%; margin-left: 40%; border-top: 1px solid black; })",
      R"(table.totals td.T3K2 { text-align: right; font-weight: bold; })",
      R"(.big { font-weight: bold; font-size: 13pt; })",
      R"(.params { font-size: 10pt; margin: 4pt 0; })",
      R"(.basis { font-size: 10pt; margin: 4pt 0; })",
      R"(table.signs { margin-top: 28pt; })",
      R"(.check { margin-top: 16pt; font-family: "Courier New", monospace; font-size: 8pt; color: #444; })",
      R"(</style>)",
      R"(</head>)",
      R"(<body>)",
      R"(<div class="title">@ЗАГЛАВИЕ</div>)"_cp,
      R"(<div class="stamp">@НАДПИС_ОРИ</div>)"_cp,
      R"(<h1>@ДОКУМЕНТ_ИМЕ</h1>)"_cp,
      R"(<div class="docno">Номер: <b>@ДОКУМЕНТ_НОМЕР</b> / дата: <b>@ДОКУМЕНТ_ДАТА</b></div>)"_cp,
      R"(<div class="refs">@ПРОДАЖБА_ПРЕФИКС @БОН_НОМЕР<br>)"_cp,
      R"(@УНП_ПРЕФИКС @УНП_НОМЕР</div>)"_cp,
      R"(<table class="t1 parties">)",
      R"(<tr><td class="head" colspan="2">Получател (Клиент):<td class="t1k3"><td class="head" colspan="2">Съставител (Доставчик):</tr>)"_cp,
      R"(<tr><td class="t1k1w">Име:<td class="t1k2"><span class="big">@КЛИЕНТ_ИМЕ</span><td class="t1k3"><td class="t1k4">Име:<td class="t1k5"><span class="big">@ФИРМА_ИМЕ</span></tr>)"_cp,
      R"(<tr><td class="t1k1w">ЕИК:<td class="t1k2">@КЛИЕНТ_ЕИК<td class="t1k3"><td class="t1k4">ЕИК:<td class="t1k5">@ФИРМА_ЕИК</tr>)"_cp,
      R"(<tr><td class="t1k1w">ДДС Ид.:<td class="t1k2">@КЛИЕНТ_НДР<td class="t1k3"><td class="t1k4">ДДС Ид.:<td class="t1k5">@ФИРМА_НДР</tr>)"_cp,
      R"(<tr><td class="t1k1w">Град:<td class="t1k2">@КЛИЕНТ_ГРАД<td class="t1k3"><td class="t1k4">Град:<td class="t1k5">@ФИРМА_ГРАД</tr>)"_cp,
      R"(<tr><td class="t1k1w">Адрес:<td class="t1k2">@КЛИЕНТ_АДРЕС<td class="t1k3"><td class="t1k4">Адрес:<td class="t1k5">@ФИРМА_АДРЕС</tr>)"_cp,
      R"(<tr><td class="t1k1w">МОЛ:<td class="t1k2">@КЛИЕНТ_МОЛ<td class="t1k3"><td class="t1k4">МОЛ:<td class="t1k5">@ФИРМА_МОЛ</tr>)"_cp,
      R"(</table>)",
      R"(<table class="t1">)",
      R"(<tr><td class="T2K1"><b>Данъчно събитие:</b><td class="T2K2"><td class="T2K3"><td class="T2K4" colspan="2"><b>Банка на доставчика</b></tr>)"_cp,
      R"(<tr><td class="T2K1">Дата на данъчното събитие:<br>)"_cp,
      R"(Начин на плащане: @MIXED_DELIMITERS<br>)"_cp,
      R"(Дата на плащане:</td>)"_cp,
      R"(<td class="T2K2">@ДАНЪЧНО_СЪБИТИЕ_ДАТА<br>)"_cp,
      R"(@ДОКУМЕНТ_ВИД_ПЛАЩАНЕ<br>)"_cp,
      R"(@ДОК_ДАТА_ПЛАЩАНЕ</td>)"_cp,
      R"(<td class="T2K3"></td>)",
      R"(<td class="T2K4">Име:<br>BIC:<br>IBAN:</td>)"_cp,
      R"(<td class="T2K5">@ИМЕ_НА_БАНКАТА<br>@BIC_НА_БАНКАТА<br>@IBAN_ФИРМА</td></tr>)"_cp,
      R"(</table>)",
      R"(<div class="params">@ПАРАМ1 @ПАРАМ2 @ПАРАМ3 @ПАРАМ4 @ПАРАМ5</div>)"_cp,
      "@ДОКУМЕНТ_СЪДЪРЖАНИЕ"_cp,
      R"(<table class="t1 totals">)",
      R"(<tr><td class="T3K1">Данъчна основа:<td class="T3K2">@ДАНЪЧНА_ОСНОВА</tr>)"_cp,
      R"(<tr><td class="T3K1">ДДС Ставка процент:<td class="T3K2">@ДДС_СТАВКА</tr>)"_cp,
      R"(<tr><td class="T3K1">ДДС сума:<td class="T3K2">@ДДС_СУМА</tr>)"_cp,
      R"(<tr><td class="T3K1"><b>Сума за плащане:</b><td class="T3K2">@СУМА_ЗА_ПЛАЩАНЕ</tr>)"_cp,
      R"(</table>)",
      R"(<div class="basis">@ДДС_ОСНОВАНИЕ<br></div>)"_cp,
      "@ДОПЪЛНЕНИЕ"_cp,
      R"(<table class="t1 signs">)",
      R"(<tr><td class="T4K1">Получател подпис: ...................<td class="T4K2"><td class="T4K3">Съставител подпис: .................</tr>)"_cp,
      R"(<tr><td class="T4K1">@КЛИЕНТ_ПОЛУЧАТЕЛ<td class="T4K2"><td class="T4K3">@СЪСТАВИТЕЛ</tr>)"_cp,
      R"(</table>)",
      R"(<div class="check">ЧЕК:@ЧЕКИДЕНТ</div>)"_cp,
      R"(</body>)",
      R"(</html>)"};
}

std::string EnsureA4Files() {
  // The folder comes first because the files below are written into it. Its presence is checked as
  // well as the result of making it.
  if (!platform::make_dir(kInvoiceDataFolder) || !platform::dir_exists(kInvoiceDataFolder))
    return data::ErrorText(data::kErrFileNotFound) + " " + kInvoiceDataFolder;
  std::string message = EnsureFile(A4FileName(kParametersFile), DefaultParameterLines());
  // Each later step runs only while the message is empty, so the first failure is the one returned
  // and the remaining files are not attempted.
  if (message.empty()) message = EnsureFile(A4FileName(kTemplateFile), DefaultTemplateLines());
  if (message.empty()) message = EnsureFile(A4FileName(kDefaultAdditionFile), DefaultAdditionLines());
  return message;
}

// Works in one pass over the source, so the "&" of an inserted entity is not escaped again.
// Calling it twice on the same text does change it: "<" becomes "&lt;" and then "&amp;lt;". Quotes
// are covered too, so the result also fits inside a quoted attribute.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LoadFirmData() {
  // Clears the client fields along with the seller's, and does so before anything can fail. A
  // missing file therefore counts as success with empty seller data, while PaymentDays and
  // AdditionFile keep their earlier values.
  SellerData = A4SellerRec();
  const std::string name = A4FileName(kParametersFile);
  if (!platform::file_exists(name)) return std::string();
  // Each line is a key and a value: the text before the first colon and the
  // text after it up to the next colon, both trimmed, at most 20 and 50
  // characters; the first line of a key wins.
  std::vector<std::pair<std::string, std::string>> rows;
  platform::TextFileReader reader;
  if (!reader.open(name)) return data::ErrorText(data::kErrFileRead) + " " + name;
  std::string line;
  while (reader.read_line(line)) {
    const std::size_t colon = line.find(':');
    // Without a colon the count is npos, so the whole line becomes a key with an empty value.
    std::string key = line.substr(0, colon);
    std::string value;
    if (colon != std::string::npos) {
      const std::size_t next = line.find(':', colon + 1);
      // The length excludes both colons. In "A: b:c" the colons are at 1 and 4, so 4 - 1 - 1 = 2
      // characters are taken, " b", and trimmed to "b" below.
      value = line.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    }
    // The second trim is needed because the cut can leave a blank at the new end. Upper-casing the
    // key lets the file use any case, while the lookups below must ask in upper case.
    rows.emplace_back(data::UpperCaseStr(TrimBlanks(Cut(TrimBlanks(key), 20))), TrimBlanks(Cut(TrimBlanks(value), 50)));
  }
  // The error state is taken before the reader is closed. On failure the rows are dropped, so no
  // field is filled from a half-read file.
  const bool failed = reader.error();
  reader.close();
  if (failed) return data::ErrorText(data::kErrFileRead) + " " + name;

  // A missing key gives an empty string. Values are already at most 50 characters long here, so a
  // width of 30 can shorten them further, while 80 and 255 leave them as they are.
  auto value = [&rows](const std::string& key, std::size_t width) {
    for (const auto& [k, v] : rows)
      if (k == key) return Cut(v, width);
    return std::string();
  };
  A4SellerRec& s = SellerData;
  s.Name = value("ИМЕ"_cp, 30);
  s.VATNumber = value("НДР"_cp, 30);
  s.Eik = value("ЕИК"_cp, 30);
  s.City = value("ГРАД"_cp, 30);
  s.Address = value("АДРЕС"_cp, 80);
  s.MOL = value("МОЛ"_cp, 80);
  s.BankName = value("ИМЕ_НА_БАНКАТА"_cp, 30);
  s.BankCode = value("BIC_НА_БАНКАТА"_cp, 30);
  s.Account = value("IBAN_ФИРМА"_cp, 30);
  s.VatBasis = value("ДДС_ОСНОВАНИЕ"_cp, 255);
  s.DeliverySite = value("ОБЕКТ_НА_ДОСТАВКАТА"_cp, 30);
  s.DeliveryAddress = value("АДРЕС_НА_ДОСТАВКАТА"_cp, 30);
  s.DeliveryDate = value("ДАТА_НА_ДОСТАВКАТА"_cp, 30);
  s.Vehicle = value("КОЛА_ВОДАЧ"_cp, 30);
  s.SourceStore = value("СКЛАД_ИЗТОЧНИК"_cp, 30);
  s.Order = value("ПОРЪЧКА"_cp, 30);
  s.DispatchNote = value("ИЗХОДНА_РАЗПИСКА"_cp, 30);
  s.Waybill = value("ТОВАРИТЕЛНИЦА"_cp, 30);
  // These two belong to the document record, which this function does not reset. They are replaced
  // only after a complete read, with empty text if the key is absent.
  A4DocumentData.PaymentDays = value("ДНИ_ПЛАЩАНЕ"_cp, 30);
  A4DocumentData.AdditionFile = value("ДОПЪЛНЕНИЕ"_cp, 80);
  return std::string();
}

// Copies the current values of the globals, so later changes to them do not reach a list already
// made. Mode 2 gives the addition's names; any other mode gives the page's.
std::vector<A4Placeholder> A4Placeholders(int mode) {
  const A4SellerRec& s = SellerData;
  const A4DocumentRec& d = A4DocumentData;
  // Escapes plain values. Entries written without it below carry ready markup or CSS and must be
  // prepared by whoever makes them.
  auto text = [](const std::string& name, const std::string& value) { return A4Placeholder{name, HtmlEscape(value)}; };
  if (mode == 2)
    return {text("@АДРЕС_НА_ДОСТАВКАТА"_cp, s.DeliveryAddress), text("@ДАТА_НА_ДОСТАВКАТА"_cp, s.DeliveryDate),
            text("@КОЛА_ВОДАЧ"_cp, s.Vehicle),                   text("@ОБЕКТ_НА_ДОСТАВКАТА"_cp, s.DeliverySite),
            text("@СКЛАД_ИЗТОЧНИК"_cp, s.SourceStore),          text("@ПОРЪЧКА"_cp, s.Order),
            text("@ИЗХОДНА_РАЗПИСКА"_cp, s.DispatchNote),       text("@ТОВАРИТЕЛНИЦА"_cp, s.Waybill)};
  // LoadAddition runs while this list is built, so the filled addition must already be on disk.
  // StampText(0) is left unescaped because entities are not decoded inside a style element, and
  // escaped quotes would break its url. The order of entries has no effect on matching as long as
  // the names differ.
  return {text("@ЗАГЛАВИЕ"_cp, d.Name),
          text("@ДОКУМЕНТ_ИМЕ"_cp, d.Name),
          text("@ДОКУМЕНТ_НОМЕР"_cp, d.Number),
          text("@ДОКУМЕНТ_ДАТА"_cp, d.Date),
          text("@ПРОДАЖБА_ПРЕФИКС"_cp, SaleNumberPrefix),
          text("@УНП_ПРЕФИКС"_cp, UNPPrefix),
          text("@БОН_НОМЕР"_cp, d.SaleNumberText),
          text("@УНП_НОМЕР"_cp, d.UNPText),
          text("@ФИРМА_ИМЕ"_cp, s.Name),
          text("@ФИРМА_НДР"_cp, s.VATNumber),
          text("@ФИРМА_ЕИК"_cp, s.Eik),
          text("@ФИРМА_ГРАД"_cp, s.City),
          text("@ФИРМА_АДРЕС"_cp, s.Address),
          text("@ФИРМА_МОЛ"_cp, s.MOL),
          text("@КЛИЕНТ_ИМЕ"_cp, s.ClientName),
          text("@КЛИЕНТ_НДР"_cp, s.ClientVATNumber),
          text("@КЛИЕНТ_ЕИК"_cp, s.ClientEik),
          text("@КЛИЕНТ_ГРАД"_cp, s.ClientCity),
          text("@КЛИЕНТ_АДРЕС"_cp, s.ClientAddress),
          text("@КЛИЕНТ_МОЛ"_cp, s.ClientMOL),
          {"@ДОКУМЕНТ_ВИД_ПЛАЩАНЕ"_cp, d.PaymentText},  // escaped where it is made
          {"@MIXED_DELIMITERS", PaymentLineBreaks},
          text("@ДОК_ДАТА_ПЛАЩАНЕ"_cp, d.PaymentDate),
          text("@ДАНЪЧНО_СЪБИТИЕ_ДАТА"_cp, d.TaxEventDate),
          text("@ИМЕ_НА_БАНКАТА"_cp, s.BankName),
          text("@BIC_НА_БАНКАТА"_cp, s.BankCode),
          text("@IBAN_ФИРМА"_cp, s.Account),
          {"@ДОКУМЕНТ_СЪДЪРЖАНИЕ"_cp, GoodsTableHtml},
          text("@ДАНЪЧНА_ОСНОВА"_cp, d.TaxBase),
          text("@ДДС_СТАВКА"_cp, d.VatRate),
          text("@ДДС_СУМА"_cp, d.VatSum),
          text("@СУМА_ЗА_ПЛАЩАНЕ"_cp, d.SumToPay),
          text("@ДДС_ОСНОВАНИЕ"_cp, d.VatBasisText),
          text("@КЛИЕНТ_ПОЛУЧАТЕЛ"_cp, s.ClientRecipient),
          text("@СЪСТАВИТЕЛ"_cp, s.Issuer),
          text("@ЧЕКИДЕНТ"_cp, d.CheckIdentifier),
          text("@НАДПИС_ОРИ"_cp, StampText(1)),
          {"@ГРИФ_ОРИГИНАЛ"_cp, StampText(0)},
          {"@ДОПЪЛНЕНИЕ"_cp, LoadAddition()},
          text("@ПАРАМ1"_cp, d.Parameters[0]),
          text("@ПАРАМ2"_cp, d.Parameters[1]),
          text("@ПАРАМ3"_cp, d.Parameters[2]),
          text("@ПАРАМ4"_cp, d.Parameters[3]),
          text("@ПАРАМ5"_cp, d.Parameters[4])};
}

// Goes through the line once from left to right and never rescans inserted text, so an "@" in a
// client's name cannot trigger another replacement.
std::string FillTemplateLine(const std::string& line, const std::vector<A4Placeholder>& placeholders) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t at = line.find('@', i);
    // Positions count from zero in the template line, not in the output, so long values inserted
    // earlier do not reduce the reach. From here the rest is copied unchanged.
    if (at == std::string::npos || at >= kPlaceholderReach) {
      out.append(line, i, std::string::npos);
      break;
    }
    out.append(line, i, at - i);
    const A4Placeholder* found = nullptr;
    for (const A4Placeholder& p : placeholders) {
      // The whole name has to fit: a name of 10 characters starting at 245 ends at 255 and is
      // replaced, but starting at 246 it is left as text.
      if (at + p.Name.size() > kPlaceholderReach || line.compare(at, p.Name.size(), p.Name) != 0) continue;
      // The longest match wins, so one name may be the beginning of another: with "@A" and "@AB"
      // in the list, "@ABC" gives the value of "@AB" followed by "C". For equal names the first
      // entry stays.
      if (found == nullptr || p.Name.size() > found->Name.size()) found = &p;
    }
    if (found != nullptr) {
      out += found->Html;
      // Moves past the name in the template. A name must not be empty, or i would stay on the same
      // "@" and the loop would never end.
      i = at + found->Name.size();
    } else {
      // An unmatched "@" is kept and the search resumes right after it, so "@@ФИРМА_ИМЕ" gives "@"
      // followed by the firm's name.
      out += '@';
      i = at + 1;
    }
  }
  return out;
}

std::string ProcessTemplate(const std::string& input, const std::string& output, int mode) {
  std::string bytes;
  // Reading comes before any writing, so an unreadable template leaves an existing output file
  // untouched.
  if (!platform::read_whole_file(input, bytes)) return data::ErrorText(data::kErrFileRead) + " " + input;
  // Built once for all lines, so they share the same values and the addition is read a single
  // time.
  const std::vector<A4Placeholder> placeholders = A4Placeholders(mode);
  std::string text;
  // Trimming happens before filling, so indentation does not use up the placeholder reach. It also
  // means leading blanks of the template do not appear in the output.
  for (const std::string& line : SplitLines(bytes)) text += FillTemplateLine(TrimBlanks(line), placeholders) + "\r\n";
  if (!platform::write_file_atomic(output, text, platform::Durability::kWholeIfKept))
    return data::ErrorText(data::kErrWriteFile) + " " + output;
  return std::string();
}

// The column order is shared by the heading, the goods rows and the total row. The built-in
// template's CSS depends on it: it makes the first and last rows bold and right-aligns cells from
// the sixth on.
std::string BuildGoodsTable(const std::vector<A4GoodsRow>& goods, const data::DocumentRec& document) {
  std::string html =
      "<table class=\"cont1\"><tr><td width=4%> поз.<td width=5%> шифър<td width=40%> наименование<td width=4%> "
      "група<td width=4%> мярка<td width=5%> колич.<td width=5%> цена<td width=6%> ст-ст<td width=6%> "
      "отстъпка</tr>"_cp;
  // Without goods, one default row is used, so the table still has a line between the heading and
  // the total.
  const std::vector<A4GoodsRow> rows = goods.empty() ? std::vector<A4GoodsRow>(1) : goods;
  for (const A4GoodsRow& r : rows) {
    html += "<tr>";
    // The pointers serve both to fix the column order and to pick the limit: code and name may
    // have 80 characters, the other cells 30. The cut comes before the escaping, as the other
    // order could split an entity such as "&amp;".
    for (const std::string* cell : {&r.Position, &r.Code, &r.Name, &r.TaxGroup, &r.Unit, &r.Quantity, &r.Price,
                                    &r.Value, &r.Discount})
      html += "<td>" + HtmlEscape(Cut(*cell, cell == &r.Code || cell == &r.Name ? 80 : 30));
    html += "</tr>";
  }
  // The total in leva and stotinki, as the page's other sums.
  std::string total = data::FloatToDecimalsStr(document.Total, 2);
  // Trimming first puts the minus directly before the digits: " 12.50" becomes "-12.50".
  if (!document.DocType.empty() && document.DocType[0] == '6') total = "-" + data::TrimStr(total);
  // The eighth cell takes the total, which places it under the "ст-ст" column, and the ninth stays
  // empty. The amount comes from the document and is not summed from the rows.
  html += "<tr><td><td>Сбор:<td><td><td><td><td><td>"_cp + HtmlEscape(Cut(total, 30)) + "<td></tr></table>";
  return html;
}

std::string StampText(int kind) {
  // Switches off both the word and the background together, leaving their places in the page
  // empty.
  if (StampFlag == 0) return std::string();
  if (kind == 1) return "ОРИГИНАЛ"_cp;
  // The url is relative, and in a style element it resolves against the page's own address, so the
  // picture has to lie beside the page.
  return "background-image: url(\"ORIGINAL.JPG\");\r\nbackground-repeat: no-repeat;\n\nbackground-position: center;\r\n";
}

std::string LoadAddition() {
  // Checked before the file, so a filled addition left from an earlier document does not enter a
  // page that has none.
  if (data::TrimStr(A4DocumentData.AdditionFile).empty()) return std::string();
  std::string bytes;
  // A file that cannot be read gives an empty addition without a message, and the page is made
  // without it.
  if (!platform::read_whole_file(A4FileName(kFilledAdditionFile), bytes)) return std::string();
  std::string text;
  // The line break goes in front, so the addition starts on a line of its own. The text is not
  // escaped here: it is markup whose values were escaped when the addition was filled.
  for (const std::string& line : SplitLines(bytes)) text += "\r\n" + line;
  return text;
}

}  // namespace orvel::documents
