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

namespace {

int64_t stotinki(double x) { return std::isfinite(x) ? std::llround(x * 100) : 0; }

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

bool field_flag(const std::string& text, int n, char sep, bool& out) {
  const std::string f = reply_field(text, n, sep);
  out = f == "1";
  return f == "1" || f == "0";
}

}  // namespace

bool parse_device_receipt(const Family& family, const std::string& transaction, DeviceReceipt& out) {
  out = {};
  ReceiptFigures& f = out.Figures;
  int64_t sales = 0;
  if (family.tremol) {
    static constexpr int kGroupFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
    double total = 0;
    for (int field : kGroupFields) {
      double sum = 0;
      if (!field_decimal(transaction, field, ';', sum)) return false;
      total += sum;
    }
    double paid = 0;
    int64_t document = 0;
    if (!field_flag(transaction, 1, ';', f.Open) || !field_integer(transaction, 2, ';', sales) ||
        !field_decimal(transaction, 6, ';', paid) || !field_integer(transaction, 20, ';', document))
      return false;
    f.Sales = static_cast<int32_t>(sales);
    f.Total = stotinki(total);
    f.Paid = stotinki(paid);
    out.LastDocument = static_cast<int32_t>(document);
    return true;
  }
  int64_t total = 0, paid = 0;
  // DAISY gives the total as a decimal, the others in stotinki.
  if (family.id == FamilyId::kDaisy) {
    double decimal = 0;
    if (!field_decimal(transaction, 3, ',', decimal)) return false;
    total = stotinki(decimal);
  } else if (!field_integer(transaction, 3, ',', total)) {
    return false;
  }
  if (!field_flag(transaction, 1, ',', f.Open) || !field_integer(transaction, 2, ',', sales) ||
      !field_integer(transaction, 4, ',', paid))
    return false;
  f.Sales = static_cast<int32_t>(sales);
  f.Total = total;
  f.Paid = paid;
  return true;
}

bool read_device_receipt(DeviceReceipt& out) {
  out = {};
  if (data::EmulatorMode == 1) {
    if (!EmulatorState) return false;
    const FP_EmulatorType& e = *EmulatorState;
    out.Figures = {e.ReceiptOpen, e.ItemCount, stotinki(e.SalesSum + e.AdjustmentSum), stotinki(e.PaidSum)};
    out.LastDocument = DocNumber;
    return true;
  }
  if (data::EmulatorMode != 0) return false;
  // The failed step's status stays for the caller's generalerror.
  CommandStatusGuard keep;
  std::string reply;
  getfiscaltransaction(reply);
  const Family* family = current_family();
  if (!family || device_error() || !parse_device_receipt(*family, reply, out)) return false;
  if (!family->tremol) {
    out.LastDocument = getlastdocno();
    if (device_error()) return false;
  }
  return true;
}

StepOutcome judge_receipt_step(ReceiptStep step, const ReceiptFigures& before, const ReceiptFigures& device) {
  const bool lines_kept = device.Open && device.Sales == before.Sales;
  switch (step) {
    case ReceiptStep::kOpen:
      if (!device.Open) return StepOutcome::kNotTaken;
      if (device.Sales == 0 && device.Paid == 0) return StepOutcome::kTaken;
      break;
    case ReceiptStep::kSale:
      if (!device.Open || device.Paid != before.Paid) break;
      if (device.Sales == before.Sales + 1) return StepOutcome::kTaken;
      if (device.Sales == before.Sales) return StepOutcome::kNotTaken;
      break;
    case ReceiptStep::kSubtotal:
      if (lines_kept && device.Paid == before.Paid) return StepOutcome::kTaken;
      break;
    case ReceiptStep::kPayment:
      if (!lines_kept) break;
      if (device.Paid > before.Paid) return StepOutcome::kTaken;
      if (device.Paid == before.Paid) return StepOutcome::kNotTaken;
      break;
    case ReceiptStep::kClose:
      if (!device.Open) return StepOutcome::kTaken;
      if (lines_kept) return StepOutcome::kNotTaken;
      break;
  }
  return StepOutcome::kUnknown;
}

StepOutcome settle_receipt_step(ReceiptStep step, const ReceiptFigures& before) {
  DeviceReceipt device;
  if (!read_device_receipt(device)) return StepOutcome::kUnknown;
  const StepOutcome outcome = judge_receipt_step(step, before, device.Figures);
  ReceiptView = device.Figures.Open ? device.Figures : ReceiptFigures{};
  if (device.LastDocument > 0) DocNumber = device.LastDocument;
  const Family* family = current_family();
  if (data::EmulatorMode == 0 && family && family->tremol) TremolFlags[kTremolFiscalOpen] = device.Figures.Open ? 1 : 0;
  return outcome;
}

void view_receipt_opened() { ReceiptView = {true, 0, 0, 0}; }

void view_sale_line(double price, double quantity, const std::string& discount, bool unsigned_price) {
  const double shown = unsigned_price ? std::fabs(price) : price;
  const int64_t base = stotinki(shown * quantity);
  std::string text;
  double value = 0, unused = 0;
  data::DiscountCommandText(discount, text, value, unused);
  int64_t adjustment = 0;
  if (text.size() > 1) {
    const double signed_value = read_decimal(text.substr(1));
    adjustment = text[0] == ',' ? std::llround(static_cast<double>(base) * signed_value / 100) : stotinki(signed_value);
  }
  ++ReceiptView.Sales;
  ReceiptView.Total += base + adjustment;
}

void view_total(double amount, bool pays_rest) {
  if (amount == 0 || pays_rest)
    ReceiptView.Paid = std::max(ReceiptView.Paid, ReceiptView.Total);
  else
    ReceiptView.Paid += stotinki(amount);
}

void view_payment(double amount) { ReceiptView.Paid += stotinki(amount); }

void view_receipt_closed() { ReceiptView = {}; }

void view_from_emulator() {
  DeviceReceipt emulated;
  if (!read_device_receipt(emulated)) return;
  ReceiptView = emulated.Figures.Open ? emulated.Figures : ReceiptFigures{};
}

}  // namespace orvel::device
