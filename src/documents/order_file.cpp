#include "documents/order_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "data/browser_state.h"
#include "data/column_index.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/stack_stream.h"
#include "data/stock_record.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "documents/a4_document.h"
#include "documents/commit.h"
#include "documents/document_state.h"
#include "documents/finish_document.h"
#include "documents/hooks.h"
#include "documents/receipt_sequence.h"
#include "documents/save_dialog.h"
#include "documents/work_registers.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"

namespace orvel::documents {

OrderRunRec OrderRun;
std::string ImportTableName;

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// The order table's columns.
constexpr int32_t kStatusCol = 1;
constexpr int32_t kKeywordCol = 2;
constexpr int32_t kValueCol = 3;
constexpr int32_t kQuantityCol = 4;
constexpr int32_t kPriceCol = 5;
constexpr int32_t kDocKeyCol = 6;
constexpr int32_t kBarcodeCol = 7;
constexpr int32_t kLineValueCol = 8;

const char kRefusedMark[] = "-N";
const char kStartedMark[] = "-1";
const char kStockLinesRow[] = "=======";
// The operator's keyword as an order written in UTF-8 holds it (the source
// is UTF-8: no _cp).
const std::string kOperatorKeywordUtf8 = "ОПЕР";
const char kJournalDir[] = "ORDERS";
const char kEventOrderFound[] = "36";
const char kEventOrderEnded[] = "37";
const char kEventClientChanged[] = "33";
const char kEventClientCreated[] = "34";

std::string Cell(data::BaseFObj& table, int32_t row, int32_t col) {
  if (col > table.Format->ColumnCount) return {};
  std::string text;
  table.GetCell(row, col, text);
  return data::TrimStr(text);
}

bool ReadNumber(const std::string& text, double& x) {
  int code = 0;
  data::StrToFloatTrim(text, x, code);
  return code == 0 && !data::TrimStr(text).empty() && std::isfinite(x);
}

double NumberOrZero(const std::string& text) {
  double x = 0;
  return ReadNumber(text, x) ? x : 0;
}

// field := field + "|" + value (or value when the field is empty), cut to 255.
void AppendBarred(std::string& field, const std::string& value) {
  field = data::CutStr(field.empty() ? value : field + "|" + value);
}

// A client field cut to the width of its KLIENTI.TLK column.
void SetClientField(std::string& field, const std::string& value, int32_t column) {
  static const int32_t kShipped[] = {0, 7, 40, 11, 13, 10, 15, 28, 25, 25};
  int32_t width = column < 10 ? kShipped[column] : 25;
  const data::FMTObj* fmt = mainwindow::ClientFormat.get();
  if (fmt && column <= fmt->ColumnCount && fmt->Columns[column].Width > 0) width = fmt->Columns[column].Width;
  field = data::CutStr(value, static_cast<std::size_t>(width));
}

// The stock table while the order's lines are read (opened once for them).
data::BaseFObj* g_stock = nullptr;

// The stock row whose column keyCol equals value (both upper-cased; a name as
// data::FindStockByName finds it), with its resultCol cell, trimmed; 0 and an
// empty text without one.
int32_t StockLookup(const std::string& value, int32_t keyCol, int32_t resultCol, std::string& text) {
  text.clear();
  if (data::TrimStr(value).empty() || !g_stock) return 0;
  const int32_t row = keyCol == data::stock::kName
                          ? data::FindStockByName(*g_stock, value, 1, data::KeyCompare::kUpper)
                          : data::IndexedFindRow(*g_stock, keyCol, value, 1, data::KeyCompare::kUpper);
  if (row > 0) {
    g_stock->ExtractCell(g_stock->Buffer, resultCol, text);
    text = data::TrimStr(text);
  }
  return row;
}

// An operator key that a cashier of role 1 has.
bool CashierKey(const std::string& key) {
  if (key.empty()) return false;
  int32_t row = 0;
  std::string role;
  if (!data::VDiskLookup(data::HashEntryKey(key), data::cash_operators::kFile, data::cash_operators::kKeyHash,
                         data::cash_operators::kRole, row, role))
    return false;
  return row > 0 && data::TrimStr(role) == "1";
}

// A device port the order may choose: the settings' own, or a serial device
// under /dev that exists.
bool KnownDevicePort(const std::string& port) {
  if (port.empty()) return false;
  if (port == data::ComPortName) return true;
  if (port.rfind("/dev/tty", 0) != 0 || port.find("..") != std::string::npos) return false;
  struct stat st {};
  return ::stat(port.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

void Refuse(data::BaseFObj& table, OrderRead& read, int32_t row, const char* word) {
  if (row > 0) table.SetCell(row, kStatusCol, kRefusedMark);
  read.Refused = true;
  read.RefusalWord = word;
}

// A keyword row; false when it ends the reading.
bool KeywordRow(data::BaseFObj& table, int32_t row, const std::string& keyword, OrderRead& read) {
  const std::string value = Cell(table, row, kValueCol);
  const std::string upper = data::UpperCaseStr(keyword);
  data::ClientRec& client = read.Client;
  namespace clients = data::clients;
  if (keyword == "ДОК"_cp) {
    read.DocRef = value;
  } else if (keyword == "ДАТА"_cp) {
    const std::string date = data::CutStr(value, 30);
    read.DocDate = date;
    if (!date.empty()) OrderHeader.ExternalRef = data::CutStr(data::LowerCaseStr(data::CutStr(read.DocRef, 30) + " " + date), 61);
    read.DocRef.clear();
  } else if (keyword == "КЛИЕНТ"_cp) {
    read.ClientKey = value;
    client = data::ClientRec{};
    if (!value.empty()) {
      data::FindClient("N" + value, client);
      if (!client.Name.empty()) client.ClientRef = "N" + value;
    }
  } else if (keyword == "НДР"_cp) {
    SetClientField(client.VATNumber, value, clients::kVatNumber);
  } else if (keyword == "ЕИК"_cp) {
    SetClientField(client.Bulstat, value, clients::kBulstat);
  } else if (keyword == "ЕГН"_cp) {
    SetClientField(client.EGN, value, clients::kPersonalId);
  } else if (keyword == "ГРАД"_cp) {
    SetClientField(client.City, value, clients::kTown);
  } else if (keyword == "АДРЕС"_cp) {
    SetClientField(client.Address, value, clients::kAddress);
  } else if (keyword == "МОЛ"_cp) {
    SetClientField(client.MOL, value, clients::kManager);
  } else if (keyword == "ПОЛУЧ"_cp) {
    SetClientField(client.Recipient, value, clients::kManager);
  } else if (keyword == "ПЛАЩА"_cp) {
    std::string name = value == "ПЛАТЕЖНО НАРЕЖДАНЕ"_cp ? "КРЕДИТ"_cp : value;
    const char code = data::PaymentKindCode(name);
    if (!name.empty() && code == 0)
      platform::ui::ShowMessage("Плащането ("_cp + name + ") не е валидно, остава БРОЙ."_cp);
    client.PaymentKindName = name;
    client.PaymentCode = code;
  } else if (upper == "ДАТАПЛ"_cp) {
    OrderHeader.PaymentDate = data::CutStr(value, 30);
  } else if (keyword == "СБОР"_cp) {
    OrderRun.Total = NumberOrZero(value);
    client.PaidAmount = OrderRun.Total;
  } else if (keyword == "ЗАПИСИ"_cp) {
    int32_t count = 0;
    int code = 0;
    data::StrToIntTrim(value, count, code);
    if (code != 0 || count < 1 || count > kMaxOrderLines) {
      if (code == 0 && count > kMaxOrderLines) platform::ui::ShowMessage("Твърде много за една кошница"_cp);
      OrderHeader.LineCount = 0;
      Refuse(table, read, row, kLineCountWord);
      return false;
    }
    OrderHeader.LineCount = count;
    read.Lines.assign(static_cast<std::size_t>(count), ImportLineRec{});
    read.BufferAllocated = true;
  } else if (keyword == "СЪКРАТ"_cp) {
    int32_t mode = 0;
    int code = 0;
    data::StrToIntTrim(value, mode, code);
    OrderHeader.EndingMode = code == 0 ? mode : 0;
    if (OrderHeader.EndingMode > 1) AccountingExportFlag = 1;
  } else if (keyword == "ОПЕР"_cp) {
    std::string key = value;
    if (!key.empty() && key[0] == '=') {
      UAPFlag = 1;
      key.erase(0, 1);
    }
    OrderHeader.OperatorKey = key;
    read.OperatorRow = row;
    if (!CashierKey(key)) {
      Refuse(table, read, row, kBadOperatorWord);
      return false;
    }
  } else if (keyword == "КОМПОРТ"_cp) {
    const std::string port = data::NthWord(value, 1);
    if (KnownDevicePort(port)) {
      OrderRun.ComPort = port;
      int32_t rate = 0;
      int code = 0;
      data::StrToIntTrim(data::NthWord(value, 2), rate, code);
      if (code == 0 && rate > 0) OrderRun.BaudRate = data::IntToStrS(rate);
    } else if (!port.empty()) {
      // Only a port this workplace knows is ever opened for an order.
      std::fprintf(stderr, "Orvel: order device port ignored (not a known serial device)\n");
    }
  } else if (keyword == "РАБ.М"_cp) {
    OrderRun.Workplace = value;
    int32_t status = 0;
    int32_t found = 0;
    data::CheckActive(7, data::workplaces::kFile, value, status, found);
    if (status != 1) {
      Refuse(table, read, row, kBadWorkplaceWord);
      return false;
    }
    int32_t site_row = 0;
    data::LookupCellAny(value, data::workplaces::kFile, data::workplaces::kCode, data::workplaces::kSite, site_row,
                        OrderRun.Site);
    OrderRun.Site = data::TrimStr(OrderRun.Site);
  } else if (upper == "НАДП."_cp) {
    AppendBarred(OrderHeader.HeaderText, value);
  } else if (upper == "ПОДП."_cp) {
    AppendBarred(OrderHeader.FooterText, value);
  } else if (upper == "ПАРАМ."_cp) {
    AppendBarred(OrderHeader.ParamText, value);
  }
  return true;
}

// A stock line whose field cannot be read: the order is refused as one with a
// bad line, the message naming the line (counted from 1) and the field.
bool UnreadableLine(data::BaseFObj& table, OrderRead& read, int32_t lineNumber, const std::string& field) {
  platform::ui::ShowMessage("Стоковата линия "_cp + data::IntToStrS(lineNumber) + " не може да се прочете: "_cp +
                            field + " не е число"_cp);
  Refuse(table, read, 0, kBadLineWord);
  return false;
}

// Stock line lineNumber (from 1), at row, into line; false when it ends the
// reading.
bool StockLine(data::BaseFObj& table, int32_t row, int32_t lineNumber, ImportLineRec& line, OrderRead& read) {
  const int32_t columns = table.Format->ColumnCount;
  line = ImportLineRec{};
  line.Code = Cell(table, row, kKeywordCol);
  line.Name = Cell(table, row, kValueCol);
  bool found = false;
  std::string text;
  const bool own_code = !line.Code.empty();
  if (!own_code && StockLookup(line.Name, data::stock::kName, data::stock::kCode, text) > 0) {
    line.Code = text;
    // The line carries the item's name as the stock table holds it (with its
    // group and unit), as a line found by its code does.
    const std::string given = line.Name;
    StockLookup(given, data::stock::kName, data::stock::kName, line.Name);
    found = true;
  }
  if (columns > 5) line.DocKey = Cell(table, row, kDocKeyCol);
  const std::string barcode = columns > 6 ? data::CutStr(Cell(table, row, kBarcodeCol), 30) : std::string();
  if (own_code && StockLookup(line.Code, data::stock::kCode, data::stock::kName, text) >= 3) {
    line.Name = text;
    found = true;
  }
  if (found && !barcode.empty()) {
    StockLookup(line.Name, data::stock::kName, data::stock::kBarcode, text);
    if (text != barcode && OrderHeader.EndingMode != kEndingServiceReceipt) line.Flags |= kImportStoreBarcode;
  }
  if (line.Name.empty()) {
    platform::ui::ShowMessage("Празна стокова линия или лош код за стока"_cp);
    Refuse(table, read, 0, kBadLineWord);
    return false;
  }
  line.Barcode = barcode;
  // A number the line gives must read as one: a quantity, a price (an empty
  // one takes the stored price) and a line value or discount (empty: none).
  if (!ReadNumber(Cell(table, row, kQuantityCol), line.Quantity))
    return UnreadableLine(table, read, lineNumber, "количеството"_cp);
  const std::string price_text = Cell(table, row, kPriceCol);
  double price = 0;
  if (!price_text.empty() && !ReadNumber(price_text, price))
    return UnreadableLine(table, read, lineNumber, "цената"_cp);
  const bool has_stock = StockLookup(line.Name, data::stock::kName, data::stock::kPrice, text) > 0;
  if (price > 0) {
    if (text != price_text) line.Flags |= kImportStorePrice;
    line.Price = price;
  } else if (has_stock) {
    line.Price = NumberOrZero(text);
  }
  if (columns > 7) {
    const std::string value = Cell(table, row, kLineValueCol);
    double x = 0;
    if (ReadNumber(value, x)) {
      line.Value = x;
    } else if (value.size() > 1 && (value[0] == 'A' || value[0] == 'a' || value[0] == 'P' || value[0] == 'p') &&
               ReadNumber(value.substr(1), x)) {
      line.Discount = value;
    } else if (!value.empty()) {
      return UnreadableLine(table, read, lineNumber, "стойността или отстъпката"_cp);
    }
  }
  return true;
}

void Mix(uint64_t& hash, const std::string& text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  hash ^= 0xff;
  hash *= 1099511628211ull;
}

// The rows' hash: cells 2 .. 8 of every record, without the status column,
// record 1's start mark and the operator key.
uint64_t RowsHash(data::BaseFObj& table) {
  uint64_t hash = 1469598103934665603ull;
  const int32_t columns = std::min<int32_t>(table.Format->ColumnCount, kLineValueCol);
  for (int32_t row = 1; row <= table.LastRecord; ++row) {
    const bool operator_row = Cell(table, row, kKeywordCol) == "ОПЕР"_cp;
    for (int32_t col = kKeywordCol; col <= columns; ++col) {
      if ((row == 1 && col == kQuantityCol) || (operator_row && col == kValueCol)) continue;
      Mix(hash, Cell(table, row, col));
    }
  }
  return hash;
}

std::string Hex(uint64_t n) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n));
  return text;
}

// ---- The journal of orders ----

std::string JournalName(const std::string& identity, const char* extension) {
  uint64_t hash = 1469598103934665603ull;
  Mix(hash, identity);
  return std::string(kJournalDir) + "\\" + Hex(hash) + extension;
}

bool JournalWrite(const std::string& name, const std::string& bytes) {
  return platform::make_dir(kJournalDir) &&
         platform::write_file_atomic(name, bytes, platform::Durability::kDurable, platform::Privacy::kOwnerOnly);
}

// An order's mark: its identity, then how far its run got. "BASKET": the
// order's basket may stand in the operator's working tables, nothing of it
// was sent to the device. "DEVICE": the device may have printed its
// document.
const char kBasketStage[] = "BASKET";
const char kDeviceStage[] = "DEVICE";

// The mark of the order being run and its identity; empty while none runs.
std::string g_mark;
std::string g_identity;

bool WriteMark(const char* stage) { return JournalWrite(g_mark, g_identity + "\r\n" + stage + "\r\n"); }

// The second line of a mark.
std::string MarkStage(const std::string& bytes) {
  const std::size_t start = bytes.find('\n');
  if (start == std::string::npos) return {};
  const std::size_t end = bytes.find_first_of("\r\n", start + 1);
  return bytes.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// The marks the journal holds.
std::vector<std::string> JournalMarks() {
  std::vector<std::string> marks;
  for (const platform::DirEntry& entry : platform::list_directory(kJournalDir)) {
    const std::string& name = entry.name;
    if (!entry.is_dir && name.size() > 4 && name.compare(name.size() - 4, 4, ".RUN") == 0)
      marks.push_back(std::string(kJournalDir) + "\\" + name);
  }
  return marks;
}

// The operator key blanked in the order table, and for a text order in the
// order file too (its TAB-separated ОПЕР line keeps its keyword).
void BlankOrderKey(const OrderRead& read, bool textOrder) {
  if (read.OperatorRow > 0 && data::TableExists(ImportTableName)) {
    data::BaseFObj table;
    if (table.Open(ImportTableName)) {
      table.SetCell(read.OperatorRow, kValueCol, "");
      table.Close();
    }
  }
  if (!textOrder) return;
  std::string bytes;
  if (!platform::read_whole_file(OrderFileName, bytes)) return;
  std::string out;
  bool changed = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t stop = end == std::string::npos ? bytes.size() : end + 1;
    std::string line = bytes.substr(start, stop - start);
    const std::size_t tab1 = line.find('\t');
    if (tab1 != std::string::npos) {
      const std::size_t tab2 = line.find('\t', tab1 + 1);
      const std::string keyword =
          tab2 == std::string::npos ? std::string() : data::TrimStr(line.substr(tab1 + 1, tab2 - tab1 - 1));
      // In whichever of the two encodings the file stands.
      if (keyword == "ОПЕР"_cp || keyword == kOperatorKeywordUtf8) {
        std::size_t tab3 = line.find('\t', tab2 + 1);
        std::size_t value_end = tab3 == std::string::npos ? line.find_first_of("\r\n", tab2 + 1) : tab3;
        if (value_end == std::string::npos) value_end = line.size();
        if (value_end > tab2 + 1) {
          line.erase(tab2 + 1, value_end - tab2 - 1);
          changed = true;
        }
      }
    }
    out += line;
    start = stop;
  }
  if (changed) platform::write_file_atomic(OrderFileName, out, platform::Durability::kDurable, platform::Privacy::kOwnerOnly);
}

// A refused text order: the key blanked, the word appended to the order file.
bool EndRefused(const OrderRead& read, bool textOrder, const std::string& word) {
  BlankOrderKey(read, textOrder);
  if (textOrder) {
    std::string bytes;
    platform::read_whole_file(OrderFileName, bytes);
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    WriteResultText(OrderFileName, bytes + word + "\r\n");
  }
  return false;
}

void LogOrderEvent(const char* event, int32_t operatorCode) {
  mainwindow::EnsureActionLogTable();
  data::WriteEventLog(operatorCode, OrderFileName, event, "");
}

// The order's client found or created in KLIENTI.TLK and made the document's.
void TakeOrderClient(OrderRead& read) {
  data::ClientRec found;
  data::FindClient("N" + read.ClientKey, found);
  data::ClientIsNew = found.Code.empty() ? 1 : 0;
  const int32_t found_row = data::FoundClientRow;
  if (!data::PushTable(data::clients::kFile)) return;
  data::BaseFObj& table = *data::CurrentTable();
  data::ClientRec& client = read.Client;
  client.Name = read.ClientKey;
  int32_t row = 0;
  const char* event = nullptr;
  if (data::ClientIsNew) {
    client.Code = data::IntToStrS(LargestNumericCode(table, data::clients::kCode) + 1);
    row = table.LastRecord + 1;
    event = kEventClientCreated;
  } else {
    // The stored spelling wins; every field the order did not give keeps its
    // stored value (the order's record was read from the stored row).
    client.Name = found.Name;
    client.Code = found.Code;
    row = found_row;
    event = kEventClientChanged;
  }
  client.Active = '1';
  data::WriteClientRow(client, data::ClientIsNew != 0, row);
  data::PopTable();
  const mainwindow::GridViewRec kept = mainwindow::GridViewState;
  const std::string kept_name = data::BrowserTableName;
  mainwindow::GridViewState.CurrentRow = row;
  data::BrowserTableName = data::clients::kFile;
  mainwindow::EnsureActionLogTable();
  data::WriteEventLog(CurrentDocument.OperatorCode, CurrentDocument.OperatorName, event, data::clients::kFile);
  mainwindow::GridViewState = kept;
  data::BrowserTableName = kept_name;
  data::ClientIsNew = 0;

  CurrentDocument.ServiceKind = 0;
  CurrentClient = client;
  CurrentDocument.ClientRef = "N" + read.ClientKey;
  CurrentDocument.ClientCode = data::CutStr(client.Code, 30);
}

// Whether FN names a table of the data set (a table file in the data
// directory) or a file inside REGS or REPORTS.
bool NamesDataSetFile(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::path(platform::to_system_path(name)), ec);
  const fs::path dir = fs::weakly_canonical(fs::path(platform::current_dir_system()), ec);
  const fs::path relative = file.lexically_relative(dir);
  if (ec || relative.empty() || *relative.begin() == "..") return false;
  const std::string first = data::UpperCaseStr(relative.begin()->string());
  if (std::distance(relative.begin(), relative.end()) > 1)
    return first == data::RegsDirName || first == data::ReportsDirName;
  const std::string ext = data::UpperCaseStr(relative.extension().string());
  return ext == ".TLK" || ext == ".FMT";
}

bool IsTextOrder(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && data::TrimStr(name.substr(dot + 1)) == "TXT";
}

void DeleteImportTable() {
  data::DeleteTableFiles(kImportTable);
}

// Whether a keyword is written in UTF-8 rather than in Windows-1251: it holds
// at least one whole UTF-8 sequence of a letter beyond ASCII, and every byte
// beyond ASCII belongs to such a sequence (the last one may be cut short by
// the column's width). A Windows-1251 keyword never is one: its Cyrillic
// letters follow one another, and none of them continues a UTF-8 sequence.
bool Utf8Keyword(const std::string& text) {
  bool whole = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The continuation bytes the lead byte asks for; none: no UTF-8 lead.
    std::size_t more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) more = 3;
    if (more == 0) return false;
    std::size_t j = 1;
    for (; j <= more && i + j < text.size(); ++j)
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    if (j <= more) break;  // cut short at the end of the cell
    whole = true;
    i += j;
  }
  return whole;
}

// Whether the keyword rows of the order are written in UTF-8; the row of the
// operator's keyword, as UTF-8 writes it (whole, or cut to the keyword
// column's width of at least 7 bytes), is then read.OperatorRow, so that its
// key is blanked.
bool KeywordsInUtf8(data::BaseFObj& table, OrderRead& read) {
  bool utf8 = false;
  for (int32_t row = 1; row <= table.LastRecord && !data::ErrorPending(); ++row) {
    const std::string keyword = Cell(table, row, kKeywordCol);
    if (keyword == kStockLinesRow) break;
    if (!Utf8Keyword(keyword)) continue;
    utf8 = true;
    if (keyword.size() >= 7 && kOperatorKeywordUtf8.rfind(keyword, 0) == 0) read.OperatorRow = row;
  }
  return utf8;
}

// However a run ends, its operator key is blanked in the order (once more:
// the order file may have been written since it was read), and its mark is
// no longer the current order's.
class RunEnd {
 public:
  RunEnd(const OrderRead& read, bool textOrder) : read_(read), text_order_(textOrder) {}
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;
  ~RunEnd() {
    BlankOrderKey(read_, text_order_);
    g_mark.clear();
    g_identity.clear();
  }

 private:
  const OrderRead& read_;
  const bool text_order_;
};

// The result recorded for an order seen before, handed back again.
bool AnswerRecorded(bool textOrder, const std::string& recorded) {
  if (textOrder) {
    DeleteImportTable();
    WriteResultText(OrderFileName, recorded);
  }
  return true;
}

}  // namespace

void ReadOrderRows(data::BaseFObj& table, OrderRead& read) {
  if (KeywordsInUtf8(table, read)) {
    platform::ui::ShowMessage("Поръчката не е записана в кодировка Windows-1251"_cp);
    Refuse(table, read, 0, kBadEncodingWord);
    read.RowsHash = RowsHash(table);
    return;
  }
  data::BaseFObj stock;
  g_stock = stock.Open(data::stock::kFile) ? &stock : nullptr;
  bool stock_mode = false;
  int32_t line = 0;
  for (int32_t row = 1; row <= table.LastRecord && !data::ErrorPending(); ++row) {
    if (!stock_mode) {
      const std::string keyword = Cell(table, row, kKeywordCol);
      if (keyword == kStockLinesRow) {
        stock_mode = true;
        continue;
      }
      if (!KeywordRow(table, row, keyword, read)) break;
      continue;
    }
    if (!read.BufferAllocated || line >= OrderHeader.LineCount) break;
    if (!StockLine(table, row, line + 1, read.Lines[static_cast<std::size_t>(line)], read)) break;
    ++line;
  }
  if (!read.Refused && read.BufferAllocated && line < OrderHeader.LineCount) {
    OrderHeader.LineCount = line;
    read.Lines.resize(static_cast<std::size_t>(line));
  }
  read.RowsHash = RowsHash(table);
  g_stock = nullptr;
}

std::string OrderIdentity(const std::string& orderFile, const OrderRead& read) {
  std::string ref = read.DocRef, date = read.DocDate;
  return platform::full_path(orderFile) + "\t" + data::LowerCaseStr(OrderHeader.ExternalRef) + "\t" + ref + "\t" +
         date + "\t" + Hex(read.RowsHash);
}

std::string ResultLinesText() {
  return "UNP: " + ResultUNP + "\r\n" + "DOC: " + ResultDocNumber + "\r\n" + "AMO: " + ResultAmount + "\r\n" +
         "INV: " + ResultInvoiceNumber + " " + ResultInvoiceDate + "\r\n" + "PAT: " + data::AccountExportDirName +
         "\r\n" + "OPE: " + data::IntToStrS(CurrentDocument.OperatorCode) + "\r\n";
}

bool WriteResultText(const std::string& path, const std::string& text) {
  return platform::write_file_atomic(path, text, platform::Durability::kDurable, platform::Privacy::kOwnerOnly);
}

bool ProcessOrderFile() {
  ClearAccountExportDir();
  LastCommittedDocNumber = -1;
  platform::delete_file("ERROR.TXT");
  ImportTableName = OrderFileName;
  if (OrderFileName.empty() || NamesDataSetFile(OrderFileName)) return false;

  const bool text_order = IsTextOrder(OrderFileName);
  OrderRead read;
  const RunEnd run_end(read, text_order);
  if (text_order) {
    if (!platform::file_exists(OrderFileName)) return false;
    DeleteImportTable();
    if (!data::CreateTableFromWidthStr2(kImportTable, kImportTableWidths)) return false;
    data::BaseFObj imported;
    if (!imported.Open(kImportTable)) return false;
    const bool ok = data::ImportTextToTable(imported, OrderFileName, "\t");
    imported.Close();
    if (!ok) return false;
    ImportTableName = kImportTable;
  }
  if (!data::TableExists(ImportTableName)) return false;

  LogOrderEvent(kEventOrderFound, 0);
  OrderHeader = OrderHeaderRec{};
  OrderRun = OrderRunRec{};
  UAPFlag = 0;
  {
    data::BaseFObj table;
    if (!table.Open(ImportTableName)) return false;
    table.SetCell(1, kQuantityCol, kStartedMark);
    ReadOrderRows(table, read);
    table.Close();
  }
  // The key leaves the order as soon as it has been read: a run that is
  // killed from here on leaves none behind.
  BlankOrderKey(read, text_order);

  // An order seen before gets its recorded result again.
  const std::string identity = OrderIdentity(OrderFileName, read);
  const std::string run_name = JournalName(identity, ".RUN");
  const std::string result_name = JournalName(identity, ".RES");
  std::string recorded;
  if (platform::read_whole_file(result_name, recorded)) return AnswerRecorded(text_order, recorded);
  if (read.Refused) return EndRefused(read, text_order, read.RefusalWord);

  // A mark of an earlier run of this order, with nobody at the window since:
  // the basket it may have left is that run's own, untouched.
  const bool marked = platform::file_exists(run_name);

  mainwindow::LoadVatRateForGroup();
  mainwindow::TForm1* form = mainwindow::Form1;
  if (form) {
    form->Enabled = true;
    form->CodeEdit->Show();
  }
  if (!OrderRun.Workplace.empty()) data::WorkplaceCode = OrderRun.Workplace;
  if (!OrderRun.Site.empty()) data::SiteCode = OrderRun.Site;
  if (!OrderRun.ComPort.empty()) data::ComPortName = OrderRun.ComPort;
  if (!OrderRun.BaudRate.empty()) data::ComBaudRate = OrderRun.BaudRate;

  if (OrderHeader.OperatorKey.empty()) {
    LogOrderEvent(kEventOrderEnded, CurrentDocument.OperatorCode);
    return EndRefused(read, text_order, kNoOperatorWord);
  }
  // No receipt of an order is left to the emulator: the calling program
  // would get a УНП that no fiscal device holds.
  if (data::EmulatorMode == 1) {
    std::fprintf(stderr, "Orvel: the order was not run: the fiscal device is the receipt emulator\n");
    data::TerminateFlag = true;
    return false;
  }
  if (!form) return EndRefused(read, text_order, kLoginWord);
  mainwindow::OperatorLogin(OrderHeader.OperatorKey);
  if (CurrentDocument.OperatorCode == 0 || device::generalerror() || data::TerminateFlag) {
    data::TerminateFlag = true;
    // The earlier run's receipt is still under way, and the device may
    // have printed it.
    const bool unsettled = marked && DocumentStatePending();
    return EndRefused(read, text_order, unsettled ? kUnknownOutcomeWord : kLoginWord);
  }
  // The log-in's recovery committed the earlier run's document and recorded
  // its result.
  if (platform::read_whole_file(result_name, recorded)) return AnswerRecorded(text_order, recorded);
  form->CodeEdit->SetText("");
  if (CurrentDocument.LineCount > 0) {
    // A cashier's sale (or a basket another order left) stays as it is.
    if (!marked) {
      data::TerminateFlag = true;
      return EndRefused(read, text_order, kParkedWord);
    }
    // The basket of this order's earlier run, with nothing of it printed,
    // is made anew.
    mainwindow::ResetDocument();
  }
  ClearAllWorkRegisters();
  if (OrderHeader.EndingMode != 0) UAPFlag = 0;

  mainwindow::StartNewDocument();
  const std::string order_date = data::NthWord(OrderHeader.ExternalRef, 2);
  InvoiceRefText = order_date;
  if (!order_date.empty() &&
      data::DateToSortable(order_date) > data::DateToSortable(data::NthWord(data::TodayStr(), 1))) {
    data::FatalError(1000, "Грешка: "_cp + order_date + " е бъдеща дата"_cp);
    return false;
  }
  // From here on the order's basket may stand in the working tables; the
  // mark says so until the device is about to print it (the finishing's
  // MarkOrderDocumentOnDevice). No other order's basket can be there now:
  // their marks go.
  for (const std::string& mark : JournalMarks())
    if (mark != run_name) platform::delete_file(mark);
  g_identity = identity;
  g_mark = run_name;
  if (!WriteMark(kBasketStage)) return EndRefused(read, text_order, kLoginWord);
  if (!read.ClientKey.empty()) TakeOrderClient(read);
  if (AccountingExportFolderHook) AccountingExportFolderHook(data::AccountExportDirName);

  AddImportedLines(read.Lines, true);
  CurrentClient.PaymentKindName = read.Client.PaymentKindName;
  FinishLoadedDocument(true, false);
  PrepareImportRecord(read.Lines);

  const int32_t mode = OrderHeader.EndingMode;
  const bool unattended = mode == 0 && UAPFlag;
  if (mode == kEndingServiceReceipt) {
    form->SumPanelClick();
  } else {
    if (mode == kEndingBank) data::PaymentKindName(data::kCreditPaymentCode, CurrentDocument.PaymentKindName);
    form->CodeEdit->SetText("");
    char enter = platform::ui::VK_RETURN;
    form->CodeEditKeyPress(enter);
  }

  if (mode < 0 || mode > 5) LastCommittedDocNumber = -1;
  const bool committed = LastCommittedDocNumber >= 0;
  std::string result;
  if (committed) {
    result = ResultLinesText();
  } else if (DocumentStatePending()) {
    // The device may have printed it: never annulled; the mark stays for
    // the next log-in, whose recovery finishes the document once and
    // records the order's result.
    if (text_order) WriteResultText(OrderFileName, std::string(kUnknownOutcomeWord) + "\r\n");
    return false;
  } else {
    form->AnnulCurrentSale(false);
    const bool payment_refused = unattended && ActionCode == kActionNone;
    result = std::string(mode == kEndingServiceReceipt ? kFreeNoteWord
                         : (mode < 0 || mode > 5)     ? kNoDocTypeWord
                         : payment_refused            ? kPaymentWord
                                                      : kCancelWord) +
             "\r\n";
  }
  // A printed document's result is recorded before it is handed back (a
  // committed one's already by its commit); an order that printed nothing
  // may run again.
  if (committed || mode == kEndingServiceReceipt) JournalWrite(result_name, result);
  platform::delete_file(run_name);

  if (text_order) {
    DeleteImportTable();
    WriteResultText(OrderFileName, result);
  } else {
    data::DeleteTableFiles(ImportTableName);
  }
  LogOrderEvent(kEventOrderEnded, CurrentDocument.OperatorCode);
  return true;
}

void EndUnrunOrder(const std::string& orderFile, const std::string& word) {
  if (orderFile.empty() || NamesDataSetFile(orderFile)) return;
  OrderFileName = orderFile;
  ImportTableName = orderFile;
  const bool text_order = IsTextOrder(orderFile);
  OrderRead read;
  if (text_order) {
    if (!platform::file_exists(orderFile)) return;
  } else {
    // A table order is read in place: its operator row is the one to blank.
    data::BaseFObj table;
    if (!data::TableExists(orderFile) || !table.Open(orderFile)) return;
    for (int32_t row = 1; row <= table.LastRecord; ++row) {
      const std::string keyword = Cell(table, row, kKeywordCol);
      if (keyword == kStockLinesRow) break;
      if (keyword == "ОПЕР"_cp) read.OperatorRow = row;
    }
    table.Close();
  }
  if (word.empty())
    BlankOrderKey(read, text_order);
  else
    EndRefused(read, text_order, word);
}

bool MarkOrderDocumentOnDevice() {
  if (g_mark.empty() || WriteMark(kDeviceStage)) return true;
  data::ShowShortMessage("грешка при запис във файл "_cp + g_mark);
  return false;
}

void RecordOrderResult() {
  for (const std::string& mark : JournalMarks()) {
    std::string bytes;
    if (!platform::read_whole_file(mark, bytes) || MarkStage(bytes) != kDeviceStage) continue;
    if (JournalWrite(mark.substr(0, mark.size() - 4) + ".RES", ResultLinesText())) platform::delete_file(mark);
  }
}

void SettleOrderMarks(bool attended) {
  for (const std::string& mark : JournalMarks()) {
    std::string bytes;
    if (attended || !platform::read_whole_file(mark, bytes)) {
      platform::delete_file(mark);
    } else if (MarkStage(bytes) == kDeviceStage) {
      // Nothing of it was printed; the basket it may have left stays its
      // own while nobody at the window can change it.
      JournalWrite(mark, bytes.substr(0, bytes.find('\n') + 1) + kBasketStage + "\r\n");
    }
  }
}

}  // namespace orvel::documents
