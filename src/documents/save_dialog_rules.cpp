#include "documents/save_dialog_rules.h"

#include <vector>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "mainwindow/payment_parts.h"
#include "platform/text.h"

namespace orvel::documents {

const std::string kAdvanceDeductionRefusal = "Приспадане на аванс не е разрешено"_cp;

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// The letter of a payment part; a part of no payment kind counts as cash.
char PartLetter(const std::string& part, double& amount, std::string& name) {
  char letter = 0;
  mainwindow::ParsePaymentPart(part, letter, amount, name);
  return letter == 0 ? data::kCashPaymentCode : letter;
}

}  // namespace

bool DialogDocTypeIs(char type) { return !DialogDocType.empty() && DialogDocType[0] == type; }

void ChooseDefaultDocumentKind() {
  std::string& kind = CurrentDocumentKind;
  const char code = CurrentClient.PaymentCode;
  const bool cash_or_card = code == 0 || code == data::kCashPaymentCode || code == 'D' || code == kCombinedPaymentCode;
  if (code == 0 || code == data::kCashPaymentCode)
    kind = kKindInvoiceCash;
  else if (code == data::kCreditPaymentCode)
    kind = kKindInvoiceBank;
  else if (code == 'D' || code == kCombinedPaymentCode)
    kind = kKindInvoiceCard;

  const data::DocumentRec& doc = CurrentDocument;
  auto credit_by_code = [&] {
    if (cash_or_card)
      kind = kKindCreditCash;
    else if (code == data::kCreditPaymentCode)
      kind = kKindCreditBank;
  };
  if (DialogDocTypeIs('6')) {
    kind.clear();
    if (!data::TrimStr(doc.OrigInvoiceText + doc.InvoiceNumberText).empty()) credit_by_code();
    if (!StornoSourceKey.empty()) {
      credit_by_code();
      if (CreditSourceKind.starts_with("04") || CreditSourceKind.starts_with("10")) kind = kKindCreditOldReceipts;
    }
  }
  if (DialogDocTypeIs('7')) kind = kKindInvoiceOldReceipts;
  if (ReceiptDocumentFlag) {
    if (kind == kKindInvoiceCash)
      kind = kKindReceiptCash;
    else if (kind == kKindInvoiceCard)
      kind = kKindReceiptCard;
    else if (kind == kKindInvoiceBank)
      kind = kKindReceiptBank;
    else if (kind == kKindInvoiceOldReceipts)
      kind = kKindReceiptOldReceipts;
  }
  if (!doc.OrigInvoiceText.empty()) {
    kind.clear();
    if (DialogDocTypeIs('6')) kind = kKindCreditDeviceInvoice;
  }
  if (OrderHeader.EndingMode == 3) kind = kKindDeviceInvoiceCash;
}

double PaymentAmountForCode(char code) {
  if (code == kCombinedPaymentCode) return mainwindow::PaymentPartsSum(CurrentDocument.PaymentParts);
  return CurrentDocument.Total;
}

std::string NextA4NumberText() {
  const bool credit_note = DialogDocTypeIs('6');
  if (ReceiptDocumentFlag)
    return (credit_note ? "с."_cp : "р."_cp) + data::IntToStrZeroPad(ReceiptNumber + 1, 7);
  return (credit_note ? "к."_cp : "ф."_cp) + data::IntToStrZeroPad(InvoiceNumber + 1, 10);
}

bool CheckAdvanceDeduction(char chosenCode, std::string& message) {
  double advance = 0;
  if (chosenCode == kAdvancePaymentCode) {
    advance = CurrentDocument.Total;
  } else {
    for (const std::string& part : mainwindow::SplitPaymentParts(CurrentDocument.PaymentParts)) {
      double amount = 0;
      std::string name;
      if (PartLetter(part, amount, name) == kAdvancePaymentCode) advance += amount;
    }
  }
  if (advance > 0.005) {
    message = kAdvanceDeductionRefusal;
    return false;
  }
  message.clear();
  return true;
}

ChangeFromCash TakeChangeFromCashPart(const std::string& parts, double difference, std::string& adjusted) {
  std::string joined;
  bool cash_found = false;
  double last_cash = 0;
  for (std::string part : mainwindow::SplitPaymentParts(parts)) {
    char letter = 0;
    double amount = 0;
    std::string name;
    mainwindow::ParsePaymentPart(part, letter, amount, name);
    if (letter == data::kCashPaymentCode) {
      amount = data::RoundFloat(2, amount - difference);
      part = name + ":" + data::FloatToDecimalsStr(amount, 2);
      cash_found = true;
      last_cash = amount;
    }
    joined += (joined.empty() ? "" : " ") + part;
  }
  if (!cash_found) return ChangeFromCash::kNoCashPart;
  if (!(last_cash > 0)) return ChangeFromCash::kCashTooLittle;
  adjusted = data::CutStr(joined);
  return ChangeFromCash::kTaken;
}

}  // namespace orvel::documents
