#include "data/table_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "data/column_index.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/strings.h"

namespace orvel::data {

// Chosen once from a fixed pseudo-random generator; frozen.
const std::array<uint8_t, 256> ScrambleKey = {
    93,  252, 54,  212, 140, 158, 183, 65,  157, 96,  50,  43,  121, 247, 69,  106,
    28,  242, 113, 104, 145, 252, 122, 252, 97,  66,  66,  222, 101, 61,  38,  210,
    111, 176, 108, 158, 245, 5,   245, 96,  82,  165, 115, 142, 161, 44,  126, 68,
    11,  178, 8,   210, 143, 175, 37,  176, 57,  101, 244, 188, 168, 244, 12,  215,
    38,  76,  24,  14,  42,  130, 155, 160, 183, 209, 5,   105, 107, 126, 214, 91,
    177, 163, 101, 230, 135, 167, 80,  115, 40,  83,  164, 116, 162, 254, 70,  161,
    164, 148, 15,  228, 43,  233, 202, 143, 108, 150, 107, 41,  50,  24,  240, 8,
    143, 81,  123, 178, 5,   104, 210, 54,  217, 147, 187, 45,  150, 103, 141, 4,
    244, 32,  1,   190, 242, 109, 143, 153, 43,  166, 50,  146, 201, 144, 117, 130,
    209, 127, 158, 121, 144, 208, 194, 141, 237, 9,   185, 55,  200, 67,  213, 58,
    15,  83,  48,  176, 231, 55,  121, 133, 7,   246, 170, 99,  114, 8,   249, 1,
    153, 76,  2,   243, 172, 254, 141, 163, 180, 254, 63,  31,  193, 12,  252, 27,
    11,  52,  130, 237, 106, 123, 163, 163, 176, 211, 23,  218, 178, 73,  26,  3,
    7,   159, 208, 3,   223, 180, 10,  139, 233, 187, 223, 34,  70,  22,  205, 175,
    183, 98,  26,  170, 180, 22,  143, 107, 220, 235, 88,  31,  94,  154, 142, 228,
    104, 173, 255, 6,   134, 10,  202, 80,  65,  236, 134, 58,  129, 122, 63,  184,
};

int32_t ProtectedAttributes = 39;
int32_t NormalAttributes = 32;

namespace {

// A valid decimal int32 of the trimmed text.
bool read_int(const std::string& s, int32_t& n) {
  int code = 0;
  int32_t v = 0;
  StrToIntTrim(s, v, code);
  if (code != 0) return false;
  n = v;
  return true;
}

// A layout read from a format file, with the file's stamp when it was read.
struct ReadFormat {
  FileStamp stamp;
  int32_t column_count = 0;
  int32_t record_length = 0;
  int32_t flags = 0;  // the storage bits of its first line
  ColumnArray columns{};
};

// The format files read, by name: a table is opened many times, and its
// format file, which seldom changes, need not be read each time. A file is
// taken as read before when its stamp (identity, size, time of change) is the
// same; only a file that had settled when it was read is kept, since a file
// changed again within the file system's time step would keep its time (and,
// written over in place, its size and identity).
std::unordered_map<std::string, ReadFormat>& read_formats() {
  static std::unordered_map<std::string, ReadFormat> formats;
  return formats;
}

// Adds the column of one line of a format file (the first line's flags
// suffix taken first); false once an error is raised (context: the format
// file's name).
bool add_format_line(FMTObj& fmt, std::string& line, const std::string& format_name) {
  std::string width_part, rest;
  SplitAtSpace(line, width_part, rest);
  if (fmt.ColumnCount == 0 && !rest.empty()) fmt.ParseFlagsLine(line);
  int32_t n = 0;
  if (!read_int(line, n) || n <= 0 || n > kMaxFileWidth) return true;
  if (fmt.ColumnCount + 1 > kMaxColumns) {
    FatalError(kErrTooManyColumns, format_name);
    return false;
  }
  if (fmt.RecordLength + n > kMaxFileRecordLength) {
    FatalError(kErrTooWideTable, format_name);
    return false;
  }
  ++fmt.ColumnCount;
  fmt.Columns[fmt.ColumnCount] = {static_cast<uint16_t>(n), static_cast<uint16_t>(fmt.RecordLength)};
  fmt.RecordLength += n;
  return true;
}

void clear_layout(FMTObj& fmt) {
  fmt.RecordLength = 0;
  fmt.ColumnCount = 0;
  fmt.Columns = ColumnArray{};
  fmt.Flags = 0;
}

// The storage bits (and for an internal format the layout) of the table's
// definition; true when the layout is internal (no format file is read then).
bool defined_layout(FMTObj& fmt, const std::string& name) {
  clear_layout(fmt);
  TableDefRec def;
  if (DefinitionForTable(name, def)) {
    if (def.Scrambled) fmt.Flags |= kFlagScrambled;
    if (def.Protected) fmt.Flags |= kFlagProtected;
    if (def.InternalFormat) {
      fmt.Flags |= kFlagInternalFormat;
      fmt.ParseWidths(def.Widths);
      // The layout came from the definition: the table stays internal whatever
      // the text's suffix says, and only storage bits are taken from it.
      fmt.Flags = (fmt.Flags & (kFlagScrambled | kFlagProtected)) | kFlagInternalFormat;
    }
  }
  return (fmt.Flags & kFlagInternalFormat) != 0;
}

// Loads the layout; with probe set a missing format file is no error (used to
// ask for a table's flags).
bool load_format(FMTObj& fmt, const std::string& name, bool probe) {
  if (ErrorPending()) {
    clear_layout(fmt);
    return false;
  }
  if (defined_layout(fmt, name)) return fmt.ColumnCount > 0;

  const std::string format_name = FormatFileName(name);
  // The file's set is read once: it tells whether the file is there, and
  // whether the normal set (for the read) and the table's set (after it) must
  // be written at all; a format file mostly has both already.
  platform::FileStatus status;
  FileAttrs attrs(format_name, status);
  if (!attrs.Exists()) {
    if (!probe) FatalError(kErrFileNotFound, format_name);
    return false;
  }
  FileStamp stamp;
  const bool known_stamp = FileStampOfStatus(status, stamp);
  auto& formats = read_formats();
  if (const auto known = formats.find(format_name);
      known != formats.end() && known_stamp && known->second.stamp == stamp) {
    fmt.ColumnCount = known->second.column_count;
    fmt.RecordLength = known->second.record_length;
    fmt.Columns = known->second.columns;
    fmt.Flags |= known->second.flags;
    // As after a read: the file holds the table's set.
    attrs.Give(AttrSetForFlags(fmt.Flags));
    return fmt.ColumnCount > 0;
  }
  const bool settled = known_stamp && FileStampSettled(stamp);
  attrs.Give(NormalAttributes);
  BoundTextFile f;
  f.Name = format_name;
  // The storage bits the file's first line gives, apart from the definition's.
  const int32_t defined_flags = fmt.Flags;
  fmt.Flags = 0;
  if (!f.Reader.open(format_name)) {
    fmt.Flags = defined_flags;
    FatalError(kErrFileRead, format_name);
    return false;
  }
  std::string line;
  while (!ErrorPending() && f.Reader.read_line(line))
    if (!add_format_line(fmt, line, format_name)) break;
  const bool read_failed = f.Reader.error();
  const int32_t file_flags = fmt.Flags;
  fmt.Flags |= defined_flags;
  const bool closed = f.Reader.close();
  if (closed)
    attrs.Give(AttrSetForFlags(fmt.Flags));
  else if (platform::file_exists(format_name))
    FatalError(kErrDiskReadWrite, format_name);
  if (read_failed) FatalError(kErrFileRead, format_name);
  formats.erase(format_name);
  if (closed && !read_failed && !ErrorPending() && settled)
    formats[format_name] = ReadFormat{stamp, fmt.ColumnCount, fmt.RecordLength, file_flags, fmt.Columns};
  return !ErrorPending() && fmt.ColumnCount > 0;
}

}  // namespace

void BaseFMTKit::AssignLayout(const BaseFMTKit& source) {
  RecordLength = source.RecordLength;
  ColumnCount = source.ColumnCount;
  Columns = source.Columns;
}

bool FMTObj::LoadFormat(const std::string& name) { return load_format(*this, name, false); }

bool FMTObj::LoadFormatText(const std::string& name, const std::string& text) {
  if (ErrorPending()) {
    clear_layout(*this);
    return false;
  }
  if (defined_layout(*this, name)) return ColumnCount > 0;
  const int32_t defined_flags = Flags;
  Flags = 0;
  const std::string format_name = FormatFileName(name);
  for (std::size_t at = 0; at < text.size() && !ErrorPending();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!add_format_line(*this, line, format_name)) break;
    at = end + 1;
  }
  Flags |= defined_flags;
  return !ErrorPending() && ColumnCount > 0;
}

std::string FormatFileText(const FMTObj& fmt) {
  std::string text;
  for (int32_t c = 1; c <= fmt.ColumnCount; ++c) {
    text += IntToShortStr(fmt.Columns[c].Width);
    if (c == 1 && fmt.Flags > 1) text += " ^" + IntToShortStr(fmt.Flags & ~kFlagOpen);
    text += "\r\n";
  }
  return text;
}

bool FMTObj::WriteFormatFile(const std::string& fileName) {
  if (ErrorPending()) return false;
  read_formats().erase(fileName);
  BoundTextFile f;
  f.Name = fileName;
  FileAttrs attrs(fileName);
  if (attrs.Exists()) attrs.Give(NormalAttributes);
  if (!f.Writer.create(fileName)) {
    FatalError(kErrWriteFile, fileName);
    return false;
  }
  if (IsRegisterName(fileName)) {
    TableDefRec def;
    if (DefinitionForTable(fileName, def)) {
      Flags &= kFlagOpen;
      if (def.Scrambled) Flags |= kFlagScrambled;
      if (def.Protected) Flags |= kFlagProtected;
    }
  }
  const std::string text = FormatFileText(*this);
  const bool ok = text.empty() || f.Writer.write(text);
  const bool closed = f.Writer.close();
  attrs.Give(AttrSetForFlags(Flags));
  if (!ok || !closed) FatalError(kErrWriteFile, fileName);
  return !ErrorPending();
}

void FMTObj::ParseFlagsLine(std::string& line) {
  std::string width_part, rest;
  SplitAtSpace(line, width_part, rest);
  if (!rest.empty() && rest[0] == '^') {
    int32_t n = 0;
    if (read_int(rest.substr(1), n) && n > 1) Flags |= n & (kFlagScrambled | kFlagProtected);
  }
  line = width_part;
}

void FMTObj::ParseWidths(const std::string& widthsText) {
  ParseWidthsText(widthsText, ColumnCount, RecordLength, Columns, Flags);
}

void FMTObj::GetWidths(WidthArray& widths) const {
  widths.fill(0);
  widths[0] = ColumnCount;
  for (int32_t c = 1; c <= ColumnCount && c <= kMaxColumns; ++c) widths[c] = Columns[c].Width;
}

void BuildWidthsText(std::string& text, int32_t count, const ColumnArray& columns, int32_t flags) {
  text.clear();
  for (int32_t c = 1; c <= count && c <= kMaxColumns; ++c) {
    if (c > 1) text += ',';
    text += IntToShortStr(columns[c].Width);
    if (c == 1 && flags > 1) text += " ^" + IntToShortStr(flags & ~kFlagOpen);
  }
}

void ParseWidthsText(const std::string& text, int32_t& count, int32_t& recordLength,
                     ColumnArray& columns, int32_t& flags) {
  count = 0;
  recordLength = 0;
  int32_t offset = 0;
  std::string rest = text;
  while (!rest.empty() && !ErrorPending()) {
    std::string field;
    SplitAt(rest, field, rest, ',');
    std::string width_part, suffix;
    SplitAtSpace(field, width_part, suffix);
    int32_t n = 0;
    if (!read_int(width_part, n) || n <= 0) continue;
    if (offset + n > kMaxBuiltRecordLength) {
      FatalError(kErrTooWideTable, "");
      return;
    }
    if (count + 1 > kMaxColumns) {
      FatalError(kErrTooManyColumns, "");
      return;
    }
    ++count;
    columns[count] = {static_cast<uint16_t>(n), static_cast<uint16_t>(offset)};
    offset += n;
    recordLength += n;
    if (count == 1 && !suffix.empty()) {
      int32_t f = 0;
      if (read_int(suffix.substr(1), f)) flags = f;
    }
  }
}

std::vector<int32_t> WidthsOfText(const std::string& text) {
  std::vector<int32_t> widths;
  std::string rest = text;
  while (!rest.empty()) {
    std::string field;
    SplitAt(rest, field, rest, ',');
    int32_t n = 0;
    if (read_int(field.substr(0, field.find('^')), n) && n > 0) widths.push_back(n);
  }
  return widths;
}

bool SameWidths(const std::string& a, const std::string& b) { return WidthsOfText(a) == WidthsOfText(b); }

void ParseWidthList(const std::string& text, WidthList& widths, int32_t& flags) {
  widths.fill(0);
  flags = 0;
  std::string rest = text;
  for (int k = 0; k < kMaxColumns && !rest.empty(); ++k) {
    std::string field;
    SplitAt(rest, field, rest, ',');
    const std::size_t caret = field.find('^');
    if (caret != std::string::npos) {
      int32_t f = 0;
      if (read_int(field.substr(caret + 1), f)) flags = f;
      field.resize(caret);
    }
    int32_t n = 0;
    if (read_int(field, n) && n > 0) widths[k] = static_cast<uint8_t>(std::min(n, 255));
  }
}

bool FormatFromWidthBytes(FMTObj& fmt, const WidthList& widths) {
  fmt = FMTObj{};
  int32_t offset = 0;
  for (std::size_t k = 0; k < widths.size() && widths[k] != 0 && !ErrorPending(); ++k) {
    const int32_t w = widths[k];
    if (offset + w > kMaxBuiltRecordLength || fmt.ColumnCount >= kMaxColumns) {
      FatalError(kErrTooWideTable, "");
      break;
    }
    ++fmt.ColumnCount;
    fmt.Columns[fmt.ColumnCount] = {static_cast<uint16_t>(w), static_cast<uint16_t>(offset)};
    offset += w;
  }
  fmt.RecordLength = offset;
  return !ErrorPending();
}

bool CreateTableFromWidthStr(FMTObj& fmt, const std::string& text) {
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(text, widths, flags);
  return FormatFromWidthBytes(fmt, widths);
}

bool LoadFormatObj(FMTObj& fmt, const std::string& name) {
  fmt = FMTObj{};
  return fmt.LoadFormat(name);
}

int32_t GetTableFlags(const std::string& name) {
  FMTObj fmt;
  load_format(fmt, name, true);
  return fmt.Flags & ~kFlagOpen;
}

void ScrambleBuffer(char* buffer, int64_t recordLength, int64_t count, int sign,
                    int64_t recordNumber) {
  // Positions are taken modulo 256 before multiplying, so no product overflows.
  const uint64_t base = (static_cast<uint64_t>(recordLength) & 0xFF) *
                        (static_cast<uint64_t>(recordNumber) & 0xFF);
  // Byte i takes the key byte of (base + i) mod 256, so every run of 256
  // bytes takes the same key bytes, rotated by base: one add per byte over
  // the whole buffer, which the compiler vectorises.
  // (Only as many key bytes as the buffer has: a record is mostly shorter.)
  uint8_t rotated[256];
  const int64_t span = std::min<int64_t>(256, count);
  for (int64_t t = 0; t < span; ++t) {
    const uint8_t k = ScrambleKey[(base + t) & 0xFF];
    rotated[t] = sign >= 0 ? k : static_cast<uint8_t>(-k);
  }
  // Sixteen bytes to an add (the compiler does not vectorise the loop by
  // itself at the optimisation the program is built with).
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  auto* bytes = reinterpret_cast<uint8_t*>(buffer);
  for (int64_t from = 0; from < count; from += 256) {
    const int64_t n = std::min<int64_t>(256, count - from);
    uint8_t* run = bytes + from;
    int64_t t = 0;
    for (; t + 16 <= n; t += 16) {
      Bytes16 data, key;
      std::memcpy(&data, run + t, 16);
      std::memcpy(&key, rotated + t, 16);
      data += key;
      std::memcpy(run + t, &data, 16);
    }
    for (; t < n; ++t) run[t] = static_cast<uint8_t>(run[t] + rotated[t]);
  }
}

int32_t AttrSetForFlags(int32_t flags) {
  return (flags & kFlagProtected) ? ProtectedAttributes : NormalAttributes;
}

namespace {

// SwapFileAttr on the set the file has now (current); the set it has after.
int32_t swap_attr(const std::string& name, int mode, int current, int32_t& attr) {
  if (mode == 1) attr = NormalAttributes;
  else if (mode == 2) attr = ProtectedAttributes;
  if (current == attr) return attr;
  if (!platform::set_file_attributes(name, attr)) return current;
  const int32_t given = attr;
  attr = current;
  return given;
}

// Whether the set read is a file's (not a folder's, not a missing name's).
bool is_file_set(int current) { return current >= 0 && (current & platform::kAttrDirectory) == 0; }

// AssignFileKeepAttr's look and swap: the set the file has after it, or -1
// when the name is no file.
int32_t keep_attr(const std::string& name, int32_t& attr) {
  // One look tells whether the file is there and which set it has.
  const int current = platform::file_attributes(name);
  return is_file_set(current) ? swap_attr(name, 1, current, attr) : -1;
}

}  // namespace

void SwapFileAttr(const std::string& name, int mode, int32_t& attr) {
  swap_attr(name, mode, platform::file_attributes(name), attr);
}

FileAttrs::FileAttrs(const std::string& name) : name_(name) {
  platform::FileStatus status;
  look(status);
}

FileAttrs::FileAttrs(const std::string& name, platform::FileStatus& status) : name_(name) { look(status); }

void FileAttrs::look(platform::FileStatus& status) {
  // One look at the file: a folder's set has the folder bit.
  now_ = platform::file_attributes(name_, status);
  exists_ = is_file_set(now_);
  if (!exists_) now_ = -1;
}

bool FileAttrs::Give(int32_t attr) {
  if (attr < 0) return false;
  if (attr == now_) return true;
  if (!platform::set_file_attributes(name_, attr)) return false;
  now_ = attr;
  return true;
}

bool AssignFileKeepAttr(BoundFile& f, const std::string& name, int32_t& attr) {
  f.Given = keep_attr(name, attr);
  f.Name = name;
  return f.Given >= 0;
}

void AssignTextKeepAttr(BoundTextFile& f, const std::string& name, int32_t& attr) {
  keep_attr(name, attr);
  f.Name = name;
}

bool CloseFileSetAttr(BoundFile& f, int32_t attr) {
  const bool was_open = f.File.is_open();
  const bool ok = !was_open || f.File.close();
  if (f.Given != attr) platform::set_file_attributes(f.Name, attr);
  f.Given = -1;
  return ok;
}

bool CloseFileRestoreAttr(BoundTextFile& f, int32_t attr) {
  bool ok = f.Reader.close();
  if (f.Writer.is_open()) ok = f.Writer.close() && ok;
  if (ok) {
    platform::set_file_attributes(f.Name, attr);
  } else if (platform::file_exists(f.Name)) {
    FatalError(kErrDiskReadWrite, f.Name);
  }
  return ok;
}

bool DeleteFileForce(const std::string& name) {
  if (!platform::file_exists(name)) return false;
  platform::set_file_attributes(name, NormalAttributes);
  return platform::delete_file(name);
}

std::string AttrLetters(int32_t attr) {
  std::string s;
  if (attr & 1) s += 'R';
  if (attr & 2) s += 'H';
  if (attr & 4) s += 'S';
  if (attr & 32) s += 'A';
  if (s.empty() && attr != 0) {
    static const char kHex[] = "0123456789ABCDEF";
    uint32_t v = static_cast<uint32_t>(attr);
    while (v != 0 || s.size() < 4) {
      s.insert(s.begin(), kHex[v & 0xF]);
      v >>= 4;
    }
  }
  return s;
}

}  // namespace orvel::data
