// The services the documents layer gives the layers below it.
#pragma once

namespace orvel::documents {

// Installs the document routines' hooks that this layer serves
// (mainwindow::DocumentServices): the removal of the operator's working
// register tables, the counters' last document number and "S" counter, and the
// next document's УНП; the session start's counters load and УНП
// (mainwindow/hooks.h); and the device's invoice client block
// (device::InvoiceClientHook: the current client). Run once at start-up,
// before the main window is created.
void InstallDocumentHooks();

}  // namespace orvel::documents
