#include "documents/install_hooks.h"

#include "data/client_record.h"
#include "data/strings.h"
#include "device/hooks.h"
#include "device/operations.h"
#include "documents/client_card.h"
#include "documents/counters.h"
#include "documents/work_registers.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"

namespace orvel::documents {

void InstallDocumentHooks() {
  mainwindow::DocumentServiceHooks& hooks = mainwindow::DocumentServices;
  hooks.ClearAllWorkRegisters = [] { ClearAllWorkRegisters(); };
  hooks.LastDocumentNumber = [] { return device::DocNumber; };
  hooks.SuptoNumber = [] { return SuptoNumber; };
  hooks.NextDocumentUNPText = [] { return BuildUNP(UNPSequenceAfter(device::UNPNumberText), "-"); };

  // The operator's session start: the counters and the УНП.
  mainwindow::LoadCountersAndLockWorkplaceHook = [] {
    const CountersLoadResult r = LoadCountersAndLockWorkplace();
    return mainwindow::CountersLoad{r.SerialMissing, r.Message};
  };
  mainwindow::BuildUNPHook = BuildUNP;
  mainwindow::SaveDocumentToRegistersHook = [](const mainwindow::TSGrid& basket) {
    SaveDocumentToRegisters(basket);
  };
  mainwindow::WriteAnnulledToRegistersHook = [](const mainwindow::TSGrid& basket, int32_t line) {
    WriteAnnulledToRegisters(basket, line);
  };
  mainwindow::EditDocumentNumbersHook = [](int32_t mode, int32_t field) { EditDocumentNumbers(mode, field); };
  mainwindow::ClientDialogExecuteHook = [] { return ClientDialogExecute(); };

  // The client block of a device invoice: the current client, its town and
  // address as one text.
  device::InvoiceClientHook = [] {
    const data::ClientRec& c = data::CurrentClient;
    device::InvoiceClientData d;
    d.Name = c.Name;
    d.Recipient = c.Recipient;
    d.VatNumber = c.VATNumber;
    d.Bulstat = c.Bulstat;
    d.Address = data::TrimStr(c.City + " " + c.Address);
    return d;
  };
}

}  // namespace orvel::documents
