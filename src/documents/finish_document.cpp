#include "documents/finish_document.h"

#include <algorithm>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/device_flags.h"
#include "device/emulator.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/status_dialog.h"
#include "documents/commit.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/order_file.h"
#include "documents/receipt_sequence.h"
#include "documents/recovery.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "documents/service_documents.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/document.h"
#include "mainwindow/document_texts.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::documents {

PendingCommitRec PendingCommit;

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using mainwindow::Form1;

// The basket box's colour while the device works.
constexpr platform::ui::TColor kBusyBasketColor = 0xF8E8FF;
// InputState while the save dialog is up.
constexpr int32_t kSaveDialogState = 9;

bool IsWholeNumber(const std::string& text) {
  int64_t n = 0;
  return data::ReadWholeNumber(text, n);
}

// The input line read-only and the basket in the busy colour while the
// device works, and back.
void SetBusy(bool busy, platform::ui::TColor& basketColor) {
  mainwindow::TForm1& form = *Form1;
  mainwindow::BusyFlag = busy ? 1 : 0;
  form.CodeEdit->ReadOnly = busy;
  form.SetEntryColor(*form.CodeEdit);
  if (busy) {
    basketColor = form.GridBox->Color;
    form.GridBox->Color = kBusyBasketColor;
  } else {
    form.GridBox->Color = basketColor;
    form.UpdateSaleButtons();
  }
  form.GridBox->Invalidate();
  form.CodeEdit->Invalidate();
}

// The order's result (while the working tables still hold what a repeated
// commit rebuilds it from), the working tables, the store and last the state:
// a crash in between only repeats a commit that appends nothing.
void ResetAfterCommit() {
  RecordOrderResult();
  mainwindow::ResetDocument();
  ClearAllWorkRegisters();
  CurrentClient.PaymentCode = 0;
  CurrentDocument.DocType = "0";
  data::SaveVDiskOnExit();
  if (!data::ErrorPending()) RemoveDocumentState();
}

// The pending commit, tried once: when it ends, the document is in the
// registers and the screen is cleared; otherwise it stays pending.
void RunPendingCommit() {
  if (CommitDocumentToRegisters(PendingCommit.Mode, PendingCommit.Flag) != CommitResult::kCommitted) return;
  if (PendingCommit.Annul) DiscardWorkRegister5();
  PendingCommit = {};
  ResetAfterCommit();
}

// The produced document committed: all of it, or only its annulled lines.
void CommitProduced(bool annul) {
  PendingCommit = {true, annul ? 5 : 0, annul ? 0 : 1, annul};
  RunPendingCommit();
}

bool ProducesRegisterRows(int32_t action) {
  const std::string& type = CurrentDocument.DocType;
  return type == "1" || type == "2" || type == "4" || type == "6" || action == kActionSaveOnly;
}

// The recovery of an unfinished receipt, now: the device's open receipt
// cancelled or finished and committed, or a pending commit done.
void SettleUnfinished() {
  platform::ui::TColor color = 0;
  SetBusy(true, color);
  device::initfp();
  int32_t op = 0;
  const int32_t result = FinishUnfinishedReceipt(op);
  device::donefp();
  SetBusy(false, color);
  if (result == kRecoveryOtherOperator || result == kRecoveryUnsettled)
    RefuseDocument("Има недовършен фискален бон - аварийно"_cp);
}

// Set by ExecuteDocumentKind when the emulated tape was shown and closed
// without "Печат": the document exists nowhere.
bool EmulatorTapeRefused = false;

// What the emulator counts as it prints a document: its document and УНП
// sequences, its receipt counters, the УНП formed for the document and the
// receipt counter it writes into the device's row of the counters table.
struct EmulatorCounters {
  int32_t LastDocNumber = 0;
  std::string UnpSequence;
  std::string FormedUnpSequence;
  int32_t Receipts = 0;
  int32_t FiscalReceipts = 0;
  int32_t StornoReceipts = 0;
  int32_t DocumentNumber = 0;
  std::string DocumentUnp;
  std::string JournalCell;
};

EmulatorCounters TakeEmulatorCounters() {
  EmulatorCounters c;
  c.LastDocNumber = device::DocNumber;
  c.UnpSequence = device::UNPNumberText;
  c.FormedUnpSequence = NewUNPSequence;
  c.Receipts = device::ReceiptCounter;
  c.FiscalReceipts = device::FiscalReceiptCounter;
  c.StornoReceipts = device::StornoReceiptCounter;
  c.DocumentNumber = CurrentDocument.DocNumber;
  c.DocumentUnp = CurrentDocument.UNP;
  if (device::DocumentJournalRow >= data::document_counters::kFirstDeviceRow)
    data::VDiskGetCell(data::document_counters::kFile, device::DocumentJournalRow,
                       data::document_counters::kDocumentCounter, c.JournalCell);
  return c;
}

// A tape that was not confirmed takes no number: the next document gets the
// numbers this one would have had.
void RestoreEmulatorCounters(const EmulatorCounters& c) {
  device::DocNumber = c.LastDocNumber;
  device::UNPNumberText = c.UnpSequence;
  NewUNPSequence = c.FormedUnpSequence;
  device::ReceiptCounter = c.Receipts;
  device::FiscalReceiptCounter = c.FiscalReceipts;
  device::StornoReceiptCounter = c.StornoReceipts;
  CurrentDocument.DocNumber = c.DocumentNumber;
  CurrentDocument.UNP = c.DocumentUnp;
  if (device::DocumentJournalRow >= data::document_counters::kFirstDeviceRow)
    data::VDiskSetCell(data::document_counters::kFile, device::DocumentJournalRow,
                       data::document_counters::kDocumentCounter, c.JournalCell);
}

}  // namespace

bool DocumentStatePending() { return PendingCommit.Pending || platform::file_exists(kPrinterStateFile); }

bool ExecuteDocumentKind(int32_t action, bool annul) {
  data::DocumentRec& doc = CurrentDocument;
  device::DeviceOperatorCodeText = data::IntToStrS(doc.DeviceOperatorCode);
  device::DeviceOperatorPassword = doc.DevicePassword;
  mainwindow::TSGrid* basket = Form1 ? Form1->FGrid : nullptr;
  bool ok = false;
  EmulatorTapeRefused = false;
  switch (action) {
    case kActionFiscalReceipt:
    case kActionDeviceInvoice:
      if (basket) ok = PrintFiscalReceipt(*basket, annul, action == kActionDeviceInvoice);
      break;
    case kActionServiceReceipt:
      if (basket) ok = PrintServiceReceipt(*basket);
      break;
    case kActionServiceCash: ok = CashInOut(); break;
    case kActionDuplicate: {
      device::initfp();
      device::printdouble("1");
      device::donefp();
      return false;
    }
    case kActionSaveOnly: ok = PrepareSavedOnlyDocument(); break;
    default: return false;
  }
  // A saved-only document went nowhere near the emulator: its tape holds
  // nothing of it (an A4 document is its own paper), so no tape is shown.
  if (data::EmulatorMode == 1 && ok && doc.DeviceOperatorCode > 0 && action != kActionSaveOnly) {
    // A run without interaction has nobody to confirm the emulator's tape:
    // the emulated receipt counts as printed.
    bool printed = mainwindow::InteractiveMode == 0;
    if (!printed) ShowReportForm(kReportEmulatorTape, printed);
    ok = printed;
    EmulatorTapeRefused = !printed;
  }
  if (action == kActionServiceReceipt) return false;
  return ok;
}

namespace {

// A document left from before settled instead of a new one: a pending
// commit done, or a receipt still under way on the device settled. False when
// there is none.
bool SettleEarlierDocument(mainwindow::TForm1& form) {
  // A document whose receipt the device already closed is only committed.
  if (PendingCommit.Pending) {
    platform::ui::TColor color = 0;
    SetBusy(true, color);
    RunPendingCommit();
    SetBusy(false, color);
    form.UpdateDocumentLabels();
    return true;
  }

  // A receipt still under way on the device is settled before anything else
  // is printed.
  if (platform::file_exists(kPrinterStateFile)) {
    SettleUnfinished();
    form.UpdateDocumentLabels();
    return true;
  }
  return false;
}

// The document numbered and checked for lines and for its client; an empty
// sale with an empty input line starts a storno from a receipt instead.
bool DocumentMayFinish(mainwindow::TForm1& form) {
  data::DocumentRec& doc = CurrentDocument;
  UpdateDocumentNumberText();
  mainwindow::LoadVatRateForGroup();
  const std::string input = form.CodeEdit->Text();
  if (doc.LineCount <= 0) {
    if (input.empty() && doc.ScreenMode == 1 && mainwindow::Admin.StartStornoFromReceiptHook)
      mainwindow::Admin.StartStornoFromReceiptHook();
    return false;
  }
  if (doc.DocType == "7" && data::TrimStr(CurrentClient.Name).empty()) {
    RefuseDocument("Не може да се стартира документ - Не е избран клиент"_cp);
    return false;
  }
  mainwindow::MakeDocumentNumberText(true);
  return true;
}

// Whether the document goes on to the save dialog; the invoice's number and
// date are dropped where the document cannot keep them.
bool PassesServiceCheck() {
  data::DocumentRec& doc = CurrentDocument;
  bool proceed = mainwindow::CheckServiceCodeLine("");
  if (!mainwindow::IsNonFiscalDocument() && doc.DocType == "6") {
    proceed = true;
    if (!StornoSourceKey.empty()) {
      doc.InvoiceNumberText.clear();
      doc.InvoiceDateText.clear();
    }
  } else if ((doc.DocType == "0" || doc.DocType == "3" || doc.DocType == "4") &&
             !IsWholeNumber(doc.InvoiceNumberText)) {
    doc.InvoiceNumberText.clear();
    doc.InvoiceDateText.clear();
  }
  return proceed;
}

// The save dialog (none for annul, which prints the receipt) and the
// document saved to the work registers: the action chosen.
int32_t SaveThroughDialog(mainwindow::TForm1& form, mainwindow::TSGrid& basket, bool annul) {
  data::DocumentRec& doc = CurrentDocument;
  const int32_t saved_state = mainwindow::InputState;
  mainwindow::InputState = kSaveDialogState;
  mainwindow::RunDialogHook();
  CurrentClient.PaymentKindName = doc.PaymentKindName;
  CurrentClient.ClientRef = doc.ClientRef;
  const int32_t action = annul ? kActionFiscalReceipt : ExecuteSaveSellDialog(doc.DocType);
  doc.PaymentKindName = data::CutStr(CurrentClient.PaymentKindName, data::kDocText255);
  doc.ClientRef = CurrentClient.ClientRef;
  if (CurrentClient.PaymentCode == data::kCreditPaymentCode) {
    SuptoNumber = CommittedSuptoNumber + 1;
    // The receipt counter never goes back (a number set while the basket had
    // lines waits for this commit).
    if (ReceiptDocumentFlag) ReceiptNumber = std::max(ReceiptNumber, CommittedReceiptNumber + 1);
  }
  form.UpdateDocumentLabels();
  doc.CloseTime = data::CutStr(DeviceTime, data::kDocText30);
  if (action == kActionDeviceInvoice && doc.DocType != "6") doc.DocType = "2";
  SaveDocumentToRegisters(basket);
  mainwindow::InputState = saved_state;
  mainwindow::RunDialogHook();
  return action;
}

// The chosen action run, and what it produced committed.
void RunDocumentAction(mainwindow::TForm1& form, int32_t action, bool annul) {
  data::DocumentRec& doc = CurrentDocument;
  // An order's document may be printed from here on.
  if (!MarkOrderDocumentOnDevice()) return;
  platform::ui::TColor color = 0;
  SetBusy(true, color);
  const EmulatorCounters counters = TakeEmulatorCounters();
  device::FPCountEmulatedDocument(action);
  const bool receipt = action == kActionFiscalReceipt || action == kActionDeviceInvoice;
  const bool annulled = annul && receipt;
  const bool ok = ExecuteDocumentKind(action, annulled);
  if (EmulatorTapeRefused) RestoreEmulatorCounters(counters);
  if (ok) {
    if (doc.DocType != "6") doc.DocType = data::IntToStrS(action);
    mainwindow::MakeDocumentNumberText(false);
    if (ProducesRegisterRows(action)) {
      CommitProduced(annulled);
    } else {
      ResetAfterCommit();
    }
  } else if (((receipt && ReceiptClosedOnDevice) || action == kActionServiceCash) && data::EmulatorMode == 1) {
    // The emulator's tape was not confirmed: no receipt exists anywhere.
    DiscardWorkRegister5();
    RemoveDocumentState();
  }
  form.UpdateDocumentLabels();
  SetBusy(false, color);
}

// After the action: the document type back to a sale, the document reset when
// nothing was chosen, and the device's errors shown or its paper checked.
void EndDocument(int32_t action) {
  data::DocumentRec& doc = CurrentDocument;
  if (doc.DocType == "3") {
    doc.DocType = "1";
    // The header tells that the sale is still open after its service receipt.
    if (Form1) Form1->UpdateDocumentLabels();
  }
  if (action == kActionNone && !mainwindow::IsNonFiscalDocument()) {
    mainwindow::ResetDocument();
    doc.ClientCode.clear();
  }
  if (device::generalerror()) {
    if (mainwindow::InteractiveMode) device::ShowFPStateDlg();
    device::no_response_flag(true) = 0;
    device::no_response_flag(false) = 0;
  } else {
    mainwindow::CheckPaperState();
  }
}

}  // namespace

void FinishDocument(bool annul) {
  if (!Form1 || !Form1->FGrid) return;
  mainwindow::TForm1& form = *Form1;
  mainwindow::TSGrid& basket = *form.FGrid;

  if (SettleEarlierDocument(form)) return;
  if (!DocumentMayFinish(form)) return;
  const bool proceed = PassesServiceCheck();

  int32_t action = kActionNone;
  if (!proceed) {
    mainwindow::ResetDocument();
    form.UpdateDocumentLabels();
  } else {
    action = SaveThroughDialog(form, basket, annul);
  }

  const bool runs = action == kActionFiscalReceipt || action == kActionDeviceInvoice ||
                    action == kActionServiceReceipt || action == kActionServiceCash ||
                    action == kActionDuplicate || action == kActionSaveOnly;
  if (runs) RunDocumentAction(form, action, annul);
  EndDocument(action);
}

}  // namespace orvel::documents
