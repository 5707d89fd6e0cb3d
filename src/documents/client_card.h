// The client card: the modal dialog in which the cashier chooses the client
// of the current document, finds a client by any of its identifiers, browses
// the client table KLIENTI.TLK, sees the identifiers checked while they are
// typed (ЕГН, ЕИК, the VAT number, the card's EAN-13 barcode, each with a mark
// that turns green when valid), and creates or changes clients. The card works
// on a copy of CurrentClient (data::ClientCardRecord); only an accepted card
// becomes CurrentClient. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>

#include "data/client_record.h"
#include "device/hooks.h"
#include "platform/ui/ui.h"

namespace orvel::documents {

namespace ui = platform::ui;

// 1 when the card closed with the client taken.
extern uint8_t ClientCardAccepted;
// 1 when the last edited field differs from the working record (or the active
// box was clicked).
extern uint8_t CardChanged;
// 1 after the focus has left the list (a row may have been chosen).
extern uint8_t ClientListChosen;
// The list item selected when the focus left the list; -1 while it shows.
extern int32_t ClientListIndex;
// The text the list is positioned by (its first row whose code contains it).
extern std::string ClientListSearchText;
// The colour of a mark whose field is not valid; lime green marks a valid one.
extern ui::TColor ShapeDefaultColor;
inline constexpr ui::TColor kValidMarkColor = ui::clLime;

// The list of clients: one item per client row of KLIENTI.TLK (item i is
// record kFirstClientRow + i), drawn from the table itself. It answers Enter
// and Esc itself instead of leaving them to the dialog's buttons.
class ClientListBox : public ui::ListBox {
 public:
  using ui::ListBox::ListBox;
  bool wants_key(uint16_t key) const override;
};

class TClientDlg : public ui::Form {
 public:
  TClientDlg();

  ui::Label* HeadLabel;  // "Данни за клиент (<code>)"
  // The fields, each with its label (the labels are named like the field) and
  // the characters it is wide enough to show; each takes a longer text whole.
  ui::Edit* LE_Name;        // Name, 25
  ui::Edit* LE_Code;        // Code, 10
  ui::Edit* LE_NDR;         // VATNumber, 13
  ui::Edit* LE_EGN;         // EGN, 10
  ui::Edit* LE_Bulstat;     // Bulstat, 13
  ui::Edit* LE_Grad;        // City, 15
  ui::Edit* LE_Adres;       // Address, 28
  ui::Edit* LE_MOL;         // MOL, 25
  ui::Edit* LE_Polu;        // Recipient, 25
  ui::Edit* LE_PHONE;       // Phone, 25
  ui::Edit* LE_ClientType;  // ClientKind, 8
  ui::Edit* LE_CardBCode;   // Barcode, 13
  ui::CheckBox* CBActive;   // "активен"
  // The validity marks: Bulstat, VAT number, ЕГН, barcode, name.
  ui::Shape* ValidShape1;
  ui::Shape* ValidShape2;
  ui::Shape* ValidShape3;
  ui::Shape* ValidShape4;
  ui::Shape* NameShape;
  ui::Button* OkBtn;      // "Да"
  ui::Button* CancelBtn;  // "Отказ"
  ui::Button* FindBtn;    // "Търси (F3)"
  ui::Button* AllBtn;     // "Всички /"
  ui::Button* SaveBtn;    // "Запис"
  ui::Button* ClearBtn;   // "Изчисти (F6)"
  ui::Button* NewBtn;     // "Създай нов"
  ui::Button* HideCBBtn;  // "Затвори", only with the list
  ClientListBox* cBox;    // the clients, hidden until asked for

  // The record into the card: captions, fonts, the fields (each change runs
  // the live check), which fields may be edited, the active box and OkBtn.
  void ShowClientCard(const data::ClientRec& client);
  // The card's fields (trimmed) into client, and its reference from the first
  // identifier it has ("N" name, "B" Bulstat, "T" VAT number, "E" ЕГН, "D"
  // barcode; empty without one). Its other fields stay.
  void ReadClientCard(data::ClientRec& client) const;
  // Looks the client up by the first field that holds text (name, code, ЕГН,
  // Bulstat, barcode) into ClientCardRecord; found := a client with a name was
  // found (ClientCardRecord is left as it was otherwise).
  void FoundClientByLabels(bool& found);
  // Shows the list of clients (when KLIENTI.TLK exists), positioned by
  // ClientListSearchText.
  void ShowClientList();
  void UpdateClientCardButtons();
  // The list is hidden, the card changed, and it has a code and a name.
  bool CanSaveClient() const;
  // client := the client its own reference finds; a record left without any of
  // Bulstat, ЕГН, VAT number and name becomes empty. True when one is left.
  bool CheckFoundClient(data::ClientRec& client);

  // Handlers.
  void FormKeyPress(char& key);
  void FormKeyDown(uint16_t& key, ui::TShiftState shift);
  void FindBtnClick();
  // SaveBtn and NewBtn. SaveBtn writes nothing, and says why, while an ЕИК or
  // ЕГН holds anything but digits or a field is longer than its column
  // (data::ClientStoreFault).
  void SaveBtnClick(ui::Component* sender);
  void OkBtnClick();
  void ClearBtnClick();
  void AllBtnClick();
  void HideCBBtnClick();
  void cBoxKeyDown(uint16_t& key, ui::TShiftState shift);
  void cBoxExit();
  void cBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state);
  // The live check of a field (or the active box): its mark, CardChanged, the
  // OK and save buttons.
  void LE_BulstatChange(ui::Component* sender);
  void LE_BulstatEnter();
  void LE_BulstatExit();
  void LE_BulstatKeyDown(ui::Edit* field, uint16_t& key, ui::TShiftState shift);
  void LE_BulstatKeyPress(char& key);

  // The list holds one item per client row of the table.
  void FillClientList();

 private:
  void HideList();
  // The chosen list row taken into the card by its code.
  void TakeListRow(int index);
};

// The card over CurrentClient; true (and CurrentClient := the card, its
// PaymentCode from its PaymentKindName) when it was accepted with OK. OK on a
// card that identifies no client accepts the empty client. InputState is put
// back afterwards and the dialog hook runs.
bool ClientDialogExecute();

// The client block of a device invoice (device::InvoiceClientHook): the
// current client, its town and address as one text.
device::InvoiceClientData InvoiceClientOfCurrentClient();

}  // namespace orvel::documents
