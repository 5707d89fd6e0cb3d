#include "device/receipt_commands.h"

#include <cmath>
#include <functional>

#include "data/errors.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"
#include "device/query_commands.h"
#include "device/wait.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::device {

std::string DeviceOperatorCodeText;
std::string DeviceOperatorPassword;
std::string DeviceOperatorName;
std::string LastDeviceReply;

namespace {

std::string byte_text(uint8_t b) { return std::to_string(static_cast<int>(b)); }

// A fiscal receipt that could not be opened ends the program. A damaged answer
// leaves open whether it was opened: the caller asks the device
// (settle_receipt_step) instead.
void end_unless_opened(bool failed) {
  if (failed && !ReplyOutcomeUnknown) data::FatalError(1, "Не може да отвори фискален бон"_cp);
}

// The reason word and the comment of a storno reason text.
void split_reason(const std::string& reasonText, std::string& word, std::string& comment) {
  data::SplitAtSpace(reasonText, word, comment);
  comment = data::TrimStr(comment);
}

// The line's discount as the family's command carries it
// (data::DiscountCommandText).
std::string discount_text(const Family& family, const std::string& discountSpec) {
  std::string text;
  double value = 0, unused_total = 0;
  data::DiscountCommandText(discountSpec, family.texts, text, value, unused_total);
  return text;
}

// ---- TREMOL ----

// The current client of an invoice receipt, its texts cleaned; false (fatal
// error 26) when nobody installed InvoiceClientHook.
bool tremol_client(InvoiceClientData& c) {
  if (!InvoiceClientHook) {
    ReportMissingHook("InvoiceClientHook");
    return false;
  }
  c = InvoiceClientHook();
  for (std::string* field : {&c.Name, &c.Recipient, &c.VatNumber, &c.Bulstat, &c.Address})
    *field = tremol_free_text(*field);
  return true;
}

std::string tremol_client_fields(const InvoiceClientData& c, std::size_t address_width) {
  return pad(c.Name, 26) + ";" + pad(c.Recipient, 16) + ";" + pad(c.VatNumber, 13) + ";" + pad(c.Bulstat, 13) + ";" +
         pad(c.Address, address_width);
}

// A refusal and a missing answer both leave the receipt unopened.
bool tremol_opened() {
  if (tremol_error()) return false;
  TremolFlags[kTremolFiscalOpen] = 1;
  return true;
}

void tremol_open_fiscal_check(uint8_t, const std::string&, uint8_t, uint8_t invoice, const std::string& unp,
                              int32_t&, int32_t&) {
  std::string data = tremol_operator() + ";0;0;";
  if (invoice == 1) {
    InvoiceClientData c;
    if (!tremol_client(c)) return;
    if (c.Bulstat.size() < 9) {
      platform::ui::ShowMessage("Лош булстат "_cp + "\"" + c.Bulstat + "\"");
      return;
    }
    data += "3;" + tremol_client_fields(c, 36) + ";0$" + pad(unp, 24);
  } else {
    data += "2$" + unp;
  }
  exchange(0x30, data);
  const bool opened = tremol_opened();
  Delay(50);
  end_unless_opened(!opened);
}

void tremol_open_storno_check(uint8_t, const std::string&, uint8_t, uint8_t invoice, const std::string& invoiceNumber,
                              const std::string&, const std::string& sourceNumber, const std::string& sourceUnp,
                              const std::string& sourceDateTime, const std::string& fiscalMemory,
                              const std::string& reasonText, int32_t&, int32_t&) {
  std::string word, comment;  // TREMOL sends no comment
  split_reason(reasonText, word, comment);
  const std::string code = StornoReasonCode(word, family_row(FamilyId::kTremol));
  std::string data = tremol_operator() + ";0;0;";
  if (invoice == 1) {
    InvoiceClientData c;
    if (!tremol_client(c)) return;
    data += "C;;" + tremol_client_fields(c, 30) + ";0;" + code + ";" + pad(invoiceNumber, 10) + ";" +
            pad(sourceDateTime, 17) + ";" + pad(sourceNumber, 6) + ";" + pad(fiscalMemory, 8) + ";" +
            pad(sourceUnp, 24);
  } else {
    data += "B;" + code + ";" + sourceNumber + ";" + sourceDateTime + ";" + fiscalMemory + ";" + sourceUnp;
  }
  exchange(0x30, data);
  tremol_opened();
  Delay(4);
}

void tremol_sell(const std::string& itemIn, const std::string& secondIn, const std::string& taxGroup, double price,
                 double quantity, const std::string&, const std::string& discountSpec, int32_t department) {
  const std::string item = tremol_free_text(itemIn);
  const std::string second = tremol_free_text(secondIn);
  const std::string discount = discount_text(family_row(FamilyId::kTremol), discountSpec);
  // The sign of the price is not sent. The price is rounded as the basket
  // rounds it, so that the device's line is the basket's.
  const std::string price_text = amount_text(std::fabs(price));
  if (department != 0) {
    std::string data = pad(item, 36) + ";" + static_cast<char>((department + 128) & 0xFF) + ";" + price_text + "*" +
                       fixed_text(quantity, SaleQuantityDecimals(family_row(FamilyId::kTremol), department));
    if (!discount.empty()) data += "," + discount;
    if (!discountSpec.empty()) data += ";" + discountSpec;
    data += "!" + taxGroup;
    exchange(0x34, data);
    Delay(20);
    return;
  }
  std::string data = pad(item, 36);
  if (!second.empty()) data += "|" + second;
  data += ";" + taxGroup + ";" + price_text;
  if (quantity != 1.0) data += "*" + fixed_text(quantity, SaleQuantityDecimals(family_row(FamilyId::kTremol), 0));
  if (!discountSpec.empty() && !discount.empty()) {
    if (discount[0] == ';') {
      // The device takes a percentage only: the amount becomes its share of
      // the line's value. A line of no value gets no discount.
      const double base = price * quantity;
      if (base != 0) {
        const double percent = data::RoundFloat(4, read_decimal(discount.substr(1)) * 100 / base);
        data += "," + fixed_text(percent, 2);
      }
    } else {
      data += discount;
    }
  }
  exchange(0x31, data);
  Delay(50);
}

// The subtotal: the receipt number and the amount due, nothing paid.
void tremol_make_total(const std::string&, const std::string&, const std::string&, double, char&, double& amountOut) {
  tremol_receipt_info(false);
  Delay(50);
  amountOut = read_decimal(exchange(0x33, "1;1"));
  Delay(50);
}

void tremol_print_fiscal_text(const std::string& text) {
  exchange(0x37, pad(tremol_free_text(text), 34));
  Delay(14);
}

// The receipt stays marked open only when the closing failed.
void tremol_close_fiscal_check(int32_t&, int32_t&) {
  exchange(0x38, "");
  TremolFlags[kTremolFiscalOpen] = tremol_error() ? 1 : 0;
  Delay(140);
}

// ---- The DATECS-style models ----

// Who opens a receipt, on which till, and whether it is an invoice.
struct Opener {
  uint8_t op;
  const std::string& password;
  uint8_t till;
  bool invoice;
};

struct OpenArgs : Opener {
  const std::string& unp;
};

struct StornoArgs : Opener {
  const std::string& invoiceNumber;
  const std::string& sourceNumber;
  const std::string& sourceUnp;
  const std::string& sourceDateTime;
  const std::string& fiscalMemory;
  const std::string& code;
  const std::string& comment;
};

// receipt and fiscal numbers from "receipt,fiscal"; true when the second part
// reads as an integer.
bool parse_open_reply(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  std::string head, rest;
  split_field(reply, head, rest, ',');
  bool ok = false;
  receiptNo = read_integer(head, ok);
  fiscalNo = read_integer(rest, ok);
  return !rest.empty() && ok;
}

std::string fp2000_open_data(const OpenArgs& a) {
  // The first 8 characters of the password, "0" when they are no integer.
  std::string password = a.password.substr(0, std::min<std::size_t>(8, a.password.size()));
  bool ok = false;
  read_integer(password, ok);
  if (password.empty() || !ok) password = "0";
  std::string data = byte_text(a.op) + "," + password + "," + byte_text(a.till);
  if (a.invoice) data += ",I";
  if (!a.unp.empty()) data += "," + a.unp;
  return data;
}

// A device error leaves the opening failed; its last error text is kept.
bool fp2000_open_failed(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  const bool parsed = parse_open_reply(reply, receiptNo, fiscalNo);
  if (!datecs_error()) return !parsed;
  keep_last_error(family_row(FamilyId::kFp2000));
  return true;
}

std::string dp150_open_data(const OpenArgs& a) {
  // The password when it is a non-empty integer other than 0, else the operator.
  bool ok = false;
  const int32_t n = read_integer(a.password, ok);
  const std::string password = !a.password.empty() && ok && n != 0 ? a.password : byte_text(a.op);
  std::string data = byte_text(a.op) + "," + password + "," + a.unp + "," + byte_text(a.till);
  if (a.invoice) data += ",I";
  return data;
}

bool dp150_open_failed(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  if (reply.empty()) return true;
  const bool parsed = parse_open_reply(reply, receiptNo, fiscalNo);
  if (datecs_error()) keep_last_error(family_row(FamilyId::kDp150));
  return !parsed;
}

std::string daisy_open_data(const OpenArgs& a) {
  std::string data = byte_text(a.op) + "," + a.password + "," + a.unp;
  if (a.invoice) data += "\tI";
  return data;
}

// An unanswered opening shows the device's error number.
bool daisy_open_failed(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  if (!reply.empty()) return !parse_open_reply(reply, receiptNo, fiscalNo);
  const int n = static_cast<int>(DeviceStatusBytes[3]) - 128;
  if (n != 0 && !ReplyOutcomeUnknown) platform::ui::ShowMessage("Error " + std::to_string(n));
  return true;
}

std::string eltrade_open_data(const OpenArgs& a) {
  std::string data = DeviceOperatorName + "," + a.unp;
  if (a.invoice) data += ",I";
  return data;
}

bool eltrade_open_failed(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  return reply.empty() || !parse_open_reply(reply, receiptNo, fiscalNo);
}

std::string fp2000_storno_data(const StornoArgs& a) {
  std::string password = a.password;
  while (password.size() < 4) password = "0" + password;
  std::string data = byte_text(a.op) + "," + password + "," + byte_text(a.till);
  if (a.invoice) data += ",I" + a.invoiceNumber;
  // The reason letter is directly followed by the number.
  return data + "," + a.code + a.sourceNumber + "," + a.sourceUnp + "," + a.sourceDateTime + "," + a.fiscalMemory +
         "#" + a.comment;
}

// The operator number stands in the password's place.
std::string dp150_storno_data(const StornoArgs& a) {
  return byte_text(a.op) + "," + byte_text(a.op) + "," + a.sourceUnp + "," + byte_text(a.till) + "," + a.code + "," +
         a.sourceNumber + "," + a.sourceDateTime + "," + a.fiscalMemory;
}

std::string daisy_storno_data(const StornoArgs& a) {
  std::string data = byte_text(a.op) + "," + a.password + "," + a.sourceUnp + "\t";
  data += a.invoice ? "C" + a.invoiceNumber + "," + a.code : "R" + a.code;
  return data + "," + a.sourceNumber + "," + a.sourceDateTime + "\t" + a.fiscalMemory;
}

std::string eltrade_storno_data(const StornoArgs& a) {
  std::string data = DeviceOperatorName + "," + a.sourceUnp + ",S," + a.fiscalMemory + "," + a.code + "," +
                     a.sourceNumber + "," + a.sourceDateTime;
  if (a.invoice) data += "," + a.invoiceNumber;
  return data;
}

// How the four DATECS-style models open their receipts.
struct DatecsOpening {
  FamilyId family;
  uint8_t open_command;
  std::string (*open_data)(const OpenArgs&);
  // Reads the opening's answer into the two numbers; true when it failed.
  bool (*open_failed)(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo);
  uint8_t storno_command;
  std::string (*storno_data)(const StornoArgs&);
};

constexpr DatecsOpening kDatecsOpenings[] = {
    {FamilyId::kFp2000, 0x30, fp2000_open_data, fp2000_open_failed, 0x2E, fp2000_storno_data},
    {FamilyId::kDp150, 0x30, dp150_open_data, dp150_open_failed, 0x2E, dp150_storno_data},
    {FamilyId::kDaisy, 0x30, daisy_open_data, daisy_open_failed, 0x30, daisy_storno_data},
    {FamilyId::kEltrade, 0x90, eltrade_open_data, eltrade_open_failed, 0x90, eltrade_storno_data},
};

// What else the four DATECS-style models do differently in a receipt.
struct DatecsReceiptModel {
  FamilyId family;
  int32_t storno_pause_ms;  // after the storno opening
  // An empty storno reply sets the no-response flag; the table store's own
  // error code is left alone, so table writes go on.
  bool unanswered_storno_is_no_response;
  bool sale_field3;                // "#" and the basket line's field 3 after the quantity
  bool department_sale;            // department lines (0x8A); the others do not send them
  const char* fiscal_text_prefix;  // before a fiscal text line
  bool storno_total_amount;        // a storno total (the rest in cash) carries the amount
  // The client block's fields, joined by TAB: E the EIK, V the VAT number, S
  // the seller, R the receiver, N the client name, A the address, 0 the text "0".
  const char* client_order;
};

constexpr DatecsReceiptModel kDatecsReceiptModels[] = {
    // family, storno pause, unanswered storno, field 3, department sale, text prefix, storno amount, client order
    {FamilyId::kFp2000, 0, false, true, false, "\t0,", false, "ESRNVA"},
    {FamilyId::kDp150, 0, false, false, false, "\t", true, "E0SRNVA"},
    {FamilyId::kDaisy, 50, true, false, true, "", false, "EVSRNA"},
    {FamilyId::kEltrade, 50, false, false, false, "", false, "ESRNVA"},
};

void datecs_open_fiscal_check(const Family& f, uint8_t op, const std::string& password, uint8_t till,
                              uint8_t invoice, const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo) {
  const DatecsOpening& m = model_row(kDatecsOpenings, f);
  const std::string reply = exchange(m.open_command, m.open_data({{op, password, till, invoice == 1}, unp}));
  end_unless_opened(m.open_failed(reply, receiptNo, fiscalNo));
}

// The device routine does not change the two counters.
void datecs_open_storno_check(const Family& family, uint8_t op, const std::string& password, uint8_t till,
                              uint8_t invoice, const std::string& invoiceNumber, const std::string&,
                              const std::string& sourceNumber, const std::string& sourceUnp,
                              const std::string& sourceDateTime, const std::string& fiscalMemory,
                              const std::string& reasonText, int32_t&, int32_t&) {
  const DatecsOpening& o = model_row(kDatecsOpenings, family);
  const DatecsReceiptModel& m = model_row(kDatecsReceiptModels, family);
  std::string word, comment;
  split_reason(reasonText, word, comment);
  for (char& c : comment)
    if (static_cast<unsigned char>(c) <= 32) c = '-';
  const std::string code = StornoReasonCode(word, family);
  const std::string reply =
      exchange(o.storno_command, o.storno_data({{op, password, till, invoice == 1}, invoiceNumber, sourceNumber,
                                                sourceUnp, sourceDateTime, fiscalMemory, code, comment}));
  if (family.keeps_last_error) keep_last_error(family);
  if (m.storno_pause_ms > 0) Delay(m.storno_pause_ms);
  if (m.unanswered_storno_is_no_response && reply.empty()) DatecsFlags[kDatecsNoResponse] = 1;
}

void datecs_sell(const Family& family, const std::string& itemIn, const std::string& secondIn,
                 const std::string& taxGroup, double price, double quantity, const std::string& field3In,
                 const std::string& discountSpec, int32_t department) {
  const DatecsReceiptModel& m = model_row(kDatecsReceiptModels, family);
  const std::string item = datecs_free_text(itemIn);
  const std::string second = datecs_free_text(secondIn);
  const std::string field3 = datecs_free_text(field3In);
  const std::string discount = discount_text(family, discountSpec);
  const std::string price_text = (price < 0 ? "-" : "") + amount_text(std::fabs(price));
  if (department != 0) {
    if (!m.department_sale) return;  // the line is not sent
    exchange(0x8A, std::to_string(department) + "@" + price_text + "*" +
                       fixed_text(quantity, SaleQuantityDecimals(family, department)) + discount);
    Delay(20);
    return;
  }
  std::string data = item;
  if (!second.empty()) data += "\n" + second;
  data = data::TrimLongStr(data) + "\t" + taxGroup + price_text;
  if (quantity != 1.0 || !discount.empty()) {
    data += "*" + fixed_text(quantity, SaleQuantityDecimals(family, 0));
    if (m.sale_field3 && !field3.empty()) data += "#" + field3;
    data += discount;
  }
  exchange(0x31, data);
  keep_last_error(family);
  Delay(100);
}

void datecs_make_total(const Family& family, const std::string& line1, const std::string& line2,
                       const std::string& letterText, double amount, char& status, double& amountOut) {
  const DatecsReceiptModel& m = model_row(kDatecsReceiptModels, family);
  std::string data = datecs_free_text(line1);
  if (!line2.empty()) data += "\n" + datecs_free_text(line2);
  data += "\t" + total_payment_letter(letterText, family);
  if (amount != 0) data += fixed_text(amount, 2);
  if (status == '\x01') data = m.storno_total_amount ? "\t" + fixed_text(amount, 2) : "\t";
  const std::string reply = exchange(0x35, data);
  status = reply.empty() ? '\0' : reply[0];
  if (family.keeps_last_error) keep_last_error(family);
  amountOut = reply.empty() ? 0 : read_decimal(reply.substr(1));
}

void datecs_close_fiscal_check(const Family& family, int32_t& receiptNo, int32_t& secondNo) {
  const std::string reply = exchange(0x38, "");
  bool ok = false;
  receiptNo = read_integer(data::CopyStr(reply, 1, 4), ok);
  secondNo = read_integer(data::CopyStr(reply, 6, 4), ok);
  keep_last_error(family);
}

void datecs_print_fiscal_text(const Family& family, const std::string& text) {
  exchange(0x36, model_row(kDatecsReceiptModels, family).fiscal_text_prefix + datecs_free_text(text));
}

void datecs_set_invoice_client(const Family& family, const std::string& eikIn, const std::string& vatIn,
                               const std::string& sellerIn, const std::string& receiverIn, const std::string& nameIn,
                               const std::string& addressIn) {
  const DatecsReceiptModel& m = model_row(kDatecsReceiptModels, family);
  std::string eik = datecs_free_text(eikIn), vat = datecs_free_text(vatIn), seller = datecs_free_text(sellerIn),
              receiver = datecs_free_text(receiverIn), name = datecs_free_text(nameIn),
              address = datecs_free_text(addressIn, true);
  PrepareInvoiceClientFields(eik, vat, seller, receiver, name, address);
  std::string data;
  for (const char* field = m.client_order; *field; ++field) {
    if (!data.empty()) data += "\t";
    switch (*field) {
      case 'E': data += eik; break;
      case 'V': data += vat; break;
      case 'S': data += seller; break;
      case 'R': data += receiver; break;
      case 'N': data += name; break;
      case 'A': data += address; break;
      default: data += *field; break;
    }
  }
  exchange(0x39, data);
}

void fill_tremol(DeviceRoutines& r) {
  r.ComOpenFiscalCheck = tremol_open_fiscal_check;
  r.ComOpenStornoCheck = tremol_open_storno_check;
  r.ComSell = tremol_sell;
  r.ComMakeTotal = tremol_make_total;
  r.ComPrintFiscalText = tremol_print_fiscal_text;
  r.ComCloseFiscalCheck = tremol_close_fiscal_check;
  // Its invoice receipt carries the client in the opening command.
  r.ComSetInvoiceClient = [](const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&, const std::string&) {};
}

void fill_datecs(const Family& f, DeviceRoutines& r) {
  const auto family = std::cref(f);
  r.ComOpenFiscalCheck = std::bind_front(datecs_open_fiscal_check, family);
  r.ComOpenStornoCheck = std::bind_front(datecs_open_storno_check, family);
  r.ComSell = std::bind_front(datecs_sell, family);
  r.ComMakeTotal = std::bind_front(datecs_make_total, family);
  r.ComPrintFiscalText = std::bind_front(datecs_print_fiscal_text, family);
  r.ComCloseFiscalCheck = std::bind_front(datecs_close_fiscal_check, family);
  r.ComSetInvoiceClient = std::bind_front(datecs_set_invoice_client, family);
}

}  // namespace

int32_t DepartmentFromLetter(const std::string& letter) {
  if (letter.size() != 1) return 0;
  const auto c = static_cast<unsigned char>(letter[0]);
  const auto first = static_cast<unsigned char>("А"_cp[0]);
  const auto last = static_cast<unsigned char>("Я"_cp[0]);
  return c >= first && c <= last ? c - first + 1 : 0;
}

int32_t SaleLineDepartment(const std::string& name) {
  std::string letter;
  data::LineFieldText2(name, letter);
  const int32_t department = DepartmentFromLetter(letter);
  if (department <= 0) return 0;
  if (!CurrentFamily().departments_by_number) return department <= data::FiscalMemoryRecordCount ? department : 0;
  for (int32_t i = 1; i <= data::FiscalMemoryRecordCount && i <= data::kMaxDepartmentRecords; ++i)
    if (data::DepartmentRecords[static_cast<std::size_t>(i)].Number == department) return department;
  return 0;
}

int32_t SaleQuantityDecimals(const Family& family, int32_t department) {
  return family.tremol && department != 0 ? 3 : 2;
}

std::string StornoReasonCode(const std::string& reasonWord, const Family& family) {
  char letter = reasonWord.empty() ? 'E' : data::UpCaseCp1251(reasonWord[0]);
  if (letter != 'E' && letter != 'R' && letter != 'T') letter = 'E';
  const int k = letter == 'E' ? 0 : letter == 'R' ? 1 : 2;
  // The codes of E, R and T by family (FamilyId order).
  static constexpr const char* kCodes[] = {"012", "ERT", "012", "102", "ORT"};
  return std::string(1, kCodes[static_cast<std::size_t>(family.id)][k]);
}

std::string total_payment_letter(const std::string& letterText, const Family& family) {
  if (letterText.empty()) return "";
  char letter = letterText[0];
  if (letter >= 'i' && letter <= 's') letter = 'D';
  // What D (card) and N (credit) are sent as, by family (FamilyId order).
  static constexpr char kCard[] = {'D', 'D', 'C', 'C', 'L'};
  static constexpr char kCredit[] = {'N', 'N', 'N', 'N', 'M'};
  if (letter == 'D') letter = kCard[static_cast<std::size_t>(family.id)];
  else if (letter == 'N') letter = kCredit[static_cast<std::size_t>(family.id)];
  static constexpr std::string_view kSent = "CDJKLM";
  return kSent.find(letter) != std::string_view::npos ? std::string(1, letter) : std::string();
}

std::string FitWithDots(const std::string& text, std::size_t min, std::size_t max) {
  std::string s = data::TrimLongStr(text);
  if (s.size() < min) s.resize(min, '.');
  if (s.size() > max) s.resize(max);
  return s;
}

std::string FitOrDots(const std::string& text, std::size_t max) {
  std::string s = data::TrimLongStr(text);
  if (s.empty()) s.assign(23, '.');
  if (s.size() > max) s.resize(max);
  return s;
}

void PrepareInvoiceClientFields(std::string& eik, std::string& vatNumber, std::string& seller,
                                std::string& receiver, std::string& clientName, std::string& address) {
  eik = FitWithDots(eik, 9, 10);
  if (eik.size() == 10)
    for (std::size_t i = 0; i < 9; ++i)
      if (eik[i] != '.' && (eik[i] < '0' || eik[i] > '9')) eik[i] = '0';
  vatNumber = FitWithDots(vatNumber, 9, 14);
  seller = FitOrDots(seller, 26);
  receiver = FitOrDots(receiver, 26);
  clientName = FitOrDots(clientName, 26);
  address = FitOrDots(address, 28);
}

void FillReceiptRoutines(const Family& family, DeviceRoutines& routines) {
  family.tremol ? fill_tremol(routines) : fill_datecs(family, routines);
}

}  // namespace orvel::device
