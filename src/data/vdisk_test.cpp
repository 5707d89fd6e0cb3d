/*
 * Tests the in-memory table store through its public calls: memory files, opening and popping of
 * working copies, cells, lookups, text export, the state file and the control copies under D.
 * Store tests run in a temporary directory with a store of their own, and many compare file bytes
 * with an image built here by hand, so a change of the stored format shows up as a difference.
 * Errors that end the program are caught by expect_fatal, which also checks code and message. The
 * save tests put a fault-injecting file system in place, stop the save at one point after another,
 * cut the power and then look at what is on disk.
 */
#include "data/schema.h"
#include "data/vdisk.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;
using testing::read_file;
using testing::make_disk_table;
using testing::make_vtable;
using testing::write_file;

// One record of the given widths from its cells, blank-padded.
std::string record(const std::vector<int>& widths, const std::vector<std::string>& cells) {
  // A missing cell becomes blanks and a cell wider than its column is cut, since resize works both
  // ways. Widths {4, 4} with {"x"} give "x" and seven blanks.
  std::string r;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    std::string cell = c < cells.size() ? cells[c] : "";
    cell.resize(static_cast<std::size_t>(widths[c]), ' ');
    r += cell;
  }
  return r;
}

// The little-endian payload of a state file, built field by field.
struct Payload {
  std::string bytes;
  // Low byte first, whatever the byte order of the machine: 258 becomes 02 01 00 00. The cast to
  // unsigned keeps the shifts well defined for negative values.
  void i32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  }
  void u16(uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  }
  // One length byte and then the characters, so the text may have at most 255 of them.
  void text(const std::string& s) {
    bytes.push_back(static_cast<char>(s.size()));
    bytes += s;
  }
};

// The stored fields of one table, as the state file lists them.
struct StoredTable {
  // The defaults agree with one another: columns of width 1 and 2 make records of 3 bytes, and the
  // 6 data bytes are the records "abc" and "def". A damage case can therefore break one rule and
  // leave the others intact.
  int32_t record_length = 3;
  int32_t column_count = 2;
  int32_t flags = 1;
  std::vector<std::pair<uint16_t, uint16_t>> columns = {{1, 0}, {2, 1}};
  std::string file_name = "T.TLK";
  int32_t position = 0;
  int32_t size = 6;
  std::string data = "abcdef";
  int32_t current = 0;
  int32_t record_size = 3;
  int32_t record_count = 2;
  std::string name = "T.TLK";
  int32_t last = 1;

  // The order of these calls is the stored format. The column pairs come from the vector and not
  // from column_count, and the data is added whatever size says, so a test can make a count
  // disagree with what follows it.
  void put(Payload& p) const {
    p.i32(record_length);
    p.i32(column_count);
    p.i32(flags);
    for (const auto& [w, o] : columns) {
      p.u16(w);
      p.u16(o);
    }
    p.text(file_name);
    p.i32(position);
    p.i32(size);
    p.bytes += data;
    p.i32(current);
    p.i32(record_size);
    p.i32(record_count);
    p.text(name);
    p.i32(last);
  }
};

// The file image of a payload: plain header, payload scrambled as the store does.
std::string state_image(std::string payload) {
  // The header is 8 bytes, the capacity and the payload length, and stays unscrambled. The payload
  // is scrambled as one run rather than record by record, and only while DefaultScrambled is set.
  Payload header;
  header.i32(kVDiskStateCapacity);
  header.i32(static_cast<int32_t>(payload.size()));
  if (DefaultScrambled) ScrambleBuffer(payload.data(), 0, static_cast<int64_t>(payload.size()), 1, 0);
  return header.bytes + payload;
}

// Top is the index of the last table, so one table goes with 0. It is written as given and need
// not match the vector.
std::string state_of(int32_t top, const std::vector<StoredTable>& tables) {
  Payload p;
  p.i32(top);
  for (const StoredTable& t : tables) t.put(p);
  return p.bytes;
}

class VDiskTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    // The temporary directory has to exist before the store starts, and the store has to end
    // before the directory is removed, hence the opposite order in TearDown.
    testing::TempDirTest::SetUp();
    VDiskInit();
  }
  void TearDown() override {
    VDiskDone();
    testing::TempDirTest::TearDown();
  }

  // Reads through the directory and not through an open working copy, so it shows what has been
  // popped so far. A failure is recorded and the test goes on with the text as it stands.
  std::string cell(const std::string& table, int32_t row, int32_t col) {
    std::string text;
    EXPECT_TRUE(VDiskGetCell(table, row, col, text)) << table;
    return text;
  }

  // Every table of the directory as its stored fields, bottom first.
  static std::vector<std::string> directory_dump() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < VDiskTableCount(); ++i) {
      const VTableObj& t = *VDiskTableAt(i);
      // Reuses the writer of the state format, so two dumps are equal only when positions, counts,
      // flags and data agree, not just the cells.
      StoredTable s;
      s.record_length = t.Format.RecordLength;
      s.column_count = t.Format.ColumnCount;
      s.flags = t.Format.Flags;
      s.columns.clear();
      for (int32_t c = 1; c <= t.Format.ColumnCount; ++c)
        s.columns.emplace_back(t.Format.Columns[c].Width, t.Format.Columns[c].Offset);
      s.file_name = t.File.Name;
      s.position = t.File.Position;
      s.size = t.File.Size;
      s.data = t.File.Data;
      s.current = t.File.CurrentRecord;
      s.record_size = t.File.RecordSize;
      s.record_count = t.File.RecordCount;
      s.name = t.Name;
      s.last = t.LastRecord;
      Payload p;
      s.put(p);
      out.push_back(p.bytes);
    }
    return out;
  }

  // Stands for a program restart: tables in memory are gone, files in the directory stay.
  static void restart_store() {
    VDiskDone();
    VDiskInit();
  }
};

// ---- Memory files ----

TEST(VByteFObjTest, ReadLnEndsAtCrLfOrCrCrAndDropsLoneLineFeeds) {
  VByteFObj f;
  // The lone LF between B and C is dropped, which joins them to "BC". After D the second CR is
  // taken as part of the line end, and E ends with the data.
  const std::string text = "A\r\nB\nC\r\nD\r\rE";
  f.Write(text.data(), static_cast<int32_t>(text.size()));
  f.Position = 0;
  std::string line;
  std::vector<std::string> lines;
  while (f.Position < f.Size) {
    f.ReadLn(line);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "BC", "D", "E"}));
}

TEST(VByteFObjTest, SizeLimitsAreFatal) {
  VByteFObj f;
  f.Name = "M";
  // One byte over the limit is refused while the limit itself is accepted by the next call.
  expect_fatal(kErrMemoryResize, "Memory resize error M", [&] { f.SetSize(kMaxMemoryFileSize + 1); });
  f.SetSize(kMaxMemoryFileSize);
  f.Position = kMaxMemoryFileSize;
  expect_fatal(kErrMemoryWrite, "Memory write error M", [&] { f.Write("x", 1); });
  // One byte is left and two are asked for; the failed read must not move the position.
  f.Position = kMaxMemoryFileSize - 1;
  char two[2];
  expect_fatal(kErrMemoryRead, "Memory read error M", [&] { f.Read(two, 2); });
  EXPECT_EQ(f.Position, kMaxMemoryFileSize - 1);
}

TEST_F(VDiskTest, DataFileAboveTheLimitIsFatal) {
  write_file("BIG.FMT", "10\r\n");
  // The load caps the size at the limit, so the extra byte is noticed when it is written to
  // memory. That is why a write error is expected and not a read error.
  write_file("BIG.TLK", std::string(kMaxMemoryFileSize + 1, ' '));
  expect_fatal(kErrMemoryWrite, "Memory write error BIG.TLK", [&] { VDiskOpenTable("BIG.TLK"); });
  EXPECT_EQ(VDiskTableCount(), 0);
}

// ---- Loading, opening and popping ----

TEST_F(VDiskTest, OpenLoadsFromTheFilesAndNeedsTheDataFileName) {
  make_disk_table(BareTableName(payment_kinds::kFile), "12,5", "плащане,код"_cp, {{"В БРОЙ"_cp, "P"}});
  ASSERT_TRUE(VDiskOpenTable(payment_kinds::kFile));
  EXPECT_EQ(CurrentVTable->Name, payment_kinds::kFile);
  // One data row gives last record 3: record 0 is blank, 1 has the titles and 2 the line of "=".
  EXPECT_EQ(CurrentVTable->LastRecord, 3);
  // Popping ends the working copy but leaves the table in the directory, where the next read finds
  // it.
  VDiskPopCurrent();
  EXPECT_EQ(CurrentVTable, nullptr);
  EXPECT_EQ(cell(payment_kinds::kFile, 3, payment_kinds::kCode), "P");

  // Without the extension the table is loaded under its .TLK name, which the
  // open then does not find; opening so again does not load a second copy.
  VDiskCloseTable(payment_kinds::kFile);
  EXPECT_FALSE(VDiskOpenTable(BareTableName(payment_kinds::kFile)));
  EXPECT_FALSE(VDiskOpenTable(BareTableName(payment_kinds::kFile)));
  EXPECT_EQ(VDiskOpenCount(), 0);
  ASSERT_EQ(VDiskTableCount(), 1);
  EXPECT_EQ(VDiskTableAt(0)->Name, payment_kinds::kFile);
}

TEST_F(VDiskTest, MissingFilesEndTheProgram) {
  // The format file is looked for first, so it is the one named while neither file exists. Once it
  // is there, the data file is named.
  expect_fatal(kErrFileNotFound, "File Not Found NONE.FMT", [&] { VDiskOpenTable("NONE.TLK"); });
  write_file("HALF.FMT", "5\r\n");
  expect_fatal(kErrFileNotFound, "File Not Found HALF.TLK", [&] { VDiskOpenTable("HALF.TLK"); });
  EXPECT_EQ(VDiskTableCount(), 0);
}

// The files of a defined table are refused as the disk table refuses them:
// an empty data file, and one whose record 2 is no rule (random bytes of a
// whole number of records); nothing enters the store.
TEST_F(VDiskTest, AFileOfADefinedTableThatIsNoTableIsRefused) {
  // Without the registries the table would not be a defined one, and the stricter checks on its
  // files would not be tested.
  CreateDefinitionRegistries();
  // The widths 3, 5 and 15 make records of 23 bytes, so the size alone gives no reason to refuse
  // the file and the check of record 2 has to do it.
  const std::string noise = orvel::testing::noise_bytes(4 * 23);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    std::string message;
  } cases[] = {
      {"empty", "", kErrFileRead, "File Read error NOM_MERKI.TLK: " + "файлът е празен (0 байта)"_cp},
      {"bytes of four whole records", noise, kErrBadFormat,
       "Bad format NOM_MERKI.TLK: " + "повреден файл - ред 2 не е ред от знаци \"=\""_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("NOM_MERKI.FMT", "3\r\n5\r\n15\r\n");
    write_file(units::kFile, c.bytes);
    expect_fatal(c.code, c.message, [] { VDiskOpenTable(units::kFile); });
    EXPECT_EQ(VDiskTableCount(), 0);
    // The refusal must also leave the file on disk as it was.
    EXPECT_EQ(read_file(units::kFile), c.bytes);
  }
}

TEST_F(VDiskTest, ChangesReachTheDirectoryAtPopAndTheLastPopWins) {
  make_vtable("T", "5,5", "a,b", {{"x", "1"}});
  ASSERT_TRUE(VDiskOpenTable("T.TLK"));
  ASSERT_TRUE(CurrentVTable->SetCell(3, 2, "outer"));
  VTableObj* outer = CurrentVTable;
  // A second open of the same table takes its own copy from the directory, which does not have the
  // "outer" change yet.
  ASSERT_TRUE(VDiskOpenTable("T.TLK"));
  EXPECT_EQ(cell("T.TLK", 3, 2), "1");  // neither copy popped yet
  // This changes the directory entry while both copies are open, and both pops later overwrite it.
  ASSERT_TRUE(VDiskSetCell("T.TLK", 3, 1, "y"));
  EXPECT_EQ(cell("T.TLK", 3, 1), "y");
  ASSERT_TRUE(CurrentVTable->SetCell(3, 1, "inner"));
  VDiskPopCurrent();
  EXPECT_EQ(CurrentVTable, outer);
  EXPECT_EQ(cell("T.TLK", 3, 1), "inner");
  // The whole table is put back at each pop, not the changed cells. The outer copy still has "x"
  // in column 1, so "inner" is lost along with "y".
  VDiskPopCurrent();
  // The outer copy, popped last, replaced the inner one's change.
  EXPECT_EQ(cell("T.TLK", 3, 1), "x");
  EXPECT_EQ(cell("T.TLK", 3, 2), "outer");
  expect_fatal(kErrStackUnderBottom, "Stack under bottom ", [] { VDiskPopCurrent(); });
}

TEST_F(VDiskTest, LoadingAgainReplacesTheEntryAndCloseClearsTheFlag) {
  // The registry is needed for the flag checks: flag 4 is 1 while the table is in the directory
  // and 0 after it is closed.
  CreateDefinitionRegistries();
  make_disk_table(BareTableName(units::kFile), "3,5", "МЯ"_cp, {{"БР"_cp, "1"}});
  ASSERT_TRUE(VDiskOpenTable(units::kFile));
  ASSERT_TRUE(CurrentVTable->SetCell(3, 2, "9"));
  // Reloading discards the memory content; a working copy still open is kept.
  ASSERT_TRUE(VDiskLoadTable(units::kFile));
  EXPECT_EQ(VDiskTableCount(), 1);
  EXPECT_EQ(GetDefFlag(*TableRegistry, units::kFile, 4), 1);
  VDiskCloseTable(units::kFile);
  EXPECT_EQ(GetDefFlag(*TableRegistry, units::kFile, 4), 0);
  EXPECT_EQ(VDiskTableCount(), 0);
  VDiskPopCurrent();  // no entry any more: the change is dropped
  EXPECT_EQ(VDiskTableCount(), 0);
  // The entry is gone, so this read loads the file again. It gives "1" from disk, which shows that
  // the "9" was dropped and never written.
  EXPECT_EQ(cell(units::kFile, 3, units::kWhole), "1");
  EXPECT_EQ(GetDefFlag(*TableRegistry, units::kFile, 4), 1);
}

TEST_F(VDiskTest, AFullDirectoryRefusesLoadsQuietlyAndCreationsFatally) {
  // Takes up every slot, so that the next new name has no room.
  for (int i = 0; i < kVDiskCapacity; ++i) VDiskCreateTableFromWidthStr("T" + std::to_string(i), "4");
  make_disk_table("EXTRA", "4", "", {});
  EXPECT_FALSE(VDiskLoadTable("EXTRA.TLK"));
  EXPECT_FALSE(VDiskOpenTable("EXTRA.TLK"));
  // The refused load must leave no error code behind, or the calls that follow would do nothing.
  EXPECT_EQ(LastErrorCode, 0);
  VDiskCreateTableFromWidthStr("T7", "6");  // an existing name is replaced in place
  EXPECT_EQ(VDiskTableCount(), kVDiskCapacity);
  expect_fatal(kErrStackOver, "Stack over NEW.TLK", [] { VDiskCreateTableFromWidthStr("NEW", "4"); });
}

// ---- Records, cells and layouts ----

TEST_F(VDiskTest, CreatedTablesHaveTwoBlankRecordsAndCheckedWidths) {
  VDiskCreateTableFromWidthStr("basket", "5 ^16,7");
  // Widths 5 and 7 make records of 12 bytes, and two blank records are the 24 blanks expected
  // below. The lookup uses the upper-cased name with the extension that creation added.
  VTableObj* t = nullptr;
  int32_t index = -1;
  VDiskFind("BASKET.TLK", t, index);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Format.Flags, 0);  // never scrambled, whatever the text says
  EXPECT_EQ(t->LastRecord, 1);
  EXPECT_EQ(t->File.Data, std::string(24, ' '));
  // 200 and 51 add up to 251, which is refused; a table of width 250 is created in a later test.
  expect_fatal(kErrTooWideTable, "Too wide table W.TLK", [] { VDiskCreateTableFromWidthStr("W", "200,51"); });
  // The text "x" gives no column at all, and a table without columns is refused.
  expect_fatal(kErrBadFormat, "Bad format E.TLK", [] { VDiskCreateTableFromWidthStr("E", "x"); });
  EXPECT_EQ(VDiskTableCount(), 1);
}

TEST_F(VDiskTest, RecordAndCellErrorsNameTheTable) {
  make_vtable("T", "4,4", "a,b", {});  // records 0 .. 2
  ASSERT_TRUE(VDiskOpenTable("T.TLK"));
  // The reference stays good until the pop at the end, because nothing else is opened or popped in
  // between.
  VTableObj& t = *CurrentVTable;
  std::string text;
  struct Case {
    const char* what;
    int32_t code;
    std::function<void()> action;
  };
  const Case cases[] = {
      {"column 0", kErrColumnOutOfTable, [&] { t.GetCell(1, 0, text); }},
      {"column beyond", kErrColumnOutOfTable, [&] { t.SetCell(1, 3, "x"); }},
      {"put beyond", kErrColumnOutOfTable, [&] { t.PutCell(3, "x"); }},
      {"read at the end", kErrMemoryRead, [&] { t.ReadRecord(3); }},
      {"read beyond", kErrSeekUnderBottom, [&] { t.ReadRecord(4); }},
      {"read negative", kErrSeekUnderBottom, [&] { t.ReadRecord(-1); }},
      {"write beyond", kErrSeekUnderBottom, [&] { t.WriteRecord(4); }},
      {"truncate beyond", kErrSeekUnderBottom, [&] { t.TruncateAt(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_fatal(c.code, ErrorText(c.code) + " T.TLK", c.action);
    // A refused call must not change the number of records.
    EXPECT_EQ(t.LastRecord, 2);
  }
  EXPECT_TRUE(t.WriteRecord(3));  // last + 1 appends
  EXPECT_EQ(t.LastRecord, 3);
  // The row given is the first one removed, so only record 0 is left.
  EXPECT_TRUE(t.TruncateAt(1));
  EXPECT_EQ(t.LastRecord, 0);
  VDiskPopCurrent();
}

TEST_F(VDiskTest, ScrambledTableIsStoredAndFlushedAsItsDataFile) {
  // Widths 15 and 5, scrambled; "0", "abc" and "2000" add no column.
  write_file("S.FMT", "15 ^16\r\n0\r\nabc\r\n2000\r\n5\r\n");
  const std::vector<int> widths = {15, 5};
  std::vector<std::string> plain = {record(widths, {}), record(widths, {"име"_cp, "код"_cp}),
                                    record(widths, {"=====", "="}), record(widths, {"\xFF\xE0x", "1"})};
  std::string stored;
  // Each record is scrambled with its own number, so equal plain records do not give equal stored
  // bytes in general. The length 20 is 15 + 5.
  for (std::size_t n = 0; n < plain.size(); ++n) {
    std::string r = plain[n];
    ScrambleBuffer(r.data(), 20, 20, 1, static_cast<int64_t>(n));
    stored += r;
  }
  write_file("S.TLK", stored);

  ASSERT_TRUE(VDiskOpenTable("S.TLK"));
  EXPECT_EQ(CurrentVTable->column_count(), 2);
  EXPECT_TRUE(CurrentVTable->IsScrambled());
  // Bytes that are not letters have to come back unchanged too, hence the 0xFF in the cell.
  std::string text;
  CurrentVTable->GetCell(3, 1, text);
  EXPECT_EQ(text, "\xFF\xE0x");
  CurrentVTable->GetRowText(1, text);
  EXPECT_EQ(text, plain[1]);
  CurrentVTable->FillBuffer(' ');
  CurrentVTable->PutCell(1, "нов"_cp);
  ASSERT_TRUE(CurrentVTable->WriteRecord(4));
  EXPECT_EQ(CurrentVTable->Buffer.substr(0, 3), "нов"_cp);  // the buffer stays plain
  VDiskPopCurrent();

  // The expected row is built apart from the store. It shows that an appended record is scrambled
  // with its own number, 4, and that the earlier records keep their bytes.
  std::string row4 = record(widths, {"нов"_cp});
  ScrambleBuffer(row4.data(), 20, 20, 1, 4);
  VTableObj* t = nullptr;
  int32_t index = -1;
  VDiskFind("S.TLK", t, index);
  EXPECT_EQ(t->File.Data, stored + row4);

  ASSERT_TRUE(VDiskFlushTable(*t, "OUT", false));
  EXPECT_EQ(read_file("OUT.TLK"), stored + row4);
  // The format is written from the layout in memory, so the lines that added no column are gone,
  // while the scramble mark stays.
  EXPECT_EQ(read_file("OUT.FMT"), "15 ^16\r\n5\r\n");
  // The flushed pair is an ordinary scrambled disk table.
  BaseFObj disk;
  ASSERT_TRUE(disk.Open("OUT"));
  // Reading the flushed files back through the disk table shows that both kinds of table agree on
  // the scrambling.
  disk.GetCell(4, 1, text);
  EXPECT_EQ(text, "нов"_cp);
}

TEST_F(VDiskTest, FlushOfAnInternalFormatRegisterWritesOnlyItsDataFile) {
  CreateDefinitionRegistries();
  make_vtable("R", "4,4", "a,b", {{"1", "2"}});
  // The folder is made here first, so that the flush has a place to write to.
  ASSERT_TRUE(platform::make_dir("REGS"));
  VTableObj* t = nullptr;
  int32_t index = -1;
  VDiskFind("R.TLK", t, index);
  // Under this name no format file is written unless the last argument asks for one, as the second
  // flush does.
  ASSERT_TRUE(VDiskFlushTable(*t, "REGS\\R18_1_2401", false));
  EXPECT_TRUE(platform::file_exists("REGS\\R18_1_2401.TLK"));
  EXPECT_FALSE(platform::file_exists("REGS\\R18_1_2401.FMT"));
  ASSERT_TRUE(VDiskFlushTable(*t, "REGS\\R18_1_2401", true));
  EXPECT_TRUE(platform::file_exists("REGS\\R18_1_2401.FMT"));
}

// ---- Lookups ----

TEST_F(VDiskTest, LookupsCompareUpperCasedCellsFromRecordOne) {
  make_vtable("L", "6,10", "код,име"_cp, {{"A1", "първи"_cp}, {"B22", "втори"_cp}});
  struct Case {
    const char* what;
    // The three lookups have the same signature, so one table of cases serves them all through a
    // function pointer.
    bool (*find)(const std::string&, int32_t, int32_t, int32_t&, std::string&);
    std::string value;
    int32_t row;
    std::string text;
  };
  const Case cases[] = {
      {"exact, lower case", VDiskFindRowExact, "b22", 4, "втори"_cp},
      {"exact title", VDiskFindRowExact, "КОД"_cp, 1, "име"_cp},
      {"exact needs the whole cell", VDiskFindRowExact, "B2", 0, ""},
      {"prefix", VDiskFindRowPrefix, "b2", 4, "втори"_cp},
      {"prefix2", VDiskFindRowPrefix2, "a1-extra", 3, "първи"_cp},
      {"absent", VDiskFindRowExact, "zz", 0, ""},
  };
  ASSERT_TRUE(VDiskOpenTable("L.TLK"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Row and text start with other values, so that a lookup which finds nothing has to reset them
    // to pass.
    int32_t row = 99;
    std::string text = "stale";
    EXPECT_EQ(c.find(c.value, 1, 2, row, text), c.row != 0);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(text, c.text);
  }
  VDiskPopCurrent();
  int32_t row = 0;
  std::string text;
  // The one-call form opens and pops the table itself, so nothing may stay open afterwards.
  EXPECT_TRUE(VDiskLookup("a1", "L.TLK", 1, 2, row, text));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(VDiskOpenCount(), 0);
}

// When the open fails, the one-call accesses report absent or false and pop
// nothing: the caller's own open table stays current.
TEST_F(VDiskTest, OneCallAccessesPopNothingWhenTheOpenFails) {
  make_vtable("MINE", "4", "a", {{"x"}});
  make_disk_table("OTHER", "4", "", {{"k"}});
  ASSERT_TRUE(VDiskOpenTable("MINE.TLK"));
  VTableObj* mine = CurrentVTable;

  auto check_refused = [&](const std::string& table) {
    // Old values in both outputs show that a failed open still clears them.
    int32_t row = 7;
    std::string text = "stale";
    EXPECT_FALSE(VDiskLookup("k", table, 1, 1, row, text));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(text, "");
    text = "stale";
    EXPECT_FALSE(VDiskGetCell(table, 1, 1, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(VDiskSetCell(table, 1, 1, "v"));
    // The caller's table must still be the one that is open; an extra pop would have closed it.
    EXPECT_EQ(VDiskOpenCount(), 1);
    EXPECT_EQ(CurrentVTable, mine);
    EXPECT_EQ(LastErrorCode, 0);
  };
  {
    SCOPED_TRACE("name without its extension");
    check_refused("OTHER");
  }
  {
    SCOPED_TRACE("full directory");
    // The first case loaded OTHER.TLK without opening it, so it holds a slot. Closing it and
    // giving its slot to FLAST leaves the directory full and the table absent, so the open has to
    // load it and cannot.
    for (int32_t i = VDiskTableCount(); i < kVDiskCapacity; ++i) VDiskCreateTableFromWidthStr("F" + std::to_string(i), "4");
    VDiskCloseTable("OTHER.TLK");
    VDiskCreateTableFromWidthStr("FLAST", "4");
    ASSERT_EQ(VDiskTableCount(), kVDiskCapacity);
    check_refused("OTHER.TLK");
  }
  VDiskPopCurrent();
}

TEST_F(VDiskTest, FindByMaskSkipsTheExcludedNameAndReadsTheNumber) {
  for (const char* name : {"U007_18_1", "U001_18_1", "UF_SAMPLE", "U012_18_2"}) VDiskCreateTableFromWidthStr(name, "4");
  VTableObj* t = nullptr;
  int32_t number = 0;
  // Two names fit the mask. U001_18_1 was created later and is found first when nothing is
  // excluded; excluding U001 leaves U007_18_1, whose three masked characters "007" give the number
  // 7.
  ASSERT_TRUE(VDiskFindByMask("U???_18_1.TLK", "U001", t, number));
  EXPECT_EQ(t->Name, "U007_18_1.TLK");
  EXPECT_EQ(number, 7);
  ASSERT_TRUE(VDiskFindByMask("u???_18_1.tlk", "", t, number));
  EXPECT_EQ(t->Name, "U001_18_1.TLK");
  EXPECT_FALSE(VDiskFindByMask("U???_18_3.TLK", "", t, number));
  // A search without a result resets both outputs.
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(number, -1);
  EXPECT_TRUE(MaskMatch("UF_SAMPLE.TLK", "UF_SAMPLE"));  // beyond the mask: any
}

// ---- Text export ----

TEST_F(VDiskTest, ExportTextJoinsCellsAndKeepsLineEndsWithinTheLimit) {
  write_file("X.FMT", "200\r\n200\r\n");
  // Record 0 is 400 blanks and is not exported; the three rows after it are.
  write_file("X.TLK", std::string(400, ' ') + record({200, 200}, {"a b", "c"}) +
                          record({200, 200}, {std::string(200, 'x'), std::string(200, 'y')}) +
                          record({200, 200}, {"", "z"}));
  ASSERT_TRUE(VDiskOpenTable("X.TLK"));
  VDiskExportText(*CurrentVTable, "X.TXT", ';');
  // The long row is cut to 253 characters: 200 of the first cell, the separator and 52 of the
  // second. With CR and LF that makes 255. The last row has no line end.
  EXPECT_EQ(read_file("X.TXT"), "a b;c\r\n" + std::string(200, 'x') + ";" + std::string(52, 'y') + "\r\n;z");
  CurrentVTable->WriteRowsToText("R.TXT", 1);
  // Cut after column 1, the third row is blank and becomes an empty line. Here the last line has
  // its line end too.
  EXPECT_EQ(read_file("R.TXT"), "a b\r\n" + std::string(200, 'x') + "\r\n\r\n");
  expect_fatal(kErrWriteFile, "Write File error X.TLK - NO\\X.TXT",
               [] { VDiskExportText(*CurrentVTable, "NO\\X.TXT", ';'); });
  VDiskPopCurrent();
}

// ---- State file ----

TEST_F(VDiskTest, StateRoundTripRestoresEveryTableExactly) {
  make_disk_table("D1", "6,9", "код,име"_cp, {{"1", "един"_cp}});
  write_file("S.FMT", "3 ^16\r\n4\r\n");
  write_file("S.TLK", std::string(14, '\x7F'));
  ASSERT_TRUE(VDiskOpenTable("D1.TLK"));
  // A cell changed in memory only makes the saved state differ from the disk file, so the final
  // check cannot pass by loading D1 from disk.
  ASSERT_TRUE(CurrentVTable->SetCell(3, 2, "променен"_cp));
  VDiskPopCurrent();
  ASSERT_TRUE(VDiskLoadTable("S.TLK"));  // two whole records and a partial one
  make_vtable("BASKET", "5,7,20", "a,b,c", {{"1", "2", "3"}, {"4", "5", "6"}});
  VDiskCreateTableFromWidthStr("EMPTY", "8");
  ASSERT_TRUE(VDiskOpenTable("EMPTY.TLK"));
  // A table without any record has to survive the round trip as well.
  CurrentVTable->TruncateAt(0);
  VDiskPopCurrent();

  // Taken after the last pop, so the working copies are already back in the directory.
  const std::vector<std::string> before = directory_dump();
  ASSERT_EQ(before.size(), 4u);
  SaveVDiskOnExit();
  restart_store();
  EXPECT_TRUE(VDiskLoadState());
  EXPECT_EQ(directory_dump(), before);
  EXPECT_EQ(cell("D1.TLK", 3, 2), "променен"_cp);

  // Saving what was loaded gives the same file again.
  const std::string image = read_file(kVDiskStateFile);
  // Saving again must give the same bytes, which shows that loading neither lost nor altered a
  // stored field.
  VDiskSaveState("AGAIN.SET");
  EXPECT_EQ(read_file("AGAIN.SET"), image);
  restart_store();
  EXPECT_FALSE(VDiskLoadStateFrom("NONE.SET"));
}

TEST_F(VDiskTest, StateImageLayoutWithAPlainHeaderAndPayloadScrambledFromItsFirstByte) {
  VDiskCreateTableFromWidthStr("T", "1,2");
  ASSERT_TRUE(VDiskSetCell("T.TLK", 1, 2, "ab"));
  StoredTable expected;
  // Created tables carry no flags. Two blank records of 3 bytes make 6 bytes, and column 2 of
  // record 1 starts at 3 + 1 = 4, so "ab" lands in the last two.
  expected.flags = 0;
  expected.data = "    ab";
  expected.position = 6;  // after the write of record 1
  expected.current = 2;
  const std::string payload = state_of(0, {expected});

  DefaultScrambled = 0;
  VDiskSaveState("PLAIN.SET");
  DefaultScrambled = 1;
  VDiskSaveState("SCR.SET");
  // Scrambling is switched on again at this point, so the image helper serves for the 8 header
  // bytes alone and the plain payload is added by hand.
  EXPECT_EQ(read_file("PLAIN.SET"), state_image(payload).substr(0, 8) + payload);
  const std::string scrambled = read_file("SCR.SET");
  ASSERT_EQ(scrambled.size(), 8 + payload.size());
  EXPECT_EQ(scrambled.substr(0, 8), read_file("PLAIN.SET").substr(0, 8));
  // The key runs from the first payload byte and repeats after 256 bytes. The sum is cast back to
  // one byte, so it wraps around.
  for (std::size_t i = 0; i < payload.size(); ++i)
    ASSERT_EQ(static_cast<uint8_t>(scrambled[8 + i]),
              static_cast<uint8_t>(static_cast<uint8_t>(payload[i]) + ScrambleKey[i % 256]))
        << "payload byte " << i;
}

TEST_F(VDiskTest, StateKeepsOnlyTablesThatLiveOnTheVDisk) {
  CreateDefinitionRegistries();
  // Of the four names, the two with a folder and the one defined in the registry are left out of
  // the state file; only the last is kept.
  for (const std::string& name : {std::string("REGS\\R18_1_2401"), std::string("REPORTS\\R18_1"), BareTableName(clients::kFile),
                                 std::string("U001_18_1")})
    VDiskCreateTableFromWidthStr(name, "4");
  SaveVDiskOnExit();
  restart_store();
  ASSERT_TRUE(VDiskLoadState());
  ASSERT_EQ(VDiskTableCount(), 1);
  EXPECT_EQ(VDiskTableAt(0)->Name, "U001_18_1.TLK");

  // A table already loaded keeps its content.
  VDiskCloseTable("U001_18_1.TLK");
  // Created with width 9 while the state file has width 4, so the record length tells which of the
  // two was kept.
  VDiskCreateTableFromWidthStr("U001_18_1", "9");
  ASSERT_TRUE(VDiskLoadState());
  ASSERT_EQ(VDiskTableCount(), 1);
  EXPECT_EQ(VDiskTableAt(0)->record_length(), 9);
}

// A copy onto a loaded name shadows it for the run; the state file holds only
// the copy that lookups find, so the older one never returns after a restart.
TEST_F(VDiskTest, ShadowedCopyIsStoredOnlyAsItsTopmostEntry) {
  make_vtable("A", "4", "a", {{"old"}});
  make_vtable("SRC", "4", "a", {{"new"}});
  ASSERT_TRUE(VDiskCopyTable("SRC.TLK", "A.TLK"));
  EXPECT_FALSE(VDiskCopyTable("NONE.TLK", "A.TLK"));
  // The older A, SRC and the copy on top of the older A make three entries.
  EXPECT_EQ(VDiskTableCount(), 3);
  EXPECT_EQ(cell("A.TLK", 3, 1), "new");
  SaveVDiskOnExit();

  VDiskCloseTable("A.TLK");  // within the run the older entry shows again
  EXPECT_EQ(cell("A.TLK", 3, 1), "old");

  restart_store();
  ASSERT_TRUE(VDiskLoadState());
  EXPECT_EQ(VDiskTableCount(), 2);
  EXPECT_EQ(cell("A.TLK", 3, 1), "new");
  // Closing once must be enough: a second stored entry would show up again here.
  VDiskCloseTable("A.TLK");
  EXPECT_FALSE(VDiskContains("A.TLK"));
}

TEST_F(VDiskTest, StateOfAMillionBytesIsFatalAndKeepsTheOldFile) {
  make_vtable("SMALL", "4", "a", {});
  SaveVDiskOnExit();
  const std::string old_image = read_file(kVDiskStateFile);
  VDiskCreateTableFromWidthStr("BIG", "250");
  ASSERT_TRUE(VDiskOpenTable("BIG.TLK"));
  CurrentVTable->FillBuffer('x');
  // Records 0 and 1 exist since the creation, so the loop starts at 2. The 4000 records of 250
  // bytes reach 1,000,000 bytes with the data alone.
  for (int32_t row = 2; row < 4000; ++row) ASSERT_TRUE(CurrentVTable->WriteRecord(row));
  VDiskPopCurrent();
  expect_fatal(kErrStreamOverflow, "Stream overflow ", [] { SaveVDiskOnExit(); });
  // The overflow must be noticed before the old state file is touched.
  EXPECT_EQ(read_file(kVDiskStateFile), old_image);
}

TEST_F(VDiskTest, DamagedStateFilesAreFatalAndAddNothing) {
  using Change = std::function<void(StoredTable&)>;
  struct Case {
    const char* what;
    // Top is the stored index of the last table, so 1 claims two tables while the payload has one.
    int32_t top;
    Change change;
    std::string trailing;
    int name_length_claim = 0;
  };
  const Change none = [](StoredTable&) {};
  const Case cases[] = {
      {"table count above the directory", 200, none, ""},
      {"table count below zero", -2, none, ""},
      {"more tables than stored", 1, none, ""},
      {"bytes after the last table", 0, none, "x"},
      {"record length 0", 0, [](StoredTable& t) { t.record_length = 0; }, ""},
      {"record length above 2000", 0, [](StoredTable& t) { t.record_length = 2001; }, ""},
      {"no columns", 0, [](StoredTable& t) { t.column_count = 0; t.columns.clear(); }, ""},
      {"181 columns", 0, [](StoredTable& t) { t.column_count = 181; }, ""},
      {"column of width 0", 0, [](StoredTable& t) { t.columns = {{0, 0}, {3, 0}}; }, ""},
      {"column at a wrong offset", 0, [](StoredTable& t) { t.columns = {{1, 0}, {2, 2}}; }, ""},
      {"columns beyond the record", 0, [](StoredTable& t) { t.columns = {{1, 0}, {3, 1}}; }, ""},
      {"columns short of the record", 0, [](StoredTable& t) { t.columns = {{1, 0}, {1, 1}}; }, ""},
      {"name longer than the payload", 0, none, "", 10},
      {"size below zero", 0, [](StoredTable& t) { t.size = -1; }, ""},
      {"size above 2,000,000", 0, [](StoredTable& t) { t.size = kMaxMemoryFileSize + 1; }, ""},
      {"size beyond the payload", 0, [](StoredTable& t) { t.size = 600; }, ""},
      {"position beyond the size", 0, [](StoredTable& t) { t.position = 7; }, ""},
      {"position below zero", 0, [](StoredTable& t) { t.position = -1; }, ""},
      {"record size not the record length", 0, [](StoredTable& t) { t.record_size = 2; }, ""},
      {"record count not size div length", 0, [](StoredTable& t) { t.record_count = 3; }, ""},
      {"current record beyond the count", 0, [](StoredTable& t) { t.current = 3; }, ""},
      {"last record beyond the count", 0, [](StoredTable& t) { t.last = 2; }, ""},
      {"last record below -1", 0, [](StoredTable& t) { t.last = -2; }, ""},
  };
  // A table already in the directory shows that a refused file changes nothing there, not even
  // after some of its fields were read.
  make_vtable("KEEP", "4", "a", {{"k"}});
  const std::vector<std::string> before = directory_dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the undamaged defaults, so the changes do not add up.
    StoredTable t;
    c.change(t);
    std::string payload = state_of(c.top, {t}) + c.trailing;
    if (c.name_length_claim) {
      // The table name's length byte (before the name and the last index).
      payload[payload.size() - 4 - t.name.size() - 1] = static_cast<char>(c.name_length_claim);
    }
    write_file(kVDiskStateFile, state_image(payload));
    expect_fatal(kErrFileRead, "File Read error DStack.set", [] { VDiskLoadState(); });
    EXPECT_EQ(directory_dump(), before);
    EXPECT_EQ(read_file(kVDiskStateFile), state_image(payload));  // nothing written
  }
  // The same table undamaged loads.
  write_file(kVDiskStateFile, state_image(state_of(0, {StoredTable{}})));
  ASSERT_TRUE(VDiskLoadState());
  // The second record is "def" and its column 2 starts at offset 1, which gives "ef".
  EXPECT_EQ(cell("T.TLK", 1, 2), "ef");
}

TEST_F(VDiskTest, EveryTruncationOfAStateFileIsRefused) {
  make_vtable("A", "3,4", "a,b", {{"x", "y"}});
  make_vtable("B", "2", "c", {});
  SaveVDiskOnExit();
  const std::string image = read_file(kVDiskStateFile);
  restart_store();
  // Begins with an empty file and ends one byte short of the whole image, so cuts inside the
  // header are tried as well.
  for (std::size_t k = 0; k < image.size(); ++k) {
    SCOPED_TRACE(k);
    write_file(kVDiskStateFile, image.substr(0, k));
    expect_fatal(kErrFileRead, "File Read error DStack.set", [] { VDiskLoadState(); });
    ASSERT_EQ(VDiskTableCount(), 0);
  }
}

// The save is cut after k bytes of the new image for every k (a full disk
// refuses the rest), and the power fails after each try, dropping whatever the
// save had not flushed. The state file then holds the old image or, once the
// whole new image was written and the save done, the new one; never a mix,
// nothing beside it, and it always loads.
TEST_F(VDiskTest, ASaveCutAtAnyPointLeavesTheOldOrTheNewState) {
  make_vtable("T", "6", "a", {{"old"}});
  SaveVDiskOnExit();
  const std::string old_image = read_file(kVDiskStateFile);
  ASSERT_TRUE(VDiskSetCell("T.TLK", 3, 1, "new"));
  make_vtable("MORE", "4", "b", {{"z"}});
  // A save to another name gives the expected new bytes without touching the state file. It is
  // deleted again because the loop expects the state file to be alone in the directory.
  VDiskSaveState("NEW.SET");
  const std::string new_image = read_file("NEW.SET");
  ASSERT_TRUE(platform::delete_file("NEW.SET"));

  for (std::size_t k = 0; k <= new_image.size(); ++k) {
    SCOPED_TRACE(k);
    platform::FaultInjectingFileSystem faults;
    // Declared after the fault object, so the override ends first and the object outlives its use.
    platform::FileSystemOverride use(faults);
    if (k < new_image.size()) {
      // The first write stops after k bytes. In the last round, where k is the whole size, no
      // fault is set and the save must succeed.
      faults.cut_nth_write(1, static_cast<int64_t>(k));
      expect_fatal(kErrWriteFile, "Write File error DStack.set", [] { SaveVDiskOnExit(); });
    } else {
      SaveVDiskOnExit();
    }
    // The power cut comes before the file is read, so that bytes which were written but not
    // flushed cannot pass as saved.
    faults.power_cut();
    ASSERT_EQ(read_file(kVDiskStateFile), k < new_image.size() ? old_image : new_image);
    // No temporary file is left beside it.
    ASSERT_EQ(platform::list_directory(".").size(), 1u);
  }
  // Whatever a crash left beside it, a start reads the state file alone.
  write_file(std::string(kVDiskStateFile) + ".~1.0", new_image.substr(0, new_image.size() / 2));
  write_file(kVDiskStateFile, old_image);
  restart_store();
  ASSERT_TRUE(VDiskLoadState());
  EXPECT_EQ(cell("T.TLK", 3, 1), "old");
  // The half-written file holds newer data, yet the start must not take anything from it.
  EXPECT_FALSE(VDiskContains("MORE.TLK"));
}

// The program stops at every step of a save (each write, flush, rename and
// folder flush) and the power fails: a save that was reported done is never
// lost, and the state file always loads, holding the old state or the new.
TEST_F(VDiskTest, APowerCutAtAnyStepOfASaveLosesNothingReportedDone) {
  make_vtable("T", "6", "a", {{"old"}});
  SaveVDiskOnExit();
  const std::string old_image = read_file(kVDiskStateFile);
  ASSERT_TRUE(VDiskSetCell("T.TLK", 3, 1, "new"));
  // A run without faults counts the steps, so the loop covers every one of them even when the save
  // gets more or fewer.
  int steps = 0;
  {
    platform::FaultInjectingFileSystem counting;
    platform::FileSystemOverride use(counting);
    SaveVDiskOnExit();
    steps = counting.steps();
  }
  for (int k = 0; k <= steps; ++k) {
    SCOPED_TRACE(k);
    // The counting run and the rounds before may have left the new state on disk, so the old one
    // is put back each time.
    write_file(kVDiskStateFile, old_image);
    {
      platform::FaultInjectingFileSystem faults;
      platform::FileSystemOverride use(faults);
      // With k equal to the number of steps the save runs to its end, and then the new state is
      // required. For a smaller k either state will do, because the stop may come after the new
      // file is in place.
      faults.stop_after(k);
      if (k < steps) {
        expect_fatal(kErrWriteFile, "Write File error DStack.set", [] { SaveVDiskOnExit(); });
      } else {
        SaveVDiskOnExit();
      }
      faults.power_cut();
    }
    ASSERT_EQ(platform::list_directory(".").size(), 1u);
    restart_store();
    ASSERT_TRUE(VDiskLoadState());
    const std::string now = cell("T.TLK", 3, 1);
    if (k == steps) {
      EXPECT_EQ(now, "new");
    } else {
      EXPECT_TRUE(now == "old" || now == "new") << now;
    }
    // The load may have brought "old" back into memory. Without this the next round would save the
    // old state and prove nothing.
    ASSERT_TRUE(VDiskSetCell("T.TLK", 3, 1, "new"));
  }
}

// ---- Control copies ----

// The state file and a changed table's control copy are written together,
// their flushes overlapping. The program stops at every step of such a save
// and the power fails: each of the two files holds its old bytes or its new
// ones, never a mix, no temporary file is left, and a save reported done has
// both new.
TEST_F(VDiskTest, APowerCutAtAnyStepOfASaveWithControlCopiesLeavesEachFileOldOrNew) {
  // With the flag set, a save also writes the tables as files into folder D, as long as that
  // folder exists.
  ControlRecordFlag = 1;
  ASSERT_TRUE(platform::make_dir("D"));
  make_vtable("X", "4,6", "a,b", {{"1", "едно"_cp}});
  SaveVDiskOnExit();
  const std::string old_state = read_file(kVDiskStateFile), old_copy = read_file("D\\X.TLK");
  const std::string format = read_file("D\\X.FMT");
  ASSERT_TRUE(VDiskSetCell("X.TLK", 3, 2, "две"_cp));
  // Each run starts from the old files, its copies' state forgotten, as a
  // new process finds them.
  auto from_old_files = [&] {
    write_file(kVDiskStateFile, old_state);
    write_file("D\\X.TLK", old_copy);
    ForgetControlCopies();
  };
  int steps = 0;
  from_old_files();
  {
    platform::FaultInjectingFileSystem counting;
    platform::FileSystemOverride use(counting);
    SaveVDiskOnExit();
    steps = counting.steps();
  }
  const std::string new_state = read_file(kVDiskStateFile), new_copy = read_file("D\\X.TLK");
  // If old and new were the same, the checks for a mixed file would mean nothing, so the
  // difference is made sure of first.
  ASSERT_NE(new_state, old_state);
  ASSERT_NE(new_copy, old_copy);

  for (int k = 0; k <= steps; ++k) {
    SCOPED_TRACE(k);
    from_old_files();
    {
      platform::FaultInjectingFileSystem faults;
      platform::FileSystemOverride use(faults);
      faults.stop_after(k);
      // The state file or the copy, whichever the stop came in.
      if (k < steps) platform::ui::headless::expect_message("Write File error ");
      // Either file may be the one the stop hits, so the message is matched by its beginning and
      // the exit is caught here, where expect_fatal would want the full text.
      try {
        SaveVDiskOnExit();
        EXPECT_EQ(k, steps) << "a stopped save reported done";
      } catch (const platform::ProcessExit&) {
        EXPECT_LT(k, steps);
        EXPECT_EQ(LastErrorCode, kErrWriteFile);
        // The error state is global and outlives the caught exit. Left set, it would make the
        // store calls of the next round return at once.
        LastErrorCode = 0;
        LastErrorMessage.clear();
        TerminateFlag = false;
      }
      faults.power_cut();
    }
    const std::string state = read_file(kVDiskStateFile), copy = read_file("D\\X.TLK");
    EXPECT_TRUE(state == old_state || state == new_state) << "the state file is torn";
    EXPECT_TRUE(copy == old_copy || copy == new_copy) << "the copy is torn";
    EXPECT_EQ(read_file("D\\X.FMT"), format);
    if (k == steps) {
      EXPECT_EQ(state, new_state);
      EXPECT_EQ(copy, new_copy);
    }
    std::vector<std::string> names;
    for (const char* folder : {".", "D"})
      for (const auto& e : platform::list_directory(folder)) names.push_back(e.name);
    // Both folders are listed, so a temporary file left in either would show up as an extra name.
    EXPECT_EQ(names, (std::vector<std::string>{"D", kVDiskStateFile, "X.FMT", "X.TLK"}));
  }
  // The flag is global too, so it is switched off for the tests that follow.
  ControlRecordFlag = 0;
}

// A full disk while the control copies are written: each copy is replaced
// whole, so every old copy stays as it was and no temporary file is left.
TEST_F(VDiskTest, ControlCopiesCutByAFullDiskStayAsTheyWere) {
  ASSERT_TRUE(platform::make_dir("D"));
  make_vtable("X", "4,6", "a,b", {{"1", "едно"_cp}, {"2", "две"_cp}});
  // The first flush runs without faults and gives the old copy that must survive.
  VDiskFlushAll("D");
  const std::string old_copy = read_file("D\\X.TLK");
  ASSERT_TRUE(VDiskSetCell("X.TLK", 3, 2, "три"_cp));

  {
    // The disk fills in the middle of the data file (its format file, the
    // same as before, is not written again).
    platform::FaultInjectingFileSystem faults;
    platform::FileSystemOverride use(faults);
    faults.cut_nth_write(1, static_cast<int64_t>(old_copy.size() / 2));
    expect_fatal(kErrWriteFile, "Write File error D\\X.TLK", [] { VDiskFlushAll("D"); });
  }

  EXPECT_EQ(read_file("D\\X.TLK"), old_copy);
  // A result of -1 means that the name is not one of a temporary file.
  for (const auto& e : platform::list_directory("D")) EXPECT_EQ(platform::atomic_temp_owner(e.name), -1) << e.name;
}

TEST_F(VDiskTest, ControlCopiesAreWrittenUnderDWithTheFoldersTheyNeed) {
  ControlRecordFlag = 1;
  make_vtable("X", "4,6", "a,b", {{"1", "едно"_cp}});
  make_vtable("REPORTS\\TEMP_UF", "3", "c", {});
  // This name leads out of folder D. The copy is accepted in memory, but no file may appear
  // outside D for it.
  ASSERT_TRUE(VDiskCopyTable("X.TLK", "..\\ESCAPE.TLK"));

  SaveVDiskOnExit();  // no folder D yet: only the state file
  EXPECT_FALSE(platform::dir_exists("D"));
  ASSERT_TRUE(platform::make_dir("D"));
  SaveVDiskOnExit();
  EXPECT_TRUE(platform::file_exists("D\\REPORTS\\TEMP_UF.TLK"));
  EXPECT_TRUE(platform::file_exists("D\\REPORTS\\TEMP_UF.FMT"));
  EXPECT_FALSE(platform::file_exists("ESCAPE.TLK"));
  // Reads the copy on disk as an ordinary table, apart from the one in memory. Record 3 is the
  // first data row.
  auto copied_cell = [] {
    BaseFObj copy;
    EXPECT_TRUE(copy.Open("D\\X.TLK"));
    std::string text;
    copy.GetCell(3, 2, text);
    return text;
  };
  EXPECT_EQ(copied_cell(), "едно"_cp);

  // Without control copies a save leaves them as they are.
  ControlRecordFlag = 0;
  // The table in memory now differs from its copy, so the old text below shows that the copy was
  // left alone.
  ASSERT_TRUE(VDiskSetCell("X.TLK", 3, 2, "две"_cp));
  SaveVDiskOnExit();
  EXPECT_EQ(copied_cell(), "едно"_cp);
}

// A save writes again only the copies of tables changed since their last
// copy; a copy someone else removed or overwrote is written anew, whole.
TEST_F(VDiskTest, ASaveWritesTheControlCopiesOfTheChangedTablesOnly) {
  ControlRecordFlag = 1;
  ASSERT_TRUE(platform::make_dir("D"));
  make_vtable("X", "4,6", "a,b", {{"1", "едно"_cp}});
  make_vtable("Y", "4,6", "a,b", {{"2", "две"_cp}});
  SaveVDiskOnExit();
  const std::string y_copy = read_file("D\\Y.TLK"), y_format = read_file("D\\Y.FMT");
  // A copy that is written anew replaces the old file and gets another inode, while one left alone
  // keeps it. This shows a rewrite even when the bytes would be the same.
  auto inode_of = [](const std::string& name) {
    platform::FileStatus status;
    EXPECT_TRUE(platform::file_status(name, status)) << name;
    return status.inode;
  };
  const uint64_t x_inode = inode_of("D\\X.TLK"), y_inode = inode_of("D\\Y.TLK");

  ASSERT_TRUE(VDiskSetCell("X.TLK", 3, 2, "три"_cp));
  SaveVDiskOnExit();
  EXPECT_NE(inode_of("D\\X.TLK"), x_inode);
  // Y was not changed, so its file must still be the very same one.
  EXPECT_EQ(inode_of("D\\Y.TLK"), y_inode);
  BaseFObj x;
  ASSERT_TRUE(x.Open("D\\X.TLK"));
  std::string text;
  x.GetCell(3, 2, text);
  EXPECT_EQ(text, "три"_cp);
  x.Close();

  const struct {
    const char* what;
    std::function<void()> touch;
  } touches[] = {
      {"the copy removed", [] { ASSERT_TRUE(platform::delete_file("D\\Y.TLK")); }},
      {"the format removed", [] { ASSERT_TRUE(platform::delete_file("D\\Y.FMT")); }},
      {"the copy overwritten", [] { write_file("D\\Y.TLK", std::string(12, 'z')); }},
      {"the format overwritten", [] { write_file("D\\Y.FMT", "9\r\n"); }},
  };
  for (const auto& t : touches) {
    SCOPED_TRACE(t.what);
    t.touch();
    SaveVDiskOnExit();
    // Both files are compared after each case, since damage to one of them must not cost the
    // other.
    EXPECT_EQ(read_file("D\\Y.TLK"), y_copy);
    EXPECT_EQ(read_file("D\\Y.FMT"), y_format);
  }
  ControlRecordFlag = 0;
}

}  // namespace
}  // namespace orvel::data
