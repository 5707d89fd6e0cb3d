// The register extraction engine: the report period's month files of the
// registers are read as one table per register, the rows of the period's days,
// the device, the operator and the payment kind are copied into the register
// copies in REPORTS, and the registers are followed into one another through
// the sale's УНП, so that a report on card payments also carries the receipts
// and the sold items of those payments. While it copies, the engine sums each
// copy's amount column, feeds the payment summary and checks that the
// registers agree (a disagreement is the fatal error 25).
//
// A linked row is found through an index that grows while the rows are read
// (the first record of each key), which gives the row a scan from the first
// record finds, so every extract is linear in the rows it reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "admin/register_rows.h"
#include "data/registers.h"
#include "data/table_file.h"

namespace orvel::admin {

// ---- Columns of the registers the engine reads ----

// The УНП column, the date column and the amount column of a register kind
// (0: none): 1 (2, 4, 11), 2 (2, 3, 5), 3 (2, 0, 10), 4 and 5 (2, 13, 10),
// 101 (2, 7, 4), 200 (1, 1, 0), 601 (1, 2, 5); 0 for every other kind.
int32_t RegisterKeyColumn(data::RegisterKind kind);
int32_t RegisterDateColumn(data::RegisterKind kind);
int32_t RegisterSumColumn(data::RegisterKind kind);

// ---- Criteria ----

// One criterion of a column: mode 0 none; 1 equal without regard to case (a
// text that begins with "!": the rest must not occur in the cell); 3 the
// cell's date lies in the range of two date keys (ReportDateKey) separated by a
// blank, both ends included; 6 mask: every character of the text is "@" or the
// cell's character at that place (a cell shorter than the text passes); 7 as
// 6 when the text, trimmed, is not empty. Cells are read without their
// trailing blanks.
struct FilterCriterion {
  int32_t Mode = 0;
  std::string Text;
};

struct RegisterFilter {
  data::RegisterKind Kind = 0;
  std::array<FilterCriterion, data::kMaxColumns + 1> Criteria{};  // 1 .. 180
};

void InitRegisterFilter(RegisterFilter& filter);
// Empties the filter, then sets the one criterion of column: mode and text1, or
// text1 + " " + text2 when text2 is not empty; for mode 3 the text is the date
// keys of ReportDate1 and ReportDate2.
void SetFilterCriterion(RegisterFilter& filter, int32_t column, int32_t mode, const std::string& text1,
                        const std::string& text2);
// Adds a criterion without clearing the others (an empty text adds nothing),
// by what and the filter's kind: 4 (operator) on the УНП of 1 .. 5 (mode 6),
// the унп of 601 (mode 6), the operator of 101 and 200 (mode 1); 5 (payment)
// on the payment letter of 2 and 601 (mode 1); 7 (device) on the device of
// 101 (mode 7). Any other pair adds nothing.
void AddFilterCriterion(RegisterFilter& filter, int32_t what, const std::string& text);
// The mask of the device and operator filters in the УНП form: the serial cut
// and filled on the left with "@" to 8, "-", the operator filled to 4, "-",
// seven "@".
std::string UnpFilterMask();
// The filter of one register: the period's days on column (mode 3), the device
// and the operator, the payment letter (ReportPaymentFilter, "." counting as
// empty) and, for 101, the device serial on its column 1.
void BuildRegisterFilter(RegisterFilter& filter, data::RegisterKind kind, int32_t column, int32_t mode,
                         const std::string& text1, const std::string& text2);
// A plain record under the layout against every criterion of the columns
// 1 .. the layout's column count.
bool RecordMatchesFilter(const RegisterFilter& filter, const data::FMTObj& layout, std::string_view record);

// ---- Period files ----

// The files of a register the report period's month walk reads, in order:
// from month1/year1 to month2/year2 (at most 721 months), those that exist.
std::vector<std::string> PeriodRegisterFiles(data::RegisterKind kind);
// The current period's file of the register (by the local clock); made with
// its titles and "=" row when it does not exist.
void EnsureRegisterFile(data::RegisterKind kind, std::string& name);
void CreateRegisterFile(data::RegisterKind kind);

// ---- The payment summary ----

// REPORTS\PAYMENT_REPORT.TLK while a report fills it: its rows are held and
// written back once the extract is done.
class PaymentSummary {
 public:
  // Loads the rows of the existing summary; false when there is none.
  bool Open(const std::string& name);
  bool IsOpen() const { return open_; }
  // A payment row of that letter and amount (kind 2) or a service sum (kind
  // 101): the letter's row (upper-case compare from record 3 on, made at the
  // end when missing) gets the amount and one more in its count; PaymentTotal
  // and ServiceSumTotal follow.
  void Add(data::RegisterKind kind, const std::string& letter, double amount);
  // Writes the rows back and closes.
  void Close();

 private:
  int32_t RowOf(const std::string& letter);
  // Puts a row's held sum and count into its record.
  void PutTally(std::size_t r);
  bool open_ = false;
  std::string name_;
  data::FMTObj layout_;
  std::vector<std::string> rows_;  // records 0 .. last
  // A payment row's sum and count, kept as numbers while payments are added
  // and put into its record at the close: the sum as the cell would read
  // once its text is written, so each addition rounds as through the text.
  struct Tally {
    bool held = false;
    bool unwritten = false;  // the record does not hold them yet
    double sum = 0;
    int32_t count = 0;
  };
  std::vector<Tally> tallies_;  // by record, as far as rows have one
  int64_t counts_held_ = 1;      // the count cell holds 0 .. counts_held_ - 1 whole
  std::string last_key_;  // the key of the last row added to, and its row
  int32_t last_row_ = 0;
  int32_t first_changed_ = 0;
  FirstRowIndex rows_by_letter_;  // the letters upper-cased
};

// Creates the payment summary: widths "5,25,15,5,15,5", its titles and "=" row.
void CreatePaymentReport();

// ---- Extracts ----

// The registers of one extract: the period's rows of each register read and
// the REPORTS copies filled, with what the reports later look up in the copies.
struct ExtractSet {
  std::map<data::RegisterKind, std::unique_ptr<PeriodRows>> sources;
  std::map<data::RegisterKind, std::unique_ptr<CopyTable>> targets;
  PaymentSummary summary;
  // The payments copy, records 0 .. last, read once the receipts report
  // asks for the payment letters: the УНП cell and the letter cell.
  std::vector<std::string> payment_unps;
  std::vector<std::string> payment_letters;
  FirstRowIndex first_payment_row;  // УНП upper-cased
  // The invoices copy, records 0 .. last, and the first record of each sale
  // number (column 3 trimmed and upper-cased).
  std::vector<std::string> invoice_rows;
  FirstRowIndex first_invoice_row;
  // Set once the invoices copy holds all its rows (before any receipts row is
  // copied): receipts rows are then joined with their invoice as they are
  // copied, and JoinInvoicesIntoReceipts has nothing left to do.
  bool join_receipts = false;

  PeriodRows* Source(data::RegisterKind kind);
  CopyTable* Target(data::RegisterKind kind);
};

// Reads the period's files of the register kind into set.sources.
void CollectRegisterMonths(ExtractSet& set, data::RegisterKind kind);
// Creates the REPORTS copy of the register with its titles and "=" row and no
// data rows (scrambled when DefaultScrambled is on), and opens it in
// set.targets. Unless written, no file is made and the copy only counts and
// sums its rows (for a copy that the report deletes unread).
void CopyRegisterHeader(ExtractSet& set, data::RegisterKind kind, bool written = true);

// The extracts (see the top of this header); each writes into set.targets.
void ExtractAllRegisters(ExtractSet& set);
void ExtractByPaymentKind(ExtractSet& set);
void BuildSingleRegisterExtract(ExtractSet& set, data::RegisterKind kind);

// Joins the invoices copy into the receipts copy: every data record (3 ..
// last) of the receipts whose sale number has an invoice row (the first, from record 1
// on, whose sale number is the same, trimmed and upper-cased) takes its
// number, date, client code and client (receipt documents' numbers "Р."
// emptied unless KeepReceiptInvoiceNumbers).
void JoinInvoicesIntoReceipts(ExtractSet& set);

// Closes every copy of the set (rows written) and the summary.
void CloseExtractSet(ExtractSet& set);

// The closures (300) or external orders (301) of the period into their REPORTS
// copy, from the yearly file of every year the period touches; the current
// year's file is made first when missing. The closures copy holds only the
// matching rows, from record 1 on; the external-orders copy its titles, the
// "=" row and the matching rows.
void YearlyRegisterExtract(data::RegisterKind kind);

// The run of rows around first that carry the key of row first (brought into
// 3 .. lastRow): first := its first row, at most range rows back; last := its
// last row, at most range rows after the new first. key_at(r) is the key cell
// of row r. Register rows of one document are consecutive, so a run is one
// document's rows.
template <typename KeyAt>
int32_t KeyRunEdge(int32_t lastRow, int32_t from, int32_t range, int direction, KeyAt key_at) {
  const int32_t start = std::min(std::max(from, 3), lastRow);
  const int32_t lo = std::max(start - range, 3);
  const int32_t hi = std::min(start + range, lastRow);
  // The start's key is copied, as key_at may return a view that the next call
  // replaces; a cell fits the buffer.
  char buffer[256];
  std::string longer;
  std::string_view key;
  {
    const auto cell = key_at(start);
    const std::string_view text(cell);
    if (text.size() <= sizeof buffer) {
      std::copy(text.begin(), text.end(), buffer);
      key = std::string_view(buffer, text.size());
    } else {
      longer.assign(text);
      key = longer;
    }
  }
  for (int32_t r = start;;) {
    if (key_at(r) != key) return r - direction;
    if (direction > 0 ? r < hi : r > lo)
      r += direction;
    else
      return r;
  }
}
template <typename KeyAt>
void FindKeyRun(int32_t lastRow, int32_t range, KeyAt key_at, int32_t& last, int32_t& first) {
  first = KeyRunEdge(lastRow, first, range, -1, key_at);
  last = KeyRunEdge(lastRow, first, range, +1, key_at);
}

}  // namespace orvel::admin
