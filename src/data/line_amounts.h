// The amounts of a sale line: its value, discount, VAT, amount due and the unit
// price the registers keep, at the document's VAT rate. One computation serves
// the basket (its line values and Total), the working register rows and the
// receipt lines, so that they never disagree on a line.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

// The amounts of one line.
struct LineAmounts {
  double Quantity = 0;   // the quantity, rounded to 3 decimals
  double Price = 0;      // the unit price as sold, rounded to 4 decimals
  double Value = 0;      // Quantity x Price, rounded to 4 decimals: the line before its discount
  double Discount = 0;   // ParseDiscountCell on Value, rounded to 4 decimals
  double Gross = 0;      // the amount due for the line, 2 decimals
  double Vat = 0;        // its VAT, 4 decimals
  double Net = 0;        // Gross - Vat: the amount without VAT
  double UnitPrice = 0;  // the unit price the registers keep: without VAT (5 decimals)
                         // when prices include VAT, else Price
  std::string DiscountSpec;  // the discount cell as given, empty when Discount is 0
  std::string VatRateText;   // the rate used, in its shortest decimal form ("20")
};

// The rate of the tax group of a group code (data::TaxGroupLetter,
// data::TaxGroupPercent): true and rate := it when the group's rate text reads
// as a number; false and rate unchanged otherwise.
bool GroupVatRate(int32_t groupCode, double& rate);

// The VAT rate of the document's tax group: the rate text of the group letter
// of CurrentDocument.GroupCode (data::TaxGroupLetter, data::TaxGroupPercent) in
// its shortest decimal form, and its value; "0" and 0 when the group has no
// rate that reads as a number.
double DocumentVatRate(std::string& rateText);

// The discount of a line of the given value from its discount cell: "a" and an
// amount gives that amount (the whole number after the letter: "a123.45" is
// 123.45); "p" and a percentage gives percent x value / 100 rounded to 2
// decimals; any other cell, and a number that does not read, 0.
double ParseDiscountCell(const std::string& cell, double value);

// The amounts of a line from its quantity, unit price and discount cell texts
// (blanks around the numbers allowed; a text that is no number counts as 0) at
// the document's VAT rate (DocumentVatRate) and the VatIncluded setting:
//   Value := round4(round3(quantity) x round4(price)); Discount :=
//   round4(ParseDiscountCell(cell, Value)).
//   Prices with VAT (VatIncluded 1): Gross := round2(Value - Discount), what
//   the customer pays and the fiscal device charges; Vat := round4((Value -
//   Discount) x 100 / (100 + rate) x rate / 100); UnitPrice := round5(price x
//   100 / (100 + rate)).
//   Prices without VAT: Vat := round4((Value - Discount) x rate / 100); Gross :=
//   round2(Value - Discount + Vat); UnitPrice := Price.
//   Net := Gross - Vat.
// Rounding is data::RoundFloat (half up). The basket's Total is the sum of the
// lines' Gross and its DiscountTotal the sum of their Discount, the sums the
// register writers check.
LineAmounts ComputeLineAmounts(const std::string& quantityText, const std::string& priceText,
                               const std::string& discountCell);

// The same computation at the given VAT rate instead of the document's (a
// line as a register row keeps it, with its own rate).
LineAmounts ComputeLineAmountsAtRate(const std::string& quantityText, const std::string& priceText,
                                     const std::string& discountCell, double rate);

// The unit price as sold back from the one a register row keeps (UnitPrice,
// column "ед.цена") at the row's VAT rate: round4(round4(unitPrice) x (100 +
// rate) / 100) when prices include VAT (VatIncluded 1), else round4(unitPrice).
double SoldPriceOfUnitPrice(double unitPrice, double rate);

}  // namespace orvel::data
