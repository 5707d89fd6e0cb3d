// The demo seeding program, run as the demo script runs it, and its data set
// read back through the program's own table code.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "data/check_digits.h"
#include "data/dataset.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel {
namespace {

using SeedDemoTest = data::testing::TempDirTest;

// Runs the seeding program on dir with the cashier key (nullptr: none set);
// its exit status.
int run_seed(const std::string& dir, const char* key) {
  const char* program = std::getenv("ORVEL_SEED_DEMO");
  if (!program) {
    ADD_FAILURE() << "ORVEL_SEED_DEMO names no program";
    return -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (key)
      ::setenv("ORVEL_DEMO_CASHIER_KEY", key, 1);
    else
      ::unsetenv("ORVEL_DEMO_CASHIER_KEY");
    ::setenv("ORVEL_ADMIN_KEY", "246", 1);
    ::setenv("ORVEL_AUDITOR_KEY", "735", 1);
    ::execl(program, program, dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The seeded data set as the program opens it.
void load_data_set() {
  data::ResetEntryKeySalt();
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  std::string heading, missing;
  data::CheckTables(heading, missing);
  ASSERT_EQ(heading, "") << missing;
}

// The operator code the log-in finds for a typed key ("" when none).
std::string operator_of_key(const std::string& key) {
  int32_t row = 0;
  std::string code;
  data::VDiskLookup(data::HashEntryKey(key), data::cash_operators::kFile, data::cash_operators::kKeyHash, data::cash_operators::kCode, row, code);
  return code;
}

TEST_F(SeedDemoTest, ACashierWhoseKeyLogsInAndSortedStockWithValidBarcodes) {
  ASSERT_EQ(run_seed(dir_, "4321"), 0);
  load_data_set();

  // The cashier: the key, the operator and the role all active, role 1.
  EXPECT_EQ(operator_of_key("4321"), "1");
  EXPECT_EQ(operator_of_key("1111"), "");
  int32_t row = 0;
  std::string code;
  ASSERT_TRUE(data::VDiskLookup("1", data::cash_operators::kFile, data::cash_operators::kCode, data::cash_operators::kActive, row, code));
  EXPECT_EQ(code, "1");
  data::LoadSettings();
  EXPECT_FALSE(data::TerminateFlag);
  int32_t status = 0;
  data::CheckActive(4, data::operators::kFile, "1", status, row);
  EXPECT_EQ(status, 1);
  std::string role;
  data::VDiskGetCell(data::operators::kFile, row, data::operators::kRole, role);
  EXPECT_EQ(role, "1");
  data::CheckActive(6, data::roles::kFile, role, status);
  EXPECT_EQ(status, 1);
  // The receipt emulator is the device, and the workplace has no device
  // numbers yet, so a real device is offered for registration at the log-in.
  EXPECT_EQ(data::EmulatorMode, 1);
  EXPECT_EQ(data::WorkplaceFDSerial, "");
  EXPECT_EQ(data::WorkplaceFiscalMemoryNumber, "");

  // The stock: the service items first, then the demo items.
  ASSERT_TRUE(data::PushTable(data::stock::kFile));
  data::BaseFObj& stock = *data::CurrentTable();
  ASSERT_GE(stock.LastRecord, 2 + 3 + 20);
  std::string previous, name;
  std::set<std::string> barcodes;
  for (int32_t r = 3; r <= stock.LastRecord; ++r) {
    std::string cell, barcode, active, price;
    stock.GetCell(r, data::stock::kCode, cell);
    stock.GetCell(r, data::stock::kName, name);
    stock.GetCell(r, data::stock::kPrice, price);
    stock.GetCell(r, data::stock::kBarcode, barcode);
    stock.GetCell(r, data::stock::kActive, active);
    const std::string what = platform::cp1251_to_utf8(cell + " " + name);
    EXPECT_EQ(cell.size(), 6u) << what;
    EXPECT_LT(previous, cell) << what;
    previous = cell;
    int32_t found = 0;
    EXPECT_TRUE(stock.BinarySearch(cell, found, 1, 3, 0)) << what;
    EXPECT_EQ(found, r) << what;
    EXPECT_EQ(active, "1") << what;
    EXPECT_GT(std::atof(data::NthWord(price, 1).c_str()), 0) << what;
    if (r < 6) continue;  // the service items carry no barcode
    EXPECT_EQ(barcode.size(), 13u) << what;
    EXPECT_TRUE(data::ValidateEan13(barcode)) << what;
    EXPECT_TRUE(barcodes.insert(barcode).second) << what;
    // The unit is one the unit table knows, the department a tax group.
    std::string unit, letter, whole;
    data::LineFieldText(name, unit);
    data::LineFieldText2(name, letter);
    int32_t unit_row = 0;
    EXPECT_TRUE(data::VDiskLookup(unit, data::units::kFile, data::units::kCode, data::units::kWhole, unit_row, whole) && unit_row > 0) << what;
    EXPECT_TRUE(letter >= "А"_cp && letter <= "З"_cp) << what;
  }
  data::PopTable();
  data::FindServiceItems();
  EXPECT_EQ(data::ServicesItemCode, "000001");
}

TEST_F(SeedDemoTest, TheDefaultKeyAndWhatIsNeverSeeded) {
  ASSERT_EQ(run_seed(dir_, nullptr), 0);
  load_data_set();
  EXPECT_EQ(operator_of_key("1111"), "1");

  // A second run leaves the data set as it is.
  std::string state, stock;
  ASSERT_TRUE(platform::read_whole_file("DStack.set", state));
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, stock));
  EXPECT_EQ(run_seed(dir_, "5555"), 3);
  std::string state_after, stock_after;
  ASSERT_TRUE(platform::read_whole_file("DStack.set", state_after));
  ASSERT_TRUE(platform::read_whole_file(data::stock::kFile, stock_after));
  EXPECT_EQ(state_after, state);
  EXPECT_EQ(stock_after, stock);

  // Files of an earlier data set without its register folder, and a key the
  // log-in would give to a profile: nothing is made.
  const std::string leftover = dir_ + "/leftover", clash = dir_ + "/clash";
  ASSERT_TRUE(std::filesystem::create_directory(leftover));
  ASSERT_TRUE(std::filesystem::copy_file(dir_ + "/" + data::stock::kFile, leftover + "/" + data::stock::kFile));
  EXPECT_EQ(run_seed(leftover, nullptr), 3);
  EXPECT_FALSE(std::filesystem::exists(leftover + "/REGS"));
  ASSERT_TRUE(std::filesystem::create_directory(clash));
  EXPECT_EQ(run_seed(clash, "246"), 4);
  EXPECT_TRUE(std::filesystem::is_empty(clash));
  // A folder that cannot be made (below a file): nothing is made.
  EXPECT_EQ(run_seed(dir_ + "/" + data::stock::kFile + "/data", nullptr), 4);
}

// A data directory that is not there yet is made, with the folders above it,
// each its owner's alone as the program's folders are; the demo data set goes
// into it.
TEST_F(SeedDemoTest, AMissingDataDirectoryIsMadeFirst) {
  const std::string dir = dir_ + "/shop/data";
  ASSERT_EQ(run_seed(dir, nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/REGS"));
  for (const std::string& folder : {dir_ + "/shop", dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  ASSERT_TRUE(platform::set_current_dir_system(dir));
  load_data_set();
  EXPECT_EQ(operator_of_key("1111"), "1");
}

}  // namespace
}  // namespace orvel
