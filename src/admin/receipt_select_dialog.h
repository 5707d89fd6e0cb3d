// The choice of the receipts an invoice is made over: "Изберете бонове" shows
// the receipt list of the last days (REPORT_TABLE_1.TLK, the current table
// while the dialog runs; item i shows record i + 1) on the left and the
// chosen receipts on the right, tells for the selected receipt whether it may
// still be taken, moves receipts between the two sides (">>" marks the row's
// sale number with "*" in the list, "<<" takes the mark away), finds a
// receipt by its number or amount, and on "Да" writes the chosen receipts to
// SELECTRESULT.TXT, one line each: the receipt's record text as it stood when
// it was moved, a blank and the receipt's УНП.
//
// A receipt's status, its text under the lists and its colour:
//   0 "Свободен" (the list colour), may be taken;
//   1 an invoice was issued on it (column 3 a number above 0);
//   2 reversed (column 3 a number below 0);
//   5 already chosen (its number marked "*");
//   23 paid wholly without cash (the payment letters are "N");
//   3 paid partly without cash (the letters hold "N"), may be taken;
//   5 an invoice of the period covers it (its УНП in the invoices' copy);
//   4 (text only) not a receipt: a title, a rule, a total, or a row whose
//     receipt is not in its month's sales register.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/ui/ui.h"

namespace orvel::admin {

namespace ui = platform::ui;

// The file of the chosen receipts, in the data directory.
inline constexpr char kSelectResultFile[] = "SELECTRESULT.TXT";

// The status texts and the row colours.
inline constexpr ui::TColor kReceiptFreeColor = ui::RGB(224, 232, 255);
inline constexpr ui::TColor kReceiptInvoicedColor = ui::RGB(224, 232, 128);
inline constexpr ui::TColor kReceiptReversedColor = ui::RGB(160, 168, 96);
inline constexpr ui::TColor kReceiptNonCashColor = ui::RGB(128, 208, 192);
inline constexpr ui::TColor kReceiptTakenColor = ui::RGB(255, 192, 207);
inline constexpr ui::TColor kReceiptSelectedColor = ui::RGB(187, 187, 187);
std::string ReceiptStatusText(int32_t status);

class TSSDlgForm : public ui::Form {
 public:
  TSSDlgForm();

  ui::ListBox* LBox1;          // the receipt list
  ui::ListBox* LBox2;          // the chosen receipts
  ui::Label* LBox2Label;       // "Избрани бонове"
  ui::SpeedButton* MovBtn1;    // ">>"
  ui::SpeedButton* MovBtn2;    // "<<"
  ui::Label* LabeledEdit1Label;  // "Търси: "
  ui::Edit* LabeledEdit1;
  ui::SpeedButton* FindBtn;    // ">"
  ui::Label* Label1;           // the selected receipt's status
  ui::Button* OKBtn;           // "Да"
  ui::Button* CancelBtn;       // "Отказ"

  // LBox1 filled with one item per record 1 .. last of the current table, and
  // what the statuses need read once: each row's УНП and client, the УНП of
  // the invoices of the period (REPORTS\ALLINVOICES.TLK), the rows of the
  // list's head.
  void FillReceiptList();
  // Whether list record row is a receipt's (its column 1 a sale number,
  // marked "*" or not): the titles, the rules and the totals are not, and the
  // selection never stays on them.
  bool IsReceiptRow(int32_t row);

  // The status of list record row (read into the current table's buffer);
  // key := its column 1, trimmed.
  int32_t ReceiptStatus(int32_t row, std::string& key);
  // The layout; also the form's resize handler.
  void ArrangeSelectSellDlg();
  // OKBtn enabled exactly when LBox2 holds an item.
  void UpdateSelectOk();
  // 1 ">>": the selected receipt to the chosen ones; 2 "<<": the selected
  // chosen receipt back.
  void MoveReceipt(int32_t direction);
  void FindReceipt();
  // SELECTRESULT.TXT written from LBox2 (deleted first), SelectResultFlag 1
  // when it holds receipts; the dialog closed.
  void SaveSelection();

  void OkBtnClick(ui::Component* sender);
  void LBox1Click(ui::Component* sender);
  void LBox1DrawItem(ui::Component* sender, int index, const ui::TRect& rect, ui::TOwnerDrawState state);
  void FormResize();

  // The УНП of each chosen receipt, in LBox2's order.
  std::vector<std::string> ChosenUnps() const;

 private:
  // A chosen receipt: its list record, УНП and client code.
  struct Chosen {
    int32_t row = 0;
    std::string unp, client;
  };
  std::string RowUnp(int32_t row) const;
  std::string RowClient(int32_t row) const;
  // The record's text, or empty for a record the list does not have.
  std::string RecordText(int32_t row);
  // A selection that the user moved onto a row that is no receipt's goes on
  // to the next receipt in the direction it moved, else back to the nearest
  // one; nothing stays selected in a list without receipts.
  void KeepSelectionOnReceipt();
  // The refusal of a receipt whose client differs from the chosen ones ("" when
  // it may join them).
  std::string ClientRefusal(int32_t row) const;

  bool first_layout_ = true;
  // The last item the selection stood on (-1 none), for the direction of a move.
  int last_item_ = -1;
  // The records of the list's head above its column titles (the title and the
  // period with both its dates), drawn with their columns in the table's
  // order; 0 when the list has none.
  int32_t last_head_row_ = 0;
  // By record; filled as the rows are looked at.
  mutable std::vector<std::optional<std::string>> row_unp_, row_client_;
  std::unordered_set<std::string> invoiced_unps_;
  std::vector<Chosen> chosen_;           // parallel to LBox2's items
};

// 1 when the dialog wrote SELECTRESULT.TXT.
extern int32_t SelectResultFlag;
// The dialog's LBox1, for the caller to fill; the dialog itself.
extern ui::ListBox* SelectListBox;
extern TSSDlgForm* SelectSellDlg;

// Creates the dialog (SelectSellDlg), lays it out and sets SelectResultFlag 0.
void CreateSelectSellDlg();
// Shows it modally.
int ShowSelectSellDlg();
// Frees it.
void FreeSelectSellDlg();

}  // namespace orvel::admin
