#include "mainwindow/labels.h"

#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/definitions.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "mainwindow/document.h"
#include "mainwindow/document_texts.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/text.h"

namespace orvel::mainwindow {

namespace {

namespace table_descriptions = data::table_descriptions;
// The part numbers the M command takes.
constexpr int32_t kPartNumberLimit = 999;
// The invoice number after the document text: " /" and at most this much.
constexpr std::size_t kInvoiceTextMax = 32;

std::string Zero7(int64_t n) { return data::IntToStrZeroPad(n, 7); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The document type's one character, "0" for none.
std::string DocTypeText() {
  const std::string& type = CurrentDocument.DocType;
  return type.empty() ? "0" : type.substr(0, 1);
}

void AddLines(platform::ui::Memo& memo, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) AddHelpLine(memo, line);
}

// A typed text the M command would take as a part number: a whole number of at
// most two characters.
bool LooksLikePartNumber(const std::string& text) {
  int32_t n = 0;
  int bad = 0;
  data::StrToIntTrim(text, n, bad);
  return bad == 0 && !data::TrimStr(text).empty() && text.size() <= 2 && n >= 0 && n <= kPartNumberLimit;
}

// The register views whose description OPIS.TLK holds.
bool IsRegisterView(int32_t id) {
  for (int32_t v : {0, 1, 2, 3, 4, 5, 101, 102, 200, 301, 401, 601})
    if (v == id) return true;
  return false;
}

// The name of a sale whose service receipt (a pre-bill) was printed and whose
// fiscal receipt is still to come: short, so that the number and the УНП
// after it stay on a narrow screen.
const std::string kOpenAfterServiceReceipt = "Отворена след служебен бон"_cp;

// A service cash movement of a negative sum: money taken out of the till.
bool IsServiceWithdrawal() { return DocTypeText() == "4" && CurrentDocument.Total < 0; }

}  // namespace

void AddHelpLine(platform::ui::Memo& memo, const std::string& text) { memo.Lines.Add(text); }

void BuildStatusTexts(std::string& documentText, std::string& partText, std::string& paymentText) {
  documentText.clear();
  partText.clear();
  paymentText.clear();
  const DocumentRec& doc = CurrentDocument;
  if (doc.OperatorCode == 0) return;
  const std::string type = DocTypeText();
  const bool credit = data::CurrentClient.PaymentCode == data::kCreditPaymentCode;

  // The document: the device's last number before the first line, the same
  // number as the current one after it.
  if (!credit) documentText = (doc.LineCount == 0 ? "последен "_cp : "текущ:"_cp) + Zero7(device::DocNumber);
  if (type != "7" && type != "4") documentText += " УНП:"_cp + doc.UNP;
  if (credit && type != "4") {
    const int32_t supto = Documents.SuptoNumberHook ? Documents.SuptoNumberHook() : 0;
    documentText += " пр.н: S"_cp + Zero7(supto);
  }
  if (type != "0") {
    std::string kind;
    data::DocumentKindName(type, kind);
    // A cash movement is named by its direction, as its slip says it.
    if (IsServiceWithdrawal()) kind = "Служебно изведени"_cp;
    // A basket of type "1" is one whose service receipt was printed.
    if (type == "1" && doc.LineCount > 0) kind = kOpenAfterServiceReceipt;
    documentText = kind + " :" + documentText;
  }

  if (doc.PartNumber > 0 || doc.GroupCode > 0) {
    std::string key, label;
    DocNumberText(key);
    partText = "мп."_cp + key;
    TaxGroupLabel(label);
    if (!label.empty()) partText += " " + label;
  }

  if (doc.StornoDocNumber > 0) {
    paymentText = "Документ за сторниране: "_cp + Zero7(doc.StornoDocNumber);
    if (!doc.OrigInvoiceText.empty()) paymentText += " /ф."_cp + doc.OrigInvoiceText;
  } else if (data::PaymentKindCode(doc.PaymentKindName) != data::kCashPaymentCode) {
    paymentText = data::TrimRightStr(data::TrimRightStr(doc.PaymentKindName) + " " + doc.PaymentParts);
  }
  documentText = data::CutStr(documentText);
  partText = data::CutStr(partText);
  paymentText = data::CutStr(paymentText);
}

void RefreshStateHelp() {
  if (Form1) Form1->ShowStateHelp();
}

void ShowBrowserHelp(platform::ui::Memo& memo) {
  const std::string& table = data::BrowserTableName;
  if (IsRegisterView(BrowserViewId) && !table.empty() &&
      (data::VDiskContains(table_descriptions::kFile) || data::TableExists(table_descriptions::kFile)) &&
      data::VDiskOpenTable(table_descriptions::kFile)) {
    int32_t row = 0;
    std::string kind, description;
    const int32_t path = table_descriptions::kPath;
    const int32_t kind_col = table_descriptions::kKind;
    if (!data::VDiskFindRowExact(table, path, kind_col, row, kind))
      data::VDiskFindRowPrefix2(table, path, kind_col, row, kind);
    if (row > 0) data::CurrentVTable->GetCell(row, table_descriptions::kDescription, description);
    data::VDiskPopCurrent();
    AddLines(memo, {kind + " " + description, "---"});
  }
  if (InputState == 31)
    AddLines(memo, {"Това са настройки за свързване с фискалното устройство"_cp,
                    "В един протокол се събират няколко вида ФУ"_cp, "Тези настройки се задействат след рестарт"_cp});
  else
    AddLines(memo, {" F1 - скрий / покажи този прозорец"_cp, " . изход"_cp});
}

void TForm1::UpdateDocumentLabels() {
  const DocumentRec& doc = CurrentDocument;
  std::string document_text, part_text, payment_text;
  if (doc.ScreenMode == 1) BuildStatusTexts(document_text, part_text, payment_text);
  if (doc.OperatorCode != 0 && !doc.InvoiceNumberText.empty())
    document_text = data::CutStr(document_text + " /" + data::CutStr(doc.InvoiceNumberText + " ", kInvoiceTextMax));
  DocLabel->Caption = document_text;
  PartLabel->Caption = part_text;
  PayLabel->Caption = payment_text;
  // The labels are as wide as their texts, as the client's label is placed
  // from the document label's right edge.
  for (platform::ui::Label* label : {DocLabel, PartLabel, PayLabel}) {
    Canvas->Font = label->Font;
    label->Width = Canvas->TextWidth(label->Caption) + 4;
  }

  const std::string& ref = doc.ClientRef;
  if (ref.size() < 2 || data::TrimStr(data::ClientRefKey(ref)).empty()) {
    ClientLabel->Caption.clear();
    ClientLabel->Hide();
  } else {
    data::ClientRec& client = data::CurrentClient;
    if (client.Name.empty()) {
      // Only the name and the code come from the card: the payment data stay.
      data::ClientRec found;
      if (data::FindClient(ref, found)) {
        client.Name = found.Name;
        if (client.Code.empty()) client.Code = found.Code;
      }
    }
    // The service client of a cash movement is named for a deposit; a
    // withdrawal shows it as what it is.
    const bool withdrawal = IsServiceWithdrawal() && client.Name == data::UpperCaseStr("Служебен внос"_cp);
    ClientLabel->Caption =
        data::CutStr("(" + client.Code + ") " + (withdrawal ? data::UpperCaseStr("Служебен износ"_cp) : client.Name));
    ClientLabel->Left = DocLabel->Left + DocLabel->Width - data::ScaleSize(140);
    ClientLabel->Show();
  }
  UpdateSaleButtons();
}

void TForm1::ShowStateHelp() {
  platform::ui::Memo& memo = *HMemo;
  memo.Lines.Clear();
  const DocumentRec& doc = CurrentDocument;
  if (IsBrowserMode(doc.ScreenMode)) {
    ShowBrowserHelp(memo);
    memo.Invalidate();
    return;
  }
  const std::string& typed = InputBuffer;
  const bool lines = doc.LineCount > 0;
  const std::string find_line = " Enter Опит да намери стоката и да я дообави в кошницата"_cp;
  switch (InputState) {
    case 1: AddLines(memo, {"Въведете парола"_cp, "", " F1 - скрий този прозорец"_cp}); break;
    case 2:
      AddHelpLine(memo, "Въведете шифър на стока"_cp);
      if (typed.empty()) {
        AddHelpLine(memo, " / отваря списък стоки | * Меню отчети"_cp);
        // The line above names the report menu already; "n" (or "н") alone
        // is the key of a cash in or out.
        if (!lines)
          AddLines(memo, {" n Служебно въвеждане / извеждане"_cp, " F5 - клиенти | F9 - нова стока"_cp,
                          " . изход"_cp});
      } else if (LooksLikePartNumber(typed)) {
        AddHelpLine(memo, " Enter установи номер част"_cp);
      } else {
        AddLines(memo, {find_line, "/ отваря списък стоки и търси думата "_cp + Quoted(typed),
                        " F9 Намери подобните баркодове"_cp});
      }
      break;
    case 3:
      if (IsNonFiscalDocument()) {
        AddHelpLine(memo, "Въведете шифър на стока"_cp);
        if (typed.empty())
          AddHelpLine(memo, lines ? " Enter Меню Печат и Запис"_cp : " * Меню отчети"_cp);
        else
          AddHelpLine(memo, find_line);
        AddHelpLine(memo, " / отваря списък стоки"_cp);
        if (lines)
          AddLines(memo, {"+/-/q променя бройката | a - само стойност"_cp,
                          " * Меню отчети | F4 - отстъпки | F5 - клиенти | F8 - нова цена | F9 - нова стока"_cp,
                          "Del изтрий позицията"_cp});
      } else {
        AddLines(memo, {"Enter Нов Документ"_cp, " * Меню отчети"_cp, "Точка . Изход"_cp});
      }
      break;
    case 4:
      AddLines(memo,
               {" F3 - търси по име"_cp, " / - Esc затвори списъка стоки"_cp, " * Enter избери текущата стока"_cp});
      if (!StockSearchText.empty())
        AddHelpLine(memo, " + Търси следващия ред който съдържа "_cp + Quoted(StockSearchText));
      break;
    case 6:
      if (DBox->ItemIndex > 1) AddHelpLine(memo, " * върни този бон за сторниране"_cp);
      AddLines(memo, {" Esc  / -  затваря списъка"_cp, " F3 - Търси бон номер"_cp});
      break;
    case 33:
      if (DBox->ItemIndex > 1) AddHelpLine(memo, " * кредитно известие върху тази продажба"_cp);
      AddLines(memo, {" Esc  / -  затваря списъка"_cp, " F3 - Търси бон/фактура номер"_cp});
      break;
    case 8: AddLines(memo, {"* Изход"_cp, "Enter Потвърди"_cp}); break;
    case 9: AddLines(memo, {"* Esc Изход"_cp, "Enter Потвърди"_cp}); break;
    case 11:
      AddLines(memo, {"Въведете булстат"_cp, "F3 намери клиента"_cp, "/ отваря списък клиенти"_cp,
                      "F6 изчисти данните"_cp, "F7 справка за клиент"_cp, "Esc Изход"_cp});
      break;
    case 12: AddLines(memo, {"* Enter избери този"_cp, "+ търси следващия"_cp, "- / затвори списъка"_cp}); break;
    case 13:
      AddLines(memo, {"F3 намери клиента"_cp, "/ отваря списък клиенти"_cp, "F6 изчисти данните"_cp,
                      "F7 справка за клиент"_cp, "Enter потвърди"_cp, "Esc Изход"_cp});
      break;
    case 14: AddLines(memo, {"Enter печат"_cp, "/ * - Esc Изход"_cp}); break;
    default: break;
  }
  memo.Invalidate();
}

}  // namespace orvel::mainwindow
