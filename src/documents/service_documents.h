// The documents that are no fiscal receipt: the service (non-fiscal) receipt
// of the basket, the service cash deposit or withdrawal, and the document
// that is only saved, without any printing (an A4 invoice or receipt paid by
// bank or issued later). The service receipt is never committed; the cash
// movement and the saved-only document are.
#pragma once

#include <string>

namespace orvel::mainwindow {
class TSGrid;
}

namespace orvel::documents {

// The two printed texts of basket row: first := the name cut to 20
// characters, trimmed and padded with blanks to 20; second := quantity (3
// decimals) + " x " + unit price (2 decimals) + " лв. = " + value (2
// decimals), the unit price being value / quantity (0 for a quantity of 0).
void ServiceReceiptLine(const mainwindow::TSGrid& basket, int32_t row, std::string& first, std::string& second);

// The basket as a service receipt: "БЕЗ ПЛАЩАНЕ", its lines, the sum and,
// with a payment kind, "+НЕ СЕ ДЪЛЖИ ПЛАЩАНЕ"; the client's name and address
// when the document has a client (in an order run with ending mode 11 the
// order's header and footer and "+НЕ СЕ ДЪЛЖИ ПЛАЩАНЕ" instead of the lines).
// The document's DocNumber, CloseDate and CloseTime follow the device. True
// when the device reported no error.
bool PrintServiceReceipt(const mainwindow::TSGrid& basket);

// The service cash movement of the document's Total (above 0 a deposit,
// below 0 a withdrawal). True when the device accepted it (its reply begins
// with "P"); a reply without it shows "Неуспешно". The document's DocNumber,
// CloseDate and CloseTime follow the device.
// Like a receipt, the movement is kept in the document state: "01" with the
// number it is about to take before the device is touched (a failed write
// stops it there), "03" with the device's number once the device accepted it,
// so that a crash before the commit is committed once by the recovery, never
// moved again. A movement the device refused, or that left its last number
// where it was, removes the state; one whose outcome the device did not tell
// leaves "01" to the recovery.
bool CashInOut();

// A document saved without printing: UseDeviceUNP := 1, a new УНП for every
// type but "7" (which keeps its own), the result values for an order run,
// CloseDate and CloseTime := DocDate and DocTime. Always true.
bool PrepareSavedOnlyDocument();

}  // namespace orvel::documents
