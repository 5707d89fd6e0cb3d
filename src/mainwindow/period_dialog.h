// The period dialog: the administrator types or picks the two dates of a
// report period ("Днес", "Този Месец"). It only edits two date texts and reads
// or writes no table; the browser's period button calls it.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

class TRepSDlg : public ui::Form {
 public:
  TRepSDlg();

  ui::Label* HeadLabel;
  ui::Button* CancelBtn;  // Esc, closes with Cancel
  ui::Button* OkBtn;      // default, closes with OK; enabled only for a valid period
  ui::Label* LE_Date1Label;
  ui::Edit* LE_Date1;  // at most 10 characters
  ui::Label* LE_Date2Label;
  ui::Edit* LE_Date2;
  ui::Button* TodayBtn;
  ui::Button* MonthBtn;

  // Either edit changed: OkBtn enabled exactly when the pair is a period.
  void LE_Date1Change(ui::Component* sender);
  // TodayBtn: today as both dates; MonthBtn: the first and the last day of
  // this month (the local date). The dialog stays open.
  void TodayBtnClick(ui::Component* sender);
};

// The texts and fonts of the dialog, the two dates into the edits, OkBtn
// enabled as ValidateRepDialog says.
void SetUpRepDialog(TRepSDlg& form, const std::string& date1, const std::string& date2);
// Both edits (each cut to 255 characters) hold valid dates (data::IsValidDateStr,
// year at most 9999) and the second is not before the first; the dates are
// compared as numbers, so "1.3.2024" is 01.03.2024.
bool ValidateRepDialog(const TRepSDlg& form);
// The two dates of the edits, each written as dd.mm.yyyy ("1.3.2024" gives
// "01.03.2024"); a text that is no valid date is copied as it stands.
void ReadRepDialog(const TRepSDlg& form, std::string& date1, std::string& date2);

// Asks for a period, starting from date1 and date2 (DialogHook runs before
// and after). True when the dialog was closed with OK: date1 and date2 are
// then the dates it shows, as dd.mm.yyyy; on Cancel they stay as they were.
bool PeriodDialog(std::string& date1, std::string& date2);

}  // namespace orvel::mainwindow
