// Feeds bytes to the table layer as the data file of one of three tables, the
// first byte choosing which (its value modulo 4) and the rest being the file:
//   0  FUZZ.TLK, a plain table without a definition (its layout from a fixed
//      FUZZ.FMT);
//   1  FUZZS.TLK, the same scrambled and protected by its format file's flags;
//   2  STOKI.TLK, scrambled with its layout from its definition, the bytes as
//      they stand;
//   3  STOKI.TLK, the bytes as its rows after the header the program writes.
// The table is opened and read whole (every record and cell, rows as text,
// blocks), searched (FindNext, BinarySearch over the unsorted rows, the
// column index against a scan). Any data file must be read without a crash; a
// fatal error may only be the read error, or, for STOKI.TLK (a table with a
// definition), a bad format (header records that are not its own), its
// message beginning with the table's name (the exit handler throws instead of
// ending the process). The files live in a folder in memory.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/column_index.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "fuzz_support.h"

namespace {

using namespace orvel;
using fuzz::clear_error;
using fuzz::InDir;
using data::KeyCompare;

// The table names are relative to the current directory, so each run works in
// a folder of its own and goes back to the fuzzer's (where it keeps its corpus
// and artifacts) afterwards. The files are in memory.
struct Setup {
  fuzz::FuzzFolder folder{"orvel_table_fuzz"};
  std::string dir = folder.path;
  fuzz::InMemoryFiles files{dir, {"FUZZ.FMT", "FUZZS.FMT", "FUZZ.TLK", "FUZZS.TLK", data::stock::kFile}};
  Setup() {
    fuzz::InDir in(dir);
    data::CreateDefinitionRegistries();
    // The report of a last record cut short has no message box here.
    data::TempMessageHook = [](const std::string&, const std::string&, double) {};
    if (!files.memory.put("FUZZ.FMT", "5\r\n10\r\n3\r\n") || !files.memory.put("FUZZS.FMT", "5 ^18\r\n10\r\n3\r\n"))
      ::abort();
    // The stock table's first records as the program writes them.
    data::TableDefRec stock;
    if (!data::DefinitionForTable(data::stock::kFile, stock) ||
        !data::CreateTableWithTitles(data::stock::kFile, stock.Widths, stock.Titles) ||
        !platform::read_whole_file(data::stock::kFile, stock_header))
      ::abort();
  }
  std::string stock_header;
};

Setup& setup() {
  static Setup once;
  return once;
}

std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// The table as read matches the file: every whole record, unscrambled where the
// table is scrambled; a trailing part of a record is no record.
void read_whole(data::BaseFObj& t, const std::string& image) {
  const int32_t length = t.record_length();
  if (t.LastRecord != static_cast<int32_t>(image.size() / static_cast<std::size_t>(length)) - 1) ::abort();
  std::string text, cell, columns;
  for (int32_t row = 0; row <= t.LastRecord; ++row) {
    if (!t.ReadRecord(row) || t.Buffer.size() != static_cast<std::size_t>(length)) ::abort();
    std::string stored = t.Buffer;
    if (t.IsScrambled()) data::ScrambleBuffer(stored.data(), length, length, +1, row);
    if (image.compare(static_cast<std::size_t>(row) * length, static_cast<std::size_t>(length), stored) != 0)
      ::abort();
    t.GetRowText(row, text);
    if (row >= 1 && text != t.Buffer) ::abort();
    for (int32_t col = 1; col <= t.column_count(); ++col) {
      t.GetCell(row, col, cell);
      if (cell.size() > t.Format->Columns[col].Width) ::abort();
      (void)t.GetFloatCell(col);
    }
    t.GetColumnsText(text, "3,1,,x,2,999,-1", columns);
  }
  // Blocks give the same records.
  std::string record;
  for (int32_t row = 1; row <= t.LastRecord;) {
    std::string block;
    int32_t bytes = 0;
    const int32_t n = t.ReadBlock(row, 7, bytes, block);
    if (n <= 0) ::abort();
    for (int32_t i = 0; i < n; ++i) {
      t.ReadRecordTo(row + i, record);
      if (block.compare(static_cast<std::size_t>(i) * length, static_cast<std::size_t>(length), record) != 0)
        ::abort();
    }
    row += n;
  }
}

void search(data::BaseFObj& t, const std::string& image) {
  if (t.LastRecord < 1) return;
  // Values that occur (cells of some rows), each sought in its own column, and
  // one that comes raw from the input, sought in column 1.
  struct Probe {
    std::string value;
    int32_t col;
  };
  Probe probes[4] = {
      {"", 1}, {"", 2}, {"", t.column_count()}, {image.substr(0, std::min<std::size_t>(image.size(), 12)), 1}};
  t.GetCell(t.LastRecord, probes[0].col, probes[0].value);
  t.GetCell(1 + t.LastRecord / 2, probes[1].col, probes[1].value);
  t.GetCell(1, probes[2].col, probes[2].value);
  // Where the searches start and the further column the binary search tries
  // come from the input, so that every input tries one of each.
  const auto byte_at = [&](std::size_t i) { return image.empty() ? 0 : static_cast<uint8_t>(image[i % image.size()]); };
  const int32_t first = byte_at(1) % (t.LastRecord + 1);
  const int32_t other_col = 1 + byte_at(2) % t.column_count();

  std::string cell;
  for (const Probe& p : probes) {
    for (bool exact : {true, false}) {
      int32_t row = 1;
      if (t.FindNext(p.value, row, p.col, exact)) {
        t.GetCell(row, p.col, cell);
        const std::string wanted = data::UpperCaseStr(data::TrimStr(p.value));
        const std::string found = data::UpperCaseStr(data::TrimStr(cell));
        if (exact ? found != wanted : found.find(wanted) == std::string::npos) ::abort();
      }
    }
    // The column index answers as a scan of the records does.
    for (KeyCompare compare : {KeyCompare::kTrimmedUpper, KeyCompare::kUpper, KeyCompare::kExact}) {
      const int32_t indexed = data::IndexedFindRow(t, p.col, p.value, first, compare);
      if (data::ScanFindRow(t, p.col, p.value, first, compare) != indexed) ::abort();
    }
    // The rows are not sorted: the search only has to end inside the table.
    for (int32_t col : {p.col, other_col}) {
      int32_t row = -7;
      const bool found = t.BinarySearch(p.value, row, col, 0, 0);
      if (row < 1 || row > t.LastRecord + 1) ::abort();
      if (found) {
        t.GetCell(row, col, cell);
        if (cell != trim_right_blanks(p.value)) ::abort();
      }
      const int32_t from = static_cast<int32_t>(byte_at(0)) - 128;
      const int32_t to = static_cast<int32_t>(byte_at(image.size() / 2)) - 100;
      t.BinarySearch(p.value, row, col, from, to);
    }
  }
}

void exercise(const std::string& name, const std::string& image) {
  const std::string data_name = data::DataFileName(name);
  if (!setup().files.memory.put(data_name, image)) ::abort();
  try {
    data::BaseFObj t;
    if (!t.Open(name)) ::abort();
    read_whole(t, image);
    search(t, image);
    t.Close();
  } catch (const platform::ProcessExit& e) {
    // A file refused is a read error (an empty or short file of a defined
    // table, a failed read), or, for a defined table, a bad format (header
    // records that are not the table's); the message names the file first.
    const bool defined = name == data::BareTableName(data::stock::kFile);
    const int32_t code = data::LastErrorCode;
    if (code != data::kErrFileRead && !(defined && code == data::kErrBadFormat)) ::abort();
    if (e.status != code) ::abort();
    if (data::LastErrorMessage.rfind(data::ErrorText(code) + " " + data_name, 0) != 0) ::abort();
  }
  clear_error();
  data::DropColumnIndexes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  InDir in(setup().dir);
  const std::string image(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  switch (bytes[0] % 4) {
    case 0: exercise("FUZZ", image); break;
    case 1: exercise("FUZZS", image); break;
    case 2: exercise(data::BareTableName(data::stock::kFile), image); break;
    default: exercise(data::BareTableName(data::stock::kFile), setup().stock_header + image); break;
  }
  return 0;
}
