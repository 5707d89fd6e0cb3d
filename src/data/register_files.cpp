/*
 * Makes register files and brackets each append to one: the constructor takes the registers lock
 * and opens the table, the caller writes its rows, and finish() flushes, closes and unlocks in
 * that order.
 */
#include "data/register_files.h"

#include "data/data_dirs.h"
#include "data/errors.h"
#include "data/register_layouts.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "platform/files.h"

namespace orvel::data {

bool EnsureRegisterFile(RegisterKind kind, const std::string& name) {
  if (ErrorPending() || name.empty()) return false;
  RegistersLock lock;
  if (lock.Acquire(false) != RegistersLock::Result::kTaken) return false;
  // Tested again under the lock: another workplace may have made it meanwhile.
  if (DataFilePresent(name)) return true;
  const std::string folder = ExtractFileDirStr(name);
  if (!folder.empty()) platform::make_dir(folder);
  return CreateTableWithTitles(name, RegisterWidths(kind), RegisterTitles(kind));
}

RegisterAppend::RegisterAppend(const std::string& name) {
  if (lock_.Acquire(false) != RegistersLock::Result::kTaken) return;
  ok_ = table_.Open(name) && table_.RequireHeader();
}

bool RegisterAppend::finish() {
  if (!ok_) return false;
  // Cleared before the work, so a second finish() returns false without touching the closed table
  // or the released lock.
  ok_ = false;
  table_.Flush();
  table_.Close();
  lock_.Release();
  return !ErrorPending();
}

}  // namespace orvel::data
