// The services the documents layer gives the layers below it.
#pragma once

namespace orvel::documents {

// Installs the hooks of the main window that this layer serves: the document
// routines' (mainwindow::DocumentServices: the removal of the operator's
// working register tables, the counters' last document number and "S"
// counter, the next document's УНП) and the sale screen's
// (mainwindow/hooks.h: the working registers rewritten from the basket, an
// annulled line recorded, the numbering dialog). Run once at start-up, before
// the first document.
void InstallDocumentHooks();

}  // namespace orvel::documents
