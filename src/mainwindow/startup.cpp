// The main window's creation handler (the start-up sequence) and its close
// handler (the shut-down sequence).
#include "mainwindow/startup.h"

#include <algorithm>

#include "data/data_dirs.h"
#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/progress.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/progress_window.h"
#include "mainwindow/temp_message.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace orvel::mainwindow {

using platform::ui::Application;

uint8_t InteractiveMode = 0;
int32_t InputState = 0;
int32_t IndicatorIdleColor = platform::ui::clBtnFace;
std::string TempTable2Path;
std::unique_ptr<data::FMTObj> StockFormat;
std::unique_ptr<data::FMTObj> ClientFormat;
std::unique_ptr<data::FMTObj> BasketFormat;
int32_t SavedEntryTop = 0;
int32_t SavedEntryLeft = 0;
uint8_t FirstLayoutDone = 0;

namespace {

const std::string kProgramName = "Orvel - СУПТО"_cp;

// Set when the start could not bring up the data set (a declined new data set or
// a missing table); the exit status then reports the failure.
bool g_start_failed = false;

}  // namespace

std::string ApplyDataDirectoryKey() {
  std::string last_value;
  const std::string here = platform::canonical_system_path(platform::current_dir_system());
  for (int i = 1; i <= platform::param_count(); ++i) {
    std::string key, value;
    data::SplitAt(platform::param_str(i), key, value, ':');
    key = data::UpperCaseStr(data::TrimStr(key));
    value = data::TrimStr(value);
    last_value = value;
    if (key != "P") continue;
    // The directory keeps its case and every character: the system form of the
    // same parameter, not cut to a short text.
    const std::string raw = platform::param_str_system(i);
    std::string system_value = raw.substr(raw.find(':') + 1);
    system_value.erase(0, system_value.find_first_not_of(' '));
    system_value.erase(system_value.find_last_not_of(' ') + 1);
    // A message about the path names it whole, as it was given.
    last_value = platform::from_system_path(system_value);
    const std::string target = platform::canonical_system_path(system_value);
    if (!target.empty() && target == here) continue;  // the same directory, however spelt
    if (target.empty() || !platform::set_current_dir_system(target)) {
      data::TerminateFlag = true;
      break;
    }
  }
  return last_value;
}

void InitDirectories() {
  data::CurrentDirSystem = platform::current_dir_system();
  data::StartDirSystem = data::CurrentDirSystem;
  data::CurrentDir = data::UpperCaseStr(platform::from_system_path(data::CurrentDirSystem));
  data::StartDir = data::CurrentDir;
  std::string program = platform::program_path_system();
  std::size_t slash = program.rfind('/');
  data::ProgramDirSystem = slash == std::string::npos ? std::string() : program.substr(0, slash);
  data::ProgramDir = data::UpperCaseStr(platform::from_system_path(data::ProgramDirSystem));
}

void SetProgramTitle(const std::string& text) {
  Application.Title = text;
  if (Form1) Form1->Caption = text;
}

void DeleteTempFiles() {
  for (const char* table : {"REPORT_TABLE_1", "REPORT_TABLE_2", "REPORT_TABLE_4.TLK",
                            "REPORT_TABLE_601.TLK", "REPORTS\\ALLINVOICES.TLK", "UF_SAMPLE.TLK"})
    data::DeleteTableFiles(data::DataFileName(table));
  for (const char* file : {"REPORT_.TXT", "SELECTRESULT.TXT"}) data::DeleteFileForce(file);
}

int ProgramExitStatus() {
  int32_t code = data::LastErrorCode;
  if (code == 0 && !g_start_failed) return 0;
  if (code >= 1 && code <= 255) return code;
  return code == 0 ? 1 : 255;
}

void TForm1::FormCreate() {
  FirstLayoutDone = 0;
  data::ProgressCallback = ShowProgress;
  data::BrowserCurrentRow = [] { return GridViewState.CurrentRow; };
  data::BrowserOnVDisk = [] { return GridViewState.OnVDisk != 0; };
  device::OrderFileRunHook = [] { return InteractiveMode == 0; };
  device::TCPStartup();
  device::RegisterAllFamilies();
  device::InstallStatusDecoder();
  data::TempMessageHook = [](const std::string& heading, const std::string& text, double seconds) {
    ShowTempMessage(heading, text, false, seconds);
  };

  // The size factor of dialogs: the screen against the 1024 x 768 the windows
  // were laid out for.
  data::SizeFactor = std::min(Application.ScreenWidth() / 1024.0, Application.ScreenHeight() / 768.0);

  data::ProtectedAttributes = 39;
  data::NormalAttributes = 32;

  // The data directory.
  std::string last_value = ApplyDataDirectoryKey();
  if (data::TerminateFlag) {
    data::LastErrorCode = 1;
    data::ShowShortMessage("Зададена е невалидна пътека "_cp + last_value);
    Application.Terminate();
    return;
  }

  TempTable2Path = data::WorkDirName + "\\" + "TEMP_TABLE2.TLK";
  InteractiveMode = platform::param_count() < 2 ? 1 : 0;

  data::InitErrorTexts();
  data::VDiskInit();
  data::InstallControlCopyConversion();
  InitDirectories();

  // Messages name the data directory as the system spells it.
  const std::string shown_dir = platform::from_system_path(data::CurrentDirSystem);
  auto refuse = [&](const std::string& message) {
    data::LastErrorCode = 1;
    data::ShowShortMessage(message);
    data::TerminateFlag = true;
    Application.Terminate();
  };

  // A creation of a data set that never ended is offered again; one that runs
  // in another process is left alone. Otherwise a data directory without a
  // register folder holds no data set yet, unless files of one are there: a new
  // data set is never made over them.
  const std::string new_set_title = "Внимание! Нов комплект"_cp;
  const std::string running_elsewhere =
      "Комплектът данни в "_cp + shown_dir + " се създава от друга работеща програма."_cp;
  bool asked = false, create = false, replace_interrupted = false;
  switch (data::DataSetCreationState()) {
    case data::CreationState::kRunning:
      refuse(running_elsewhere);
      return;
    case data::CreationState::kInterrupted:
      asked = replace_interrupted = true;
      create = platform::ui::ConfirmYesNo(new_set_title, "Създаването на комплекта данни в "_cp + shown_dir +
                                                            " е прекъснато. Ще бъде създаден нов комплект данни "_cp +
                                                            shown_dir);
      break;
    case data::CreationState::kNone:
      if (platform::dir_exists(data::RegsDirName)) break;
      if (const std::vector<std::string> leftovers = data::LeftoverDataSetFiles(); !leftovers.empty()) {
        std::string list;
        for (const std::string& name : leftovers) list += (list.empty() ? "" : ", ") + name;
        refuse("Липсва папката "_cp + data::RegsDirName + " в "_cp + shown_dir +
               ", но има файлове от комплект данни: "_cp + list + ". Нов комплект не е създаден."_cp);
        return;
      }
      asked = true;
      create = platform::ui::ConfirmYesNo(new_set_title, "Ще бъде създаден нов комплект данни "_cp + shown_dir);
      break;
  }
  if (asked && !create) {
    data::TerminateFlag = true;
    data::LastErrorCode = -1;
    g_start_failed = true;
  }
  // Another program's creation may still come first.
  if (create && !data::CreateDataSet(replace_interrupted) && !data::ErrorPending()) {
    refuse(running_elsewhere);
    return;
  }

  // What interrupted writes of earlier runs left behind goes first. The
  // definitions come before the state file, so its keep rules apply (copies of
  // registers and disk tables never come back from it); the in-memory tables
  // come from it before the table check, so a table that lives only there
  // counts as present.
  std::string missing;
  if (!data::TerminateFlag) {
    data::RemoveInterruptedWrites();
    data::CreateDefinitionRegistries();
    data::VDiskLoadState();
    std::string heading;
    data::CheckTables(heading, missing);
    if (!heading.empty()) g_start_failed = true;
  }

  if (data::TerminateFlag) {
    Close();
    Application.Terminate();
  }
  if (g_start_failed) data::FatalError(1, missing.empty() ? last_value : missing);
  if (data::TerminateFlag) return;

  // The register folder keeps the image of the store as it stood at the start.
  data::VDiskCloseTable("UF_SAMPLE.TLK");
  data::VDiskCloseTable("REPORTS\\TEMP_UF.TLK");
  data::VDiskSaveState(data::RegsDirName + "\\ZDSTACK.DOU");

  data::LoadSettings();
  if (data::TerminateFlag) {
    // The settings showed why the run ends (a workplace or trading site missing
    // or not active): the end waits until that box has been seen for its time
    // or answered, so the reason is never gone before anyone could read it.
    data::LastErrorCode = 1;
    while (TempMessageVisible() && !Application.Terminated())
      if (!Application.HandleMessage()) break;
    Close();
    Application.Terminate();
    return;
  }
  if (data::ControlRecordFlag == 1) data::SaveVDiskOnExit();

  data::ReportPendingError();

  IndicatorIdleColor = platform::ui::clBtnFace;
  IndShapeThere->Brush.Color = IndicatorIdleColor;
  PrinterShape->Brush.Color = IndicatorIdleColor;

  LoadActiveOperators();

  BasketFormat = std::make_unique<data::FMTObj>();
  data::CreateTableFromWidthStr(*BasketFormat, BasketColumnWidths);
  ClientFormat = std::make_unique<data::FMTObj>();
  data::LoadFormatObj(*ClientFormat, "KLIENTI.TLK");
  StockFormat = std::make_unique<data::FMTObj>();
  data::LoadFormatObj(*StockFormat, "STOKI.TLK");

  UserLabel->Caption.clear();
  DocLabel->Caption.clear();
  PartLabel->Caption.clear();
  PayLabel->Caption.clear();

  CodeEdit->PasswordChar = '*';
  SavedEntryTop = CodeEdit->Top;
  SavedEntryLeft = CodeEdit->Left;
  AltPressed = 0;
  InputState = 1;

  // The command-line keys, the idle handler and the help-line hook arrive with
  // the cashier's input handling.

  SetProgramTitle(kProgramName);
  LogOperatorAction(0, "21");
}

void TForm1::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (data::LastErrorCode != 0) return;  // a failed run leaves its files as they are
  LogOperatorAction(CurrentDocument.OperatorCode, "22");
  while (data::OpenTableCount > 0) data::PopTable();
  data::TerminateFlag = true;
  data::VDiskDone();
  FreeSaleGrid();
  DeleteTempFiles();
  data::DeleteOwnProcessIdFile();
}

void TForm1::FreeSaleGrid() {
  if (FGrid) FGrid->Done();
  delete FGrid;
  FGrid = nullptr;
}

}  // namespace orvel::mainwindow
