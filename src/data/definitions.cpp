/*
 * Turns built-in text lines into two registries of storage definitions, one for tables and one for
 * register families, and answers lookups by name. CreateDefinitionRegistries drives the load: each
 * line is parsed, gets its flags and is stored, and the listed tables then go through AddName,
 * which lets a format file on disk change widths and flags. The lines must be loaded before that
 * second step, because it completes the entries it finds. Lookups share the two global registry
 * pointers, and the three default bytes are read whenever an entry is parsed or added.
 */
#include "data/definitions.h"

#include <algorithm>

#include "data/errors.h"
#include "data/hooks.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

// Both pointers are null until a load function runs. CreateDefinitionRegistries replaces the
// objects, so a reference into Entries must not be kept across that call.
std::unique_ptr<GeneralFileArray> TableRegistry;
std::unique_ptr<GeneralFileArray> RegisterRegistry;

// These are compared with 1, so any other value means off. A change affects entries parsed or
// added afterwards; entries already stored keep their flags.
uint8_t DefaultScrambled = 1;
uint8_t DefaultInternal = 1;
uint8_t DefaultProtected = 1;

namespace {

constexpr double kStrayFormatMessageSeconds = 5;

// name;type;scrambled;internal;protected;V-disk;widths;titles, one per line.
const std::string& TableDefinitionLines() {
  // In a new registry line k becomes entry k. Lines with V-disk 1 keep their widths as written.
  // The clients and stock lines have 0 there, so parsing gives them the default flags and a
  // suffix: "7,25,..." becomes "7 ^22,25,...".
  static const std::string text =
      std::string(cash_operators::kFile) + ";0;0;0;0;1;4,30,15,2,10,10,4;код,име,ключ,а.,д1,д2,роля\n"_cp +
      std::string(table_descriptions::kFile) + ";0;0;0;0;1;29,25,50,10;път     таблица,вид таблица,описание,редакция\n"_cp +
      std::string(roles::kFile) + ";0;0;0;0;1;4,15,40,2,10,11;код,роля,права,а.,дата акт.,дата деакт.\n"_cp +
      std::string(operators::kFile) + ";0;0;0;0;1;5,40,5,5,2,10,10,11,10;"
      "код,име,п.код,п.пар,а.,дата акт.,дата пп,дата деакт.,роля\n"_cp +
      std::string(payment_kinds::kFile) + ";0;0;0;0;1;12,5,10,2,10,10,10;"
      "плащане,код,макс.,а.,дата нач.,дата пп,дата деак.\n"_cp +
      std::string(trading_sites::kFile) + ";0;0;0;0;1;5,12,40,2,10,10,10;"
      "код,име на обект,описание (адрес),а,д1,д2,д3\n"_cp +
      std::string(general_settings::kFile) + ";0;0;0;0;1;40,25,10,10;променлива,съдържание,дата_нач.,дата_пп\n"_cp +
      std::string(workplaces::kFile) + ";0;0;0;0;1;5,12,20,20,2,10,10,10;"
      "код,търг.обект,ФУ номер,ФМ номер,а.,д1,д2,д3\n"_cp +
      std::string(operator_state::kFile) + ";0;0;0;0;1;5,5,5,20;код,help,font,последен лог\n"_cp +
      std::string(clients::kFile) + ";0;0;0;0;0;7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10;"
      "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3\n"_cp +
      std::string(stock::kFile) + ";0;0;0;0;0;7,43,10,28,2,12,12,12;код,наименование,цена,баркод,а.,д1,д2,д3\n"_cp +
      std::string(units::kFile) + ";0;0;0;0;1;3,5,15;МЯ,ЦЯЛА,ЕДИНИЦА\n"_cp +
      std::string(document_counters::kFile) + ";0;0;0;0;1;4,10,10,40,10,10;"
      "сиг,унп-брояч,док-брояч,ФУ сериен No,дата нач.,дата пп\n"_cp +
      std::string(stock_groups::kFile) + ";0;0;0;0;1;3,20;Гр.,Група стоки\n"_cp +
      std::string(device_settings::kFile) + ";0;0;0;0;1;40,25,10,10;променлива,съдържание,дата_нач.,дата_пп\n"_cp +
      std::string(printer_list::kFile) + ";0;0;0;0;1;4,40,25;код,вид ФУ,протокол за комуникация\n"_cp +
      std::string(events::kFile) + ";0;0;0;0;1;4,21,2,10,10,11;код,операция,а.,дата акт.,дата пп,дата деакт.\n"_cp +
      std::string(operator_settings::kFile) + ";0;0;0;0;1;40,25,10,10;"
      "разрешения за операторите,съдържание,дата_нач.,дата_пп\n"_cp +
      std::string(table_status::kFile) + ";0;0;0;0;1;5,40,5,7,7,7,7;поз.,файл,тип,шифр.,вътр.фо,RSHA,V-disk\n"_cp;
  return text;
}

const std::string& RegisterDefinitionLines() {
  // Widths and titles are empty here because SetRegisterLayout supplies them by line position.
  // Reordering or inserting a line therefore needs the same change in RegisterKindOfLine. The
  // closing underscore keeps prefixes apart: "REGS\R18_1_" does not match a name beginning
  // "REGS\R18_10_".
  static const std::string text =
      "REGS\\R18_1_;0;0;0;0;0;;\n"
      "REGS\\R18_2_;0;0;0;0;0;;\n"
      "REGS\\R18_3_;0;0;0;0;0;;\n"
      "REGS\\R18_4_;0;0;0;0;0;;\n"
      "REGS\\R18_5_;0;0;0;0;0;;\n"
      "REGS\\RN_;0;0;0;0;0;;\n"
      "REGS\\LOG_;0;0;0;0;0;;\n"
      "REGS\\TURN_;0;0;0;0;0;;\n"
      "REGS\\EXRQ_;0;0;0;0;0;;\n"
      "REGS\\RF_;0;0;0;0;0;;\n";
  return text;
}

// The register kind of built-in register line k.
int32_t RegisterKindOfLine(int k) {
  static const int32_t kKinds[] = {1, 2, 3, 4, 5, 101, 200, 300, 301, 601};
  return (k >= 1 && k <= 10) ? kKinds[k - 1] : 0;
}

// The tables completed from their format files, in the order of the built-in lines.
const char* const kCompletedTables[] = {
    cash_operators::kFile, table_descriptions::kFile, roles::kFile,        operators::kFile,
    payment_kinds::kFile,  trading_sites::kFile,      general_settings::kFile, workplaces::kFile,
    operator_state::kFile, clients::kFile,            stock::kFile,        units::kFile,
    document_counters::kFile, stock_groups::kFile,    device_settings::kFile, printer_list::kFile,
    events::kFile,         operator_settings::kFile,
};

// The integer of a field, 0 when it is none.
int32_t IntField(const std::string& s) {
  int32_t n = 0;
  int code = 0;
  StrToIntTrim(s, n, code);
  // Text that does not parse as a whole counts as 0, so a flag field of "yes" or "1x" is off.
  return code == 0 ? n : 0;
}

// Stores rec in the registry: in place of an entry of the same name, else
// appended (when there is room).
void StoreDefinition(GeneralFileArray& registry, const TableDefRec& rec) {
  int32_t index = FindDef(registry, rec.Name);
  // In prefix mode FindDef matches by beginning; only an entry of exactly this
  // name is the same definition.
  if (index > 0 && registry.Entries[index].Name != rec.Name) index = 0;
  if (index == 0) {
    // When the registry is full, a new name is dropped without an error; replacing an existing
    // entry still works.
    if (registry.Count >= kMaxDefinitions) return;
    // Incremented first because element 0 is unused: with Count 18 the new entry goes to index 19.
    index = ++registry.Count;
  }
  registry.Entries[index] = rec;
}

void LoadLines(GeneralFileArray& registry, const std::string& text, bool registers) {
  for (int k = 1;; ++k) {
    const std::string line = NthPieceOfText(text, '\n', k);
    // An empty piece marks the end of the text, so a blank line among the definitions would cut
    // off all the lines after it.
    if (line.empty()) break;
    TableDefRec rec;
    ParseTableDefLine(line, rec);
    // Register lines carry no widths, so the parser has left their flags without defaults. The
    // layout and the flags are filled in here, and the widths get no " ^n" suffix from this path.
    if (registers) {
      SetRegisterLayout(rec, k);
      rec.Scrambled = DefaultScrambled == 1;
      rec.InternalFormat = DefaultInternal == 1;
      rec.Protected = DefaultProtected == 1;
    }
    StoreDefinition(registry, rec);
  }
}

}  // namespace

bool DefinitionRegistriesExist() { return TableRegistry && RegisterRegistry; }

void ParseTableDefLine(const std::string& line, TableDefRec& rec) {
  // Clears whatever a reused record held, so a short line leaves the remaining fields empty and
  // the flags off.
  rec = TableDefRec{};
  std::string rest, field;
  SplitAt(line, rec.Name, rest, ';');
  SplitAt(rest, field, rest, ';');
  rec.Type = IntField(field);
  // The order must match the flag fields of the line, since each pass of the loop takes the next
  // field.
  bool* const flags[] = {&rec.Scrambled, &rec.InternalFormat, &rec.Protected, &rec.OnVDisk};
  for (bool* flag : flags) {
    SplitAt(rest, field, rest, ';');
    *flag = IntField(field) == 1;
  }
  // The last split leaves everything after the seventh semicolon in Titles, so titles of "a;b;c"
  // stay whole.
  SplitAt(rest, rec.Widths, rec.Titles, ';');
  rec.Name = CutStr(rec.Name);
  rec.Widths = CutStr(rec.Widths);
  rec.Titles = CutStr(rec.Titles);
  // Internal format relies on the widths in the definition. ApplyDefaultFlags returns early on
  // empty widths, so it does not turn the flag on again.
  if (rec.Widths.empty()) rec.InternalFormat = false;
  ApplyDefaultFlags(rec);
}

void ApplyDefaultFlags(TableDefRec& rec) {
  // V-disk entries keep both flags and widths as written, for example "3 ^4,5".
  if (rec.Widths.empty() || rec.OnVDisk) return;
  std::string first, rest, width, old_suffix;
  SplitAt(rec.Widths, first, rest, ',');
  // Drops a suffix already in the text, so that the new one replaces it and the two do not pile
  // up.
  SplitAt(first, width, old_suffix, '^');
  rec.Scrambled = DefaultScrambled == 1;
  rec.Protected = DefaultProtected == 1;
  rec.InternalFormat = DefaultInternal == 1;
  // With all three defaults on, this is 16 + 2 + 4 = 22.
  const int32_t n = (rec.Scrambled ? kFlagScrambled : 0) + (rec.Protected ? kFlagProtected : 0) +
                    (rec.InternalFormat ? kFlagInternalFormat : 0);
  std::string text = width;
  if (n != 0) text += " ^" + IntToShortStr(n);
  // The comma is added even when no widths follow, so the single width "9 ^2" becomes "9 ^22,".
  text += ',';
  text += rest;
  rec.Widths = CutStr(text);
}

int32_t FindDef(const GeneralFileArray& registry, const std::string& name) {
  // Runs downwards so that the entry added last wins when several match.
  for (int32_t i = std::min(registry.Count, kMaxDefinitions); i >= 1; --i) {
    const std::string& entry = registry.Entries[i].Name;
    if (registry.SearchMode == 1) {
      // The entry must be the beginning of the name, not the other way round. An empty entry would
      // match every name, so it is skipped.
      if (!entry.empty() && name.compare(0, entry.size(), entry) == 0) return i;
    } else if (entry == name) {
      return i;
    }
  }
  return 0;
}

void GetDefByIndex(const GeneralFileArray& registry, int32_t index, TableDefRec& rec) {
  // The record is cleared for a bad index, so index 0 from a failed FindDef gives the caller an
  // empty definition and no leftovers from an earlier call.
  if (index < 1 || index > registry.Count || index > kMaxDefinitions) {
    rec = TableDefRec{};
    return;
  }
  rec = registry.Entries[index];
}

void GetDefByName(const GeneralFileArray& registry, const std::string& name, TableDefRec& rec) {
  GetDefByIndex(registry, FindDef(registry, name), rec);
}

uint8_t GetDefFlag(const GeneralFileArray& registry, const std::string& name, int k) {
  const int32_t index = FindDef(registry, name);
  // An unknown name gives the same 0 as a flag that is off; a caller that must tell them apart
  // needs FindDef.
  if (index == 0) return 0;
  const TableDefRec& rec = registry.Entries[index];
  switch (k) {
    case 1: return rec.Scrambled;
    case 2: return rec.InternalFormat;
    case 3: return rec.Protected;
    case 4: return rec.OnVDisk;
    default: return 0;
  }
}

void SetDefWidths(const std::string& name, const std::string& widths) {
  if (!TableRegistry) return;
  const int32_t index = FindDef(*TableRegistry, name);
  // Only the text changes: the flags stay and no suffix is added or adjusted.
  if (index > 0 && TableRegistry->Entries[index].Type == 0)
    TableRegistry->Entries[index].Widths = CutStr(widths);
}

void SetDefFlag(GeneralFileArray& registry, const std::string& name, int32_t type,
                const std::string& widths, uint8_t value, int k) {
  const int32_t index = FindDef(registry, name);
  if (index == 0) return;
  TableDefRec& rec = registry.Entries[index];
  // The type is written even when k selects no flag.
  rec.Type = type;
  const bool on = value != 0;
  switch (k) {
    case 1: rec.Scrambled = on; break;
    case 2: rec.InternalFormat = on; break;
    case 3: rec.Protected = on; break;
    case 4: rec.OnVDisk = on; break;
    default: break;
  }
  // Empty widths mean "keep the present text", so this function cannot clear them.
  if (!widths.empty()) rec.Widths = CutStr(widths);
}

int32_t GeneralFileArray::AddName(const std::string& name) {
  int32_t index = FindDef(*this, name);
  TableDefRec rec;
  // Work goes on in a copy, which is stored once the format file has been dealt with.
  if (index > 0) {
    rec = Entries[index];
  } else {
    if (Count >= kMaxDefinitions) return 0;
    index = ++Count;
    rec.Name = name;
  }
  // Must test the old type before it is set to 0 below. A new record has type 0 and is not on the
  // V-disk, so it gets the defaults; InternalFormat stays off because it has no built-in widths.
  if (rec.Type == 0 && !rec.OnVDisk) {
    rec.Scrambled = DefaultScrambled == 1;
    rec.Protected = DefaultProtected == 1;
  }
  rec.Type = 0;
  rec.Name = CutStr(name);
  ReadDefFromFMT(name, rec);
  Entries[index] = rec;
  return index;
}

void ReadDefFromFMT(const std::string& name, TableDefRec& rec) {
  const std::string format_name = FormatFileName(name);
  // Having no format file is normal and leaves the definition as it was.
  if (!platform::file_exists(format_name)) return;
  BoundTextFile f;
  int32_t attr = NormalAttributes;
  AssignTextKeepAttr(f, format_name, attr);
  if (!f.Reader.open(format_name)) {
    FatalError(kErrFileRead, format_name);
    return;
  }
  std::string widths, line;
  bool first = true;
  bool has_flags = false;
  int32_t flags = 0;
  while (!ErrorPending() && f.Reader.read_line(line)) {
    if (first) {
      first = false;
      widths = line;
      std::string head, after_blank;
      SplitAt(line, head, after_blank, ' ');
      // The suffix counts only when "^" directly follows the first blank. has_flags separates "
      // ^0", which turns both flags off, from a missing or unreadable suffix, which leaves them
      // alone.
      if (!after_blank.empty() && after_blank[0] == '^') {
        int code = 0;
        StrToIntTrim(after_blank.substr(1), flags, code);
        has_flags = code == 0;
      }
    } else if (!line.empty()) {
      // Lines "3 ^16", "" and "30" give "3 ^16,30"; the empty line adds no column.
      widths += ',';
      widths += line;
    }
  }
  // The file is closed even after a failed read, and its attributes are put back only once it is
  // closed; the error is raised after that.
  const bool read_failed = f.Reader.error();
  const bool closed = f.Reader.close();
  if (closed) platform::set_file_attributes(format_name, attr);
  if (read_failed || !closed) {
    FatalError(kErrFileRead, format_name);
    return;
  }
  if (widths.empty()) return;
  // A table with built-in widths is read with them: a format file beside it
  // that describes other columns is not its own (a stray copy), is said so
  // once and is never used, so it can never make the table be read, or cut,
  // in records of another length.
  if (rec.InternalFormat && !SameWidths(widths, rec.Widths)) {
    // This comes before the size check below, so a stray file with widths 249 and 249 gives this
    // message and not the fatal error.
    ShowTempMessageOnce(format_name, "Чужд файл на формат"_cp,
                        "Файлът "_cp + format_name + " не отговаря на вградените колони на "_cp +
                            DataFileName(name) + " и не се използва"_cp,
                        kStrayFormatMessageSeconds);
    return;
  }
  // The widths become the layout of a table built from its definition, which
  // allows a record of at most 250 characters: a file that describes more (or
  // a text too long to keep whole) is damaged, and said so with its name.
  const std::vector<int32_t> columns = WidthsOfText(widths);
  // Each width may be acceptable alone and the sum still too large: nine columns of 249 make 2241,
  // above 250.
  int32_t total = 0;
  for (const int32_t n : columns) total += n;
  if (widths.size() > kShortStringMax || total > kMaxBuiltRecordLength ||
      columns.size() > static_cast<std::size_t>(kMaxColumns)) {
    FatalError(kErrFileRead, format_name);
    return;
  }
  // For " ^2" the 16 bit is clear and the 2 bit set, so scrambled goes off and protected on.
  // InternalFormat is never taken from the file.
  if (has_flags) {
    rec.Scrambled = (flags & kFlagScrambled) != 0;
    rec.Protected = (flags & kFlagProtected) != 0;
  }
  rec.Widths = widths;
}

void SetRegisterLayout(TableDefRec& rec, int k) {
  const int32_t kind = RegisterKindOfLine(k);
  rec.Widths = RegisterWidths(kind);
  rec.Titles = RegisterTitles(kind);
}

void LoadTableDefs() {
  // An existing registry is kept: entries added under other names survive, while the built-in
  // names go back to their built-in widths and flags, losing what a format file had set.
  if (!TableRegistry) {
    TableRegistry = std::make_unique<GeneralFileArray>();
    TableRegistry->SearchMode = 0;
  }
  LoadLines(*TableRegistry, TableDefinitionLines(), false);
}

void LoadRegisterDefs() {
  if (!RegisterRegistry) {
    RegisterRegistry = std::make_unique<GeneralFileArray>();
    RegisterRegistry->SearchMode = 1;
  }
  LoadLines(*RegisterRegistry, RegisterDefinitionLines(), true);
}

void CreateDefinitionRegistries() {
  // A fresh object drops every earlier entry. The load function then finds it in place and fills
  // it.
  RegisterRegistry = std::make_unique<GeneralFileArray>();
  RegisterRegistry->SearchMode = 1;
  LoadRegisterDefs();
  TableRegistry = std::make_unique<GeneralFileArray>();
  TableRegistry->SearchMode = 0;
  LoadTableDefs();
  // Runs after the load so that AddName completes the built-in entries, with their V-disk flag and
  // widths, and does not append bare ones.
  for (const char* name : kCompletedTables) TableRegistry->AddName(name);
}

bool IsRegisterName(const std::string& name) {
  // Matches only at position 0, so "D\REGS\R18_1_2403.TLK" is not a register.
  return DataFileName(name).rfind("REGS\\", 0) == 0;
}

bool DefinitionForTable(const std::string& name, TableDefRec& rec) {
  rec = TableDefRec{};
  const std::string data_name = DataFileName(name);
  const bool is_register = data_name.rfind("REGS\\", 0) == 0;
  // The name alone picks the registry and there is no second try in the other: "REGS\STOKI.TLK" is
  // looked up among the registers and not found.
  const GeneralFileArray* registry = is_register ? RegisterRegistry.get() : TableRegistry.get();
  if (!registry) return false;
  const int32_t index = FindDef(*registry, data_name);
  if (index == 0) return false;
  GetDefByIndex(*registry, index, rec);
  return true;
}

}  // namespace orvel::data
