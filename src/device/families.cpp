#include "device/families.h"

#include "device/operations.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "device/service_commands.h"
#include "device/session.h"
#include "device/status.h"

namespace orvel::device {

void RegisterAllFamilies() {
  for (const std::string& family : kPrinterFamilies) {
    DeviceRoutines routines;
    FillSessionRoutines(family, routines);
    FillStatusRoutines(family, routines);
    FillReceiptRoutines(family, routines);
    FillServiceRoutines(family, routines);
    FillQueryRoutines(family, routines);
    RegisterDeviceRoutines(family, routines);
  }
}

}  // namespace orvel::device
