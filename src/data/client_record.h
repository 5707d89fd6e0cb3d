// The client of a document: the record of one KLIENTI.TLK row plus the payment
// data of the current document, the two records the program keeps (the current
// document's client and the client card's working record), the reading and
// writing of a row and the lookup of a client by a one-letter key kind.
//
// KLIENTI.TLK is a disk table (16 columns): 1 "код", 2 "клиент", 3 "д.номер",
// 4 "булстат", 5 "ЕГН", 6 "град", 7 "адрес", 8 "МОЛ", 9 "получател",
// 10 "телефон", 11 "ВИД", 12 "баркод", 13 "а." (active "1"), 14 .. 16 the dates
// the client was created, last activated and deactivated (day.month.year).
// Records 1 and 2 are the titles and the rule; clients start at record 3.
// Texts are Windows-1251, at most 255 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/schema.h"

namespace orvel::data {

class BaseFObj;

// The first record of the clients' table that holds a client.
inline constexpr int32_t kFirstClientRow = 3;

struct ClientRec {
  std::string Code;             // column 1: a whole number without leading zeros
  std::string VATNumber;        // column 3: "BG" and nine digits, or nine digits
  std::string Recipient;        // column 9: recipient of the goods
  std::string Name;             // column 2
  std::string Bulstat;          // column 4: Bulstat / ЕИК
  std::string EGN;              // column 5: personal number
  std::string Address;          // column 7
  std::string ClientKind;       // column 11: client type
  std::string MOL;              // column 8: responsible person
  std::string City;             // column 6
  std::string PaymentKindName;  // the document's payment kind name; not stored
  std::string Phone;            // column 10
  std::string Barcode;          // column 12: client card barcode (EAN-13)
  char PaymentCode = 0;         // payment letter of the document; 0 none; not stored
  char Active = 0;              // first character of column 13: '1' active
  double PaidAmount = 0;        // amount the client pays for the document; not stored
  std::string ClientRef;        // key-kind character and key (the form FindClient takes)
};

// The client of the current document; zeroed whole at log-out and when a
// document is reset.
extern ClientRec CurrentClient;
// The client card's working record; the starting value of every client that
// FindClient finds.
extern ClientRec ClientCardRecord;
// The KLIENTI.TLK record of the last client FindClient found; 0 when the last
// search found none.
extern int32_t FoundClientRow;
// 1 while the client being written has no code yet (set by the client card and
// the order import).
extern uint8_t ClientIsNew;

// The column a key kind searches: the key's first character, upper-cased:
// "1" code (1), "N" name (2), "T" VAT number (3), "B" Bulstat (4), "E" ЕГН (5),
// "D" barcode (12); 0 for any other character.
int32_t ClientKeyColumn(char kind);

// Looks a client up by key: its first character chooses the column
// (ClientKeyColumn), the rest is the value. The clients (records 3 on, never the
// titles or the rule) are searched in order for the first whose cell equals the
// value, both upper-cased. Found: client := ClientCardRecord with the row read
// into it (ReadClientRow), FoundClientRow := its record, true. Nothing found (an
// unknown kind included): client := an empty record, FoundClientRow := 0,
// false. KLIENTI.TLK is searched as the current table when it is the current
// one, else pushed and popped around the search.
bool FindClient(const std::string& key, ClientRec& client);

// Columns 1 .. 12 of a KLIENTI.TLK record (read with table's layout, trailing
// blanks removed) into Code, Name, VATNumber, Bulstat, EGN, City, Address, MOL,
// Recipient, Phone, ClientKind and Barcode; Active := the first character of
// column 13 (0 when it is empty). The other fields keep their values.
void ReadClientRow(ClientRec& client, const BaseFObj& table, const std::string& record);

// Writes the client into record row of the clients' table (current table when it is the
// current one, else pushed and popped; BrowserTableName is its file name while
// it runs and is put back afterwards when it was pushed). isNew: a blank record
// with column 1 := Code and column 2 := Name; otherwise the stored record, whose
// columns 1, 2 and 14 .. 16 are kept. Columns 3 .. 12 := VATNumber, Bulstat,
// EGN, City, Address, MOL, Recipient, Phone, ClientKind, Barcode; 13 := Active.
// While ClientIsNew is set the client is stored active with today's date in
// column 14. Otherwise an active client's row is marked active with today's
// date (MarkRowActive, kind 10, event "31"); an inactive one is only written.
// The titles and the rule are never overwritten: a row below 3 (or, for a stored
// client, beyond the last) writes nothing. True when the row was written and no
// error is pending.
bool WriteClientRow(const ClientRec& client, bool isNew, int32_t row);

// The field of client that column col (1 .. 12) of KLIENTI.TLK holds: Code,
// Name, VATNumber, Bulstat, EGN, City, Address, MOL, Recipient, Phone,
// ClientKind, Barcode; nullptr for any other column.
std::string* ClientColumnText(ClientRec& client, int32_t col);
const std::string* ClientColumnText(const ClientRec& client, int32_t col);

// Why client cannot be stored as its fields stand, as the reason shown; empty
// when it can. Columns 1 .. 12 are taken in order: an ЕИК or ЕГН that holds
// anything but digits ("ЕИК трябва да е само цифри"), or a field longer than
// its column, which writing would cut ("Име: до 25 символа"); width(col) is the
// width of column col in the table written (0: no length is checked).
std::string ClientStoreFault(const ClientRec& client, const std::function<int32_t(int32_t)>& width);

// ClientCardRecord := a copy of client.
void PresetClient(const ClientRec& client);

// CurrentClient := an empty record (its ClientRef is then empty too).
void ClearCurrentClient();
// The current client's Name and PaymentKindName := empty, PaymentCode := 'P'.
void ClearClientPaymentFields();
// The current client has a name and pays on credit (PaymentCode 'N').
bool CurrentClientPaysOnCredit();
// A client reference without its kind character: the key itself.
std::string ClientRefKey(const std::string& clientRef);

}  // namespace orvel::data
