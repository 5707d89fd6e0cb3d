#include "documents/receipt_sequence.h"

#include <cmath>
#include <vector>

#include "data/client_record.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/receipt_view.h"
#include "documents/commit.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/recovery.h"
#include "documents/save_dialog.h"
#include "documents/save_dialog_rules.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/grid.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/payment_parts.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::documents {

std::string DeviceDate;
std::string DeviceTime;
std::string ResultUNP;
std::string ResultDocNumber;
std::string ResultAmount;
std::string ResultInvoiceNumber;
std::string ResultInvoiceDate;
std::string LastRefusalText;
bool ReceiptClosedOnDevice = false;
bool ReceiptHandedToRecovery = false;

const std::string kNamelessAdvanceRefusal = "Аванс/Плащане за безимен клиент, фискален бон не е разрешен"_cp;
const std::string kStornoSourceRefusal = "Сторно бон без номер на сторнирания бон не е разрешен"_cp;

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using device::ReceiptStep;
using device::StepOutcome;

const std::string kDashLine(28, '-');
// A non-cash payment must equal the total within this much; a cash payment
// may fall short of it by no more.
constexpr double kExactPayment = 0.001;

std::string amount2(double x) { return data::FloatToDecimalsStr(x, 2); }

// One receipt command that changes the device's state. An outcome the reply
// leaves unknown is settled from the device's figures: judged taken, the
// sequence goes on as if it had been answered; judged not taken, the command
// is sent once more as a new frame. True when the device took it.
bool RunStep(ReceiptStep step, const std::function<void()>& send) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const device::ReceiptFigures before = device::ReceiptView;
    send();
    if (!device::generalerror()) return true;
    if (!device::ReplyOutcomeUnknown) return false;
    const StepOutcome outcome = device::settle_receipt_step(step, before);
    if (outcome == StepOutcome::kUnknown) return false;
    device::clear_device_flags();
    if (outcome == StepOutcome::kTaken) return true;
  }
  return false;
}

// A text printed inside the receipt: one whose outcome is unknown is never
// sent again (a missing comment line is no fault, a doubled one would be on
// the tape for good); the receipt goes on while the device shows it open
// with the lines and payments as before.
bool PrintText(const std::string& text) {
  return RunStep(ReceiptStep::kSubtotal, [&] { device::printfiscaktext(text); });
}

// The pieces of a text joined by "|".
std::vector<std::string> SplitBar(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string piece;
  for (char c : text) {
    if (c == '|') {
      out.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  out.push_back(piece);
  return out;
}

bool PrintPieces(const std::string& text) {
  for (const std::string& piece : SplitBar(text))
    if (!PrintText(piece)) return false;
  return true;
}

// The current check value as the family gives it.
void ReadCheckValue() {
  std::string reply;
  device::getcurrentcheckinfo(reply);
  device::CurrentCheckValue = device::FPReadCheckValue();
}

std::string cell(const mainwindow::TSGrid& basket, int32_t col, int32_t row) {
  return data::TrimStr(basket.Cell(col, row));
}

// The refusals that need no device, in their order.
bool RefusedBeforeDevice(const mainwindow::TSGrid& basket, bool annul, bool storno) {
  const data::DocumentRec& doc = CurrentDocument;
  if ((doc.DocType == "6") != storno || doc.StornoDocNumber < 0) return !RefuseDocument(kStornoSourceRefusal);
  bool sellable = true;
  if (!CheckReceiptLines(basket, sellable)) return true;
  // Such a basket would be totalled, paid and closed with no item on it.
  if (!sellable) return !RefuseDocument(kNegativeLineRefusal);
  if (annul) return false;
  // A line whose quantity the device would book rounded would make the
  // device's total differ from the document's: it is refused before anything
  // is printed, wherever the line came from (an order, a rebuilt sale, a line
  // entered while the emulator took the receipts).
  if (OrderHeader.EndingMode != 1) {
    for (int32_t row = 1; row <= doc.LineCount; ++row) {
      std::string refusal;
      if (!mainwindow::DeviceTakesQuantity(basket.Cell(mainwindow::kBasketName, row),
                                           data::NumberOrZero(cell(basket, mainwindow::kBasketQuantity, row)), refusal))
        return !RefuseDocument("Ред "_cp + data::IntToStrS(row) + ": " + refusal + ", фискален бон не е разрешен"_cp);
    }
  }
  if (doc.Total < -0.0001)
    return !RefuseDocument("Сборът трябва да е положителен /"_cp + amount2(doc.Total) +
                           "/, фискален бон не е разрешен"_cp);
  const char code = CurrentClient.PaymentCode;
  if (storno) {
    std::string memory;
    if (!SourceFiscalMemory(doc.UNP, memory))
      return !RefuseDocument(UnknownSourceDeviceText(UnpDeviceSerial(doc.UNP)) + ", сторно бон не е разрешен"_cp);
  }
  const double paid = CurrentClient.PaidAmount;
  // Cash may exceed the total (the device prints the change); a storno is
  // paid out in cash in full.
  const bool cash = (code == 0 || code == data::kCashPaymentCode) && !storno;
  const bool short_or_unequal =
      cash ? paid < doc.Total - kExactPayment : std::fabs(paid - doc.Total) > kExactPayment;
  if (short_or_unequal)
    return !RefuseDocument("Плащането е различно /"_cp + amount2(paid) + "<>" + amount2(doc.Total) +
                           "/, фискален бон не е разрешен"_cp);
  return false;
}

// The storno rules that need the device (the reason asked first).
bool StornoAllowed(const std::string& reasonLetter) {
  const data::DocumentRec& doc = CurrentDocument;
  if (reasonLetter == "E") {
    int32_t doc_day = 0, doc_month = 0, doc_year = 0, now_day = 0, now_month = 0, now_year = 0;
    data::ParseDateDMY(doc.DocDate, doc_day, doc_month, doc_year);
    std::string today, now;
    data::GetDateTimeStrs(0, today, now);
    data::ParseDateDMY(today, now_day, now_month, now_year);
    const int32_t months = (now_month - doc_month) + 12 * (now_year - doc_year);
    if (months > 1)
      return RefuseDocument("Този бон е издаден отдавна /"_cp + doc.DocDate + "/, сторно бон не е разрешен"_cp);
    if (months < 0)
      return RefuseDocument("Датата на този бон е бъдеща /"_cp + doc.DocDate + "/, сторно бон не е разрешен"_cp);
    if (months == 1 && now_day > 7)
      return RefuseDocument("След 7-мо число на този месец, за дата /"_cp + doc.DocDate +
                            "/, сторно бон не е разрешен"_cp);
    return true;
  }
  double cash = 0;
  if (device::CurrentFamily().reads_cash_with_currentcach) {
    std::string reply;
    device::currentcach(cash, reply);
  } else {
    std::string reply;
    device::cachinput(reply, 0);
    cash = device::DeviceAmount;
  }
  if (cash < doc.Total)
    return RefuseDocument("Няма достатъчно наличност за сторно /"_cp + amount2(cash) + " < " + amount2(doc.Total) +
                          "/, сторно бон не е разрешен"_cp);
  return true;
}

// The device's date-time text of the reversed receipt.
std::string StornoDateTime() {
  const data::DocumentRec& doc = CurrentDocument;
  if (device::CurrentFamily().storno_date_time_with_seconds) {
    std::string date = doc.DocDate;
    if (date.size() >= 10) date = date.substr(0, 6) + date.substr(8);
    std::string time = doc.DocTime;
    if (time.size() < 8) time += ":00";
    std::string text = date + " " + time;
    if (text.size() > 5) {
      text[2] = '-';
      text[5] = '-';
    }
    return text;
  }
  std::string text;
  data::PrinterDateTime(doc.DocDate, doc.DocTime, device::CurrentFamily().texts, text);
  return text;
}

std::string DashedUnp(std::string unp) {
  if (unp.size() > 13) {
    unp[8] = '-';
    unp[13] = '-';
  }
  return unp;
}

// The fiscal memory number of the workplaces' row whose key column holds
// the value; false when no row (past the titles) does.
bool WorkplaceMemoryBy(const std::string& value, int32_t keyColumn, std::string& memory) {
  memory.clear();
  int32_t row = 0;
  bool found = false;
  if (data::VDiskOpenTable(data::workplaces::kFile)) {
    std::string cell;
    found = data::VDiskFindRowExact(value, keyColumn, keyColumn, row, cell) && row >= 3;
    if (found) data::CurrentVTable->GetCell(row, data::workplaces::kMemorySerial, memory);
    data::VDiskPopCurrent();
  }
  memory = data::TrimStr(memory);
  return found;
}

// The name of the operator of this number (OPERATORI.TLK column 2); empty
// when there is none.
std::string OperatorNameOf(int32_t number) {
  for (const std::string& key : {data::IntToStrS(number), data::IntToStrZeroPad(number, 4)}) {
    int32_t row = 0;
    std::string name;
    data::LookupCellAny(key, data::operators::kFile, data::operators::kCode, data::operators::kName, row, name);
    if (row > 0) return data::TrimStr(name);
  }
  return {};
}

// The operator who made the reversed receipt (the number inside its УНП,
// characters 10 to 13) when that is not the operator logged in: the
// storno's header names him. 0 otherwise.
int32_t OtherOperatorOfSource() {
  const data::DocumentRec& doc = CurrentDocument;
  if (doc.UNP.size() < 13) return 0;
  int64_t number = 0;
  if (!data::ReadWholeNumber(doc.UNP.substr(9, 4), number) || number == doc.OperatorCode) return 0;
  return static_cast<int32_t>(number);
}

// The client's lines after the payment.
bool PrintClientBlock(bool invoice) {
  const data::DocumentRec& doc = CurrentDocument;
  const data::ClientRec& c = CurrentClient;
  const bool wanted = (!doc.ClientRef.empty() && !invoice) || !data::TrimStr(doc.InvoiceNumberText).empty();
  if (!wanted || data::TrimStr(c.Name).empty()) return true;
  std::vector<std::string> lines = {"Данни за клиента:"_cp, "Име:"_cp + data::TrimStr(c.Name)};
  auto add = [&](const std::string& head, const std::string& value) {
    if (!data::TrimStr(value).empty()) lines.push_back(head + data::TrimStr(value));
  };
  add("Град:"_cp, c.City);
  add("Адрес:"_cp, c.Address);
  if (!data::TrimStr(c.Bulstat).empty())
    add("ИДЕНТ(ЕИК):"_cp, c.Bulstat);
  else if (!data::TrimStr(c.VATNumber).empty())
    add("ЗДДС:"_cp, c.VATNumber);
  else
    add("ЕГН:"_cp, c.EGN);
  add("МОЛ:"_cp, c.MOL);
  add("ПОЛУЧАТЕЛ:"_cp, c.Recipient);
  for (const std::string& line : lines)
    if (!PrintText(line)) return false;
  return true;
}

// The client block of an invoice printed by the device.
bool SendInvoiceClient() {
  const data::ClientRec& c = CurrentClient;
  std::string address = data::TrimStr(c.City + " " + c.Address);
  const auto width = static_cast<std::size_t>(std::max(1, mainwindow::DeviceTextWidth));
  if (address.size() > width) address = address.substr(0, width) + "\n" + address.substr(width);
  return RunStep(ReceiptStep::kSubtotal, [&] {
    device::FPSetInvoiceClient(c.Bulstat, c.VATNumber, CurrentDocument.OperatorName, address, c.Name, c.Recipient);
  });
}

// The invoice number the device gives its invoice: 10 digits.
void TakeDeviceInvoiceNumber(bool asks_again) {
  data::DocumentRec& doc = CurrentDocument;
  int32_t number = device::CurrentCheckValue;
  if (asks_again) {
    ReadCheckValue();
    number = device::CurrentCheckValue - 1;
  }
  doc.OrigInvoiceText = data::IntToStrZeroPad(number, 10);
  doc.InvoiceDateText = data::CutStr(doc.DocDate, data::kDocText30);
}

// A failure past the opening that the settling query could not settle: the
// device is settled now by the recovery of an unfinished receipt (cancelled
// before the payment, finished after it, and committed either way).
bool HandToRecovery() {
  ReceiptHandedToRecovery = true;
  device::clear_device_flags();
  int32_t op = 0;
  const int32_t result = FinishUnfinishedReceipt(op);
  device::donefp();
  if (result == kRecoveryOtherOperator || result == kRecoveryUnsettled)
    RefuseDocument("Има недовършен фискален бон - аварийно"_cp);
  return false;
}

// Nothing of the refused or cancelled receipt is left for the recovery.
bool DropReceipt(const std::string& message) {
  device::donefp();
  DiscardWorkRegister5();
  RemoveDocumentState();
  if (!message.empty()) RefuseDocument(message);
  return false;
}

// Before anything is paid the device must hold the document's total: a line
// it took twice, or one it never took, would otherwise be paid and closed
// with sums the registers never see. A receipt whose total differs is
// cancelled on the device and nothing is registered; one whose total cannot
// be read is settled by the recovery.
bool DeviceTotalIsDocuments() {
  device::DeviceReceipt receipt;
  if (!device::read_device_receipt(receipt) || !receipt.Figures.Open) return HandToRecovery();
  const int64_t expected = std::llround(CurrentDocument.Total * 100);
  if (receipt.Figures.Total == expected) return true;
  std::string reply;
  if (!RunStep(ReceiptStep::kClose, [&] { device::cancelfiscalcheck(reply); })) return HandToRecovery();
  const std::string device_total = amount2(static_cast<double>(receipt.Figures.Total) / 100);
  return DropReceipt("Сборът във фискалното устройство /"_cp + device_total +
                      "/ се различава от сбора на документа /"_cp + amount2(CurrentDocument.Total) +
                      "/, бонът е анулиран"_cp);
}

// The open sale's lines, or the one line that pays an invoice.
bool SendSaleLines(const mainwindow::TSGrid& basket) {
  const data::DocumentRec& doc = CurrentDocument;
  std::string letter;
  data::TaxGroupLetter(doc.GroupCode, letter);
  if (OrderHeader.EndingMode == 1) {
    const std::string text = "пл.по "_cp + doc.InvoiceNumberText + " " + doc.InvoiceDateText;
    return RunStep(ReceiptStep::kSale, [&] { device::sell(text, "", letter, doc.Total, 1, "", "", 0); });
  }
  for (int32_t row = 1; row <= doc.LineCount; ++row) {
    const SaleLineArgs a = ParseSaleLine(basket, row);
    if (!RunStep(ReceiptStep::kSale, [&] {
          device::sell(a.Item, "", letter, a.Price, a.Quantity, a.Prefix, a.Discount, a.Department);
        }))
      return false;
  }
  return true;
}

}  // namespace

std::string UnpDeviceSerial(const std::string& unp) {
  const std::string text = data::TrimStr(unp);
  return text.substr(0, text.find('-'));
}

std::string UnknownSourceDeviceText(const std::string& serial) {
  return "Фискалното устройство "_cp + serial + " на бона не е в работните места"_cp;
}

bool SourceFiscalMemory(const std::string& unp, std::string& memory) {
  const std::string serial = UnpDeviceSerial(unp);
  if (serial.empty() || serial == data::TrimStr(data::FDSerial)) {
    WorkplaceMemoryBy(data::WorkplaceCode, data::workplaces::kCode, memory);
    if (memory.empty()) memory = device::FiscalMemoryNumber;
    return true;
  }
  return WorkplaceMemoryBy(serial, data::workplaces::kDeviceSerial, memory) && !memory.empty();
}

void TakeDocumentResult() {
  const data::DocumentRec& doc = CurrentDocument;
  ResultUNP = doc.UNP;
  ResultDocNumber = data::IntToStrS(doc.DocNumber);
  ResultAmount = amount2(doc.Total);
  const bool own = !doc.OrigInvoiceText.empty();
  ResultInvoiceNumber = own ? doc.OrigInvoiceText : doc.InvoiceNumberText;
  ResultInvoiceDate = doc.InvoiceDateText;
}

bool RefuseDocument(const std::string& text) {
  LastRefusalText = text;
  if (mainwindow::InteractiveMode) platform::ui::ShowMessage(text);
  return false;
}

void ReadDeviceDateTime(std::string& date, std::string& time) {
  device::initfp();
  std::string reply;
  device::getdate(reply);
  device::donefp();
  std::string rest;
  data::DeviceDateText(reply, date, rest, 3);
  time = rest;
  DeviceDate = date;
  DeviceTime = time;
}

void ReadLastDocNumbers(int32_t mode) {
  data::DocumentRec& doc = CurrentDocument;
  doc.DocNumber = device::getlastdocno();
  std::string reply;
  device::getdate(reply);
  data::DeviceDateText(reply, DeviceDate, DeviceTime, 3);
  if (mode == 2 || mode == 3 || doc.UseDeviceUNP) {
    doc.CloseDate = data::CutStr(DeviceDate, data::kDocText30);
    doc.CloseTime = data::CutStr(DeviceTime, data::kDocText30);
  }
}

SaleLineArgs ParseSaleLine(const mainwindow::TSGrid& basket, int32_t row) {
  SaleLineArgs a;
  const std::string name = basket.Cell(mainwindow::kBasketName, row);
  const auto width = static_cast<std::size_t>(std::max(1, mainwindow::DeviceTextWidth));
  a.Item = data::TrimStr(name.substr(0, std::min(width, name.size())));
  a.Quantity = data::NumberOrZero(cell(basket, mainwindow::kBasketQuantity, row));
  a.Price = data::NumberOrZero(cell(basket, mainwindow::kBasketPrice, row));
  data::LineFieldText(name, a.Prefix);
  a.Discount = cell(basket, mainwindow::kBasketDiscount, row);
  a.Department = device::SaleLineDepartment(name);
  return a;
}

bool CheckReceiptLines(const mainwindow::TSGrid& basket, bool& sellable) {
  sellable = true;
  const bool no_client = CurrentDocument.ClientRef.empty();
  auto service = [](const std::string& head, const std::string& code) {
    const std::string c = data::TrimStr(code);
    return !c.empty() && head.substr(0, std::min<std::size_t>(6, head.size())) == c.substr(0, 6);
  };
  for (int32_t row = CurrentDocument.LineCount; row >= 1; --row) {
    const std::string code = cell(basket, mainwindow::kBasketCode, row);
    if (no_client && (service(code, mainwindow::AdvanceItemCode) || service(code, data::PaymentItemCode)))
      return RefuseDocument(kNamelessAdvanceRefusal);
    if (data::NumberOrZero(cell(basket, mainwindow::kBasketValue, row)) < 0) sellable = false;
  }
  return true;
}

void AdvanceCodeToCredit(char& code, bool& flag) {
  flag = code == kAdvancePaymentCode;
  if (flag) code = data::kCreditPaymentCode;
}

bool PayFiscalReceipt(bool& credit, bool storno) {
  const data::DocumentRec& doc = CurrentDocument;
  const data::ClientRec& client = CurrentClient;
  char code = client.PaymentCode;
  // A payment from an advance goes to the device as credit; the receipt
  // names the advance deducted.
  bool from_advance = false;
  AdvanceCodeToCredit(code, from_advance);
  double advance = from_advance ? doc.Total : 0;
  credit = code == data::kCreditPaymentCode;
  const bool device_kind = code == 'C' || code == 'N' || data::IsCardPaymentCode(code);
  // A storno total pays out the rest in cash.
  char flag = storno ? '\x01' : '\0';
  double amount = client.PaidAmount;

  auto pay = [&](const std::string& t1, const std::string& letter, double sum) {
    double due = 0;
    char total_flag = flag;
    if (device::CurrentFamily().pays_after_subtotal) {
      if (!RunStep(ReceiptStep::kSubtotal, [&] { device::maketotal(t1, "", letter, sum, total_flag, due); }))
        return false;
      char status = flag;
      return RunStep(ReceiptStep::kPayment, [&] { device::makepayment(t1, "", letter, due, status); });
    }
    return RunStep(ReceiptStep::kPayment, [&] { device::maketotal(t1, "", letter, sum, total_flag, due); });
  };

  bool ok = true;
  if (!storno && code == kCombinedPaymentCode) {
    double parts_total = client.PaidAmount;
    if (device::CurrentFamily().pays_after_subtotal) {
      char status = '\0';
      double due = 0;
      ok = RunStep(ReceiptStep::kSubtotal, [&] { device::maketotal("", "", "P", client.PaidAmount, status, due); });
      parts_total = due;
    }
    const std::vector<std::string> parts = mainwindow::SplitPaymentParts(doc.PaymentParts);
    double sum = 0;
    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
      char letter = 0;
      double part = 0;
      std::string name;
      mainwindow::ParsePaymentPart(parts[i], letter, part, name);
      if (letter == 0) letter = data::kCashPaymentCode;
      bool advance_part = false;
      AdvanceCodeToCredit(letter, advance_part);
      // The parts add up to what is to be paid.
      if (i + 1 == parts.size() && std::fabs(sum + part - parts_total) > 0.0001) part = parts_total - sum;
      sum += part;
      if (advance_part) advance += part;
      if (letter == 'C' || letter == 'N') credit = true;
      const std::string letter_text(1, letter);
      char status = '\0';
      double due = 0;
      if (device::CurrentFamily().pays_after_subtotal)
        ok = RunStep(ReceiptStep::kPayment, [&] { device::makepayment(name, "", letter_text, part, status); });
      else
        ok = RunStep(ReceiptStep::kPayment, [&] { device::maketotal(name, "", letter_text, part, status, due); });
    }
  } else {
    ok = pay("", !storno && device_kind ? std::string(1, code) : std::string("P"), amount);
  }
  if (!ok) return false;

  // What the device still reports unpaid is paid in cash.
  if (!device::CurrentFamily().close_pays_rest) {
    device::DeviceReceipt receipt;
    if (device::read_device_receipt(receipt) && receipt.Figures.Open) {
      const int64_t rest = receipt.Figures.Total - receipt.Figures.Paid;
      if (rest > 0 && !pay("", "P", static_cast<double>(rest) * 0.01)) return false;
    }
  }
  // The receipt counts as paid: the recovery finishes it from here on.
  WritePrinterState(2);
  DiscardWorkRegister5();
  if (advance != 0) {
    credit = true;
    // A missing comment line is no fault of the payment.
    PrintText("Приспаднат аванс "_cp + amount2(advance) + "лв."_cp);
  }
  return true;
}

namespace {

// The storno's reason, the storno text "<letter> <COMMENT>". False when the
// storno is refused or the operator gives no reason.
bool AskStornoReason(std::string& reason_letter, std::string& storno_text) {
  std::string reason, comment;
  if (!StornoReasonHook) return RefuseDocument(kStornoSourceRefusal);
  if (!StornoReasonHook(reason, comment)) return false;
  reason = data::UpperCaseStr(reason);
  reason_letter = reason.substr(0, std::min<std::size_t>(1, reason.size()));
  storno_text = reason_letter + " " + data::UpperCaseStr(data::TrimStr(comment));
  return true;
}

// The device ready for a new receipt and the state written that names the
// receipt about to start; sequence gets the sale's number sequence. False
// (the device released) when the device or the state refuses.
bool PrepareReceipt(const mainwindow::TSGrid& basket, bool storno, const std::string& reason_letter,
                     std::string& sequence) {
  data::DocumentRec& doc = CurrentDocument;
  device::initfp();
  ReadCheckValue();
  std::string text;
  device::clearlasterror(text);
  if (device::generalerror()) {
    device::donefp();
    return false;
  }
  ReadLastDocNumbers(1);

  if (!storno) {
    // The state names the number the receipt is about to take.
    ++doc.DocNumber;
    std::string unp;
    NextDocumentUNP(sequence, '-', unp);
    doc.UNP = data::CutStr(unp, data::kDocText80);
  } else if (!StornoAllowed(reason_letter)) {
    device::donefp();
    return false;
  }
  // A state that cannot be written stops the sequence before the device is
  // touched (the write says why).
  const bool started = MarkReceiptStarted(basket);
  if (!storno) --doc.DocNumber;
  if (!started) {
    device::donefp();
    return false;
  }
  data::SaveVDiskOnExit();
  device::clear_device_flags();
  return true;
}

// The receipt opened on the device: a storno receipt, or a sale's (an
// invoice's) receipt. True when the device opened it.
bool OpenReceipt(bool storno, bool invoice, const std::string& storno_text, const std::string& sequence,
                  int32_t& receipt_no, int32_t& second_no) {
  data::DocumentRec& doc = CurrentDocument;
  const auto op = static_cast<uint8_t>(doc.DeviceOperatorCode);
  const auto till = static_cast<uint8_t>(data::CashRegisterNumber);
  bool opened = false;
  if (storno) {
    const uint8_t invoice_flag = doc.OrigInvoiceText.empty() ? 0 : 1;
    const std::string unp = DashedUnp(doc.UNP);
    const std::string source = data::IntToStrS(doc.StornoDocNumber);
    const std::string date_time = StornoDateTime();
    std::string memory;
    SourceFiscalMemory(doc.UNP, memory);
    opened = RunStep(ReceiptStep::kOpen, [&] {
      device::openstornocheck(op, doc.DevicePassword, till, invoice_flag, doc.OrigInvoiceText, unp, source, unp,
                              date_time, memory, storno_text, receipt_no, second_no);
    });
  } else {
    const std::string unp = DashedUnp(doc.UNP);
    opened = RunStep(ReceiptStep::kOpen, [&] {
      device::openfiscalcheck(op, doc.DevicePassword, till, invoice ? 1 : 0, unp, receipt_no, second_no);
    });
    if (opened) device::UNPNumberText = sequence;
  }
  return opened;
}

// A refused opening: what the device may still hold open goes to the
// recovery; with nothing open the state goes with the refused opening.
bool SettleRefusedOpening() {
  device::DeviceReceipt receipt;
  if (device::ReplyOutcomeUnknown || (device::read_device_receipt(receipt) && receipt.Figures.Open))
    return HandToRecovery();
  return DropReceipt("");
}

// The header lines: the part and group, the operator, the order's header
// and the invoice's number and date.
bool PrintReceiptHeader() {
  const data::DocumentRec& doc = CurrentDocument;
  std::vector<std::string> header;
  if (doc.PartNumber != 0 || doc.GroupCode != 0)
    header.push_back("мп."_cp + " " + data::DocNumberTextOf(doc.PartNumber, doc.GroupCode));
  if (doc.StornoDocNumber > 0) {
    if (const int32_t maker = OtherOperatorOfSource(); maker != 0) {
      header.push_back(kDashLine);
      header.push_back("създаден от: "_cp + OperatorNameOf(maker));
    }
  }
  if (mainwindow::PrintOperatorName) {
    header.push_back(kDashLine);
    header.push_back("оператор: "_cp + doc.OperatorName);
  }
  for (const std::string& piece : SplitBar(OrderHeader.HeaderText)) header.push_back(piece);
  header.push_back(kDashLine);
  if (OrderHeader.EndingMode != 1) {
    header.push_back(doc.InvoiceNumberText + " " + doc.InvoiceDateText);
    if (doc.DocType == "6" && !StornoSourceKey.empty())
      header.push_back("към "_cp + StornoSourceKey + " " + StornoSourceDate);
  }
  for (const std::string& line : header)
    if (!PrintText(line)) return false;
  return true;
}

// The annulled receipt cancelled on the device and registered as cancelled.
bool CancelAnnulledReceipt(bool invoice) {
  data::DocumentRec& doc = CurrentDocument;
  if (invoice) {
    if (!device::CurrentFamily().rereads_invoice_number_on_cancel) {
      TakeDeviceInvoiceNumber(false);
    } else {
      ReadCheckValue();
      TakeDeviceInvoiceNumber(false);
    }
  }
  std::string reply;
  if (!RunStep(ReceiptStep::kClose, [&] { device::cancelfiscalcheck(reply); })) return HandToRecovery();
  ReceiptClosedOnDevice = true;
  ReadLastDocNumbers(2);
  WriteReceiptCancelled(doc.DocNumber, doc.UNP, doc.CloseDate, doc.CloseTime);
  device::DocNumber = doc.DocNumber;
  device::donefp();
  return true;
}

// The invoice's client block, the payment, the client, the footer and the
// close. False when one of them failed.
bool PayAndCloseReceipt(bool invoice, bool storno, int32_t& receipt_no, int32_t& second_no) {
  // The devices take an invoice's client block only between its last sale
  // and its first total.
  if (invoice && !SendInvoiceClient()) return false;
  bool credit = false;
  if (!PayFiscalReceipt(credit, storno)) return false;
  if (!PrintClientBlock(invoice)) return false;
  if (!PrintPieces(OrderHeader.FooterText)) return false;
  return RunStep(ReceiptStep::kClose, [&] { device::closefiscalcheck(receipt_no, second_no); });
}

// The device closed it: from here on the document is never offered again,
// and it is registered with what the device printed.
void RegisterClosedReceipt(bool storno) {
  data::DocumentRec& doc = CurrentDocument;
  ReceiptClosedOnDevice = true;
  if (!storno) {
    std::string device_sequence;
    device::getlastshortunp(device_sequence);
    device_sequence = data::TrimStr(device_sequence);
    const std::string expected = doc.UNP;
    if (!device_sequence.empty()) device::UNPNumberText = device_sequence;
    doc.UNP = data::CutStr(BuildUNP(device::UNPNumberText, "-"), data::kDocText80);
    if (doc.UNP != expected) LogUNPMismatch(expected, doc.UNP);
  }
  ReadLastDocNumbers(2);
  WriteReceiptClosed(doc.DocNumber, doc.UNP, doc.CloseDate, doc.CloseTime);
  device::displaytext(1, doc.DocLineText);
  device::displaytext(2, amount2(doc.Total));
  device::DocNumber = doc.DocNumber;
  device::donefp();

  if (!mainwindow::InteractiveMode) TakeDocumentResult();
}

}  // namespace

bool PrintFiscalReceipt(const mainwindow::TSGrid& basket, bool annul, bool invoice) {
  data::DocumentRec& doc = CurrentDocument;
  ReceiptClosedOnDevice = false;
  ReceiptHandedToRecovery = false;
  LastRefusalText.clear();
  const bool storno = doc.StornoDocNumber > 0;
  if (RefusedBeforeDevice(basket, annul, storno)) return false;

  std::string reason_letter, storno_text;
  if (storno && !AskStornoReason(reason_letter, storno_text)) return false;
  std::string sequence;
  if (!PrepareReceipt(basket, storno, reason_letter, sequence)) return false;

  int32_t receipt_no = 0, second_no = 0;
  if (!OpenReceipt(storno, invoice, storno_text, sequence, receipt_no, second_no)) return SettleRefusedOpening();
  if (!PrintReceiptHeader()) return HandToRecovery();
  if (!SendSaleLines(basket)) return HandToRecovery();

  if (invoice && !annul) TakeDeviceInvoiceNumber(device::CurrentFamily().invoice_number_read_after_lines);
  if (annul) return CancelAnnulledReceipt(invoice);

  if (!DeviceTotalIsDocuments()) return false;
  if (!PayAndCloseReceipt(invoice, storno, receipt_no, second_no)) return HandToRecovery();
  RegisterClosedReceipt(storno);
  return true;
}

}  // namespace orvel::documents
