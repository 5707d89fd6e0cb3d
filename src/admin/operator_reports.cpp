#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallOperatorReportHooks() {}

}  // namespace orvel::admin
