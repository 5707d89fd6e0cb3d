// The administration's routines put into the hooks of the layers below: the
// sale screen's port (mainwindow::AdminPort) and the documents layer's hooks
// that the administration serves.
#pragma once

namespace orvel::admin {

// Fills mainwindow::Admin whole: every member of the port at once.
void InstallAdminPort();

// InstallAdminPort, and the documents layer's hooks (documents/hooks.h) that
// the administration serves: the register reports of the report viewer and
// the reason dialog of a storno receipt. Run once, before the main window is
// created.
void InstallAdminHooks();

}  // namespace orvel::admin
