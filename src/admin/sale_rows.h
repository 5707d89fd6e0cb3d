// A sale's rows in one register file of its month (the sold items, the
// payments), found by the УНП that leads them: through the file's run index by
// sale, the one the register reports use, so that a lookup reads the index
// and the sale's own records instead of the file from its first record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/disk_table.h"

namespace orvel::admin {

// The records (plain, in order) of the run of unp's rows in an open register
// file: the first record from record 0 on whose column 1, trimmed and
// upper-cased, equals unp trimmed and upper-cased (BaseFObj::FindNext exact),
// then the records after it while their column 1 does, at most range records
// in all. Found through the file's run index by sale, which is brought up to
// date with the file (and written, as the reports write it) and kept in
// memory for the next lookup while neither the file nor the index file
// changes; by ScannedSaleRun when the index cannot be had. None while an
// error is pending.
std::vector<std::string> IndexedSaleRun(data::BaseFObj& table, const std::string& unp, int32_t range);

// The same run found by reading the file from record 0 on.
std::vector<std::string> ScannedSaleRun(data::BaseFObj& table, const std::string& unp, int32_t range);

}  // namespace orvel::admin
