// The five protocol families: each family's device routines, gathered from the
// units that implement them and registered with the operation set.
#pragma once

#include <array>
#include <string>

namespace orvel::device {

inline const std::array<std::string, 5> kPrinterFamilies = {"TREMOL", "DATECS FP-2000", "DATECS DP-150",
                                                            "DAISY", "ELTRADE"};

// Registers the routines of every family (the session, the status, the receipt,
// the service and report, and the query and setting commands). Called once at
// start-up, before any device work.
void RegisterAllFamilies();

}  // namespace orvel::device
