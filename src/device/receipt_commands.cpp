#include "device/receipt_commands.h"

#include <charconv>
#include <cmath>

#include "data/errors.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/query_commands.h"
#include "device/wait.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::device {

using data::PrinterFamily;

std::string DeviceOperatorCodeText;
std::string DeviceOperatorPassword;
std::string DeviceOperatorName;
std::string LastDeviceReply;
std::function<InvoiceClientData()> InvoiceClientHook;

namespace {

// Fixed-point text of x, locale-free; never "-0.00".
std::string fixed_text(double x, int decimals) {
  if (!std::isfinite(x)) x = 0;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string amount_text(double x) { return fixed_text(x, 2); }

const DeviceRoutines* own_routines() { return FindDeviceRoutines(PrinterFamily); }

// The device's last error text (only DATECS FP-2000 answers one), asked after
// a command; the command's own status stays.
std::string last_error_text() {
  CommandStatusGuard keep;
  std::string text;
  const DeviceRoutines* r = own_routines();
  if (r && r->ComGetLastError) r->ComGetLastError(text);
  return text;
}

// LastDeviceReply after a command: asked from DATECS FP-2000, empty otherwise.
void keep_last_error() { LastDeviceReply = family_is(kFp2000) ? last_error_text() : std::string(); }

void pause(int32_t ms) {
  const DeviceRoutines* r = own_routines();
  if (r && r->Delay)
    r->Delay(ms);
  else
    wait_processing_messages(static_cast<uint32_t>(std::max<int32_t>(ms, 0)));
}

InvoiceClientData current_client() {
  InvoiceClientData c = InvoiceClientHook ? InvoiceClientHook() : InvoiceClientData{};
  c.Name = free_text(c.Name);
  c.Recipient = free_text(c.Recipient);
  c.VatNumber = free_text(c.VatNumber);
  c.Bulstat = free_text(c.Bulstat);
  c.Address = free_text(c.Address);
  return c;
}

std::string byte_text(uint8_t b) { return std::to_string(static_cast<int>(b)); }

// The first 8 characters of the password, "0" when they are no integer.
std::string password_fp2000_open(const std::string& password) {
  std::string p = password.substr(0, std::min<std::size_t>(8, password.size()));
  bool ok = false;
  read_integer(p, ok);
  return p.empty() || !ok ? std::string("0") : p;
}

// The password when it is a non-empty integer other than 0, else the operator.
std::string password_dp150_open(uint8_t op, const std::string& password) {
  bool ok = false;
  const int32_t n = read_integer(password, ok);
  return !password.empty() && ok && n != 0 ? password : byte_text(op);
}

// receipt and fiscal numbers from "receipt,fiscal"; true when the second part
// reads as an integer.
bool parse_open_reply(const std::string& reply, int32_t& receiptNo, int32_t& fiscalNo) {
  std::string head, rest;
  SplitField(reply, head, rest, ',');
  bool ok = false;
  receiptNo = read_integer(head, ok);
  fiscalNo = read_integer(rest, ok);
  return !rest.empty() && ok;
}

void open_fiscal_check(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                       const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo) {
  bool failed = true;
  const std::string& f = PrinterFamily;
  const bool inv = invoice == 1;
  if (f == kTremol) {
    std::string data = DeviceOperatorCodeText + ";" + DeviceOperatorPassword + ";0;0;";
    if (inv) {
      const InvoiceClientData c = current_client();
      if (c.Bulstat.size() < 9) {
        platform::ui::ShowMessage("Лош булстат "_cp + "\"" + c.Bulstat + "\"");
        return;
      }
      data += "3;" + pad(c.Name, 26) + ";" + pad(c.Recipient, 16) + ";" + pad(c.VatNumber, 13) + ";" +
              pad(c.Bulstat, 13) + ";" + pad(c.Address, 36) + ";0$" + pad(unp, 24);
    } else {
      data += "2$" + unp;
    }
    exchange(0x30, data);
    // A refusal and a missing answer both leave the receipt unopened.
    if (!TremolFlags[kTremolErrorAnswer] && !TremolFlags[kTremolNoResponse]) {
      TremolFlags[22] = 1;
      failed = false;
    }
    pause(50);
  } else if (f == kFp2000) {
    std::string data = byte_text(op) + "," + password_fp2000_open(password) + "," + byte_text(till);
    if (inv) data += ",I";
    if (!unp.empty()) data += "," + unp;
    const std::string reply = exchange(0x30, data);
    const bool parsed = parse_open_reply(reply, receiptNo, fiscalNo);
    if (device_error())
      LastDeviceReply = last_error_text();
    else
      failed = !parsed;
  } else if (f == kDp150) {
    std::string data = byte_text(op) + "," + password_dp150_open(op, password) + "," + unp + "," + byte_text(till);
    if (inv) data += ",I";
    const std::string reply = exchange(0x30, data);
    if (!reply.empty()) {
      const bool parsed = parse_open_reply(reply, receiptNo, fiscalNo);
      if (device_error()) LastDeviceReply = last_error_text();
      failed = !parsed;
    }
  } else if (f == kDaisy || f == kEltrade) {
    std::string data;
    if (f == kDaisy) {
      data = byte_text(op) + "," + password + "," + unp;
      if (inv) data += "\tI";
    } else {
      data = DeviceOperatorName + "," + unp;
      if (inv) data += ",I";
    }
    const std::string reply = exchange(f == kDaisy ? 0x30 : 0x90, data);
    if (reply.empty()) {
      const int n = static_cast<int>(DeviceStatusBytes[3]) - 128;
      if (f == kDaisy && n != 0 && !ReplyOutcomeUnknown) platform::ui::ShowMessage("Error " + std::to_string(n));
    } else {
      failed = !parse_open_reply(reply, receiptNo, fiscalNo);
    }
  }
  // A damaged answer leaves open whether the receipt was opened: the caller
  // asks the device (settle_receipt_step) instead of the program ending here.
  if (failed && !ReplyOutcomeUnknown) data::FatalError(1, "Не може да отвори фискален бон"_cp);
}

void open_storno_check(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                       const std::string& invoiceNumber, const std::string& /*unused*/,
                       const std::string& sourceNumber, const std::string& sourceUnp,
                       const std::string& sourceDateTime, const std::string& fiscalMemory,
                       const std::string& reasonText, int32_t& /*receiptNo*/, int32_t& /*stornoNo*/) {
  const std::string& f = PrinterFamily;
  const bool inv = invoice == 1;
  std::string word, comment;
  data::SplitAtSpace(reasonText, word, comment);
  comment = data::TrimStr(comment);
  if (!family_is(kTremol))
    for (char& c : comment)
      if (static_cast<unsigned char>(c) <= 32) c = '-';
  const std::string code = StornoReasonCode(word, f);

  if (f == kTremol) {
    std::string data = DeviceOperatorCodeText + ";" + DeviceOperatorPassword + ";0;0;";
    if (inv) {
      const InvoiceClientData c = current_client();
      data += "C;;" + pad(c.Name, 26) + ";" + pad(c.Recipient, 16) + ";" + pad(c.VatNumber, 13) + ";" +
              pad(c.Bulstat, 13) + ";" + pad(c.Address, 30) + ";0;" + code + ";" + pad(invoiceNumber, 10) +
              ";" + pad(sourceDateTime, 17) + ";" + pad(sourceNumber, 6) + ";" + pad(fiscalMemory, 8) + ";" +
              pad(sourceUnp, 24);
    } else {
      data += "B;" + code + ";" + sourceNumber + ";" + sourceDateTime + ";" + fiscalMemory + ";" + sourceUnp;
    }
    exchange(0x30, data);
    if (!TremolFlags[kTremolErrorAnswer] && !TremolFlags[kTremolNoResponse]) TremolFlags[22] = 1;
    pause(4);
  } else if (f == kFp2000) {
    std::string pw = password;
    while (pw.size() < 4) pw = "0" + pw;
    std::string data = byte_text(op) + "," + pw + "," + byte_text(till);
    if (inv) data += ",I" + invoiceNumber;
    data += "," + code + sourceNumber + "," + sourceUnp + "," + sourceDateTime + "," + fiscalMemory + "#" + comment;
    exchange(0x2E, data);
    LastDeviceReply = last_error_text();
  } else if (f == kDp150) {
    exchange(0x2E, byte_text(op) + "," + byte_text(op) + "," + sourceUnp + "," + byte_text(till) + "," + code + "," +
                       sourceNumber + "," + sourceDateTime + "," + fiscalMemory);
  } else if (f == kDaisy) {
    std::string data = byte_text(op) + "," + password + "," + sourceUnp + "\t";
    data += inv ? "C" + invoiceNumber + "," + code : "R" + code;
    data += "," + sourceNumber + "," + sourceDateTime + "\t" + fiscalMemory;
    const std::string reply = exchange(0x30, data);
    pause(50);
    // An unanswered storno opening counts as no response; the table store's
    // own error code is left alone so table writes go on.
    if (reply.empty()) DatecsFlags[kDatecsNoResponse] = 1;
  } else if (f == kEltrade) {
    std::string data = DeviceOperatorName + "," + sourceUnp + ",S," + fiscalMemory + "," + code + "," + sourceNumber +
                       "," + sourceDateTime;
    if (inv) data += "," + invoiceNumber;
    exchange(0x90, data);
    pause(50);
  }
}

void sell_line(const std::string& itemIn, const std::string& secondIn, const std::string& taxGroup, double price,
          double quantity, const std::string& field3In, const std::string& discountSpec, int32_t department) {
  const std::string& f = PrinterFamily;
  const std::string item = free_text(itemIn);
  const std::string second = free_text(secondIn);
  const std::string field3 = free_text(field3In);
  std::string discount;
  double value = 0, unused_total = 0;
  data::DiscountCommandText(discountSpec, discount, value, unused_total);
  const std::string price_text = amount_text(std::fabs(price));

  if (f == kTremol) {
    if (department == 0) {
      std::string data = pad(item, 36);
      if (!second.empty()) data += "|" + second;
      data += ";" + taxGroup + ";" + price_text;
      if (quantity != 1.0) data += "*" + fixed_text(quantity, 2);
      if (!discountSpec.empty() && !discount.empty()) {
        if (discount[0] == ';') {
          // The device takes a percentage only: the amount becomes its share
          // of the line's value. A line of no value gets no discount.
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
      pause(50);
    } else {
      std::string data = pad(item, 36) + ";" + static_cast<char>((department + 128) & 0xFF) + ";" + price_text +
                         "*" + fixed_text(quantity, 3);
      if (!discount.empty()) data += "," + discount;
      if (!discountSpec.empty()) data += ";" + discountSpec;
      data += "!" + taxGroup;
      exchange(0x34, data);
      pause(20);
    }
    return;
  }
  if (!datecs_style()) return;
  const std::string sign = price < 0 ? "-" : "";
  if (department == 0) {
    std::string data = item;
    if (!second.empty()) data += "\n" + second;
    data = data::TrimLongStr(data);
    data += "\t" + taxGroup + sign + price_text;
    if (quantity != 1.0 || !discount.empty()) {
      data += "*" + fixed_text(quantity, 2);
      if (f == kFp2000 && !field3.empty()) data += "#" + field3;
      data += discount;
    }
    exchange(0x31, data);
    keep_last_error();
    pause(100);
  } else if (f == kDaisy) {
    exchange(0x8A, std::to_string(department) + "@" + sign + price_text + "*" + fixed_text(quantity, 2) + discount);
    pause(20);
  }
  // Other DATECS-style families have no department sale: the line is not sent.
}

void make_total(const std::string& line1, const std::string& line2, const std::string& letterText, double amount,
                char& status, double& amountOut) {
  const std::string& f = PrinterFamily;
  if (f == kTremol) {
    const std::string info = exchange(0x72, "");
    pause(50);
    double sum = 0;
    int32_t number = 0;
    ParseTremolReceiptInfo(info, sum, number);
    if (number != 0) DocNumber = number;
    amountOut = read_decimal(exchange(0x33, "1;1"));
    pause(50);
    return;
  }
  if (!datecs_style()) return;
  std::string data = free_text(line1);
  if (!line2.empty()) data += "\n" + free_text(line2);
  data += "\t" + TotalPaymentLetter(letterText, f);
  if (amount != 0) data += amount_text(amount);
  if (status == '\x01') data = f == kDp150 ? "\t" + amount_text(amount) : "\t";
  const std::string reply = exchange(0x35, data);
  status = reply.empty() ? '\0' : reply[0];
  if (f == kFp2000) LastDeviceReply = last_error_text();
  amountOut = reply.empty() ? 0 : read_decimal(reply.substr(1));
}

void print_fiscal_text(const std::string& textIn) {
  const std::string& f = PrinterFamily;
  const std::string text = free_text(textIn);
  if (f == kTremol) {
    exchange(0x37, pad(text, 34));
    pause(14);
  } else if (f == kFp2000) {
    exchange(0x36, "\t0," + text);
  } else if (f == kDp150) {
    exchange(0x36, "\t" + text);
  } else if (f == kDaisy || f == kEltrade) {
    exchange(0x36, text);
  }
}

void close_fiscal_check(int32_t& receiptNo, int32_t& secondNo) {
  const std::string& f = PrinterFamily;
  if (f == kTremol) {
    exchange(0x38, "");
    TremolFlags[22] = device_error() ? 1 : 0;
    pause(140);
    return;
  }
  if (!datecs_style()) return;
  const std::string reply = exchange(0x38, "");
  bool ok = false;
  receiptNo = read_integer(data::CopyStr(reply, 1, 4), ok);
  secondNo = read_integer(data::CopyStr(reply, 6, 4), ok);
  keep_last_error();
}

void set_invoice_client(const std::string& eikIn, const std::string& vatIn, const std::string& sellerIn,
                        const std::string& receiverIn, const std::string& nameIn, const std::string& addressIn) {
  const std::string& f = PrinterFamily;
  if (!datecs_style()) return;
  std::string eik = free_text(eikIn), vat = free_text(vatIn), seller = free_text(sellerIn),
              receiver = free_text(receiverIn), name = free_text(nameIn), address = free_text(addressIn, true);
  PrepareInvoiceClientFields(eik, vat, seller, receiver, name, address);
  std::string data;
  if (f == kDp150)
    data = eik + "\t0\t" + seller + "\t" + receiver + "\t" + name + "\t" + vat + "\t" + address;
  else if (f == kDaisy)
    data = eik + "\t" + vat + "\t" + seller + "\t" + receiver + "\t" + name + "\t" + address;
  else
    data = eik + "\t" + seller + "\t" + receiver + "\t" + name + "\t" + vat + "\t" + address;
  exchange(0x39, data);
}

}  // namespace

std::string StornoReasonCode(const std::string& reasonWord, const std::string& family) {
  char letter = reasonWord.empty() ? 'E' : data::UpCaseCp1251(reasonWord[0]);
  if (letter != 'E' && letter != 'R' && letter != 'T') letter = 'E';
  const int k = letter == 'E' ? 0 : letter == 'R' ? 1 : 2;
  if (family == kTremol || family == kDp150) return std::string(1, "012"[k]);
  if (family == kDaisy) return std::string(1, "102"[k]);
  if (family == kEltrade) return std::string(1, "ORT"[k]);
  return std::string(1, letter);
}

std::string TotalPaymentLetter(const std::string& letterText, const std::string& family) {
  if (letterText.empty()) return "";
  char letter = letterText[0];
  if (letter >= 'i' && letter <= 's') letter = 'D';
  if (letter == 'D') {
    if (family == kDp150 || family == kDaisy) letter = 'C';
    if (family == kEltrade) letter = 'L';
  } else if (letter == 'N' && family == kEltrade) {
    letter = 'M';
  }
  static const std::string kSent = "CDJKLM";
  return kSent.find(letter) != std::string::npos ? std::string(1, letter) : std::string();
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

void FillReceiptRoutines(const std::string& family, DeviceRoutines& routines) {
  if (!known_family(family)) return;
  routines.ComOpenFiscalCheck = open_fiscal_check;
  routines.ComOpenStornoCheck = open_storno_check;
  routines.ComSell = sell_line;
  routines.ComMakeTotal = make_total;
  routines.ComPrintFiscalText = print_fiscal_text;
  routines.ComCloseFiscalCheck = close_fiscal_check;
  routines.ComSetInvoiceClient = set_invoice_client;
}

}  // namespace orvel::device
