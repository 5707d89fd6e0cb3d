// A register view shows its amount cells with two decimals; quantities, codes,
// texts, other views and cells that are no number are shown as stored.
#include "admin/view_amounts.h"

#include <gtest/gtest.h>

#include "data/schema.h"

namespace orvel::admin {
namespace {

TEST(ViewAmounts, AmountCellsOfARegisterViewShowTwoDecimals) {
  namespace lines = data::line_register;
  struct Case {
    int32_t view;
    int32_t column;
    std::string cell;
    std::string shown;
  };
  for (const Case& c : {
           Case{data::storno_register::kKind, lines::kUnitPrice, "2.15833", "2.16"},
           Case{data::annulled_register::kKind, lines::kValue, "  12.5 ", "12.50"},
           Case{data::annulled_register::kKind, lines::kVat, "-0.3333", "-0.33"},
           Case{data::service_register::kKind, data::service_register::kAmount, "7", "7.00"},
           Case{data::cash_register::kKind, data::cash_register::kCash, "1234.5", "1234.50"},
           Case{data::orders_register::kKind, data::orders_register::kPrice, "1.005", "1.01"},
           Case{data::invoice_register::kKind, data::invoice_register::kAmount, "100.499", "100.50"},
           // Not an amount column, or no number: as stored.
           Case{data::storno_register::kKind, lines::kQuantity, "1.255", "1.255"},
           Case{data::storno_register::kKind, lines::kUnitPrice, "ед.цена", "ед.цена"},
           Case{data::storno_register::kKind, lines::kUnitPrice, "=======", "======="},
           Case{data::storno_register::kKind, lines::kUnitPrice, "", ""},
           Case{data::storno_register::kKind, lines::kUnitPrice, "2.1x", "2.1x"},
           // Not a register view.
           Case{0, lines::kUnitPrice, "2.15833", "2.15833"},
       }) {
    SCOPED_TRACE(std::to_string(c.view) + "/" + std::to_string(c.column) + " " + c.cell);
    EXPECT_EQ(ViewCellText(c.view, c.column, c.cell), c.shown);
  }
}

}  // namespace
}  // namespace orvel::admin
