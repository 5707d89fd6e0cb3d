// The record editor: the modal form that changes one cell of the browsed
// table or adds a record to it.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::admin {

// Not 0: the editor writes what it accepted; 0: it only checks (a role that
// may not edit). The browser sets it before each edit.
extern uint8_t LineEditorExternalCall;

// Set when the last edit chose a new CSV separator for the rest of the run
// (cleared at the start of every edit).
extern uint8_t SeparatorChangedFlag;

// Edits the browsed table (data::BrowserTableName) at the record and column of
// the view state: mode 1 the cell, mode 2 a new record (for the stock table, a
// column of -1 in mode 2 changes the price and barcode of record CurrentRow,
// and a new record moves CurrentRow to it). text is emptied; kind is the
// table's view kind; changed receives whether the form changed anything. True
// when the dialog ended with OK and the input was accepted.
//
// The editor reads and writes the table's disk file when it is there (the
// browser writes an in-memory table to its file before an edit), otherwise the
// table of the in-memory store of that name; the stock table is always
// STOKI.TLK. Entry keys are written as their hash (data/entry_key.h), never
// in the clear.
bool EditFileLine(std::string& text, int32_t kind, int32_t mode, int32_t& changed);

}  // namespace orvel::admin
