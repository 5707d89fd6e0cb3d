// A register view shows its amount cells with two decimals; quantities, codes,
// texts, other views and cells that are no number are shown as stored.
#include "admin/view_amounts.h"

#include <gtest/gtest.h>

#include "data/schema.h"

namespace orvel::admin {
namespace {

// Every row goes through ViewCellText, so the choice of columns, the number test and the rounding
// are checked together. A register added to ViewAmountColumns needs its own rows here.
TEST(ViewAmounts, AmountCellsOfARegisterViewShowTwoDecimals) {
  namespace lines = data::line_register;
  // The rows fill this by position: view and column choose the rule, cell is the stored text and
  // shown is the text expected.
  struct Case {
    int32_t view;
    int32_t column;
    std::string cell;
    std::string shown;
  };
  namespace sales = data::sales_register;
  namespace payments = data::payments_register;
  // The quantity "1.255" and the view 0 price "2.15833" are good numbers and still stay as they
  // are, because the column or the view is not listed. The empty unit price must stay empty and
  // not become "0.00".
  for (const Case& c : {
           // The row with "1.005" guards the rounding step: the nearest double lies just below
           // 1.005, so printing it without RoundFloat would give 1.00 instead of 1.01. The row
           // with "  12.5 " shows that blanks around a number go when it is formatted.
           Case{sales::kKind, sales::kNet, "19.7667", "19.77"},
           Case{sales::kKind, sales::kDiscount, "0", "0.00"},
           Case{sales::kKind, sales::kVat, "3.9533", "3.95"},
           Case{sales::kKind, sales::kDue, "23.72", "23.72"},
           Case{payments::kKind, payments::kPaidNet, "32.1833", "32.18"},
           Case{payments::kKind, payments::kVat, "6.4367", "6.44"},
           Case{payments::kKind, payments::kDue, "38.62", "38.62"},
           Case{data::items_register::kKind, lines::kUnitPrice, "12.41667", "12.42"},
           Case{data::items_register::kKind, lines::kVat, "1.2450", "1.25"},
           Case{data::storno_register::kKind, lines::kUnitPrice, "2.15833", "2.16"},
           Case{data::annulled_register::kKind, lines::kValue, "  12.5 ", "12.50"},
           Case{data::annulled_register::kKind, lines::kVat, "-0.3333", "-0.33"},
           Case{data::service_register::kKind, data::service_register::kAmount, "7", "7.00"},
           Case{data::cash_register::kKind, data::cash_register::kCash, "1234.5", "1234.50"},
           Case{data::orders_register::kKind, data::orders_register::kPrice, "1.005", "1.01"},
           Case{data::invoice_register::kKind, data::invoice_register::kAmount, "100.499", "100.50"},
           // Not an amount column, or no number: as stored.
           Case{sales::kKind, sales::kUnp, "00000000-0001-0000001", "00000000-0001-0000001"},
           Case{sales::kKind, sales::kSaleNumber, "0000001", "0000001"},
           Case{payments::kKind, payments::kDeviceSerial, "00000001", "00000001"},
           Case{data::items_register::kKind, lines::kDiscount, "p10", "p10"},
           Case{data::storno_register::kKind, lines::kQuantity, "1.255", "1.255"},
           Case{data::storno_register::kKind, lines::kUnitPrice, "ед.цена", "ед.цена"},
           Case{data::storno_register::kKind, lines::kUnitPrice, "=======", "======="},
           Case{data::storno_register::kKind, lines::kUnitPrice, "", ""},
           Case{data::storno_register::kKind, lines::kUnitPrice, "2.1x", "2.1x"},
           // Not a register view.
           Case{0, lines::kUnitPrice, "2.15833", "2.15833"},
       }) {
    // All rows share one expectation, so the trace is what tells which view, column and cell
    // failed.
    SCOPED_TRACE(std::to_string(c.view) + "/" + std::to_string(c.column) + " " + c.cell);
    EXPECT_EQ(ViewCellText(c.view, c.column, c.cell), c.shown);
  }
}

}  // namespace
}  // namespace orvel::admin
