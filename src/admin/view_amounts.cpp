/*
 * Decides how a register cell is painted: the view selects a list of amount columns, and a cell in
 * one of them is parsed, rounded and printed with two decimals. A cell that fails a test on the
 * way is returned untouched, its blanks included. Nothing is kept between calls.
 */
#include "admin/view_amounts.h"

#include <algorithm>
#include <cstdlib>

#include "data/schema.h"
#include "data/strings.h"

namespace orvel::admin {

std::vector<int32_t> ViewAmountColumns(int32_t view) {
  namespace lines = data::line_register;
  namespace sales = data::sales_register;
  namespace payments = data::payments_register;
  switch (view) {
    case sales::kKind: return {sales::kNet, sales::kDiscount, sales::kVat, sales::kDue};
    case payments::kKind: return {payments::kDue, payments::kPaidNet, payments::kVat};
    case data::items_register::kKind:
    case data::storno_register::kKind:
    case data::annulled_register::kKind: return {lines::kUnitPrice, lines::kVat, lines::kValue};
    case data::service_register::kKind: return {data::service_register::kAmount};
    case data::cash_register::kKind: return {data::cash_register::kCash};
    case data::orders_register::kKind: return {data::orders_register::kPrice};
    case data::invoice_register::kKind: return {data::invoice_register::kAmount};
    default: return {};
  }
}

std::string ViewCellText(int32_t view, int32_t column, const std::string& cell) {
  const std::vector<int32_t> columns = ViewAmountColumns(view);
  if (std::find(columns.begin(), columns.end(), column) == columns.end()) return cell;
  const std::string text = data::TrimStr(cell);
  // An empty text would pass the end test below, since strtod stops at once at its end, and would
  // show as 0.00.
  if (text.empty()) return cell;
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  // The number must reach the end of the trimmed text: "2.1x" stops at the x and stays as stored.
  if (end != text.c_str() + text.size()) return cell;
  // Rounded half up, as the program rounds money.
  return data::FloatToDecimalsStr(data::RoundFloat(2, x), 2);
}

}  // namespace orvel::admin
