// The main window's creation handler (the start-up sequence) and its close
// handler (the shut-down sequence).
#include "mainwindow/startup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/families.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/basket.h"
#include "mainwindow/command_line.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/session.h"
#include "mainwindow/single_instance.h"
#include "mainwindow/dialogs/temp_message.h"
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

// What the start keeps: what its steps hand on to each other, and, for the
// exit status, whether it failed.
struct StartState {
  TForm1* form = nullptr;
  // The value of the last command-line parameter the data-directory key
  // examined: the context of a declined new data set.
  std::string last_value;
  // The data directory as the system spells it, for messages.
  std::string shown_dir;
  // Set when the start could not bring up the data set (a declined new data
  // set or a missing table); the exit status then reports the failure.
  bool failed = false;
  // The order file the command line names (FN); empty for none.
  std::string order_file;
};

StartState g_start;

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
                            "REPORT_TABLE_601.TLK", "REPORTS\\ALLINVOICES.TLK"})
    data::DeleteTableFiles(data::DataFileName(table));
  data::DeleteTableFiles(data::RegisterSampleFile(data::invoice_register::kKind));
  for (const char* file : {"REPORT_.TXT", "SELECTRESULT.TXT"}) data::DeleteFileForce(file);
}

int ProgramExitStatus() {
  int32_t code = data::LastErrorCode;
  if (code == 0 && !g_start.failed) return 0;
  if (code >= 1 && code <= 255) return code;
  return code == 0 ? 1 : 255;
}

// ---- The start-up sequence ----
//
// One function per step, in the order they run. Each says whether the start
// goes on, ends quietly (the program ends after the message that says why,
// with exit status 1) or ends with the fatal error 1 ("File Not Found") and a
// context; EndStart acts on that and is the one place where the ending sets
// TerminateFlag, LastErrorCode and StartState::failed.

namespace {

enum class StartOutcome { kGoOn, kEndQuietly, kEndFatal };

struct StepResult {
  StartOutcome outcome = StartOutcome::kGoOn;
  // kEndQuietly: the message to show first (empty: the step showed its own);
  // kEndFatal: the context of the fatal error.
  std::string text;
  // What an order file named on the command line is told.
  OrderStartStop order_stop = OrderStartStop::kOther;
};

StepResult GoOn() { return {}; }
StepResult EndQuietly(std::string message = {}, OrderStartStop why = OrderStartStop::kOther) {
  return {StartOutcome::kEndQuietly, std::move(message), why};
}
StepResult EndFatal(std::string context) { return {StartOutcome::kEndFatal, std::move(context)}; }

// The hooks the main window gives the layers below, and the device layer.
StepResult PrepareLayers(StartState&) {
  FirstLayoutDone = 0;
  InstallLowerLayerHooks();
  device::TCPStartup();
  device::RegisterAllFamilies();
  return GoOn();
}

StepResult SetScreenAndAttributes(StartState&) {
  // The size factor of dialogs: the screen against the 1024 x 768 the windows
  // were laid out for.
  data::SizeFactor = std::min(Application.ScreenWidth() / 1024.0, Application.ScreenHeight() / 768.0);
  data::ProtectedAttributes = 39;
  data::NormalAttributes = 32;
  return GoOn();
}

StepResult ApplyDataDirectory(StartState& s) {
  s.last_value = ApplyDataDirectoryKey();
  if (data::TerminateFlag) return EndQuietly("Зададена е невалидна пътека "_cp + s.last_value);
  return GoOn();
}

// Only one copy works on a data directory. The guard comes as soon as the
// directory is known and before anything is written in it (a new data set,
// the removal of interrupted writes, ZDSTACK.DOU, a save of the store, the
// event "21"): a second copy ends here having written, deleted and logged
// nothing (the guard showed why).
StepResult GuardSingleInstance(StartState&) {
  if (!CheckSingleInstance()) return EndQuietly({}, OtherCopyRuns ? OrderStartStop::kOtherCopy : OrderStartStop::kOther);
  return GoOn();
}

StepResult InitStore(StartState& s) {
  TempTable2Path = data::WorkDirName + "\\" + "TEMP_TABLE2.TLK";
  InteractiveMode = CommandLineParameterCount() < 2 ? 1 : 0;
  data::InitErrorTexts();
  data::VDiskInit();
  InitDirectories();
  // Messages name the data directory as the system spells it.
  s.shown_dir = platform::from_system_path(data::CurrentDirSystem);
  return GoOn();
}

// A creation of a data set that never ended is offered again; one that runs in
// another process is left alone. Otherwise a data directory without a register
// folder holds no data set yet, unless files of one are there: a new data set
// is never made over them.
StepResult BringUpDataSet(StartState& s) {
  const std::string new_set_title = "Внимание! Нов комплект"_cp;
  const std::string running_elsewhere =
      "Комплектът данни в "_cp + s.shown_dir + " се създава от друга работеща програма."_cp;
  bool replace_interrupted = false;
  bool create = false;
  switch (data::DataSetCreationState()) {
    case data::CreationState::kRunning:
      return EndQuietly(running_elsewhere);
    case data::CreationState::kInterrupted:
      replace_interrupted = true;
      create = platform::ui::ConfirmYesNo(new_set_title, "Създаването на комплекта данни в "_cp + s.shown_dir +
                                                            " е прекъснато. Ще бъде създаден нов комплект данни "_cp +
                                                            s.shown_dir);
      break;
    case data::CreationState::kNone:
      if (platform::dir_exists(data::RegsDirName)) return GoOn();
      if (const std::vector<std::string> leftovers = data::LeftoverDataSetFiles(); !leftovers.empty()) {
        std::string list;
        for (const std::string& name : leftovers) list += (list.empty() ? "" : ", ") + name;
        return EndQuietly("Липсва папката "_cp + data::RegsDirName + " в "_cp + s.shown_dir +
                          ", но има файлове от комплект данни: "_cp + list + ". Нов комплект не е създаден."_cp);
      }
      create = platform::ui::ConfirmYesNo(new_set_title, "Ще бъде създаден нов комплект данни "_cp + s.shown_dir);
      break;
  }
  if (!create) return EndFatal(s.last_value);
  // Another program's creation may still come first.
  if (!data::CreateDataSet(replace_interrupted)) return EndQuietly(data::ErrorPending() ? "" : running_elsewhere);
  return GoOn();
}

// What interrupted writes of earlier runs left behind goes first. The
// definitions come before the state file, so its keep rules apply (copies of
// registers and disk tables never come back from it); the in-memory tables come
// from it before the table check, so a table that lives only there counts as
// present.
StepResult CheckDataSet(StartState& s) {
  data::RemoveInterruptedWrites();
  data::CreateDefinitionRegistries();
  data::VDiskLoadState();
  std::string heading, missing;
  data::CheckTables(heading, missing);
  if (!heading.empty()) return EndFatal(missing.empty() ? s.last_value : missing);
  return GoOn();
}

// The register folder keeps the image of the store as it stood at the start.
// The image is replaced whole but not flushed to the disk: nothing ever reads
// it back, and the store's own state file, from which it was loaded, is
// flushed at each of its saves; so a power cut that took the newest image
// away (or left it short) costs nothing, and the start waits for no disk.
StepResult KeepStartImage(StartState&) {
  data::VDiskCloseTable(data::RegisterSampleFile(data::invoice_register::kKind));
  data::VDiskCloseTable("REPORTS\\TEMP_UF.TLK");
  data::VDiskSaveState(data::StartImageFileName, platform::Durability::kCacheOnly);
  return GoOn();
}

// A workplace or trading site missing or not active ends the run; the settings
// showed why.
StepResult LoadStartSettings(StartState&) {
  data::LoadSettings();
  if (data::TerminateFlag) return EndQuietly({}, OrderStartStop::kWorkplace);
  return GoOn();
}

StepResult SaveControlCopies(StartState&) {
  if (data::ControlRecordFlag == 1) data::SaveVDiskOnExit();
  return GoOn();
}

StepResult ReportPendingStartError(StartState&) {
  data::ReportPendingError();
  return GoOn();
}

StepResult PaintIndicators(StartState& s) {
  IndicatorIdleColor = platform::ui::clBtnFace;
  s.form->IndShapeThere->Brush.Color = IndicatorIdleColor;
  s.form->PrinterShape->Brush.Color = IndicatorIdleColor;
  return GoOn();
}

StepResult LoadOperators(StartState&) {
  LoadActiveOperators();
  return GoOn();
}

StepResult BuildFormats(StartState&) {
  BasketFormat = std::make_unique<data::FMTObj>();
  data::CreateTableFromWidthStr(*BasketFormat, BasketColumnWidths);
  ClientFormat = std::make_unique<data::FMTObj>();
  data::LoadFormatObj(*ClientFormat, data::clients::kFile);
  StockFormat = std::make_unique<data::FMTObj>();
  data::LoadFormatObj(*StockFormat, data::stock::kFile);
  return GoOn();
}

StepResult ClearLabels(StartState& s) {
  s.form->UserLabel->Caption.clear();
  s.form->DocLabel->Caption.clear();
  s.form->PartLabel->Caption.clear();
  s.form->PayLabel->Caption.clear();
  return GoOn();
}

// The input line takes the password; AltPressed is cleared by FormCreate.
StepResult PrepareInputLine(StartState& s) {
  s.form->CodeEdit->PasswordChar = '*';
  SavedEntryTop = s.form->CodeEdit->Top;
  SavedEntryLeft = s.form->CodeEdit->Left;
  InputState = 1;
  return GoOn();
}

// The command-line keys, the first of their two readings: PASS may log the
// cashier in here.
StepResult ApplyCommandLineKeys(StartState&) {
  ParseCommandLineKeys(true);
  return GoOn();
}

// The first idle moment decides how the run goes on.
StepResult InstallIdleHandler(StartState&) {
  Application.OnIdle = AppIdle;
  return GoOn();
}

StepResult AnnounceStart(StartState&) {
  SetProgramTitle(kProgramTitle);
  LogOperatorAction(0, "21");
  return GoOn();
}

using StartStep = StepResult (*)(StartState&);
constexpr StartStep kStartSteps[] = {
    PrepareLayers,
    SetScreenAndAttributes,
    ApplyDataDirectory,
    GuardSingleInstance,
    InitStore,
    BringUpDataSet,
    CheckDataSet,
    KeepStartImage,
    LoadStartSettings,
    SaveControlCopies,
    ReportPendingStartError,
    PaintIndicators,
    LoadOperators,
    BuildFormats,
    ClearLabels,
    PrepareInputLine,
    ApplyCommandLineKeys,
    InstallIdleHandler,
    AnnounceStart,
};

// The end of a start that does not go on: the only place where it sets the
// flags that tell the rest of the program (TerminateFlag: every table
// operation stops; LastErrorCode: the close does no shut-down and the exit
// status is not 0; StartState::failed: the exit status after a fatal error).
void EndStart(StartState& s, const StepResult& result) {
  data::TerminateFlag = true;
  // The calling program that waits for the order gets its answer at once.
  if (!s.order_file.empty() && Documents.EndUnrunOrderHook) Documents.EndUnrunOrderHook(s.order_file, result.order_stop);
  if (result.outcome == StartOutcome::kEndQuietly) {
    if (!data::ErrorPending()) data::LastErrorCode = 1;
    if (!result.text.empty()) data::ShowShortMessage(result.text);
    // A self-closing message of the step (the settings' reason) is seen for its
    // time or answered before the end, so the reason is never gone before
    // anyone could read it.
    WaitWhileTempMessageVisible();
    s.form->Close();
    Application.Terminate();
    // A start that does not go on leaves no marker of its own behind (never
    // another copy's).
    data::DeleteOwnProcessIdFile();
    return;
  }
  s.failed = true;
  data::LastErrorCode = -1;  // the close below does no shut-down
  s.form->Close();
  Application.Terminate();
  data::FatalError(1, result.text);
}

// Boxes answered by nobody while it lives, when set.
class UnattendedWhile {
 public:
  explicit UnattendedWhile(bool set) : was_(platform::ui::Unattended()) {
    if (set) platform::ui::SetUnattended(true);
  }
  ~UnattendedWhile() { platform::ui::SetUnattended(was_); }
  UnattendedWhile(const UnattendedWhile&) = delete;
  UnattendedWhile& operator=(const UnattendedWhile&) = delete;

 private:
  const bool was_;
};

}  // namespace

void TForm1::FormCreate() {
  AltPressed = 0;
  // A start anew: only a failure stays known.
  g_start.form = this;
  g_start.last_value.clear();
  g_start.shown_dir.clear();
  std::vector<std::string> params;
  for (int i = 1; i <= platform::param_count(); ++i) params.push_back(platform::param_str(i));
  g_start.order_file = ReadCommandLineKeys(params).OrderFile;
  // Nobody answers a box in the start of an order's run: its texts go to the
  // standard error.
  const UnattendedWhile unattended(!g_start.order_file.empty());
  for (StartStep step : kStartSteps) {
    const StepResult result = step(g_start);
    if (result.outcome != StartOutcome::kGoOn) {
      EndStart(g_start, result);
      return;
    }
  }
}

void TForm1::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (data::LastErrorCode != 0) return;  // a failed run leaves its files as they are
  DropInvoiceOverReceipts();
  LogOperatorAction(CurrentDocument.OperatorCode, "22");
  while (data::OpenTableCount > 0) data::PopTable();
  data::TerminateFlag = true;
  EndOperatorSession();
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
