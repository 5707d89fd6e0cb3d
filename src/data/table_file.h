// Table files: the column layout, the storage flags, format files (NAME.FMT),
// widths texts, the scrambling of data files and the file attributes the table
// layer gives the files it opens.
//
// A table is a pair of files of the same name: NAME.FMT, one column width per
// CR LF line (the first optionally followed by " ^" and the stored flags), and
// NAME.TLK, fixed-length records of the sum of the widths, numbered from 0 with
// no header. Record 0 is blank, record 1 holds the titles, record 2 a rule of
// "=", the data rows follow. A scrambled table stores each byte at file
// position p as (plain + ScrambleKey[p mod 256]) mod 256.
//
// Every error here is fatal (FatalError, data/errors.h) with the context named
// at each function.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace orvel::data {

// Bits of a layout's flags. Open is set by the disk table object and never
// stored; the other three are the table's storage flags.
enum FormatFlag : int32_t {
  kFlagOpen = 1,
  kFlagProtected = 2,
  kFlagInternalFormat = 4,
  kFlagScrambled = 16,
};

inline constexpr int32_t kMaxColumns = 180;
// A width read from a format file is accepted from 1 to kMaxFileWidth; such a
// layout may reach kMaxFileRecordLength.
inline constexpr int32_t kMaxFileWidth = 249;
inline constexpr int32_t kMaxFileRecordLength = 2000;
// A layout built from a widths text or a list of widths may reach this length.
inline constexpr int32_t kMaxBuiltRecordLength = 250;

struct ColumnRec {
  uint16_t Width = 0;
  uint16_t Offset = 0;  // 0-based byte offset within the record
};

// Columns 1 .. kMaxColumns; element 0 is unused.
using ColumnArray = std::array<ColumnRec, kMaxColumns + 1>;
// A list of widths: one byte per column in column order, ended by the first 0
// (the last element is always 0).
using WidthList = std::array<uint8_t, kMaxColumns + 1>;
// Element 0 the column count, element c the width of column c.
using WidthArray = std::array<int32_t, kMaxColumns + 1>;

// The column layout shared by disk tables and in-memory tables.
struct BaseFMTKit {
  int32_t RecordLength = 0;
  int32_t ColumnCount = 0;
  ColumnArray Columns{};
  int32_t Flags = 0;

  // Copies record length, column count and columns (not the flags).
  void AssignLayout(const BaseFMTKit& source);
};

// The layout of a disk table with its format-file reader and writer.
struct FMTObj : BaseFMTKit {
  // Loads the layout and flags of the table called name (any name of it: the
  // data-file name is formed with DataFileName). When the definition registries
  // exist, the table's definition (DefinitionForTable, data/definitions.h)
  // gives the scrambled (16), protected (2) and internal-format (4) bits; an
  // internal-format table takes its layout from the definition's widths text.
  // Any other table reads NAME.FMT, whose first line may add bits 16 and 2.
  // Errors: 1 format file missing, 4 read error, 5 a 181st column, 6 record
  // length above 2000 (context: the format-file name). True when at least one
  // column was loaded; false also while an error is pending.
  bool LoadFormat(const std::string& name);
  // The same for a format file known to hold text (lines ended by CR LF), as
  // one just written or found holding it: nothing is read.
  bool LoadFormatText(const std::string& name, const std::string& text);

  // Writes the format file fileName: one width per line, the first followed by
  // " ^" and the flags without the open bit when the flags are above 1. For a
  // register (DefinitionForTable), the protected and scrambled bits are first
  // replaced by the register definition's. Gives the file the protected set for
  // a protected table, else the normal set. Errors: 13 (context fileName).
  // Does nothing while an error is pending. True when no error is pending.
  bool WriteFormatFile(const std::string& fileName);

  // Applies the stored-flags suffix of a first format line ("12 ^18" adds bits
  // 16 and 2 of 18; a number that is not an integer above 1 adds nothing) and
  // leaves only the width part in line.
  void ParseFlagsLine(std::string& line);

  // Replaces the layout by the one of a widths text (ParseWidthsText).
  void ParseWidths(const std::string& widthsText);

  void GetWidths(WidthArray& widths) const;
};

// The widths text of a layout: widths joined by ",", with " ^" and the flags
// without the open bit after the first width when flags is above 1.
void BuildWidthsText(std::string& text, int32_t count, const ColumnArray& columns, int32_t flags);

// The layout of a widths text ("12 ^18,5,7"). Fields that are not positive
// integers are skipped. flags is written only when the first column carries a
// valid suffix. Errors (empty context): 6 when the record length would exceed
// 250, 5 at a 181st column. Stops while an error is pending.
void ParseWidthsText(const std::string& text, int32_t& count, int32_t& recordLength,
                     ColumnArray& columns, int32_t& flags);

// The positive widths of a widths text in order: a flags suffix ("^" and what
// follows it in a field) and fields that are no positive whole number are left
// out, as a format file's reader skips such lines.
std::vector<int32_t> WidthsOfText(const std::string& text);
// Whether two widths texts describe the same columns (WidthsOfText), whatever
// flags they carry.
bool SameWidths(const std::string& a, const std::string& b);

// The list of widths of a widths text and its stored flags (0 without a valid
// suffix). A field that is not a number, or is 0 or negative, puts a 0 and so
// ends the list; a width above 255 is kept as 255 (too wide for any layout);
// fields beyond the 180th are ignored.
void ParseWidthList(const std::string& text, WidthList& widths, int32_t& flags);

// fmt := a new layout (flags 0) from a list of widths; error 6 (empty context)
// when the record length would exceed 250. True when no error is pending.
bool FormatFromWidthBytes(FMTObj& fmt, const WidthList& widths);

// ParseWidthList, then FormatFromWidthBytes (the stored flags are not used):
// layouts that live only in memory, such as the basket's.
bool CreateTableFromWidthStr(FMTObj& fmt, const std::string& text);

// fmt := a new format object loaded for name (FMTObj::LoadFormat).
bool LoadFormatObj(FMTObj& fmt, const std::string& name);

// The storage flags a fresh format object gets when loaded for name (never the
// open bit). A missing format file is no error here: it adds no flags.
int32_t GetTableFlags(const std::string& name);

// ---- Scrambling ----

// The fixed key of scrambled storage (data files and the in-memory store's state
// file). Never change it: every stored scrambled file depends on it.
extern const std::array<uint8_t, 256> ScrambleKey;

// For i = 0 .. count-1: buffer[i] := (buffer[i] + sign * K[(i + recordLength *
// recordNumber) mod 256]) mod 256. sign +1 scrambles, -1 unscrambles.
void ScrambleBuffer(char* buffer, int64_t recordLength, int64_t count, int sign,
                    int64_t recordNumber);
// ScrambleBuffer for count bytes that stand at file position position (a cell
// inside a record rather than the record's start).
inline void ScrambleBytesAt(char* bytes, int64_t count, int sign, int64_t position) {
  ScrambleBuffer(bytes, 1, count, sign, position);
}

// ---- File attributes ----

// What FMTObj::WriteFormatFile writes for a layout whose flags it keeps (no
// register's): one CR LF line per column width, the first with " ^" and the
// flags when there are any.
std::string FormatFileText(const FMTObj& fmt);

// The attribute sets of table files: protected (read-only, hidden, system,
// archive: 39) and normal (archive: 32). Set again by the main window at start-up.
extern int32_t ProtectedAttributes;
extern int32_t NormalAttributes;

// A file of records or bytes, or a text file, bound to a name.
struct BoundFile {
  std::string Name;
  platform::RecordFile File;
  // The set the file was given (or found to have) when it was bound; -1 when
  // not known. A close that would give it the same set again leaves it.
  int32_t Given = -1;
};
struct BoundTextFile {
  std::string Name;
  platform::TextFileReader Reader;
  platform::TextFileWriter Writer;
};

// ProtectedAttributes when flags include 2, else NormalAttributes.
int32_t AttrSetForFlags(int32_t flags);

// mode 1 sets attr to the normal set, mode 2 to the protected set, another mode
// keeps it; when the file's attributes differ from attr and applying attr to the
// file succeeds, attr receives the file's previous attributes.
void SwapFileAttr(const std::string& name, int mode, int32_t& attr);

// When the file exists it gets the normal set and attr its previous attributes
// (SwapFileAttr mode 1); then f is bound to name (not opened). Whether the file
// exists (a folder is none).
bool AssignFileKeepAttr(BoundFile& f, const std::string& name, int32_t& attr);
void AssignTextKeepAttr(BoundTextFile& f, const std::string& name, int32_t& attr);

// The attribute set of one file as it was read once and then given: each
// Give writes the set only when the file does not have it already, so a file
// that has the sets asked for is only read.
class FileAttrs {
 public:
  explicit FileAttrs(const std::string& name);
  // The same, and what the look at the file found (status).
  FileAttrs(const std::string& name, platform::FileStatus& status);
  // Whether the file was there when its set was read (a folder is none).
  bool Exists() const { return exists_; }
  // Gives the file attr unless it has it (a file that was not there is given
  // it in any case); false when it could not be given.
  bool Give(int32_t attr);

 private:
  void look(platform::FileStatus& status);
  std::string name_;
  bool exists_ = false;
  int32_t now_ = -1;
};

// Closes the file and applies attr (unless the file was bound with it); false
// when the close failed.
bool CloseFileSetAttr(BoundFile& f, int32_t attr);
// Closes the text file (reader and writer); on success applies attr; on a
// failure of an existing file, error 2 with its name. False when the close failed.
bool CloseFileRestoreAttr(BoundTextFile& f, int32_t attr);

// When the file exists: gives it the normal set and deletes it (the result of
// the deletion); false when it does not exist.
bool DeleteFileForce(const std::string& name);

// "R", "H", "S", "A" for the bits 1, 2, 4, 32 in this order; when none of them is
// set but attr is not 0, attr in hexadecimal (at least four digits).
std::string AttrLetters(int32_t attr);

}  // namespace orvel::data
