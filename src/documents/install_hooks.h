// The services the documents layer gives the layers below it.
#pragma once

namespace orvel::documents {

// Installs the hooks that this layer serves: the main window's document
// routines' (mainwindow::DocumentServices: the removal of the operator's
// working register tables, the counters' last document number and "S"
// counter, the next document's УНП, the device's date and time), the session
// start's (the counters load, refused for a device serial longer than the 8
// characters an УНП carries; the УНП and the recovery of what an earlier run
// left unfinished), the sale screen's (mainwindow/hooks.h: the working
// registers rewritten from the basket, an annulled line recorded, the
// numbering dialog, the client card, the finishing of the document and
// whether its state is still pending)
// and the device's invoice client block (device::InvoiceClientHook: the
// current client). Run once at start-up, before the main window is created.
void InstallDocumentHooks();

}  // namespace orvel::documents
