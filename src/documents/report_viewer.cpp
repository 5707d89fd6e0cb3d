#include "documents/report_viewer.h"

#include <memory>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/progress.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/status_dialog.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/font_sizes.h"

namespace orvel::documents {

std::string ReportTableName;
TtilkwReportFrm* ReportForm = nullptr;
int32_t ViewerReportCode = 0;
uint8_t ViewerPrintedFlag = 0;
int32_t LastSelectedIndex = -1;
int32_t LastReportCode = 0;

namespace {

// The input state while a report is shown.
constexpr int32_t kReportViewerState = 14;
// The emulator's tape lives in a table of one column of 80 characters.
const std::string kTapeTable = data::ReportTableFile(1);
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

// The longest message a message box takes.
constexpr std::size_t kMessageLength = 255;
// The invoice report's two heading and two closing lines carry no invoice.
constexpr int32_t kInvoiceHeadLines = 2;
constexpr int32_t kInvoiceTailLines = 2;

bool GoodsReport(int32_t code) { return code >= kReportGoodsFirst && code <= kReportGoodsLast; }

// The caption of the viewer for a register report; empty: the form's own.
std::string ReportCaption(int32_t code) {
  switch (code) {
    case kReportReceipts: return "Списък бонове"_cp;
    // The goods reports are summaries of the sold positions.
    case kReportSoldPositions: return "Продадени позиции"_cp;
    case kReportPaymentSums: return "Суми по вид плащане"_cp;
    case kReportStorno: return "Сторнирани бонове"_cp;
    case kReportAnnulled: return "Анулирани бонове"_cp;
    case kReportInvoices: return "Фактури"_cp;
    default: return GoodsReport(code) ? "Продадени позиции"_cp : std::string();
  }
}

// The device commands that name an operator (TREMOL) name the logged-in one.
void UseLoggedInDeviceOperator() {
  device::DeviceOperatorCodeText = data::IntToStrS(data::CurrentDocument.DeviceOperatorCode);
  device::DeviceOperatorPassword = data::CurrentDocument.DevicePassword;
}

void LoadReportLines(ui::ListBox& list) {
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
  // viewer closes after the click (the button's OK result) for every code.
  switch (ViewerReportCode) {
    case kReportReceipts:
    case kReportPayments: PrintServiceReceipt(); break;
    case kReportInvoices: {
      const int32_t i = rBox->ItemIndex;
      if (ReportRowCallback && i >= 0 && i < rBox->Items.Count())
        ReportRowCallback(data::NthWord(rBox->Items[i], 1));
      break;
    }
    case kReportPaymentSums: ShowDeviceSums(); break;
    default: break;
  }
}

void TtilkwReportFrm::PrintServiceReceipt() {
  PrintBtn->Enabled = false;
  CancelBtn->Enabled = false;
  UseLoggedInDeviceOperator();
  // Every bracket opened here is closed again, also when the device reports
  // an error, so that the link is free for the next action.
  device::initfp();
  if (device::generalerror()) {
    device::donefp();
    return;
  }
  uint8_t status = 0;
  device::opennonfidcalcheck(device::ReceiptCounter, status);
  if (device::generalerror()) {
    device::donefp();
    return;
  }
  device::waitlines(6);
  const data::DocumentRec& doc = data::CurrentDocument;
  const std::string header = "Каса "_cp + " " + data::IntToStrS(data::CashRegisterNumber) + " " + "Оператор"_cp +
                             " " + doc.OperatorName + " " + data::IntToStrS(doc.OperatorCode);
  device::printnonfiscaltext(header);
  device::waitlines(1);
  // A device that stops answering gets no more lines, each of which would
  // wait for its time-out; the receipt is closed all the same.
  for (int32_t i = 0; i < rBox->Items.Count() && !device::generalerror(); ++i) {
    device::printnonfiscaltext(rBox->Items[i]);
    device::waitlines(1);
  }
  device::closenonfiscalcheck(device::ReceiptCounter);
  device::donefp();
}

void TtilkwReportFrm::ShowDeviceSums() {
  device::DeviceSums.fill(0);
  UseLoggedInDeviceOperator();
  std::string cash = "няма сведения"_cp;
  device::FPReadCashAmount(cash);
  // Sums of a device that did not answer would read as zeros: the device's
  // status is shown instead.
  if (device::generalerror()) {
    device::ShowFPStateDlg();
    return;
  }
  device::initfp();
  std::string departments;
  device::FPReadDepartments(departments);
  device::donefp();

  const std::string crlf = "\r\n";
  std::string text = "Суми прочетени от фискалния принтер"_cp + crlf;
  text += (device::CurrentFamily().sums_per_operator ? "за оператора"_cp : "за всички оператори"_cp) + crlf;
  text += "след последното приключване"_cp + crlf + crlf;
  const std::string labels[] = {"БРОЙ"_cp, "КРЕДИТ"_cp, "КАРТА"_cp, "ЧЕК"_cp, "pay1"};
  for (std::size_t k = 0; k < std::size(labels); ++k) {
    std::string label = labels[k];
    if (label.size() < 7) label.resize(7, ' ');
    text += label + data::FloatToStrTrimmed(device::DeviceSums[k]) + crlf;
  }
  if (data::FiscalMemoryRecordCount > 0) {
    text += "--------" + crlf;
    for (int32_t i = 1; i <= data::FiscalMemoryRecordCount && i <= data::kMaxDepartmentRecords; ++i) {
      const data::DepartmentRec& d = data::DepartmentRecords[static_cast<std::size_t>(i)];
      text += d.Name + " " + data::FloatToFixedStr(d.Amount) + crlf;
    }
  }
  text += crlf + "Налични: "_cp + cash;
  ui::ShowMessage(text.substr(0, kMessageLength));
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
  switch (ViewerReportCode) {
    case kReportEmulatorTape:
    case kReportReceipts:
    case kReportPayments:
    case kReportPaymentSums: PrintBtn->Enabled = true; break;
    case kReportInvoices: {
      const int32_t i = rBox->ItemIndex;
      PrintBtn->Enabled = ReportRowCallback && rBox->Visible && i >= kInvoiceHeadLines &&
                          i < rBox->Items.Count() - kInvoiceTailLines;
      break;
    }
    // The other reports have nothing for the button to do: it stays off
    // rather than close the viewer as if it had printed.
    default: PrintBtn->Enabled = false; break;
  }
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
  } else {
    if (GoodsReport(code))
      ReportTableName = mainwindow::TempTable2Path;
    else if (BuildReportHook)
      BuildReportHook(code);
    data::ReportProgress("", "", 100);  // closes the progress window
  }

  auto viewer = std::make_unique<TtilkwReportFrm>();
  TtilkwReportFrm& v = *viewer;
  ReportForm = viewer.get();
  if (code == kReportEmulatorTape && data::EmulatorMode == 1) v.Caption = "Бон - емулация"_cp;
  if (code != kReportEmulatorTape) {
    v.PrintBtn->Enabled = false;
    if (const std::string caption = ReportCaption(code); !caption.empty()) v.Caption = caption;
  }
  v.HeadLabel->Caption.clear();

  if (!ReportTableName.empty() && data::TableExists(ReportTableName)) {
    LoadReportLines(*v.rBox);
    device::FPResetEmulatorTape();
    v.rBox->Color = kListColor;
    v.rBox->Font.Size = NormalFontSize;
    v.HeadLabel->Font.Size = SmallFontSize;
    if (code == kReportEmulatorTape) v.PrintBtn->Caption = "ОК"_cp;
    if (code == kReportPaymentSums) {
      v.Width = data::ScaleSize(760);
      v.Left = data::ScaleSize(100);
      v.PrintBtn->Enabled = true;
      v.PrintBtn->Caption = "От принтера"_cp;
      v.PrintBtn->Visible = true;
    }
    if (code == kReportInvoices) v.PrintBtn->Caption = "Покажи"_cp;
    if (code == kReportSoldPositions || GoodsReport(code) || code == kReportInvoices) {
      v.Width = data::ScaleSize(870);
      v.Left = data::ScaleSize(60);
      v.rBox->Font.Size = NormalFontSize - 1;
      v.PrintBtn->Visible = true;
      v.PrintBtn->Enabled = false;
    }
    mainwindow::InputState = kReportViewerState;
    mainwindow::RunDialogHook();
    if (code == kReportReceipts || code == kReportStorno || code == kReportAnnulled) {
      v.Width = data::ScaleSize(1000);
      v.Left = data::ScaleSize(12);
    }
    const int32_t lines = v.rBox->Items.Count();
    if (code == LastReportCode && LastSelectedIndex >= 0 && LastSelectedIndex < lines) {
      v.rBox->ItemIndex = LastSelectedIndex;
      v.rBox->scroll_into_view();
    } else {
      LastSelectedIndex = -1;
    }
    LastReportCode = code;
    v.ShowModal();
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
