/*
 * Lets the operator pick receipts from the report table that is current on the table stack and
 * hands the picks on as a text file. The left list holds no text of its own: each row is drawn
 * from the table, and a pick is recorded there as a "*" before the sale number. The right list and
 * chosen_ hold the picks in step, index for index. The dialog is created, filled by
 * FillReceiptList while the table is current, shown, and freed; the table has to stay current
 * throughout, because drawing, clicks and moves all read it.
 */
#include "admin/receipt_select_dialog.h"

#include <cmath>

#include "admin/report_schema.h"
#include "admin/storno_lists.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::admin {

// Goes back to 0 whenever a dialog is created and becomes 1 once SaveSelection has written the
// result file, so a cancelled dialog or a failed write leaves it at 0.
int32_t SelectResultFlag = 0;
// Points at the left list of SelectSellDlg and does not own it. ArrangeSelectSellDlg sets it and
// FreeSelectSellDlg clears it together with the dialog.
ui::ListBox* SelectListBox = nullptr;
TSSDlgForm* SelectSellDlg = nullptr;

namespace {

namespace receipts = receipts_report;
namespace sales = data::sales_register;

// The columns of a list row as LBox1 shows them.
const char kShownColumns[] = "1,2,4,7,8,3,5,6";
// The mark of a chosen receipt before its sale number.
constexpr char kChosenMark = '*';

std::string AllInvoicesCopy() { return data::ReportsDirName + "\\ALLINVOICES.TLK"; }

std::string Cell(const data::BaseFObj& table, const std::string& record, int32_t col) {
  std::string text;
  table.ExtractCell(record, col, text);
  return data::TrimStr(text);
}

// The client code of the receipt of the УНП (its sales register row).
std::string ClientOfReceipt(const std::string& unp, const std::string& date) {
  // The register file is chosen by year and month cut out of a dd.mm.yyyy date: "10.01.2024" gives
  // "24" + "01" = "2401". A date of another length cannot be cut this way and yields no client, as
  // does a month without a register file.
  if (unp.empty() || date.size() != 10) return {};
  const std::string file = data::RegisterFileName(date.substr(8, 2) + date.substr(3, 2), sales::kKind);
  if (!data::TableExists(file)) return {};
  int32_t row = 0;
  std::string code;
  data::LookupCellDisk(unp, file, sales::kUnp, sales::kClientCode, row, code);
  return data::TrimStr(code);
}

// A client for a message: its code and name, or that there is none.
std::string ClientDescription(const std::string& code) {
  if (code.empty()) return "без клиент"_cp;
  std::string name;
  if (data::TableExists(data::clients::kFile) || data::VDiskContains(data::clients::kFile)) {
    int32_t row = 0;
    data::LookupCellAny(code, data::clients::kFile, data::clients::kCode, data::clients::kName, row, name);
  }
  name = data::TrimStr(name);
  // A code without a name in the clients table is still shown by itself, so the message can name
  // the differing client.
  return name.empty() ? code : code + " " + name;
}

// Status 4 has no colour here because ReceiptStatus does not return it; LBox1Click assigns it for
// the label text alone.
ui::TColor StatusColor(int32_t status) {
  switch (status) {
    case 1: return kReceiptInvoicedColor;
    case 2: return kReceiptReversedColor;
    case 3:
    case 23: return kReceiptNonCashColor;
    case 5: return kReceiptTakenColor;
    default: return kReceiptFreeColor;
  }
}

}  // namespace

std::string ReceiptStatusText(int32_t status) {
  switch (status) {
    case 0: return "Свободен"_cp;
    case 1: return "Върху този бон вече има издадена фактура"_cp;
    case 2: return "Този бон е сторниран"_cp;
    case 3: return "Този бон съдържа безкасово плащане"_cp;
    case 23: return "Тази линия е изцяло с безкасово плащане"_cp;
    case 5: return "Тази лиия е вече прихваната"_cp;
    case 4: return "Тази лиия не е бон"_cp;
    default: return {};
  }
}

TSSDlgForm::TSSDlgForm() {
  Name = "SSDlgForm";
  Caption = "Изберете бонове"_cp;
  BorderStyle = ui::TFormBorderStyle::bsSizeable;
  SetBounds(20, 40, 1000, 560);
  Font.Size = DialogFontSize;
  Font.Bold = true;
  const ui::TFont list_font{"Courier New", NormalFontSize, false};

  LBox1 = new ui::ListBox(this);
  LBox1->Name = "LBox1";
  LBox1->Style = ui::TListBoxStyle::lbOwnerDrawFixed;
  LBox1->Font = list_font;
  LBox1->Color = kReceiptFreeColor;
  LBox1->SetBounds(10, 30, 440, 400);
  LBox2 = new ui::ListBox(this);
  LBox2->Name = "LBox2";
  LBox2->Style = ui::TListBoxStyle::lbOwnerDrawFixed;
  LBox2->Font = list_font;
  LBox2->Color = kReceiptFreeColor;
  LBox2->SetBounds(530, 30, 440, 400);
  LBox2Label = new ui::Label(this);
  LBox2Label->Caption = "Избрани бонове"_cp;
  LBox2Label->Font = Font;
  LBox2Label->SetBounds(530, 6, 200, 22);

  MovBtn1 = new ui::SpeedButton(this);
  MovBtn1->Caption = ">>";
  MovBtn1->SetBounds(460, 120, 60, 30);
  MovBtn2 = new ui::SpeedButton(this);
  MovBtn2->Caption = "<<";
  MovBtn2->SetBounds(460, 170, 60, 30);
  MovBtn1->Enabled = false;
  MovBtn2->Enabled = false;

  LabeledEdit1Label = new ui::Label(this);
  LabeledEdit1Label->Caption = "Търси: "_cp;
  LabeledEdit1Label->Font = Font;
  LabeledEdit1Label->SetBounds(10, 6, 70, 22);
  LabeledEdit1 = new ui::Edit(this);
  LabeledEdit1->Font = Font;
  LabeledEdit1->SetBounds(80, 2, 200, 26);
  FindBtn = new ui::SpeedButton(this);
  FindBtn->Caption = ">";
  FindBtn->SetBounds(284, 2, 30, 26);

  Label1 = new ui::Label(this);
  Label1->Font = Font;
  Label1->SetBounds(10, 440, 600, 22);
  OKBtn = new ui::Button(this);
  OKBtn->Font = Font;
  OKBtn->Default = true;
  OKBtn->SetBounds(300, 480, 120, 34);
  CancelBtn = new ui::Button(this);
  CancelBtn->Font = Font;
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  CancelBtn->SetBounds(440, 480, 120, 34);

  // The five buttons share one handler, and OkBtnClick tells them apart by the sender pointer. A
  // new button needs both an entry here and a branch there.
  for (ui::Button* b : {static_cast<ui::Button*>(MovBtn1), static_cast<ui::Button*>(MovBtn2),
                        static_cast<ui::Button*>(FindBtn), OKBtn, CancelBtn})
    b->OnClick = [this](ui::Component* sender) { OkBtnClick(sender); };
  // Both lists share their handlers too, and the sender decides which list is meant. This lets
  // MoveReceipt and FindReceipt refresh the buttons by calling LBox1Click with the list they
  // changed.
  for (ui::ListBox* list : {LBox1, LBox2}) {
    list->OnClick = [this](ui::Component* sender) { LBox1Click(sender); };
    list->OnDrawItem = [this](ui::Component* sender, int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
      LBox1DrawItem(sender, index, rect, state);
    };
  }
  OnResize = [this](ui::Component*) { FormResize(); };
}

void TSSDlgForm::FillReceiptList() {
  LBox1->Items.Clear();
  row_unp_.clear();
  row_client_.clear();
  invoiced_unps_.clear();
  data::BaseFObj* list = data::CurrentTable();
  if (!list) return;
  const std::string invoices = AllInvoicesCopy();
  if (data::TableExists(invoices)) {
    data::BaseFObj copy;
    if (copy.Open(invoices)) {
      std::string record, unp;
      for (int32_t r = 3; r <= copy.LastRecord; ++r) {
        copy.ReadRecordTo(r, record);
        copy.ExtractCell(record, data::invoice_register::kUnp, unp);
        unp = data::TrimStr(unp);
        // Stored in upper case because ReceiptStatus looks the numbers up in upper case; a
        // different form on either side would make invoiced receipts look free.
        if (!unp.empty()) invoiced_unps_.insert(data::UpperCaseStr(unp));
      }
    }
  }
  // A row's УНП and client are looked up when the row is first shown or
  // chosen: one lookup reads the whole sales copy.
  row_unp_.resize(static_cast<std::size_t>(std::max(0, list->LastRecord + 1)));
  // Both caches get LastRecord + 1 slots so that a record number indexes them directly: with 50
  // records the slots run from 0 to 50, and slot 0 stays unused.
  row_client_.resize(row_unp_.size());
  // The head ends with the column titles right above the first rule.
  last_head_row_ = 0;
  // Looks for the first record whose sale number cell consists of "=" alone. With that rule at
  // record 5 the titles are record 4, so last_head_row_ becomes 3: records 1 to 3 are drawn as
  // whole text, and from record 4 on the reordered columns apply, titles included. Without a rule
  // it stays 0 and every row is drawn by columns.
  for (int32_t r = 1; r <= list->LastRecord; ++r) {
    std::string record;
    if (!list->ReadRecordTo(r, record)) break;
    const std::string key = Cell(*list, record, receipts::kSaleNumber);
    if (!key.empty() && key.find_first_not_of('=') == std::string::npos) {
      last_head_row_ = std::max(0, r - 2);
      break;
    }
  }
  // The items are empty placeholders, one per record, since LBox1DrawItem fetches the text. Item i
  // therefore stands for record i + 1, a mapping the rest of the dialog relies on.
  for (int32_t r = 1; r <= list->LastRecord; ++r) LBox1->Items.Add("");
  LBox1->ItemIndex = -1;
  // With -1 as the previous item, the first click on a row without a receipt searches downwards in
  // KeepSelectionOnReceipt.
  last_item_ = -1;
  LBox1->TopIndex = 0;
  LBox1->Invalidate();
}

// Fills the row's cache slot on the first request. An empty answer is cached as well, so a row
// without a УНП is not looked up again at each repaint. Rows below 3 or beyond the cache give an
// empty string, which is also what happens before FillReceiptList has sized it.
std::string TSSDlgForm::RowUnp(int32_t row) const {
  if (row < 3 || row >= static_cast<int32_t>(row_unp_.size())) return {};
  std::optional<std::string>& unp = row_unp_[static_cast<std::size_t>(row)];
  if (!unp) {
    data::BaseFObj* list = data::CurrentTable();
    unp = list ? ReceiptListUnp(*list, row) : std::string();
  }
  return *unp;
}

std::string TSSDlgForm::RowClient(int32_t row) const {
  if (row < 3 || row >= static_cast<int32_t>(row_client_.size())) return {};
  std::optional<std::string>& client = row_client_[static_cast<std::size_t>(row)];
  if (!client) {
    std::string date;
    if (data::BaseFObj* list = data::CurrentTable()) {
      std::string record;
      if (list->ReadRecordTo(row, record)) date = Cell(*list, record, receipts::kDate);
    }
    // The date is needed beside the УНП because it selects the monthly register to search. If the
    // row cannot be read the date stays empty, and the receipt counts as having no client.
    client = ClientOfReceipt(RowUnp(row), date);
  }
  return *client;
}

std::string TSSDlgForm::RecordText(int32_t row) {
  data::BaseFObj* list = data::CurrentTable();
  if (!list || row < 1 || row > list->LastRecord) return {};
  std::string text;
  list->GetRowText(row, text);
  return text;
}

bool TSSDlgForm::IsReceiptRow(int32_t row) {
  data::BaseFObj* list = data::CurrentTable();
  std::string record;
  if (!list || row < 1 || row > list->LastRecord || !list->ReadRecordTo(row, record)) return false;
  std::string key = Cell(*list, record, receipts::kSaleNumber);
  // A chosen receipt still counts as a receipt row: "*123" is read as 123, so the selection can
  // rest on it. Titles and rules hold no positive number and are refused.
  if (!key.empty() && key[0] == kChosenMark) key.erase(0, 1);
  return data::StrToIntOrZero(key) > 0;
}

void TSSDlgForm::KeepSelectionOnReceipt() {
  const int index = LBox1->ItemIndex;
  const int count = LBox1->Items.Count();
  if (index >= 0 && index < count && !IsReceiptRow(index + 1)) {
    // The search goes on in the direction the selection was moving, then turns back if that side
    // has no receipt. Moving from item 7 to a rule at item 8 tries 8, 9 and so on to the end, then
    // 8, 7, 6. If no row holds a receipt, the selection is cleared to -1.
    const int step = index >= last_item_ ? 1 : -1;
    int found = -1;
    for (int i = index; found < 0 && i >= 0 && i < count; i += step)
      if (IsReceiptRow(i + 1)) found = i;
    for (int i = index; found < 0 && i >= 0 && i < count; i -= step)
      if (IsReceiptRow(i + 1)) found = i;
    LBox1->ItemIndex = found;
    LBox1->scroll_into_view();
    LBox1->Invalidate();
  }
  last_item_ = LBox1->ItemIndex;
}

// Returns the state of a row and passes its sale number out in key, with the "*" still in front if
// the receipt is chosen. The tests run by precedence: the status mark (positive is 1, negative is
// 2), the chosen mark, the payment letters, then the invoiced numbers. A row out of range gives 0
// with an empty key, so callers must check the key before treating 0 as a free receipt.
int32_t TSSDlgForm::ReceiptStatus(int32_t row, std::string& key) {
  key.clear();
  data::BaseFObj* list = data::CurrentTable();
  if (!list || row < 1 || row > list->LastRecord) return 0;
  // Read into the table's own Buffer on purpose: LBox1DrawItem takes the columns from that Buffer
  // right after this call.
  list->ReadRecord(row);
  const std::string& record = list->Buffer;
  key = Cell(*list, record, receipts::kSaleNumber);
  int64_t mark = 0;
  if (data::ReadWholeNumber(Cell(*list, record, receipts::kStatusMark), mark) && mark != 0) return mark > 0 ? 1 : 2;
  // The mark of a chosen receipt comes before the payment kinds: a receipt
  // paid partly without cash may be taken, but only once.
  if (!key.empty() && key[0] == kChosenMark) return 5;
  // Only the first word of the payment cell counts. "N" alone gives 23, which MoveReceipt refuses,
  // while an "N" among other letters gives 3, which may still be chosen.
  const std::string letters = data::NthWord(Cell(*list, record, receipts::kPayment), 1);
  if (letters == "N") return 23;
  if (letters.find('N') != std::string::npos) return 3;
  // Rule rows leave here, before RowUnp would start a lookup for them.
  if (key.find("===") != std::string::npos) return 0;
  const std::string unp = RowUnp(row);
  if (!unp.empty() && invoiced_unps_.count(data::UpperCaseStr(unp)) != 0) return 5;
  return 0;
}

void TSSDlgForm::ArrangeSelectSellDlg() {
  const int s = data::ScaleSize(10);
  Left = 2 * s;
  if (first_layout_) {
    // Cleared before Width is assigned, so a resize event raised by that assignment does not set
    // the width again. Later calls keep the width the user has given the window.
    first_layout_ = false;
    Width = ui::Application.ScreenWidth() - 4 * s;
  }
  SelectListBox = LBox1;
  OKBtn->Top = ClientHeight() - OKBtn->Height - s;
  CancelBtn->Top = OKBtn->Top;
  Label1->Top = OKBtn->Top - Label1->Height - static_cast<int>(std::lround(0.7 * s));
  LBox1->Left = s;
  // The left list is sized first because the right list, both move buttons and the label above the
  // right list take their positions from it. The lower bound of 1 keeps the sizes positive in a
  // very small window.
  LBox1->Width = std::max(1, ClientWidth() / 2 - MovBtn1->Width / 2 - 2 * s);
  LBox1->Height = std::max(1, ClientHeight() - OKBtn->Height - LBox1->Top - Label1->Height - 2 * s);
  LBox2->Width = LBox1->Width;
  LBox2->Height = LBox1->Height;
  LBox2->Top = LBox1->Top;
  LBox2->Left = LBox1->Right() + MovBtn1->Width + 2 * s;
  LBox2Label->Left = LBox2->Left;
  LBox2Label->Top = LBox2->Top - LBox2Label->Height - 2;
  MovBtn1->Left = LBox1->Right() + s;
  MovBtn2->Left = MovBtn1->Left;
  OKBtn->Left = ClientWidth() / 2 - OKBtn->Width - s;
  CancelBtn->Left = ClientWidth() / 2 + s;
  OKBtn->Caption = "Да"_cp;
  CancelBtn->Caption = "Отказ"_cp;
  UpdateSelectOk();
}

void TSSDlgForm::FormResize() { ArrangeSelectSellDlg(); }

void TSSDlgForm::UpdateSelectOk() { OKBtn->Enabled = LBox2->Items.Count() > 0; }

void TSSDlgForm::LBox1DrawItem(ui::Component* sender, int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
  ui::ListBox& box = sender == LBox2 ? *LBox2 : *LBox1;
  ui::TCanvas& canvas = *box.Canvas;
  const ui::TBrush kept = canvas.Brush;
  ui::TColor colour = kReceiptFreeColor;
  std::string text;
  if (&box == LBox1) {
    std::string key;
    // This call has to come before the text is fetched, as it also loads the row that
    // GetColumnsText renders below.
    const int32_t status = ReceiptStatus(index + 1, key);
    colour = StatusColor(status);
    if (data::BaseFObj* list = data::CurrentTable()) {
      if (index + 1 <= last_head_row_)
        list->GetRowText(index + 1, text);
      else
        list->GetColumnsText(list->Buffer, kShownColumns, text);
    }
  } else if (index >= 0 && index < LBox2->Items.Count()) {
    text = LBox2->Items[index];
  }
  if (state & ui::odSelected) colour = kReceiptSelectedColor;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = colour;
  canvas.FillRect(rect);
  canvas.Font = box.Font;
  canvas.Font.Color = ui::clBlack;
  canvas.TextOut(rect.Left, rect.Top, data::TrimRightStr(text));
  canvas.Brush = kept;
}

void TSSDlgForm::LBox1Click(ui::Component* sender) {
  if (sender == LBox2) {
    MovBtn2->Enabled = LBox2->ItemIndex >= 0 && LBox2->ItemIndex < LBox2->Items.Count();
  } else {
    // Must run before the row is read, since it may move the selection to another row.
    KeepSelectionOnReceipt();
    std::string key;
    const int32_t row = LBox1->ItemIndex + 1;
    int32_t status = ReceiptStatus(row, key);
    // A row that names no receipt of the registers cannot be loaded.
    if (status < 1 && (data::StrToIntOrZero(key) == 0 || RowUnp(row).empty())) status = 4;
    Label1->Caption = ReceiptStatusText(status);
    // The same two statuses that MoveReceipt accepts; the two conditions have to change together.
    MovBtn1->Enabled = LBox1->ItemIndex >= 0 && (status == 0 || status == 3);
  }
  UpdateSelectOk();
}

// Returns the reason a receipt may not join the chosen ones, or an empty string. The first receipt
// passes freely and sets the client for the rest. An absent client is compared like a code, so a
// receipt without a client cannot be mixed with one that has a client.
std::string TSSDlgForm::ClientRefusal(int32_t row) const {
  const std::string client = RowClient(row);
  for (const Chosen& c : chosen_)
    if (c.client != client)
      return "Боновете са на различни клиенти: "_cp + ClientDescription(c.client) + " и "_cp +
             ClientDescription(client);
  return {};
}

// Direction 1 takes the selected receipt from the left list; any other value puts the selected one
// of the right list back.
void TSSDlgForm::MoveReceipt(int32_t direction) {
  data::BaseFObj* list = data::CurrentTable();
  if (!list) return;
  if (direction == 1) {
    const int32_t row = LBox1->ItemIndex + 1;
    std::string key;
    const int32_t status = ReceiptStatus(row, key);
    const std::string unp = RowUnp(row);
    // Checked again here although the button is disabled for such rows. A receipt already chosen
    // has status 5 and stops at this point, so it cannot be taken twice.
    if ((status != 0 && status != 3) || unp.empty() || data::StrToIntOrZero(key) <= 0) return;
    const std::string refusal = ClientRefusal(row);
    if (!refusal.empty()) {
      ui::ShowMessage(refusal);
      return;
    }
    // The mark must leave the whole number readable.
    const int32_t width = list->Format->Columns[static_cast<std::size_t>(receipts::kSaleNumber)].Width;
    // With a column 6 wide, a five-digit number still fits with its mark (5 + 1 = 6), while a
    // six-digit one is refused.
    if (static_cast<int32_t>(key.size()) + 1 > width) {
      ui::ShowMessage("Номерът на бона не може да бъде отбелязан - "_cp + key);
      return;
    }
    // Taken before the mark is written, so the right list and the result file carry the sale
    // number without "*". Putting the receipt back compares against this unmarked number.
    const std::string text = RecordText(row);
    list->ReadRecord(row);
    list->PutCell(receipts::kSaleNumber, std::string(1, kChosenMark) + key);
    list->WriteRecord(row);
    LBox2->Items.Add(text);
    // Added together with the LBox2 item, because SaveSelection and the way back pair the two by
    // index.
    chosen_.push_back({row, unp, RowClient(row)});
    // Until the row is selected again its status is the one before the move.
    MovBtn1->Enabled = false;
    LBox1->Invalidate();
    LBox2->Invalidate();
    UpdateSelectOk();
    return;
  }
  const int index = LBox2->ItemIndex;
  if (index < 0 || index >= LBox2->Items.Count() || index >= static_cast<int>(chosen_.size())) return;
  const std::string sale = data::UpperCaseStr(data::NthWord(LBox2->Items[index], 1));
  const int32_t row = chosen_[static_cast<std::size_t>(index)].row;
  std::string key;
  ReceiptStatus(row, key);
  // The row the receipt was taken from, by its whole number after the mark.
  if (data::UpperCaseStr(key) == std::string(1, kChosenMark) + sale) {
    list->ReadRecord(row);
    list->PutCell(receipts::kSaleNumber, key.substr(1));
    list->WriteRecord(row);
    LBox1->Invalidate();
  }
  // The pick is dropped from both lists even when the table row no longer carries the expected
  // mark; in that case the table is left as it is.
  LBox2->Items.Delete(index);
  chosen_.erase(chosen_.begin() + index);
  LBox2->ItemIndex = -1;
  LBox2->Invalidate();
  // With the selection just cleared, this disables "<<" and lets "Да" follow the number of
  // receipts still chosen.
  LBox1Click(LBox2);
}

void TSSDlgForm::FindReceipt() {
  const std::string t = data::UpperCaseStr(data::TrimStr(LabeledEdit1->Text()));
  if (t.empty()) return;
  data::BaseFObj* list = data::CurrentTable();
  if (!list) return;
  int32_t row = 0;
  // The sale number is tried over the whole table before the amount, so a text that occurs in both
  // columns finds the sale number first.
  bool found = list->FindNext(t, row, receipts::kSaleNumber, false);
  if (!found) {
    row = 0;
    found = list->FindNext(t, row, receipts::kAmount, false);
  }
  if (!found || row < 1) {
    ui::ShowMessage("Не е намерен бон "_cp + t);
    return;
  }
  LBox1->ItemIndex = row - 1;
  LBox1->scroll_into_view();
  LBox1->Invalidate();
  // Brings the status text and the ">>" button in line with the row found, and moves the selection
  // on if that row is no receipt.
  LBox1Click(LBox1);
}

void TSSDlgForm::SaveSelection() {
  // Deleted first so that an empty selection or a failed write does not leave the picks of an
  // earlier dialog behind.
  platform::delete_file(kSelectResultFile);
  if (LBox2->Items.Count() > 0) {
    std::string text;
    for (int i = 0; i < LBox2->Items.Count(); ++i) {
      const std::string unp = i < static_cast<int>(chosen_.size()) ? chosen_[static_cast<std::size_t>(i)].unp : "";
      // Each line is the row text as shown, a space and the УНП, which makes the УНП the last word
      // of the line.
      text += data::TrimRightStr(LBox2->Items[i]) + " " + unp + "\r\n";
    }
    if (platform::write_file_atomic(kSelectResultFile, text, platform::Durability::kCacheOnly))
      SelectResultFlag = 1;
    else
      ui::ShowMessage("грешка при запис във файл "_cp + kSelectResultFile);
  }
  // The dialog closes with mrOk whether or not a file was written; SelectResultFlag is what tells
  // the two apart.
  ModalResult = ui::mrOk;
}

void TSSDlgForm::OkBtnClick(ui::Component* sender) {
  if (sender == MovBtn1) MoveReceipt(1);
  else if (sender == MovBtn2) MoveReceipt(2);
  else if (sender == FindBtn) FindReceipt();
  else if (sender == OKBtn) SaveSelection();
  else if (sender == CancelBtn) ModalResult = ui::mrCancel;
}

std::vector<std::string> TSSDlgForm::ChosenUnps() const {
  std::vector<std::string> unps;
  for (const Chosen& c : chosen_) unps.push_back(c.unp);
  return unps;
}

// Replaces any earlier dialog, so at most one exists. The lists are still empty afterwards;
// FillReceiptList has to be called before showing it.
void CreateSelectSellDlg() {
  FreeSelectSellDlg();
  SelectSellDlg = new TSSDlgForm();
  SelectSellDlg->ArrangeSelectSellDlg();
  SelectResultFlag = 0;
}

// Without a created dialog the answer is the same as a cancelled one.
int ShowSelectSellDlg() { return SelectSellDlg ? SelectSellDlg->ShowModal() : ui::mrCancel; }

void FreeSelectSellDlg() {
  delete SelectSellDlg;
  SelectSellDlg = nullptr;
  SelectListBox = nullptr;
}

}  // namespace orvel::admin
