// The column layouts of the registers: widths and titles of every register kind,
// each as one comma-separated text. Writers and readers address the columns by
// number, so these texts must never change order.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

// The widths text of a register kind ("20,5,12" for 300); empty for a kind
// without a layout.
std::string RegisterWidths(int32_t kind);
// The titles text of a register kind, exactly as held (blanks after some commas;
// each title is trimmed when a table is made from it); empty for another kind.
std::string RegisterTitles(int32_t kind);

}  // namespace orvel::data
