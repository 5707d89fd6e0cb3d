// The columns of the report tables the administrator's reports build
// (REPORT_TABLE_<code>.TLK, the payment summary and the goods summary), by
// name, in the order of the widths each table is made with
// (admin/report_tables.cpp, admin/register_extract.cpp,
// admin/goods_summary.cpp). The registers' own columns are in data/schema.h.
#pragma once

#include <cstdint>
#include <string>

#include "data/schema.h"

namespace orvel::admin {

// The file of the report table of a report code (data/schema.h).
using data::ReportTableFile;

// Report 1, the receipts: one row per sales-register row.
namespace receipts_report {
inline constexpr int32_t kSaleNumber = 1;
inline constexpr int32_t kDate = 2;
inline constexpr int32_t kTime = 3;
inline constexpr int32_t kStatusMark = kTime;  // what the storno's list writes over the time
inline constexpr int32_t kAmount = 4;
inline constexpr int32_t kPayment = 5;  // payment letters, device number, workplace
inline constexpr int32_t kInvoiceNumber = 6;
inline constexpr int32_t kClient = 7;
inline constexpr int32_t kNotation = 8;
}  // namespace receipts_report

// Reports 4 and 5, the reversed and the annulled lines.
namespace reversal_report {
inline constexpr int32_t kSaleNumber = 1;
inline constexpr int32_t kSaleDate = 2;
inline constexpr int32_t kCode = 3;
inline constexpr int32_t kName = 4;
inline constexpr int32_t kQuantity = 5;
inline constexpr int32_t kAmount = 6;
inline constexpr int32_t kReversalDate = 7;  // the storno's or the annulment's date
}  // namespace reversal_report

// Report 21, the sold positions.
namespace sold_items_report {
inline constexpr int32_t kSaleNumber = 1;
inline constexpr int32_t kCode = 2;
inline constexpr int32_t kName = 3;
inline constexpr int32_t kQuantity = 4;
inline constexpr int32_t kAmount = 5;
inline constexpr int32_t kDiscount = 6;
inline constexpr int32_t kPartNumber = 7;
}  // namespace sold_items_report

// The payment summary (report 11 and the cross-register reports' totals): one
// row per payment kind.
namespace payment_summary {
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kTotal = 3;
inline constexpr int32_t kCount = 4;
inline constexpr int32_t kServiceTotal = 5;
inline constexpr int32_t kServiceCount = 6;
}  // namespace payment_summary

// The goods summary of the sold positions: the sold lines' code, goods,
// quantity, value and unit price; a summary row sums the quantity, the value
// and the unit price and then takes the average unit price.
namespace goods_summary {
inline constexpr int32_t kCode = 1;
inline constexpr int32_t kName = 2;
inline constexpr int32_t kQuantity = 3;
inline constexpr int32_t kValue = 4;
inline constexpr int32_t kUnitPrice = 5;
}  // namespace goods_summary

}  // namespace orvel::admin
