#include "documents/install_hooks.h"

#include "data/client_record.h"
#include "data/errors.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/hooks.h"
#include "device/operations.h"
#include "documents/client_card.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/finish_document.h"
#include "documents/receipt_sequence.h"
#include "documents/recovery.h"
#include "documents/work_registers.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"
#include "mainwindow/temp_message.h"
#include "platform/text.h"

namespace orvel::documents {

namespace {
// The longest device serial an УНП can carry.
constexpr std::size_t kMaxDeviceSerial = 8;
}  // namespace

void InstallDocumentHooks() {
  mainwindow::DocumentServiceHooks& hooks = mainwindow::DocumentServices;
  hooks.ClearAllWorkRegisters = [] { ClearAllWorkRegisters(); };
  // A new document reverses nothing: a key left from a storno would keep the
  // next receipt's fiscal button hidden.
  hooks.ClearStornoSource = [] { StornoSourceKey.clear(); };
  hooks.LastDocumentNumber = [] { return device::DocNumber; };
  hooks.SuptoNumber = [] { return SuptoNumber; };
  hooks.NextDocumentUNPText = [] { return BuildUNP(UNPSequenceAfter(device::UNPNumberText), "-"); };

  // The operator's session start: the counters and the УНП.
  mainwindow::LoadCountersAndLockWorkplaceHook = [] {
    // The УНП carries the device's serial in its 21 characters: a longer
    // serial would be cut in the registers' УНП column. (The emulator's is
    // its own and names no device.)
    const std::string serial = data::TrimStr(data::FDSerial);
    if (data::EmulatorMode == 0 && serial.size() > kMaxDeviceSerial) {
      data::TerminateFlag = true;
      mainwindow::ShowTempMessage("Грешка - тази програма не може да продължи"_cp,
                                  "Серийният номер на ФУ е по-дълъг от 8 знака: "_cp + serial, true, 6);
      return mainwindow::CountersLoad{};
    }
    const CountersLoadResult r = LoadCountersAndLockWorkplace();
    return mainwindow::CountersLoad{r.SerialMissing, r.Message};
  };
  mainwindow::BuildUNPHook = BuildUNP;
  mainwindow::RecoverOpenSaleHook = [](mainwindow::TSGrid& basket) { RecoverOpenSale(basket); };
  mainwindow::SaveDocumentToRegistersHook = [](const mainwindow::TSGrid& basket) {
    SaveDocumentToRegisters(basket);
  };
  mainwindow::WriteAnnulledToRegistersHook = [](const mainwindow::TSGrid& basket, int32_t line) {
    WriteAnnulledToRegisters(basket, line);
  };
  mainwindow::EditDocumentNumbersHook = [](int32_t mode, int32_t field) { EditDocumentNumbers(mode, field); };
  mainwindow::ClientDialogExecuteHook = [] { return ClientDialogExecute(); };
  mainwindow::FinishDocumentHook = FinishDocument;
  mainwindow::DocumentPendingHook = DocumentStatePending;
  hooks.ReadDeviceDateTime = ReadDeviceDateTime;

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
