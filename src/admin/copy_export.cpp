#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallCopyExportHooks() {}

}  // namespace orvel::admin
