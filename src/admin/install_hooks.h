// The administration's routines put into the hooks of the layers below.
#pragma once

namespace orvel::admin {

// Every hook below at once; run before the main window is created.
void InstallAdminHooks();

// Each part's own hooks.
void InstallBrowserHooks();         // browser.cpp
void InstallBrowserCommandHooks();  // browser_commands.cpp
void InstallRecordEditorHooks();    // record_editor.cpp (with stock_from_sale.cpp)
void InstallCopyExportHooks();      // copy_export.cpp
void InstallOperatorReportHooks();  // operator_reports.cpp
void InstallStornoHooks();          // storno.cpp

}  // namespace orvel::admin
