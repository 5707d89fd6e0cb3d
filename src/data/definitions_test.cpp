/*
 * Checks the definition registries from the parsing of single lines up to the choice of a table's
 * definition. Some tests load only the built-in lines; others write format or data files first and
 * then build both registries, so that the effect of the files shows in the stored entries. The
 * registries and the message hook are global, which makes the state at the start of a test matter.
 * Expected widths and flags assume that the three default bytes are 1.
 */
#include "data/definitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/hooks.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "support/temp_dir.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {
namespace {

// Tests on this fixture write files under bare relative names. Some also expect null registry
// pointers at the start, so nothing may leave a registry behind for the next test.
class DefinitionsTest : public testing::TempDirTest {};

TEST_F(DefinitionsTest, EveryBuiltInTableLineParses) {
  // Loads the lines alone, without the format-file step, so the widths below are what parsing
  // gives. The register registry must stay null.
  LoadTableDefs();
  ASSERT_TRUE(TableRegistry);
  EXPECT_FALSE(RegisterRegistry);
  struct Case {
    const char* name;
    const char* widths;
    bool disk_table;  // scrambled, internal and protected by default; else V-disk
  };
  // Listed in the order of the built-in lines, since the position is checked as the index. The two
  // disk tables show the default suffix, 16 + 2 + 4 = 22, after their first width; the V-disk
  // tables show their widths unchanged.
  const Case cases[] = {
      {cash_operators::kFile, "4,30,15,2,10,10,4", false},
      {table_descriptions::kFile, "29,25,50,10", false},
      {roles::kFile, "4,15,40,2,10,11", false},
      {operators::kFile, "5,40,5,5,2,10,10,11,10", false},
      {payment_kinds::kFile, "12,5,10,2,10,10,10", false},
      {trading_sites::kFile, "5,12,40,2,10,10,10", false},
      {general_settings::kFile, "40,25,10,10", false},
      {workplaces::kFile, "5,12,20,20,2,10,10,10", false},
      {operator_state::kFile, "5,5,5,20", false},
      {clients::kFile, "7 ^22,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10", true},
      {stock::kFile, "7 ^22,43,10,28,2,12,12,12", true},
      {units::kFile, "3,5,15", false},
      {document_counters::kFile, "4,10,10,40,10,10", false},
      {stock_groups::kFile, "3,20", false},
      {device_settings::kFile, "40,25,10,10", false},
      {printer_list::kFile, "4,40,25", false},
      {events::kFile, "4,21,2,10,10,11", false},
      {operator_settings::kFile, "40,25,10,10", false},
      {table_status::kFile, "5,40,5,7,7,7,7", false},
  };
  ASSERT_EQ(TableRegistry->Count, 19);
  EXPECT_EQ(TableRegistry->SearchMode, 0);
  int index = 0;
  for (const auto& c : cases) {
    // Raised before use because entries are numbered from 1.
    ++index;
    EXPECT_EQ(FindDef(*TableRegistry, c.name), index) << c.name;
    TableDefRec rec;
    GetDefByName(*TableRegistry, c.name, rec);
    EXPECT_EQ(rec.Name, c.name);
    EXPECT_EQ(rec.Widths, c.widths) << c.name;
    EXPECT_EQ(rec.Type, 0);
    EXPECT_EQ(rec.Scrambled, c.disk_table) << c.name;
    EXPECT_EQ(rec.InternalFormat, c.disk_table) << c.name;
    EXPECT_EQ(rec.Protected, c.disk_table) << c.name;
    EXPECT_EQ(rec.OnVDisk, !c.disk_table) << c.name;
    // The titles: one per column of the layout.
    EXPECT_EQ(FieldCount(rec.Titles, ','), FieldCount(rec.Widths, ',')) << c.name;
  }
  TableDefRec rec;
  GetDefByName(*TableRegistry, table_descriptions::kFile, rec);
  EXPECT_EQ(rec.Titles, "път     таблица,вид таблица,описание,редакция"_cp);
  GetDefByName(*TableRegistry, clients::kFile, rec);
  // The clients table has 16 columns, so reading the last title shows that none was lost on the
  // way.
  EXPECT_EQ(NthField(rec.Titles, 16, ','), "д3"_cp);
  EXPECT_EQ(FindDef(*TableRegistry, "stoki.tlk"), 0);  // names are compared as stored
  // FindDef does no normalising: the bare name lacks the extension of the stored one.
  // DefinitionForTable is the function that normalises first.
  EXPECT_EQ(FindDef(*TableRegistry, BareTableName(stock::kFile)), 0);
}

TEST_F(DefinitionsTest, RegisterRegistryFindsFamiliesByPrefix) {
  LoadRegisterDefs();
  ASSERT_TRUE(RegisterRegistry);
  ASSERT_EQ(RegisterRegistry->Count, 10);
  EXPECT_EQ(RegisterRegistry->SearchMode, 1);
  // Repeats the line-to-kind mapping of the code under test, so a register line that is moved
  // without its kind fails here.
  const int32_t kinds[] = {1, 2, 3, 4, 5, 101, 200, 300, 301, 601};
  for (int k = 1; k <= 10; ++k) {
    TableDefRec rec;
    GetDefByIndex(*RegisterRegistry, k, rec);
    EXPECT_EQ(rec.Widths, RegisterWidths(kinds[k - 1])) << k;
    EXPECT_EQ(rec.Titles, RegisterTitles(kinds[k - 1])) << k;
    // The built-in lines say 0 for these flags; they are on because LoadLines sets the defaults
    // after the layout.
    EXPECT_TRUE(rec.Scrambled && rec.InternalFormat && rec.Protected) << k;
    EXPECT_FALSE(rec.OnVDisk);
  }
  struct Case {
    const char* name;
    int32_t index;
  };
  // The first four names continue a stored prefix. The last three fail for different reasons:
  // there is no such family, the directory part is missing, and the case differs.
  const Case cases[] = {{"REGS\\R18_1_2403.TLK", 1}, {"REGS\\RN_2403.TLK", 6},
                        {"REGS\\RF_2403.TLK", 10},   {"REGS\\TURN_24.TLK", 8},
                        {"REGS\\R18_6_2403.TLK", 0}, {"R18_1_2403.TLK", 0},
                        {"regs\\r18_1_2403.tlk", 0}};
  for (const auto& c : cases) EXPECT_EQ(FindDef(*RegisterRegistry, c.name), c.index) << c.name;
  // Flag 1 is on for this family. The three checks after it all give 0, for a flag that is off, a
  // flag number out of range and a name with no entry.
  EXPECT_EQ(GetDefFlag(*RegisterRegistry, "REGS\\LOG_2403.TLK", 1), 1);
  EXPECT_EQ(GetDefFlag(*RegisterRegistry, "REGS\\LOG_2403.TLK", 4), 0);
  EXPECT_EQ(GetDefFlag(*RegisterRegistry, "REGS\\LOG_2403.TLK", 5), 0);
  EXPECT_EQ(GetDefFlag(*RegisterRegistry, "NOTHING", 1), 0);
}

// Needs no fixture, because parsing a line touches neither files nor registries.
TEST(DefinitionLine, ParsingCases) {
  struct Case {
    const char* line;
    const char* name;
    const char* widths;
    const char* titles;
    bool scrambled, internal, prot, vdisk;
  };
  const Case cases[] = {
      // A V-disk line stays as written.
      {"A.TLK;0;1;1;0;1;3 ^4,5;x,y", "A.TLK", "3 ^4,5", "x,y", true, true, false, true},
      // Internal format without widths is turned off; no defaults without widths.
      {"B.TLK;0;0;1;0;0;;t", "B.TLK", "", "t", false, false, false, false},
      // A disk table gets the defaults and a new suffix; the old one is dropped.
      {"C.TLK;0;0;0;0;0;9 ^2;z", "C.TLK", "9 ^22,", "z", true, true, true, false},
      // Only the integer 1 is on.
      {"D.TLK;0;2;yes;1x;1;4;a;b;c", "D.TLK", "4", "a;b;c", false, false, false, true},
      {"E.TLK", "E.TLK", "", "", false, false, false, false},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, but the parser clears the record in any case, so no case depends
    // on the one before.
    TableDefRec rec;
    ParseTableDefLine(c.line, rec);
    EXPECT_EQ(rec.Name, c.name) << c.line;
    EXPECT_EQ(rec.Widths, c.widths) << c.line;
    EXPECT_EQ(rec.Titles, c.titles) << c.line;
    EXPECT_EQ(rec.Scrambled, c.scrambled) << c.line;
    EXPECT_EQ(rec.InternalFormat, c.internal) << c.line;
    EXPECT_EQ(rec.Protected, c.prot) << c.line;
    EXPECT_EQ(rec.OnVDisk, c.vdisk) << c.line;
  }
  TableDefRec rec;
  // The type takes any integer, unlike the flags, where only 1 counts.
  ParseTableDefLine("T.TLK;7;0;0;0;0;1,2;", rec);
  EXPECT_EQ(rec.Type, 7);
}

TEST_F(DefinitionsTest, AFormatFileTooWideForItsDefinitionIsRefusedWithItsName) {
  std::string nine_wide;
  // Each width is within the record limit, but the sum of 9 x 249 = 2241 is far over 250. This
  // table has no internal-format flag, so the file is not set aside as a stray and reaches the
  // size check.
  for (int i = 0; i < 9; ++i) nine_wide += "249\r\n";
  testing::write_file("NOM_GRUPI.FMT", nine_wide);
  testing::expect_fatal(kErrFileRead, "File Read error NOM_GRUPI.FMT", [] { CreateDefinitionRegistries(); });
}

TEST_F(DefinitionsTest, FormatFileOverridesTheWidthsOfATableWithoutBuiltInOnes) {
  // The suffix 16 holds the scrambled bit alone, and the blank line in the middle must not become
  // a column.
  testing::write_file(BareTableName(stock_groups::kFile) + ".FMT", "3 ^16\r\n\r\n30\r\n");
  CreateDefinitionRegistries();
  EXPECT_EQ(TableRegistry->Count, 19);
  TableDefRec rec;
  GetDefByName(*TableRegistry, stock_groups::kFile, rec);
  EXPECT_EQ(rec.Widths, "3 ^16,30");  // empty lines add no width
  EXPECT_TRUE(rec.Scrambled);
  // Bit 2 is missing from 16, so protected is off.
  EXPECT_FALSE(rec.Protected);
  // The format file has no say over the V-disk flag, which stays as the built-in line set it.
  EXPECT_TRUE(rec.OnVDisk);
  // Without format files the entries stay as built in.
  GetDefByName(*TableRegistry, clients::kFile, rec);
  EXPECT_EQ(rec.Widths, "7 ^22,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10");
  // The loaded layout of NOM_GRUPI takes the scrambled bit from its file.
  FMTObj fmt;
  ASSERT_TRUE(fmt.LoadFormat(BareTableName(stock_groups::kFile)));
  EXPECT_EQ(fmt.Flags, kFlagScrambled);
  // The record length is the sum of the widths, 3 + 30, with the suffix left out.
  EXPECT_EQ(fmt.RecordLength, 33);
}

// A table with built-in widths is read with them. A format file beside it
// that describes the same columns may carry its storage flags (the one the
// switch of built-in widths writes); one that describes other columns is not
// the table's and is never used, whatever it holds: the first such file is
// said by name, once in the run.
TEST_F(DefinitionsTest, AFormatFileThatDisagreesWithBuiltInWidthsIsReportedAndNeverUsed) {
  std::vector<std::string> shown;
  // The hook holds a reference to the local vector, so it has to be removed before the test
  // returns.
  TempMessageHook = [&](const std::string& heading, const std::string& text, double) {
    shown.push_back(heading + ": " + text);
  };
  struct Case {
    const char* what;
    const char* format;
    const char* widths;  // of the definition afterwards
    bool scrambled, prot;
  } cases[] = {
      {"the same columns with flags", "7 ^2\r\n43\r\n10\r\n28\r\n2\r\n12\r\n12\r\n12\r\n",
       "7 ^2,43,10,28,2,12,12,12", false, true},
      {"the first two columns", "7\r\n43\r\n", "7 ^22,43,10,28,2,12,12,12", true, true},
      {"other columns with flags", "7 ^0\r\n50\r\n", "7 ^22,43,10,28,2,12,12,12", true, true},
      {"wider than any definition", "249\r\n249\r\n", "7 ^22,43,10,28,2,12,12,12", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(BareTableName(stock::kFile) + ".FMT", c.format);
    // Rebuilding starts again from the built-in line, so flags taken from the previous case's file
    // do not carry over.
    CreateDefinitionRegistries();
    TableDefRec rec;
    GetDefByName(*TableRegistry, stock::kFile, rec);
    EXPECT_EQ(rec.Widths, c.widths);
    EXPECT_TRUE(rec.InternalFormat);
    EXPECT_EQ(rec.Scrambled, c.scrambled);
    EXPECT_EQ(rec.Protected, c.prot);
    FMTObj fmt;
    ASSERT_TRUE(fmt.LoadFormat(stock::kFile));
    // 7 + 43 + 10 + 28 + 2 + 3 x 12 = 126, the same in every case because a file with other
    // columns is not used.
    EXPECT_EQ(fmt.RecordLength, 126);
    EXPECT_EQ(fmt.ColumnCount, 8);
  }
  // Three of the four files are strays, yet one message is expected, since the same file name is
  // reported once in a run.
  EXPECT_EQ(shown, std::vector<std::string>{"Чужд файл на формат: Файлът STOKI.FMT не отговаря на вградените "
                                            "колони на STOKI.TLK и не се използва"_cp});
  TempMessageHook = nullptr;
}

TEST_F(DefinitionsTest, RegistriesAreBuiltAnewAndEntriesCanBeAdded) {
  CreateDefinitionRegistries();
  ASSERT_TRUE(DefinitionRegistriesExist());
  const int32_t index = TableRegistry->AddName("EXTRA.TLK");
  // The 19 built-in tables take indexes 1 to 19.
  EXPECT_EQ(index, 20);
  TableDefRec rec;
  GetDefByIndex(*TableRegistry, index, rec);
  EXPECT_EQ(rec.Name, "EXTRA.TLK");
  EXPECT_TRUE(rec.Scrambled);  // a new disk-table entry gets the defaults
  EXPECT_TRUE(rec.Protected);
  // Internal format stands for built-in widths, and an added name has none.
  EXPECT_FALSE(rec.InternalFormat);
  // A second call finds the entry and completes it again without adding another.
  EXPECT_EQ(TableRegistry->AddName("EXTRA.TLK"), 20);

  // The widths are stored exactly as given, with no suffix, although the entry has flags on.
  SetDefWidths("EXTRA.TLK", "1,2");
  // Puts the entry on the V-disk (flag 4); the next call turns scrambled (flag 1) off. Both pass
  // empty widths, which must leave "1,2" in place.
  SetDefFlag(*TableRegistry, "EXTRA.TLK", 0, "", 1, 4);
  SetDefFlag(*TableRegistry, "EXTRA.TLK", 0, "", 0, 1);
  GetDefByName(*TableRegistry, "EXTRA.TLK", rec);
  EXPECT_EQ(rec.Widths, "1,2");
  EXPECT_TRUE(rec.OnVDisk);
  EXPECT_FALSE(rec.Scrambled);
  // Indexes 0 and 21 lie just outside the 20 entries. Each must clear the record, which still
  // holds the previous result.
  GetDefByIndex(*TableRegistry, 0, rec);
  EXPECT_EQ(rec.Name, "");
  GetDefByIndex(*TableRegistry, 21, rec);
  EXPECT_EQ(rec.Name, "");

  CreateDefinitionRegistries();
  // Back to 19 because the rebuild drops EXTRA.TLK along with the old registry.
  EXPECT_EQ(TableRegistry->Count, 19);
  EXPECT_EQ(RegisterRegistry->Count, 10);
  LoadTableDefs();  // loading again replaces, never duplicates
  EXPECT_EQ(TableRegistry->Count, 19);

  // The registry never grows past its 100 entries.
  for (int i = 0; i < 120; ++i) TableRegistry->AddName("T" + std::to_string(i) + ".TLK");
  // From 19 entries there is room for 81 more, so T0 to T80 are stored and the remaining 39 calls
  // add nothing.
  EXPECT_EQ(TableRegistry->Count, kMaxDefinitions);
  EXPECT_EQ(TableRegistry->AddName("ONE_MORE.TLK"), 0);
}

TEST_F(DefinitionsTest, OneRuleChoosesTheDefinitionOfATable) {
  TableDefRec rec;
  // Without registries the function must return false and not follow a null pointer.
  EXPECT_FALSE(DefinitionForTable(BareTableName(stock::kFile), rec));  // no registries yet
  CreateDefinitionRegistries();
  struct Case {
    std::string name;
    const char* definition;
  };
  // The first three names match once normalised for case, blanks and extension. A table name under
  // REGS is sought among the registers only, and REGS further along the path does not make a
  // register.
  const Case cases[] = {{"stoki", stock::kFile},
                        {" Stoki.fmt ", stock::kFile},
                        {"regs\\r18_2_2403", "REGS\\R18_2_"},
                        {std::string("REGS\\") + stock::kFile, ""},
                        {"D\\REGS\\R18_1_2403.TLK", ""},
                        {"OTHER.TLK", ""}};
  for (const auto& c : cases) {
    // An empty expected definition begins with a zero character, so this comparison also says
    // whether a match is expected.
    EXPECT_EQ(DefinitionForTable(c.name, rec), *c.definition != 0) << c.name;
    EXPECT_EQ(rec.Name, c.definition) << c.name;
  }
}

TEST_F(DefinitionsTest, TableExistsNeedsDataAndALayout) {
  // Built before the files are written, so the single blanks in the format files are not read as
  // layouts here.
  CreateDefinitionRegistries();
  // The register data file below lies in this directory, so it must be created first.
  ASSERT_TRUE(platform::make_dir("REGS"));
  for (const char* name : {clients::kFile, "PLAIN.TLK", "FMT.TLK", "FMT.FMT", stock_groups::kFile,
                           "REGS\\R18_1_2403.TLK", "EMPTY.FMT"})
    testing::write_file(name, " ");
  // An empty data file counts as missing.
  testing::write_file("EMPTY.TLK", "");
  struct Case {
    std::string name;
    bool exists;
  };
  // PLAIN has data but no layout, and FMT has a format file to supply one. The stock table and
  // REGS\R18_2_2403 have definitions but no data file. EMPTY has a format file, but its data file
  // holds nothing.
  const Case cases[] = {{"klienti", true},        {"PLAIN", false},
                        {"FMT", true},            {BareTableName(stock_groups::kFile), true},
                        {BareTableName(stock::kFile), false}, {"REGS\\R18_1_2403", true},
                        {"REGS\\R18_2_2403", false}, {"EMPTY", false}};
  for (const auto& c : cases) EXPECT_EQ(TableExists(c.name), c.exists) << c.name;
}

}  // namespace
}  // namespace orvel::data
