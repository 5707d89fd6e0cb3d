/*
 * Connects the sale screen's port, mainwindow::Documents, to the routines of the documents layer,
 * so that code below it can call upward. Many members take a routine directly; the others are
 * small adapters that turn the port's arguments into the layer's own globals and its results into
 * the port's outcome types. OrderFileName is the state shared between two of them: the command
 * line keys set it, and the order file hook later reads it.
 */
#include "documents/install_hooks.h"

#include "device/hooks.h"
#include "documents/a4_document.h"
#include "documents/client_card.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/finish_document.h"
#include "documents/order_file.h"
#include "documents/receipt_sequence.h"
#include "documents/recovery.h"
#include "documents/work_registers.h"
#include "documents/commit.h"
#include "data/errors.h"
#include "mainwindow/command_line.h"
#include "mainwindow/hooks.h"
#include "platform/text.h"
#include "platform/files.h"

namespace orvel::documents {

namespace {

// A key that was not given leaves its global as it stood.
void ApplyCommandLineKeys(const mainwindow::CommandLineKeys& keys) {
  if (!keys.OrderFile.empty()) OrderFileName = keys.OrderFile;
  if (keys.HasUAP) UAPFlag = keys.UAPFlag;
}

// The credit note's number comes as an A4 reference ("ф.<number> <date>"),
// which gives the document that number by the counters' rule.
void PrepareCreditNote(const std::string& number, const std::string& reference) {
  // The blank separates two words: FinishLoadedDocument reads the first as the invoice number and
  // the second as its date, so "15" with "01.02.2024" gives "ф.15 01.02.2024".
  OrderHeader.ExternalRef = "ф."_cp + number + " " + reference;
  InvoiceRefText = reference;
  UAPFlag = 0;
}

// A commit of this finishing is told by the commit's own mark: the number it
// records, which a commit that did not end leaves pending.
bool FinishCommitted(const std::function<void()>& finish) {
  // With 41 before, a finish that records nothing leaves -1, so the answer is false and 41 is put
  // back; one that records 42 but stays pending also answers false, yet 42 remains.
  const int32_t before = LastCommittedDocNumber;
  LastCommittedDocNumber = -1;
  finish();
  const bool committed = LastCommittedDocNumber != -1 && !PendingCommit.Pending && !data::ErrorPending();
  if (LastCommittedDocNumber == -1) LastCommittedDocNumber = before;
  return committed;
}

}  // namespace

void InstallDocumentsPort() {
  // The whole struct is assigned, so hooks set earlier are replaced and a member not listed here
  // ends up empty.
  mainwindow::Documents = mainwindow::DocumentsPort{
      .LoadCountersAndLockWorkplaceHook = LoadCountersForSession,
      .BuildUNPHook = BuildUNP,
      .RecoverOpenSaleHook = RecoverOpenSale,
      .SaveDocumentToRegistersHook = SaveDocumentToRegisters,
      .WriteAnnulledToRegistersHook = WriteAnnulledToRegisters,
      .EditDocumentNumbersHook = EditDocumentNumbers,
      .FinishDocumentHook = FinishDocument,
      .DocumentPendingHook = DocumentStatePending,
      .ClientDialogExecuteHook = ClientDialogExecute,
      // A new document starts without the A4 values of the one before.
      .ClearA4DocumentRefHook = ClearA4Values,
      .ReadDeviceDateTimeHook = ReadDeviceDateTime,
      .NextDocumentUNPTextHook = NextDocumentUNPText,
      .ClearAllWorkRegistersHook = ClearAllWorkRegisters,
      .ClearStornoSourceHook = ClearStornoSource,
      .SuptoNumberHook = [] { return SuptoNumber; },
      .CommandLineKeysHook = ApplyCommandLineKeys,
      .RequestServiceSumHook = [] { ServiceSumRequested = 1; },
      .PrepareCreditNoteHook = PrepareCreditNote,
      .FinishCommittedHook = FinishCommitted,
      .InvoiceNumberHook = [] { return InvoiceNumber; },
      .ProcessOrderFileHook =
          [] {
            using Outcome = mainwindow::OrderFileOutcome;
            // The name is tested before the file, so that no order at all is told apart from an
            // order whose file is absent.
            if (OrderFileName.empty()) return Outcome::kNone;
            if (!platform::file_exists(OrderFileName)) return Outcome::kMissing;
            return ProcessOrderFile() ? Outcome::kDone : Outcome::kRefused;
          },
      .EndUnrunOrderHook =
          [](const std::string& orderFile, mainwindow::OrderStartStop why) {
            using Stop = mainwindow::OrderStartStop;
            // A stop for any other reason passes an empty word.
            EndUnrunOrder(orderFile, why == Stop::kOtherCopy   ? kBusyWord
                                     : why == Stop::kWorkplace ? kBadWorkplaceWord
                                                               : "");
          },
  };
}

void InstallDocumentHooks() {
  InstallDocumentsPort();
  device::InvoiceClientHook = InvoiceClientOfCurrentClient;
}

}  // namespace orvel::documents
