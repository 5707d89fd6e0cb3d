// Finishing the open document of the sale screen: the save dialog asks what
// to produce, the action runs on the fiscal device (or the emulator, whose
// tape is shown in the report viewer, where "Печат" decides), a produced
// document is committed to the period registers, and the screen is cleared
// for the next sale. Enter on the empty input line, the receipt and annul
// buttons, the annulment of the last line and a click on the sum panel start
// it (mainwindow::Documents.FinishDocumentHook).
//
// Once the device closed (or cancelled) a receipt the document is never
// offered again: when its commit could not be finished (the registers lock
// given up, a write that failed) the document stays pending under its state,
// and the next finishing only commits it. While a document state exists the
// basket's lines cannot be changed (DocumentStatePending).
#pragma once

#include <cstdint>

namespace orvel::documents {

// Runs the action of an ActionCode (kActionFiscalReceipt .. kActionSaveOnly,
// save_dialog.h); annul only for the receipts. True when the document was
// produced and is to be committed: a fiscal receipt or device invoice closed
// (cancelled, for annul), a cash movement the device accepted, a saved-only
// document; never a service receipt or a duplicate. In emulator mode a
// produced document (a service receipt included) shows the emulated tape in
// the report viewer, and the result is whether "Печат" was pressed (for a
// service receipt it stays false); an operator without a device operator
// number sees no viewer and the result stays.
bool ExecuteDocumentKind(int32_t action, bool annul);

// The whole finishing (see above); with annul, the open sale annulled without
// the save dialog (a receipt opened and cancelled, its lines registered as
// annulled, event "8").
void FinishDocument(bool annul);

// Whether a document state is on disk (a receipt under way, closed but not
// yet committed, or a commit under way): the basket must then stay as it is.
bool DocumentStatePending();

// The commit of the produced document while it runs, and after it did not
// end (the registers lock given up, a write that failed) until it does: its
// mode and flag (CommitDocumentToRegisters) and whether it is the annulment's.
// Pending false: none.
struct PendingCommitRec {
  bool Pending = false;
  int32_t Mode = 0;
  int32_t Flag = 0;
  bool Annul = false;
};
extern PendingCommitRec PendingCommit;

}  // namespace orvel::documents
