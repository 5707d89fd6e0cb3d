// Moving working register rows into the period registers in REGS.
//
// So far this holds the append of one working table; the commit of a whole
// document (the registers lock, the stamping of the final numbers, the
// accounting export, the counters) builds on it.
#pragma once

#include <cstdint>

#include "data/registers.h"

namespace orvel::documents {

// When the store holds the logged-in operator's working table of kind: appends
// its rows (records 1 on) whose first cell is not blank, byte for byte, after
// the last record of this period's register file of the kind (created with the
// register's widths and titles when missing; REGS made when missing), and
// flushes the register file to the storage device. flag is the commit's stamp
// flag (1 stamps the УНП into annulled rows); the rows are appended as they
// stand. Takes no registers lock. True when rows were appended or there were
// none to append, with no error pending; false when there is no such working
// table or register. A register whose record length differs from the working
// table's is fatal error 14 with its name.
bool FlushWorkRegister(data::RegisterKind kind, int32_t flag);

}  // namespace orvel::documents
