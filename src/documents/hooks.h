// The documents layer's calls to the administration above it, each a
// std::function that admin::InstallAdminHooks installs (the A4 documents,
// which the program does not make yet, will install theirs). Each says what
// an empty one means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::documents {

// ---- The receipt sequence (documents/receipt_sequence.h) ----

// Asks the reason of a storno receipt (the storno's reason dialog, "Причина за
// сторно"): reason and comment typed; false when it was left with Esc.
// Installed by the storno of earlier receipts; while it is empty a storno
// receipt cannot be printed (it is refused with kStornoSourceRefusal).
extern std::function<bool(std::string& reason, std::string& comment)> StornoReasonHook;

// ---- The report viewer (documents/report_viewer.h) ----

// Run by the button of the invoice report with the first word of the chosen
// line (set by the re-creation of invoices).
extern std::function<void(const std::string& word)> ReportRowCallback;
// Builds the register report of a code (1, 2, 4, 5, 11, 21, 601: the
// report table into ReportTableName and its text "REPORT_.TXT"), installed by
// the reports. Empty, or for another code: nothing is built and nothing shown.
extern std::function<void(int32_t code)> BuildReportHook;

// ---- The save dialog (documents/save_dialog.h) ----

// Makes the A4 document of the sale (an HTML invoice or receipt) and opens it:
// the A4 files made ready, the document's data filled (its number from the
// invoice or receipt counter + 1, DocumentNumberText as the sale number, the
// stamp "Оригинал" when original, the order's parameters) and the document
// built. referenceDate := the document's reference date (today's date,
// CurrentDocument.CloseDate, when none was given). True when the document was
// made. Installed by the A4 documents; while it is empty the A4 buttons of
// the dialog beep and change nothing.
extern std::function<bool(bool receipt, bool original, std::string& referenceDate)> ProduceA4DocumentHook;

}  // namespace orvel::documents
