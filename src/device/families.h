// The five protocol families: one row each of what sets a family apart beyond
// its routines and is read in more than one unit or above the device, the one
// place their names are written, and the registration of every family's device
// routines with the operation set. What only one unit reads about a model
// stands in that unit's own table of models (model_row).
//
// The family is known where its routines are registered: each routine set is
// built for one row (device/operations.h: DeviceRoutines), and the link is
// opened for the row of the session that opens it (device/link.h). Only the
// operation set and the entry points beside it (the status summaries, the
// status dialog and its repair, the receipt view) look the row up from
// PrinterFamily (current_family); the layers above ask CurrentFamily, which
// has a row for every name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/lookups.h"

namespace orvel::device {

// kOther is no family: the row CurrentFamily gives for a name none of the
// five holds.
enum class FamilyId : uint8_t { kTremol, kFp2000, kDp150, kDaisy, kEltrade, kOther };

// How the program sets up the device's operator at the start (the operator
// info reply, mainwindow/device_checks.h: ApplyDeviceOperatorInfo).
enum class OperatorSetup : uint8_t {
  kFromReply,  // the reply's fields are scanned for the operator's name
  kDaisy,      // SetupDeviceOperatorDaisy
  kEltrade,    // SetupDeviceOperatorEltrade
};

// A field's default is what a family gets unless its row says otherwise, and
// all of it is what a name none of the five gets.
struct Family {
  FamilyId id = FamilyId::kOther;
  const char* name = "";  // exactly as PrinterFamily holds it
  // TREMOL frames, answers and flags (TremolFlags); otherwise the DATECS-style
  // ones (DatecsFlags).
  bool tremol = false;
  // ComInitFP's reply time-out over a serial port; 0 keeps the setting.
  int32_t serial_timeout_ms = 6000;
  // The command that cancels the open fiscal receipt.
  uint8_t cancel_command = 0x3C;
  // A pause before every request frame is built.
  int32_t frame_pause_ms = 0;
  // A pause before every write to a serial port during an order-file run.
  int32_t order_run_write_pause_ms = 0;
  // DATECS FP-2000: the device keeps a last error text (0x20), which the
  // routines read after many commands into LastDeviceReply; for the others
  // that text is empty.
  bool keeps_last_error = false;
  // DAISY: status byte 3 and bits 5, 2 and 1 of byte 5 are not decoded, and
  // the status texts have DAISY's own lines.
  bool daisy_status = false;

  // ---- What the documents, the sale screen and the editor read (through
  // CurrentFamily) ----

  // The discount and date-time texts data/ builds for the device.
  data::DeviceTextForms texts{};
  // The clock may differ from the computer's by this many seconds.
  int32_t clock_tolerance_seconds = 50;
  // The clock is read as "dd-mm-yyyy hh:mm:ss" and compared with the
  // computer's date in that long form; the others answer "dd-mm-yy".
  bool clock_full_year = false;
  // Characters per text line the device prints; 0 keeps DeviceTextWidth's 25.
  int32_t text_width = 0;
  // On a serial line, its network settings are brought to the program's at
  // the start.
  bool syncs_network_settings = false;
  // How the operator is set up from the operator info reply.
  OperatorSetup operator_setup = OperatorSetup::kFromReply;
  // The separator of that reply's fields.
  char operator_reply_separator = ',';
  // That reply's third field is the operator's device password.
  bool operator_reply_gives_password = false;
  // The editor's operator record: the device numbers its operators 1..30
  // with 4-digit codes ("0003") and has a factory password of its own.
  bool operator_codes_to_30 = false;
  // The editor's operator record: a new operator starts from the factory
  // code 1 and password, of 8 digits.
  bool fills_factory_operator = false;
  // The operator's device password is stored as typed; the others store its
  // number as 4 digits.
  bool operator_password_as_typed = false;
  // The device is asked for its last short УНП; the others' stored УНП
  // stands for it.
  bool asks_last_unp = true;
  // No answer to that question: the device is not under computer control and
  // the run ends.
  bool unp_silence_ends_run = false;
  // The cash in the drawer is read with currentcach; the others answer
  // cachinput of 0 with it.
  bool reads_cash_with_currentcach = false;
  // A storno gives the reversed receipt's date-time as "dd-mm-yy hh:mm:ss"
  // made from its date and time; the others take data::PrinterDateTime's.
  bool storno_date_time_with_seconds = false;
  // A sale line's department is known when a department record read from the
  // device has its number; for the others when it is 1..FiscalMemoryRecordCount.
  bool departments_by_number = false;
  // Its total is a subtotal: the payments follow it (makepayment); the
  // others' total is the payment.
  bool pays_after_subtotal = false;
  // Its close pays in cash what is still due; the others are paid that rest
  // first.
  bool close_pays_rest = false;
  // Its fiscal-transaction answer gives the receipt's amount and paid sum
  // (fields 3 and 4, "," separated).
  bool transaction_reply_has_sums = true;
  // That answer's amount is in leva and a field 5 other than 0 is the rest;
  // the others' are both in stotinki.
  bool transaction_amount_in_leva = false;
  // An invoice takes its number after its lines, from the check value read
  // again, less one.
  bool invoice_number_read_after_lines = false;
  // An annulled invoice takes its number from the check value read again
  // before the cancel; otherwise the one read at the opening stands.
  bool rereads_invoice_number_on_cancel = true;
  // The sums read since the last closing are the operator's; the others
  // report all operators'.
  bool sums_per_operator = false;
};

inline constexpr std::array<Family, 5> kFamilies = {{
    {.id = FamilyId::kTremol,
     .name = "TREMOL",
     .tremol = true,
     .serial_timeout_ms = 0,
     .cancel_command = 0x39,
     .order_run_write_pause_ms = 20,
     .texts = {.amount_discount_in_total = true},
     .clock_tolerance_seconds = 250,
     .clock_full_year = true,
     .operator_reply_separator = ';',
     .operator_reply_gives_password = true,
     .operator_password_as_typed = true,
     .asks_last_unp = false,
     .reads_cash_with_currentcach = true,
     .storno_date_time_with_seconds = true,
     .departments_by_number = true,
     .pays_after_subtotal = true,
     .close_pays_rest = true,
     .transaction_reply_has_sums = false,
     .rereads_invoice_number_on_cancel = false,
     .sums_per_operator = true},
    {.id = FamilyId::kFp2000,
     .name = "DATECS FP-2000",
     .serial_timeout_ms = 3000,
     .keeps_last_error = true,
     .text_width = 36,
     .syncs_network_settings = true,
     .fills_factory_operator = true},
    {.id = FamilyId::kDp150, .name = "DATECS DP-150", .operator_codes_to_30 = true, .unp_silence_ends_run = true},
    {.id = FamilyId::kDaisy,
     .name = "DAISY",
     .cancel_command = 0x82,
     .frame_pause_ms = 10,
     .daisy_status = true,
     .texts = {.amount_discount_mark = '$', .short_date_time = true},
     .operator_setup = OperatorSetup::kDaisy,
     .asks_last_unp = false,
     .transaction_amount_in_leva = true,
     .invoice_number_read_after_lines = true},
    {.id = FamilyId::kEltrade, .name = "ELTRADE", .operator_setup = OperatorSetup::kEltrade},
}};

// The row for a name none of the five: every field its default.
inline constexpr Family kOtherFamily{};

// The row of family in a unit's own table of its models, whose rows name
// their family in `family` (the unit's first row when none does).
template <class Row, std::size_t N>
const Row& model_row(const Row (&table)[N], const Family& family) {
  for (const Row& row : table)
    if (row.family == family.id) return row;
  return table[0];
}

// The row of a family id; kOtherFamily for kOther.
const Family& family_row(FamilyId id);
// The row whose name is exactly name; nullptr for any other text.
const Family* find_family(std::string_view name);
// The row of PrinterFamily; nullptr when it names none of the five.
const Family* current_family();
// The row of PrinterFamily; kOtherFamily when it names none of the five. What
// the layers above read about the family, they read here.
const Family& CurrentFamily();
// The five names, in the table's order.
std::vector<std::string> family_names();

// Builds each family's routine set from the units that implement them (the
// session, the status, the receipt, the service and report, and the query and
// setting commands) and registers it under the family's name. Called once at
// start-up, before any device work.
void RegisterAllFamilies();

}  // namespace orvel::device
