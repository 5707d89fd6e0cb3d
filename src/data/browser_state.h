// What the browser shows, as far as the data layer needs to know it: the
// browser itself lives in an upper layer and keeps the name up to date; its
// current row and whether it shows an in-memory table come through the hooks
// BrowserCurrentRowHook and BrowserOnVDiskHook (data/hooks.h).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

// The name of the table shown in the browser, as the table functions take it
// (stock::kFile, "REPORTS\R18_1.TLK"), at most 255 characters; empty when the
// browser shows nothing.
extern std::string BrowserTableName;

// The operator whose rows the register reports take: the code as 4 digits
// ("0007"), empty for every operator. The log-in on the sale screen sets the
// operator's own.
extern std::string ReportOperatorFilter;

// BrowserCurrentRowHook() (needed: error 26 and 0 when it is empty).
int32_t BrowserCurrentRow();

}  // namespace orvel::data
