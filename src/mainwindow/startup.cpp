// The main window's creation handler (the start-up sequence) and its close
// handler (the shut-down sequence).
#include "mainwindow/startup.h"

#include <algorithm>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/strings.h"
#include "mainwindow/main_form.h"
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

  // The size factor of dialogs: the screen against the 1024 x 768 the windows
  // were laid out for.
  data::SizeFactor = std::min(Application.ScreenWidth() / 1024.0, Application.ScreenHeight() / 768.0);

  data::ProtectedAttributes = 39;
  data::NormalAttributes = 32;

  // The data directory.
  std::string last_value = ApplyDataDirectoryKey();
  if (data::TerminateFlag) {
    data::LastErrorCode = 1;
    data::ShowShortMessage("Зададена е невалидна пътека "_cp + data::UpperCaseStr(last_value));
    Application.Terminate();
    return;
  }

  TempTable2Path = data::WorkDirName + "\\" + "TEMP_TABLE2.TLK";
  InteractiveMode = platform::param_count() < 2 ? 1 : 0;

  data::InitErrorTexts();
  InitDirectories();

  // A data directory without a register folder holds no data set yet.
  if (!platform::dir_exists(data::RegsDirName)) {
    bool create = platform::ui::ConfirmYesNo("Внимание! Нов комплект"_cp,
                                             "Ще бъде създаден нов комплект данни "_cp + data::CurrentDir);
    // Creating the tables and default rows of a new data set is not built yet, so
    // a confirmed new data set still ends the start as failed.
    (void)create;
    data::TerminateFlag = true;
    data::LastErrorCode = -1;
    g_start_failed = true;
  }

  std::string missing;
  if (!data::TerminateFlag) {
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

  data::ReportPendingError();

  IndicatorIdleColor = platform::ui::clBtnFace;
  IndShapeThere->Brush.Color = IndicatorIdleColor;
  PrinterShape->Brush.Color = IndicatorIdleColor;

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

  SetProgramTitle(kProgramName);
}

void TForm1::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (data::LastErrorCode != 0) return;  // a failed run leaves its files as they are
  data::TerminateFlag = true;
  DeleteTempFiles();
  data::DeleteOwnProcessIdFile();
}

}  // namespace orvel::mainwindow
