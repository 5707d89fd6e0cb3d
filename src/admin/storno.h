// The storno receipt against an earlier receipt and the credit note against an
// earlier invoice, as the cashier starts them: the list of earlier documents
// in the main window's DBox, the checks of the chosen row, and the earlier
// document loaded as the open document of type "6", its lines, payments and
// header copied from the registers into the operator's working tables and
// rebuilt by the session's recovery. Finishing it is the ordinary finishing.
#pragma once

#include <cstdint>
#include <string>

#include "data/registers.h"

namespace orvel::admin {

// The receipts of the last days ("Сторно", Enter on an empty document): the
// list shown in DBox (InputState 6), the receipts list the current table while
// it is shown. Nothing while DBox is shown.
void StartStornoFromReceipt();

// The invoices of the twelve months to today, or of the date (CREDITNOTE with
// an empty document, the automation): the list shown in DBox (InputState 33).
// Nothing while DBox or the stock list is shown; a date that is no calendar
// date is refused with a message.
void StartCreditNote(const std::string& date);

// The list row (records from 1; mode 1 the receipts, 2 the invoices) checked:
// a receipt already reversed, invoiced by another document, an invoice already
// credited, a receipt-invoice, a credit note or storno document, or a row that
// is no document (no date) is refused with one message box ("Този документ -
// <sale> не може да бъде върнат/сторниран <why>"). Either way the list's table
// files are deleted. An accepted row's sale is loaded from its month's
// registers as the open document of type "6" (cash, unless the client pays on
// credit), with the source's numbers for the finishing.
void StartStornoFromList(int32_t row, int32_t mode);

// The reason of a storno receipt asked in the storno's reason dialog
// ("Причина за сторно"): reason and comment typed; false when it was left with
// Esc.
bool AskStornoReason(std::string& reason, std::string& comment);

// Records first .. last of a register file into the operator's working table
// of kind, each at its row + offset, as raw bytes; with mark the last column
// ends in "*" (the recovery takes such a header for a storno).
void CopyRegisterRowsToWorkTable(const std::string& registerFile, int32_t first, int32_t last,
                                 data::RegisterKind kind, int32_t offset, bool mark);

// The rows of the УНП in the month's register of kind (2 payments, 3 items):
// its first row and the run after it, into the working table as rows 1, 2, ...,
// marked. A missing file, or no row of the УНП, copies nothing.
void CopyReceiptRunToWorkTable(data::RegisterKind kind, const std::string& period, const std::string& unp);

}  // namespace orvel::admin
