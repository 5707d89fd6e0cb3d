#include "admin/install_hooks.h"

namespace orvel::admin {

void InstallAdminHooks() {
  InstallBrowserHooks();
  InstallBrowserCommandHooks();
  InstallRecordEditorHooks();
  InstallCopyExportHooks();
  InstallOperatorReportHooks();
  InstallStornoHooks();
}

}  // namespace orvel::admin
