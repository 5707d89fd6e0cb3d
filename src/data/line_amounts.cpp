/*
 * Turns the quantity, price and discount texts of a line into its rounded amounts.
 * ComputeLineAmounts takes the rate from the current document's tax group and looks among the
 * remembered lines before it calls ComputeLine; ComputeLineAmountsAtRate takes the caller's rate
 * and goes straight to ComputeLine. Both depend on the VatIncluded setting at the moment of the
 * call.
 */
#include "data/line_amounts.h"

#include <bit>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"

namespace orvel::data {

// Goes from code to letter to rate text to number: code 2005 gives group 2, letter "Б", and the
// second entry of TaxGroupRates. The rate is assigned only after every check has passed, so the
// caller's value survives a failure.
bool GroupVatRate(int32_t groupCode, double& rate) {
  std::string letter, percent;
  TaxGroupLetter(groupCode, letter);
  TaxGroupPercent(letter, percent);
  double x = 0;
  int code = 0;
  StrToFloatTrim(percent, x, code);
  if (code != 0 || TrimStr(percent).empty() || !std::isfinite(x)) return false;
  rate = x;
  return true;
}

namespace {
double CurrentGroupVatRate() {
  double rate = 0;
  if (!GroupVatRate(CurrentDocument.GroupCode, rate)) rate = 0;
  return rate;
}
}  // namespace

double DocumentVatRate(std::string& rateText) {
  const double rate = CurrentGroupVatRate();
  rateText = FloatToStrTrimmed(rate);
  return rate;
}

double ParseDiscountCell(const std::string& discountCell, double value) {
  const std::string cell = data::TrimStr(discountCell);
  if (cell.size() < 2) return 0;
  const double n = data::NumberOrZero(cell.substr(1));
  if (cell[0] == 'a') return n;
  // "p10" on a value of 50 gives 5. The "a" amount above is returned unrounded, and ComputeLine
  // rounds it to 4 decimals.
  if (cell[0] == 'p') return RoundFloat(2, n * value / 100);
  return 0;
}

namespace {

// What a line's amounts are computed from (the rate by its bits, which also
// tell its text).
struct LineInputs {
  std::string quantity, price, discount;
  uint64_t rate_bits = 0;
  // Part of the key because the same texts give other amounts once the setting changes.
  int32_t vat_included = 0;
  bool operator==(const LineInputs&) const = default;
};

struct LineInputsHash {
  std::size_t operator()(const LineInputs& k) const {
    std::size_t h = std::hash<std::string>{}(k.quantity);
    for (std::size_t x : {std::hash<std::string>{}(k.price), std::hash<std::string>{}(k.discount),
                          std::hash<uint64_t>{}(k.rate_bits), std::hash<int32_t>{}(k.vat_included)})
      h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// The amounts of the lines computed lately, by their inputs: the basket and
// its working register rows, rebuilt whole after every change of a line,
// compute again only the lines whose cells (or the rate) changed. Emptied when
// it outgrows a few baskets.
constexpr std::size_t kRememberedLines = 1024;
// Entries cannot go stale, because everything ComputeLine reads is in the key. Any further input
// it comes to use must be added to LineInputs and to the hash.
std::unordered_map<LineInputs, LineAmounts, LineInputsHash> remembered_lines;

// With prices including VAT, quantity 3, price 1.20, cell "p10" and rate 20 give Value 3.60,
// Discount 0.36, Gross 3.24, Vat 0.54, Net 2.70 and UnitPrice 1.00. With prices without VAT the
// same line has Vat 0.648, Gross 3.89 and UnitPrice 1.20.
LineAmounts ComputeLine(const std::string& quantityText, const std::string& priceText,
                         const std::string& discountCell, double rate, const std::string& rateText) {
  LineAmounts a;
  a.VatRateText = rateText;
  a.Quantity = RoundFloat(3, data::NumberOrZero(quantityText));
  a.Price = RoundFloat(4, data::NumberOrZero(priceText));
  a.Value = RoundFloat(4, a.Quantity * a.Price);
  a.Discount = RoundFloat(4, ParseDiscountCell(discountCell, a.Value));
  const double due = a.Value - a.Discount;
  if (data::VatIncluded == 1) {
    const double factor = 100 / (100 + rate);
    a.Gross = RoundFloat(2, due);
    a.Vat = RoundFloat(4, due * factor * rate / 100);
    a.UnitPrice = RoundFloat(5, a.Price * factor);
  } else {
    a.Vat = RoundFloat(4, due * rate / 100);
    a.Gross = RoundFloat(2, due + a.Vat);
    a.UnitPrice = a.Price;
  }
  // Taken from the rounded Gross and Vat, so that Net and Vat add up to the amount charged.
  a.Net = a.Gross - a.Vat;
  if (a.Discount != 0) a.DiscountSpec = data::TrimStr(discountCell);
  return a;
}

}  // namespace

LineAmounts ComputeLineAmounts(const std::string& quantityText, const std::string& priceText,
                               const std::string& discountCell) {
  const double rate = CurrentGroupVatRate();
  LineInputs inputs{quantityText, priceText, discountCell, std::bit_cast<uint64_t>(rate), data::VatIncluded};
  if (const auto it = remembered_lines.find(inputs); it != remembered_lines.end()) return it->second;
  const LineAmounts a = ComputeLine(quantityText, priceText, discountCell, rate, FloatToStrTrimmed(rate));
  if (remembered_lines.size() >= kRememberedLines) remembered_lines.clear();
  remembered_lines.emplace(std::move(inputs), a);
  return a;
}

LineAmounts ComputeLineAmountsAtRate(const std::string& quantityText, const std::string& priceText,
                                     const std::string& discountCell, double rate) {
  return ComputeLine(quantityText, priceText, discountCell, rate, FloatToStrTrimmed(rate));
}

// Undoes the UnitPrice step of ComputeLine. A price of 1.99 at 20 % is kept as 1.65833; cut to
// 1.6583 and raised by the rate it is 1.98996, which rounds back to 1.99.
double SoldPriceOfUnitPrice(double unitPrice, double rate) {
  const double stored = RoundFloat(4, unitPrice);
  return data::VatIncluded == 1 ? RoundFloat(4, stored * ((100 + rate) / 100)) : stored;
}

}  // namespace orvel::data
