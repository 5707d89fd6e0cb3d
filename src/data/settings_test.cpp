/*
 * Runs the settings load against a small in-memory data set and checks which variables it fills,
 * keeps or empties. The fixture builds the tables, lets WriteDefaultSettings fill the three
 * settings tables from the current variables, and redirects temporary messages into a list. A test
 * then edits cells on the V-disk, calls LoadSettings and inspects the global variables and key
 * tables. Those globals outlive a single test, so the tests preset or reset the ones whose earlier
 * value would blur the result.
 */
#include "data/schema.h"
#include "data/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/dates.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/vdisk.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::make_vtable;
using testing::Rows;

// An in-memory data set with the three settings tables holding their default
// rows, one active workplace 0001 of the active site 0001, and the printer
// list.
class SettingsTest : public testing::TempDirTest {
 protected:
  // The V-disk must be running before a table is made, and the settings tables must exist before
  // WriteDefaultSettings opens them to append its rows.
  void SetUp() override {
    testing::TempDirTest::SetUp();
    VDiskInit();
    // The settings tables start with no data rows; the keys come from WriteDefaultSettings below,
    // so the tests read what the program itself writes.
    for (const char* t : {general_settings::kFile, device_settings::kFile, operator_settings::kFile})
      make_vtable(t, "40,25,10,10", "променлива,съдържание,дата_нач.,дата_пп"_cp, {});
    // Column 3 holds the protocol family, and the second model has a family that differs from its
    // name. A load that copied the model into PrinterFamily would therefore be noticed.
    make_vtable(printer_list::kFile, "4,40,25", "код,вид ФУ,протокол"_cp,
                {{"1", "DATECS FP-2000", "DATECS FP-2000"}, {"4", "DAISY EXPERT", "DAISY"}});
    // Each row stands for one outcome of the workplace check: 0001 passes, 0002 is itself
    // inactive, 0003 is active but names site 0009, which has no row, and 0004 is active but
    // belongs to the inactive site 0002.
    make_vtable(workplaces::kFile, "5,12,20,20,2,10,10,10", "код,търг.обект,ФУ,ФМ,а."_cp,
                {{"0001", "0001", "DT123456", "02123456", "1"},
                 {"0002", "0001", "DT000002", "02000002", "0"},
                 {"0003", "0009", "DT000003", "02000003", "1"},
                 {"0004", "0002", "DT000004", "02000004", "1"}});
    make_vtable(trading_sites::kFile, "5,12,40,2,10,10,10", "код,име,описание,а"_cp,
                {{"0001", "магазин"_cp, "", "1"}, {"0002", "склад"_cp, "", "0"}});
    // The values come from the variables as they stand at this moment, not from constants.
    WriteDefaultSettings(kGeneralSettings);
    WriteDefaultSettings(kDeviceSettings);
    WriteDefaultSettings(kOperatorPermissions);
    // The hook turns each message into one string, heading|text|seconds. std::to_string writes six
    // decimals, so a 3 second message ends in 3.000000.
    TempMessageHook = [this](const std::string& heading, const std::string& text, double seconds) {
      messages_.push_back(heading + "|" + text + "|" + std::to_string(seconds));
    };
  }
  // The hook holds a pointer to this fixture, so it is cleared before the object goes away.
  void TearDown() override {
    TempMessageHook = nullptr;
    VDiskDone();
    testing::TempDirTest::TearDown();
  }


  // Sets the value of the row holding key in table (the first such row).
  void set_value(const std::string& table, const std::string& key, const std::string& value) {
    // A failed ASSERT leaves only this helper, not the test that called it; callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    int32_t row = 0;
    std::string old;
    ASSERT_TRUE(VDiskLookup(key, table, settings_table::kName, settings_table::kValue, row, old)) << key;
    ASSERT_TRUE(VDiskSetCell(table, row, settings_table::kValue, value));
  }

  std::vector<std::string> messages_;
};

// Checks both directions: the rows written from the variables, then the variables loaded from
// those rows.
TEST_F(SettingsTest, DefaultRowsHoldTheBuiltInValuesAndLoadBackUnchanged) {
  ASSERT_TRUE(VDiskOpenTable(device_settings::kFile));
  VTableObj& t = *CurrentVTable;
  // Two records precede the data, so 11 device keys end at record 13 and key k stands in record k
  // + 2.
  EXPECT_EQ(t.LastRecord, 2 + 11);
  std::string key, value, date;
  // Record 11 is key 9 of the device group, the one whose value is derived from EmulatorMode
  // instead of being copied.
  t.GetCell(11, settings_table::kName, key);
  t.GetCell(11, settings_table::kValue, value);
  t.GetCell(11, settings_table::kStarted, date);
  // Gives back the current table taken by VDiskOpenTable, before LoadSettings works with the
  // V-disk itself.
  VDiskPopCurrent();
  EXPECT_EQ(key, "PRINTER_PRESENT");
  EXPECT_EQ(value, "0");  // the emulator is the default
  std::string today, time;
  GetDateTimeStrs(0, today, time);
  EXPECT_EQ(date, today);

  LoadSettings();
  EXPECT_FALSE(TerminateFlag);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(EmulatorMode, 1);
  EXPECT_EQ(ComPortName, "COM1");
  EXPECT_EQ(DeviceTimeout, 3000);
  EXPECT_EQ(PrinterFamily, "DATECS FP-2000");
  EXPECT_EQ(CsvSeparator, "#9");
  EXPECT_EQ(DefaultTaxGroup, "Б"_cp);
  EXPECT_EQ(CashRegisterNumber, 1);
  EXPECT_EQ(AllowDiscounts, 1);
  EXPECT_EQ(SiteName, "магазин"_cp);
  EXPECT_EQ(FDSerial, "DT123456");
  EXPECT_EQ(WorkplaceFDSerial, "DT123456");
  EXPECT_EQ(WorkplaceFiscalMemoryNumber, "02123456");
  // The key tables keep the rows found: general keys from record 3 on.
  EXPECT_EQ(GeneralSettingKeys.Count, 8);
  // Key 7 was written to record 7 + 2 = 9.
  EXPECT_EQ(GeneralSettingKeys.Keys[7].Row, 9);
  EXPECT_EQ(GeneralSettingKeys.Keys[7].Value, "#9");
}

// Each case changes one cell, presets the variable where the old value matters, loads, and checks
// whether the new value was taken or the old one kept.
TEST_F(SettingsTest, ValuesAreTakenOnlyWhenTheyFitTheSetting) {
  struct Case {
    const char* what;
    std::string table, key, value;
    // The preset differs from both the cell and the built-in default, so a kept value cannot be
    // confused with either. With "7a" in the cell and CashRegisterNumber at 3, only a load that
    // leaves the variable alone still shows 3.
    std::function<void()> before;  // the value the variable holds before the load
    std::function<bool()> holds;   // after the load
  } cases[] = {
      {"csv separator", general_settings::kFile, "CSV разделителен символ"_cp, ";", [] {},
       [] { return CsvSeparator == ";"; }},
      {"empty separator", general_settings::kFile, "CSV разделителен символ"_cp, "", [] {},
       [] { return CsvSeparator.empty(); }},
      {"tax group in range", general_settings::kFile, "данъчна група /А..З/"_cp, "Ж"_cp,
       [] { DefaultTaxGroup = EntryTaxGroup = "В"_cp; },
       [] { return DefaultTaxGroup == "Ж"_cp && EntryTaxGroup == "Ж"_cp; }},
      {"tax group beyond З", general_settings::kFile, "данъчна група /А..З/"_cp, "Ю"_cp,
       [] { DefaultTaxGroup = "В"_cp; }, [] { return DefaultTaxGroup == "В"_cp; }},
      {"latin A", general_settings::kFile, "данъчна група /А..З/"_cp, "A", [] { DefaultTaxGroup = "В"_cp; },
       [] { return DefaultTaxGroup == "В"_cp; }},
      {"two letters", general_settings::kFile, "данъчна група /А..З/"_cp, "БВ"_cp,
       [] { DefaultTaxGroup = "В"_cp; }, [] { return DefaultTaxGroup == "В"_cp; }},
      {"whole number", general_settings::kFile, "каса номер"_cp, " 7", [] {},
       [] { return CashRegisterNumber == 7; }},
      {"no number", general_settings::kFile, "каса номер"_cp, "7a", [] { CashRegisterNumber = 3; },
       [] { return CashRegisterNumber == 3; }},
      {"control copies", general_settings::kFile, "контролен запис в d"_cp, "1", [] {},
       [] { return ControlRecordFlag == 1; }},
      {"printer present 0", device_settings::kFile, "PRINTER_PRESENT", "0", [] { EmulatorMode = 7; },
       [] { return EmulatorMode == 7; }},
      {"printer present 1", device_settings::kFile, "PRINTER_PRESENT", "1", [] {},
       [] { return EmulatorMode == 0; }},
      {"known model", device_settings::kFile, "PRINTER_MODEL", "DAISY EXPERT", [] {},
       [] { return PrinterModel == "DAISY EXPERT" && "DAISY" == PrinterFamily; }},
      {"unknown model", device_settings::kFile, "PRINTER_MODEL", "XYZ", [] {},
       [] { return PrinterFamily.empty(); }},
      {"bad time-out", device_settings::kFile, "MaxResponseMS", "soon", [] { DeviceTimeout = 1234; },
       [] { return DeviceTimeout == 1234; }},
      {"time-out", device_settings::kFile, "MaxResponseMS", "5000", [] {},
       [] { return DeviceTimeout == 5000; }},
      {"permission", operator_settings::kFile, "Разрешени отстъпки"_cp, "0", [] {},
       [] { return AllowDiscounts == 0; }},
      {"bad permission", operator_settings::kFile, "Разрешени отстъпки"_cp, "no",
       [] { AllowDiscounts = 5; }, [] { return AllowDiscounts == 5; }},
  };
  // All cases share one data set, so every pass must leave the tables as it found them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t row = 0;
    std::string old;
    ASSERT_TRUE(VDiskLookup(c.key, c.table, settings_table::kName, settings_table::kValue, row, old));
    ASSERT_TRUE(VDiskSetCell(c.table, row, settings_table::kValue, c.value));
    // Runs after the cell is written and just before the load, so nothing in between can replace
    // the preset.
    c.before();
    LoadSettings();
    EXPECT_TRUE(c.holds());
    EXPECT_FALSE(TerminateFlag);
    // Puts the old text back; otherwise the next load would also see this case's value.
    ASSERT_TRUE(VDiskSetCell(c.table, row, settings_table::kValue, old));
  }
}

TEST_F(SettingsTest, KeysMatchWhateverTheirCaseAndAMissingKeyEmptiesItsText) {
  // The value is set first, while the row still carries the key under which the lookup expects it.
  ASSERT_NO_FATAL_FAILURE(set_value(device_settings::kFile, "COM-PORT", "COM3"));
  ASSERT_TRUE(VDiskSetCell(device_settings::kFile, 3, settings_table::kName, "com-port"));
  ASSERT_TRUE(VDiskSetCell(device_settings::kFile, 4, settings_table::kName, "gone"));  // "FPCommRate"
  LoadSettings();
  // The row now reads "com-port", yet it still fills the variable of "COM-PORT".
  EXPECT_EQ(ComPortName, "COM3");
  EXPECT_EQ(DeviceSettingKeys.Keys[1].Row, 3);
  EXPECT_EQ(ComBaudRate, "");
  EXPECT_EQ(DeviceSettingKeys.Keys[2].Row, 0);
}

// Walks through the workplace and site combinations and checks how far each load gets before it
// stops.
TEST_F(SettingsTest, AnInactiveOrMissingWorkplaceOrSiteEndsTheRun) {
  struct Case {
    std::string workplace;
    bool terminate;
    std::vector<std::string> messages;
    // These fields tell the stages apart: the site code and fd_serial need an active workplace,
    // site_name also an active site, while workplace_serial needs just a workplace row.
    std::string site, site_name, fd_serial, workplace_serial;
  } cases[] = {
      {"0001", false, {}, "0001", "магазин"_cp, "DT123456", "DT123456"},
      {"0002", true, {"Невалиден|Работното място 0002 не е действуващо|3.000000"_cp}, "", "", "", "DT000002"},
      // Missing ones get the message of an inactive one: the run never ends
      // without a word.
      {"0005", true, {"Невалиден|Работното място 0005 не е действуващо|3.000000"_cp}, "", "", "", ""},
      {"0003", true, {"Невалиден|Търговският обект 0009 не е действуващ|3.000000"_cp}, "0009", "", "DT000003",
       "DT000003"},
      {"0004", true, {"Невалиден|Търговският обект 0002 не е действуващ|3.000000"_cp}, "0002", "", "DT000004",
       "DT000004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workplace);
    ASSERT_NO_FATAL_FAILURE(set_value(general_settings::kFile, "работно място код"_cp, c.workplace));
    // The cell says 9 while the variable is reset to 1 below, so the final value shows whether the
    // general settings were applied.
    ASSERT_NO_FATAL_FAILURE(set_value(general_settings::kFile, "каса номер"_cp, "9"));
    TerminateFlag = false;
    messages_.clear();
    // Emptied so that any text found afterwards was put there by this load. WorkplaceFDSerial is
    // left alone on purpose of the check: case 0005 follows 0002 and must replace DT000002 with an
    // empty text.
    SiteCode = SiteName = FDSerial = "";
    CashRegisterNumber = 1;
    LoadSettings();
    EXPECT_EQ(TerminateFlag, c.terminate);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(SiteCode, c.site);
    EXPECT_EQ(SiteName, c.site_name);
    EXPECT_EQ(FDSerial, c.fd_serial);
    EXPECT_EQ(WorkplaceFDSerial, c.workplace_serial);
    // The general values count only for an active workplace and site.
    EXPECT_EQ(CashRegisterNumber, c.terminate ? 1 : 9);
  }
  // The flag is global and the last case sets it; other tests expect a run that is not ending.
  TerminateFlag = false;
}

// Covers the two lookups over the key tables, which need a load first because the row numbers are
// filled there.
TEST_F(SettingsTest, TheEditorFindsTheSettingOfARowAndThePrinterKeyPosition) {
  LoadSettings();
  SettingKeyRec rec;
  // Record 4 is key 2 of the general group, as the keys start at record 3.
  SettingKeyOfRow(4, rec, kGeneralSettings);
  EXPECT_EQ(rec.Key, "каса номер"_cp);
  EXPECT_EQ(rec.Type, kSettingNumber);
  SettingKeyOfRow(7, rec, kOperatorPermissions);
  EXPECT_EQ(rec.Key, "Разрешени отстъпки"_cp);
  // Row 4 does exist among the device settings, but the lookup serves groups 1 and 3 only. The
  // record still holds the previous key, so the empty result shows that it is overwritten.
  SettingKeyOfRow(4, rec, kDeviceSettings);
  EXPECT_EQ(rec.Key, "");
  SettingKeyOfRow(0, rec, kGeneralSettings);  // row 0 means "absent", never a row
  EXPECT_EQ(rec.Key, "");

  EXPECT_EQ(FindPrinterSettingKey("COM-PORT"), 1);
  EXPECT_EQ(FindPrinterSettingKey("Записвай принт-командите към ФУ"_cp), 11);
  // Unlike the match against table rows, this search respects case.
  EXPECT_EQ(FindPrinterSettingKey("com-port"), 0);
}

}  // namespace
}  // namespace orvel::data
