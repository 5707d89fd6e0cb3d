#include "data/table_create.h"

#include <algorithm>
#include <unordered_map>

#include "data/column_index.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/table_writes.h"
#include "data/register_day_index.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

// A format file found to hold a text, with the file's stamp then.
struct FoundFormatText {
  FileStamp stamp;
  std::string text;
};

// The REPORTS format files found to hold the text wanted, by name: a report
// makes its tables anew each time, with the same layouts. Only a file that
// had settled is kept (as for the format files read, table_file.cpp).
std::unordered_map<std::string, FoundFormatText>& found_format_texts() {
  static std::unordered_map<std::string, FoundFormatText> found;
  return found;
}

}  // namespace

bool WriteFormatFileOnce(FMTObj& fmt, const std::string& fileName) {
  if (ErrorPending()) return false;
  if (InFolder(fileName, ReportsDirName) && !IsRegisterName(fileName)) {
    const std::string wanted = FormatFileText(fmt);
    platform::FileStatus status;
    FileAttrs attrs(fileName, status);
    FileStamp stamp;
    const bool stamped = attrs.Exists() && FileStampOfStatus(status, stamp);
    auto& found = found_format_texts();
    const auto known = found.find(fileName);
    bool same = stamped && known != found.end() && known->second.stamp == stamp && known->second.text == wanted;
    if (!same && attrs.Exists()) {
      std::string bytes;
      same = platform::read_whole_file(fileName, bytes) && bytes == wanted;
      if (same && stamped && FileStampSettled(stamp))
        found[fileName] = FoundFormatText{stamp, wanted};
      else
        found.erase(fileName);
    }
    if (same) {
      attrs.Give(AttrSetForFlags(fmt.Flags));
      return true;
    }
  }
  return fmt.WriteFormatFile(fileName);
}

bool IsMadeByEveryReport(const std::string& dataName) {
  return InFolder(dataName, ReportsDirName) || IsReportTableName(dataName);
}

namespace {

// The layout of a new table from its widths, with the storage flags of its
// definition, and its format file written unless the layout is internal.
// Errors 6 and 14 (context: name), 13 from writing the format file.
bool NewTableLayout(const std::string& name, const WidthList& widths, FMTObj& fmt) {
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
  if (DefinitionForTable(name, def)) {
    if (def.Scrambled) fmt.Flags |= kFlagScrambled;
    if (def.InternalFormat) fmt.Flags |= kFlagInternalFormat;
    if (def.Protected) fmt.Flags |= kFlagProtected;
  }
  return (fmt.Flags & kFlagInternalFormat) || WriteFormatFileOnce(fmt, FormatFileName(name));
}

// The layout of a new table from a widths text (as NewTableLayout) and its
// header records in plain form: record 0 blank, 1 the titles, 2 the rule.
bool TitledLayout(const std::string& name, const std::string& widthsText, const std::string& titles, FMTObj& fmt,
                  std::string (&header)[kHeaderRecords]) {
  if (ErrorPending()) return false;
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(widthsText, widths, flags);
  if (!NewTableLayout(name, widths, fmt)) return false;
  const std::size_t length = static_cast<std::size_t>(fmt.RecordLength);
  header[0].assign(length, ' ');
  header[1] = TitleRecord(fmt, titles);
  header[2].assign(length, '=');
  return true;
}

// Records 0 .. of a table as stored: the plain records given, each
// blank-padded or cut to the record length, record 1 on scrambled in a
// scrambled layout.
std::string StoredRecords(const FMTObj& fmt, std::initializer_list<const std::string*> plain) {
  const std::size_t length = static_cast<std::size_t>(fmt.RecordLength);
  std::string records;
  records.reserve(plain.size() * length);
  for (const std::string* record : plain) {
    records.append(*record, 0, length);
    records.resize(records.size() + length - std::min(length, record->size()), ' ');
  }
  if (fmt.Flags & kFlagScrambled)
    for (int32_t row = 1; row < static_cast<int32_t>(plain.size()); ++row)
      ScrambleBuffer(records.data() + row * length, fmt.RecordLength, fmt.RecordLength, +1, row);
  return records;
}

}  // namespace

bool CreateTable(const std::string& name, const WidthList& widths) {
  if (ErrorPending()) return false;
  FMTObj fmt;
  if (!NewTableLayout(name, widths, fmt)) return false;
  WriteBlankDataFile(fmt, name, AttrSetForFlags(fmt.Flags));
  return !ErrorPending();
}

bool CreateTableWithTitles(const std::string& name, const std::string& widthsText, const std::string& titles) {
  FMTObj fmt;
  std::string header[kHeaderRecords];
  if (!TitledLayout(name, widthsText, titles, fmt, header)) return false;
  const std::string records = StoredRecords(fmt, {&header[0], &header[1], &header[2]});
  // Written whole in one replace: a crash leaves no table or the whole header.
  // The report copies and tables (REPORTS) are made again by every report and
  // deleted at log-out, so nothing waits for them to reach the disk.
  const std::string data_name = DataFileName(name);
  DropRecordRunIndex(data_name);
  NoteTableRewritten(data_name);
  const platform::Durability durability =
      InFolder(data_name, ReportsDirName) ? platform::Durability::kCacheOnly : platform::Durability::kDurable;
  if (!platform::write_file_atomic(data_name, records, durability)) {
    FatalError(kErrWriteFile, data_name);
    return false;
  }
  platform::set_file_attributes(data_name, AttrSetForFlags(fmt.Flags));
  return true;
}

std::string TitleRecord(const BaseFMTKit& layout, const std::string& titles) {
  std::string record(static_cast<std::size_t>(std::max(layout.RecordLength, 0)), ' ');
  for (int32_t c = 1; c <= layout.ColumnCount && c <= kMaxColumns; ++c) {
    const ColumnRec& column = layout.Columns[c];
    if (column.Offset >= record.size()) break;
    const std::string title = NthField(titles, c, ',').substr(0, column.Width);
    record.replace(column.Offset, std::min(title.size(), record.size() - column.Offset), title);
  }
  return record;
}

namespace {

// The data file NAME.TLK made anew holding the records given (plain, each of
// the record length; record 1 on stored in stored form), given the attributes
// when it is closed. Error 13 with the file name on an I/O error.
bool WriteNewDataFile(const FMTObj& fmt, const std::string& name, int32_t attributes,
                      std::initializer_list<const std::string*> plain) {
  const std::string data_name = DataFileName(name);
  BoundFile f;
  f.Name = data_name;
  FileAttrs attrs(data_name);
  const bool existed = attrs.Exists();
  if (existed) attrs.Give(NormalAttributes);
  DropRecordRunIndex(data_name);
  NoteTableRewritten(data_name);
  // A report table's data file that is there already is cut to its two blank
  // records rather than emptied: the file system flushes a file emptied and
  // written again as it is closed, and a report table needs no such flush
  // (it is made again by every report). Either way the file holds the same
  // bytes afterwards, and a crash before the records are written leaves it
  // a table of two blank records.
  const std::size_t length = static_cast<std::size_t>(fmt.RecordLength);
  const int64_t blank_size = static_cast<int64_t>(kCreatedRecords * length);
  bool ok = IsMadeByEveryReport(data_name) && existed && f.File.open_existing(data_name) ? f.File.truncate(blank_size)
                                                                      : f.File.create(data_name);
  if (ok) {
    const std::string records = StoredRecords(fmt, plain);
    ok = f.File.write_at(0, records.data(), static_cast<int64_t>(records.size()));
  }
  const bool closed = !f.File.is_open() || f.File.close();
  attrs.Give(attributes);
  ok = closed && ok;
  if (!ok) FatalError(kErrWriteFile, data_name);
  return ok;
}

}  // namespace

bool WriteBlankDataFile(const FMTObj& fmt, const std::string& name, int32_t attributes) {
  const std::string blank(static_cast<std::size_t>(fmt.RecordLength), ' ');
  return WriteNewDataFile(fmt, name, attributes, {&blank, &blank});
}

bool RemakeTableWithHeader(FMTObj& fmt, const std::string& name, const std::string& titles,
                           const std::string& rule, BaseFObj& table) {
  table.Close();
  if (ErrorPending() || fmt.ColumnCount < 1) return false;
  if (!WriteFormatFileOnce(fmt, FormatFileName(name))) return false;
  const std::string blank(static_cast<std::size_t>(fmt.RecordLength), ' ');
  return table.OpenRemade(name, FormatFileText(fmt), StoredRecords(fmt, {&blank, &titles, &rule}));
}

bool CreateTableWithTitlesInPlace(const std::string& name, const std::string& widthsText, const std::string& titles) {
  FMTObj fmt;
  std::string header[kHeaderRecords];
  if (!TitledLayout(name, widthsText, titles, fmt, header)) return false;
  WriteNewDataFile(fmt, name, AttrSetForFlags(fmt.Flags), {&header[0], &header[1], &header[2]});
  return !ErrorPending();
}

bool CreateTableFromWidthStr2(const std::string& name, const std::string& widthsText) {
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(widthsText, widths, flags);
  return CreateTable(name, widths);
}

bool RemakeTableFromWidthStr(const std::string& name, const std::string& widthsText, BaseFObj& table) {
  table.Close();
  if (ErrorPending()) return false;
  WidthList widths;
  int32_t flags = 0;
  ParseWidthList(widthsText, widths, flags);
  FMTObj fmt;
  if (!NewTableLayout(name, widths, fmt)) return false;
  const std::string blank(static_cast<std::size_t>(fmt.RecordLength), ' ');
  return table.OpenRemade(name, FormatFileText(fmt), StoredRecords(fmt, {&blank, &blank}));
}

bool BaseFObj::InitHeaderAt(const std::string& titles, int32_t row) {
  if (!IsOpen()) return false;
  Buffer = TitleRecord(*Format, titles);
  TruncateAt(row);
  WriteRecord(row);
  FillBuffer('=');
  return WriteRecord(row + 1);
}

}  // namespace orvel::data
