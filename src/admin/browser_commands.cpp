#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallBrowserCommandHooks() {}

}  // namespace orvel::admin
