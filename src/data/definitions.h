// Table definitions and the two definition registries.
//
// Every master table and every register family has a built-in definition line:
//   name;type;scrambled;internal format;protected;V-disk;widths text;titles
// A flag is on only when its field is the integer 1. The table registry holds the
// tables and is searched by exact data-file name; the register registry holds
// the register families ("REGS\R18_1_") and is searched by name prefix. They
// decide how a table is stored, give new tables their widths and titles, and tell
// the in-memory store which tables it holds.
//
// The registries exist only after CreateDefinitionRegistries (or LoadTableDefs /
// LoadRegisterDefs); until then TableRegistry and RegisterRegistry are empty
// pointers and every table is stored without flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace orvel::data {

// One parsed definition. Texts are at most 255 characters.
struct TableDefRec {
  std::string Name;
  std::string Widths;
  std::string Titles;
  int32_t Type = 0;
  // The flags, addressed as 1 .. 4 in this order.
  bool Scrambled = false;
  bool InternalFormat = false;
  bool Protected = false;
  bool OnVDisk = false;
};

inline constexpr int32_t kMaxDefinitions = 100;

// A definition registry: entries 1 .. Count (element 0 unused).
struct GeneralFileArray {
  std::array<TableDefRec, kMaxDefinitions + 1> Entries{};
  int32_t Count = 0;
  int32_t SearchMode = 0;  // 0 exact name, 1 name prefix

  // Makes sure this registry has an entry for name (appending a zeroed one when
  // there is none) and completes it: a type-0 disk-table entry gets the default
  // scrambled and protected flags; type := 0; name := name; then the widths and
  // the scrambled/protected flags of the table's format file, when it has one
  // (ReadDefFromFMT). Returns the entry's index, 0 when the registry is full.
  int32_t AddName(const std::string& name);
};

extern std::unique_ptr<GeneralFileArray> TableRegistry;
extern std::unique_ptr<GeneralFileArray> RegisterRegistry;

// The storage flags every disk table and register family gets (all 1).
extern uint8_t DefaultScrambled;
extern uint8_t DefaultInternal;
extern uint8_t DefaultProtected;

// Both registries exist.
bool DefinitionRegistriesExist();

// Parses a definition line (see the top of this header) into rec; an
// internal-format flag without a widths text is turned off; then
// ApplyDefaultFlags.
void ParseTableDefLine(const std::string& line, TableDefRec& rec);

// For a definition with a widths text that is not on the V-disk: the storage
// flags become the defaults and the widths text is rewritten with the matching
// suffix after its first width ("7 ^22,25,..."; a single width ends with ",").
void ApplyDefaultFlags(TableDefRec& rec);

// The index 1 .. Count of the matching entry, 0 when none. Entries are examined
// from the last down (a later entry wins). Mode 0: the name equals the entry's
// byte for byte. Mode 1: the name begins with the entry's (non-empty) name.
int32_t FindDef(const GeneralFileArray& registry, const std::string& name);
// A copy of entry index; a zeroed record for an index outside 1 .. Count.
void GetDefByIndex(const GeneralFileArray& registry, int32_t index, TableDefRec& rec);
void GetDefByName(const GeneralFileArray& registry, const std::string& name, TableDefRec& rec);
// Flag k (1 scrambled, 2 internal format, 3 protected, 4 V-disk) of the matching
// entry; 0 when there is none or k is outside 1 .. 4.
uint8_t GetDefFlag(const GeneralFileArray& registry, const std::string& name, int k);
// In the table registry: the widths text of the entry of that name, when its
// type is 0. Nothing happens without the registry or a match.
void SetDefWidths(const std::string& name, const std::string& widths);
// For the matching entry: type := type, flag k (1 .. 4) := value (on when not 0),
// and the widths text := widths when widths is not empty.
void SetDefFlag(GeneralFileArray& registry, const std::string& name, int32_t type,
                const std::string& widths, uint8_t value, int k);

// Takes the widths text and the scrambled/protected flags from the table's
// existing format file: line 1 whole (suffix included; a " ^n" suffix sets
// scrambled := n has 16, protected := n has 2), each later non-empty line
// appended after ",". Nothing changes when there is no format file, nor when
// rec has built-in widths (internal format) and the file describes other
// columns (SameWidths, data/table_file.h): such a file is not the table's, and
// the self-closing message says once in a run that it is not used
// (ShowTempMessageOnce, data/hooks.h). Error 4 (context: the format-file name)
// on a read or close error, or for widths beyond 250 characters or 180 columns.
void ReadDefFromFMT(const std::string& name, TableDefRec& rec);

// The widths and titles texts of built-in register line k (1 .. 10).
void SetRegisterLayout(TableDefRec& rec, int k);

// Parse the built-in lines into the registries (each created when missing).
// A name already present replaces that entry.
void LoadTableDefs();
void LoadRegisterDefs();

// Builds both registries anew (replacing earlier ones) and completes the 18
// built-in tables other than table_status::kFile from their format files
// (GeneralFileArray::AddName).
void CreateDefinitionRegistries();

// The one rule that decides a table's definition: the name is normalised with
// DataFileName; a name that then begins with "REGS\" is a register and is looked
// up in the register registry (prefix), any other in the table registry (exact).
// False (rec zeroed) when the registries do not exist or nothing matches.
bool DefinitionForTable(const std::string& name, TableDefRec& rec);
// Whether the normalised name is a register file (begins with "REGS\").
bool IsRegisterName(const std::string& name);

// The data file exists and is not empty, and either the format file exists or
// the table's definition in the table registry carries a widths text.
bool TableExists(const std::string& name);

}  // namespace orvel::data
