// The demo data set: in a data directory without a data set (made when it is
// missing), creates a new one as the program's start does, then adds one cashier and a shelf of stock items
// through the program's own table code. The receipt emulator stays the device,
// as in every new data set, but the workplace has no device numbers yet. The
// data is made up and not for real use.
//
//   orvel_seed_demo DATA_DIR
//
// The cashier's entry key is ORVEL_DEMO_CASHIER_KEY, else 1111; like every
// entry key it is stored only as its salted hash and never printed. Exit
// status: 0 seeded, 2 wrong use, 3 the directory already holds a data set (or
// files of one) and nothing was done, 4 the seeding failed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/check_digits.h"
#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/backend.h"
#include "console_backend.h"

namespace orvel {
namespace {

namespace keys = data::cash_operators;
namespace operators = data::operators;

const char* const kDefaultCashierKey = "1111";
const char* const kCashierCode = "1";

int fail(const char* text) {
  std::fprintf(stderr, "orvel_seed_demo: %s\n", text);
  return 4;
}

std::string today() { return data::NthWord(data::TodayStr(), 1); }

// Appends one row of (column, text) cells to an open table of either kind.
template <typename Table>
void append_row(Table& table, const std::vector<std::pair<int, std::string>>& cells) {
  table.FillBuffer(' ');
  for (const auto& [col, text] : cells) table.PutCell(col, text);
  table.WriteRecord(table.LastRecord + 1);
}

bool append_vdisk_row(const std::string& name, const std::vector<std::pair<int, std::string>>& cells) {
  if (!data::VDiskOpenTable(name)) return false;
  append_row(*data::CurrentVTable, cells);
  data::VDiskPopCurrent();
  return !data::ErrorPending();
}

// The new data set, as the program's start makes it on a confirmed question.
// The new data set as the start-up makes it (with its creation marker, so an
// interrupted seeding is offered again at the next start).
bool create_data_set() { return data::CreateDataSet(false); }

bool add_cashier(const std::string& key) {
  const std::string name = "Демо касиер"_cp, date = today();
  return append_vdisk_row(keys::kFile, {{keys::kCode, kCashierCode},
                                         {keys::kName, name},
                                         {keys::kKeyHash, data::HashEntryKey(key)},
                                         {keys::kActive, "1"},
                                         {keys::kActivated, date},
                                         {keys::kRole, "1"}}) &&
         // Operator 1 of the fiscal device sells for the cashier.
         append_vdisk_row(operators::kFile, {{operators::kCode, kCashierCode},
                                             {operators::kName, name},
                                             {operators::kDeviceCode, "1"},
                                             {operators::kDevicePassword, "0000"},
                                             {operators::kActive, "1"},
                                             {operators::kActivated, date},
                                             {operators::kRole, "1"}});
}

// A new data set's workplace stands registered with the emulator's device
// numbers ("00000000"). The demo leaves them empty instead: pointed at a real
// device, the log-in then asks to take that device's numbers, where numbers
// of another device would stop it.
bool clear_device_numbers() {
  if (!data::VDiskOpenTable(data::workplaces::kFile)) return false;
  data::VTableObj& places = *data::CurrentVTable;
  for (int32_t r = 3; r <= places.LastRecord; ++r) {
    places.SetCell(r, data::workplaces::kDeviceSerial, "");
    places.SetCell(r, data::workplaces::kMemorySerial, "");
  }
  data::VDiskPopCurrent();
  return !data::ErrorPending();
}

struct DemoItem {
  const char* name;    // at most 38 characters
  const char* group;   // the tax group, which is the department letter
  const char* unit;    // a NOM_MERKI unit
  const char* price;
};

// Everyday goods of a small shop; tax group Б (20 %), Г (9 %) for baby food
// and books.
const DemoItem kItems[] = {
    {"ХЛЯБ ДОБРУДЖА 500 Г", "Б", "БР", "1.35"},
    {"ПРЯСНО МЛЯКО 3% 1 Л", "Б", "БР", "2.49"},
    {"КИСЕЛО МЛЯКО 2% 400 Г", "Б", "БР", "1.29"},
    {"СИРЕНЕ КРАВЕ", "Б", "КГ", "14.90"},
    {"КАШКАВАЛ ОТ КРАВЕ МЛЯКО", "Б", "КГ", "19.80"},
    {"ЯЙЦА РАЗМЕР М 10 БР", "Б", "ПК", "4.20"},
    {"ДОМАТИ", "Б", "КГ", "3.99"},
    {"КРАСТАВИЦИ", "Б", "КГ", "2.89"},
    {"ЯБЪЛКИ", "Б", "КГ", "2.49"},
    {"БАНАНИ", "Б", "КГ", "2.79"},
    {"ВИНО НАЛИВНО ЧЕРВЕНО", "Б", "ЛИ", "6.50"},
    {"ОЛИО СЛЪНЧОГЛЕДОВО 1 Л", "Б", "БР", "3.19"},
    {"ЗАХАР 1 КГ", "Б", "БР", "2.19"},
    {"БРАШНО ТИП 500 1 КГ", "Б", "БР", "1.69"},
    {"ОРИЗ 1 КГ", "Б", "БР", "3.29"},
    {"КАФЕ МЛЯНО 250 Г", "Б", "БР", "6.99"},
    {"ЧАЙ БИЛКОВ 20 ПАКЕТЧЕТА", "Б", "ПК", "2.35"},
    {"МИНЕРАЛНА ВОДА 1.5 Л", "Б", "БР", "0.99"},
    {"БИРА СВЕТЛА 0.5 Л", "Б", "БР", "1.79"},
    {"ШОКОЛАД МЛЕЧЕН 100 Г", "Б", "БР", "2.59"},
    {"ЛУКАНКА", "Б", "КГ", "32.00"},
    {"ДЕТСКО ПЮРЕ ЯБЪЛКА 125 Г", "Г", "БР", "1.89"},
    {"КНИЖКА ЗА ОЦВЕТЯВАНЕ", "Г", "БР", "4.50"},
};

// The stock name as the sale screen reads it: the name padded to 38
// characters, the department letter, a blank and the unit, which end the
// 43-character field.
std::string stock_name(const DemoItem& item) {
  return data::PadField(platform::utf8_to_cp1251(item.name), 38, 2, " ") +
         platform::utf8_to_cp1251(item.group) + " " + platform::utf8_to_cp1251(item.unit);
}

// An in-store EAN-13 (prefix 200, for goods numbered by the shop itself) made
// from the stock code, with its check digit.
std::string demo_barcode(const std::string& code) {
  const std::string twelve = "200000" + data::IntToStrZeroPad(data::StrToIntOrZero(code), 6);
  return twelve + data::Ean13CheckDigit(twelve);
}

// The items after the last code of the stock table (the service items of a new
// data set), each with the next six-digit code, so the codes stay sorted.
bool add_stock_items() {
  if (!data::PushTable(data::stock::kFile)) return false;
  data::BaseFObj& stock = *data::CurrentTable();
  std::string last;
  if (stock.LastRecord >= 1) stock.GetCell(stock.LastRecord, data::stock::kCode, last);
  int32_t next = data::StrToIntOrZero(last) + 1;
  const std::string date = today();
  for (const DemoItem& item : kItems) {
    const std::string code = data::IntToStrZeroPad(next++, 6);
    append_row(stock, {{data::stock::kCode, code},
                       {data::stock::kName, stock_name(item)},
                       {data::stock::kPrice, data::PadField(item.price, 8, 1, " ")},
                       {data::stock::kBarcode, demo_barcode(code)},
                       {data::stock::kActive, "1"},
                       {data::stock::kDate1, date}});
  }
  data::PopTable();
  return !data::ErrorPending();
}

// Makes the data directory when it is missing, with any folder above it that
// is missing too, each its owner's alone (0700) as the folders the program
// makes are. False when it is not there as a folder afterwards.
bool make_data_dir(const std::string& dir) {
  for (std::size_t at = 0; at != std::string::npos;) {
    at = dir.find('/', at + 1);
    const std::string path = dir.substr(0, at);
    if (path.empty() || path.back() == '/') continue;
    if (::mkdir(path.c_str(), 0700) == 0)
      ::chmod(path.c_str(), 0700);  // whatever the umask
    else if (errno != EEXIST)
      return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int seed(const char* dir) {
  if (!make_data_dir(dir)) return fail("the data directory cannot be made");
  if (!platform::set_current_dir_system(dir)) return fail("the data directory cannot be entered");
  if (platform::dir_exists(data::RegsDirName) || !data::LeftoverDataSetFiles().empty()) {
    std::fprintf(stderr, "orvel_seed_demo: %s already holds a data set; nothing seeded\n", dir);
    return 3;
  }
  const char* from_env = std::getenv("ORVEL_DEMO_CASHIER_KEY");
  std::string key = data::TrimStr(platform::utf8_to_cp1251(from_env ? from_env : ""));
  if (key.empty()) key = kDefaultCashierKey;
  // The log-in takes the first row with the key: a key of the two profiles
  // would never reach the cashier.
  const std::string upper = data::UpperCaseStr(key);
  if (upper == data::UpperCaseStr(data::InitialAdminKey()) || upper == data::UpperCaseStr(data::InitialAuditorKey()))
    return fail("ORVEL_DEMO_CASHIER_KEY is the key of the administrator or auditor profile");

  data::InitErrorTexts();
  data::VDiskInit();
  if (!create_data_set()) return fail("the data set could not be created");
  if (!add_cashier(key) || !add_stock_items() || !clear_device_numbers())
    return fail("the demo rows could not be written");
  data::SaveVDiskOnExit();
  if (data::ErrorPending()) return fail("the data set could not be saved");
  std::printf("orvel_seed_demo: demo data set in %s: cashier %s (role 1), %zu stock items\n", dir,
              kCashierCode, std::size(kItems));
  return 0;
}

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) { return orvel::tools::RunOnDataDir(argc, argv, "orvel_seed_demo", orvel::seed); }
