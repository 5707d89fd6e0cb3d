#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallRecordEditorHooks() {}

}  // namespace orvel::admin
