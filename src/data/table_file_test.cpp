/*
 * Checks the table layer against real files and in-memory buffers: layouts are written as format
 * files or widths texts, read back through the layout object, and compared as widths, offsets,
 * flags and error codes. The file-based tests share one pattern, in which a small file is written
 * under a bare name, loaded or rewritten, and then its bytes or attributes are looked at. Names
 * are reused between cases, so the tests also depend on remembered layouts being dropped when a
 * file changes. Scrambling is checked against a plain per-byte formula, and its key against a
 * frozen hash.
 */
#include "data/schema.h"
#include "data/table_file.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/errors.h"
#include "support/temp_dir.h"
#include "platform/files.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;

// The last line is ended too, so the result has the same form as a written format file, and an
// empty list gives an empty text.
std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

using testing::read_file;
using testing::write_file;

// Counts from 1, because element 0 of Columns holds no column.
std::vector<int> widths_of(const FMTObj& fmt) {
  std::vector<int> w;
  for (int c = 1; c <= fmt.ColumnCount; ++c) w.push_back(fmt.Columns[c].Width);
  return w;
}

class FormatFileTest : public testing::TempDirTest {};

TEST_F(FormatFileTest, LoadsWidthsAndStoredFlagsFromTheFormatFile) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int32_t flags;
  };
  // Only bits 16 and 2 survive a read: 18 & (16 | 2) is 18, while 4 & (16 | 2) is 0.
  const Case cases[] = {
      {{"12 ^18", "5", "7"}, {12, 5, 7}, 18},
      {{"abc", "0", "250", "-3", "249"}, {249}, 0},  // only 1 .. 249 are widths
      {{"12 ^4"}, {12}, 0},                          // bit 4 is never read from a file
      {{"12 ^1"}, {12}, 0},
      {{"12 ^x"}, {12}, 0},
      {{"12 ^16", "5 ^16", "7"}, {12, 7}, 16},  // a suffix after the first width spoils the line
      {{" 8 ", "", "9"}, {8, 9}, 0},
      {{"x ^2", "4"}, {4}, 2},  // flags are taken until the first width is accepted
  };
  for (const auto& c : cases) {
    // The same file is written again for each case right after a load, so a layout remembered from
    // the case before would show up here as wrong widths.
    write_file("T.FMT", crlf_lines(c.lines));
    FMTObj fmt;
    EXPECT_EQ(fmt.LoadFormat("t"), !c.widths.empty());
    EXPECT_EQ(widths_of(fmt), c.widths) << c.lines[0];
    EXPECT_EQ(fmt.Flags, c.flags) << c.lines[0];
  }
  // Offsets run on from the widths.
  write_file("T.FMT", crlf_lines({"12 ^18", "5", "7"}));
  FMTObj fmt;
  // The data file's name leads to the same format file as the bare table name.
  ASSERT_TRUE(LoadFormatObj(fmt, "T.TLK"));
  // 12 + 5 + 7; each offset is the record length before its column was added, so the third column
  // starts at 12 + 5 = 17.
  EXPECT_EQ(fmt.RecordLength, 24);
  EXPECT_EQ(fmt.Columns[1].Offset, 0);
  EXPECT_EQ(fmt.Columns[2].Offset, 12);
  EXPECT_EQ(fmt.Columns[3].Offset, 17);
  // LF-only lines read the same.
  write_file("U.FMT", "3\n4\n");
  // fmt still holds three columns from the load above; loading clears the layout first, so two
  // remain and not five.
  EXPECT_TRUE(fmt.LoadFormat("U"));
  EXPECT_EQ(widths_of(fmt), (std::vector<int>{3, 4}));
}

// A format file that has not changed for a while is not read again at each
// load; one changed since, in place or replaced, with the same size, is.
TEST_F(FormatFileTest, AFormatFileReadBeforeIsReadAgainOnceItChanges) {
  namespace fs = std::filesystem;
  // Old enough for the stamp to count as settled. A file only just written is not kept after its
  // read, and the second load below would then not use the remembered layout.
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* how;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"written over in place",
       [] {
         platform::RecordFile f;
         // Nine bytes, as many as the text it overwrites, so identity and size stay the same and
         // only the time of change tells the two apart.
         const std::string text = crlf_lines({"3 ^2", "4"});
         ASSERT_TRUE(f.open_existing("T.FMT"));
         ASSERT_TRUE(f.write_at(0, text.data(), static_cast<int64_t>(text.size())));
         ASSERT_TRUE(f.close());
       }},
      {"replaced, its time set back",
       [&] {
         write_file("N.FMT", crlf_lines({"3 ^2", "4"}));
         // With size and last-write time equal to the old file's, a stamp made of those two alone
         // would take the new file for the one already read.
         fs::last_write_time("N.FMT", an_hour_ago);
         fs::rename("N.FMT", "T.FMT");
       }},
  };
  for (const Case& c : cases) {
    write_file("T.FMT", crlf_lines({"4 ^2", "3"}));
    fs::last_write_time("T.FMT", an_hour_ago);
    // The first load reads and keeps the layout, the second takes it from memory; the flags are
    // checked in both because they are kept apart from the definition's bits and merged again.
    for (int load = 0; load < 2; ++load) {
      FMTObj fmt;
      ASSERT_TRUE(fmt.LoadFormat("t"));
      EXPECT_EQ(widths_of(fmt), (std::vector<int>{4, 3})) << c.how;
      EXPECT_EQ(fmt.Flags, 2) << c.how;
    }
    c.change();
    FMTObj fmt;
    ASSERT_TRUE(fmt.LoadFormat("t"));
    EXPECT_EQ(widths_of(fmt), (std::vector<int>{3, 4})) << c.how;
  }
}

// A false result does not imply an error: callers that must tell an empty layout from a failure
// have to ask ErrorPending as well.
TEST_F(FormatFileTest, FileWithoutAcceptableWidthLoadsNothingWithoutError) {
  write_file("E.FMT", crlf_lines({"x", "0"}));
  FMTObj fmt;
  EXPECT_FALSE(fmt.LoadFormat("E"));
  EXPECT_EQ(fmt.ColumnCount, 0);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(FormatFileTest, LayoutLimitsOfFormatFiles) {
  // 11 is narrow enough that 181 columns make 1991, still within 2000, so the next load fails on
  // the column count and not on the length.
  std::vector<std::string> lines(180, "11");
  write_file("A.FMT", crlf_lines(lines));
  FMTObj fmt;
  ASSERT_TRUE(fmt.LoadFormat("A"));
  EXPECT_EQ(fmt.ColumnCount, 180);
  EXPECT_EQ(fmt.RecordLength, 1980);

  lines.push_back("11");
  write_file("A.FMT", crlf_lines(lines));
  expect_fatal(5, "Too many columns A.FMT", [] { FMTObj f; f.LoadFormat("A"); });

  // Each width is below the limit of 249 and there are only nine columns, so the total, one byte
  // over 2000, is the sole reason for the error.
  std::vector<std::string> wide(8, "222");  // 1776
  wide.push_back("225");                     // 2001
  write_file("W.FMT", crlf_lines(wide));
  expect_fatal(6, "Too wide table W.FMT", [] { FMTObj f; f.LoadFormat("W"); });

  expect_fatal(1, "File Not Found NONE.FMT", [] { FMTObj f; f.LoadFormat("none.tlk"); });
}

TEST_F(FormatFileTest, WritesOneWidthPerLineAndTheFlagsSuffix) {
  struct Case {
    int32_t flags;
    std::string first_line;
  };
  // The suffix appears only for flags above 1 and leaves out the open bit: 23 is 16 + 4 + 2 + 1
  // and is written as 22. Bit 4 is written although a later read ignores it.
  const Case cases[] = {{0, "4"}, {1, "4"}, {2, "4 ^2"}, {3, "4 ^2"}, {23, "4 ^22"}};
  for (const auto& c : cases) {
    FMTObj fmt;
    ASSERT_TRUE(CreateTableFromWidthStr(fmt, "4,30"));
    fmt.Flags = c.flags;
    ASSERT_TRUE(fmt.WriteFormatFile("OUT.FMT"));
    EXPECT_EQ(read_file("OUT.FMT"), c.first_line + "\r\n30\r\n") << c.flags;
    // The open bit is left out of the text only; the object keeps it.
    EXPECT_EQ(fmt.Flags, c.flags);
  }
  // Without columns there is no text to write, yet the file is still created and the call
  // succeeds.
  FMTObj empty;
  ASSERT_TRUE(empty.WriteFormatFile("EMPTY.FMT"));
  EXPECT_EQ(read_file("EMPTY.FMT"), "");
}

TEST_F(FormatFileTest, RegisterFormatFileTakesTheRegisterDefinitionFlags) {
  CreateDefinitionRegistries();
  ASSERT_TRUE(platform::make_dir("REGS"));
  FMTObj fmt;
  ASSERT_TRUE(CreateTableFromWidthStr(fmt, "3,5"));
  // A bit the register's definition must displace: all but the open bit is cleared, then 16 and 2
  // are added, giving 18 in both the file and the object.
  fmt.Flags = kFlagInternalFormat;
  ASSERT_TRUE(fmt.WriteFormatFile("REGS\\R18_1_2403.FMT"));
  EXPECT_EQ(read_file("REGS\\R18_1_2403.FMT"), "3 ^18\r\n5\r\n");
  EXPECT_EQ(fmt.Flags, 18);
  // A name under REGS that no register family claims keeps the object's flags.
  fmt.Flags = 0;
  ASSERT_TRUE(fmt.WriteFormatFile("REGS\\OTHER.FMT"));
  EXPECT_EQ(read_file("REGS\\OTHER.FMT"), "3\r\n5\r\n");
}

TEST_F(FormatFileTest, DefinitionDecidesFlagsAndInternalLayout) {
  CreateDefinitionRegistries();
  FMTObj fmt;
  // Internal format: the layout is the definition's, no format file is read.
  ASSERT_TRUE(fmt.LoadFormat("klienti"));
  // 16 + 2 + 4 = 22, the number used for the other internal tables below.
  EXPECT_EQ(fmt.Flags, kFlagScrambled | kFlagProtected | kFlagInternalFormat);
  EXPECT_EQ(widths_of(fmt),
            (std::vector<int>{7, 25, 11, 13, 10, 15, 28, 25, 25, 25, 6, 14, 2, 10, 10, 10}));
  ASSERT_TRUE(fmt.LoadFormat("regs\\r18_3_2403.tlk"));
  EXPECT_EQ(fmt.Flags, 22);
  EXPECT_EQ(fmt.RecordLength, 165);

  write_file("X.FMT", crlf_lines({"4 ^18", "5"}));
  struct Case {
    const char* name;
    int32_t flags;
  };
  // X gets its 18 from its own first line, and NOTHING has no format file at all, which a flags
  // query accepts as 0.
  const Case cases[] = {{stock::kFile, 22}, {"REGS\\RF_2403", 22}, {"X", 18}, {"NOTHING", 0},
                        {stock_groups::kFile, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetTableFlags(c.name), c.flags) << c.name;
  EXPECT_FALSE(ErrorPending());
}

TEST(WidthsText, ParsesAndBuildsLayouts) {
  int32_t count = 0, length = 0, flags = 0;
  ColumnArray columns{};
  // Unusable fields are skipped here and later ones would still count, unlike in ParseWidthList,
  // where such a field ends the list.
  ParseWidthsText("12 ^18,5, 7 ,x,0", count, length, columns, flags);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(length, 24);
  EXPECT_EQ(flags, 18);
  EXPECT_EQ(columns[3].Offset, 17);
  std::string text;
  // 18 | 1 is 19, and the open bit is taken out again on writing.
  BuildWidthsText(text, count, columns, flags | kFlagOpen);
  EXPECT_EQ(text, "12 ^18,5,7");
  BuildWidthsText(text, count, columns, 1);
  EXPECT_EQ(text, "12,5,7");
  flags = 99;
  ParseWidthsText("3,4", count, length, columns, flags);
  EXPECT_EQ(flags, 99);  // written only when a suffix is present

  WidthList list;
  ParseWidthList("12 ^18,5,7", list, flags);
  EXPECT_EQ(flags, 18);
  EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 4)), (std::vector<int>{12, 5, 7, 0}));
  // x leaves a 0 in its place, 300 is cut to 255, and flags falls back from 18 to 0 because no
  // field has a suffix.
  ParseWidthList("4,x,5,300", list, flags);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 4)), (std::vector<int>{4, 0, 5, 255}));
  FMTObj fmt;
  // Reading past the 0 would give 4 + 5 + 255 = 264, over the limit of 250, and raise an error.
  ASSERT_TRUE(FormatFromWidthBytes(fmt, list));
  EXPECT_EQ(fmt.ColumnCount, 1);  // the list ends at its first 0

  ASSERT_TRUE(CreateTableFromWidthStr(fmt, "7 ^16,43,7,8,8,8,13"));
  EXPECT_EQ(fmt.ColumnCount, 7);
  EXPECT_EQ(fmt.RecordLength, 94);
  // The 16 in the text is parsed but not passed on to the layout.
  EXPECT_EQ(fmt.Flags, 0);
  WidthArray w;
  // w is not initialised; GetWidths zeroes it first, which is why the element after the seventh
  // width is 0.
  fmt.GetWidths(w);
  EXPECT_EQ(w[0], 7);
  EXPECT_EQ(w[2], 43);
  EXPECT_EQ(w[8], 0);
}

TEST(WidthsText, BuiltLayoutsStopAtRecordLength250) {
  std::string text = "10";
  for (int i = 0; i < 12; ++i) text += ",20";  // 250
  int32_t count = 0, length = 0, flags = 0;
  ColumnArray columns{};
  ParseWidthsText(text, count, length, columns, flags);
  EXPECT_EQ(length, 250);
  FMTObj fmt;
  EXPECT_TRUE(CreateTableFromWidthStr(fmt, text));
  EXPECT_EQ(fmt.RecordLength, 250);

  // 250 itself is allowed, so one more byte is the smallest excess. The context is empty, hence
  // the message ends in a space.
  expect_fatal(6, "Too wide table ", [&] {
    int32_t n = 0, l = 0, f = 0;
    ColumnArray cols{};
    ParseWidthsText(text + ",1", n, l, cols, f);
  });
  expect_fatal(6, "Too wide table ", [&] {
    FMTObj f;
    CreateTableFromWidthStr(f, text + ",1");
  });
}

TEST(Scramble, KeyIsFrozen) {
  uint32_t hash = 0x811C9DC5u;  // FNV-1a over the 256 values
  // The hash depends on the order of the values, so two swapped entries are caught, which the sum
  // below would miss.
  for (uint8_t v : ScrambleKey) hash = (hash ^ v) * 0x01000193u;
  EXPECT_EQ(hash, 0xB6853D37u);
  EXPECT_EQ(ScrambleKey[0], 93);
  EXPECT_EQ(ScrambleKey[1], 252);
  EXPECT_EQ(ScrambleKey[127], 4);
  EXPECT_EQ(ScrambleKey[255], 184);
  EXPECT_EQ(std::accumulate(ScrambleKey.begin(), ScrambleKey.end(), 0), 32528);
}

TEST(Scramble, BytesUseTheKeyAtTheirFilePosition) {
  // 60 bytes, and a block of 50 records of 24 bytes scrambled in one call,
  // which runs over several rounds of the key.
  for (const auto& [record, count] : std::vector<std::pair<int64_t, int64_t>>{
           {0, 60}, {1, 60}, {11, 60}, {1000000, 60}, {3, 1200}, {1000001, 1200}}) {
    std::string plain(static_cast<std::size_t>(count), '\0');
    // Steps of 7 from 200 pass 255 at i = 8, where 256 is stored as 0. As 7 and 256 share no
    // factor, the 1200-byte blocks hold every byte value.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + 200);
    std::string s = plain;
    // 60 bytes take three sixteen-byte adds and a tail of 12 single ones; 1200 take four full key
    // rounds and 176 bytes more.
    ScrambleBuffer(s.data(), 24, count, +1, record);
    for (std::size_t i = 0; i < s.size(); ++i) {
      // The full position is reduced only at the end, while the function reduces its factors
      // first. For record 1000001 both give 24: 24000024 % 256 here, and 65 * 24 = 1560, modulo
      // 256, there.
      const uint8_t k = ScrambleKey[(record * 24 + static_cast<int64_t>(i)) % 256];
      EXPECT_EQ(static_cast<uint8_t>(s[i]), static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + k));
    }
    ScrambleBuffer(s.data(), 24, count, -1, record);
    EXPECT_EQ(s, plain);
  }
}

TEST(Attributes, LettersOfAttributeSets) {
  struct Case {
    int32_t attr;
    const char* letters;
  };
  // 0x12340 has none of the four lettered bits and needs five digits, so the padding to four adds
  // nothing.
  const Case cases[] = {{39, "RHSA"}, {32, "A"}, {128, "0080"}, {0, ""},
                        {5, "RS"},    {16, "0010"}, {0x12340, "12340"}};
  for (const auto& c : cases) EXPECT_EQ(AttrLetters(c.attr), c.letters) << c.attr;
  // These numbers are the initial values of two global variables that the program may set again,
  // so the test holds only while nothing has changed them.
  EXPECT_EQ(AttrSetForFlags(kFlagProtected | kFlagScrambled), 39);
  EXPECT_EQ(AttrSetForFlags(kFlagScrambled | kFlagInternalFormat | kFlagOpen), 32);
}

class AttributeFileTest : public testing::TempDirTest {};

TEST_F(AttributeFileTest, SwapKeepsPreviousAttributesAndDeleteForces) {
  write_file("F.TXT", "x");
  ORVEL_NEED_ATTRIBUTES();
  ASSERT_TRUE(platform::set_file_attributes("F.TXT", 39));
  int32_t attr = 0;
  BoundFile f;
  // Binding also records 32 as the set given, so the close below sees that 39 differs and writes
  // it back.
  AssignFileKeepAttr(f, "F.TXT", attr);
  EXPECT_EQ(attr, 39);  // the previous set
  EXPECT_EQ(platform::file_attributes("F.TXT"), 32);
  ASSERT_TRUE(f.File.open_existing(f.Name));
  EXPECT_TRUE(CloseFileSetAttr(f, attr));
  EXPECT_EQ(platform::file_attributes("F.TXT"), 39);

  attr = 0;
  // Mode 2 puts 39 into attr before comparing, so this 39 is the set asked for and not one handed
  // back.
  SwapFileAttr("F.TXT", 2, attr);  // already protected: nothing to swap
  EXPECT_EQ(attr, 39);
  attr = 7;
  SwapFileAttr("F.TXT", 3, attr);  // any other mode applies attr itself
  EXPECT_EQ(attr, 39);
  EXPECT_EQ(platform::file_attributes("F.TXT"), 7);

  // Protected again, so that the deletion has to give the normal set first.
  ASSERT_TRUE(platform::set_file_attributes("F.TXT", 39));
  EXPECT_TRUE(DeleteFileForce("F.TXT"));
  EXPECT_FALSE(platform::file_exists("F.TXT"));
  EXPECT_FALSE(DeleteFileForce("F.TXT"));

  // A missing file keeps the caller's value.
  attr = 5;
  // f is still bound to the name; only the result, ignored here, tells that there is no file.
  AssignFileKeepAttr(f, "MISSING.TXT", attr);
  EXPECT_EQ(attr, 5);
}

TEST_F(AttributeFileTest, FormatFileGetsTheSetOfItsTable) {
  write_file("P.FMT", crlf_lines({"4 ^2", "5"}));
  ORVEL_NEED_ATTRIBUTES();
  // Also when the file, unchanged for a while, is not read again.
  std::filesystem::last_write_time("P.FMT", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  FMTObj fmt;
  ASSERT_TRUE(fmt.LoadFormat("P"));
  EXPECT_EQ(platform::file_attributes("P.FMT"), 39);
  ASSERT_TRUE(platform::set_file_attributes("P.FMT", 32));
  // Taking the layout from memory skips the read but not the attributes, so the set changed from
  // outside is put right.
  ASSERT_TRUE(fmt.LoadFormat("P"));
  EXPECT_EQ(platform::file_attributes("P.FMT"), 39);
  fmt.Flags = 0;
  // The set follows the object's flags, not what the file held before: the file is made normal for
  // writing and, with bit 2 gone, stays so.
  ASSERT_TRUE(fmt.WriteFormatFile("P.FMT"));
  EXPECT_EQ(platform::file_attributes("P.FMT"), 32);
}

}  // namespace
}  // namespace orvel::data
