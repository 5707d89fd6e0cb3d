#include "platform/files.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/fault_injecting_file_system.h"
#include "platform/text.h"
#include "support/ended_process.h"
#include "support/test_files.h"

namespace orvel::platform {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, made the current directory, as
// the program works in its data folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string pattern = (fs::path(::testing::TempDir()) / "orvel_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Raw bytes into a file, past our own layer.
  static void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string get(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(read_whole_file(from_system_path(path.string()), bytes)) << path;
    return bytes;
  }
  fs::path old_cwd_;
  fs::path dir_;
};

TEST_F(FilesTest, RecordFileReadsAndWritesBeyondFourGiB) {
  constexpr int64_t kFar = int64_t{5} << 30;
  RecordFile f;
  ASSERT_TRUE(f.create("BIG.TLK"));
  ASSERT_TRUE(f.write_at(kFar, "x", 1));
  EXPECT_EQ(f.size(), kFar + 1);

  char buf[4] = {};
  EXPECT_EQ(f.read_at(kFar, buf, 4), 1);  // a short read at the end
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(f.read_at(kFar - 1, buf, 1), 1);
  EXPECT_EQ(buf[0], '\0');  // the hole reads as zeros
  EXPECT_EQ(f.read_at(kFar + 1, buf, 4), 0);
  ASSERT_TRUE(f.close());

  ASSERT_TRUE(f.open_existing("BIG.TLK"));
  EXPECT_EQ(f.size(), kFar + 1);
  ASSERT_TRUE(f.truncate(10));
  EXPECT_EQ(f.size(), 10);
  EXPECT_EQ(f.read_at(kFar, buf, 1), 0);
  EXPECT_TRUE(f.sync());
  EXPECT_EQ(file_size("BIG.TLK"), 10);
}

TEST_F(FilesTest, RecordFileRefusesWhatItCannotDo) {
  fs::create_directory("SUB");
  put("RO.TLK", "abc");
  RecordFile f;
  EXPECT_FALSE(f.open_existing("MISSING.TLK"));
  EXPECT_FALSE(f.open_read_only("SUB"));  // a folder is no file
  EXPECT_FALSE(f.open_existing("SUB"));
  EXPECT_FALSE(f.create(std::string("RO.TLK\0X", 8)));  // would name RO.TLK
  EXPECT_EQ(get("RO.TLK"), "abc");
  EXPECT_FALSE(f.write_at(0, "x", 1));  // not open
  EXPECT_EQ(f.read_at(0, nullptr, 0), -1);

  ASSERT_TRUE(f.open_read_only("RO.TLK"));
  char buf[3];
  EXPECT_EQ(f.read_at(-1, buf, 1), -1);
  EXPECT_FALSE(f.write_at(0, "x", 1));
  EXPECT_FALSE(f.truncate(-1));
  EXPECT_EQ(f.read_at(0, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

std::vector<std::string> read_lines(const std::string& name) {
  TextFileReader r;
  std::vector<std::string> lines;
  EXPECT_TRUE(r.open(name));
  std::string line;
  while (r.read_line(line)) lines.push_back(line);
  EXPECT_FALSE(r.error());
  EXPECT_TRUE(r.eof());
  return lines;
}

TEST_F(FilesTest, TextReaderSplitsLinesAndCutsLongOnes) {
  const std::string a255(255, 'a'), a300(300, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"mixed, empty lines", "\r\none\n\ntwo\r\n", {"", "one", "", "two"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"CR at the very end", "one\r", {"one"}},
      {"empty file", "", {}},
      {"CR inside a line is kept", "a\rb\r\n", {"a\rb"}},
      {"255 then CR LF", a255 + "\r\nnext", {a255, "next"}},
      {"256 then CR LF", a255 + "b\r\nnext", {a255, "next"}},
      {"long line cut, rest skipped", a300 + "\r\nnext\r\n", {a255, "next"}},
      {"long line, no line end", a300, {a255}},
      {"line far longer than a read", std::string(200000, 'z') + "\nnext", {std::string(255, 'z'), "next"}},
      // The CR of a line end falls at the end of one read and its LF at the start of the next.
      {"CR LF split across reads", std::string(65531, 'a') + "\r\nab\r\nc", {a255, "ab", "c"}},
      {"Windows-1251 text", "Пай"_cp + "\r\n", {"Пай"_cp}},
  };
  for (const auto& c : cases) {
    put("T.TXT", c.bytes);
    EXPECT_EQ(read_lines("T.TXT"), c.lines) << c.what;
  }
}

TEST_F(FilesTest, TextReaderEofAndMissingFile) {
  TextFileReader r;
  EXPECT_FALSE(r.open("MISSING.TXT"));
  EXPECT_TRUE(r.eof());
  std::string line = "stale";
  EXPECT_FALSE(r.read_line(line));
  EXPECT_EQ(line, "");

  put("T.TXT", "one\r\n");
  ASSERT_TRUE(r.open("T.TXT"));
  EXPECT_FALSE(r.eof());
  EXPECT_TRUE(r.read_line(line));
  EXPECT_TRUE(r.eof());  // nothing after the last line end
  EXPECT_FALSE(r.read_line(line));

  fs::create_directory("SUB");
  EXPECT_FALSE(r.open("SUB"));
}

TEST_F(FilesTest, TextWriterWritesCrLfAndAppends) {
  TextFileWriter w;
  ASSERT_TRUE(w.create("LOG.TXT"));
  EXPECT_TRUE(w.write_line("one"));
  EXPECT_TRUE(w.write("tw"));
  EXPECT_TRUE(w.write_line("o"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(get("LOG.TXT"), "one\r\ntwo\r\n");

  ASSERT_TRUE(w.append("LOG.TXT"));
  EXPECT_TRUE(w.write_line(""));
  EXPECT_TRUE(w.sync());
  // Unbuffered: the bytes are in the file before the writer is closed.
  EXPECT_EQ(get("LOG.TXT"), "one\r\ntwo\r\n\r\n");
  EXPECT_TRUE(w.close());

  ASSERT_TRUE(w.append("NEW.TXT"));  // append creates a missing file
  EXPECT_TRUE(w.write_line("x"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(get("NEW.TXT"), "x\r\n");

  TextFileWriter other;
  ASSERT_TRUE(w.create_new("LOCK"));  // one exclusive create wins
  EXPECT_FALSE(other.create_new("LOCK"));
  EXPECT_FALSE(other.create_new("LOG.TXT"));
  EXPECT_TRUE(w.write_line("123"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(get("LOCK"), "123\r\n");
  EXPECT_EQ(get("LOG.TXT"), "one\r\ntwo\r\n\r\n");

  ASSERT_TRUE(w.create("LOG.TXT"));  // create empties
  EXPECT_TRUE(w.close());
  EXPECT_EQ(get("LOG.TXT"), "");
  EXPECT_FALSE(w.write("x"));  // closed
}

TEST_F(FilesTest, ProgramNamesLandAtTheirUtf8Paths) {
  EXPECT_EQ(to_system_path("REGS\\ПРОДАЖБИ.TLK"_cp), "REGS/ПРОДАЖБИ.TLK");
  EXPECT_EQ(from_system_path("/дир/Файл"), "/дир/Файл"_cp);

  ASSERT_TRUE(make_dir("ПАПКА"_cp));
  ASSERT_TRUE(make_dir("ПАПКА\\ВЪТРЕ"_cp));
  TextFileWriter w;
  ASSERT_TRUE(w.create("ПАПКА\\ВЪТРЕ\\Файл.txt"_cp));
  EXPECT_TRUE(w.write_line("ред"_cp));
  EXPECT_TRUE(w.close());

  EXPECT_TRUE(fs::is_regular_file(dir_ / "ПАПКА" / "ВЪТРЕ" / "Файл.txt"));
  EXPECT_EQ(get("ПАПКА/ВЪТРЕ/Файл.txt"), "ред"_cp + "\r\n");  // the text itself is not converted
  EXPECT_TRUE(file_exists("ПАПКА/ВЪТРЕ\\Файл.txt"_cp));
  EXPECT_FALSE(file_exists("ПАПКА\\ВЪТРЕ\\ФАЙЛ.TXT"_cp));  // case is never folded
  EXPECT_TRUE(dir_exists("ПАПКА\\ВЪТРЕ\\"_cp));

  auto entries = list_directory("ПАПКА\\ВЪТРЕ"_cp);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Файл.txt"_cp);
}

TEST_F(FilesTest, ListingIsSortedAndNeverFollowsLinksToFolders) {
  for (const char* name : {"b", "A", ".hidden", "a", "я", "ё"}) put(name, "");
  fs::create_directory("sub");
  put("sub/inner", "");
  fs::create_directory_symlink("sub", "link");
  fs::create_directory_symlink(".", "self");  // a loop for anyone who follows links
  fs::create_symlink("nowhere", "dangling");

  auto entries = list_directory(current_dir());
  std::vector<std::string> names;
  for (const auto& e : entries) {
    names.push_back(e.name);
    bool real_dir = e.name == "sub";
    EXPECT_EQ(e.is_dir, real_dir) << e.name;
    EXPECT_EQ(e.attributes, real_dir ? kAttrDirectory : kAttrArchive) << e.name;
  }
  // Byte order of the program's own code page: ё (0xB8) before я (0xFF); in
  // UTF-8 it would be the other way round.
  const std::vector<std::string> expected = {".hidden", "A", "a", "b", "dangling", "link",
                                             "self", "sub", "ё"_cp, "я"_cp};
  EXPECT_EQ(names, expected);

  EXPECT_TRUE(list_directory("MISSING").empty());
  EXPECT_TRUE(list_directory("b").empty());  // a file is no folder
}

TEST_F(FilesTest, AttributesRoundTripWithoutTouchingPermissions) {
  ORVEL_NEED_ATTRIBUTES();
  put("T.TLK", "");
  fs::create_directory("REGS");
  ::chmod("T.TLK", 0640);

  EXPECT_EQ(file_attributes("T.TLK"), kAttrArchive);  // nothing stored yet
  EXPECT_EQ(file_attributes("REGS"), kAttrDirectory);
  EXPECT_EQ(file_attributes("MISSING"), -1);
  EXPECT_FALSE(set_file_attributes("MISSING", kAttrArchive));
  EXPECT_FALSE(fs::exists("MISSING"));

  ASSERT_TRUE(set_file_attributes("T.TLK", 39));
  EXPECT_EQ(file_attributes("T.TLK"), 39);
  EXPECT_EQ(fs::status("T.TLK").permissions(), fs::perms(0640));  // read-only is only a mark
  RecordFile f;
  EXPECT_TRUE(f.open_existing("T.TLK"));  // and does not block writing
  EXPECT_TRUE(set_file_attributes("T.TLK", 0));
  EXPECT_EQ(file_attributes("T.TLK"), 0);
  EXPECT_FALSE(set_file_attributes("T.TLK", -1));

  // The folder bit always tells what the name is, whatever was stored.
  ASSERT_TRUE(set_file_attributes("REGS\\", kAttrHidden));
  EXPECT_EQ(file_attributes("REGS"), kAttrHidden | kAttrDirectory);
  ASSERT_TRUE(set_file_attributes("T.TLK", kAttrDirectory | kAttrReadOnly));
  EXPECT_EQ(file_attributes("T.TLK"), kAttrReadOnly);

  // A stored value that is no number reads as the default.
  for (const char* junk : {"abc", "", "-5", "12x", "99999999999999"}) {
    ASSERT_EQ(::setxattr("T.TLK", "user.orvel.attr", junk, std::strlen(junk), 0), 0);
    EXPECT_EQ(file_attributes("T.TLK"), kAttrArchive) << junk;
  }

  // A listing reads the same masks.
  ASSERT_TRUE(set_file_attributes("T.TLK", 39));
  for (const auto& e : list_directory(".")) EXPECT_EQ(e.attributes, file_attributes(e.name)) << e.name;
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndKeepsPermissionsAndMask) {
  put("STATE.DAT", "old contents");
  ::chmod("STATE.DAT", 0640);
  const bool xattrs = orvel::testing::attributes_checkable();
  if (xattrs) {
    ASSERT_EQ(::setxattr("STATE.DAT", "user.orvel.attr", "39", 2, 0), 0);
  }

  ASSERT_TRUE(write_file_atomic("STATE.DAT", "new"));
  EXPECT_EQ(get("STATE.DAT"), "new");
  EXPECT_EQ(fs::status("STATE.DAT").permissions(), fs::perms(0640));
  if (xattrs) {
    EXPECT_EQ(file_attributes("STATE.DAT"), 39);
  }

  ASSERT_TRUE(write_file_atomic("FRESH.DAT", std::string(100000, 'q')));
  EXPECT_EQ(get("FRESH.DAT"), std::string(100000, 'q'));

  // Failures leave the old file and no temporary one behind.
  fs::create_directory("DIR");
  EXPECT_FALSE(write_file_atomic("DIR", "x"));
  EXPECT_FALSE(write_file_atomic("MISSING\\X.DAT", "x"));
  std::vector<std::string> names;
  for (const auto& e : list_directory(".")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DIR", "FRESH.DAT", "STATE.DAT"}));
  EXPECT_TRUE(fs::is_empty("DIR"));
}

// A set of files in several folders, written with the folders side by side
// (the operating system's file system) or one after another (a test's): each
// file is replaced whole; in a folder a file that fails stops the files after
// it there, and the other folders go on. No temporary file is left anywhere.
// The same when the set begins writing the first files while the others are
// still being added: a later file in a folder of a begun one that failed
// stays untouched too.
TEST_F(FilesTest, AFileSetReplacesEachFileAndAFailureStopsOnlyItsFolder) {
  for (const auto& [faults, started] : {std::pair{false, 0}, {false, 1}, {false, 3}, {false, 4}, {false, 6},
                                        {true, 0}, {true, 3}}) {
    SCOPED_TRACE(std::string(faults ? "fault-injecting" : "operating system's") + ", begun after " +
                 std::to_string(started));
    FaultInjectingFileSystem fault_fs;
    std::optional<FileSystemOverride> use;
    if (faults) use.emplace(fault_fs);
    for (const char* folder : {"A", "B", "A/DIR"}) fs::create_directories(folder);
    put("TOP.DAT", "old top");
    put("A/FIRST.DAT", "old first");
    put("A/AFTER.DAT", "old after");
    put("B/ONE.DAT", "old one");
    ::chmod("B/ONE.DAT", 0640);

    AtomicFileSet set;
    const std::pair<const char*, std::string> files[] = {
        {"TOP.DAT", "new top"},         {"A\\FIRST.DAT", "new first"},   {"A\\DIR", "refused: a folder"},
        {"B\\ONE.DAT", "new one"},      {"A\\AFTER.DAT", "not written"}, {"B\\TWO.DAT", std::string(100000, 't')}};
    for (int i = 0; i < static_cast<int>(std::size(files)); ++i) {
      if (i == started) set.start();
      const Privacy privacy = i == 3 ? Privacy::kOwnerOnly : Privacy::kShared;
      ASSERT_TRUE(set.add(files[i].first, files[i].second, Durability::kDurable, privacy));
    }
    if (started == static_cast<int>(std::size(files))) set.start();
    EXPECT_FALSE(set.commit());
    EXPECT_EQ(set.failed(), 2);
    const bool replaced[] = {true, true, false, true, false, true};
    for (std::size_t i = 0; i < std::size(replaced); ++i) EXPECT_EQ(set.replaced(i), replaced[i]) << i;

    EXPECT_EQ(get("TOP.DAT"), "new top");
    EXPECT_EQ(get("A/FIRST.DAT"), "new first");
    EXPECT_EQ(get("A/AFTER.DAT"), "old after");
    EXPECT_EQ(get("B/ONE.DAT"), "new one");
    EXPECT_EQ(orvel::testing::permission_bits("B/ONE.DAT"), 0600);
    EXPECT_EQ(get("B/TWO.DAT"), std::string(100000, 't'));
    EXPECT_TRUE(fs::is_empty("A/DIR"));
    for (const auto& e : fs::recursive_directory_iterator("."))
      EXPECT_EQ(atomic_temp_owner(e.path().string()), -1) << e.path();

    // A name that names no file is refused at once, and the set then takes
    // nothing more.
    AtomicFileSet refused;
    EXPECT_FALSE(refused.add(std::string("BAD\0NAME", 8), "x"));
    EXPECT_FALSE(refused.add("TOP.DAT", "never"));
    EXPECT_FALSE(refused.commit());
    EXPECT_EQ(refused.failed(), 0);
    EXPECT_EQ(get("TOP.DAT"), "new top");
    fs::remove_all("A");
    fs::remove_all("B");
  }
}

// An owner-only file is 0600 whatever the umask: written anew, over a file
// others could read, replaced whole or created in place, and so through the
// fault-injecting file system too. A replacement of a shared file keeps its
// bits, and a folder the program makes is 0700.
TEST_F(FilesTest, OwnerOnlyFilesAndTheProgramsFoldersAreTheOwnersWhateverTheUmask) {
  const orvel::testing::UmaskSet permissive(0);
  using Write = bool (*)(const std::string& name);
  const std::pair<const char*, Write> writes[] = {
      {"atomic", [](const std::string& name) {
         return write_file_atomic(name, "secret", Durability::kDurable, Privacy::kOwnerOnly);
       }},
      {"in place", [](const std::string& name) {
         TextFileWriter w;
         return w.create(name, Privacy::kOwnerOnly) && w.write("secret") && w.close();
       }},
  };
  for (const bool faults : {false, true}) {
    FaultInjectingFileSystem fault_fs;
    std::optional<FileSystemOverride> use;
    if (faults) use.emplace(fault_fs);
    for (const auto& [what, write] : writes) {
      SCOPED_TRACE(std::string(what) + (faults ? ", fault-injecting" : ""));
      fs::remove("NEW.DAT");
      put("WIDE.DAT", "old");
      ::chmod("WIDE.DAT", 0644);
      for (const char* name : {"NEW.DAT", "WIDE.DAT"}) {
        ASSERT_TRUE(write(name)) << name;
        EXPECT_EQ(get(name), "secret");
        EXPECT_EQ(orvel::testing::permission_bits(name), 0600) << name;
      }
    }
  }
  put("SHARED.DAT", "old");
  ::chmod("SHARED.DAT", 0644);
  ASSERT_TRUE(write_file_atomic("SHARED.DAT", "new"));
  EXPECT_EQ(orvel::testing::permission_bits("SHARED.DAT"), 0644);

  ASSERT_TRUE(make_dir("REGS"));
  EXPECT_EQ(orvel::testing::permission_bits("REGS"), 0700);
}

TEST_F(FilesTest, ExclusiveWriteCreatesWholeOrNotAtAll) {
  ASSERT_TRUE(write_file_exclusive("MARK.DAT", "1234 99\r\n"));
  EXPECT_EQ(get("MARK.DAT"), "1234 99\r\n");
  // The second writer finds the file and changes nothing.
  errno = 0;
  EXPECT_FALSE(write_file_exclusive("MARK.DAT", "5678"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(get("MARK.DAT"), "1234 99\r\n");
  EXPECT_FALSE(write_file_exclusive("MISSING\\X.DAT", "x"));
  std::vector<std::string> names;
  for (const auto& e : list_directory(".")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"MARK.DAT"}));  // no temporary file left
}

TEST_F(FilesTest, StaleTemporaryFilesOfAtomicWritesAreRemovedAndLiveOnesKept) {
  // A writer that has ended, and ones that run (this process and its parent).
  const int child = orvel::testing::ended_process_id();
  ASSERT_GT(child, 0);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::string own = std::to_string(::getpid());

  struct Case {
    std::string name;
    int owner;  // atomic_temp_owner
    bool kept;
  } cases[] = {
      {"DStack.set.~" + dead + ".3", child, false},
      {"REGS/ZDSTACK.DOU.~" + dead + ".0", child, false},
      {"D/REPORTS/X.TLK.~" + dead + ".12", child, false},
      {"DStack.set.~" + live + ".0", ::getppid(), true},
      {"REGS/LOG_2403.TLK.~" + own + ".1", ::getpid(), true},
      {"DStack.set", -1, true},
      {"A.~" + dead, -1, true},             // no counter: not of this naming
      {"A.~" + dead + ".x", -1, true},
      {"A.~x.1", -1, true},
      {".~" + dead + ".1", -1, true},       // no name before the mark
  };
  fs::create_directories("REGS");
  fs::create_directories("D/REPORTS");
  for (const Case& c : cases) {
    put(c.name, "x");
    EXPECT_EQ(atomic_temp_owner(c.name), c.owner) << c.name;
  }
  // A folder reached through a link is not walked.
  fs::create_directory(dir_.parent_path() / (dir_.filename().string() + "_outside"));
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
  put(outside / ("O.DAT.~" + dead + ".0"), "x");
  fs::create_directory_symlink(outside, "LINK");

  EXPECT_EQ(remove_stale_atomic_temps(".", false), 1);  // the top folder only
  EXPECT_EQ(remove_stale_atomic_temps(".", true), 2);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::exists(outside / ("O.DAT.~" + dead + ".0")));
  fs::remove_all(outside);
}

TEST_F(FilesTest, WholeFileOperations) {
  put("A.TXT", "alpha");
  put("B.TXT", "beta");

  ASSERT_TRUE(copy_file("A.TXT", "B.TXT"));
  EXPECT_EQ(get("B.TXT"), "alpha");
  EXPECT_FALSE(copy_file("A.TXT", "A.TXT"));  // onto itself: refused, nothing lost
  EXPECT_FALSE(copy_file("A.TXT", "./A.TXT"));
  EXPECT_EQ(get("A.TXT"), "alpha");
  EXPECT_FALSE(copy_file("MISSING", "C.TXT"));
  EXPECT_FALSE(fs::exists("C.TXT"));

  put("B.TXT", "beta");
  ASSERT_TRUE(rename_file("B.TXT", "A.TXT"));  // replaces
  EXPECT_EQ(get("A.TXT"), "beta");
  EXPECT_FALSE(file_exists("B.TXT"));

  EXPECT_TRUE(make_dir("D"));
  EXPECT_TRUE(make_dir("D"));  // already there
  EXPECT_FALSE(make_dir("A.TXT"));  // a file is in the way
  EXPECT_TRUE(dir_exists("D"));
  EXPECT_FALSE(file_exists("D"));
  EXPECT_EQ(file_size("D"), -1);
  EXPECT_EQ(file_size("A.TXT"), 4);
  EXPECT_EQ(file_size("MISSING"), -1);
  EXPECT_TRUE(sync_dir("D"));
  std::string bytes = "stale";
  EXPECT_FALSE(read_whole_file("D", bytes));
  EXPECT_EQ(bytes, "");

  put("D/X", "");
  EXPECT_FALSE(remove_dir("D"));  // not empty
  EXPECT_FALSE(delete_file("D"));
  EXPECT_TRUE(delete_file("D\\X"));
  EXPECT_TRUE(remove_dir("D"));
  EXPECT_FALSE(dir_exists("D"));
  EXPECT_FALSE(delete_file("D\\X"));
}

TEST_F(FilesTest, CopyCarriesTheSourceMask) {
  ORVEL_NEED_ATTRIBUTES();
  put("A.TLK", "a");
  put("B.TLK", "b");
  ASSERT_TRUE(set_file_attributes("A.TLK", 39));
  ASSERT_TRUE(copy_file("A.TLK", "C.TLK"));
  EXPECT_EQ(file_attributes("C.TLK"), 39);
  ASSERT_TRUE(set_file_attributes("C.TLK", kAttrHidden));
  ASSERT_TRUE(copy_file("B.TLK", "C.TLK"));  // B has no mask: C loses its own
  EXPECT_EQ(file_attributes("C.TLK"), kAttrArchive);
}

TEST_F(FilesTest, CurrentDirAndFullPathInProgramForm) {
  std::string cwd = from_system_path(fs::current_path().string());
  std::replace(cwd.begin(), cwd.end(), '/', '\\');
  EXPECT_EQ(current_dir(), cwd);
  EXPECT_EQ(current_dir_system(), fs::current_path().string());

  struct Case {
    std::string name, full;
  };
  const Case cases[] = {
      {"X.TLK", cwd + "\\X.TLK"},
      {"REGS\\..\\.\\X", cwd + "\\X"},
      {"REGS\\", cwd + "\\REGS\\"},
      {"", cwd},
      {"\\a\\.\\b\\..\\c", "\\a\\c"},
      {"/a//b/", "\\a\\b\\"},
      {"\\..\\..\\x", "\\x"},  // nothing above the root
      {"\\", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(full_path(c.name), c.full) << c.name;

  // The program form maps back to the same folder.
  fs::create_directory("ДАННИ");
  ASSERT_TRUE(set_current_dir(current_dir() + "\\" + "ДАННИ"_cp));
  EXPECT_EQ(fs::current_path(), dir_ / "ДАННИ");
  EXPECT_TRUE(set_current_dir_system(dir_.string()));
  EXPECT_FALSE(set_current_dir("MISSING"));
  EXPECT_EQ(fs::current_path(), dir_);

  fs::create_directory_symlink(dir_ / "ДАННИ", "link");
  EXPECT_EQ(canonical_system_path("link"), fs::canonical(dir_ / "ДАННИ").string());
  EXPECT_EQ(canonical_system_path("missing"), "");
}

TEST(ProgramDir, IsTheFolderOfTheRunningBinary) {
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string expected = from_system_path(fs::path(exe).parent_path().string());
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(program_dir(), expected);
  EXPECT_TRUE(dir_exists(program_dir()));
}

}  // namespace
}  // namespace orvel::platform
