// The period dialog: the administrator types or picks the two dates of a
// report period ("Днес", "Този Месец"). It only edits two date texts and reads
// or writes no table; the browser's period button calls it.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

// A date a report period takes: day, month and year of digits only,
// separated by points, a valid date (data::IsValidDateStr) with a year that
// dd.mm.yyyy can hold.
bool IsPeriodDate(const std::string& text);
// Both texts (each cut to 255 characters) are such dates and the second is
// not before the first; the dates are compared as numbers, so "1.3.2024" is
// 01.03.2024.
bool IsValidPeriod(const std::string& date1, const std::string& date2);
// Why the texts make no period, for the user: "Въведете От Дата" (or "До
// Дата") for an empty one, "Невалидна От Дата: " (or "До Дата") and the text
// for one that is no such date, "До Дата е преди От Дата"; empty exactly when
// IsValidPeriod holds.
std::string PeriodRefusal(const std::string& date1, const std::string& date2);
// A period date as dd.mm.yyyy ("1.3.2024" gives "01.03.2024"); a text that is
// no such date is returned as it stands (cut to 255 characters).
std::string NormalisedPeriodDate(const std::string& text);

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
  ui::Label* ReasonLabel;  // under the dates: why OkBtn is disabled (PeriodRefusal)

  // Either edit changed: OkBtn enabled exactly when the pair is a period, and
  // ReasonLabel says why when it is not.
  void LE_Date1Change(ui::Component* sender);
  // TodayBtn: today as both dates; MonthBtn: the first and the last day of
  // this month (the local date). The dialog stays open.
  void TodayBtnClick(ui::Component* sender);
  // OkBtn and ReasonLabel from the two edits.
  void ShowPeriodState();
};

// The texts and fonts of the dialog, the two dates into the edits, OkBtn
// enabled as ValidateRepDialog says and ReasonLabel with its reason.
void SetUpRepDialog(TRepSDlg& form, const std::string& date1, const std::string& date2);
// The two edits make a period (IsValidPeriod).
bool ValidateRepDialog(const TRepSDlg& form);
// The two dates of the edits, each as NormalisedPeriodDate gives it.
void ReadRepDialog(const TRepSDlg& form, std::string& date1, std::string& date2);

// Asks for a period, starting from date1 and date2 (DialogHook runs before
// and after). True when the dialog was closed with OK: date1 and date2 are
// then the dates it shows, as dd.mm.yyyy; on Cancel they stay as they were.
bool PeriodDialog(std::string& date1, std::string& date2);

}  // namespace orvel::mainwindow
