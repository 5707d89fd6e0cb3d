// The documents layer's calls to the administration above it, each a
// std::function that admin::InstallAdminHooks installs. Each says what an
// empty one means.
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

// ---- The order import (documents/order_file.h) ----

// Makes the folder the accounting export of the order's document (the
// CSV export's folder) and deletes the previous accounting CSV files in it,
// installed by the copy and export. Empty: the export folder is left as set.
extern std::function<void(const std::string& folder)> AccountingExportFolderHook;

}  // namespace orvel::documents
