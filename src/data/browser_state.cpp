#include "data/browser_state.h"

namespace orvel::data {

std::string BrowserTableName;
std::function<int32_t()> BrowserCurrentRow;
std::function<bool()> BrowserOnVDisk;

int32_t browser_current_row() { return BrowserCurrentRow ? BrowserCurrentRow() : 0; }

}  // namespace orvel::data
