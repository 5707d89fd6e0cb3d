// Test support for every layer: a fresh temporary folder made the current
// directory for the test (names are relative to it, as the program works in
// its data folder), the one way tests write and read whole files, the umask
// and permission bits of tests on who may read a file, and the check of tests
// that need extended attributes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace orvel::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_dir_system();
    ASSERT_TRUE(platform::set_current_dir_system(dir_));
  }
  void TearDown() override {
    platform::set_current_dir_system(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;
  std::string old_dir_;
};

// Writes a file (program name) whole with exactly these bytes, as the program
// replaces a file; a failed test when it cannot.
inline void write_file(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(platform::write_file_atomic(name, bytes)) << name;
}

// The whole content of a file (a failed test when it cannot be read).
inline std::string read_file(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(platform::read_whole_file(name, bytes)) << name;
  return bytes;
}

// The umask given while it exists (a permissive one shows what the program
// itself asks of a file's permission bits); the one before afterwards.
class UmaskSet {
 public:
  explicit UmaskSet(mode_t mask) : kept_(::umask(mask)) {}
  ~UmaskSet() { ::umask(kept_); }
  UmaskSet(const UmaskSet&) = delete;
  UmaskSet& operator=(const UmaskSet&) = delete;

 private:
  mode_t kept_;
};

// The permission bits of a file or folder (system path); -1 when it is not there.
inline int permission_bits(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// n bytes of no file format at all (a fixed pseudo-random run, the same in
// every run): what a disk fault may leave in place of a file.
inline std::string noise_bytes(std::size_t n) {
  std::string bytes(n, ' ');
  uint32_t seed = 2463534242u;
  for (char& ch : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    ch = static_cast<char>(seed);
  }
  return bytes;
}

// Whether the file system of the current directory keeps the attribute mask
// (tmpfs may not).
inline bool attributes_kept() {
  const std::string probe = ".attribute_probe";
  if (!platform::write_file_atomic(probe, "")) return false;
  const bool kept = platform::set_file_attributes(probe, 39) && platform::file_attributes(probe) == 39;
  platform::delete_file(probe);
  return kept;
}

// Set (to 1) where the tests must prove the attribute mask: CI.
inline bool attributes_required() {
  const char* required = std::getenv("ORVEL_REQUIRE_XATTR");
  return required && std::string(required) == "1";
}

// For a test that checks the attribute mask besides other things: whether the
// mask can be checked here. Where it is required, a file system without it is
// a failure.
inline bool attributes_checkable() {
  if (attributes_kept()) return true;
  if (attributes_required()) ADD_FAILURE() << "no extended attributes here";
  return false;
}

}  // namespace orvel::testing

// In the body of a test that needs the attribute mask kept: without extended
// attributes the test is skipped, or fails where ORVEL_REQUIRE_XATTR is 1.
#define ORVEL_NEED_ATTRIBUTES()                                                                  \
  do {                                                                                           \
    if (!::orvel::testing::attributes_kept()) {                                                  \
      if (::orvel::testing::attributes_required()) FAIL() << "no extended attributes here";      \
      GTEST_SKIP() << "no extended attributes here";                                             \
    }                                                                                            \
  } while (0)
