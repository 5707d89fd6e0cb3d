/*
 * Moves clients between ClientRec and rows of the clients' table. FindClient turns a key into a
 * column and a value, searches, and has ReadClientRow fill the record from the table's buffer;
 * WriteClientRow does the reverse. Both reach the table through ClientTableScope, so they work
 * whether or not it is already current. The card record supplies the starting values of a found
 * client, so what PresetClient stores there affects later lookups. ClientStoreFault is separate:
 * WriteClientRow does not call it.
 */
#include "data/client_record.h"

#include "data/browser_state.h"
#include "data/check_digits.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "platform/text.h"

namespace orvel::data {

ClientRec CurrentClient;
ClientRec ClientCardRecord;
int32_t FoundClientRow = 0;
uint8_t ClientIsNew = 0;

namespace {

constexpr int32_t kClientTableKind = 10;

// The columns from the VAT number to the barcode in order, as both the reader
// and the writer take them.
std::string ClientRec::* const kColumns3To12[] = {
    &ClientRec::VATNumber, &ClientRec::Bulstat,   &ClientRec::EGN,   &ClientRec::City,
    &ClientRec::Address,   &ClientRec::MOL,       &ClientRec::Recipient,
    &ClientRec::Phone,     &ClientRec::ClientKind, &ClientRec::Barcode,
};

// The names of columns 1 .. 12 in the reasons a client is not stored.
const char* const kColumnNames[] = {"Код",   "Име", "ДДС ИД",    "ЕИК",     "ЕГН", "Град",
                                    "Адрес", "МОЛ", "Получател", "Телефон", "Вид", "Баркод"};

// KLIENTI.TLK as the current table for the time of one operation: used as it is
// when it is already current, else pushed now and popped by the destructor.
class ClientTableScope {
 public:
  // When the push fails table_ stays null, and both users of the scope give up on that.
  ClientTableScope() {
    BaseFObj* current = CurrentTable();
    if (current && current->TableName == clients::kFile) {
      table_ = current;
    } else if (PushTable(clients::kFile)) {
      table_ = CurrentTable();
      pushed_ = true;
    }
  }
  ~ClientTableScope() {
    // A table that was already current belongs to the caller and stays on the stack.
    if (pushed_) PopTable();
  }
  // A copy would pop the same push a second time.
  ClientTableScope(const ClientTableScope&) = delete;
  ClientTableScope& operator=(const ClientTableScope&) = delete;

  BaseFObj* table() const { return table_; }
  bool pushed() const { return pushed_; }

 private:
  BaseFObj* table_ = nullptr;
  bool pushed_ = false;
};

}  // namespace

int32_t ClientKeyColumn(char kind) {
  switch (UpCaseCp1251(kind)) {
    case '1': return clients::kCode;
    case 'N': return clients::kName;
    case 'T': return clients::kVatNumber;
    case 'B': return clients::kBulstat;
    case 'E': return clients::kPersonalId;
    case 'D': return clients::kBarcode;
    default: return 0;
  }
}

bool FindClient(const std::string& key_text, ClientRec& client) {
  // The key may be a field of the record it fills (CurrentClient.ClientRef):
  // read it before the record is cleared.
  const std::string key = key_text;
  FoundClientRow = 0;
  client = ClientRec{};
  if (key.empty()) return false;
  const int32_t column = ClientKeyColumn(key[0]);
  if (column == 0) return false;
  // "B121396123" becomes column 4 and the value "121396123". The key is not empty here, so the cut
  // is valid.
  const std::string value = key.substr(1);

  ClientTableScope scope;
  BaseFObj* table = scope.table();
  if (!table) return false;
  // The search starts after the rule, so a value equal to a title never matches.
  int32_t row = kFirstClientRow - 1;
  std::string unused;
  LookupCell(value, column, clients::kCode, row, unused);
  // The row starts at 2, so a value still below 3 means that no client matched.
  if (row < kFirstClientRow) return false;
  // The card's record goes in first and the row is read over it: fields without a column, such as
  // PaymentCode and ClientRef, come from the card.
  client = ClientCardRecord;
  // The buffer is read as the search left it, so nothing that loads another record may come
  // between.
  ReadClientRow(client, *table, table->Buffer);
  FoundClientRow = row;
  return true;
}

void ReadClientRow(ClientRec& client, const BaseFObj& table, const std::string& record) {
  auto cell = [&](int32_t col) {
    std::string text;
    table.ExtractCell(record, col, text);
    return text;
  };
  client.Code = cell(clients::kCode);
  client.Name = cell(clients::kName);
  int32_t col = clients::kVatNumber;
  for (std::string ClientRec::*field : kColumns3To12) client.*field = cell(col++);
  const std::string active = cell(clients::kActive);
  client.Active = active.empty() ? 0 : active[0];
}

// isNew and the global ClientIsNew are separate switches: isNew selects a blank or a stored record
// to start from, ClientIsNew selects how the activation is recorded.
bool WriteClientRow(const ClientRec& client, bool isNew, int32_t row) {
  if (ErrorPending()) return false;
  const std::string browsed = BrowserTableName;
  ClientTableScope scope;
  BaseFObj* table = scope.table();
  if (!table) return false;
  BrowserTableName = clients::kFile;

  bool written = false;
  // A new client may also go one past the end: with LastRecord 10, rows 3 to 11 are accepted for a
  // new client and 3 to 10 for a stored one.
  const bool place_ok = row >= kFirstClientRow && row <= table->LastRecord + (isNew ? 1 : 0);
  if (place_ok) {
    if (isNew) {
      // Blanks remove what the buffer held before; otherwise columns not put here would carry old
      // data into the new row.
      table->FillBuffer(' ');
      table->PutCell(clients::kCode, client.Code);
      table->PutCell(clients::kName, client.Name);
    } else {
      // The stored record is loaded first so that the columns not put below keep their contents.
      table->ReadRecord(row);
    }
    int32_t col = clients::kVatNumber;
    for (std::string ClientRec::*field : kColumns3To12) table->PutCell(col++, client.*field);
    table->PutCell(clients::kActive, client.Active ? std::string(1, client.Active) : std::string());
    if (ClientIsNew) {
      // This replaces the Active value put just above, so a new client is stored active whatever
      // the record says.
      table->PutCell(clients::kActive, "1");
      table->PutCell(clients::kDate1, NthWord(TodayStr(), 1));
      written = table->WriteRecord(row);
    } else {
      written = table->WriteRecord(row);
      // The row is marked only after it has been written, and a failed write leaves it unmarked.
      if (written && client.Active == '1') {
        int32_t marked = row;
        MarkRowActive(kClientTableKind, "31", marked);
      }
    }
  }

  // When the table was already current, the name stays set to the clients' file.
  if (scope.pushed()) BrowserTableName = browsed;
  return written && !ErrorPending();
}

std::string* ClientColumnText(ClientRec& client, int32_t col) {
  // The cast is valid because the client passed in is not const itself.
  return const_cast<std::string*>(ClientColumnText(static_cast<const ClientRec&>(client), col));
}

const std::string* ClientColumnText(const ClientRec& client, int32_t col) {
  if (col == clients::kCode) return &client.Code;
  if (col == clients::kName) return &client.Name;
  // These bounds keep the index below within the ten entries: column 3 gives 0 and column 12 gives
  // 9.
  if (col < clients::kVatNumber || col > clients::kBarcode) return nullptr;
  return &(client.*kColumns3To12[col - clients::kVatNumber]);
}

// The first fault in column order is returned, so a client with several faults shows one at a
// time. An empty ЕИК or ЕГН passes, since IsAllDigits accepts the empty text.
std::string ClientStoreFault(const ClientRec& client, const std::function<int32_t(int32_t)>& width) {
  for (int32_t col = clients::kCode; col <= clients::kBarcode; ++col) {
    // Each column from 1 to 12 has a field, so the pointer is never null in this loop.
    const std::string& text = *ClientColumnText(client, col);
    // The names are UTF-8 in the source and must match the Windows-1251 texts they are joined
    // with.
    const std::string name = platform::utf8_to_cp1251(kColumnNames[col - 1]);
    // The check digits judge an identifier of digits; anything else is no ЕИК or ЕГН.
    if ((col == clients::kBulstat || col == clients::kPersonalId) && !IsAllDigits(text))
      return name + " трябва да е само цифри"_cp;
    // An empty width function gives 0, which turns the length check off. With a width of 25, a
    // name of 26 characters is refused.
    const int32_t limit = width ? width(col) : 0;
    if (limit > 0 && text.size() > static_cast<std::size_t>(limit))
      return name + ": до "_cp + IntToStrS(limit) + " символа"_cp;
  }
  return {};
}

void PresetClient(const ClientRec& client) { ClientCardRecord = client; }

void ClearCurrentClient() { CurrentClient = ClientRec{}; }

// ClientRef, PaidAmount and the client's other fields stay, unlike in ClearCurrentClient.
void ClearClientPaymentFields() {
  CurrentClient.Name.clear();
  CurrentClient.PaymentKindName.clear();
  CurrentClient.PaymentCode = kCashPaymentCode;
}

bool CurrentClientPaysOnCredit() {
  // A credit code left without a name does not count as credit.
  return !CurrentClient.Name.empty() && CurrentClient.PaymentCode == kCreditPaymentCode;
}

std::string ClientRefKey(const std::string& clientRef) {
  // The empty case is handled apart because substr(1) throws on an empty text.
  return clientRef.empty() ? std::string() : clientRef.substr(1);
}

}  // namespace orvel::data
