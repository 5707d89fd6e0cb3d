// The services the documents layer gives the layers below it.
#pragma once

namespace orvel::documents {

// Installs the hooks that this layer serves: the main window's document
// routines' (mainwindow::DocumentServices: the removal of the operator's
// working register tables, the counters' last document number and "S"
// counter, the next document's УНП), the session start's counters load and
// УНП and the sale screen's (mainwindow/hooks.h: the working registers
// rewritten from the basket, an annulled line recorded, the numbering dialog,
// the client card) and the device's invoice client block
// (device::InvoiceClientHook: the current client). Run once at start-up,
// before the main window is created.
void InstallDocumentHooks();

}  // namespace orvel::documents
