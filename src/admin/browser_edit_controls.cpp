#include "admin/browser_edit_controls.h"

#include "admin/install_hooks.h"

namespace orvel::admin {

void UpdateBrowserButtons() {}
void InstallEditControlHooks() {}

}  // namespace orvel::admin
