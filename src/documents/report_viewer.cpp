#include "documents/report_viewer.h"

#include <memory>

#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/progress.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "device/operations.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::documents {

std::string ReportTableName;
TtilkwReportFrm* ReportForm = nullptr;
int32_t ViewerReportCode = 0;
uint8_t ViewerPrintedFlag = 0;
std::function<void(const std::string& word)> ReportRowCallback;
int32_t LastSelectedIndex = -1;
int32_t LastReportCode = 0;
std::function<void(int32_t code)> BuildReportHook;

namespace {

// The input state while a report is shown.
constexpr int32_t kReportViewerState = 14;
// The emulator's tape lives in a table of one column of 80 characters.
const std::string kTapeTable = "REPORT_TABLE_1.TLK";
const std::string kTapeWidths = "80";
// The list's background ($BBGGRR).
constexpr ui::TColor kListColor = 0xE0FFF8;

// The viewer's globals that a viewer opened from another one must not take
// over.
struct ViewerGlobals {
  TtilkwReportFrm* form = ReportForm;
  int32_t code = ViewerReportCode;
  uint8_t printed = ViewerPrintedFlag;
  std::string table = ReportTableName;
  std::function<void(const std::string&)> callback = ReportRowCallback;

  void restore() const {
    ReportForm = form;
    ViewerReportCode = code;
    ViewerPrintedFlag = printed;
    ReportTableName = table;
    ReportRowCallback = callback;
  }
};

void load_report_lines(ui::ListBox& list) {
  list.Items.Clear();
  platform::TextFileReader reader;
  if (!reader.open(kReportTextFile)) return;
  std::string line;
  while (reader.read_line(line)) list.Items.Add(line);
  reader.close();
}

}  // namespace

TtilkwReportFrm::TtilkwReportFrm() {
  Name = "tilkwReportFrm";
  Caption = "tilkwReportFrm";
  Position = ui::TPosition::poScreenCenter;
  KeyPreview = true;
  Font.Name = "MS Sans Serif";
  Font.Size = 13;
  Font.Bold = true;
  SetBounds(0, 0, 626, 343);

  HeadLabel = new ui::Label(this);
  HeadLabel->SetBounds(16, 8, 601, 18);
  HeadLabel->Font = {"Courier New", 12, true};
  CancelBtn = new ui::Button(this);
  CancelBtn->SetBounds(192, 304, 233, 33);
  CancelBtn->Caption = "Отказ"_cp;
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  CancelBtn->Font = Font;
  PrintBtn = new ui::Button(this);
  PrintBtn->SetBounds(56, 304, 129, 33);
  PrintBtn->Caption = "Печат"_cp;
  PrintBtn->Default = true;
  PrintBtn->ModalResult = ui::mrOk;
  PrintBtn->Font = Font;
  rBox = new ui::ListBox(this);
  rBox->SetBounds(16, 32, 597, 265);
  rBox->ItemHeight = 18;
  rBox->Font = {"Courier New", 12, false};

  PrintBtn->OnClick = [this](ui::Component*) { PrintBtnClick(); };
  rBox->OnClick = [this](ui::Component*) { rBoxClick(); };
  OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
  OnCloseQuery = [this](ui::Component*, bool& canClose) { FormCloseQuery(canClose); };
  OnResize = [this](ui::Component*) { FormResize(); };
  // The lines take the focus: the arrows scroll them, Enter presses the
  // default button.
  OnShow = [this](ui::Component*) { rBox->SetFocus(); };
}

void TtilkwReportFrm::FormResize() {
  // The list keeps its margins to every side, the buttons their place at the
  // bottom.
  rBox->SetBounds(16, 32, std::max(ClientWidth() - 29, 50), std::max(ClientHeight() - 78, 18));
  PrintBtn->Top = ClientHeight() - 39;
  CancelBtn->Top = ClientHeight() - 39;
}

void TtilkwReportFrm::PrintBtnClick() {
  ViewerPrintedFlag = 1;
  // The emulator's tape needs nothing more: the flag is the answer. The
  // register reports add their own actions here (the receipt list printed as
  // a service receipt, the day's sums read from the device, the chosen
  // invoice re-created through ReportRowCallback).
}

void TtilkwReportFrm::FormKeyDown(uint16_t& key, ui::TShiftState) {
  if (key == ui::VK_MULTIPLY || key == ui::VK_SUBTRACT || key == ui::VK_DIVIDE) ModalResult = ui::mrCancel;
}

void TtilkwReportFrm::rBoxClick() { UpdatePrintButton(); }

void TtilkwReportFrm::FormCloseQuery(bool& canClose) {
  LastSelectedIndex = rBox->ItemIndex;
  canClose = true;
}

void TtilkwReportFrm::UpdatePrintButton() {
  // Only the invoice report limits the lines its button acts on; it comes with
  // the register reports.
  PrintBtn->Enabled = true;
}

void ShowReportForm(int32_t code, bool& printed) {
  const ViewerGlobals saved;
  ViewerReportCode = code;
  ViewerPrintedFlag = 0;
  if (data::CurrentDocument.DeviceOperatorCode <= 0) {
    saved.restore();
    return;
  }
  const int32_t saved_state = mainwindow::InputState;

  ReportTableName.clear();
  if (code == kReportEmulatorTape) {
    ReportTableName = kTapeTable;
    data::CreateTableFromWidthStr2(ReportTableName, kTapeWidths);
  } else if (BuildReportHook) {
    BuildReportHook(code);
    data::ReportProgress("", "", 100);  // closes the progress window
  }

  auto viewer = std::make_unique<TtilkwReportFrm>();
  ReportForm = viewer.get();
  if (code == kReportEmulatorTape && data::EmulatorMode == 1) viewer->Caption = "Бон - емулация"_cp;
  if (code != kReportEmulatorTape) viewer->PrintBtn->Enabled = false;
  viewer->HeadLabel->Caption.clear();

  if (!ReportTableName.empty() && data::TableExists(ReportTableName)) {
    load_report_lines(*viewer->rBox);
    device::FPResetEmulatorTape();
    viewer->rBox->Color = kListColor;
    viewer->rBox->Font.Size = NormalFontSize;
    viewer->HeadLabel->Font.Size = SmallFontSize;
    if (code == kReportEmulatorTape) viewer->PrintBtn->Caption = "ОК"_cp;
    mainwindow::InputState = kReportViewerState;
    mainwindow::RunDialogHook();
    const int32_t lines = viewer->rBox->Items.Count();
    if (code == LastReportCode && LastSelectedIndex >= 0 && LastSelectedIndex < lines) {
      viewer->rBox->ItemIndex = LastSelectedIndex;
      viewer->rBox->scroll_into_view();
    } else {
      LastSelectedIndex = -1;
    }
    LastReportCode = code;
    viewer->ShowModal();
    mainwindow::InputState = saved_state;
    mainwindow::RunDialogHook();
  }

  viewer.reset();
  printed = ViewerPrintedFlag != 0;
  if (!ReportTableName.empty()) data::DeleteTableFiles(ReportTableName);
  platform::delete_file(kReportTextFile);
  saved.restore();
}

}  // namespace orvel::documents
