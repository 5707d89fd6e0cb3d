/*
 * Turns device or emulator replies into receipt figures in whole stotinki and compares them with
 * predicted figures to tell whether a receipt step took effect. The view_ functions do the
 * predicting, applying an operation's effect to a figures object the caller supplies. When an
 * outcome is in doubt, settling reads the current figures, judges them against the view before the
 * step and the view had it been taken, then overwrites both shared views. The prediction must
 * therefore be in ReceiptViewIfTaken before settling starts.
 */
#include "device/receipt_view.h"

#include <algorithm>
#include <cmath>

#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/emulator.h"
#include "device/families.h"
#include "device/operations.h"

namespace orvel::device {

ReceiptFigures ReceiptView;
ReceiptFigures ReceiptViewIfTaken;

namespace {

// Rounds instead of truncating, because 0.29 * 100 is slightly below 29 in binary floating point.
// NaN and infinity become 0, so callers that must reject them test before converting.
int64_t stotinki(double x) { return std::isfinite(x) ? std::llround(x * 100) : 0; }

// An empty field fails, so a missing number is not mistaken for a real 0.
bool field_integer(const std::string& text, int n, char sep, int64_t& out) {
  const std::string f = reply_field(text, n, sep);
  bool ok = false;
  out = read_integer(f, ok);
  return ok && !f.empty();
}

bool field_decimal(const std::string& text, int n, char sep, double& out) {
  const std::string f = reply_field(text, n, sep);
  int code = 0;
  out = 0;
  data::StrToFloatTrim(f, out, code);
  return code == 0 && !f.empty() && std::isfinite(out);
}

}  // namespace

bool parse_device_receipt(const Family& family, const std::string& transaction, DeviceReceipt& out) {
  // Figures are stored only after every needed field has parsed, so a false return leaves out at
  // its defaults.
  out = {};
  ReceiptFigures& f = out.Figures;
  if (family.tremol) {
    static constexpr int kGroupFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
    double total = 0;
    for (int field : kGroupFields) {
      double sum = 0;
      if (!field_decimal(transaction, field, ';', sum)) return false;
      // Groups are added as decimals and rounded once at the end, not group by group.
      total += sum;
    }
    int64_t document = 0;
    if (!field_integer(transaction, 20, ';', document)) return false;
    f.Total = stotinki(total);
    out.LastDocument = static_cast<int32_t>(document);
    return true;
  }
  int64_t total = 0, paid = 0;
  // DAISY gives the total as a decimal, the others in stotinki.
  if (family.id == FamilyId::kDaisy) {
    double decimal = 0;
    // A DAISY field of 12.34 becomes 1234, the unit the other families' integer field already has.
    if (!field_decimal(transaction, 3, ',', decimal)) return false;
    total = stotinki(decimal);
  } else if (!field_integer(transaction, 3, ',', total)) {
    return false;
  }
  if (!field_integer(transaction, 4, ',', paid)) return false;
  f.Total = total;
  f.Paid = paid;
  out.PaidKnown = true;
  return true;
}

bool read_device_receipt(DeviceReceipt& out, bool with_paid) {
  out = {};
  if (data::EmulatorMode == 1) {
    if (!EmulatorState) return false;
    const FP_EmulatorType& e = *EmulatorState;
    // Sales and adjustments are summed before rounding, so the total is rounded once.
    out.Figures = {e.ReceiptOpen, stotinki(e.SalesSum + e.AdjustmentSum), stotinki(e.PaidSum)};
    out.PaidKnown = true;
    out.LastDocument = DocNumber;
    return true;
  }
  if (data::EmulatorMode != 0) return false;
  const Family* family = current_family();
  if (!family) return false;
  // The failed step's status stays for the caller's generalerror.
  CommandStatusGuard keep;
  std::string reply;
  getfiscaltransaction(reply);
  if (device_error() || !parse_device_receipt(*family, reply, out)) return false;
  if (family->tremol) {
    // TREMOL's replies carry no status: the device is asked for it.
    FPGetOpenDocumentKind();
    if (device_error()) return false;
    out.Figures.Open = TremolFlags[kTremolFiscalOpen] != 0;
    // The subtotal prints on the receipt, so it is requested only when the caller needs the paid
    // amount and a receipt is open.
    if (with_paid && out.Figures.Open) {
      char status = '\0';
      // Starts negative so that a call which leaves it unset is rejected below, not read as
      // nothing due.
      double due = -1;
      maketotal("", "", "P", 0, status, due);
      if (device_error() || !std::isfinite(due) || due < 0) return false;
      // With a total of 1250 and 2.50 due, 1000 has been paid. An amount due above the total gives
      // 0, not a negative payment.
      out.Figures.Paid = std::max<int64_t>(out.Figures.Total - stotinki(due), 0);
      out.PaidKnown = true;
      out.PaidFromDue = true;
    }
  } else {
    // The status bytes of the transaction's own reply.
    out.Figures.Open = DatecsFlags[kDatecsFiscalOpen] != 0;
    // Asked only after the open flag has been copied, since this command's reply brings status
    // bytes of its own.
    out.LastDocument = getlastdocno();
    if (device_error()) return false;
  }
  // Keeps the rule that a closed receipt is all zero, whatever amounts the reply held.
  if (!out.Figures.Open) {
    out.Figures.Total = 0;
    out.Figures.Paid = 0;
  }
  return true;
}

StepOutcome judge_receipt_step(ReceiptStep step, const ReceiptFigures& before, const ReceiptFigures& taken,
                               const DeviceReceipt& device) {
  const ReceiptFigures& d = device.Figures;
  // An unknown paid amount counts as unchanged, so it does not block a verdict based on the total.
  const bool paid_kept = !device.PaidKnown || d.Paid == before.Paid;
  const bool total_kept = d.Open && d.Total == before.Total;
  // A payment settles at most what the receipt asks.
  auto settled = [&](int64_t paid) { return std::min(paid, d.Total); };
  switch (step) {
    case ReceiptStep::kOpen:
      if (!d.Open) return StepOutcome::kNotTaken;
      if (d.Total == 0 && (!device.PaidKnown || d.Paid == 0)) return StepOutcome::kTaken;
      break;
    case ReceiptStep::kSale:
      if (!d.Open || !paid_kept || taken.Total == before.Total) break;
      // If a line should raise 1000 to 1250, a reading of 1250 means taken, 1000 not taken, and
      // 1100 falls through to unknown.
      if (d.Total == taken.Total) return StepOutcome::kTaken;
      if (d.Total == before.Total) return StepOutcome::kNotTaken;
      break;
    case ReceiptStep::kSubtotal:
      if (total_kept && paid_kept) return StepOutcome::kTaken;
      break;
    case ReceiptStep::kPayment:
      // If the receipt was already fully paid, both outcomes settle to the same amount and cannot
      // be told apart.
      if (!total_kept || !device.PaidKnown || settled(taken.Paid) == settled(before.Paid)) break;
      // For a total of 1000, a predicted payment of 1500 matches a device reading of 1000, because
      // both are capped at 1000.
      if (settled(d.Paid) == settled(taken.Paid)) return StepOutcome::kTaken;
      if (settled(d.Paid) == settled(before.Paid)) return StepOutcome::kNotTaken;
      break;
    case ReceiptStep::kClose:
      if (!d.Open) return StepOutcome::kTaken;
      if (total_kept) return StepOutcome::kNotTaken;
      break;
  }
  return StepOutcome::kUnknown;
}

StepOutcome settle_receipt_step(ReceiptStep step, const ReceiptFigures& before) {
  // Copied ahead of the query so the judgement uses the prediction for the step in doubt, even if
  // the query's own commands touch the global.
  const ReceiptFigures taken = ReceiptViewIfTaken;
  DeviceReceipt device;
  if (!read_device_receipt(device, step == ReceiptStep::kPayment)) return StepOutcome::kUnknown;
  const StepOutcome outcome = judge_receipt_step(step, before, taken, device);
  ReceiptFigures now = device.Figures;
  // A paid amount derived from the due stops at the total, so 1500 paid on 1000 would read as
  // 1000; the predicted figure keeps the excess. An unknown outcome falls back to the earlier
  // amount.
  if (!device.PaidKnown || device.PaidFromDue) now.Paid = outcome == StepOutcome::kTaken ? taken.Paid : before.Paid;
  ReceiptView = now.Open ? now : ReceiptFigures{};
  ReceiptViewIfTaken = ReceiptView;
  // Zero means no number was obtained, so the existing one stays.
  if (device.LastDocument > 0) DocNumber = device.LastDocument;
  const Family* family = current_family();
  // The read puts the earlier flags back when it ends, so the open state it found has to be stored
  // again here.
  if (data::EmulatorMode == 0 && family && family->tremol) TremolFlags[kTremolFiscalOpen] = now.Open ? 1 : 0;
  return outcome;
}

void view_receipt_opened(ReceiptFigures& view) { view = {true, 0, 0}; }

void view_sale_line(ReceiptFigures& view, double price, double quantity, const std::string& discount,
                    bool unsigned_price) {
  // The device books the price it is sent: two decimals.
  const double sent = data::RoundFloat(2, std::fabs(price));
  // A price of -1.50 with quantity 2 lowers the total by 300, but raises it by 300 when the price
  // is sent unsigned.
  const double shown = unsigned_price || price >= 0 ? sent : -sent;
  const int64_t base = stotinki(shown * quantity);
  std::string text;
  double value = 0, unused = 0;
  data::DiscountCommandText(discount, CurrentFamily().texts, text, value, unused);
  int64_t adjustment = 0;
  // The first character selects the kind of discount and the rest is its signed value; shorter
  // text means no adjustment.
  if (text.size() > 1) {
    const double signed_value = read_decimal(text.substr(1));
    // On a base of 1000, a value of -10 takes off 100 as a percentage, or 1000 as an amount.
    adjustment = text[0] == ',' ? std::llround(static_cast<double>(base) * signed_value / 100) : stotinki(signed_value);
  }
  view.Total += base + adjustment;
}

void view_total(ReceiptFigures& view, double amount, bool pays_rest) {
  // Taking the larger value keeps an earlier overpayment: 1500 paid on a total of 1000 stays 1500.
  if (amount == 0 || pays_rest)
    view.Paid = std::max(view.Paid, view.Total);
  else
    view.Paid += stotinki(amount);
}

// Not capped at the total; the judgement applies that cap when it compares payments.
void view_payment(ReceiptFigures& view, double amount) { view.Paid += stotinki(amount); }

void view_receipt_closed(ReceiptFigures& view) { view = {}; }

void view_from_emulator() {
  DeviceReceipt emulated;
  // A failed read leaves both views as they were.
  if (!read_device_receipt(emulated)) return;
  ReceiptView = emulated.Figures.Open ? emulated.Figures : ReceiptFigures{};
  ReceiptViewIfTaken = ReceiptView;
}

}  // namespace orvel::device
