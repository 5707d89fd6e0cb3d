/*
 * Sends the basket or the document's total to the device as non-fiscal output, or completes a
 * document without the device. The entry points do not call each other; they work on the shared
 * CurrentDocument, CurrentClient and OrderHeader, which must be filled beforehand. Both device
 * paths run initfp, check generalerror, do their work, read the numbers back and end with donefp.
 * The cash movement also brackets its device call with the saved document state, while the receipt
 * writes none.
 */
#include "documents/service_documents.h"

#include <algorithm>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "device/operations.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/receipt_sequence.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/grid.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::documents {

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// An order's ending mode of a free note.
constexpr int32_t kEndingFreeNote = 11;
const std::string kNothingDue = "+НЕ СЕ ДЪЛЖИ ПЛАЩАНЕ"_cp;

// Prints one device line per piece between "|" signs: "A||B" gives A, an empty line and B. An
// empty text prints nothing at all.
void PrintPieces(const std::string& text) {
  std::string piece;
  if (text.empty()) return;
  // The added "|" flushes the last piece, which no separator would otherwise end.
  for (char c : text + "|") {
    if (c == '|') {
      device::printnonfiscaltext(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
}

}  // namespace

void ServiceReceiptLine(const mainwindow::TSGrid& basket, int32_t row, std::string& first, std::string& second) {
  const std::string name = basket.Cell(mainwindow::kBasketName, row);
  first = data::TrimStr(name.substr(0, std::min<std::size_t>(20, name.size())));
  first.resize(20, ' ');
  const double quantity = data::NumberOrZero(data::TrimStr(basket.Cell(mainwindow::kBasketQuantity, row)));
  const double value = data::NumberOrZero(data::TrimStr(basket.Cell(mainwindow::kBasketValue, row)));
  // Quantity 2 and value 5 print as "2.000 x 2.50 лв. = 5.00". Dividing the value back keeps the
  // printed price in line with it, whatever the basket's own price column says.
  const double price = quantity == 0 ? 0 : value / quantity;
  second = data::FloatToDecimalsStr(quantity, 3) + " x " + data::FloatToDecimalsStr(price, 2) + " " + "лв."_cp +
           " = " + data::FloatToDecimalsStr(value, 2);
}

bool PrintServiceReceipt(const mainwindow::TSGrid& basket) {
  data::DocumentRec& doc = CurrentDocument;
  device::initfp();
  // Only the exits after a successful initfp call donefp.
  if (device::generalerror()) return false;
  uint8_t status = 0;
  device::opennonfidcalcheck(device::ReceiptCounter, status);
  if (device::generalerror()) {
    device::donefp();
    return false;
  }
  ReadLastDocNumbers(1);
  if (mainwindow::PrintOperatorName) {
    device::printnonfiscaltext(std::string(28, '-'));
    device::printnonfiscaltext(data::CutStr("оператор: "_cp + doc.OperatorName, 90));
  }
  if (OrderHeader.EndingMode == kEndingFreeNote) {
    PrintPieces(OrderHeader.HeaderText);
    PrintPieces(OrderHeader.FooterText);
    device::printnonfiscaltext(kNothingDue);
  } else {
    device::printnonfiscaltext("БЕЗ ПЛАЩАНЕ"_cp);
    device::printnonfiscaltext(std::string(29, '-'));
    for (int32_t row = 1; row <= doc.LineCount; ++row) {
      std::string first, second;
      ServiceReceiptLine(basket, row, first, second);
      device::printnonfiscaltext(first);
      if (!second.empty()) device::printnonfiscaltext(second);
    }
    device::printnonfiscaltext(std::string(29, '-'));
    device::printnonfiscaltext("Сума(лв):"_cp + " " + data::FloatToDecimalsStr(doc.Total, 2));
    if (!doc.PaymentKindName.empty()) device::printnonfiscaltext(kNothingDue);
  }
  const data::ClientRec& client = CurrentClient;
  if (!doc.ClientRef.empty() && !data::TrimStr(client.Name).empty()) {
    device::printnonfiscaltext("Данни за лицето:"_cp);
    device::printnonfiscaltext("Име:"_cp + data::TrimStr(client.Name));
    if (!data::TrimStr(client.Address).empty()) device::printnonfiscaltext("Адрес:"_cp + data::TrimStr(client.Address));
  }
  int32_t number = device::ReceiptCounter;
  device::closenonfiscalcheck(number);
  ReadLastDocNumbers(2);
  // Read before getlastdocno and donefp, so an error from those two does not change the result.
  const bool failed = device::generalerror();
  doc.DocNumber = device::getlastdocno();
  device::DocNumber = doc.DocNumber;
  device::donefp();
  return !failed;
}

bool CashInOut() {
  data::DocumentRec& doc = CurrentDocument;
  device::initfp();
  if (device::generalerror()) return false;
  const int32_t last = device::getlastdocno();
  if (device::generalerror()) {
    device::donefp();
    return false;
  }
  // The state names the number the movement is about to take.
  doc.DocNumber = last + 1;
  // A failed write gives the number back, so the document does not keep one that no movement took.
  if (!WritePrinterState(1)) {
    doc.DocNumber = last;
    device::donefp();
    return false;
  }
  std::string reply;
  device::cachinput(reply, doc.Total);
  const bool failed = device::generalerror();
  const std::string kept = reply;
  ReadLastDocNumbers(3);
  // Kept apart from failed: the movement may have gone through although the numbers could not be
  // read back, and then the state has to stay.
  const bool answered = !device::generalerror();
  device::donefp();
  if (!failed && answered && !kept.empty() && kept[0] == 'P') {
    device::DocNumber = doc.DocNumber;
    return WriteReceiptClosed(doc.DocNumber, doc.UNP, doc.CloseDate, doc.CloseTime);
  }
  // Nothing moved when the device says so; otherwise the recovery asks it.
  if (answered && doc.DocNumber == last) RemoveDocumentState();
  // With last at 41 the state names 42; if 41 was read back, the state is already removed here. A
  // device error ends without the refusal text, which is for a device that answered but did not
  // accept.
  if (failed || !answered) return false;
  device::DocNumber = doc.DocNumber;
  RefuseDocument("Неуспешно"_cp);
  return false;
}

bool PrepareSavedOnlyDocument() {
  data::DocumentRec& doc = CurrentDocument;
  doc.UseDeviceUNP = 1;
  if (doc.DocType == "6" && !data::TrimStr(doc.UNP).empty()) {
    // A credit note only saved keeps the УНП of the sale it reverses, as the
    // storno receipt does: its storno rows name that sale, which is then
    // listed as reversed and cannot be reversed again. No sequence is taken.
    NewUNPSequence.clear();
  } else if (doc.DocType != "7") {
    // Type 6 lands here too when it has no УНП yet; type 7 skips both branches and keeps its own.
    std::string sequence, unp;
    NextDocumentUNP(sequence, '-', unp);
    doc.UNP = data::CutStr(unp, data::kDocText80);
  }
  ResultUNP = doc.UNP;
  ResultAmount = data::FloatToDecimalsStr(doc.Total, 4);
  const bool credit = CurrentClient.PaymentCode == data::kCreditPaymentCode;
  // A sale on credit takes the number after SuptoNumber: 41 gives 42, any other payment 41.
  // SuptoNumber itself is not advanced here.
  ResultDocNumber = "S" + data::IntToStrS(SuptoNumber + (credit ? 1 : 0));
  ResultInvoiceNumber = doc.InvoiceNumberText;
  ResultInvoiceDate = doc.InvoiceDateText;
  doc.CloseDate = doc.DocDate;
  doc.CloseTime = doc.DocTime;
  return true;
}

}  // namespace orvel::documents
