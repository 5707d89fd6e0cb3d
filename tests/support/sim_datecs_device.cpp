// The DATECS-style families' commands other than receipts.
#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

bool run_datecs_device(Command&) { return false; }

}  // namespace orvel::device::simulator
