// The program's settings: the three settings tables of the in-memory store,
// the key tables that say which row fills which variable, and the variables
// themselves.
//
// Each settings table row holds a key (column 1), a value (column 2, text) and
// the date the row was written (column 3, day.month.year); column 4 is not
// read. A key is matched with column 1 after both are upper-cased in
// Windows-1251; the first matching row counts.
//
// The variables hold their built-in defaults until the first LoadSettings;
// each later load overwrites them from the tables again. Variables that belong
// nominally to the device layer (EmulatorMode, PrinterFamily, FDSerial, ...)
// live here because the settings load fills them and the device layer sits
// above the data layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/schema.h"

namespace orvel::data {

// ---- Settings tables ----

// The three groups of settings keys.
enum SettingGroup : int32_t {
  kGeneralSettings = 1,
  kDeviceSettings = 2,
  kOperatorPermissions = 3,
};

// The kind of a setting's value, which tells the record editor how to edit it.
enum SettingTypeCode : int32_t {
  kSettingNumber = 1,
  kSettingText = 3,
  kSettingPickList = 4,  // a choice from a pick list
  kSettingSwitch = 5,    // yes/no, written as 0 or 1
};

// One key of a settings table.
struct SettingKeyRec {
  std::string Key;    // at most 255 characters
  std::string Value;  // at most 255 characters; the value found at the last load
  int32_t Type = 0;   // SettingTypeCode
  int32_t Row = 0;    // the table row that held the key at the last load; 0 when absent
};

inline constexpr int32_t kMaxSettingKeys = 20;

// A key table: entries 1 .. Count (element 0 unused).
struct SettingKeyTable {
  std::array<SettingKeyRec, kMaxSettingKeys + 1> Keys{};
  int32_t Count = 0;
};

// The key tables as the last load left them (values and rows found).
extern SettingKeyTable GeneralSettingKeys;      // 8 keys
extern SettingKeyTable DeviceSettingKeys;       // 11 keys
extern SettingKeyTable OperatorPermissionKeys;  // 5 keys

// ---- General settings (TABLICA_NASTROIKI.TLK) ----

extern std::string WorkplaceCode;        // "работно място код", default "0001"
extern int32_t CashRegisterNumber;       // "каса номер", default 1
extern int32_t VatIncluded;              // "ддс е включено в ценоразписа", default 1
// "контролен запис в d": 1 writes a control copy of every V-disk table under
// the working folder "D" each time the V-disk is saved. Default 0.
extern int32_t ControlRecordFlag;
extern int32_t WrongUnitIsError;         // "грешка при неправилна мярка", default 1
// "данъчна група /А..З/": the tax group of lines without a group of their own,
// and the group the sale screen starts from. A letter "А" .. "З", default "Б".
extern std::string DefaultTaxGroup;
extern std::string EntryTaxGroup;
extern std::string CsvSeparator;         // "CSV разделителен символ", default "#9"
extern int32_t DevicePasswordsAllowed;   // "Разрешени пароли във ФУ", default 0

// ---- Device settings (PRINTER_SETTINGS.TLK) ----

extern std::string ComPortName;      // "COM-PORT", default "COM1"
extern std::string ComBaudRate;      // "FPCommRate", default "115200"
extern std::string ConnectionType;   // "CONNECTION_TYPE-SERIAL/TCPIP", default "SERIAL"
extern std::string DeviceIpAddress;  // "FP_IP_Address", default "192.168.1.100"
extern std::string DeviceIpGateway;  // "FP_IP_Gateway", default "192.168.1.1"
extern std::string DeviceIpMask;     // "FP_IP_Mask", default "255.255.255.0"
extern std::string DeviceTcpPort;    // "FP_TCPPort", default "9100"
extern std::string PrinterModel;     // "PRINTER_MODEL", default "DATECS FP-2000"
// 0 the real fiscal device, 1 the receipt emulator, any other value no device.
// Default 1; "PRINTER_PRESENT" 1 switches to the real device.
extern int32_t EmulatorMode;
extern int32_t DeviceTimeout;        // "MaxResponseMS", the reply time-out in ms, default 3000
extern int32_t LogDeviceCommands;    // "Записвай принт-командите към ФУ", default 0

// ---- Operator permissions (NASTROIKI_OPERATORI.TLK), each default 1 ----

extern int32_t AllowPriceChange;   // "Промяна на цените в ценоразписа"
extern int32_t AllowAmountChange;  // "Промяна на стойнност за всяка продажба"
extern int32_t AllowNewStock;      // "Въвеждане на нова стокова позиция"
extern int32_t AllowNewClient;     // "Въвеждане на нов клиент"
extern int32_t AllowDiscounts;     // "Разрешени отстъпки"

// ---- Filled by the load from the other tables ----

// The protocol family of PrinterModel (PRINTER_LIST.TLK column 3): "TREMOL",
// "DATECS FP-2000", "DATECS DP-150", "DAISY" or "ELTRADE"; empty for a model
// the list does not hold. Default "DATECS FP-2000".
extern std::string PrinterFamily;
extern std::string SiteCode;                     // the workplace's trading site, default "0001"
extern std::string SiteName;                     // default "офис"
// The fiscal device serial number, at most 30 characters. Default "00000000".
extern std::string FDSerial;
// The device serial and fiscal-memory numbers stored for this workplace
// (RABOTNI_MESTA.TLK columns 3 and 4). Default "00000000" each.
extern std::string WorkplaceFDSerial;
extern std::string WorkplaceFiscalMemoryNumber;

inline constexpr int32_t kMaxFDSerialLength = 30;

// ---- Interfaces ----

// Fills table with the keys and type codes of group 1 (general), 2 (device) or
// 3 (operator permissions), every other field empty or zero, and sets Count.
// Another group gives an empty table.
void BuildSettingKeys(SettingKeyTable& table, int32_t group);

// Opens the group's table on the V-disk and appends one row per key: column 1
// the key, column 2 the variable's current value (numbers in decimal; for
// "PRINTER_PRESENT" "1" when EmulatorMode is 0, else "0"), column 3 today's
// date. Used when a data set is created, while the variables still hold their
// built-in defaults. Nothing for another group.
void WriteDefaultSettings(int32_t group);

// Reads the settings into the variables:
//  - the table-kind descriptors are built (InitTableKinds, data/lookups.h);
//  - device: keys 1 to 8 set their text variables (empty when absent);
//    PrinterFamily from PRINTER_LIST.TLK; "PRINTER_PRESENT" reading as the
//    number 1 sets EmulatorMode to 0 (otherwise it keeps its value);
//    DeviceTimeout takes its key when that is a positive whole number, and
//    LogDeviceCommands when it is a whole number (otherwise each keeps its
//    value);
//  - general: WorkplaceCode := its key's value; the workplace must be active
//    in RABOTNI_MESTA.TLK and its trading site in TARGOVSKI_OBEKTI.TLK. A
//    missing or inactive one sets TerminateFlag and shows the self-closing
//    message (heading "Невалиден", "Работното място " + code + " не е
//    действуващо" or "Търговският обект " + code + " не е действуващ") for 3
//    seconds. An active
//    workplace gives SiteCode and FDSerial (cut to 30 characters); its site
//    is checked only then. An active site gives SiteName, and only then
//    the other general keys are applied: the numbers when they are whole
//    numbers, the tax group when it is one letter "А" .. "З", the CSV
//    separator as it stands (also empty). WorkplaceFDSerial and
//    WorkplaceFiscalMemoryNumber come from the workplace row in every case
//    (empty without one);
//  - operator permissions: each variable takes its key when that is a whole
//    number.
// The key tables keep the values and rows found. A missing settings table ends
// the program through the V-disk (fatal error 1).
void LoadSettings();

// The key record of group 1 or 3 whose Row equals row (row > 0); an empty
// record otherwise.
void SettingKeyOfRow(int32_t row, SettingKeyRec& rec, int32_t group);

// The position 1 .. 11 of key in DeviceSettingKeys (exact comparison, from the
// last key down); 0 when absent.
int32_t FindPrinterSettingKey(const std::string& key);

}  // namespace orvel::data
