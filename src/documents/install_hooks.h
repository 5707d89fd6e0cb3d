// The documents layer's routines put into the hooks of the layers below.
#pragma once

namespace orvel::documents {

// Fills mainwindow::Documents whole, every member of the sale screen's port
// at once: the session start's (the counters load, refused for a device
// serial longer than the 8 characters an УНП carries; the УНП and the
// recovery of what an earlier run left unfinished), the basket's (the working
// registers rewritten from the basket, an annulled line recorded, the
// numbering dialog, the finishing of the document and whether its state is
// still pending, the client card) and the document record's (the device's
// date and time, the next document's УНП, the removal of the operator's
// working register tables, the reversed A4 document forgotten, the "S"
// counter).
void InstallDocumentsPort();

// InstallDocumentsPort, and the device's invoice client block
// (device::InvoiceClientHook: the current client). Run once at start-up,
// before the main window is created.
void InstallDocumentHooks();

}  // namespace orvel::documents
