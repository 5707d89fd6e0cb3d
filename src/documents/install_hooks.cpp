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
#include "mainwindow/hooks.h"
#include "platform/files.h"

namespace orvel::documents {

void InstallDocumentsPort() {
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
      .ProcessOrderFileHook =
          [] {
            using Outcome = mainwindow::OrderFileOutcome;
            if (OrderFileName.empty()) return Outcome::kNone;
            if (!platform::file_exists(OrderFileName)) return Outcome::kMissing;
            return ProcessOrderFile() ? Outcome::kDone : Outcome::kRefused;
          },
  };
}

void InstallDocumentHooks() {
  InstallDocumentsPort();
  device::InvoiceClientHook = InvoiceClientOfCurrentClient;
}

}  // namespace orvel::documents
