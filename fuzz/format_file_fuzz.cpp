// Feeds bytes to the table layer as a format file (FUZZ.FMT of a table that has
// no definition), through both of its readers: the layout reader
// (FMTObj::LoadFormat) and the definition reader (ReadDefFromFMT), whose widths
// text then goes through the widths-text parsers. A file that cannot be used
// must end in the fatal error of its kind with the format file's name (the exit
// handler throws instead of ending the process); a layout that loads must keep
// its limits and write out to a format file that loads back the same.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "fuzz_support.h"

namespace {

using namespace orvel;
using fuzz::clear_error;
using fuzz::InDir;

const std::string kTable = "FUZZ";
const std::string kFormatFile = "FUZZ.FMT";
const std::string kAgain = "AGAIN";
const std::string kAgainFormatFile = "AGAIN.FMT";

// The table names are relative to the current directory, so each run works in
// a folder of its own and goes back to the fuzzer's (where it keeps its corpus
// and artifacts) afterwards. The files are in memory.
struct Setup {
  fuzz::FuzzFolder folder{"orvel_format_fuzz"};
  std::string dir = folder.path;
  fuzz::InMemoryFiles files{dir, {"FUZZ.FMT", "AGAIN.FMT"}};
  Setup() { data::CreateDefinitionRegistries(); }
};



// The pending fatal error is one of codes, with exactly its text and context.
void expect_fatal(std::initializer_list<int32_t> codes, const std::string& context, int status) {
  const int32_t code = data::LastErrorCode;
  bool known = false;
  for (int32_t c : codes) known = known || c == code;
  if (!known || status != code) ::abort();
  if (data::LastErrorMessage != data::CutStr(data::ErrorText(code) + " " + context)) ::abort();
}

// Columns 1 .. count follow one another from offset 0, each 1 .. max_width
// wide, and fill a record of at most max_length bytes.
void expect_layout(int32_t count, int32_t length, const data::ColumnArray& columns, int32_t max_width,
                   int32_t max_length) {
  if (count < 1 || count > data::kMaxColumns) ::abort();
  int32_t offset = 0;
  for (int32_t c = 1; c <= count; ++c) {
    if (columns[c].Width < 1 || columns[c].Width > max_width || columns[c].Offset != offset) ::abort();
    offset += columns[c].Width;
  }
  if (offset != length || length > max_length) ::abort();
}

bool same_layout(const data::FMTObj& a, const data::FMTObj& b) {
  if (a.RecordLength != b.RecordLength || a.ColumnCount != b.ColumnCount || a.Flags != b.Flags) return false;
  for (int32_t c = 1; c <= a.ColumnCount; ++c)
    if (a.Columns[c].Width != b.Columns[c].Width || a.Columns[c].Offset != b.Columns[c].Offset) return false;
  return true;
}

void layout_reader() {
  data::FMTObj fmt;
  bool loaded = false;
  try {
    loaded = fmt.LoadFormat(kTable);
  } catch (const platform::ProcessExit& e) {
    // A 181st column, a record beyond 2000 bytes, or a file that cannot be read.
    expect_fatal({data::kErrFileRead, data::kErrTooManyColumns, data::kErrTooWideTable,
                  data::kErrDiskReadWrite},
                 kFormatFile, e.status);
    clear_error();
    return;
  }
  if (!loaded) {
    // No width at all: no layout, no error.
    if (data::ErrorPending() || fmt.ColumnCount != 0) ::abort();
    return;
  }
  expect_layout(fmt.ColumnCount, fmt.RecordLength, fmt.Columns, data::kMaxFileWidth,
                data::kMaxFileRecordLength);
  // Only the stored flags come from a file.
  if ((fmt.Flags & ~(data::kFlagScrambled | data::kFlagProtected)) != 0) ::abort();
  if (data::GetTableFlags(kTable) != fmt.Flags) ::abort();

  // Written out, the layout reads back the same.
  try {
    if (!fmt.WriteFormatFile(kAgainFormatFile)) ::abort();
    data::FMTObj again;
    if (!again.LoadFormat(kAgain) || !same_layout(fmt, again)) ::abort();
  } catch (const platform::ProcessExit&) {
    ::abort();
  }
}

void definition_reader() {
  data::TableDefRec rec;
  try {
    data::ReadDefFromFMT(kTable, rec);
  } catch (const platform::ProcessExit& e) {
    expect_fatal({data::kErrFileRead}, kFormatFile, e.status);
    clear_error();
    return;
  }
  if (rec.Widths.size() > 255) ::abort();

  // The widths text a definition took from the file, as a new table's layout
  // would be made from it.
  int32_t count = 0, length = 0, flags = 0;
  data::ColumnArray columns{};
  try {
    data::ParseWidthsText(rec.Widths, count, length, columns, flags);
    if (count > 0) expect_layout(count, length, columns, data::kMaxBuiltRecordLength, data::kMaxBuiltRecordLength);
  } catch (const platform::ProcessExit& e) {
    expect_fatal({data::kErrTooManyColumns, data::kErrTooWideTable}, "", e.status);
    clear_error();
  }
  data::FMTObj built;
  try {
    if (!data::CreateTableFromWidthStr(built, rec.Widths)) ::abort();
    if (built.ColumnCount > 0)
      expect_layout(built.ColumnCount, built.RecordLength, built.Columns, 255, data::kMaxBuiltRecordLength);
  } catch (const platform::ProcessExit& e) {
    expect_fatal({data::kErrTooWideTable}, "", e.status);
    clear_error();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Setup setup;
  InDir in(setup.dir);
  const std::string image(reinterpret_cast<const char*>(bytes), size);
  if (!setup.files.memory.put(kFormatFile, image)) ::abort();
  layout_reader();
  definition_reader();
  if (data::ErrorPending()) ::abort();
  return 0;
}
