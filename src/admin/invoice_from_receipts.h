// The invoice over earlier receipts: the receipts of the last days listed in
// "Изберете бонове", the chosen ones loaded from the N-18 registers of their
// months (lines, payments and client, each receipt found by its УНП) as one
// document of type "7" in the basket and the working registers, and one row
// per payment row in the invoice sample UF_SAMPLE.TLK (1 invoice number, 2
// invoice date, 3 sale number, 4 УНП, 5 amount, 6 payment letter, 7 client
// code, 8 client name), which the commit files in the invoices register. The
// lines are taken as they were sold: the stock table is not touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/imported_lines.h"

namespace orvel::admin {

// One payment row of the loaded receipts.
struct ReceiptPaymentRec {
  char Code = 0;          // payment letter
  double Amount = 0;
  std::string AmountText;  // Amount with 2 decimals
};
// The payment rows of the loaded receipts, in the order read.
extern std::vector<ReceiptPaymentRec> ReceiptPaymentList;

// The most lines one invoice over receipts takes (the basket's).
inline constexpr int32_t kMaxReceiptInvoiceLines = 180;

// The command (the menu word OPENINVBOX).
void OpenInvoiceFromReceipt();

// How a receipt's rows are found in the sold items and the payments of its
// month: through each file's run index by sale (admin/sale_rows.h), or by
// reading the file from its first record, which finds the same rows.
enum class ReceiptRowSearch { kRunIndex, kScan };

// Loads the receipt of the УНП (sale number sale) of period YYMM into the
// buffer (its lines from OrderHeader.LineCount + 1 on), the invoice sample
// and the current document's client and payment; paymentRows counts the
// payment rows loaded so far (the client is taken only while it is 0). A
// receipt whose lines would take the document beyond
// kMaxReceiptInvoiceLines is refused whole, with a message.
void LoadEarlierReceipt(const std::string& period, const std::string& sale, const std::string& unp,
                        documents::ImportLineBuffer& buffer, int32_t& paymentRows,
                        ReceiptRowSearch search = ReceiptRowSearch::kRunIndex);

// The payment parts of ReceiptPaymentList: "name:amount" (2 decimals) for
// each entry in order, joined by blanks; equal kinds are not merged.
void BuildCombinedPaymentText(std::string& text);

}  // namespace orvel::admin
