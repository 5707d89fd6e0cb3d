// What the browser shows, as far as the data layer needs to know it: the
// browser itself lives in an upper layer and keeps these up to date.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::data {

// The name of the table shown in the browser, as the table functions take it
// ("STOKI.TLK", "REPORTS\R18_1.TLK"), at most 255 characters; empty when the
// browser shows nothing.
extern std::string BrowserTableName;

// The browser's current row (the record its grid's cursor is on); installed by
// the browser. Empty: no row.
extern std::function<int32_t()> BrowserCurrentRow;

// Whether the browser shows a table of the in-memory store; installed by the
// browser. Empty: a disk table.
extern std::function<bool()> BrowserOnVDisk;

// BrowserCurrentRow() when it is installed, else 0.
int32_t browser_current_row();

}  // namespace orvel::data
