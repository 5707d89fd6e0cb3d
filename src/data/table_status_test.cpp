/*
 * Checks the switching of scrambling, protection and built-in widths, the status list and flags
 * line that report them, and the files that saves and conversions leave behind. Each test runs in
 * a temporary directory with a fresh V-disk and definition registries. A conversion is judged from
 * several sides: the raw bytes of the data file, the widths text in the format file or definition,
 * and the rows read back through the table layer. The last tests turn to the control copies under
 * D, their permissions, and the clearing of an abandoned XTEMP copy.
 */
#include "data/schema.h"
#include "data/table_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/settings.h"
#include "data/vdisk.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/ended_process.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::read_file;
using testing::write_file;

// These become records 3 to 5, after titles and rule. The Cyrillic words double as probes: found
// in the raw file bytes they show it is plain, missing they show it is scrambled.
const std::vector<std::pair<std::string, std::string>> kRows = {
    {"1", "мляко"_cp}, {"2", "хляб"_cp}, {"3", "сирене"_cp}};

// The format files of the stock and stock-group tables.
const std::string kStockFormat = BareTableName(stock::kFile) + ".FMT";
const std::string kGroupsFormat = BareTableName(stock_groups::kFile) + ".FMT";

// kRows as the table builders take them.
testing::Rows table_rows() {
  testing::Rows rows;
  for (const auto& [code, text] : kRows) rows.push_back({code, text});
  return rows;
}

class TableStatusTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    VDiskInit();
    CreateDefinitionRegistries();
  }
  void TearDown() override {
    // The V-disk is shut down before the base class undoes its own set-up, the reverse of the
    // order in SetUp.
    VDiskDone();
    testing::TempDirTest::TearDown();
  }

  // A disk table with its header (a defined table's titles, else two) and
  // kRows, stored as its definition (or, without one, its widths text) says.
  static void make_disk_table(const std::string& name, const std::string& widths) {
    testing::make_disk_table(name, widths, testing::titles_of(name, "код,име"_cp), table_rows());
  }
  static void make_vdisk_table(const std::string& name, const std::string& widths,
                               bool scrambled = false) {
    VDiskCreateTableFromWidthStr(name, widths);
    ASSERT_TRUE(VDiskOpenTable(name));
    // Only the format of this V-disk table gets the flag, not its definition, so the two can
    // disagree. It is set before the header and the rows are written.
    if (scrambled) CurrentVTable->Format.Flags |= kFlagScrambled;
    CurrentVTable->InitHeader(testing::titles_of(name, "код,име"_cp), 1);
    testing::append_rows(*CurrentVTable, table_rows());
    VDiskPopCurrent();
  }

  // The rows 3 .. last as read through the table layer.
  static std::vector<std::pair<std::string, std::string>> rows_of(const std::string& name) {
    // Opens the disk files directly, so rows held only on the V-disk are not seen here. Scrambled
    // files come back readable because the table layer follows the flags of the layout.
    BaseFObj t;
    // EXPECT and not ASSERT, because a googletest ASSERT can only be used in a function returning
    // void.
    EXPECT_TRUE(t.Open(name));
    std::vector<std::pair<std::string, std::string>> rows;
    for (int32_t r = 3; r <= t.LastRecord; ++r) {
      std::string a, b;
      t.GetCell(r, 1, a);
      t.GetCell(r, 2, b);
      rows.emplace_back(a, b);
    }
    return rows;
  }
  static std::string first_line(const std::string& file) {
    const std::string text = read_file(file);
    // The format file has one width per line ending in CR LF, with the flags after a caret behind
    // the first width, as in "5 ^16". Without a CR, find gives npos and the whole text is
    // returned.
    return text.substr(0, text.find('\r'));
  }
  static TableDefRec definition(const std::string& name) {
    TableDefRec def;
    // The result is not checked: a name without a definition leaves def to the caller's
    // comparisons.
    DefinitionForTable(name, def);
    return def;
  }
  static void expect_no_work_copy() {
    EXPECT_FALSE(platform::file_exists("XTEMP.TLK"));
    EXPECT_FALSE(platform::file_exists("XTEMP.FMT"));
    // The owner file carries the id of the process that converts, which here is the test itself.
    EXPECT_FALSE(platform::file_exists(kConversionOwnerPrefix + std::to_string(::getpid())));
  }
};

TEST_F(TableStatusTest, ScramblingOnKeepsRecordZeroPlainAndIsIdempotent) {
  make_disk_table("T.TLK", "5,10");
  const std::string plain = read_file("T.TLK");
  // Records are stored without separators, so one record is 5 + 10 = 15 bytes and the first 15
  // bytes of the file are record 0.
  const std::size_t record = 15;

  ScrambleTableOn("T.TLK");
  const std::string scrambled = read_file("T.TLK");
  ASSERT_EQ(scrambled.size(), plain.size());
  EXPECT_EQ(scrambled.substr(0, record), std::string(record, ' '));  // record 0 as it was
  EXPECT_NE(scrambled.substr(record), plain.substr(record));
  // The number after the caret is the sum of the stored flags: 16 scrambled, 4 built-in widths, 2
  // protected. The open bit is masked out before the text is built.
  EXPECT_EQ(first_line("T.FMT"), "5 ^16");
  EXPECT_EQ(rows_of("T.TLK"), kRows);
  expect_no_work_copy();

  const std::string format = read_file("T.FMT");
  // ConvertScrambling compares the layout's flag with the wanted state and returns before it
  // creates the owner file or the copy, so neither file is touched.
  ScrambleTableOn("T.TLK");
  EXPECT_EQ(read_file("T.TLK"), scrambled);
  EXPECT_EQ(read_file("T.FMT"), format);
  expect_no_work_copy();

  ScrambleTableOff("T.TLK");
  EXPECT_EQ(read_file("T.TLK"), plain);
  EXPECT_EQ(first_line("T.FMT"), "5");
  expect_no_work_copy();
}

TEST_F(TableStatusTest, ScramblingOfATableWithBuiltInWidthsChangesItsDefinition) {
  // STOKI is a scrambled, protected table with built-in widths and no format file.
  make_disk_table(stock::kFile, "7,43,10,28,2,12,12,12");
  ASSERT_FALSE(platform::file_exists(kStockFormat));
  const std::string scrambled = read_file(stock::kFile);

  ScrambleTableOff(stock::kFile);
  EXPECT_FALSE(definition(stock::kFile).Scrambled);
  // 6 is 4 for built-in widths plus 2 for protection; scrambling adds 16 and gives the 22 further
  // down.
  EXPECT_EQ(definition(stock::kFile).Widths, "7 ^6,43,10,28,2,12,12,12");
  // The copy gets a format file for its opening, but ConvertCopy deletes it once built-in widths
  // are set on the copy. ReplaceFromCopy then finds none to put back, so none may appear beside
  // the table.
  EXPECT_FALSE(platform::file_exists(kStockFormat));
  EXPECT_NE(read_file(stock::kFile).find("мляко"_cp), std::string::npos);
  EXPECT_EQ(rows_of(stock::kFile), kRows);
  expect_no_work_copy();

  ScrambleTableOn(stock::kFile);
  EXPECT_TRUE(definition(stock::kFile).Scrambled);
  EXPECT_EQ(definition(stock::kFile).Widths, "7 ^22,43,10,28,2,12,12,12");
  // Scrambling the same rows again gives the same bytes as when the table was first built, so the
  // round trip can be compared whole.
  EXPECT_EQ(read_file(stock::kFile), scrambled);
  expect_no_work_copy();
}

TEST_F(TableStatusTest, ProtectionFollowsTheSwitchWhenTheTableIsClosed) {
  make_disk_table(stock_groups::kFile, "3,20");
  ASSERT_FALSE(definition(stock_groups::kFile).Protected);
  // Where file attributes cannot be checked, only the flags in the definition and the format file
  // are compared.
  const bool kept = orvel::testing::attributes_checkable();

  // The switch changes the layout and writes the format file; the attributes follow when the table
  // is closed, which is why both files are checked.
  ProtectTableOn(stock_groups::kFile);
  EXPECT_TRUE(definition(stock_groups::kFile).Protected);
  EXPECT_EQ(first_line(kGroupsFormat), "3 ^2");
  if (kept) {
    EXPECT_EQ(platform::file_attributes(stock_groups::kFile), ProtectedAttributes);
    EXPECT_EQ(platform::file_attributes(kGroupsFormat), ProtectedAttributes);
  }

  ProtectTableOff(stock_groups::kFile);
  EXPECT_FALSE(definition(stock_groups::kFile).Protected);
  // With no flag left the caret part is dropped altogether, not written as zero.
  EXPECT_EQ(first_line(kGroupsFormat), "3");
  if (kept) {
    EXPECT_EQ(platform::file_attributes(stock_groups::kFile), NormalAttributes);
    EXPECT_EQ(platform::file_attributes(kGroupsFormat), NormalAttributes);
  }
  EXPECT_EQ(rows_of(stock_groups::kFile), kRows);
}

TEST_F(TableStatusTest, BuiltInWidthsMoveTheLayoutBetweenFormatFileAndDefinition) {
  make_disk_table(stock_groups::kFile, "3,20");
  InternalFormatOn(stock_groups::kFile);
  // From here on the widths exist only in the definition, so reading the rows below proves that
  // the table opens from it.
  EXPECT_FALSE(platform::file_exists(kGroupsFormat));
  EXPECT_TRUE(definition(stock_groups::kFile).InternalFormat);
  EXPECT_EQ(definition(stock_groups::kFile).Widths, "3 ^4,20");
  EXPECT_EQ(rows_of(stock_groups::kFile), kRows);

  InternalFormatOff(stock_groups::kFile);
  EXPECT_FALSE(definition(stock_groups::kFile).InternalFormat);
  EXPECT_EQ(read_file(kGroupsFormat), "3\r\n20\r\n");
  EXPECT_EQ(rows_of(stock_groups::kFile), kRows);
}

TEST_F(TableStatusTest, AConversionOfAMissingTableEndsTheProgram) {
  // The message names the format file because the layout is loaded first: NONE has no definition
  // to supply widths, and the switch stops before it creates an owner file or a copy.
  testing::expect_fatal(kErrFileNotFound, "File Not Found NONE.FMT", [] { ScrambleTableOn("NONE.TLK"); });
}

TEST_F(TableStatusTest, TheStatusListHasEveryDefinitionWithItsFlags) {
  for (int32_t i = 1; i <= TableRegistry->Count; ++i) {
    TableDefRec def;
    GetDefByIndex(*TableRegistry, i, def);
    // WriteTableStatus asks the V-disk for the flags of each table defined as living there and
    // would try to load an absent one from disk, where this test has no files.
    if (def.OnVDisk) VDiskCreateTableFromWidthStr(def.Name, def.Widths);
  }
  // Scrambled in its V-disk format only, so the "1" expected in row 14 shows that the list reports
  // the loaded table and not the definition.
  make_vdisk_table(stock_groups::kFile, "3,20", true);
  ASSERT_TRUE(platform::make_dir("REPORTS"));
  WriteTableStatus("REPORTS\\TEMP.TLK");

  BaseFObj t;
  ASSERT_TRUE(t.Open("REPORTS\\TEMP.TLK"));
  // Two records for titles and rule, then one per definition of both registries.
  ASSERT_EQ(t.LastRecord, 2 + TableRegistry->Count + RegisterRegistry->Count);
  // The row of a definition's running number; 0 gives the titles.
  auto row = [&](int32_t position) {
    std::vector<std::string> cells;
    for (int32_t col = 1; col <= 7; ++col) {
      std::string cell;
      // Running number n is at record n + 2, so number 11 is read from record 13.
      t.GetCell(position == 0 ? 1 : position + 2, col, cell);
      cells.push_back(cell);
    }
    return cells;
  };
  using Cells = std::vector<std::string>;
  EXPECT_EQ(row(0), (Cells{"поз."_cp, "файл"_cp, "тип"_cp, "шифр."_cp, "вътр.фо"_cp, "RSHA", "V-disk"}));
  EXPECT_EQ(row(1), (Cells{"1", cash_operators::kFile, "0", "", "", "", "1"}));
  EXPECT_EQ(row(11), (Cells{"11", stock::kFile, "0", "1", "1", "1", ""}));
  EXPECT_EQ(row(14), (Cells{"14", stock_groups::kFile, "0", "1", "", "", "1"}));
  // The running number goes on from the tables into the register families instead of starting
  // again.
  EXPECT_EQ(row(20), (Cells{"20", "REGS\\R18_1_", "0", "1", "1", "1", ""}));
  EXPECT_EQ(row(29), (Cells{"29", "REGS\\RF_", "0", "1", "1", "1", ""}));
}

TEST_F(TableStatusTest, AnEditOfAVDiskTableConvertsItsCurrentRowsAndReloadsThem) {
  make_vdisk_table(stock_groups::kFile, "3,20");
  make_vdisk_table(table_status::kFile, "5,40,5,7,7,7,7");
  ASSERT_TRUE(VDiskOpenTable(table_status::kFile));  // the editor's working copy

  // The table has existed only in memory so far. The edit must flush it to files before
  // ScrambleTableOn can open them, then load the converted files back.
  ApplyTableStatusEdit(stock_groups::kFile, "1", 4);

  ASSERT_NE(CurrentVTable, nullptr);
  EXPECT_EQ(CurrentVTable->Name, table_status::kFile);
  EXPECT_EQ(VDiskOpenCount(), 1);
  VTableObj* table = nullptr;
  int32_t index = -1;
  // Looked up only after the edit, because the edit loads the table again and an earlier pointer
  // might not refer to the new one.
  VDiskFind(stock_groups::kFile, table, index);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsScrambled());
  EXPECT_TRUE(definition(stock_groups::kFile).Scrambled);
  EXPECT_EQ(rows_of(stock_groups::kFile), kRows);  // the files hold the rows, scrambled
  EXPECT_EQ(read_file(stock_groups::kFile).find("хляб"_cp), std::string::npos);
  std::string cell;
  table->GetCell(4, 2, cell);
  EXPECT_EQ(cell, "хляб"_cp);
  expect_no_work_copy();

  // The same value again, another column, and a register family change nothing.
  const std::string stored = read_file(stock_groups::kFile);
  // This call still flushes and reloads the table, but the flag already matches, so no conversion
  // runs and the bytes stay equal. The other two return before touching any file.
  ApplyTableStatusEdit(stock_groups::kFile, "1", 4);
  ApplyTableStatusEdit(stock_groups::kFile, "1", 3);
  ApplyTableStatusEdit("REGS\\R18_1_", "0", 4);
  EXPECT_EQ(read_file(stock_groups::kFile), stored);
  // A single register file answers with the definition of its family, which the "0" above must not
  // have cleared.
  EXPECT_TRUE(definition("REGS\\R18_1_2403.TLK").Scrambled);
  VDiskPopCurrent();
}

TEST_F(TableStatusTest, TheInfoLineNamesTheShownTablesFlags) {
  make_disk_table(stock::kFile, "7,43,10,28,2,12,12,12");
  make_disk_table("T.TLK", "5,10");
  make_vdisk_table(stock_groups::kFile, "3,20", true);
  // The variable stock does not hide the namespace: a name in front of :: is looked up only among
  // namespaces, types and templates.
  BaseFObj stock, plain;
  ASSERT_TRUE(stock.Open(stock::kFile));
  ASSERT_TRUE(plain.Open("T.TLK"));
  VTableObj* groups = nullptr;
  int32_t index = -1;
  VDiskFind(stock_groups::kFile, groups, index);
  ASSERT_NE(groups, nullptr);

  TableInfoText(&stock, nullptr);
  EXPECT_EQ(TableInfoLine, "1110");
  TableInfoText(nullptr, groups);
  // The first digit comes from the table's format, set by the helper, and the last from its
  // definition's V-disk flag.
  EXPECT_EQ(TableInfoLine, "1001");
  TableInfoText(&plain, nullptr);  // four zeros show as nothing
  EXPECT_EQ(TableInfoLine, "");
  TableInfoText(nullptr, nullptr);
  EXPECT_EQ(TableInfoLine, "");
}

// With control copies on, every save writes the copies under D and turns them
// plain; each file is replaced whole, never rewritten in place, so a crash
// leaves the old copy or the new one. A link made to the old file still holds
// the old bytes after the save, which a rewrite in place would have changed.
TEST_F(TableStatusTest, ControlCopiesAreReplacedWholeNeverRewrittenInPlace) {
  ASSERT_TRUE(platform::make_dir("D"));
  ControlRecordFlag = 1;
  make_vdisk_table("X.TLK", "5,10", true);
  SaveVDiskOnExit();
  const std::string first = read_file("D\\X.TLK");
  const std::string first_format = read_file("D\\X.FMT");
  EXPECT_EQ(rows_of("D\\X.TLK"), kRows);  // plain
  // A hard link is a second name for the same file, so it keeps the old content if D\X.TLK is
  // replaced and would change with it if rewritten. System calls need the forward slash.
  ASSERT_EQ(::link("D/X.TLK", "OLD.TLK"), 0);
  ASSERT_EQ(::link("D/X.FMT", "OLD.FMT"), 0);

  ASSERT_TRUE(VDiskSetCell("X.TLK", 3, 2, "масло"_cp));
  SaveVDiskOnExit();

  EXPECT_EQ(rows_of("D\\X.TLK")[0].second, "масло"_cp);
  EXPECT_EQ(read_file("OLD.TLK"), first);
  EXPECT_EQ(read_file("OLD.FMT"), first_format);
  expect_no_work_copy();
  // A result of -1 means the name is not a temporary file of an atomic write, so none was left in
  // D.
  for (const auto& e : platform::list_directory("D")) EXPECT_EQ(platform::atomic_temp_owner(e.name), -1) << e.name;
  ControlRecordFlag = 0;
}

// The system's file system, noting every file written while others than its
// owner could read it.
class ExposureWatch final : public platform::FileSystem {
 public:
  // The system paths of those files, each once, in order.
  const std::vector<std::string>& exposed() const { return exposed_; }

  // Both ways of opening return a wrapped file, so a write is noted whichever one the caller used.
  std::unique_ptr<platform::File> open(const std::string& path, platform::OpenMode mode) override {
    return watched(base_.open(path, mode), path);
  }
  std::unique_ptr<platform::File> open_private(const std::string& path, platform::OpenMode mode) override {
    return watched(base_.open_private(path, mode), path);
  }
  bool rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  bool link(const std::string& from, const std::string& to) override { return base_.link(from, to); }
  bool remove(const std::string& path) override { return base_.remove(path); }
  bool sync_dir(const std::string& path) override { return base_.sync_dir(path); }

 private:
  // Passes everything on to the real file. Only write_at and append are noted, as they are the
  // calls that put bytes into it; the watch must outlive the files it hands out.
  class WatchedFile final : public platform::File {
   public:
    WatchedFile(std::unique_ptr<platform::File> file, ExposureWatch& watch, std::string path)
        : file_(std::move(file)), watch_(watch), path_(std::move(path)) {}
    int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
      return file_->read_at(offset, buffer, count);
    }
    bool write_at(int64_t offset, const void* data, int64_t count) override {
      // Noted before the bytes go out, so the permissions seen are those in force when they
      // arrive.
      watch_.note(path_);
      return file_->write_at(offset, data, count);
    }
    bool append(const void* data, int64_t count) override {
      watch_.note(path_);
      return file_->append(data, count);
    }
    int64_t size() override { return file_->size(); }
    bool truncate(int64_t size) override { return file_->truncate(size); }
    bool sync() override { return file_->sync(); }
    bool close() override { return file_->close(); }
    void take_metadata_of(const std::string& path) override { file_->take_metadata_of(path); }

   private:
    std::unique_ptr<platform::File> file_;
    ExposureWatch& watch_;
    std::string path_;
  };

  std::unique_ptr<platform::File> watched(std::unique_ptr<platform::File> file, const std::string& path) {
    // A failed open stays null, so the caller sees the same failure as without the watch.
    return file ? std::make_unique<WatchedFile>(std::move(file), *this, path) : nullptr;
  }
  void note(const std::string& path) {
    // 077 covers the group and other bits: 0644 leaves 044 and counts as exposed, 0600 leaves 0
    // and does not. A path already listed is not added again.
    if ((orvel::testing::permission_bits(path) & 077) != 0 &&
        std::find(exposed_.begin(), exposed_.end(), path) == exposed_.end())
      exposed_.push_back(path);
  }

  platform::FileSystem& base_ = platform::posix_file_system();
  std::vector<std::string> exposed_;
};

// The state file and the control copies of the tables that hold entry-key
// hashes, with the conversion copy each of them goes through, are owner-only
// before their first byte is written, whatever the umask; a save over the
// wider files an earlier version left narrows them.
TEST_F(TableStatusTest, TheKeysHashesAreNeverWrittenWhereOthersCanReadThem) {
  // With a umask of 0 nothing is taken away from the mode a file is created with, so a file ends
  // up owner-only just when the code asks for it.
  const orvel::testing::UmaskSet permissive(0);
  ASSERT_TRUE(platform::make_dir("D"));
  ControlRecordFlag = 1;
  for (const char* name : {cash_operators::kFile, general_settings::kFile}) make_vdisk_table(name, "5,10", true);
  const std::vector<std::string> saved = {"DStack.set", std::string("D/") + cash_operators::kFile,
                                          std::string("D/") + general_settings::kFile};
  ExposureWatch watch;
  {
    // The override lasts for this block only; the checks below run on the usual file system.
    platform::FileSystemOverride use(watch);
    SaveVDiskOnExit();
    for (const std::string& file : saved) ASSERT_EQ(::chmod(file.c_str(), 0644), 0) << file;
    ForgetControlCopies();  // the wider files as a new process finds them
    // Only one of the tables changes, yet the files of both must come out narrowed to 0600.
    ASSERT_TRUE(VDiskSetCell(cash_operators::kFile, 3, cash_operators::kName, "масло"_cp));
    SaveVDiskOnExit();
  }
  EXPECT_EQ(rows_of(std::string("D\\") + cash_operators::kFile)[0].second, "масло"_cp);  // converted to plain
  // Other files may be exposed. The names are searched for inside the path, so a temporary file
  // whose name contains one of them is caught as well.
  for (const std::string& path : watch.exposed())
    for (const std::string& secret : {std::string("DStack.set"), BareTableName(cash_operators::kFile),
                                      BareTableName(general_settings::kFile), std::string("XTEMP.TLK")})
      EXPECT_EQ(path.find(secret), std::string::npos) << path;
  for (const std::string& file : saved)
    EXPECT_EQ(orvel::testing::permission_bits(file), 0600) << file;
  EXPECT_EQ(orvel::testing::permission_bits("D"), 0700);
  ControlRecordFlag = 0;
}

// What a conversion that never ended left: its copy goes unless a running
// program works on it.
TEST_F(TableStatusTest, AConversionCopyIsRemovedOnlyWhenNobodyWorksOnIt) {
  const int child = orvel::testing::ended_process_id();
  struct Case {
    const char* what;
    std::vector<int> owners;
    bool kept;
  } cases[] = {
      {"no owner", {}, false},
      {"an owner that has ended", {child}, false},
      {"a running owner", {child, ::getppid()}, true},
  };
  // The running owner has to stay the last case: its owner file survives the call and would keep
  // the copy in a case that came after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("XTEMP.TLK", "x");
    write_file("XTEMP.FMT", "5\r\n");
    // The parent process stands in for a running owner, since it is alive while the test runs and
    // has another id than the test.
    for (int owner : c.owners) write_file(kConversionOwnerPrefix + std::to_string(owner), "");
    RemoveStaleConversionCopy();
    EXPECT_EQ(platform::file_exists("XTEMP.TLK"), c.kept);
    EXPECT_EQ(platform::file_exists("XTEMP.FMT"), c.kept);
    // The mark of an ended process goes even when a running owner keeps the copy itself.
    EXPECT_FALSE(platform::file_exists(kConversionOwnerPrefix + std::to_string(child)));
    EXPECT_EQ(platform::file_exists(kConversionOwnerPrefix + std::to_string(::getppid())), c.kept);
  }
}

}  // namespace
}  // namespace orvel::data
