// The cashier's register reports: the loop that runs the report menu
// (admin/operator_report_menu.h) until it is closed, the preparation of each
// report chosen there, and the building of the register reports the report
// viewer (documents/report_viewer.h) shows.
#pragma once

#include <cstdint>

#include "mainwindow/grid.h"

namespace orvel::admin {

// While it lives, the register reports build for the viewer (view 0)
// whatever the browser shows; the browser's view is put back afterwards.
class ViewerBuild {
 public:
  ViewerBuild() : saved_(mainwindow::BrowserViewId) { mainwindow::BrowserViewId = 0; }
  ~ViewerBuild() { mainwindow::BrowserViewId = saved_; }
  ViewerBuild(const ViewerBuild&) = delete;
  ViewerBuild& operator=(const ViewerBuild&) = delete;

 private:
  int32_t saved_;
};

// The report menu again and again, each chosen report shown, until the menu
// is closed with "Изход" ("*" on an empty input line, the "Меню/*" button).
void ShowRegisterReportMenu();

// Prepares and shows the report of a code of the menu: the goods reports
// (501 by name, 502 by quantity, 503 by sum, 504 by code) as the summary of
// the period's sold positions, the others as the viewer builds them; after a
// daily closure the device made (1000), the event "100" of the logged-in
// operator. The report's tables and text are deleted afterwards. Nothing for
// code 0.
void ShowRegisterReport(int32_t code);

// The register report of a viewer code into documents::ReportTableName and
// "REPORT_.TXT": the cross-register reports 1, 2, 11 and 21 and the extracts
// 4 and 5 without keeping the register copies, the invoices (601) keeping
// them. Any other code builds nothing.
void BuildViewerReport(int32_t code);

}  // namespace orvel::admin
