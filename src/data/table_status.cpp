#include "data/table_status.h"

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/table_writes.h"
#include "data/register_day_index.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/process.h"

namespace orvel::data {

std::string TableInfoLine;

namespace {

// The flags of a definition, as SetDefFlag addresses them.
constexpr int kDefScrambled = 1;
constexpr int kDefInternal = 2;
constexpr int kDefProtected = 3;

const char* bit(int32_t flags, int32_t flag) { return (flags & flag) != 0 ? "1" : "0"; }

// The stored flags of a layout, without the open bit.
int32_t StoredFlags(int32_t flags) { return flags & ~kFlagOpen; }

// The widths text of a layout with its stored flags, as definitions hold it.
std::string WidthsText(const FMTObj& fmt) {
  std::string text;
  BuildWidthsText(text, fmt.ColumnCount, fmt.Columns, StoredFlags(fmt.Flags));
  return text;
}

// Sets flag k of the table's definition (and its widths text when given). A
// register file's definition is its family's. Nothing without a definition.
void SetDefinition(const std::string& data_name, const std::string& widths, bool on, int k) {
  GeneralFileArray* registry =
      IsRegisterName(data_name) ? RegisterRegistry.get() : TableRegistry.get();
  if (!registry) return;
  TableDefRec def;
  GetDefByName(*registry, data_name, def);
  SetDefFlag(*registry, data_name, def.Type, widths, on ? 1 : 0, k);
}

// The stored flags of a V-disk table as the V-disk holds it; loaded there when
// it is not yet (and then taken from its format as the disk table object
// would, should it have no columns to load).
int32_t VDiskFlags(const std::string& name) {
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(name, table, index);
  if (table) return StoredFlags(table->Format.Flags);
  if (!VDiskOpenTable(name)) return GetTableFlags(name);
  const int32_t flags = StoredFlags(CurrentVTable->Format.Flags);
  VDiskPopCurrent();
  return flags;
}

// The owner file of the copy XTEMP while this process works on it.
std::string ConversionOwnerFile() {
  return kConversionOwnerPrefix + std::to_string(platform::current_process_id());
}

// Puts the converted copy back over the table's files, each replaced whole: the
// data file, then the format file when the copy has one. Errors: 4 when the copy
// cannot be read (its name), 13 when a file cannot be replaced (its name).
void ReplaceFromCopy(const std::string& data_name) {
  const std::pair<std::string, std::string> files[] = {
      {DataFileName(kConversionCopyName), DataFileName(data_name)},
      {FormatFileName(kConversionCopyName), FormatFileName(data_name)}};
  for (const auto& [from, to] : files) {
    if (ErrorPending() || !platform::file_exists(from)) continue;
    std::string bytes;
    if (!platform::read_whole_file(from, bytes)) {
      FatalError(kErrFileRead, from);
      return;
    }
    DropRecordRunIndex(to);
    NoteTableRewritten(to);
    if (!platform::write_file_atomic(to, bytes, platform::Durability::kDurable, TableFilePrivacy(data_name))) {
      FatalError(kErrWriteFile, to);
      return;
    }
  }
}

// Converts the table's rows in the copy and puts the copy back over the table
// (nothing when the table already has the wanted state).
void ConvertCopy(const std::string& data_name, const FMTObj& layout, bool internal, bool on) {
  const std::string copy_format = FormatFileName(kConversionCopyName);
  // The copy of a table that holds entry-key hashes is made owner-only before
  // its rows go in: they are copied into the file as it stands, keeping its mode.
  if (TableFilePrivacy(data_name) == platform::Privacy::kOwnerOnly) {
    const std::string copy_data = DataFileName(kConversionCopyName);
    platform::TextFileWriter empty;
    if (!empty.create(copy_data, platform::Privacy::kOwnerOnly) || !empty.close()) {
      FatalError(kErrWriteFile, copy_data);
      return;
    }
  }
  if (!CopyTableFiles(data_name, kConversionCopyName)) return;
  FMTObj copy_layout = layout;
  copy_layout.Flags = StoredFlags(layout.Flags) & ~kFlagInternalFormat;
  if (!copy_layout.WriteFormatFile(copy_format)) return;

  BaseFObj copy;
  if (!copy.Open(kConversionCopyName)) return;
  if (internal) {
    copy.SetInternalFormat(DefaultInternal != 0);
    if (DefaultInternal != 0) DeleteFileForce(copy_format);
  }
  if (copy.IsScrambled() == on) {
    copy.Close();
    return;
  }
  for (int32_t row = 1; row <= copy.LastRecord && !ErrorPending(); ++row) {
    copy.SetScrambled(!on);
    if (!copy.ReadRecord(row)) break;
    copy.SetScrambled(on);
    copy.WriteRecord(row);
  }
  copy.SetScrambled(on);
  if (!copy.IsInternalFormat()) copy.Format->WriteFormatFile(copy_format);
  SetDefinition(data_name, WidthsText(*copy.Format), on, kDefScrambled);
  copy.Close();
  if (ErrorPending()) return;
  ReplaceFromCopy(data_name);
}

// The scrambling switch. The rows are converted in the copy XTEMP, which is
// read through a format file of its own written from the table's layout and
// flags as every reader of the table sees them (XTEMP has no definition), so
// the copy is never taken for plain while it is scrambled, or the reverse. A
// table that already has the wanted state is left exactly as it is.
void ConvertScrambling(const std::string& name, bool on) {
  if (ErrorPending()) return;
  const std::string data_name = DataFileName(name);
  FMTObj layout;
  if (!LoadFormatObj(layout, data_name)) return;
  // A table already stored as wanted is left as it is (the copy below would
  // find it so and put nothing back).
  if (((layout.Flags & kFlagScrambled) != 0) == on) return;
  const bool internal = (layout.Flags & kFlagInternalFormat) != 0;
  // The owner file comes first and goes last, so a copy left by a run that
  // ended midway is known for one nobody works on.
  const std::string owner = ConversionOwnerFile();
  platform::TextFileWriter mark;
  if (!mark.create(owner) || !mark.close()) {
    FatalError(kErrWriteFile, owner);
    return;
  }
  ConvertCopy(data_name, layout, internal, on);
  if (ErrorPending()) return;
  DeleteTableFiles(kConversionCopyName);
  DeleteFileForce(owner);
}

void ConvertProtection(const std::string& name, bool on) {
  if (ErrorPending()) return;
  const std::string data_name = DataFileName(name);
  BaseFObj table;
  if (!table.Open(data_name)) return;
  std::string widths;
  if (table.IsProtected() != on) {
    table.SetProtected(on);
    if (!table.IsInternalFormat()) table.Format->WriteFormatFile(FormatFileName(data_name));
    widths = WidthsText(*table.Format);
  }
  table.Close();  // gives the files the protected or the normal set
  if (ErrorPending()) return;
  SetDefinition(data_name, widths, on, kDefProtected);
}

}  // namespace

void TableInfoText(const BaseFObj* diskTable, const VTableObj* vdiskTable) {
  TableInfoLine.clear();
  int32_t flags = 0;
  std::string name;
  if (diskTable && diskTable->Format) {
    flags = diskTable->Format->Flags;
    name = diskTable->TableName;
  } else if (vdiskTable) {
    flags = vdiskTable->Format.Flags;
    name = vdiskTable->Name;
  } else {
    return;
  }
  TableDefRec def;
  const bool on_vdisk = DefinitionForTable(name, def) && def.OnVDisk;
  std::string line = bit(flags, kFlagScrambled);
  line += bit(flags, kFlagProtected);
  line += bit(flags, kFlagInternalFormat);
  line += on_vdisk ? "1" : "0";
  if (line != "0000") TableInfoLine = line;
}

void WriteTableStatus(const std::string& fileName) {
  if (ErrorPending() || !DefinitionRegistriesExist()) return;
  TableDefRec status;
  GetDefByName(*TableRegistry, table_status::kFile, status);
  const std::string folder = ExtractFileDirStr(DataFileName(fileName));
  if (!folder.empty()) platform::make_dir(folder);
  if (!CreateTableWithTitles(fileName, status.Widths, status.Titles)) return;
  BaseFObj out;
  if (!out.Open(fileName)) return;

  int32_t position = 0;
  auto add_row = [&](const TableDefRec& def) {
    ++position;
    out.FillBuffer(' ');
    out.PutCell(table_status::kPosition, IntToShortStr(position));
    out.PutCell(table_status::kName, def.Name);
    out.PutCell(table_status::kType, IntToShortStr(def.Type));
    if (def.Type == 0) {
      const int32_t flags = def.OnVDisk ? VDiskFlags(def.Name) : GetTableFlags(def.Name);
      if (flags & kFlagScrambled) out.PutCell(table_status::kScrambled, "1");
      if (flags & kFlagInternalFormat) out.PutCell(table_status::kInternalFormat, "1");
      if (flags & kFlagProtected) out.PutCell(table_status::kProtected, "1");
      if (def.OnVDisk) out.PutCell(table_status::kOnVDisk, "1");
    }
    out.WriteRecord(out.LastRecord + 1);
  };
  for (const GeneralFileArray* registry : {TableRegistry.get(), RegisterRegistry.get()}) {
    for (int32_t i = 1; i <= registry->Count && !ErrorPending(); ++i) {
      TableDefRec def;
      GetDefByIndex(*registry, i, def);
      add_row(def);
    }
  }
  out.Close();
}

void ApplyTableStatusEdit(const std::string& tableName, const std::string& newValue,
                          int32_t column) {
  if (ErrorPending() || column < 4 || column > 6) return;
  const std::string data_name = DataFileName(tableName);
  // A register family's storage is shared by all its files; it is not switched.
  if (IsRegisterName(data_name)) return;
  const bool on = TrimStr(newValue) == "1";

  std::string reopen;
  if (CurrentVTable) {
    reopen = CurrentVTable->Name;
    VDiskPopCurrent();
  }
  // The files of a V-disk table are brought up to its rows in memory first, so
  // the conversion neither works on an old state nor misses the files.
  VTableObj* loaded = nullptr;
  int32_t index = -1;
  VDiskFind(data_name, loaded, index);
  int32_t flags = 0;
  if (loaded) {
    flags = StoredFlags(loaded->Format.Flags);
    VDiskFlushTable(*loaded, data_name, false);
  } else {
    flags = GetTableFlags(data_name);
  }
  switch (column) {
    case 4:
      if (((flags & kFlagScrambled) != 0) != on) on ? ScrambleTableOn(data_name) : ScrambleTableOff(data_name);
      break;
    case 5:
      if (((flags & kFlagInternalFormat) != 0) != on)
        on ? InternalFormatOn(data_name) : InternalFormatOff(data_name);
      break;
    default:
      if (((flags & kFlagProtected) != 0) != on) on ? ProtectTableOn(data_name) : ProtectTableOff(data_name);
      break;
  }
  if (loaded) VDiskLoadTable(data_name);
  if (!reopen.empty()) VDiskOpenTable(reopen);
}

void ScrambleTableOn(const std::string& name) { ConvertScrambling(name, true); }
void ScrambleTableOff(const std::string& name) { ConvertScrambling(name, false); }
void ProtectTableOn(const std::string& name) { ConvertProtection(name, true); }
void ProtectTableOff(const std::string& name) { ConvertProtection(name, false); }

void InternalFormatOn(const std::string& name) {
  if (ErrorPending()) return;
  const std::string data_name = DataFileName(name);
  BaseFObj table;
  if (!table.Open(data_name)) return;
  TableDefRec def;
  if (!table.IsInternalFormat() && DefinitionForTable(data_name, def) && !def.Widths.empty()) {
    DeleteFileForce(FormatFileName(data_name));
    table.SetInternalFormat(true);
  }
  const std::string widths = WidthsText(*table.Format);
  table.Close();
  if (ErrorPending()) return;
  SetDefinition(data_name, widths, true, kDefInternal);
}

void InternalFormatOff(const std::string& name) {
  if (ErrorPending()) return;
  const std::string data_name = DataFileName(name);
  BaseFObj table;
  if (!table.Open(data_name)) return;
  if (table.IsInternalFormat()) {
    table.SetInternalFormat(false);
    table.Format->WriteFormatFile(FormatFileName(data_name));
  }
  const std::string widths = WidthsText(*table.Format);
  table.Close();
  if (ErrorPending()) return;
  SetDefinition(data_name, widths, false, kDefInternal);
}

void RemoveStaleConversionCopy() {
  bool in_use = false;
  for (const platform::DirEntry& e : platform::list_directory(".")) {
    if (e.is_dir || e.name.rfind(kConversionOwnerPrefix, 0) != 0) continue;
    const std::string digits = e.name.substr(kConversionOwnerPrefix.size());
    int32_t pid = 0;
    int bad = 0;
    StrToIntTrim(digits, pid, bad);
    if (bad != 0 || digits.empty() || pid <= 0) continue;
    if (pid == platform::current_process_id() || platform::is_process_alive(pid)) {
      in_use = true;
    } else {
      DeleteFileForce(e.name);
    }
  }
  if (!in_use) {
    DeleteFileForce(DataFileName(kConversionCopyName));
    DeleteFileForce(FormatFileName(kConversionCopyName));
  }
}

}  // namespace orvel::data
