/*
 * Keeps one sale in progress in the global CurrentDocument and a copy per operator in
 * OperatorSessions, and starts, resets and numbers that sale. LoadActiveOperators has to fill the
 * slots first, because parking and restoring look a slot up by operator code and change nothing
 * without a match. A sale then runs from StartNewDocument to ResetDocument, which brings the
 * document, the client and the basket display back to their empty state. Number texts are built
 * from the device counter or, for credit clients, from a separate one.
 */
#include "mainwindow/document.h"

#include <algorithm>

#include "data/client_record.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"

namespace orvel::mainwindow {

namespace {

namespace operators = data::operators;

// A whole decimal number of the trimmed text.
bool ReadInt(const std::string& text, int32_t& n) {
  int code = 0;
  int32_t v = 0;
  data::StrToIntTrim(text, v, code);
  // n is untouched on failure, so the value the caller put there survives a bad text.
  if (code != 0) return false;
  n = v;
  return true;
}

void UpdateLabels() {
  if (Form1) Form1->UpdateDocumentLabels();
}

}  // namespace

void LoadActiveOperators() {
  OperatorCount = 0;
  // Only a table the store holds (or can load from its files) gives slots; a
  // data set without it starts with none rather than ending the program.
  if (!data::VDiskContains(operators::kFile) && !data::TableExists(operators::kFile)) return;
  // A successful open makes this table the current one, and VDiskPopCurrent at the end has to
  // balance it on every path, including the early break.
  if (!data::VDiskOpenTable(operators::kFile)) return;
  data::VTableObj& table = *data::CurrentVTable;
  for (int32_t row = 1; row <= table.LastRecord && OperatorCount < kMaxOperatorSlots; ++row) {
    // A pending read error stops the scan but keeps the slots filled so far.
    if (data::ErrorPending()) break;
    std::string active;
    table.GetCell(row, operators::kActive, active);
    if (data::TrimStr(active) != "1") continue;
    ++OperatorCount;
    DocumentRec& slot = OperatorSessions[OperatorCount];
    // Wiping the whole record also drops a sale parked in this slot before the reload.
    slot = DocumentRec{};
    std::string text;
    table.GetCell(row, operators::kDevicePassword, text);
    slot.DevicePassword = data::CutStr(text, kDocText80);
    table.GetCell(row, operators::kName, text);
    slot.OperatorName = data::CutStr(text, kDocText80);
    table.GetCell(row, operators::kCode, text);
    int32_t code = 0;
    if (!ReadInt(text, code)) code = 0;
    slot.OperatorCode = code;
    data::LoadOperator(slot, code);
  }
  data::VDiskPopCurrent();
}

int32_t FindOperatorIndex(int32_t operatorCode) {
  // The count is capped before it is used as an index. Slots start at 1, which leaves 0 free to
  // mean not found.
  for (int32_t slot = std::min(OperatorCount, kMaxOperatorSlots); slot >= 1; --slot)
    if (OperatorSessions[slot].OperatorCode == operatorCode) return slot;
  return 0;
}

void OperatorNameByCode(const std::string& code, std::string& name) {
  name.clear();
  int32_t n = 0;
  if (!ReadInt(code, n)) return;
  const int32_t slot = FindOperatorIndex(n);
  if (slot > 0) name = OperatorSessions[slot].OperatorName;
}

void ParkDocument() {
  // The slot comes from the code inside the record, so parking has to happen before
  // CurrentDocument is cleared.
  const int32_t slot = FindOperatorIndex(CurrentDocument.OperatorCode);
  if (slot > 0) OperatorSessions[slot] = CurrentDocument;
}

bool RestoreDocument(int32_t operatorCode) {
  const int32_t slot = FindOperatorIndex(operatorCode);
  if (slot == 0) return false;
  CurrentDocument = OperatorSessions[slot];
  return true;
}

void ResetDocType() {
  // The empty type is tested before the assignment below replaces it. ResetDocument sets "0"
  // beforehand, so this branch is not taken from there.
  if (CurrentDocument.DocType.empty()) {
    CurrentDocument.DocLineText.clear();
    CurrentDocument.ServiceKind = 0;
  }
  CurrentDocument.DocType = CurrentDocument.StornoDocNumber != 0 ? "6" : "0";
}

void ParseDocNumberPair(const std::string& key) {
  std::string part, rest;
  // "0012_3001*" splits into "0012" and "3001*". The star is cut from the second part before it is
  // read as a number.
  data::SplitAt(key, part, rest, '_');
  const std::size_t star = rest.find('*');
  const std::string group = star == std::string::npos ? rest : rest.substr(0, star);
  int32_t n = 0;
  if (ReadInt(part, n)) CurrentDocument.PartNumber = n;
  if (ReadInt(group, n)) CurrentDocument.GroupCode = n;
  CurrentDocument.StornoDocNumber = !key.empty() && key.back() == '*' ? -1 : 0;
}

void StartNewDocument() {
  DocumentRec& doc = CurrentDocument;
  if (Documents.ClearA4DocumentRefHook) Documents.ClearA4DocumentRefHook();
  std::string date, time;
  if (Documents.ReadDeviceDateTimeHook) Documents.ReadDeviceDateTimeHook(date, time);
  doc.DocDate = data::CutStr(date, kDocText30);
  doc.DocTime = data::CutStr(time, kDocText30);
  // DocNumber is raised before the UNP hook runs, so a hook that reads it sees the new number.
  ++doc.DocNumber;
  doc.UNP = data::CutStr(
      Documents.NextDocumentUNPTextHook ? Documents.NextDocumentUNPTextHook() : std::string(),
      kDocText80);
  doc.InvoiceNumberText.clear();
  doc.InvoiceDateText.clear();
  doc.OrigInvoiceText.clear();
  if (Documents.ClearAllWorkRegistersHook) Documents.ClearAllWorkRegistersHook();
}

void ResetDocument() {
  DocumentRec& doc = CurrentDocument;
  if (Documents.ClearAllWorkRegistersHook) Documents.ClearAllWorkRegistersHook();
  InputState = 2;

  doc.LineCount = 0;
  doc.Total = 0;
  doc.PaymentKindName.clear();
  doc.PaymentParts.clear();
  doc.OrigInvoiceText.clear();
  doc.InvoiceNumberText.clear();
  doc.InvoiceDateText.clear();
  doc.DiscountTotal = 0;
  doc.ServiceKind = 0;
  doc.PartNumber = 0;
  doc.GroupCode = 0;
  doc.DocType = "0";
  doc.StornoDocNumber = 0;
  doc.UseDeviceUNP = 0;
  if (Documents.ClearStornoSourceHook) Documents.ClearStornoSourceHook();
  if (Documents.ClearA4DocumentRefHook) Documents.ClearA4DocumentRefHook();

  if (Form1) {
    Form1->GridBox->Hide();
    // The form can exist without a grid, hence the second test.
    if (TSGrid* grid = Form1->FGrid) {
      grid->Clear();
      grid->RowCount = 0;
    }
    Form1->GridScrollBar->Hide();
    Form1->GridHScrollBar->Hide();
    Form1->SumPanel->Hide();
  }

  // The client is cleared before its reference is copied and before the number text is built. A
  // credit client still in place would put the other counter into that text.
  data::ClearCurrentClient();
  doc.ClientRef = data::CutStr(data::CurrentClient.ClientRef, kDocText255 + 1);
  doc.ClientCode.clear();

  ResetDocType();
  MakeDocumentNumberText(false);
  UpdateLabels();

  if (!data::ErrorPending() && doc.ScreenMode == 1) data::SaveVDiskOnExit();
}

void ClearClientPayment() {
  data::ClearClientPaymentFields();
  CurrentDocument.PaymentKindName.clear();
  CurrentDocument.PaymentParts.clear();
  UpdateLabels();
}

void MakeDocumentNumberText(bool next) {
  int32_t n = device::DocNumber;
  // With the hook returning 88, a credit client gets 88, or 89 when next is set. Without a hook
  // the count starts from 0.
  if (data::CurrentClientPaysOnCredit()) n = Documents.SuptoNumberHook ? Documents.SuptoNumberHook() : 0;
  if (next) ++n;
  CurrentDocument.DocLineText = data::CutStr(
      data::LineWithDocNumberOf(data::IntToShortStr(n),
                                data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode)),
      kDocText80);
}

}  // namespace orvel::mainwindow
