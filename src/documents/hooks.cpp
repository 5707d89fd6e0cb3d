/*
 * Defines the hook objects, which start empty; calling an empty std::function throws, so callers
 * must test first.
 */
#include "documents/hooks.h"

namespace orvel::documents {

std::function<bool(std::string& reason, std::string& comment)> StornoReasonHook;
std::function<void(const std::string& word)> ReportRowCallback;
std::function<void(int32_t code)> BuildReportHook;
std::function<void(const std::string& folder)> AccountingExportFolderHook;

}  // namespace orvel::documents
