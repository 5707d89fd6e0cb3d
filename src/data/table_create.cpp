#include "data/table_create.h"

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/strings.h"

namespace orvel::data {

bool CreateTable(const std::string& name, const WidthList& widths) {
  if (ErrorPending()) return false;
  FMTObj fmt;
  int32_t offset = 0;
  for (std::size_t k = 0; k < widths.size() && widths[k] != 0; ++k) {
    const int32_t w = widths[k];
    if (offset + w > kMaxBuiltRecordLength || fmt.ColumnCount >= kMaxColumns) {
      FatalError(kErrTooWideTable, name);
      return false;
    }
    ++fmt.ColumnCount;
    fmt.Columns[fmt.ColumnCount] = {static_cast<uint16_t>(w), static_cast<uint16_t>(offset)};
    offset += w;
  }
  fmt.RecordLength = offset;
  if (fmt.ColumnCount == 0) {
    FatalError(kErrBadFormat, name);
    return false;
  }

  TableDefRec def;
  if (definition_for_table(name, def)) {
    if (def.Scrambled) fmt.Flags |= kFlagScrambled;
    if (def.InternalFormat) fmt.Flags |= kFlagInternalFormat;
    if (def.Protected) fmt.Flags |= kFlagProtected;
  }
  if (!(fmt.Flags & kFlagInternalFormat) && !fmt.WriteFormatFile(FormatFileName(name)))
    return false;

  WriteBlankDataFile(fmt, name, AttrSetForFlags(fmt.Flags));
  return !ErrorPending();
}

bool WriteBlankDataFile(const FMTObj& fmt, const std::string& name, int32_t attributes) {
  const std::string data_name = DataFileName(name);
  BoundFile f;
  int32_t attr = NormalAttributes;
  AssignFileKeepAttr(f, data_name, attr);
  bool ok = f.File.create(data_name);
  if (ok) {
    const std::size_t length = static_cast<std::size_t>(fmt.RecordLength);
    std::string records(2 * length, ' ');
    if (fmt.Flags & kFlagScrambled)
      ScrambleBuffer(records.data() + length, fmt.RecordLength, fmt.RecordLength, +1, 1);
    ok = f.File.write_at(0, records.data(), static_cast<int64_t>(records.size()));
  }
  ok = CloseFileSetAttr(f, attributes) && ok;
  if (!ok) FatalError(kErrWriteFile, data_name);
  return ok;
}

bool CreateTableFromWidthStr2(const std::string& name, const std::string& widthsText) {
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(widthsText, widths, flags);
  return CreateTable(name, widths);
}

bool BaseFObj::InitHeaderAt(const std::string& titles, int32_t row) {
  if (!IsOpen()) return false;
  FillBuffer(' ');
  for (int32_t c = 1; c <= column_count(); ++c) {
    const std::string title = NthField(titles, c, ',');
    if (!title.empty()) PutCell(c, title);
  }
  TruncateAt(row);
  WriteRecord(row);
  FillBuffer('=');
  return WriteRecord(row + 1);
}

}  // namespace orvel::data
