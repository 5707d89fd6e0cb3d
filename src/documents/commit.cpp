#include "documents/commit.h"

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::documents {

namespace {

// This period's register file of kind, made with its header when missing.
bool ensure_register_file(data::RegisterKind kind, const std::string& name) {
  if (data::TableExists(name)) return true;
  platform::make_dir(data::RegsDirName);
  if (!data::CreateTableFromWidthStr2(name, data::RegisterWidths(kind))) return false;
  data::BaseFObj table;
  if (!table.Open(name)) return false;
  return table.InitHeader(data::RegisterTitles(kind));
}

}  // namespace

bool FlushWorkRegister(data::RegisterKind kind, int32_t flag) {
  (void)flag;
  if (data::ErrorPending()) return false;
  const std::string work = data::OperatorWorkFile(kind, data::CurrentDocument);
  const std::string target_name = data::CurrentRegisterFileName(kind);
  if (work.empty() || target_name.empty() || !data::VDiskContains(work)) return false;
  if (!ensure_register_file(kind, target_name)) return false;

  data::BaseFObj target;
  if (!target.Open(target_name)) return false;
  if (!data::VDiskOpenTable(work)) return false;
  data::VTableObj& source = *data::CurrentVTable;
  if (source.record_length() != target.record_length()) {
    data::VDiskPopCurrent();
    data::FatalError(data::kErrBadFormat, target_name);
    return false;
  }
  for (int32_t row = 1; row <= source.LastRecord && !data::ErrorPending(); ++row) {
    std::string record, first;
    source.GetRowText(row, record);
    source.ExtractCell(record, 1, first);
    if (data::TrimStr(first).empty()) continue;
    target.WriteRecordFrom(target.LastRecord + 1, record);
  }
  data::VDiskPopCurrent();
  const bool synced = target.DataFile.File.sync();
  target.Close();
  if (!synced && !data::ErrorPending()) data::FatalError(data::kErrWriteFile, target_name);
  return !data::ErrorPending();
}

}  // namespace orvel::documents
