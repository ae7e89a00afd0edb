#pragma once
// The calendar dialog: one month of the Gregorian or the Hijri calendar as 42 day buttons
// (W11 .. W67: week 1..6 left to right, week day Saturday..Friday top to bottom), steps by
// month and year, typed day, month and year, and the chosen date handed to a callback.
//
// SelDate is yyyymmdd in the calendar the dialog shows (a Hijri year 1300..1499 when
// Hijri). A typed day, month or year that exists becomes the chosen (framed) day at once;
// one that does not is refused. OK accepts only a day that exists in the typed month of
// the shown calendar.
#include <functional>
#include <string>

#include "frame/dialogs/CalendarMonth.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class Edit;
class Label;
class Panel;
class RadioGroup;
class Image;
}  // namespace ui

class TTUniFormCalendar;
// Receives the dialog and the modal result (1 OK, 2 Cancel); on 1 read SelDate.
using TCalendarCallback = std::function<void(TTUniFormCalendar& Form, int ModalResult)>;

class TTUniFormCalendar : public ui::Form {
 public:
  TTUniFormCalendar();

  int SelDate = 0;
  bool Hijri = false;
  int Reserved = 0;  // the opener's third argument, kept

  // The shown month and the day of SelDate.
  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  const TCalendarMonth& Grid() const { return grid_; }
  // Week and row of the button Box frames (0, 0 when none).
  int BoxWeek() const { return boxWeek_; }
  int BoxRow() const { return boxRow_; }

  // Puts SelDate (today when 0) on screen: calendar choice, edits, date text, grid.
  void DrawCalendar();

  ui::Button& DayButton(int week, int row) const;

 private:
  void splitDate();
  void showDateText();
  // SelDate := the year, month and day chosen, shown in the edits, the texts and the grid.
  void showChosen();
  void refuseTyped(ui::Edit* edit, const std::string& arabic, const std::string& english);
  void fillGrid();
  void dayClicked(int week, int row);
  void stepMonths(int n);
  void stepYears(int n);
  void calendarChosen();
  void dayTyped();
  void monthTyped();
  void yearTyped();
  void okClicked();

  int year_ = 0, month_ = 0, day_ = 0;
  int boxWeek_ = 0, boxRow_ = 0;
  TCalendarMonth grid_;
  ui::Button* days_[6][7] = {};
  ui::Edit* edtDay_ = nullptr;
  ui::Edit* edtMonth_ = nullptr;
  ui::Edit* edtYear_ = nullptr;
  ui::RadioGroup* G_ = nullptr;
  ui::Panel* ToolBar_ = nullptr;
  ui::Label* lblMonth_ = nullptr;
  std::string lastRefused_;  // "edit:text" of the last typed entry refused
  ui::Image* Box_ = nullptr;
};

// The session's calendar dialog, created when none is open.
TTUniFormCalendar& CalendarForm();
// Opens the calendar modally on today's date (in the Hijri calendar when isHijri).
void ShowCalendar(TCalendarCallback Callback, bool isHijri, int Reserved);
