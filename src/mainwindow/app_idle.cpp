#include "mainwindow/app_idle.h"

#include <algorithm>

#include "data/document_record.h"
#include "data/errors.h"
#include "data/disk_table.h"
#include "data/schema.h"
#include "data/stack_stream.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "device/operations.h"
#include "mainwindow/command_line.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::mainwindow {

uint8_t HiddenEntryFlag = 0;
uint8_t BrowseF11Flag = 0;
uint8_t OrderRunFailed = 0;

namespace {

// The input state of the invoices' list shown for a credit note.
constexpr int32_t kCreditNoteListState = 33;

void OpenTheWindow(TForm1& form) {
  form.Enabled = true;
  form.CodeEdit->Show();
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
  // A key file refused at the start says so where it is seen (a program
  // started from a desktop icon has no standard error to read).
  ShowKeyFileRefusal();
}

void PressKey(TForm1& form, char key) { form.CodeEditKeyPress(key); }

// The result and error files are their owner's alone from their creation on.
void AppendOwnerOnly(const std::string& file, const std::string& line) {
  if (!platform::file_exists(file)) {
    platform::TextFileWriter writer;
    if (writer.create(file, platform::Privacy::kOwnerOnly)) writer.close();
  }
  data::AppendLineToFile(file, line);
}
void WriteResult(const std::string& line) { AppendOwnerOnly(kAutomationResultFile, line); }
void WriteError(const std::string& message) { AppendOwnerOnly(kAutomationErrorFile, message); }

// The log-in by the UAP key left a cashier's session with the device.
bool CashierSessionUp() {
  return CurrentDocument.OperatorCode > 0 && CurrentDocument.ScreenMode == 1 && !data::TerminateFlag &&
         !data::ErrorPending();
}

// A document the log-in restored, with lines or still under way on the device
// or in the registers, is never reset nor finished in its place: the command
// is refused and the document left for the cashier.
bool RestoredDocumentInTheWay() {
  const bool pending = Documents.DocumentPendingHook && Documents.DocumentPendingHook();
  if (CurrentDocument.LineCount <= 0 && !pending) return false;
  WriteError("Командата не е изпълнена: има незавършен документ (УНП "_cp + CurrentDocument.UNP + ")");
  return true;
}

// The open document finished by Enter on the empty input line: whether a
// document of its own was committed.
bool FinishCommitted(TForm1& form) {
  if (!Documents.FinishCommittedHook) return false;
  const bool committed = Documents.FinishCommittedHook([&form] {
    form.CodeEdit->SetText("");
    if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
    PressKey(form, '\r');
  });
  return committed && !data::TerminateFlag && !data::ErrorPending();
}

void ForgetKey(std::string& key) {
  std::fill(key.begin(), key.end(), '\0');
  key.clear();
}

// A run without interaction: the order file named on the command line is
// processed and the program closes. True when the run was an order run (or a
// named order file that does not exist); false leaves the run to go on
// interactively.
bool RunOrderBatch(TForm1& form) {
  // No one is at the window to close an information box: its text goes to the
  // standard error and the order ends with its result word.
  platform::ui::SetUnattended(true);
  const OrderFileOutcome outcome =
      Documents.ProcessOrderFileHook ? Documents.ProcessOrderFileHook() : OrderFileOutcome::kNone;
  platform::ui::SetUnattended(false);
  if (outcome == OrderFileOutcome::kNone) return false;
  if (outcome != OrderFileOutcome::kMissing) {
    if (outcome == OrderFileOutcome::kRefused) {
      data::TerminateFlag = true;
      OrderRunFailed = 1;
    }
    data::DeleteTableFiles(data::payment_list::kFile);
    platform::delete_file(data::kLastProcessIdFile);
  } else {
    OrderRunFailed = 1;
  }
  form.Close();
  return true;
}

}  // namespace

std::string ResultLineOK() {
  const int32_t supto = Documents.SuptoNumberHook ? Documents.SuptoNumberHook() : 0;
  const int64_t invoice = Documents.InvoiceNumberHook ? Documents.InvoiceNumberHook() : 0;
  return "OK " + CurrentDocument.DocDate + "/" + CurrentDocument.DocTime + " D" +
         data::IntToStrZeroPad(device::DocNumber, 7) + " S" + data::IntToStrZeroPad(supto, 7) + " F" +
         data::IntToStrZeroPad(invoice, 10) + " U" + device::UNPNumberText;
}

void RunServiceSum(TForm1& form, const std::string& amount) {
  double value = 0;
  int code = 0;
  data::StrToFloatTrim(amount, value, code);
  if (code != 0 || amount.empty()) {
    WriteError("Невалидна сума: "_cp + amount);
    WriteResult("-1");
    return;
  }
  if (RestoredDocumentInTheWay() || !Documents.RequestServiceSumHook) {
    WriteResult("-1");
    return;
  }
  ResetDocument();
  form.CodeEdit->SetText("");
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
  // The service deposit takes this amount instead of asking for one.
  CommandLineUOC = amount;
  PressKey(form, 'N');
  bool committed = false;
  if (CurrentDocument.LineCount > 0) {
    Documents.RequestServiceSumHook();
    committed = FinishCommitted(form);
  }
  CommandLineUOC.clear();
  WriteResult(committed ? ResultLineOK() : "-1");
}

void FindDocumentResult(TForm1& form, const std::string& text) {
  const std::string number = data::NthField(text, 2, ',');
  const std::string reference = data::NthField(text, 3, ',');
  const std::string invoice = data::NthField(text, 4, ',');
  std::string date = data::NthField(text, 5, ',');
  if (number.empty() || reference.empty() || invoice.empty()) return;

  int64_t n = 0;
  if (!data::ReadWholeNumber(number, n) || n <= 0) {
    WriteError("Невалиден номер на кредитното известие: "_cp + number);
    WriteResult("-1");
    return;
  }
  if (RestoredDocumentInTheWay() || !Documents.PrepareCreditNoteHook || !Admin.StartCreditNoteHook) {
    WriteResult("-1");
    return;
  }
  ResetDocument();
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
  if (date.empty()) date = reference;
  Admin.StartCreditNoteHook(date);

  int32_t row = 0;
  bool found = false;
  data::BaseFObj* list = data::CurrentTable();
  if (form.DBox->Visible && InputState == kCreditNoteListState && list != nullptr) {
    // The list writes invoice numbers with their 10 digits ("ф.0000000077");
    // the caller may give the number without them.
    int64_t invoice_number = 0;
    found = list->FindNext("ф."_cp + invoice, row, 1, true) && row >= 1;
    if (!found && data::ReadWholeNumber(invoice, invoice_number) && invoice_number > 0) {
      row = 0;
      found = list->FindNext("ф."_cp + data::IntToStrZeroPad(invoice_number, 10), row, 1, true) && row >= 1;
    }
  }

  std::string line = "-1";
  if (found) {
    // Item i of the list shows record i + 1.
    form.DBox->ItemIndex = row - 1;
    char enter = '\r';
    form.DBoxKeyPress(enter);
    // A refused row loads nothing: an empty document is never finished (that
    // would start another list instead).
    if (CurrentDocument.LineCount > 0) {
      Documents.PrepareCreditNoteHook(number, reference);
      if (FinishCommitted(form)) line = ResultLineOK();
    }
  } else {
    if (form.DBox->Visible) {
      char escape = 27;
      form.DBoxKeyPress(escape);
    }
    platform::ui::ShowMessage("Не е намерен документа (ф."_cp + invoice + ")");
  }
  WriteResult(line);
}

void RunCommandLineAutomation(TForm1& form) {
  InteractiveMode = 1;
  OpenTheWindow(form);
  if (CommandLineUAP.empty()) return;
  const bool cashier = CashierEntryKey(CommandLineUAP);
  if (cashier) {
    form.CodeEdit->SetText(CommandLineUAP);
    PressKey(form, '\r');
  }
  ForgetKey(CommandLineUAP);
  if (CommandLineUOCCommand.empty()) return;

  const std::string command = data::NthField(CommandLineUOCCommand, 1, ',');
  const std::string argument = data::NthField(CommandLineUOCCommand, 2, ',');
  if (!cashier || !CashierSessionUp()) {
    // The caller of SV or of a complete CN waits for a result all the same.
    const bool complete_cn = command == "CN" && !argument.empty() &&
                             !data::NthField(CommandLineUOCCommand, 3, ',').empty() &&
                             !data::NthField(CommandLineUOCCommand, 4, ',').empty();
    if (command == "SV" || complete_cn) {
      WriteError(cashier ? "Няма връзка с фискалното устройство"_cp : "Невалиден ключ за вход"_cp);
      WriteResult("-1");
    }
  } else if (command == "*") {
    if (Admin.TodayReportHook) Admin.TodayReportHook(data::UpperCaseStr(argument));
  } else if (command == "SV") {
    RunServiceSum(form, argument);
  } else if (command == "CN") {
    FindDocumentResult(form, CommandLineUOCCommand);
  }
  form.Close();
}

void AppIdle(bool&) {
  if (!Form1) return;
  TForm1& form = *Form1;
  if (InteractiveMode == 1) {
    if (HiddenEntryFlag == 0) {
      HiddenEntryFlag = 1;
      OpenTheWindow(form);
      ParseCommandLineKeys(false);
    }
    if (CurrentDocument.ScreenMode != 0 && !data::TerminateFlag && BrowseF11Flag == 0) {
      BrowseF11Flag = 1;
      form.FormResize();
    }
    return;
  }
  if (HiddenEntryFlag != 0) return;
  HiddenEntryFlag = 1;
  // A run with an order file (FN) processes it and closes; any other run
  // without interaction is the automation's (UAP and UOC).
  if (RunOrderBatch(form)) return;
  RunCommandLineAutomation(form);
}

}  // namespace orvel::mainwindow
