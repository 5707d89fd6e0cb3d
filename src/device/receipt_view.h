// The program's view of the open fiscal receipt, and the settling query that
// brings it back in line with the device after a receipt step whose outcome is
// unknown (a damaged reply to a command the device may have run,
// ReplyOutcomeUnknown in device/device_flags.h).
//
// The receipt operations of the operation set (device/operations.h) keep the
// view: openfiscalcheck and openstornocheck open it, sell adds a line,
// maketotal (the DATECS-style families) and makepayment (TREMOL) add what was
// paid, closefiscalcheck and cancelfiscalcheck close it. Each moves the view
// on only when it succeeded: in EmulatorMode 1 the view is the emulator's own
// figures after every one of them; in EmulatorMode 0 a request went out and
// no device error came back. A failed operation leaves the view as it was.
//
// After an unknown outcome the caller asks settle_receipt_step with the view
// as it was before the step: the device's own figures tell whether the step
// was taken, and they become the view. generalerror stays true; the caller
// goes on as if the step had been answered when it was taken, sends it again
// (a new frame) when it was not, and ends with the error when the device's
// state cannot be read.
//
// Amounts are in stotinki.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::device {

struct Family;

struct ReceiptFigures {
  bool Open = false;
  int32_t Sales = 0;  // sale lines
  int64_t Total = 0;  // the sale lines with their discounts
  int64_t Paid = 0;

  bool operator==(const ReceiptFigures&) const = default;
};

// The program's view of the current fiscal receipt (closed: all zero).
extern ReceiptFigures ReceiptView;

// What the device reports of its current receipt.
struct DeviceReceipt {
  ReceiptFigures Figures;
  int32_t LastDocument = 0;  // the last document number
};

// The current-receipt reply of getfiscaltransaction for family into out
// (LastDocument only for TREMOL, whose reply carries it; 0 otherwise). False
// when the reply does not have the layout:
//   TREMOL (";"): 1 open "1"/"0", 2 sale lines, 3..5 and 15..19 the sums of
//     the tax groups А..З (decimal; their sum is the total), 6 the amount paid
//     (decimal), 20 the last document number.
//   DATECS-style (","): 1 open "1"/"0", 2 sale lines, 3 the total, 4 the
//     amount paid, both in stotinki; DAISY gives the total as a decimal.
bool parse_device_receipt(const Family& family, const std::string& transaction, DeviceReceipt& out);

// Reads the device's current receipt. EmulatorMode 0: getfiscaltransaction,
// and for the DATECS-style families getlastdocno; the status bytes, flags and
// ReplyOutcomeUnknown the last command left are kept. EmulatorMode 1: the
// emulator's own figures and DocNumber. False when it cannot be read (another
// mode, no emulator state, PrinterFamily none of the five, no answer, a device
// error, a reply without the layout).
bool read_device_receipt(DeviceReceipt& out);

// The receipt steps and the operations behind them.
enum class ReceiptStep {
  kOpen,      // openfiscalcheck, openstornocheck
  kSale,      // sell
  kSubtotal,  // maketotal of TREMOL (it prints the subtotal, pays nothing)
  kPayment,   // maketotal of the DATECS-style families, makepayment of TREMOL
  kClose,     // closefiscalcheck
};

enum class StepOutcome { kTaken, kNotTaken, kUnknown };

// Whether step was taken, from the view before it and the device's figures:
//   kOpen      closed: not taken; open with no line and nothing paid: taken.
//   kSale      open and paid as before: one line more taken, as many as
//              before not taken.
//   kSubtotal  open with the lines and payments as before: taken (a subtotal
//              changes nothing the device reports, so it is never sent again).
//   kPayment   open with the lines as before: more paid taken, as much as
//              before not taken.
//   kClose     closed: taken; open with the lines as before: not taken.
// Anything else does not fit the view: kUnknown.
StepOutcome judge_receipt_step(ReceiptStep step, const ReceiptFigures& before, const ReceiptFigures& device);

// The settling query: read_device_receipt, then judge_receipt_step. When the
// device's state was read, ReceiptView := its figures (all zero when it has no
// receipt open), DocNumber := its last document number (when above 0) and, for
// TREMOL, TremolFlags[22] := its open flag. Unreadable: kUnknown, nothing
// changes.
StepOutcome settle_receipt_step(ReceiptStep step, const ReceiptFigures& before);

// ---- Kept by the receipt operations (operations.cpp) ----

// The view after a receipt operation of EmulatorMode 0 that succeeded.
void view_receipt_opened();
// unsigned_price: the device is sent the price without its sign (TREMOL).
void view_sale_line(double price, double quantity, const std::string& discount, bool unsigned_price);
// amount 0, or pays_rest (a storno total), pays what is still due.
void view_total(double amount, bool pays_rest);
void view_payment(double amount);
void view_receipt_closed();
// EmulatorMode 1: the view := the emulator's figures.
void view_from_emulator();

}  // namespace orvel::device
