#pragma once
// Date boxes that hold no dataset field (the search screens' dates, the criteria of lists
// and boards, the shop's payment date): each shows and takes dates as every other date box
// of the session does (SessionDates.h), opens the calendar behind its side button or on
// Alt+Down (on the box's day, in the session's calendar), and keeps the Gregorian day it
// stands for. A typed text that is no date in range is refused as the user leaves the box,
// naming the format, and stays in the box to be mended.
#include <functional>
#include <string>

namespace ui {
class Edit;
}

struct TDateBoxOptions {
  // A typed text that is no date is refused as the box is left. Off for the criteria of
  // reports, which check all their boxes with the report's own message when it runs.
  bool RefuseOnLeave = true;
  // The calendar's "..." inside the box; off where the screen has a button of its own
  // beside it (Alt+Down opens the calendar either way).
  bool SideButton = true;
};

// Makes Box a date box. OnDate runs with the stored (Gregorian) day each time the box's date
// changes, typed or picked; 0 when it was emptied.
void BindDateBox(ui::Edit& Box, std::function<void(int StoredDate)> OnDate = {}, TDateBoxOptions Options = {});
// The stored day the box holds: 0 when it is blank; a text that is no date is refused with
// the date box's message and the silent abort.
int DateBoxDate(const ui::Edit& Box);
// Shows a stored day (0 empties the box).
void SetDateBoxDate(ui::Edit& Box, int StoredDate);
// The calendar, opened on a stored day (0: today) in the session's calendar; OnPicked hears
// the stored (Gregorian) day chosen with OK, only while the user who asked is still the
// session's. The grids' date cells open it on Alt+Down as the date boxes do.
void PickSessionDate(int StoredDate, std::function<void(int StoredDate)> OnPicked);
// The refusal of a typed text that is no date, in the session's language.
std::string BadDateBoxText(const std::string& Typed);
