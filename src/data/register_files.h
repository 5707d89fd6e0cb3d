// Creating and appending to the files in the registers folder REGS (period
// registers, the event log, the closures register). Both happen only while
// this process holds the registers lock (data/registers_lock.h), so two
// workplaces never create one file twice or write rows over each other: the
// rows go after the file's last record as it is at that moment, and the file
// is flushed before the lock is let go.
#pragma once

#include <string>
#include <vector>

#include "data/disk_table.h"
#include "data/registers.h"
#include "data/registers_lock.h"

namespace orvel::data {

// The register file name of kind (for example this month's R18_3), made with
// the kind's widths and titles (record 0 blank, the titles, the rule, written
// whole at once) when it is missing or empty, the folder with it. Takes the
// registers lock for that (waiting, not cancellable; nested when held). True
// when the file is there with its header afterwards and no error is pending.
bool EnsureRegisterFile(RegisterKind kind, const std::string& name);

// Under the registers lock (waiting, not cancellable; nested when held): opens
// the register name (which must exist: error 1), refuses one shorter than its
// header (error 4, nothing written), lets fill write its rows through the open
// table (after table.LastRecord, the file's end as it is now), and flushes the
// file (error 13) before closing it and letting the lock go. True when no
// error is pending afterwards.
template <class Fill>
bool AppendToRegister(const std::string& name, Fill fill);

// The lock and the open, for AppendToRegister.
class RegisterAppend {
 public:
  explicit RegisterAppend(const std::string& name);
  RegisterAppend(const RegisterAppend&) = delete;
  RegisterAppend& operator=(const RegisterAppend&) = delete;
  // The register is open with its header under the lock.
  bool ok() const { return ok_; }
  BaseFObj& table() { return table_; }
  // Flushes and closes the register; true when no error is pending.
  bool finish();

 private:
  RegistersLock lock_;  // let go after the table is closed
  BaseFObj table_;
  bool ok_ = false;
};

template <class Fill>
bool AppendToRegister(const std::string& name, Fill fill) {
  RegisterAppend append(name);
  if (!append.ok()) return false;
  fill(append.table());
  return append.finish();
}

}  // namespace orvel::data
