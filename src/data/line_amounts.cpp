#include "data/line_amounts.h"

#include <cmath>

#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"

namespace orvel::data {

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

double DocumentVatRate(std::string& rateText) {
  double rate = 0;
  if (!GroupVatRate(CurrentDocument.GroupCode, rate)) rate = 0;
  rateText = FloatToStrTrimmed(rate);
  return rate;
}

double ParseDiscountCell(const std::string& discountCell, double value) {
  const std::string cell = data::TrimStr(discountCell);
  if (cell.size() < 2) return 0;
  const double n = data::NumberOrZero(cell.substr(1));
  if (cell[0] == 'a') return n;
  if (cell[0] == 'p') return RoundFloat(2, n * value / 100);
  return 0;
}

LineAmounts ComputeLineAmounts(const std::string& quantityText, const std::string& priceText,
                               const std::string& discountCell) {
  LineAmounts a;
  const double rate = DocumentVatRate(a.VatRateText);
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
  a.Net = a.Gross - a.Vat;
  if (a.Discount != 0) a.DiscountSpec = data::TrimStr(discountCell);
  return a;
}

double SoldPriceOfUnitPrice(double unitPrice, double rate) {
  const double stored = RoundFloat(4, unitPrice);
  return data::VatIncluded == 1 ? RoundFloat(4, stored * ((100 + rate) / 100)) : stored;
}

}  // namespace orvel::data
