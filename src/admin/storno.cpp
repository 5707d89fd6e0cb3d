#include "admin/storno.h"

#include "admin/register_extract.h"
#include "admin/report_schema.h"
#include "admin/report_state.h"
#include "admin/storno_lists.h"
#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "documents/document_state.h"
#include "documents/receipt_sequence.h"
#include "documents/work_registers.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

namespace {

using data::CurrentDocument;
using data::DocumentRec;
using mainwindow::Form1;

constexpr int32_t kFirstDataRow = 3;

std::string TrimmedCell(data::BaseFObj& table, int32_t row, int32_t col) {
  std::string text;
  table.GetCell(row, col, text);
  return data::TrimStr(text);
}

// The number its leading digits give (0 for none).
int64_t LeadingNumber(const std::string& text) {
  const std::string t = data::TrimStr(text);
  std::size_t n = 0;
  while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  int64_t value = 0;
  data::ReadWholeNumber(t.substr(0, std::min<std::size_t>(n, 18)), value);
  return value;
}

// The list built, shown in DBox with its table the current one, in the input
// state given; the period and the operator filter put back either way.
void ShowList(const std::string& table, int32_t inputState, const ReportPeriodRec& period,
              const std::string& operatorFilter) {
  mainwindow::TForm1& form = *Form1;
  if (data::TableExists(table) && !data::ErrorPending()) {
    ReportTableName = table;
    platform::ui::ListBox& list = *form.DBox;
    list.Items.Clear();
    if (data::PushTable(table)) {
      // One item per record from 1 on: item i shows record i + 1.
      for (int32_t r = 1; r <= data::CurrentTable()->LastRecord; ++r) list.Items.Add("");
      mainwindow::InputState = inputState;
      list.Show();
      list.ItemIndex = -1;
      list.TopIndex = 0;
      list.SetFocus();
      form.GridScrollBar->Hide();
      form.GridHScrollBar->Hide();
    }
  }
  data::ReportOperatorFilter = operatorFilter;
  ReportPeriod = period;
  form.UpdateSaleButtons();
  form.ShowStateHelp();
}

// The refusal of a list row, "" when the row may be loaded; the values the
// loading takes are read on the way.
struct ChosenRow {
  std::string sale, date, mark, source_invoice, document_number, client_code, client_name;
  std::string unp;  // the source sale's УНП: it, not the sale number, names the sale
};

std::string RefusalOfReceipt(data::BaseFObj& list, int32_t row, ChosenRow& c) {
  std::string reason;
  c.sale = TrimmedCell(list, row, receipts_report::kSaleNumber);
  c.date = TrimmedCell(list, row, receipts_report::kDate);
  c.mark = TrimmedCell(list, row, receipts_report::kStatusMark);
  c.document_number = TrimmedCell(list, row, receipts_report::kInvoiceNumber);
  c.source_invoice = LeadingNumber(c.document_number) != 0 ? c.document_number : std::string();
  c.unp = ReceiptListUnp(list, row);
  if (!c.source_invoice.empty()) {
    int32_t found = 0;
    std::string credited;
    data::LookupCellDisk(c.source_invoice, InvoiceListTable(), data::invoice_register::kInvoiceNumber,
                         data::invoice_register::kSourceKey, found, credited);
    if (found > 0 && !data::TrimStr(credited).empty())
      reason = "Тази продажба е вече сторнирана - "_cp + data::TrimStr(credited);
  }
  if (c.mark.size() > 1 && c.mark[1] == '.') reason = "По него вече е издаден документ - "_cp + c.mark;
  // "-" and the number of the storno that reversed it; a storno only saved
  // (a credit note paid by bank) has an "S" number.
  if (c.mark.size() > 1 && c.mark[0] == '-') reason = "Вече е сторниран "_cp + c.mark;
  return reason;
}

std::string RefusalOfInvoice(data::BaseFObj& list, int32_t row, ChosenRow& c) {
  // The invoices' list keeps the columns of the invoice register.
  namespace invoices = data::invoice_register;
  std::string reason;
  c.sale = TrimmedCell(list, row, invoices::kSaleNumber);
  c.date = TrimmedCell(list, row, invoices::kInvoiceDate);
  c.document_number = TrimmedCell(list, row, invoices::kInvoiceNumber);
  c.client_code = TrimmedCell(list, row, invoices::kClientCode);
  c.unp = TrimmedCell(list, row, invoices::kUnp);
  if (!c.client_code.empty()) {
    int32_t found = 0;
    data::LookupCellDisk(c.client_code, data::clients::kFile, data::clients::kCode, data::clients::kName, found,
                         c.client_name);
    c.client_name = data::TrimStr(c.client_name);
  }
  int64_t n = 0;
  if (data::ReadWholeNumber(c.document_number, n))
    reason = "Това е бон-фактура, по него не може да се направи кредитно известие. Опитайте Сторно."_cp;
  documents::CreditSourceKind = TrimmedCell(list, row, invoices::kDocumentKind);
  if (data::BeginsWithUpper(c.document_number, "к."_cp) || data::BeginsWithUpper(c.document_number, "с."_cp))
    reason = "Това не е продажба - "_cp + c.document_number;
  if (!c.document_number.empty()) {
    // Another row that names the invoice as the one it credits.
    for (int32_t r = kFirstDataRow; r <= list.LastRecord; ++r) {
      if (r == row) continue;
      if (data::UpperCaseStr(TrimmedCell(list, r, invoices::kSourceKey)) == data::UpperCaseStr(c.document_number)) {
        reason = "По тази продажба е вече издаден кр.известие - "_cp + TrimmedCell(list, r, invoices::kInvoiceNumber);
        break;
      }
    }
  }
  return reason;
}

// The client of the credit note by its code.
void TakeClient(const std::string& code) {
  // The key is a copy: the lookup empties the record it fills first.
  const std::string key = "1" + code;
  data::FindClient(key, data::CurrentClient);
  data::CurrentClient.ClientRef = key;
  CurrentDocument.ClientCode = data::CurrentClient.Code;
  CurrentDocument.ClientRef = "1" + data::CurrentClient.Code;
}

}  // namespace

void CopyRegisterRowsToWorkTable(const std::string& registerFile, int32_t first, int32_t last,
                                 data::RegisterKind kind, int32_t offset, bool mark) {
  if (data::ErrorPending() || !data::PushTable(registerFile)) return;
  data::BaseFObj& source = *data::CurrentTable();
  if (documents::OpenWorkRegister(kind)) {
    data::VTableObj& work = *data::CurrentVTable;
    const int32_t length = work.record_length();
    const int32_t last_col = work.column_count();
    for (int32_t r = first; r <= last && !data::ErrorPending(); ++r) {
      std::string record;
      source.ReadRecordTo(r, record);
      record.resize(static_cast<std::size_t>(length), ' ');
      work.Buffer = record;
      if (mark && last_col >= 1) {
        std::string text;
        work.ExtractCell(work.Buffer, last_col, text);
        const int32_t width = work.Format.Columns[static_cast<std::size_t>(last_col)].Width;
        text.resize(static_cast<std::size_t>(std::max(0, width - 1)), ' ');
        work.PutCell(last_col, text + "*");
      }
      work.WriteRecord(r + offset);
    }
    data::VDiskPopCurrent();
  }
  data::PopTable();
}

void CopyReceiptRunToWorkTable(data::RegisterKind kind, const std::string& period, const std::string& unp) {
  const std::string file = data::RegisterFileName(period, kind);
  if (unp.empty() || !data::TableExists(file) || data::ErrorPending()) return;
  // The payments' and the items' registers both begin with the УНП.
  static_assert(data::payments_register::kUnp == data::line_register::kUnp);
  constexpr int32_t kUnpColumn = data::payments_register::kUnp;
  int32_t first = 0, last = 0;
  std::string found;
  data::LookupCellDisk(unp, file, kUnpColumn, kUnpColumn, first, found);
  if (first < kFirstDataRow) return;
  {
    data::BaseFObj table;
    if (!table.Open(file)) return;
    last = KeyRunEdge(table.LastRecord, first, table.LastRecord, +1, [&](int32_t r) {
      std::string key;
      table.GetCell(r, kUnpColumn, key);
      return key;
    });
  }
  CopyRegisterRowsToWorkTable(file, first, last, kind, 1 - first, true);
}

void StartStornoFromReceipt() {
  if (!Form1 || Form1->DBox->Visible) return;
  ReportPeriodRec period;
  std::string filter, table;
  PrepareStornoSource(period, filter, table);
  ShowList(table, 6, period, filter);
}

void StartCreditNote(const std::string& date) {
  if (!Form1 || Form1->DBox->Visible || Form1->StockBox->Visible) return;
  if (!date.empty() && !data::IsValidDateStr(date)) {
    platform::ui::ShowMessage("Невалидна дата - "_cp + date);
    return;
  }
  ReportPeriodRec period;
  std::string filter, table;
  PrepareCreditNoteSource(period, filter, table, date);
  ShowList(table, 33, period, filter);
}

void StartStornoFromList(int32_t row, int32_t mode) {
  if (row <= 0 || !Form1 || !data::TableExists(ReportTableName)) return;
  documents::CreditSourceKind.clear();
  ChosenRow c;
  std::string reason;
  {
    data::BaseFObj list;
    if (!list.Open(ReportTableName)) return;
    reason = mode == 1 ? RefusalOfReceipt(list, row, c) : RefusalOfInvoice(list, row, c);
  }
  const std::string period = c.date.size() == 10 ? c.date.substr(8, 2) + c.date.substr(3, 2) : std::string();
  data::DeleteTableFiles(ReportTableName);
  // The sale in its month's sales register. A row whose sale is not there
  // (the list's period line, a total line) is no document: loading it would
  // give an empty storno with no УНП.
  const std::string sales =
      period.empty() ? std::string() : data::RegisterFileName(period, data::sales_register::kKind);
  int32_t sale_row = 0;
  const std::string& unp = c.unp;
  if (!sales.empty() && data::TableExists(sales) && !unp.empty()) {
    std::string found;
    data::LookupCellDisk(unp, sales, data::sales_register::kUnp, data::sales_register::kUnp, sale_row, found);
  }
  // The row's date names the sale's month and becomes the credit note's
  // reference date: a row without a real date is no document.
  if (c.date.size() != 10 || c.date[2] != '.' || !data::IsValidDateStr(c.date) ||
      (reason.empty() && sale_row < kFirstDataRow))
    reason = "Тази линия не е валидна"_cp;
  // Another device's receipt is reversed naming that device's fiscal memory.
  std::string memory;
  if (reason.empty() && !documents::SourceFiscalMemory(unp, memory))
    reason = documents::UnknownSourceDeviceText(documents::UnpDeviceSerial(unp));
  if (!reason.empty()) {
    platform::ui::ShowMessage("Този документ - "_cp + c.sale + " не може да бъде върнат/сторниран "_cp + reason);
    return;
  }

  // The sale's header, then its payments and items, into the working tables;
  // the session's recovery rebuilds the document from them.
  documents::ClearAllWorkRegisters();
  CopyRegisterRowsToWorkTable(sales, sale_row, sale_row, data::sales_register::kKind, 1 - sale_row, true);
  CopyReceiptRunToWorkTable(data::payments_register::kKind, period, unp);
  CopyReceiptRunToWorkTable(data::items_register::kKind, period, unp);
  DocumentRec& doc = CurrentDocument;
  mainwindow::StartOperatorSession(doc.OperatorCode, -1);
  if (mode == 2 && !c.client_name.empty()) {
    TakeClient(c.client_code);
    doc.OrigInvoiceText = data::CutStr(c.source_invoice, data::kDocText255);
  }
  data::SaveVDiskOnExit();
  mainwindow::StartOperatorSession(doc.OperatorCode, -1);
  // A storno takes the date its source was printed on; a sale only saved
  // (paid by bank) was never printed and has its opening date instead, which
  // the credit note's page needs as the tax event's date.
  if (data::TrimStr(doc.DocDate).empty()) {
    data::BaseFObj source;
    if (source.Open(sales)) {
      std::string date, time;
      source.GetCell(sale_row, data::sales_register::kOpenDate, date);
      source.GetCell(sale_row, data::sales_register::kOpenTime, time);
      doc.DocDate = data::CutStr(data::TrimStr(date), data::kDocText30);
      doc.DocTime = data::CutStr(data::TrimStr(time), data::kDocText30);
    }
  }

  doc.OrigInvoiceText = data::CutStr(c.source_invoice, data::kDocText255);
  if (!c.document_number.empty()) {
    doc.InvoiceNumberText = data::CutStr(c.document_number, data::kDocText30);
    doc.InvoiceDateText = data::CutStr(c.date, data::kDocText30);
  }
  if (data::TerminateFlag) return;
  const char payment_code = data::CurrentClient.PaymentCode;
  // The credit note is the invoice's client's: the recovery finds the client
  // by the reference the sale kept, which for a client chosen by another key
  // (the Bulstat, the VAT number) is no name, and loses it.
  if (mode == 2 && !c.client_code.empty() &&
      (c.client_name.empty() || data::TrimStr(data::CurrentClient.Code) != c.client_code))
    TakeClient(c.client_code);

  documents::StornoSourceKey = c.document_number;
  documents::StornoSourceDate.clear();
  const std::string invoices_report = ReportTableFile(601);  // the invoices' report
  if (data::TableExists(invoices_report) && !c.document_number.empty()) {
    int32_t found = 0;
    data::LookupCellDisk(c.document_number, invoices_report, data::invoice_register::kInvoiceNumber,
                         data::invoice_register::kInvoiceDate, found, documents::StornoSourceDate);
    documents::StornoSourceDate = data::TrimStr(documents::StornoSourceDate);
    // The date goes onto the credit note's page and into its reference: a
    // damaged cell is not taken.
    if (!data::IsValidDateStr(documents::StornoSourceDate)) documents::StornoSourceDate.clear();
  }
  documents::StornoSourceUNP = doc.UNP;
  documents::StornoSourceNumber = c.sale;

  doc.DocType = "6";
  if (payment_code != 'N') {
    data::PaymentKindName('P', doc.PaymentKindName);
    doc.PaymentParts.clear();
    doc.ServiceKind = 0;
  }
  if (!c.document_number.empty()) {
    if (c.document_number.size() > 1 && c.document_number[1] == '.')
      doc.InvoiceNumberText = data::CutStr(c.document_number, data::kDocText30);
    else
      doc.OrigInvoiceText = data::CutStr(c.document_number, data::kDocText255);
  }
  Form1->FormResize();
}

bool AskStornoReason(std::string& reason, std::string& comment) {
  return mainwindow::StornoReasonDialog("Причина за сторно"_cp, reason, comment);
}

}  // namespace orvel::admin
