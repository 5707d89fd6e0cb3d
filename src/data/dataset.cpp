/*
 * Creates a new data set, recognises one whose creation was cut short, and checks an existing one
 * at start. Creation is bracketed by a marker file: CreateDataSet writes it first, has
 * InitializeDatabase make the tables from the registry and fill them with default rows, saves the
 * in-memory tables, and removes the marker only when no error is pending. DataSetCreationState
 * reads that marker to tell a running creation from an interrupted one. The service items' codes
 * are shared globals, set by EnsureServiceItems during creation and by FindServiceItems from
 * CheckTables.
 */
#include "data/dataset.h"

#include <cstdlib>
#include <tuple>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/numbering_word.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/table_stack.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#ifndef ORVEL_DEFAULT_AUDITOR_KEY
// Taken when the environment variable is unset or blank; a build can put its own value here by
// defining the macro beforehand.
#define ORVEL_DEFAULT_AUDITOR_KEY "735"
#endif
#ifndef ORVEL_DEFAULT_ADMIN_KEY
#define ORVEL_DEFAULT_ADMIN_KEY "246"
#endif

namespace orvel::data {

// Codes of the three service items in the stock table. They are filled through the pointers
// ServiceItems hands out, and an item that FindServiceItems does not find leaves its code as it
// was.
std::string ServicesItemCode;
std::string PaymentItemCode;
std::string ServiceCashItemCode;

namespace {

// The variable's text is trimmed before the test for empty, so a value of blanks only gives the
// fallback, just as an unset variable does. The conversion brings the key into the Windows-1251
// encoding.
std::string KeyFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string key = value ? TrimStr(platform::utf8_to_cp1251(value)) : std::string();
  return key.empty() ? std::string(fallback) : key;
}

std::string today() { return NthWord(TodayStr(), 1); }

// The service items: the name in the stock table's name column and the variable
// that receives its code.
struct ServiceItem {
  std::string name;
  std::string* code;
};

// The full padded name is the search key for both FindServiceItems and EnsureServiceItems.
// Changing the padding or the ending would make the rows of existing data sets unfindable, and
// EnsureServiceItems would then append new ones. The order matters too: it is the order in which
// missing items are appended and numbered.
std::vector<ServiceItem> ServiceItems() {
  auto padded = [](const std::string& word) { return PadField(word, 38, 2, " ") + "- НР"_cp; };
  return {{padded("УСЛУГИ"_cp), &ServicesItemCode},
          {padded("ПЛАЩАНИЯ"_cp), &PaymentItemCode},
          {padded("СЛУЖЕБЕН ВНОС/ИЗНОС"_cp), &ServiceCashItemCode}};
}

// The rows of an in-memory list: each line of text one row, its comma-separated
// fields trimmed into columns 1, 2, ...; with_date appends today's date as one
// more field.
void FillVDiskRows(const std::string& table, const std::string& lines, bool with_date) {
  // A table that does not open is skipped without a word to the caller; one that opens must be
  // popped again at the end, or it would stay the current table.
  if (!VDiskOpenTable(table)) return;
  VTableObj& t = *CurrentVTable;
  for (int n = 1;; ++n) {
    std::string line = NthPieceOfText(lines, '\n', n);
    // The first empty line ends the list, so a blank line in the middle of the text would drop the
    // rows after it.
    if (line.empty()) break;
    // The date lands in the column after the line's last field: "1,вход,1" becomes four fields
    // with the date in column 4. A line with a field too few would put it one column early.
    if (with_date) line += "," + today();
    t.FillBuffer(' ');
    for (int col = 1; col <= t.column_count(); ++col) {
      // A line shorter than the table leaves its remaining columns blank, as FillBuffer set them.
      if (col > FieldCount(line, ',')) break;
      t.PutCell(col, NthField(line, col, ','));
    }
    t.WriteRecord(t.LastRecord + 1);
  }
  VDiskPopCurrent();
}

// One row with the given cells (column, text) appended to an in-memory table.
void AddVDiskRow(const std::string& table, const std::vector<std::pair<int, std::string>>& cells) {
  // Columns not named in cells stay blank, because the buffer is cleared before the cells are put.
  // The row goes after LastRecord with no search for an equal one, so a second call with the same
  // cells adds a second row.
  if (!VDiskOpenTable(table)) return;
  VTableObj& t = *CurrentVTable;
  t.FillBuffer(' ');
  for (const auto& [col, text] : cells) t.PutCell(col, text);
  t.WriteRecord(t.LastRecord + 1);
  VDiskPopCurrent();
}

// The disk counterpart of AddVDiskRow. It also needs the table's header to be in place, and on
// that early return it still pops the table it pushed, so that the table stack is left as it was
// found.
void AddDiskRow(const std::string& table, const std::vector<std::pair<int, std::string>>& cells) {
  if (!PushTable(table)) return;
  BaseFObj& t = *CurrentTable();
  if (!t.RequireHeader()) {
    PopTable();
    return;
  }
  t.FillBuffer(' ');
  for (const auto& [col, text] : cells) t.PutCell(col, text);
  t.WriteRecord(t.LastRecord + 1);
  PopTable();
}

// Fields are number, model and a third name; models with the same number also share the third
// name. Several rows carry one number, so the number alone does not identify a model.
const char* const kPrinterList =
    "1,DATECS FP-2000,DATECS FP-2000\n"
    "1,DATECS FP-650,DATECS FP-2000\n"
    "1,DATECS FP-550,DATECS FP-2000\n"
    "1,DATECS FP-800,DATECS FP-2000\n"
    "2,DATECS DP-150,DATECS DP-150\n"
    "2,DATECS DP-25,DATECS DP-150\n"
    "2,DATECS DP-35,DATECS DP-150\n"
    "3,TREMOL S21,TREMOL\n"
    "4,DAISY COMPACT M,DAISY\n"
    "4,DAISY EXPERT,DAISY\n"
    "5,ELTRADE A3,ELTRADE\n";

// The rows have no date of their own: WriteDefaultRows passes them with with_date set, which adds
// it as the fourth field. The codes are neither consecutive nor in ascending order (100 stands
// before 35), so a row's position says nothing about its code.
std::string EventCodes() {
  return "1,вход,1\n2,изход,1\n4,смяна на парола,1\n7,сторно бон,1\n8,анулиран бон,1\n"
         "21,включване,1\n22,изключване,1\n31,активиране,1\n32,деактивиране,1\n"
         "33,промяна в клетка,1\n34,добавяне линия,1\n100,z-отчет,1\n35,продължен бон,1\n"
         "36,начало външен файл,1\n37,край външен файл,1\n"_cp;
}

// Б, БР and БР* are three codes with one name, so a unit is identified by its code and not by its
// name.
std::string UnitRows() {
  return "Б,1,БРОЙ\nБР,1,БРОЙ\nБР*,1,БРОЙ\nМЕ,0,МЕТЪР ЛИНЕЕН\nЛИ,0,ЛИТЪР\n"
         "М2,0,КВАДРАТЕН МЕТЪР\nМ3,0,КУБИЧЕН МЕТЪР\nКГ,0,КГ КИЛОГРАМ\nТН,0,ТОН\nГР,0,ГРАМ\n"
         "МГ,0,МИЛИГРАМ\nВР,1,ВРЪЗКА\nПК,1,ПАКЕТ\nПЛ,1,ПАЛЕТ\nДУ,1,ДУЗИНА 12 БРОЯ\nЧУ,1,ЧУВАЛ\n"
         "БК,1,БАКА\nВА,1,ВАРЕЛ\nСВ,1,СВИТЪК\nТБ,1,ТОРБА\nСЕ,1,СЕКУНДА\nМИ,1,МИНУТА\nЧА,1,ЧАС\n"
         "ДЕ,1,ДЕН\nМС,1,МЕСЕЦ\nГО,1,ГОДИНА\nНР,0,НЯМА РАЗМЕРНОСТ\n"_cp;
}

// One group for each of the 30 letters of the Bulgarian alphabet, the letter being the code: "А"
// gives the line "А,А - ГРУПА".
std::string GroupRows() {
  std::string lines;
  for (const std::string& letter : {"А"_cp, "Б"_cp, "В"_cp, "Г"_cp, "Д"_cp, "Е"_cp, "Ж"_cp, "З"_cp,
                                    "И"_cp, "Й"_cp, "К"_cp, "Л"_cp, "М"_cp, "Н"_cp, "О"_cp, "П"_cp,
                                    "Р"_cp, "С"_cp, "Т"_cp, "У"_cp, "Ф"_cp, "Х"_cp, "Ц"_cp, "Ч"_cp,
                                    "Ш"_cp, "Щ"_cp, "Ъ"_cp, "Ь"_cp, "Ю"_cp, "Я"_cp})
    lines += letter + "," + letter + " - ГРУПА\n"_cp;
  return lines;
}

// The empty third field of the last row must stay: without it the 1 would move from column 4 to
// column 3 and the appended date from column 5 to column 4.
std::string PaymentKindRows() {
  return "БРОЙ,P,5000,1\nVISA,i,500,0\nMASTERCARD,j,500,0\nКАРТА,D,300,1\nКОМБИНИРАНО,X,800,1\n"
         "КРЕДИТ,N,5000,1\nk_Карта,k,500,0\nl_Карта,l,500,0\nm_Карта,m,500,0\no_Карта,o,500,0\n"
         "ВСИЧКИ,.,,1\n"_cp;
}

// The rows of the descriptions table: the report tables by their paths, the
// master tables by their names without ".TLK".
std::string TableDescriptionRows() {
  const auto row = [](std::string_view file, const std::string& rest) {
    return BareTableName(file) + "," + rest + "\n";
  };
  return "REPORTS\\R18_1.TLK,Извадка от,регистър - продажби - издадени бонове,\n"
         "REPORTS\\R18_2.TLK,Извадка от,регистър - плащания,\n"
         "REPORTS\\R18_3.TLK,Извадка от,регистър - продадени позиции - детайли,\n"
         "REPORTS\\R18_4.TLK,Извадка от,регистър - сторнирани бонове,\n"
         "REPORTS\\R18_5.TLK,Извадка от,регистър - анулирани бонове,\n"
         "REPORTS\\F.TLK,Извадка от,регистър - фактури,\n"
         "REPORTS\\RN.TLK,Извадка от,регистър - служебно въведени / изведени суми,\n"
         "REPORTS\\TURN,Извадка от,регистър - приключвания,\n"
         "REPORTS\\EXRQ,Извадка от,регистър - външни поръчки,\n"
         "REPORTS\\LOG.TLK,Извадка от,регистър - събития,8\n"
         "REPORTS\\PAYMENT_REPORT.TLK,Справка за период,- суми по вид плащане,\n"_cp +
         row(table_descriptions::kFile, "Опис на таблиците,- тази таблица,"_cp) +
         row(operators::kFile, "Статична,- Индекси; имена и роли за операторите,4"_cp) +
         row(events::kFile, "Статична,- Видове действия/операции,3"_cp) +
         row(roles::kFile, "Статична,- Списък роли,6"_cp) +
         row(general_settings::kFile, "Статична,- Настройки,5"_cp) +
         row(cash_operators::kFile, "Междинна,Входни ключове/индекси имена и пароли,11"_cp) +
         row(clients::kFile, "Номенклатура,Клиенти,10"_cp) +
         row(stock::kFile, "Номенклатура,Стоки,9"_cp) +
         row(units::kFile, "Статична,- Мерки,"_cp) +
         row(payment_kinds::kFile, "Статична,- Вид плащане,1"_cp) +
         row(trading_sites::kFile, "Статична,- търговски обекти,2"_cp) +
         row(workplaces::kFile, "Статична,- работни места,7"_cp) +
         row(device_settings::kFile, "Статична,- настройка за принтера,14"_cp) +
         row(printer_list::kFile, "Статична,- видове ФУ и протоколи,"_cp) +
         "REPORTS\\IZVADKA,Извадка,- временна,\n"_cp +
         row(table_status::kFile, "Междинна,- временна,15"_cp) +
         row(operator_settings::kFile, "Статична,- операторски пълномощия,16"_cp) +
         row(operator_state::kFile, "Статична,- статус на операторите,"_cp) +
         row(document_counters::kFile, "Статична,- броячи на документи,"_cp);
}

// Needs the tables, the registries and the entry key salt to exist already. Apart from the service
// items, which are looked up first, rows are appended without checking for earlier copies; an
// interrupted creation is therefore cleared by RemoveCreationFiles before this runs again.
void WriteDefaultRows() {
  EnsureServiceItems();
  const std::string date = today();
  for (const auto& [code, name] : {std::pair{"1", "КЛИЕНТ БЕЗ ИМЕ"_cp}, std::pair{"2", "СЛУЖЕБЕН ВНОС"_cp}})
    AddDiskRow(clients::kFile, {{clients::kCode, code},
                                {clients::kName, name},
                                {clients::kVatNumber, "999999999"},
                                {clients::kBulstat, "999999999"},
                                {clients::kActive, "1"},
                                {clients::kDate1, date}});

  FillVDiskRows(printer_list::kFile, kPrinterList, false);
  FillVDiskRows(events::kFile, EventCodes(), true);
  FillVDiskRows(units::kFile, UnitRows(), false);
  FillVDiskRows(stock_groups::kFile, GroupRows(), false);
  FillVDiskRows(payment_kinds::kFile, PaymentKindRows(), true);
  FillVDiskRows(table_descriptions::kFile, TableDescriptionRows(), false);

  const std::string auditor = "нап одиторски профил"_cp, admin = "начален администратор"_cp;
  namespace cash = cash_operators;
  // Only the hash of the initial key goes into the table. The role cells refer to the codes of the
  // roles table below: "3" is одитор for operator 100 and "2" is администратор for operator 101.
  AddVDiskRow(cash::kFile, {{cash::kCode, "100"}, {cash::kName, auditor},
                            {cash::kKeyHash, HashEntryKey(InitialAuditorKey())}, {cash::kActive, "1"},
                            {cash::kActivated, date}, {cash::kRole, "3"}});
  AddVDiskRow(cash::kFile, {{cash::kCode, "101"}, {cash::kName, admin},
                            {cash::kKeyHash, HashEntryKey(InitialAdminKey())}, {cash::kActive, "1"},
                            {cash::kActivated, date}, {cash::kRole, "2"}});
  // The same two people once more, without keys, in the operators table. Codes, names and roles
  // must stay equal to those in the cash operators' rows above.
  for (const auto& [code, name, role] : {std::tuple{"100", auditor, "3"}, std::tuple{"101", admin, "2"}})
    AddVDiskRow(operators::kFile, {{operators::kCode, code}, {operators::kName, name}, {operators::kActive, "1"},
                                   {operators::kActivated, date}, {operators::kRole, role}});
  for (const auto& [code, name, rights] : {std::tuple{"1", "оператор"_cp, "з/ч регистри, смяна на парола"_cp},
                                           std::tuple{"2", "администратор"_cp, "ч регистри, з/ч настройки"_cp},
                                           std::tuple{"3", "одитор"_cp, "четене"_cp}})
    AddVDiskRow(roles::kFile, {{roles::kCode, code}, {roles::kName, name}, {roles::kRights, rights},
                               {roles::kActive, "1"}, {roles::kActivated, date}});
  AddVDiskRow(trading_sites::kFile, {{trading_sites::kCode, SiteCode}, {trading_sites::kName, SiteName},
                                     {trading_sites::kAddress, "където е "_cp + SiteName},
                                     {trading_sites::kActive, "1"}, {trading_sites::kDate1, date}});
  // The site cell holds the same SiteCode as the trading site's own row, which is what ties the
  // workplace to its site.
  AddVDiskRow(workplaces::kFile, {{workplaces::kCode, WorkplaceCode}, {workplaces::kSite, SiteCode},
                                  {workplaces::kDeviceSerial, FDSerial},
                                  {workplaces::kMemorySerial, WorkplaceFiscalMemoryNumber},
                                  {workplaces::kActive, "1"}, {workplaces::kDate1, date}});
}

// The creation marker's line: this process's id and start stamp.
std::string CreationMarkerLine() {
  const int pid = platform::current_process_id();
  return IntToShortStr(pid) + " " + platform::process_start_stamp(pid) + "\r\n";
}

// A fresh creation uses the exclusive write; the atomic replace is for taking over the marker of
// an interrupted creation.
bool WriteCreationMarker(bool replace) {
  const std::string line = CreationMarkerLine();
  return replace ? platform::write_file_atomic(kCreationMarkerFile, line)
                 : platform::write_file_exclusive(kCreationMarkerFile, line);
}

// Removes what a creation writes (and nothing else): the disk tables' data and
// format files, the control copies under the working folder, the salt of the
// entry keys, the state file with the temporary files of its replaces, and the
// folders when they are left empty.
void RemoveCreationFiles() {
  CreateDefinitionRegistries();
  const GeneralFileArray& registry = *TableRegistry;
  for (int32_t i = 1; i <= registry.Count; ++i) {
    const TableDefRec& def = registry.Entries[i];
    if (def.Type != 0) continue;
    // An in-memory table has files only as control copies, which InitializeDatabase flushes into
    // the working folder; a disk table's files lie in the data directory itself.
    const std::string folder = def.OnVDisk ? WorkDirName + "\\" : std::string();
    DeleteFileForce(folder + DataFileName(def.Name));
    DeleteFileForce(folder + FormatFileName(def.Name));
  }
  DeleteFileForce(kEntryKeySaltFile);
  DeleteFileForce(kVDiskStateFile);
  RemoveInterruptedWrites();
  // The folders come last, since the control copies have to be gone before the working folder can
  // be empty.
  for (const std::string& folder : {AccountExportDirName, RegsDirName, WorkDirName}) platform::remove_dir(folder);
}

}  // namespace

// Answers from the marker alone: no marker means kNone, and a marker that cannot be opened leaves
// line empty, which ends as kInterrupted through the number test.
CreationState DataSetCreationState() {
  if (!platform::file_exists(kCreationMarkerFile)) return CreationState::kNone;
  std::string line;
  platform::TextFileReader reader;
  if (reader.open(kCreationMarkerFile)) reader.read_line(line);
  reader.close();
  int32_t pid = 0;
  int bad = 0;
  StrToIntTrim(NthWord(line, 1), pid, bad);
  // A marker without a readable process was left by a creation that ended
  // before it could say whose it is.
  if (bad != 0 || pid <= 0) return CreationState::kInterrupted;
  const std::string stamp = NthWord(line, 2);
  // A living process with the marker's id is not enough, because systems reuse ids. If the marker
  // holds id 4120 and another program now runs as 4120, its start stamp differs and the creation
  // counts as interrupted. A marker without a stamp can only be judged by whether the process is
  // alive.
  const bool running = pid == platform::current_process_id() ||
                       (platform::is_process_alive(pid) && (stamp.empty() || platform::process_start_stamp(pid) == stamp));
  return running ? CreationState::kRunning : CreationState::kInterrupted;
}

// The marker is written before anything is removed or created and deleted only after the in-memory
// tables are saved. A failure or crash at any step between leaves it behind, and the next start
// can see that the files are incomplete. An error already pending stops the call before the marker
// is touched.
bool CreateDataSet(bool replaceInterrupted) {
  if (ErrorPending()) return false;
  if (!WriteCreationMarker(replaceInterrupted)) return false;
  if (replaceInterrupted) RemoveCreationFiles();
  InitializeDatabase();
  if (!ErrorPending()) SaveVDiskOnExit();
  if (ErrorPending()) return false;
  DeleteFileForce(kCreationMarkerFile);
  // Syncs the directory so that the marker's removal itself reaches the disk; otherwise a power
  // loss could bring the marker back beside a finished data set.
  platform::sync_dir(".");
  return true;
}

void RemoveInterruptedWrites() {
  platform::remove_stale_atomic_temps(".", true);
  RemoveStaleConversionCopy();
}

std::string InitialAuditorKey() { return KeyFromEnvironment("ORVEL_AUDITOR_KEY", ORVEL_DEFAULT_AUDITOR_KEY); }
std::string InitialAdminKey() { return KeyFromEnvironment("ORVEL_ADMIN_KEY", ORVEL_DEFAULT_ADMIN_KEY); }

// Looks for three telling files only: the state file, the stock table and the clients table. An
// empty result does not mean that the folder is empty.
std::vector<std::string> LeftoverDataSetFiles() {
  std::vector<std::string> found;
  for (const std::string& name : {kVDiskStateFile, std::string(stock::kFile), std::string(clients::kFile)})
    if (platform::file_exists(name)) found.push_back(name);
  return found;
}

// The directory bit is kept in the mask beside the protection bits. Both callers rely on the
// current DefaultProtected, so a changed setting takes effect on the folder at the next
// CheckTables.
void ProtectRegsFolder() {
  int32_t set = DefaultProtected ? ProtectedAttributes : NormalAttributes;
  platform::set_file_attributes(RegsDirName, platform::kAttrDirectory | set);
}

// The order carries the dependencies: registries before the loop over them, salt before
// WriteDefaultRows hashes the first keys, tables before rows, and rows and settings before the
// control copies that are to contain them. Errors do not return from here; they stay pending, and
// CreateDataSet tests them afterwards.
void InitializeDatabase() {
  CreateDefinitionRegistries();
  InitTableKinds();
  if (!CreateEntryKeySalt()) FatalError(kErrWriteFile, kEntryKeySaltFile);
  const GeneralFileArray& registry = *TableRegistry;
  for (int32_t i = 1; i <= registry.Count && !ErrorPending(); ++i) {
    const TableDefRec def = registry.Entries[i];
    if (def.Type != 0) continue;
    if (def.OnVDisk) {
      VDiskCreateTableFromWidthStr(def.Name, def.Widths);
      if (VDiskOpenTable(DataFileName(def.Name))) {
        CurrentVTable->InitHeader(def.Titles, 1);
        VDiskPopCurrent();
      }
    } else if (!DataFilePresent(def.Name)) {
      CreateTableWithTitles(def.Name, def.Widths, def.Titles);
    }
  }
  WriteDefaultRows();
  WriteDefaultSettings(1);
  WriteDefaultSettings(2);
  WriteDefaultSettings(3);
  WriteNumberingWord();
  platform::make_dir(WorkDirName);
  if (ControlRecordFlag == 1) VDiskFlushAll(WorkDirName);
  platform::make_dir(RegsDirName);
  platform::make_dir(AccountExportDirName);
  ProtectRegsFolder();
}

// Both strings come back empty when no table is missing. Otherwise missing names the first absent
// table only, as its registry number (counted from 1) and name, or the state file when that
// explains the absence.
void CheckTables(std::string& heading, std::string& missing) {
  heading.clear();
  missing.clear();
  ProtectRegsFolder();
  CreateDefinitionRegistries();
  const GeneralFileArray& registry = *TableRegistry;
  for (int32_t i = 1; i <= registry.Count && missing.empty(); ++i) {
    const TableDefRec& def = registry.Entries[i];
    if (def.Type != 0) continue;
    // An empty data file is there, damaged: opening it says so.
    const std::string name = DataFileName(def.Name);
    // Present means either a data file on disk or a table loaded in memory, so the in-memory
    // tables must have been loaded before this check.
    if (platform::file_exists(name) || VDiskContains(name)) continue;
    missing = IntToShortStr(i) + " " + def.Name;
    // The in-memory tables come from the state file: without it, the state
    // file is what is missing, and the register folder keeps its last image.
    if (def.OnVDisk && !platform::file_exists(kVDiskStateFile)) {
      missing = kVDiskStateFile + ": " + "липсва файлът с таблиците в паметта"_cp;
      if (platform::file_exists(StartImageFileName))
        missing += "; последният им образ (от началото на последното пускане) е в "_cp + StartImageFileName;
    }
  }
  if (!missing.empty()) heading = "липсват таблици"_cp;
  // The disk tables are whole, hold their header, and a row cut short at their
  // end is reported, before anything of them is used.
  for (int32_t i = 1; i <= registry.Count && missing.empty() && !ErrorPending(); ++i) {
    const TableDefRec& def = registry.Entries[i];
    if (def.Type != 0 || def.OnVDisk) continue;
    BaseFObj t;
    if (t.Open(def.Name) && t.RequireHeader()) t.Close();
  }
  platform::make_dir(WorkDirName);
  // Reached even when tables are missing, which is why FindServiceItems itself checks that the
  // stock file is there.
  FindServiceItems();
}

void FindServiceItems() {
  if (!DataFilePresent(stock::kFile) || !PushTable(stock::kFile)) return;
  BaseFObj& t = *CurrentTable();
  // One pass from the first record that ends once every item is found: a
  // new data set has them first, so the start never reads a large stock table
  // whole (as a column index would) to find them. Each takes the first record
  // that LookupCell would find: its name cell without trailing blanks equals
  // the name, both upper-cased.
  std::vector<ServiceItem> wanted = ServiceItems();
  for (ServiceItem& item : wanted) item.name = UpperCaseStr(item.name);
  std::string cell;
  for (int32_t row = 1; row <= t.LastRecord && !wanted.empty() && !ErrorPending(); ++row) {
    if (!t.ReadRecord(row)) break;
    t.ExtractCell(t.Buffer, stock::kName, cell);
    cell = UpperCaseStr(cell);
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      if (cell != it->name) continue;
      // The code is written straight into the item's global, and this must happen before erase,
      // which invalidates the iterator. Erasing also makes the first matching record win and lets
      // the outer loop end early; the break is needed because the iterator can no longer be
      // advanced.
      t.ExtractCell(t.Buffer, stock::kCode, *it->code);
      wanted.erase(it);
      break;
    }
  }
  PopTable();
}

// Finds each service item or appends it, then sets its global. The table is pushed and popped once
// per item, and a table that does not open or lacks its header ends the work with the remaining
// codes unset.
void EnsureServiceItems() {
  for (const ServiceItem& item : ServiceItems()) {
    if (!PushTable(stock::kFile)) return;
    BaseFObj& t = *CurrentTable();
    if (!t.RequireHeader()) {
      PopTable();
      return;
    }
    // Only rows from record 2 on count: the titles are not an item.
    std::string code;
    int32_t row = 1;
    LookupCell(item.name, stock::kName, stock::kCode, row, code);
    // LookupCell reports a miss through row, which goes in as the starting point and comes back 0.
    if (row == 0) {
      std::string last;
      if (t.LastRecord >= 1) t.GetCell(t.LastRecord, stock::kCode, last);
      // The new code follows the last record's, not the highest one: after "000041" comes
      // "000042". A last record without a number in its code counts as 0, so a table holding only
      // titles gets 000001, 000002 and 000003 for the three items.
      code = IntToStrZeroPad(StrToIntOrZero(last) + 1, 6);
      // GetCell may have used the buffer for the last record, so it is blanked before the new
      // cells are put.
      t.FillBuffer(' ');
      t.PutCell(stock::kCode, code);
      t.PutCell(stock::kName, item.name);
      t.PutCell(stock::kPrice, "    1.00");
      t.PutCell(stock::kActive, "1");
      t.PutCell(stock::kDate1, today());
      t.WriteRecord(t.LastRecord + 1);
    }
    *item.code = code;
    PopTable();
  }
}

}  // namespace orvel::data
