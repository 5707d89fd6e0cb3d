/*
 * Holds the program's settings as global variables and moves them to and from three name-and-value
 * tables. The variables start with the values of a new data set, which WriteDefaultSettings stores
 * as one row per key. LoadSettings reads the device, general and permission groups in that order:
 * ReadKeys fills a key table with each key's value and row, and the values are then copied into
 * the variables. A workplace or site that is not active sets TerminateFlag, and a pending error
 * ends the load between groups. SettingKeyOfRow and FindPrinterSettingKey later search the same
 * key tables.
 */
#include "data/settings.h"

#include "data/dates.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/text.h"

namespace orvel::data {

// Entries are counted from 1 to Count, and entry 0 stays unused. LoadSettings rebuilds all three
// tables.
SettingKeyTable GeneralSettingKeys;
SettingKeyTable DeviceSettingKeys;
SettingKeyTable OperatorPermissionKeys;

// These initial values are also what DefaultValue writes into a new data set, so changing one here
// changes both.
std::string WorkplaceCode = "0001";
int32_t CashRegisterNumber = 1;
int32_t VatIncluded = 1;
int32_t ControlRecordFlag = 0;
int32_t WrongUnitIsError = 1;
std::string DefaultTaxGroup = "Б"_cp;
std::string EntryTaxGroup = "Б"_cp;
std::string CsvSeparator = "#9";
int32_t DevicePasswordsAllowed = 0;

std::string ComPortName = "COM1";
std::string ComBaudRate = "115200";
std::string ConnectionType = "SERIAL";
std::string DeviceIpAddress = "192.168.1.100";
std::string DeviceIpGateway = "192.168.1.1";
std::string DeviceIpMask = "255.255.255.0";
std::string DeviceTcpPort = "9100";
std::string PrinterModel = "DATECS FP-2000";
// Stored the other way round, under PRINTER_PRESENT: 1 here is "0" in the table.
int32_t EmulatorMode = 1;
int32_t DeviceTimeout = 3000;
int32_t LogDeviceCommands = 0;

int32_t AllowPriceChange = 1;
int32_t AllowAmountChange = 1;
int32_t AllowNewStock = 1;
int32_t AllowNewClient = 1;
int32_t AllowDiscounts = 1;

// The variables from here on have no key of their own. LoadSettings derives them from the printer
// list, the workplace's row and the site's row.
std::string PrinterFamily = "DATECS FP-2000";
std::string SiteCode = "0001";
std::string SiteName = "офис"_cp;
std::string FDSerial = "00000000";
// The serial as the workplace's row holds it, set even when the workplace is not active. FDSerial
// is set only for an active one and is cut to kMaxFDSerialLength.
std::string WorkplaceFDSerial = "00000000";
std::string WorkplaceFiscalMemoryNumber = "00000000";

namespace {

// The keys of each group in their fixed order (Windows-1251).
const std::string kGeneralKeys[] = {
    "работно място код"_cp,           "каса номер"_cp,
    "ддс е включено в ценоразписа"_cp, "контролен запис в d"_cp,
    "грешка при неправилна мярка"_cp,  "данъчна група /А..З/"_cp,
    "CSV разделителен символ"_cp,      "Разрешени пароли във ФУ"_cp,
};
// Runs parallel to kGeneralKeys. A new key needs an entry in both arrays, a position in
// GeneralKey, a case in DefaultValue and a higher count in BuildSettingKeys.
const int32_t kGeneralTypes[] = {kSettingPickList, kSettingNumber,   kSettingSwitch, kSettingSwitch,
                                 kSettingSwitch,   kSettingPickList, kSettingPickList, kSettingSwitch};

// These texts are searched for exactly in the table's name column, so a changed letter would no
// longer find the row stored in an existing data set. The order matters too, as the load takes
// values by position.
const std::string kDeviceKeys[] = {
    "COM-PORT",      "FPCommRate", "CONNECTION_TYPE-SERIAL/TCPIP", "FP_IP_Address",
    "FP_IP_Gateway", "FP_IP_Mask", "FP_TCPPort",                   "PRINTER_MODEL",
    "PRINTER_PRESENT", "MaxResponseMS", "Записвай принт-командите към ФУ"_cp,
};
const int32_t kDeviceTypes[] = {kSettingText, kSettingText, kSettingPickList, kSettingText,
                                kSettingText, kSettingText, kSettingText,     kSettingText,
                                kSettingNumber, kSettingNumber, kSettingNumber};

// LoadSettings and DefaultValue address these by the bare positions 1 to 5, so the order must stay
// the same in all three places.
const std::string kPermissionKeys[] = {
    "Промяна на цените в ценоразписа"_cp,
    "Промяна на стойнност за всяка продажба"_cp,
    "Въвеждане на нова стокова позиция"_cp,
    "Въвеждане на нов клиент"_cp,
    "Разрешени отстъпки"_cp,
};

// Positions of the keys that the load treats one by one.
enum GeneralKey { kWorkplace = 1, kCashRegister, kVat, kControlRecord, kWrongUnit, kTaxGroup, kCsv, kDevicePasswords };
// Positions count from 1, so kPrinterPresent = 9 is kDeviceKeys[8].
enum DeviceKey { kPrinterPresent = 9, kMaxResponse = 10, kLogCommands = 11 };

constexpr int32_t kWorkplaceKind = 7;
constexpr int32_t kSiteKind = 2;
constexpr double kInactiveMessageSeconds = 3;

const std::string& TableOf(int32_t group) {
  // Static strings, because the function returns references. An unknown group gives the empty one,
  // which WriteDefaultSettings tests for.
  static const std::string none, general = general_settings::kFile, device = device_settings::kFile,
                            permissions = operator_settings::kFile;
  switch (group) {
    case kGeneralSettings: return general;
    case kDeviceSettings: return device;
    case kOperatorPermissions: return permissions;
    default: return none;
  }
}

std::string number(int32_t n) { return IntToShortStr(n); }

// The text a new data set stores for key i of the group.
std::string DefaultValue(int32_t group, int32_t i) {
  // The values are those the variables hold at the moment of the call. After LoadSettings they are
  // the loaded settings, no longer the initial ones.
  if (group == kGeneralSettings) {
    switch (i) {
      case kWorkplace: return WorkplaceCode;
      case kCashRegister: return number(CashRegisterNumber);
      case kVat: return number(VatIncluded);
      case kControlRecord: return number(ControlRecordFlag);
      case kWrongUnit: return number(WrongUnitIsError);
      case kTaxGroup: return DefaultTaxGroup;
      case kCsv: return CsvSeparator;
      case kDevicePasswords: return number(DevicePasswordsAllowed);
    }
  } else if (group == kDeviceSettings) {
    switch (i) {
      case 1: return ComPortName;
      case 2: return ComBaudRate;
      case 3: return ConnectionType;
      case 4: return DeviceIpAddress;
      case 5: return DeviceIpGateway;
      case 6: return DeviceIpMask;
      case 7: return DeviceTcpPort;
      case 8: return PrinterModel;
      case kPrinterPresent: return EmulatorMode == 0 ? "1" : "0";
      case kMaxResponse: return number(DeviceTimeout);
      case kLogCommands: return number(LogDeviceCommands);
    }
  } else if (group == kOperatorPermissions) {
    switch (i) {
      case 1: return number(AllowPriceChange);
      case 2: return number(AllowAmountChange);
      case 3: return number(AllowNewStock);
      case 4: return number(AllowNewClient);
      case 5: return number(AllowDiscounts);
    }
  }
  // Reached for an unknown group or a position outside it.
  return {};
}

// Builds the group's key table and records, for each key, the value and row of
// the first row of the group's table holding it. A table that cannot be
// opened holds no key.
void ReadKeys(SettingKeyTable& keys, int32_t group) {
  // Done before the table is opened, so values and rows of an earlier load are gone even if the
  // opening fails. The keys and Count are then still there, with empty values.
  BuildSettingKeys(keys, group);
  if (!VDiskOpenTable(TableOf(group))) return;
  for (int32_t i = 1; i <= keys.Count; ++i) {
    SettingKeyRec& rec = keys.Keys[static_cast<std::size_t>(i)];
    // Declared inside the loop so that no key starts with the row or value found for the one
    // before it.
    int32_t row = 0;
    std::string value;
    VDiskFindRowExact(rec.Key, settings_table::kName, settings_table::kValue, row, value);
    rec.Value = CutStr(value);
    rec.Row = row;
  }
  VDiskPopCurrent();
}

const std::string& ValueOf(const SettingKeyTable& keys, int32_t i) {
  // The position is not checked here: i must lie between 1 and Count.
  return keys.Keys[static_cast<std::size_t>(i)].Value;
}

// Sets target to key i's value when that is a whole number.
void TakeNumber(const SettingKeyTable& keys, int32_t i, int32_t& target) {
  // The text is parsed into a local first, so one that is no number leaves target as it was. On a
  // first load CashRegisterNumber then stays 1.
  int32_t n = 0;
  int bad = 0;
  StrToIntTrim(ValueOf(keys, i), n, bad);
  if (bad == 0) target = n;
}

// The cells of the given columns of a record of an in-memory table (empty for
// row 0 and for a column the table does not have).
void RowCells(const std::string& table, int32_t row, std::initializer_list<std::pair<int32_t, std::string*>> cells) {
  // Clears all targets before the early return, so a caller never sees old text when there is no
  // row or the table does not open.
  for (const auto& [column, text] : cells) text->clear();
  if (row <= 0 || !VDiskOpenTable(table)) return;
  VTableObj& t = *CurrentVTable;
  const int32_t columns = t.column_count();
  // The column count is checked for each cell, so a table with fewer columns still gives the cells
  // it has.
  for (const auto& [column, text] : cells)
    if (columns >= column) t.GetCell(row, column, *text);
  VDiskPopCurrent();
}

void ShowInactive(const std::string& text) {
  if (!TempMessageHook) return ReportMissingHook("TempMessageHook");
  TempMessageHook("Невалиден"_cp, text, kInactiveMessageSeconds);
}

// A tax group setting is one letter "А" .. "З".
bool IsTaxGroup(const std::string& s) {
  // In Windows-1251 the capitals "А" to "З" are consecutive single bytes, so comparing the strings
  // tests the range: "Б" passes, "И" and the small "б" do not. The length test is needed because
  // "АБ" would also sort between the two limits.
  return s.size() == 1 && s >= "А"_cp && s <= "З"_cp;
}

}  // namespace

void BuildSettingKeys(SettingKeyTable& table, int32_t group) {
  // Starts from an empty table, so nothing of another group or an earlier load remains.
  table = SettingKeyTable{};
  auto fill = [&table](const std::string* keys, const int32_t* types, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      SettingKeyRec& rec = table.Keys[static_cast<std::size_t>(i + 1)];
      rec.Key = keys[i];
      rec.Type = types[i];
    }
    table.Count = count;
  };
  static const int32_t kPermissionTypes[] = {kSettingNumber, kSettingNumber, kSettingNumber,
                                             kSettingNumber, kSettingNumber};
  switch (group) {
    // The counts must match the lengths of the arrays, since fill receives bare pointers and
    // cannot check them.
    case kGeneralSettings: fill(kGeneralKeys, kGeneralTypes, 8); break;
    case kDeviceSettings: fill(kDeviceKeys, kDeviceTypes, 11); break;
    case kOperatorPermissions: fill(kPermissionKeys, kPermissionTypes, 5); break;
    // An unknown group leaves Count at 0, and loops over the table then do nothing.
    default: break;
  }
}

// Rows are appended without looking for existing ones. A second call would store every key twice,
// and ReadKeys would go on using the first row of each.
void WriteDefaultSettings(int32_t group) {
  const std::string& table = TableOf(group);
  if (table.empty() || ErrorPending()) return;
  SettingKeyTable keys;
  BuildSettingKeys(keys, group);
  std::string date, time;
  GetDateTimeStrs(0, date, time);
  if (!VDiskOpenTable(table)) return;
  VTableObj& t = *CurrentVTable;
  // Stops at the first failed write, so the table may hold only the first keys of the group.
  for (int32_t i = 1; i <= keys.Count && !ErrorPending(); ++i) {
    // Blanks the whole record, which leaves the date of change empty: a new row has only its start
    // date.
    t.FillBuffer(' ');
    t.PutCell(settings_table::kName, keys.Keys[static_cast<std::size_t>(i)].Key);
    t.PutCell(settings_table::kValue, DefaultValue(group, i));
    t.PutCell(settings_table::kStarted, date);
    t.WriteRecord(t.LastRecord + 1);
  }
  VDiskPopCurrent();
}

void LoadSettings() {
  InitTableKinds();

  // Device settings.
  ReadKeys(DeviceSettingKeys, kDeviceSettings);
  const SettingKeyTable& device = DeviceSettingKeys;
  // The texts are copied as they are, even when empty. The numbers further down go through
  // TakeNumber and keep their previous value if the text is not a number.
  ComPortName = ValueOf(device, 1);
  ComBaudRate = ValueOf(device, 2);
  ConnectionType = ValueOf(device, 3);
  DeviceIpAddress = ValueOf(device, 4);
  DeviceIpGateway = ValueOf(device, 5);
  DeviceIpMask = ValueOf(device, 6);
  DeviceTcpPort = ValueOf(device, 7);
  PrinterModel = ValueOf(device, 8);
  // Cleared first, so a load with an empty model does not keep the family of the model before.
  PrinterFamily.clear();
  if (!PrinterModel.empty()) {
    int32_t row = 0;
    VDiskLookup(PrinterModel, printer_list::kFile, printer_list::kModel, printer_list::kFamily, row, PrinterFamily);
  }
  int32_t present = 0;
  TakeNumber(device, kPrinterPresent, present);
  // Only a stored 1 has an effect, turning the emulator off. With any other value EmulatorMode
  // stays as it was and is not set back to 1.
  if (present == 1) EmulatorMode = 0;
  int32_t timeout = 0;
  TakeNumber(device, kMaxResponse, timeout);
  // Read into a local so that zero or a negative number is ignored: a stored "0" leaves the
  // initial 3000 in force.
  if (timeout > 0) DeviceTimeout = timeout;
  TakeNumber(device, kLogCommands, LogDeviceCommands);
  if (ErrorPending()) return;

  // General settings, with the checks of the workplace and its site.
  ReadKeys(GeneralSettingKeys, kGeneralSettings);
  const SettingKeyTable& general = GeneralSettingKeys;
  WorkplaceCode = ValueOf(general, kWorkplace);

  int32_t workplace_status = 0, workplace_row = 0;
  CheckActive(kWorkplaceKind, workplaces::kFile, WorkplaceCode, workplace_status, workplace_row);
  std::string site, serial, memory_number;
  // Read before the status is looked at, because the serial numbers are kept below even for an
  // inactive workplace.
  RowCells(workplaces::kFile, workplace_row,
            {{workplaces::kSite, &site}, {workplaces::kDeviceSerial, &serial}, {workplaces::kMemorySerial, &memory_number}});
  // A workplace or site that is missing gets the message of an inactive one:
  // the run ends either way, and never without a word.
  if (workplace_status != 1) {
    // The flag does not end the load. The site and the remaining general settings keep their
    // previous values, and the permissions are still read.
    TerminateFlag = true;
    ShowInactive("Работното място "_cp + WorkplaceCode + " не е действуващо"_cp);
  } else {
    SiteCode = site;
    FDSerial = CutStr(serial, kMaxFDSerialLength);

    // The site is known only from an active workplace: a second message about
    // it would hide the first one's reason.
    int32_t site_status = 0, site_row = 0;
    CheckActive(kSiteKind, trading_sites::kFile, SiteCode, site_status, site_row);
    if (site_status != 1) {
      TerminateFlag = true;
      ShowInactive("Търговският обект "_cp + SiteCode + " не е действуващ"_cp);
    } else {
      std::string name;
      RowCells(trading_sites::kFile, site_row, {{trading_sites::kName, &name}});
      SiteName = name;
      // From here on the general settings are taken only once both the workplace and its site are
      // known to be active.
      TakeNumber(general, kCashRegister, CashRegisterNumber);
      TakeNumber(general, kVat, VatIncluded);
      TakeNumber(general, kControlRecord, ControlRecordFlag);
      TakeNumber(general, kWrongUnit, WrongUnitIsError);
      TakeNumber(general, kDevicePasswords, DevicePasswordsAllowed);
      const std::string& group = ValueOf(general, kTaxGroup);
      // Any other text leaves both tax groups unchanged, so they stay at "Б" on a first load.
      if (IsTaxGroup(group)) {
        DefaultTaxGroup = group;
        EntryTaxGroup = group;
      }
      CsvSeparator = ValueOf(general, kCsv);
    }
  }
  // Whatever the checks gave, the numbers stored for this workplace.
  WorkplaceFDSerial = serial;
  WorkplaceFiscalMemoryNumber = memory_number;
  if (ErrorPending()) return;

  // Operator permissions.
  ReadKeys(OperatorPermissionKeys, kOperatorPermissions);
  const SettingKeyTable& permissions = OperatorPermissionKeys;
  TakeNumber(permissions, 1, AllowPriceChange);
  TakeNumber(permissions, 2, AllowAmountChange);
  TakeNumber(permissions, 3, AllowNewStock);
  TakeNumber(permissions, 4, AllowNewClient);
  TakeNumber(permissions, 5, AllowDiscounts);
}

// Finds which key a table row holds, using the rows recorded by the last load; rows added or moved
// since then are not known here. For the device group, an unknown group or a row without a key,
// rec comes back empty.
void SettingKeyOfRow(int32_t row, SettingKeyRec& rec, int32_t group) {
  rec = SettingKeyRec{};
  const SettingKeyTable* keys = group == kGeneralSettings       ? &GeneralSettingKeys
                                : group == kOperatorPermissions ? &OperatorPermissionKeys
                                                                : nullptr;
  // Rows below 1 are refused, so that a key whose recorded row is 0 can never match.
  if (!keys || row <= 0) return;
  for (int32_t i = 1; i <= keys->Count; ++i) {
    if (keys->Keys[static_cast<std::size_t>(i)].Row == row) {
      rec = keys->Keys[static_cast<std::size_t>(i)];
      return;
    }
  }
}

int32_t FindPrinterSettingKey(const std::string& key) {
  // Lets the search work before any load. Only names and types are filled in then, and the values
  // stay empty until LoadSettings.
  if (DeviceSettingKeys.Count == 0) BuildSettingKeys(DeviceSettingKeys, kDeviceSettings);
  for (int32_t i = DeviceSettingKeys.Count; i >= 1; --i)
    if (DeviceSettingKeys.Keys[static_cast<std::size_t>(i)].Key == key) return i;
  // Positions start at 1, so 0 is free to mean that there is no such key.
  return 0;
}

}  // namespace orvel::data
