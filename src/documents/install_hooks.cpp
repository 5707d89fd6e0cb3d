#include "documents/install_hooks.h"

#include "device/operations.h"
#include "documents/counters.h"
#include "documents/work_registers.h"
#include "mainwindow/document.h"

namespace orvel::documents {

void InstallDocumentHooks() {
  mainwindow::DocumentServiceHooks& hooks = mainwindow::DocumentServices;
  hooks.ClearAllWorkRegisters = [] { ClearAllWorkRegisters(); };
  hooks.LastDocumentNumber = [] { return device::DocNumber; };
  hooks.SuptoNumber = [] { return SuptoNumber; };
  hooks.NextDocumentUNPText = [] { return BuildUNP(UNPSequenceAfter(device::UNPNumberText), "-"); };
}

}  // namespace orvel::documents
