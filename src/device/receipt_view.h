// The program's view of the open fiscal receipt, and the settling query
// that brings it back in line with the device after a receipt step whose
// outcome is unknown (a damaged reply to a command the device may have run,
// ReplyOutcomeUnknown in device/device_flags.h).
//
// The receipt operations of the operation set (device/operations.h) keep the
// view: openfiscalcheck and openstornocheck open it, sell adds a line's
// amount, maketotal (the DATECS-style families) and makepayment (TREMOL) add
// what was paid, closefiscalcheck and cancelfiscalcheck close it. Each moves
// the view on only when it succeeded: in EmulatorMode 1 the view is the
// emulator's own figures after every one of them; in EmulatorMode 0 a request
// went out and no device error came back. A failed operation leaves the view
// as it was, and leaves in ReceiptViewIfTaken what the view would be had the
// device run it.
//
// After an unknown outcome the caller asks settle_receipt_step with the view
// as it was before the step: the device's own figures tell whether the step
// was taken, and they become the view. generalerror stays true; the caller
// goes on as if the step had been answered when it was taken, sends it again
// (a new frame) when it was not, and ends with the error when the device's
// state cannot be read or does not fit either outcome.
//
// Only what the devices' commands define is read back: whether a fiscal
// receipt is open (the status bytes), the receipt's total (TREMOL: the sums of
// its tax groups; the DATECS-style families: the amount of the current
// transaction), the amount paid (the DATECS-style transaction; TREMOL: the
// total less the amount its subtotal still asks) and the last document
// number. No count of sale lines is read: a device's count is not what the
// view's would be, and a line judged by it could be printed twice.
//
// Amounts are in stotinki.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::device {

struct Family;

struct ReceiptFigures {
  bool Open = false;
  int64_t Total = 0;  // the sale lines with their discounts
  int64_t Paid = 0;

  bool operator==(const ReceiptFigures&) const = default;
};

// The program's view of the current fiscal receipt (closed: all zero).
extern ReceiptFigures ReceiptView;
// What the view would be had the device run the last receipt operation (the
// view itself when it did).
extern ReceiptFigures ReceiptViewIfTaken;

// What the device reports of its current receipt.
struct DeviceReceipt {
  ReceiptFigures Figures;
  bool PaidKnown = false;    // Figures.Paid was read
  bool PaidFromDue = false;  // read as the total less what is still due (TREMOL's
                             // subtotal): a payment above the total is not seen
  int32_t LastDocument = 0;  // the last document number
};

// The current-receipt reply of getfiscaltransaction for family into out: the
// total, and the amount paid and the last document number where the reply
// carries them. Open is not in the reply (the status bytes tell it). False
// when the reply does not have the layout:
//   TREMOL (";"): 3..5 and 15..19 the sums of the tax groups А..З (decimal;
//     their sum is the total), 20 the last document number. The other fields
//     are not read.
//   DATECS-style (","): 3 the total, 4 the amount paid, both in stotinki;
//     DAISY gives the total as a decimal. LastDocument stays 0.
bool parse_device_receipt(const Family& family, const std::string& transaction, DeviceReceipt& out);

// Reads the device's current receipt. EmulatorMode 0: getfiscaltransaction
// and the status (TREMOL: getstatus; the DATECS-style families: the status
// bytes of the transaction's reply) for Open, and for the DATECS-style
// families getlastdocno; with with_paid, a TREMOL device with a receipt open
// is also asked its subtotal (maketotal, which prints a subtotal line and
// changes nothing else) for the amount paid. The status bytes, flags and
// ReplyOutcomeUnknown the last command left are kept. EmulatorMode 1: the
// emulator's own figures and DocNumber. False when it cannot be read (another
// mode, no emulator state, PrinterFamily none of the five, no answer, a device
// error, a reply without the layout).
bool read_device_receipt(DeviceReceipt& out, bool with_paid = false);

// The receipt steps and the operations behind them.
enum class ReceiptStep {
  kOpen,      // openfiscalcheck, openstornocheck
  kSale,      // sell
  kSubtotal,  // maketotal of TREMOL (it prints the subtotal, pays nothing)
  kPayment,   // maketotal of the DATECS-style families, makepayment of TREMOL
  kClose,     // closefiscalcheck
};

enum class StepOutcome { kTaken, kNotTaken, kUnknown };

// Whether step was taken, from the view before it, the view had it been
// taken, and what the device reports:
//   kOpen      closed: not taken; open with a total of 0 (and nothing paid,
//              when that is known): taken.
//   kSale      open (and paid as before, when known): the total risen by the
//              line's amount taken, the total as before not taken. A line
//              whose amount is 0 cannot be told either way.
//   kSubtotal  open with the total (and payments, when known) as before:
//              taken (a subtotal changes nothing the device reports, so it is
//              never sent again).
//   kPayment   open with the total as before and the amount paid known: paid
//              as the step would pay taken, as before not taken (both counted
//              up to the total, which is what a payment can settle).
//   kClose     closed: taken; open with the total as before: not taken.
// Anything else does not fit the view: kUnknown.
StepOutcome judge_receipt_step(ReceiptStep step, const ReceiptFigures& before, const ReceiptFigures& taken,
                               const DeviceReceipt& device);

// The settling query: read_device_receipt (with the amount paid for
// kPayment), then judge_receipt_step with ReceiptViewIfTaken. When the
// device's state was read, ReceiptView := its figures (all zero when it has no
// receipt open; the amount paid, when the device did not give it as such, as
// the judgement found it), DocNumber := its last document number (when above 0)
// and, for TREMOL, TremolFlags[22] := its open flag. Unreadable: kUnknown,
// nothing changes.
StepOutcome settle_receipt_step(ReceiptStep step, const ReceiptFigures& before);

// ---- Kept by the receipt operations (operations.cpp) ----

// What a receipt operation of EmulatorMode 0 does to view when the device
// runs it.
void view_receipt_opened(ReceiptFigures& view);
// unsigned_price: the device is sent the price without its sign (TREMOL).
void view_sale_line(ReceiptFigures& view, double price, double quantity, const std::string& discount,
                    bool unsigned_price);
// amount 0, or pays_rest (a storno total), pays what is still due.
void view_total(ReceiptFigures& view, double amount, bool pays_rest);
void view_payment(ReceiptFigures& view, double amount);
void view_receipt_closed(ReceiptFigures& view);
// EmulatorMode 1: the view := the emulator's figures.
void view_from_emulator();

}  // namespace orvel::device
