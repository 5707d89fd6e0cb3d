#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallAdminHooks() {
  InstallBrowserHooks();
  InstallBrowserCommandHooks();
  InstallEditControlHooks();
  InstallRecordEditorHooks();
  InstallCopyExportHooks();
  InstallOperatorReportHooks();
}

}  // namespace orvel::admin
