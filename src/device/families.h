// The five protocol families: one row each of what sets a family apart beyond
// its routines and is read in more than one unit, the one place their names
// are written, and the registration of every family's device routines with the
// operation set. What only one unit reads about a model stands in that unit's
// own table of models (model_row).
//
// The family is known where its routines are registered: each routine set is
// built for one row (device/operations.h: DeviceRoutines), and the link is
// opened for the row of the session that opens it (device/link.h). Only the
// operation set and the entry points beside it (the status summaries, the
// status dialog and its repair, the receipt view) look the row up from
// PrinterFamily (current_family).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::device {

enum class FamilyId : uint8_t { kTremol, kFp2000, kDp150, kDaisy, kEltrade };

struct Family {
  FamilyId id;
  const char* name;  // exactly as PrinterFamily holds it
  // TREMOL frames, answers and flags (TremolFlags); otherwise the DATECS-style
  // ones (DatecsFlags).
  bool tremol;
  // ComInitFP's reply time-out over a serial port; 0 keeps the setting.
  int32_t serial_timeout_ms;
  // The command that cancels the open fiscal receipt.
  uint8_t cancel_command;
  // A pause before every request frame is built.
  int32_t frame_pause_ms;
  // A pause before every write to a serial port during an order-file run.
  int32_t order_run_write_pause_ms;
  // DATECS FP-2000: the device keeps a last error text (0x20), which the
  // routines read after many commands into LastDeviceReply; for the others
  // that text is empty.
  bool keeps_last_error;
  // DAISY: status byte 3 and bits 5, 2 and 1 of byte 5 are not decoded, and
  // the status texts have DAISY's own lines.
  bool daisy_status;
};

inline constexpr std::array<Family, 5> kFamilies = {{
    // id, name, tremol, serial time-out, cancel, frame pause, order-run pause, last error, DAISY status
    {FamilyId::kTremol, "TREMOL", true, 0, 0x39, 0, 20, false, false},
    {FamilyId::kFp2000, "DATECS FP-2000", false, 3000, 0x3C, 0, 0, true, false},
    {FamilyId::kDp150, "DATECS DP-150", false, 6000, 0x3C, 0, 0, false, false},
    {FamilyId::kDaisy, "DAISY", false, 6000, 0x82, 10, 0, false, true},
    {FamilyId::kEltrade, "ELTRADE", false, 6000, 0x3C, 0, 0, false, false},
}};

// The row of family in a unit's own table of its models, whose rows name
// their family in `family` (the unit's first row when none does).
template <class Row, std::size_t N>
const Row& model_row(const Row (&table)[N], const Family& family) {
  for (const Row& row : table)
    if (row.family == family.id) return row;
  return table[0];
}

// The row of a family id.
const Family& family_row(FamilyId id);
// The row whose name is exactly name; nullptr for any other text.
const Family* find_family(std::string_view name);
// The row of PrinterFamily; nullptr when it names none of the five.
const Family* current_family();
// The five names, in the table's order.
std::vector<std::string> family_names();

// Builds each family's routine set from the units that implement them (the
// session, the status, the receipt, the service and report, and the query and
// setting commands) and registers it under the family's name. Called once at
// start-up, before any device work.
void RegisterAllFamilies();

}  // namespace orvel::device
