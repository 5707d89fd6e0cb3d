// The data set's schema: every master table's file name and column numbers, and
// the columns of every register kind. Cells are addressed 1 .. column count, in
// the order of the table's widths text (data/definitions.cpp for the master
// tables, data/register_layouts.cpp for the registers); code reads and writes a
// cell through these names, never through a bare number or a name literal.
//
// A table's namespace holds kFile (its data-file name inside the data set) and
// one constant per column. Several master tables share a layout: the settings
// tables (TABLICA_NASTROIKI, PRINTER_SETTINGS, NASTROIKI_OPERATORI) all have
// the columns of settings_table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::data {

// A table's file name without its ".TLK": the name its definition and its
// format file go by ("STOKI" for stock::kFile).
inline std::string BareTableName(std::string_view file) {
  return std::string(file.size() > 4 && file.substr(file.size() - 4) == ".TLK" ? file.substr(0, file.size() - 4) : file);
}

// The table a report of the given code is built into (1 the receipts, 21 the
// sold positions, 601 the invoices, ...): "REPORT_TABLE_<code>.TLK".
inline std::string ReportTableFile(int32_t code) { return "REPORT_TABLE_" + std::to_string(code) + ".TLK"; }
// Whether a file name (with or without its folder) names a report table or
// its format file: it begins with "REPORT_TABLE_", in any case.
inline bool IsReportTableName(const std::string& name) {
  static constexpr char kPrefix[] = "REPORT_TABLE_";
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  if (name.size() - from < sizeof kPrefix - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
    char c = name[from + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// ---- Master tables ---------------------------------------------------------

// The operators as the device knows them: code, name, entry-key hash, role.
namespace cash_operators {
inline constexpr char kFile[] = "KASI_OPERATORI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kKeyHash = 3;
inline constexpr int32_t kActive = 4;
inline constexpr int32_t kActivated = 5;
inline constexpr int32_t kDeactivated = 6;
inline constexpr int32_t kRole = 7;
}  // namespace cash_operators

// The description of every table of the data set.
namespace table_descriptions {
inline constexpr char kFile[] = "OPIS.TLK";
inline constexpr int32_t kPath = 1;
inline constexpr int32_t kKind = 2;
inline constexpr int32_t kDescription = 3;
inline constexpr int32_t kEdition = 4;
}  // namespace table_descriptions

namespace roles {
inline constexpr char kFile[] = "ROLI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kRights = 3;
inline constexpr int32_t kActive = 4;
inline constexpr int32_t kActivated = 5;
inline constexpr int32_t kDeactivated = 6;
}  // namespace roles

namespace operators {
inline constexpr char kFile[] = "OPERATORI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kDeviceCode = 3;      // the operator's number in the device
inline constexpr int32_t kDevicePassword = 4;  // the operator's password in the device
inline constexpr int32_t kActive = 5;
inline constexpr int32_t kActivated = 6;
inline constexpr int32_t kChanged = 7;
inline constexpr int32_t kDeactivated = 8;
inline constexpr int32_t kRole = 9;
}  // namespace operators

namespace payment_kinds {
inline constexpr char kFile[] = "VIDOVE_PLASHTANIA.TLK";
inline constexpr int32_t kName = 1;
inline constexpr int32_t kCode = 2;
inline constexpr int32_t kMaximum = 3;
inline constexpr int32_t kActive = 4;
inline constexpr int32_t kActivated = 5;
inline constexpr int32_t kChanged = 6;
inline constexpr int32_t kDeactivated = 7;
}  // namespace payment_kinds

namespace trading_sites {
inline constexpr char kFile[] = "TARGOVSKI_OBEKTI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kAddress = 3;
inline constexpr int32_t kActive = 4;
inline constexpr int32_t kDate1 = 5;
inline constexpr int32_t kDate2 = 6;
inline constexpr int32_t kDate3 = 7;
}  // namespace trading_sites

// The layout of the three settings tables: a name, its value and two dates.
namespace settings_table {
inline constexpr int32_t kName = 1;
inline constexpr int32_t kValue = 2;
inline constexpr int32_t kStarted = 3;
inline constexpr int32_t kChanged = 4;
}  // namespace settings_table

namespace general_settings {
inline constexpr char kFile[] = "TABLICA_NASTROIKI.TLK";
using namespace settings_table;
}  // namespace general_settings

namespace device_settings {
inline constexpr char kFile[] = "PRINTER_SETTINGS.TLK";
using namespace settings_table;
}  // namespace device_settings

namespace operator_settings {
inline constexpr char kFile[] = "NASTROIKI_OPERATORI.TLK";
using namespace settings_table;
}  // namespace operator_settings

namespace workplaces {
inline constexpr char kFile[] = "RABOTNI_MESTA.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kSite = 2;
inline constexpr int32_t kDeviceSerial = 3;
inline constexpr int32_t kMemorySerial = 4;
inline constexpr int32_t kActive = 5;
inline constexpr int32_t kDate1 = 6;
inline constexpr int32_t kDate2 = 7;
inline constexpr int32_t kDate3 = 8;
}  // namespace workplaces

// Each operator's window state: help line shown, font size, last login.
namespace operator_state {
inline constexpr char kFile[] = "OPER_STATE.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kHelp = 2;
inline constexpr int32_t kFont = 3;
inline constexpr int32_t kLastLogin = 4;
}  // namespace operator_state

namespace clients {
inline constexpr char kFile[] = "KLIENTI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kVatNumber = 3;   // д.номер
inline constexpr int32_t kBulstat = 4;
inline constexpr int32_t kPersonalId = 5;  // ЕГН
inline constexpr int32_t kTown = 6;
inline constexpr int32_t kAddress = 7;
inline constexpr int32_t kManager = 8;     // МОЛ
inline constexpr int32_t kRecipient = 9;
inline constexpr int32_t kPhone = 10;
inline constexpr int32_t kKind = 11;
inline constexpr int32_t kBarcode = 12;
inline constexpr int32_t kActive = 13;
inline constexpr int32_t kDate1 = 14;
inline constexpr int32_t kDate2 = 15;
inline constexpr int32_t kDate3 = 16;
}  // namespace clients

namespace stock {
inline constexpr char kFile[] = "STOKI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kPrice = 3;
inline constexpr int32_t kBarcode = 4;
inline constexpr int32_t kActive = 5;
inline constexpr int32_t kDate1 = 6;
inline constexpr int32_t kDate2 = 7;
inline constexpr int32_t kDate3 = 8;
}  // namespace stock

namespace units {
inline constexpr char kFile[] = "NOM_MERKI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kWhole = 2;
inline constexpr int32_t kName = 3;
}  // namespace units

// The document counters of every device: the УНП and document counters by
// device serial.
namespace document_counters {
inline constexpr char kFile[] = "DOKUMENTI_OPIS.TLK";
inline constexpr int32_t kSign = 1;
inline constexpr int32_t kUnpCounter = 2;
inline constexpr int32_t kDocumentCounter = 3;
inline constexpr int32_t kDeviceSerial = 4;
inline constexpr int32_t kStarted = 5;
inline constexpr int32_t kChanged = 6;
// The rows of the devices start here (the title and the rule before them).
inline constexpr int32_t kFirstDeviceRow = 3;
}  // namespace document_counters

namespace stock_groups {
inline constexpr char kFile[] = "NOM_GRUPI.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
}  // namespace stock_groups

// The device kinds the program knows: code, model name, protocol family.
namespace printer_list {
inline constexpr char kFile[] = "PRINTER_LIST.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kModel = 2;
inline constexpr int32_t kFamily = 3;
}  // namespace printer_list

// The event codes of the event log.
namespace events {
inline constexpr char kFile[] = "OPERACII.TLK";
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kActive = 3;
inline constexpr int32_t kActivated = 4;
inline constexpr int32_t kChanged = 5;
inline constexpr int32_t kDeactivated = 6;
}  // namespace events

// The storage flags of every table (the definition registry as a table).
namespace table_status {
inline constexpr char kFile[] = "TABLE_STATUS.TLK";
inline constexpr int32_t kPosition = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kType = 3;
inline constexpr int32_t kScrambled = 4;
inline constexpr int32_t kInternalFormat = 5;
inline constexpr int32_t kProtected = 6;
inline constexpr int32_t kOnVDisk = 7;
}  // namespace table_status

// The invoice awaiting payment, written by another program and only read
// here: record 1's first three cells, joined by blanks, hold the invoice's
// number, date and amount; the third is also the client's name.
namespace payment_list {
inline constexpr char kFile[] = "PAYLIST.TLK";
inline constexpr int32_t kRecord = 1;
inline constexpr int32_t kText1 = 1;
inline constexpr int32_t kText2 = 2;
inline constexpr int32_t kText3 = 3;
}  // namespace payment_list

// ---- Registers, by kind ----------------------------------------------------
// A register kind's columns are the same in the month's register, in the
// operator's working table of that kind and in the register's sample table.

// Kind 1: one row per document (the sales register).
namespace sales_register {
inline constexpr int32_t kKind = 1;
inline constexpr int32_t kUnp = 1;
inline constexpr int32_t kSaleNumber = 2;
inline constexpr int32_t kSite = 3;          // site code and name
inline constexpr int32_t kOpenDate = 4;
inline constexpr int32_t kOpenTime = 5;
inline constexpr int32_t kWorkplace = 6;
inline constexpr int32_t kOperator = 7;
inline constexpr int32_t kNet = 8;
inline constexpr int32_t kDiscount = 9;
inline constexpr int32_t kVat = 10;
inline constexpr int32_t kDue = 11;
inline constexpr int32_t kInvoiceNumber = 12;
inline constexpr int32_t kInvoiceDate = 13;
inline constexpr int32_t kCloseDate = 14;
inline constexpr int32_t kCloseTime = 15;
inline constexpr int32_t kClientCode = 16;
inline constexpr int32_t kClientRef = 17;
inline constexpr int32_t kPartNumber = 18;   // part number / group code
}  // namespace sales_register

// Kind 2: one row per payment of a document.
namespace payments_register {
inline constexpr int32_t kKind = 2;
inline constexpr int32_t kUnp = 1;
inline constexpr int32_t kSaleNumber = 2;
inline constexpr int32_t kOpenDate = 3;
inline constexpr int32_t kCloseDate = 4;
inline constexpr int32_t kDue = 5;
inline constexpr int32_t kPaidDate = 6;
inline constexpr int32_t kOperator = 7;
inline constexpr int32_t kPaidNet = 8;
inline constexpr int32_t kVat = 9;
inline constexpr int32_t kPaymentKind = 10;
inline constexpr int32_t kDeviceSerial = 11;
}  // namespace payments_register

// Kinds 3, 4 and 5 share their first ten columns: the lines of the sold, the
// reversed and the annulled documents.
namespace line_register {
inline constexpr int32_t kUnp = 1;
inline constexpr int32_t kSaleNumber = 2;
inline constexpr int32_t kCode = 3;
inline constexpr int32_t kName = 4;
inline constexpr int32_t kQuantity = 5;
inline constexpr int32_t kUnitPrice = 6;
inline constexpr int32_t kDiscount = 7;
inline constexpr int32_t kVatRate = 8;
inline constexpr int32_t kVat = 9;
inline constexpr int32_t kValue = 10;
}  // namespace line_register

// Kind 3: the lines sold.
namespace items_register {
inline constexpr int32_t kKind = 3;
using namespace line_register;
inline constexpr int32_t kPartNumber = 11;
}  // namespace items_register

// Kind 4: the lines reversed (storno), with the source's sale and the storno's
// own date and time.
namespace storno_register {
inline constexpr int32_t kKind = 4;
using namespace line_register;
inline constexpr int32_t kSaleDate = 11;
inline constexpr int32_t kSaleTime = 12;
inline constexpr int32_t kStornoDate = 13;
inline constexpr int32_t kStornoTime = 14;
inline constexpr int32_t kDeviceSerial = 15;
inline constexpr int32_t kOperator = 16;
}  // namespace storno_register

// Kind 5: the lines of annulled documents.
namespace annulled_register {
inline constexpr int32_t kKind = 5;
using namespace line_register;
inline constexpr int32_t kSaleDate = 11;
inline constexpr int32_t kSaleTime = 12;
inline constexpr int32_t kAnnulDate = 13;
inline constexpr int32_t kAnnulTime = 14;
inline constexpr int32_t kOperator = 15;
}  // namespace annulled_register

// Kind 101: one row per service (non-fiscal) document.
namespace service_register {
inline constexpr int32_t kKind = 101;
inline constexpr int32_t kDeviceSerial = 1;
inline constexpr int32_t kDocumentNumber = 2;
inline constexpr int32_t kOperator = 3;
inline constexpr int32_t kAmount = 4;
inline constexpr int32_t kClientCode = 5;
inline constexpr int32_t kClientRef = 6;
inline constexpr int32_t kDate = 7;
inline constexpr int32_t kTime = 8;
inline constexpr int32_t kPartNumber = 9;
}  // namespace service_register

// Kind 200: the event log.
namespace event_register {
inline constexpr int32_t kKind = 200;
inline constexpr int32_t kDate = 1;
inline constexpr int32_t kTime = 2;
inline constexpr int32_t kOperator = 3;
inline constexpr int32_t kName = 4;
inline constexpr int32_t kEvent = 5;
inline constexpr int32_t kRow = 6;
inline constexpr int32_t kDescription = 7;
}  // namespace event_register

// Kind 300: the cash in the drawer (the turnover register).
namespace cash_register {
inline constexpr int32_t kKind = 300;
inline constexpr int32_t kDateTime = 1;
inline constexpr int32_t kOperator = 2;
inline constexpr int32_t kCash = 3;
}  // namespace cash_register

// Kind 301: the lines of orders from a calling program.
namespace orders_register {
inline constexpr int32_t kKind = 301;
inline constexpr int32_t kUnp = 1;
inline constexpr int32_t kDate = 2;
inline constexpr int32_t kTime = 3;
inline constexpr int32_t kClientCode = 4;
inline constexpr int32_t kClientName = 5;
inline constexpr int32_t kCode = 6;
inline constexpr int32_t kName = 7;
inline constexpr int32_t kQuantity = 8;
inline constexpr int32_t kPrice = 9;
inline constexpr int32_t kPayment = 10;
inline constexpr int32_t kNotation = 11;
inline constexpr int32_t kBarcode = 12;
inline constexpr int32_t kDiscount = 13;
inline constexpr int32_t kOperator = 14;
inline constexpr int32_t kFileName = 15;
}  // namespace orders_register

// Kind 601: one row per invoice, credit note and A4 document.
namespace invoice_register {
inline constexpr int32_t kKind = 601;
inline constexpr int32_t kInvoiceNumber = 1;
inline constexpr int32_t kInvoiceDate = 2;
inline constexpr int32_t kSaleNumber = 3;
inline constexpr int32_t kUnp = 4;
inline constexpr int32_t kAmount = 5;
inline constexpr int32_t kPaymentKind = 6;
inline constexpr int32_t kClientCode = 7;
inline constexpr int32_t kClientName = 8;
inline constexpr int32_t kSourceKey = 9;    // the invoice a credit note refers to
inline constexpr int32_t kDocumentKind = 10;
}  // namespace invoice_register

}  // namespace orvel::data
