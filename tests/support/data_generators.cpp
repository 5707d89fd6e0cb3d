/*
 * Writes repeatable sample data: items for the stock table and whole months of register files that
 * agree with each other. The item functions derive code, name, price and barcode from the item
 * number alone, so the stock and the sold lines match without either reading the other. The
 * register run goes month by month, day by day and document by document, and each document's lines
 * supply the sums from which its sale, payment and invoice rows are made. Line amounts depend on
 * global settings, which are swapped for the run and restored on leaving. Table errors gather in
 * the shared pending error, which decides the returned result.
 */
#include "support/data_generators.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <vector>

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/line_amounts.h"
#include "data/lookups.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::testing {

namespace {

using data::BaseFObj;
using data::FloatToFixedStr;
using data::FloatToStrTrimmed;
using data::IntToStrZeroPad;

// Group "Б" (the thousands 2 of a group code) at 20 %.
constexpr int32_t kGroupCode = 2000;
// Kept as text because the rate table and SplitVat both take it so; lines and payments must use
// the same rate or their VAT would differ.
const std::string kRate = "20";

// A small deterministic generator, so that every run writes the same files.
class Sequence {
 public:
  // The unsigned arithmetic wraps modulo 2^64 by definition, so a seed gives the same numbers on
  // every platform.
  explicit Sequence(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  // 0 .. n - 1.
  int32_t below(int32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Dropping 33 bits leaves 31, so the value is never negative as an int32_t, and the weaker low
    // bits of such a generator are not used. n must be above zero, since it is the divisor.
    return static_cast<int32_t>((state_ >> 33) % static_cast<uint64_t>(n));
  }

 private:
  uint64_t state_;
};

// A register file of the period written anew: created with the register's
// widths and titles.
class RegisterFile {
 public:
  RegisterFile(data::RegisterKind kind, const std::string& period) : name_(data::RegisterFileName(period, kind)) {
    // An earlier file of the same period goes first, so a second run replaces rows instead of
    // adding to them.
    data::DeleteTableFiles(name_);
    // The order matters: the table must exist before it is opened, and be open before its titles
    // are written. The first failure skips the rest and leaves ok_ false.
    ok_ = !name_.empty() && data::CreateTableFromWidthStr2(name_, data::RegisterWidths(kind)) &&
          table_.Open(name_) && table_.InitHeader(data::RegisterTitles(kind));
  }
  // The pending error is shared, so a failure in another table also makes this one report false.
  bool ok() const { return ok_ && !data::ErrorPending(); }
  // Appends one row of cells 1, 2, ... in order.
  void row(const std::vector<std::string>& cells) {
    if (!ok_) return;
    // Blanks the buffer so that a short row does not carry cells over from the row before.
    table_.FillBuffer(' ');
    for (std::size_t c = 0; c < cells.size(); ++c) table_.PutCell(static_cast<int32_t>(c) + 1, cells[c]);
    table_.WriteRecord(table_.LastRecord + 1);
  }
  // Correct as long as InitHeader leaves LastRecord at 2 in a table without rows.
  int64_t rows() const { return table_.LastRecord - 2; }

 private:
  std::string name_;
  BaseFObj table_;
  bool ok_ = false;
};

// month must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000, but 28 in
// 2100.
int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string two(int n) { return IntToStrZeroPad(n, 2); }
std::string date_text(int year, int month, int day) {
  return two(day) + "." + two(month) + "." + IntToStrZeroPad(year, 4);
}
// 45296 seconds give 12:34:56. Hours do not wrap at 24, so callers stay within one day.
std::string time_text(int seconds) { return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60); }

// The settings and document fields the line computation reads, set for the
// generated sales and put back afterwards.
class SaleSettings {
 public:
  // The old values are copied in the initializer list, before the body overwrites the globals; the
  // destructor puts them back on every way out, early returns included.
  SaleSettings()
      : rates_(data::TaxGroupRates), vat_included_(data::VatIncluded), group_(data::CurrentDocument.GroupCode) {
    data::TaxGroupRates[1] = kRate;
    data::VatIncluded = 1;
    data::CurrentDocument.GroupCode = kGroupCode;
  }
  ~SaleSettings() {
    data::TaxGroupRates = rates_;
    data::VatIncluded = vat_included_;
    data::CurrentDocument.GroupCode = group_;
  }
  SaleSettings(const SaleSettings&) = delete;
  SaleSettings& operator=(const SaleSettings&) = delete;

 private:
  std::array<std::string, 8> rates_;
  int32_t vat_included_;
  int32_t group_;
};

struct Sums {
  double net = 0, discount = 0, vat = 0, gross = 0;
};

}  // namespace

std::string generated_stock_code(int32_t n) { return IntToStrZeroPad(n, 6); }

// Padding to 38 before the suffix keeps the suffix at the same position however many digits n has.
std::string generated_stock_name(int32_t n) {
  return data::PadField("СТОКА "_cp + std::to_string(n), 38, 2, " ") + "Б БР"_cp;
}

// Prices run from 0.50 to 99.49: item 1 gives 7919 % 9900 = 7919, so 79.69, and item 2 gives 5938,
// so 59.88. 7919 shares no factor with 9900, so 9900 items in a row all differ in price.
std::string generated_stock_price(int32_t n) {
  return data::FloatToDecimalsStr(0.5 + static_cast<double>(static_cast<int64_t>(n) * 7919 % 9900) / 100, 2);
}

std::string generated_stock_barcode(int32_t n) {
  // The product is widened to 64 bits before the modulo, as it would overflow 32 bits from about
  // item 271,000. Item 5 gives 3800000039595.
  return "380" + IntToStrZeroPad(static_cast<int64_t>(n) * 7919 % 1'000'000'000, 10);
}

bool append_generated_stock(int32_t first, int32_t count) {
  {
    // The inner block ends the table object before the file's time is set below, so that no later
    // write through it can renew that time.
    BaseFObj t;
    if (!t.Open(data::stock::kFile)) return false;
    for (int32_t n = first; n < first + count && !data::ErrorPending(); ++n) {
      t.FillBuffer(' ');
      t.PutCell(data::stock::kCode, generated_stock_code(n));
      t.PutCell(data::stock::kName, generated_stock_name(n));
      t.PutCell(data::stock::kPrice, data::PadField(generated_stock_price(n), 8, 1, " "));
      t.PutCell(data::stock::kBarcode, generated_stock_barcode(n));
      t.PutCell(data::stock::kActive, "1");
      t.PutCell(data::stock::kDate1, "01.01.2024");
      t.WriteRecord(t.LastRecord + 1);
    }
  }
  if (data::ErrorPending()) return false;
  const std::filesystem::path path = platform::to_system_path(data::stock::kFile);
  std::error_code ec;
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path, ec) - std::chrono::hours(1), ec);
  return !ec;
}

// The intervals overlap on purpose of the generator's order of tests: document 20 is a combined
// payment though 4 also divides it, and document 200 is combined and has a storno row as well.
RegisterMonths busy_months(const std::string& lastPeriod, int32_t months) {
  RegisterMonths wanted;
  wanted.last_period = lastPeriod;
  wanted.months = months;
  wanted.documents_per_day = 800;
  wanted.max_lines = 9;
  wanted.items = 5000;
  wanted.operators = 3;
  wanted.second_device_serial = "DT000002";
  wanted.card_every = 4;
  wanted.combined_every = 20;
  wanted.storno_every = 200;
  wanted.receipt_invoices = true;
  return wanted;
}

bool generate_registers(const RegisterMonths& wanted, GeneratedRegisters& out) {
  // Cleared before the checks, so a refused request leaves no counts from an earlier run.
  out = {};
  // Item count, line count and documents a day are all used as divisors later, so zero must be
  // refused here.
  if (wanted.last_period.size() != 4 || wanted.months < 1 || wanted.items < 1 || wanted.max_lines < 1 ||
      wanted.documents_per_day < 1)
    return false;
  platform::make_dir(data::RegsDirName);
  SaleSettings settings;
  const std::string op4 = IntToStrZeroPad(wanted.operator_code, 4);
  const std::string op_name = platform::utf8_to_cp1251(wanted.operator_name);
  const std::string site = data::CutStr(data::SiteCode + " " + data::SiteName, 80);
  const std::string cash_client = "СЛУЖЕБЕН ВНОС"_cp;
  const std::string switch_on = data::EventText(data::kEventSwitchOn), login = data::EventText(data::kEventLogin),
                    logout = data::EventText(data::kEventLogout), switch_off = data::EventText(data::kEventSwitchOff);
  int year = 2000 + data::StrToIntOrZero(wanted.last_period.substr(0, 2));
  int month = data::StrToIntOrZero(wanted.last_period.substr(2, 2));
  if (month < 1 || month > 12) return false;
  // Back to the first month.
  for (int i = 1; i < wanted.months; ++i)
    if (--month == 0) {
      // Going back from "2402" for three months passes January 2024 and starts the run in December
      // 2023.
      month = 12;
      --year;
    }
  // Sales and service documents share the device's document numbers.
  int64_t document = 0;
  // Both counters run on through all months and start again only with a new call.
  int64_t invoice = 0;
  for (int m = 0; m < wanted.months; ++m) {
    const std::string period = two(year % 100) + two(month);
    RegisterFile sales(1, period), payments(2, period), items(3, period), storno(4, period), annulled(5, period),
        service(101, period), invoices(601, period), log(200, period);
    // Checked before any row is written, because row() silently drops its cells when the file
    // could not be made.
    for (const RegisterFile* f : {&sales, &payments, &items, &storno, &annulled, &service, &invoices, &log})
      if (!f->ok()) return false;
    for (int day = 1; day <= days_in_month(year, month); ++day) {
      const std::string date = date_text(year, month, day);
      const auto event = [&](int seconds, const std::string& op, const std::string& name, const char* code,
                             const std::string& text) {
        log.row({date, time_text(seconds), op, name, code, "", text});
      };
      event(8 * 3600 - 120, "0000", "", data::kEventSwitchOn, switch_on);
      event(8 * 3600 - 60, op4, op_name, data::kEventLogin, login);
      // The day's change fund.
      ++document;
      service.row({wanted.device_serial, IntToStrZeroPad(document, 7), op4, "100.00", "", cash_client, date,
                   time_text(8 * 3600 - 30), ""});
      // Seeded by the date, such as 20240315, so a day draws the same values whichever month the
      // run starts in. Adding or moving a draw changes everything drawn later that day.
      Sequence random(static_cast<uint64_t>(year) * 10000 + month * 100 + day);
      for (int d = 0; d < wanted.documents_per_day; ++d) {
        // Spreads the sales over twelve hours from 08:00. With 800 documents the step is 54
        // seconds and the last one falls at 19:59:06.
        const int seconds = 8 * 3600 + d * (12 * 3600 / wanted.documents_per_day);
        const std::string time = time_text(seconds);
        ++document;
        ++out.documents;
        const std::string number = IntToStrZeroPad(document, 7);
        // With operator code 7 and three operators, document 10 belongs to operator 8. The lower
        // limit of 1 avoids a division by zero.
        const std::string op = IntToStrZeroPad(wanted.operator_code + document % std::max(1, wanted.operators), 4);
        const std::string& serial =
            !wanted.second_device_serial.empty() && document % 7 == 0 ? wanted.second_device_serial : wanted.device_serial;
        const std::string unp = serial + "-" + op + "-" + number;
        Sums sums;
        const int lines = 1 + random.below(wanted.max_lines);
        std::vector<std::string> first_item;
        for (int l = 0; l < lines; ++l) {
          const int32_t n = wanted.first_item + random.below(wanted.items);
          const std::string quantity = std::to_string(1 + random.below(3));
          const std::string discount = random.below(10) == 0 ? "p10" : "";
          const data::LineAmounts a = data::ComputeLineAmounts(quantity, generated_stock_price(n), discount);
          // These ten cells open the rows of three registers; items, annulled lines and storno
          // each append their own closing cells to a copy.
          const std::vector<std::string> item = {unp,
                                                 number,
                                                 generated_stock_code(n),
                                                 data::TrimStr(generated_stock_name(n)),
                                                 FloatToStrTrimmed(a.Quantity),
                                                 FloatToStrTrimmed(a.UnitPrice),
                                                 a.DiscountSpec,
                                                 a.VatRateText,
                                                 FloatToFixedStr(a.Vat),
                                                 FloatToFixedStr(a.Gross)};
          if (l == 0) first_item = item;
          std::vector<std::string> sold = item;
          sold.push_back("");
          items.row(sold);
          sums.net += a.Net;
          sums.discount += a.Discount;
          sums.vat += a.Vat;
          sums.gross += a.Gross;
          // About one line in 40 gets an annulled row as an extra; the line itself stays in the
          // items and in the sums.
          if (random.below(40) == 0) {
            // A line the cashier took back before the receipt.
            std::vector<std::string> removed = item;
            removed.insert(removed.end(), {date, time, date, time, op});
            annulled.row(removed);
          }
        }
        sales.row({unp, number, site, date, time, data::WorkplaceCode, op, FloatToStrTrimmed(sums.net),
                   FloatToStrTrimmed(sums.discount), FloatToStrTrimmed(sums.vat), FloatToStrTrimmed(sums.gross), "", "",
                   date, time, "", "", ""});
        // The payment in one part, or card then cash.
        const auto pay = [&](double amount, const char* letter) {
          double net = 0, vat = 0;
          data::SplitVat(net, vat, kRate, amount);
          // The paid amount is written as net plus VAT, so the three cells of the row agree.
          payments.row({unp, number, date, date, FloatToStrTrimmed(net + vat), date, op, FloatToStrTrimmed(net),
                        FloatToStrTrimmed(vat), letter, serial});
        };
        const double gross = data::RoundFloat(2, sums.gross);
        // Two cents is the least that can be split into two parts of at least one cent.
        if (wanted.combined_every > 0 && document % wanted.combined_every == 0 && gross >= 0.02) {
          const double card = data::RoundFloat(2, gross / 2);
          pay(card, "D");
          // Cash takes the remainder instead of a second rounded half, so the parts add up to the
          // gross even for an odd sum such as 0.03.
          pay(data::RoundFloat(2, gross - card), "P");
          ++out.combined_payments;
        } else {
          pay(sums.gross, wanted.card_every > 0 && document % wanted.card_every == 0 ? "D" : "P");
        }
        if (wanted.storno_every > 0 && document % wanted.storno_every == 0) {
          // Only the document's first line is reversed, one minute after the sale, by the same
          // operator on the same device.
          std::vector<std::string> back = first_item;
          back.insert(back.end(), {date, time, date, time_text(seconds + 60), serial, op});
          storno.row(back);
        }
        if (random.below(50) == 0) {
          ++invoice;
          // Every third invoice is numbered after its receipt. It still uses up a value of the
          // counter, so the plain numbers skip 3, 6 and so on.
          const bool receipt = wanted.receipt_invoices && invoice % 3 == 0;
          invoices.row({receipt ? "Р."_cp + number : IntToStrZeroPad(invoice, 10), date, number, unp,
                        FloatToFixedStr(sums.gross), "P", "1", "КЛИЕНТ ООД"_cp, "",
                        receipt ? "Касов бон"_cp : "01 ф. брой"_cp});
        }
        out.gross += sums.gross;
        out.vat += sums.vat;
      }
      if (wanted.withdrawals) {
        // The withdrawal takes a document number too, which shifts the numbers of the following
        // days.
        ++document;
        service.row({wanted.device_serial, IntToStrZeroPad(document, 7), op4, "-100.00", "", cash_client, date,
                     time_text(20 * 3600), ""});
      }
      event(20 * 3600 + 60, op4, op_name, data::kEventLogout, logout);
      event(20 * 3600 + 120, "0000", "", data::kEventSwitchOff, switch_off);
    }
    // Counted here because the tables end with this pass of the month loop.
    out.item_rows += items.rows();
    out.payment_rows += payments.rows();
    out.storno_rows += storno.rows();
    out.annulled_rows += annulled.rows();
    out.service_rows += service.rows();
    out.invoice_rows += invoices.rows();
    out.log_rows += log.rows();
    if (++month == 13) {
      month = 1;
      ++year;
    }
  }
  // A failed write does not stop the month in progress; it shows in the next month's ok() check or
  // here.
  return !data::ErrorPending();
}

}  // namespace orvel::testing
