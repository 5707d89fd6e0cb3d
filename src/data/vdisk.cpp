#include "data/vdisk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/register_day_index.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_status.h"
#include "data/table_writes.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"

namespace orvel::data {

std::unique_ptr<VTableStack> VDiskDirectory;
std::unique_ptr<VTableStack> VDiskOpenChain;
VTableObj* CurrentVTable = nullptr;

void ensure_store() {
  if (!VDiskDirectory || !VDiskOpenChain) VDiskInit();
}

// The definition entry of the table registry for the name, or nullptr.
TableDefRec* table_definition(const std::string& name) {
  if (!TableRegistry) return nullptr;
  const int32_t index = FindDef(*TableRegistry, name);
  return index > 0 ? &TableRegistry->Entries[index] : nullptr;
}

// A table name that stays inside the folder it is written under.
bool is_safe_relative_name(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == ".." || (part.empty() && end < name.size())) return false;
    start = end + 1;
  }
  return true;
}

namespace {

void free_stack(std::unique_ptr<VTableStack>& s) {
  if (!s) return;
  s->FreeItems();
  s->Done();
  s.reset();
}

enum class MatchMode { kExact, kPrefix, kPrefix2 };

bool find_row(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
              std::string& text, MatchMode mode) {
  row = 0;
  text.clear();
  VTableObj* t = CurrentVTable;
  if (!t || ErrorPending()) return false;
  const std::string wanted = UpperCaseStr(value);
  std::string cell;
  for (int32_t r = 1; r <= t->LastRecord && !ErrorPending(); ++r) {
    t->GetCell(r, keyCol, cell);
    if (ErrorPending()) break;
    const std::string key = UpperCaseStr(cell);
    bool match = false;
    switch (mode) {
      case MatchMode::kExact: match = key == wanted; break;
      case MatchMode::kPrefix: match = key.compare(0, wanted.size(), wanted) == 0 && key.size() >= wanted.size(); break;
      case MatchMode::kPrefix2: match = wanted.size() >= key.size() && wanted.compare(0, key.size(), key) == 0; break;
    }
    if (match) {
      t->ExtractCell(t->Buffer, resultCol, text);
      if (ErrorPending()) {
        text.clear();
        return false;
      }
      row = r;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- Directory and working copies ----

void VDiskInit() {
  VDiskDone();
  VDiskDirectory = std::make_unique<VTableStack>();
  VDiskDirectory->Init(kVDiskCapacity, sizeof(VTableObj*));
  VDiskOpenChain = std::make_unique<VTableStack>();
  VDiskOpenChain->Init(kVDiskCapacity, sizeof(VTableObj*));
}

void VDiskDone() {
  free_stack(VDiskOpenChain);
  free_stack(VDiskDirectory);
  CurrentVTable = nullptr;
  // The tables whose copies were written are gone: the next directory's
  // copies are all written at its first flush.
  ForgetControlCopies();
}

int32_t VDiskTableCount() { return VDiskDirectory ? VDiskDirectory->Count() : 0; }

VTableObj* VDiskTableAt(int32_t index) {
  if (!VDiskDirectory || index < 0 || index > VDiskDirectory->Top) return nullptr;
  return VDiskDirectory->At(index);
}

int32_t VDiskOpenCount() { return VDiskOpenChain ? VDiskOpenChain->Count() : 0; }

void VDiskFind(const std::string& name, VTableObj*& table, int32_t& index) {
  table = nullptr;
  index = -1;
  if (!VDiskDirectory) return;
  for (int32_t i = VDiskDirectory->Top; i >= 0; --i) {
    VTableObj* t = VDiskDirectory->At(i);
    if (t->Name == name) {
      table = t;
      index = i;
      return;
    }
  }
}

bool VDiskContains(const std::string& name) {
  VTableObj* t = nullptr;
  int32_t index = -1;
  VDiskFind(name, t, index);
  return t != nullptr;
}

bool MaskMatch(const std::string& name, const std::string& mask) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i >= mask.size() || mask[i] == '?') continue;
    if (UpCaseCp1251(name[i]) != UpCaseCp1251(mask[i])) return false;
  }
  return true;
}

bool VDiskFindByMask(const std::string& mask, const std::string& exclude, VTableObj*& table,
                     int32_t& number) {
  table = nullptr;
  number = -1;
  if (!VDiskDirectory) return false;
  for (int32_t i = VDiskDirectory->Top; i >= 0; --i) {
    VTableObj* t = VDiskDirectory->At(i);
    if (!exclude.empty() && t->Name.find(exclude) != std::string::npos) continue;
    if (!MaskMatch(t->Name, mask)) continue;
    table = t;
    int code = 0;
    int32_t n = 0;
    StrToIntTrim(CopyStr(t->Name, 2, 3), n, code);
    number = code == 0 ? n : 0;
    return true;
  }
  return false;
}

bool VDiskLoadTable(const std::string& name) {
  if (ErrorPending()) return false;
  ensure_store();
  // The load names the table with its .TLK name; an entry of that name is the
  // one to replace, so loading one table again never adds a second entry.
  VTableObj* existing = nullptr;
  int32_t index = -1;
  VDiskFind(DataFileName(name), existing, index);
  if (!existing && VDiskDirectory->Full) return false;
  auto table = std::make_unique<VTableObj>();
  if (!table->Load(name)) return false;
  if (TableDefRec* def = table_definition(table->Name)) def->OnVDisk = true;
  if (existing) {
    VDiskDirectory->Replace(index, std::move(table));
  } else {
    VDiskDirectory->PushOwned(std::move(table));
  }
  return !ErrorPending();
}

bool VDiskOpenTable(const std::string& name) {
  if (ErrorPending()) return false;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(name, table, index);
  if (!table) {
    if (!VDiskLoadTable(name)) return false;
    VDiskFind(name, table, index);
    if (!table) return false;
  }
  if (VDiskOpenChain->Full) {
    FatalError(kErrStackOver, name);
    return false;
  }
  auto copy = std::make_unique<VTableObj>();
  copy->CloneFrom(*table);
  VTableObj* current = copy.get();
  if (!VDiskOpenChain->PushOwned(std::move(copy))) return false;
  CurrentVTable = current;
  return true;
}

void VDiskPopCurrent() {
  if (ErrorPending()) return;
  ensure_store();
  if (VDiskOpenChain->Empty) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  std::unique_ptr<VTableObj> top = VDiskOpenChain->PopOwned();
  if (!top) return;
  VTableObj* entry = nullptr;
  int32_t index = -1;
  VDiskFind(top->Name, entry, index);
  // The working copy itself becomes the entry: the same content as a copy.
  // Without an entry its changes are dropped with it.
  if (entry) VDiskDirectory->Replace(index, std::move(top));
  CurrentVTable = VDiskOpenChain->Empty ? nullptr : VDiskOpenChain->At(VDiskOpenChain->Top);
}

void VDiskCloseTable(const std::string& name) {
  if (ErrorPending()) return;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(name, table, index);
  if (!table) return;
  if (TableDefRec* def = table_definition(name)) def->OnVDisk = false;
  VDiskDirectory->FreeAt(index);
}

bool VDiskCopyTable(const std::string& source, const std::string& target) {
  if (ErrorPending()) return false;
  ensure_store();
  VTableObj* table = nullptr;
  int32_t index = -1;
  VDiskFind(source, table, index);
  if (!table) return false;
  if (VDiskDirectory->Full) {
    FatalError(kErrStackOver, target);
    return false;
  }
  auto copy = std::make_unique<VTableObj>();
  copy->CloneFrom(*table);
  copy->Name = CutStr(target);
  return VDiskDirectory->PushOwned(std::move(copy));
}

void VDiskCreateTable(const std::string& name, const WidthList& widths) {
  if (ErrorPending()) return;
  ensure_store();
  const std::string data_name = DataFileName(name);
  VFMObj format;
  int32_t offset = 0;
  for (std::size_t k = 0; k < widths.size() && widths[k] != 0; ++k) {
    const int32_t w = widths[k];
    if (offset + w > kMaxBuiltRecordLength || format.ColumnCount >= kMaxColumns) {
      FatalError(kErrTooWideTable, data_name);
      return;
    }
    ++format.ColumnCount;
    format.Columns[format.ColumnCount] = {static_cast<uint16_t>(w), static_cast<uint16_t>(offset)};
    offset += w;
  }
  if (format.ColumnCount == 0) {
    FatalError(kErrBadFormat, data_name);
    return;
  }
  format.RecordLength = offset;
  format.Flags = 0;

  VTableObj* existing = nullptr;
  int32_t index = -1;
  VDiskFind(data_name, existing, index);
  if (!existing && VDiskDirectory->Full) {
    FatalError(kErrStackOver, data_name);
    return;
  }
  auto table = std::make_unique<VTableObj>();
  table->Name = data_name;
  table->Format = format;
  table->File.Name = data_name;
  table->File.Data.assign(static_cast<std::size_t>(2 * offset), ' ');
  table->File.Size = 2 * offset;
  table->File.SetRecordSize(offset);
  table->Open = 1;
  table->LastRecord = 1;
  table->FillBuffer(' ');
  // A table created anew replaces the one of that name, so creating a scratch
  // table again and again never fills the directory.
  if (existing) {
    VDiskDirectory->Replace(index, std::move(table));
  } else {
    VDiskDirectory->PushOwned(std::move(table));
  }
}

void VDiskCreateTableFromWidthStr(const std::string& name, const std::string& text) {
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(text, widths, flags);
  VDiskCreateTable(name, widths);
}

// ---- Lookups ----

bool VDiskFindRowExact(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                       std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kExact);
}

bool VDiskFindRowPrefix(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                        std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kPrefix);
}

bool VDiskFindRowPrefix2(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                         std::string& text) {
  return find_row(value, keyCol, resultCol, row, text, MatchMode::kPrefix2);
}

bool VDiskLookup(const std::string& value, const std::string& table, int32_t keyCol,
                 int32_t resultCol, int32_t& row, std::string& text) {
  row = 0;
  text.clear();
  if (!VDiskOpenTable(table)) return false;
  const bool found = VDiskFindRowExact(value, keyCol, resultCol, row, text);
  VDiskPopCurrent();
  return found && !ErrorPending();
}

bool VDiskGetCell(const std::string& table, int32_t row, int32_t col, std::string& text) {
  text.clear();
  if (!VDiskOpenTable(table)) return false;
  CurrentVTable->GetCell(row, col, text);
  VDiskPopCurrent();
  return !ErrorPending();
}

bool VDiskSetCell(const std::string& table, int32_t row, int32_t col, const std::string& text) {
  if (!VDiskOpenTable(table)) return false;
  const bool ok = CurrentVTable->SetCell(row, col, text);
  VDiskPopCurrent();
  return ok && !ErrorPending();
}

// ---- Files ----

std::string format_text(const VTableObj& table) {
  std::string text;
  for (int32_t c = 1; c <= table.column_count() && c <= kMaxColumns; ++c) {
    text += IntToShortStr(table.Format.Columns[c].Width);
    if (c == 1 && table.Format.Flags > 1) text += " ^" + IntToShortStr(table.Format.Flags & 65534);
    text += "\r\n";
  }
  return text;
}

std::string_view stored_records(const VTableObj& table) {
  const int64_t bytes = std::min<int64_t>(
      static_cast<int64_t>(table.LastRecord + 1) * std::max(0, table.record_length()), table.File.Size);
  return std::string_view(table.File.Data)
      .substr(0, static_cast<std::size_t>(std::clamp<int64_t>(bytes, 0, static_cast<int64_t>(table.File.Data.size()))));
}

namespace {

// Which format file a flush writes: the one the table's definition asks for
// (none for an internal format), always, or none (it holds what it would get).
enum class FormatWrite { kAsDefined, kAlways, kNone };

// One file a flush writes, and what is noted once it is written.
struct FlushFile {
  explicit FlushFile(WholeFile f, bool data = false) : file(std::move(f)), table_data(data) {}
  WholeFile file;
  bool table_data = false;            // a table's data file
  const VTableObj* copy_of = nullptr;  // the last file of this table's control copy
  std::string copy;
};

// The files of table flushed as fileName, added to files: its format file
// (when written) before its data file.
void add_table_files(const VTableObj& table, const std::string& fileName, FormatWrite format,
                     platform::Privacy privacy, std::vector<FlushFile>& files) {
  const std::string data_name = DataFileName(fileName);
  TableDefRec def;
  const bool has_def = DefinitionForTable(data_name, def);
  const int32_t attr = has_def && def.Protected ? ProtectedAttributes : NormalAttributes;
  if (TableFilePrivacy(table.Name) == platform::Privacy::kOwnerOnly) privacy = platform::Privacy::kOwnerOnly;
  if (format == FormatWrite::kAlways || (format == FormatWrite::kAsDefined && !(has_def && def.InternalFormat)))
    files.emplace_back(
        WholeFile{FormatFileName(data_name), format_text(table), platform::Durability::kDurable, privacy, attr});
  files.emplace_back(
      WholeFile{data_name, std::string(stored_records(table)), platform::Durability::kDurable, privacy, attr}, true);
}

// Hands a file to the set; false when the set refuses it.
bool add_to_set(platform::AtomicFileSet& set, FlushFile& f) {
  if (f.table_data) {
    DropRecordRunIndex(f.file.name);
    NoteTableRewritten(f.file.name);
  }
  return set.add(f.file.name, std::move(f.file.bytes), f.file.durability, f.file.privacy);
}

// Writes the files, each replaced whole (so a crash leaves the old or the new
// one, never a file cut short), with their waits for the disk overlapping; a
// file that fails stops the ones after it in its folder (a table's data file
// is never written after its format file failed). The first added of them
// are in the set already (which may have begun writing them). The first
// failure is error 13 with its name. True when all were written.
bool write_files(std::vector<FlushFile>& files, platform::AtomicFileSet& set, std::size_t added = 0) {
  for (std::size_t i = added; i < files.size() && !ErrorPending(); ++i)
    if (!add_to_set(set, files[i])) break;
  set.commit();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!set.replaced(i)) continue;
    platform::set_file_attributes(files[i].file.name, files[i].file.attributes);
    if (files[i].copy_of) NoteControlCopyWritten(*files[i].copy_of, files[i].copy);
  }
  if (set.failed() < 0) return !ErrorPending();
  if (!ErrorPending()) FatalError(kErrWriteFile, files[static_cast<std::size_t>(set.failed())].file.name);
  return false;
}

bool write_files(std::vector<FlushFile>& files) {
  if (ErrorPending()) return false;
  platform::AtomicFileSet set;
  return write_files(files, set);
}

}  // namespace

bool VDiskFlushTable(const VTableObj& table, const std::string& fileName, bool forceFormat,
                     platform::Privacy privacy) {
  if (ErrorPending()) return false;
  std::vector<FlushFile> files;
  add_table_files(table, fileName, forceFormat ? FormatWrite::kAlways : FormatWrite::kAsDefined, privacy, files);
  return write_files(files);
}

void WriteWithControlCopies(const WholeFile* lead, const std::string* folder,
                            std::vector<std::string>* to_make_plain) {
  if (ErrorPending() || !VDiskDirectory) return;
  std::vector<FlushFile> files;
  platform::AtomicFileSet set;
  std::string base = folder ? *folder : std::string();
  while (!base.empty() && base.back() == '\\') base.pop_back();
  const bool copies = !base.empty() && platform::dir_exists(base);
  if (lead) {
    files.emplace_back(*lead);
    // The lead file begins its way to the disk while the copies are looked over.
    if (add_to_set(set, files.back()) && copies) set.start();
  }
  if (copies) {
    const int32_t top = VDiskDirectory->Top;
    for (int32_t i = 0; i <= top; ++i) {
      const VTableObj& t = *VDiskDirectory->At(i);
      if (!is_safe_relative_name(t.Name)) continue;
      // Of several entries of one name the topmost is the one a copy holds
      // at the end.
      bool shadowed = false;
      for (int32_t j = i + 1; j <= top && !shadowed; ++j) shadowed = VDiskDirectory->At(j)->Name == t.Name;
      if (shadowed) continue;
      // Folders the name holds ("REPORTS\TEMP_UF.TLK") are made under base first.
      std::string path = base;
      std::size_t start = 0;
      for (std::size_t sep = t.Name.find_first_of("\\/"); sep != std::string::npos;
           sep = t.Name.find_first_of("\\/", start)) {
        path += '\\';
        path += t.Name.substr(start, sep - start);
        platform::make_dir(path);
        start = sep + 1;
      }
      // A copy is written again only when its table has changed since it was
      // last written (or the copy was touched since).
      const std::string copy = base + "\\" + t.Name;
      const ControlCopyNeed need = ControlCopyNeeds(t, copy);
      if (need == ControlCopyNeed::kMakePlain && to_make_plain) to_make_plain->push_back(copy);
      if (need == ControlCopyNeed::kNothing || need == ControlCopyNeed::kMakePlain) continue;
      add_table_files(t, copy, need == ControlCopyNeed::kRecords ? FormatWrite::kNone : FormatWrite::kAlways,
                      platform::Privacy::kShared, files);
      files.back().copy_of = &t;
      files.back().copy = copy;
      if ((t.Format.Flags & kFlagScrambled) != 0 && to_make_plain) to_make_plain->push_back(copy);
    }
  }
  if (!files.empty()) write_files(files, set, lead ? 1 : 0);
}

void VDiskFlushAll(const std::string& folder) { WriteWithControlCopies(nullptr, &folder, nullptr); }

void VDiskExportText(const VTableObj& table, const std::string& fileName, char separator) {
  if (ErrorPending()) return;
  const std::string context = table.Name + " - " + fileName;
  platform::TextFileWriter w;
  if (!w.create(fileName)) {
    FatalError(kErrWriteFile, context);
    return;
  }
  bool ok = true;
  std::string cell;
  for (int32_t row = 1; row <= table.LastRecord && ok && !ErrorPending(); ++row) {
    const std::string rec = plain_record(table, row);
    std::string line;
    for (int32_t c = 1; c <= table.column_count() && !ErrorPending(); ++c) {
      if (c > 1) line += separator;
      table.ExtractCell(rec, c, cell);
      line += cell;
    }
    // Each line with its line end fits 255 characters; the text gives way, so
    // a long row never loses the line end that separates it from the next.
    if (row < table.LastRecord) {
      line = CutStr(std::move(line), kShortStringMax - 2) + "\r\n";
    } else {
      line = CutStr(std::move(line));
    }
    ok = w.write(line);
  }
  const bool closed = w.close();
  platform::set_file_attributes(fileName, NormalAttributes);
  if (!ErrorPending() && (!ok || !closed)) FatalError(kErrWriteFile, context);
}

}  // namespace orvel::data
