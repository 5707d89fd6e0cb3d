/*
 * Runs the stack, the bounded stream, the text-file calls, the memory blocks and the version
 * lookup through their normal and their refused cases. A call that must be refused runs as a
 * lambda inside expect_fatal, with the error code and text it must give; most of these tests then
 * check that the object kept its state. The file tests derive from a TempDirTest fixture, use bare
 * file names and compare raw bytes through read_file. DefaultProtected and LastErrorCode are
 * globals shared with the code under test, so a test that changes one has to put it back.
 */
#include "data/stack_stream.h"

#include <cstring>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;
using testing::read_file;

namespace headless = platform::ui::headless;

// v starts at -1, a value no test here pushes, so a pop that leaves its output untouched cannot
// pass for a real item.
int32_t pop_int(stackobj& s) {
  int32_t v = -1;
  s.Pop(&v);
  return v;
}

TEST(StackTest, PushesUpToCapacityAndPopsInReverse) {
  stackobj s;
  s.Init(2, sizeof(int32_t));
  EXPECT_TRUE(s.Empty);
  const int32_t a = 11, b = 22, c = 33;
  s.Push(&a);
  s.Push(&b);
  EXPECT_TRUE(s.Full);
  expect_fatal(kErrStackOver, "Stack over ", [&] { s.Push(&c); });
  EXPECT_EQ(s.Top, 1);  // the refused push left the stack as it was
  EXPECT_EQ(pop_int(s), 22);
  EXPECT_FALSE(s.Full);
  EXPECT_EQ(pop_int(s), 11);
  EXPECT_TRUE(s.Empty);
  // The pop helper runs inside the lambda, because the error is raised by Pop and not by the
  // comparison around it.
  expect_fatal(kErrStackUnderBottom, "Stack under bottom ", [&] { pop_int(s); });
}

// Removing slot 0 of 10, 20, 30 must leave 20 in slot 0 and 30 in slot 1, with Top going from 2 to
// 1.
TEST(StackTest, RemoveAtMovesTheItemsAboveDown) {
  stackobj s;
  s.Init(3, sizeof(int32_t));
  for (int32_t v : {10, 20, 30}) s.Push(&v);
  s.RemoveAt(0);
  EXPECT_EQ(s.Top, 1);
  int32_t v = 0;
  s.GetItem(&v, 0);
  EXPECT_EQ(v, 20);
  s.GetItem(&v, 1);
  EXPECT_EQ(v, 30);
  // The freed slot can take a push again.
  const int32_t w = 40;
  s.Push(&w);
  // 20, 30 and 40 now fill the three slots, so Full must be set again after RemoveAt made room.
  EXPECT_TRUE(s.Full);
  EXPECT_EQ(pop_int(s), 40);
}

TEST(StackTest, IndexesOutsideTheItemsAreFatal) {
  struct Case {
    const char* what;
    int32_t items;
    int32_t index;
    bool remove;
    int32_t code;
  };
  // With two items the valid indexes are 0 and 1, so -1 and 2 are the nearest wrong ones. In the
  // last row index 0 is also above the top of -1, yet the error must be the one for an empty
  // stack: that check has to win.
  const Case cases[] = {
      {"get below 0", 2, -1, false, kErrStackUnderBottom},
      {"get above top", 2, 2, false, kErrStackOver},
      {"remove below 0", 2, -1, true, kErrStackUnderBottom},
      {"remove above top", 2, 2, true, kErrStackOver},
      {"remove from empty", 0, 0, true, kErrStackUnderBottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stackobj s;
    s.Init(4, sizeof(int32_t));
    for (int32_t i = 0; i < c.items; ++i) s.Push(&i);
    // 77 is a marker: a refused GetItem must not write to its output.
    int32_t out = 77;
    // The context is empty, so the message is the error text followed by the separating blank
    // alone.
    expect_fatal(c.code, ErrorText(c.code) + " ", [&] {
      if (c.remove) s.RemoveAt(c.index); else s.GetItem(&out, c.index);
    });
    EXPECT_EQ(out, 77);
    // For the row without items this expects -1, the top of an empty stack.
    EXPECT_EQ(s.Top, c.items - 1);
  }
}

TEST(StackTest, FreeStackReleasesAndClears) {
  auto s = std::make_unique<stackobj>();
  s->Init(5, 8);
  FreeStack(s);
  EXPECT_EQ(s, nullptr);
  FreeStack(s);  // nothing for an empty pointer
  // A stack given back refuses pushes instead of writing into freed memory.
  stackobj t;
  t.Init(1, 4);
  t.Done();
  const int32_t v = 1;
  // Done leaves a capacity of 0, so the push meets the full-stack check before anything is copied.
  expect_fatal(kErrStackOver, "Stack over ", [&] { t.Push(&v); });
}

TEST(StreamTest, HoldsAtMostCapacityMinusOneBytes) {
  streamobj s;
  s.Init(10);
  s.Write("abcd", 4);
  s.Write("efghi", 5);
  EXPECT_EQ(s.Position, 9);
  // 4 + 5 = 9 bytes is the most a capacity of 10 takes; one more would make 10, which already
  // counts as overflow.
  expect_fatal(kErrStreamOverflow, "Stream overflow ", [&] { s.Write("j", 1); });
  EXPECT_EQ(s.Position, 9);
}

TEST(StreamTest, ReadsStopAtWhatWasWritten) {
  streamobj s;
  s.Init(100);
  s.Write("abcdef", 6);
  // Reading and writing share one position, so it must go back by hand before the bytes just
  // written can be read.
  s.Position = 0;
  char buf[8] = {};
  s.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(s.Remaining(), 2);
  // 4 + 3 = 7 is far below the capacity of 100; it is the Length of 6 that refuses this read.
  expect_fatal(kErrStreamOverflow, "Stream overflow ", [&] { s.Read(buf, 3); });
  EXPECT_EQ(s.Position, 4);
}

class StreamFileTest : public testing::TempDirTest {};

TEST_F(StreamFileTest, ImageIsCapacityLengthAndTheBytesWritten) {
  streamobj s;
  s.Init(1'000'000);
  s.Write("hello world!", 12);
  EXPECT_EQ(s.SaveLoad("S.BIN", 2), 0);
  const std::string image = read_file("S.BIN");
  // 8 bytes of header and 12 of text; the million bytes of capacity are not written out.
  ASSERT_EQ(image.size(), 20u);
  // 1,000,000 is hex 0F4240, stored lowest byte first, then the length 12. The explicit count of 8
  // is needed because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(image.substr(0, 8), std::string("\x40\x42\x0F\x00\x0C\x00\x00\x00", 8));
  EXPECT_EQ(image.substr(8), "hello world!");

  // The reading stream needs the same capacity as the writing one, or the image is refused.
  streamobj back;
  back.Init(1'000'000);
  EXPECT_EQ(back.SaveLoad("S.BIN", 1), 0);
  EXPECT_EQ(back.Length, 12);
  EXPECT_EQ(back.Position, 0);  // reading starts at the payload
  char buf[12];
  back.Read(buf, 12);
  EXPECT_EQ(std::string(buf, 12), "hello world!");
}

// Bytes never written read as zeros, as in a block filled with them.
TEST_F(StreamFileTest, AGapLeftByMovingThePositionOnIsZeros) {
  streamobj s;
  s.Init(1'000'000);
  s.Write("ab", 2);
  s.Position = 5;
  s.Write("c", 1);
  // The write at position 5 ends at 6, so the gap of three bytes counts as held.
  EXPECT_EQ(s.Length, 6);
  s.Position = 8;  // the image ends at the position
  EXPECT_EQ(s.SaveLoad("S.BIN", 2), 0);
  // The zeros come from two places: bytes 2 to 4 are the skipped gap, bytes 6 and 7 lie beyond
  // Length but before the position.
  EXPECT_EQ(read_file("S.BIN").substr(8), std::string("ab\0\0\0c\0\0", 8));
  s.Position = 0;
  char buf[6];
  s.Read(buf, 6);
  EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0c", 6));
}

TEST_F(StreamFileTest, ImageGetsTheAttributeSetOfTheDefaultProtection) {
  streamobj s;
  s.Init(64);
  s.Write("x", 1);
  s.SaveLoad("S.BIN", 2);
  ORVEL_NEED_ATTRIBUTES();
  DefaultProtected = 1;
  s.SaveLoad("S.BIN", 2);
  EXPECT_EQ(platform::file_attributes("S.BIN"), ProtectedAttributes);
  // Going back to 0 tests the other choice and also leaves the shared flag cleared for the tests
  // that follow.
  DefaultProtected = 0;
  s.SaveLoad("S.BIN", 2);
  EXPECT_EQ(platform::file_attributes("S.BIN"), NormalAttributes);
}

TEST_F(StreamFileTest, DamagedImagesAreFatalAndLeaveTheStreamAlone) {
  // Copies the two numbers in the machine's own byte order, which matches the image on a
  // little-endian machine.
  auto header = [](int32_t capacity, int32_t length) {
    std::string h(8, '\0');
    std::memcpy(h.data(), &capacity, 4);
    std::memcpy(h.data() + 4, &length, 4);
    return h;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The rows after the short header break one rule at a time against a stream of capacity 64:
  // capacity 65, length -1, length 64 where 63 is the most, then 5 bytes announced with 3 present,
  // and 2 announced with 3 present.
  const Case cases[] = {
      {"empty file", ""},
      {"short header", std::string("\x40\x00\x00", 3)},
      {"other capacity", header(65, 2) + "ab"},
      {"negative length", header(64, -1)},
      {"length at capacity", header(64, 64) + std::string(64, 'x')},
      {"file shorter than the length", header(64, 5) + "abc"},
      {"file longer than the length", header(64, 2) + "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file("S.BIN", c.bytes);
    streamobj s;
    s.Init(64);
    // The stream holds something before the load, so a load that fails halfway would show in
    // Length, Position or Data.
    s.Write("keep", 4);
    expect_fatal(kErrFileRead, "File Read error S.BIN", [&] { s.SaveLoad("S.BIN", 1); });
    EXPECT_EQ(s.Length, 4);
    EXPECT_EQ(s.Position, 4);
    EXPECT_EQ(s.Data.substr(0, 4), "keep");
    EXPECT_EQ(read_file("S.BIN"), c.bytes);
  }
  // A file that does not exist must give the same error as a damaged one.
  streamobj s;
  s.Init(64);
  expect_fatal(kErrFileRead, "File Read error NONE.BIN", [&] { s.SaveLoad("NONE.BIN", 1); });
}

TEST_F(StreamFileTest, UnwritableImageIsFatalWithTheFileName) {
  streamobj s;
  s.Init(64);
  expect_fatal(kErrWriteFile, "Write File error NO\\S.BIN", [&] { s.SaveLoad("NO\\S.BIN", 2); });
}

class TextFilesTest : public testing::TempDirTest {};

TEST_F(TextFilesTest, AppendCreatesThenAddsLines) {
  AppendLineToFile("R.TXT", "first");
  EXPECT_EQ(read_file("R.TXT"), "first\r\n");
  AppendLineToFile("R.TXT", "second");
  EXPECT_EQ(read_file("R.TXT"), "first\r\nsecond\r\n");
  // Writing replaces both lines appended before, where appending would have made a third.
  WriteStringToFile("R.TXT", "only");
  EXPECT_EQ(read_file("R.TXT"), "only\r\n");
}

TEST_F(TextFilesTest, WrittenFilesGetTheNormalSet) {
  WriteStringToFile("R.TXT", "x");
  ORVEL_NEED_ATTRIBUTES();
  platform::set_file_attributes("R.TXT", 39);
  AppendLineToFile("R.TXT", "y");
  EXPECT_EQ(platform::file_attributes("R.TXT"), NormalAttributes);
  // Reading keeps the file's own attributes.
  platform::set_file_attributes("R.TXT", 39);
  std::string line;
  ReadFirstLine("R.TXT", line);
  EXPECT_EQ(line, "x");
  EXPECT_EQ(platform::file_attributes("R.TXT"), 39);
}

TEST_F(TextFilesTest, FailuresShowAMessageAndTheProgramGoesOn) {
  // The expected message is announced before the call that shows it. The _cp suffix brings the
  // literal into the code page the program's texts use.
  headless::expect_message("грешка при запис във файл NO\\R.TXT"_cp);
  AppendLineToFile("NO\\R.TXT", "x");
  headless::expect_message("грешка при запис във файл NO\\R.TXT"_cp);
  WriteStringToFile("NO\\R.TXT", "x");
  // A non-empty start value proves that a failed read clears the line instead of leaving the old
  // text.
  std::string line = "old";
  headless::expect_message("грешка при четене от файл NONE.TXT"_cp);
  ReadFirstLine("NONE.TXT", line);
  EXPECT_EQ(line, "");
  // No error may stay pending, since the stack and the stream do nothing while one is.
  EXPECT_EQ(LastErrorCode, 0);
}

TEST_F(TextFilesTest, ReadFirstLineTakesOneLineOfAtMost255Characters) {
  testing::write_file("L.TXT", std::string(300, 'a') + "\r\nsecond\r\n");
  std::string line;
  ReadFirstLine("L.TXT", line);
  EXPECT_EQ(line, std::string(255, 'a'));
  testing::write_file("E.TXT", "");
  ReadFirstLine("E.TXT", line);  // an empty file is no error
  EXPECT_EQ(line, "");
}

TEST(MemoryTest, BlocksAndTextCells) {
  void* p = nullptr;
  CountedGetMem(p, 16);
  ASSERT_NE(p, nullptr);
  // The last of the 16 bytes is looked at, so a block cleared in part would be noticed.
  EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0);
  CountedFreeMem(p, 16);
  EXPECT_EQ(p, nullptr);

  ShortStrCell* cell = nullptr;
  NewShortStrPtr(cell, "abc");
  EXPECT_EQ(cell->text(), "abc");
  NewShortStrPtr(cell, std::string(300, 'z'));  // the old cell is given back
  EXPECT_EQ(cell->text(), std::string(255, 'z'));
  FreeShortStrPtr(cell);
  EXPECT_EQ(cell, nullptr);
}

class VersionTest : public testing::TempDirTest {};

TEST_F(VersionTest, FileVersionComesFromTheVersionRecord) {
  // The literal is split after \x7F because the E that follows is a hex digit and would be taken
  // into the escape.
  std::string exe = std::string("\x7F" "ELF", 4) + std::string(100, '\0');
  // The zero byte ends the record; "tail" behind it must not get into the version.
  exe += std::string("ORVEL-FILEVERSION:8.4.0.9") + '\0' + "tail";
  testing::write_file("A.EXE", exe);
  EXPECT_EQ(GetFileVersion("A.EXE"), "8.4.0.9");

  // A tag without four numbers is no record; a later one still counts.
  testing::write_file(
      "B.EXE", std::string("ORVEL-FILEVERSION:") + '\0' + "ORVEL-FILEVERSION:1.2.x.4" + '\0');
  // The first tag has nothing before its zero byte and the second has a letter as its third part,
  // so neither counts.
  EXPECT_EQ(GetFileVersion("B.EXE"), "");
  testing::write_file("C.EXE", "no record here");
  EXPECT_EQ(GetFileVersion("C.EXE"), "");
  EXPECT_EQ(GetFileVersion("MISSING.EXE"), "");
}

TEST(ProgramVersionTest, TheRunningProgramCarriesFourNumbers) {
  const std::string v = GetProgramVersion();
  ASSERT_FALSE(v.empty());
  int dots = 0;
  for (char c : v) {
    if (c == '.') ++dots;
    else EXPECT_TRUE(c >= '0' && c <= '9') << v;
  }
  // Digits with exactly three dots between them make the four-part form.
  EXPECT_EQ(dots, 3) << v;
}

}  // namespace
}  // namespace orvel::data
