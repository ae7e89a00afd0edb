/*
 * Builds the calendar dialog and keeps three forms of one date in step: SelDate as yyyymmdd, the
 * parts year_, month_ and day_, and what the edits, texts and day buttons show. Clicks, steps and
 * typed entries change the parts or SelDate, and splitDate, showDateText and fillGrid then bring
 * the rest into line. showDateText and fillGrid read the parts, so these must be current before
 * either runs. Entries that cannot be taken go to refuseTyped, which puts the chosen day back.
 * ShowCalendar resets the session's form before showing it, and okClicked checks the edits once
 * more before closing.
 */
#include "frame/dialogs/CalendarForm.h"

#include <algorithm>
#include <string>

#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/dialogs/DateText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"

namespace {

constexpr const char* kChosenDayColor = "#FFD966";
constexpr const char* kNoSuchDayA = "هذا اليوم غير موجود في الشهر المختار.";
constexpr const char* kNoSuchDayE = "This day does not exist in the chosen month.";

// Index is the grid row minus 1, so the order must stay the one CalendarWeekRow numbers, 1 for
// Saturday to 7 for Friday.
const char* const kDayNamesE[7] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
const char* const kDayNamesA[7] = {"السبت", "الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة"};

// The edit's text as a number; nullopt when it is empty or holds anything but digits.
bool readNumber(const std::string& text, int& value) {
  // Nine digits keep v below 1,000,000,000, so the sum in the loop cannot overflow an int. On
  // failure value keeps what it held.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

}  // namespace

TTUniFormCalendar::TTUniFormCalendar() {
  setName("TUniFormCalendar");
  setCaption(" التقويم", "Calendar");
  Border = ui::BorderStyle::Dialog;
  KeyPreview = true;

  auto& top = add<ui::Panel>("pnlTop");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Row;
  top.Gap = 4;
  top.Padding = 4;

  auto& g = add<ui::RadioGroup>("G", &top);
  g.setCaption(" نوع التقويم ", " Calendar type ");
  g.Items = {ui::BiStr("ميلادي", "Gregorian"), ui::BiStr("هجري", "Hijri")};
  g.ItemColumns = 2;
  g.ItemIndex = 0;
  g.OnChange = [this] { calendarChosen(); };
  G_ = &g;

  auto makeEdit = [&](const char* name, int maxLength) -> ui::Edit& {
    auto& e = add<ui::Edit>(name, &top);
    e.MaxLength = maxLength;
    e.Filter = ui::KeyFilter::Digits;
    e.ChangeEvents = true;
    e.Width = maxLength == 4 ? 56 : 36;
    return e;
  };
  edtDay_ = &makeEdit("edtDay", 2);
  edtDay_->OnChange = [this] { dayTyped(); };
  edtMonth_ = &makeEdit("edtMonth", 2);
  edtMonth_->OnChange = [this] { monthTyped(); };
  // The shown month by its name, in the session's language and the shown calendar.
  lblMonth_ = &add<ui::Label>("lblMonthName", &top);
  lblMonth_->Width = 90;
  lblMonth_->TextAlignment = ui::TextAlign::Center;
  auto& monthUp = add<ui::Button>("UniButton2", &top);
  monthUp.Caption = "˄";
  monthUp.OnClick = [this] { stepMonths(1); };
  auto& monthDown = add<ui::Button>("UniButton1", &top);
  monthDown.Caption = "˅";
  monthDown.OnClick = [this] { stepMonths(-1); };
  edtYear_ = &makeEdit("edtYear", 4);
  edtYear_->OnChange = [this] { yearTyped(); };
  auto& yearUp = add<ui::Button>("UniButton4", &top);
  yearUp.Caption = "˄";
  yearUp.OnClick = [this] { stepYears(1); };
  auto& yearDown = add<ui::Button>("UniButton3", &top);
  yearDown.Caption = "˅";
  yearDown.OnClick = [this] { stepYears(-1); };

  auto& bar = add<ui::Panel>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  bar.ChildLayout = ui::Layout::Row;
  bar.Gap = 6;
  bar.Padding = 4;
  ToolBar_ = &bar;
  AddDialogButtons(*this, bar,
                   {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true,
                     .hint = "[Enter]", .onClick = [this] { okClicked(); }},
                    {.name = "btnCancel", .arabic = "إهمال", .english = "Cancel", .glyph = "cancel", .isCancel = true,
                     .modalResult = ui::mrCancel, .hint = "[Esc]"}});

  // Rows are week days, columns the label and the six weeks.
  auto& days = add<ui::Panel>("pnlDays");
  days.Alignment = ui::Align::Client;
  days.ChildLayout = ui::Layout::Grid;
  days.Columns = 7;
  days.Gap = 2;
  days.Padding = 6;
  // The order of adding makes the layout: each pass adds one label and six week buttons, the seven
  // cells of one line of the grid.
  for (int row = 1; row <= 7; ++row) {
    auto& label = add<ui::Label>("LD" + std::to_string(row), &days);
    label.Caption = kDayNamesE[row - 1];
    label.setHint(kDayNamesA[row - 1], kDayNamesE[row - 1]);
    for (int week = 1; week <= 6; ++week) {
      // The name holds the week first and the row second: week 2, row 5 is W25, stored in
      // days_[1][4].
      auto& b = add<ui::Button>("W" + std::to_string(week) + std::to_string(row), &days);
      b.Flat = true;
      b.Width = 32;
      // week and row are captured by value because the click comes long after the loop variables
      // are gone.
      b.OnClick = [this, week, row] { dayClicked(week, row); };
      days_[week - 1][row - 1] = &b;
    }
  }
  auto& box = add<ui::Image>("Box");
  box.Visible = false;
  Box_ = &box;

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    for (int row = 1; row <= 7; ++row) {
      // The labels are found by the names the constructor gave them, so a change of the "LD" names
      // has to be made in both places.
      auto* label = static_cast<ui::Label*>(findComponent("LD" + std::to_string(row)));
      // In an Arabic session the row labels read in Arabic.
      label->Caption = ui::BiStr(kDayNamesA[row - 1], kDayNamesE[row - 1]);
    }
    DrawCalendar();
  };
}

// Callers must pass week 1 to 6 and row 1 to 7; the array counts from 0.
ui::Button& TTUniFormCalendar::DayButton(int week, int row) const { return *days_[week - 1][row - 1]; }

// Cuts SelDate by division: 20240305 gives 2024, 3 and 5. The edits are rewritten without leading
// zeros and lose any unfinished entry, so code that must keep the typed text avoids this call or
// restores the text afterwards.
void TTUniFormCalendar::splitDate() {
  year_ = SelDate / 10000;
  month_ = SelDate / 100 % 100;
  day_ = SelDate % 100;
  edtDay_->Text = std::to_string(day_);
  edtMonth_->Text = std::to_string(month_);
  edtYear_->Text = std::to_string(year_);
}

// Reads month_ as well as SelDate, so both must already describe the same date.
void TTUniFormCalendar::showDateText() {
  ToolBar_->Caption = FormatDateText(SelDate);
  lblMonth_->Caption = ui::BiStr(MonthName(month_, Hijri, true), MonthName(month_, Hijri, false));
}

// Goes from the parts to SelDate, the opposite way to DrawCalendar. Callers first limit day_ to
// the length of the month. Forgetting the last refusal lets the same wrong entry bring its message
// again later.
void TTUniFormCalendar::showChosen() {
  lastRefused_.clear();
  SelDate = year_ * 10000 + month_ * 100 + day_;
  splitDate();
  showDateText();
  fillGrid();
}

void TTUniFormCalendar::refuseTyped(ui::Edit* edit, const std::string& arabic, const std::string& english) {
  // The browser reports the text once more when the message takes the focus from the
  // edit: the same refusal is not shown twice.
  const std::string refused = edit->name() + ":" + edit->Text;
  // The key had to be built before splitDate below replaces the edit's text. Typing 45 as a day
  // gives "edtDay:45"; the same key again restores the edit silently, until lastRefused_ is
  // cleared or another entry is refused.
  const bool again = refused == lastRefused_;
  lastRefused_ = refused;
  // The edit shows again what the grid shows: the day OK would return.
  splitDate();
  if (again) return;
  ui::ShowMessage(ui::MsgKind::Error, LangText(arabic, english));
  edit->SetFocus();
}

void TTUniFormCalendar::DrawCalendar() {
  G_->ItemIndex = Hijri ? 1 : 0;
  if (SelDate == 0) {
    // TodayIntDate is Gregorian, while SelDate must be in the shown calendar, hence the
    // conversion. A SelDate other than 0 is taken to be in that calendar already.
    SelDate = TodayIntDate();
    if (Hijri) SelDate = CalendarConvert(SelDate, false);
  }
  splitDate();
  showDateText();
  fillGrid();
}

void TTUniFormCalendar::fillGrid() {
  grid_ = CalendarMonthGrid(year_, month_, Hijri);
  // Cleared first, so a day_ that the month does not have leaves no button framed.
  boxWeek_ = boxRow_ = 0;
  for (int week = 1; week <= 6; ++week) {
    for (int row = 1; row <= 7; ++row) {
      ui::Button& b = DayButton(week, row);
      const int day = grid_.DayAt(week, row);
      b.Caption = day ? std::to_string(day) : std::string();
      b.Enabled = day != 0;
      b.Color.clear();
      if (day != 0 && day == day_) {
        boxWeek_ = week;
        boxRow_ = row;
        b.Color = kChosenDayColor;
      }
    }
  }
  Box_->Visible = boxWeek_ != 0;
  // Packs the position as two digits: week 3, row 4 gives 34, matching button W34. Without a
  // framed button it is 0.
  Box_->Tag = boxWeek_ * 10 + boxRow_;
}

void TTUniFormCalendar::dayClicked(int week, int row) {
  const int day = grid_.DayAt(week, row);
  // Cells outside the month give 0, the same answer that made fillGrid disable their buttons.
  if (day == 0) return;
  day_ = day;
  showChosen();
}

void TTUniFormCalendar::stepMonths(int n) {
  // The step starts from the chosen day and not from the edits' text, so an unfinished entry is
  // dropped when splitDate rewrites the edits. The new date may have a clipped day, which is why
  // the parts are taken again from SelDate.
  SelDate = CalendarAddMonths(year_ * 10000 + month_ * 100 + day_, n, Hijri);
  splitDate();
  showDateText();
  fillGrid();
}

void TTUniFormCalendar::stepYears(int n) {
  SelDate = CalendarAddYears(year_ * 10000 + month_ * 100 + day_, n, Hijri);
  splitDate();
  showDateText();
  fillGrid();
}

void TTUniFormCalendar::calendarChosen() {
  const bool wantHijri = G_->ItemIndex == 1;
  // DrawCalendar and the refusal below set ItemIndex to match Hijri, so a change event raised by
  // either ends here without converting the date again.
  if (wantHijri == Hijri) return;
  const int date = year_ * 10000 + month_ * 100 + day_;
  // A date that is no real day of its calendar has no twin in the other one; the
  // dialog keeps its calendar rather than show a made-up day.
  if (!CalendarDayExists(year_, month_, day_, Hijri)) {
    G_->ItemIndex = Hijri ? 1 : 0;
    ui::ShowMessage(ui::MsgKind::Error, LangText("التاريخ المعروض غير صحيح.", "The date shown is not a valid date."));
    return;
  }
  // Hijri still names the calendar being left, which is what CalendarConvert expects as its
  // FromHijri argument; it may change only after this call.
  SelDate = CalendarConvert(date, Hijri);
  Hijri = wantHijri;
  splitDate();
  showDateText();
  fillGrid();
}

// A typed day, month or year that exists moves the chosen day at once, so the framed day
// is always the one OK returns; one that does not exist is refused with the calendar's
// message and the edit shows the chosen day again. A single digit may still grow into a
// number, so only a complete entry is refused.
void TTUniFormCalendar::dayTyped() {
  int v = 0;
  // An empty edit is simply ignored, so the user can clear it before typing a new day.
  if (!readNumber(edtDay_->Text, v)) return;
  if (v >= 1 && v <= CalendarMonthDays(year_, month_, Hijri)) {
    lastRefused_.clear();
    if (v != day_) {
      // Updates SelDate directly instead of calling showChosen, whose splitDate would turn a typed
      // 05 into 5 and so defeat the two-digit test below.
      day_ = v;
      SelDate = year_ * 10000 + month_ * 100 + day_;
      showDateText();
      fillGrid();
    }
    // Two digits complete the entry and move on to the month. After a single 3 the day is already
    // chosen, but the focus stays so that it can become 31.
    if (edtDay_->Text.size() >= 2) edtMonth_->SetFocus();
    return;
  }
  // A lone 0 lies outside the range too, but it is left alone because it may become 05.
  if (edtDay_->Text.size() >= 2) refuseTyped(edtDay_, kNoSuchDayA, kNoSuchDayE);
}

void TTUniFormCalendar::monthTyped() {
  int v = 0;
  if (!readNumber(edtMonth_->Text, v)) return;
  if (v >= 1 && v <= 12) {
    if (v != month_) {
      month_ = v;
      // The chosen day stays, or becomes the last day of a shorter month.
      day_ = std::min(day_, CalendarMonthDays(year_, month_, Hijri));
      // showChosen rewrites the edit through splitDate. Without putting the text back, a typed 03
      // would become 3 and the focus would not move on to the year.
      const std::string typed = edtMonth_->Text;
      showChosen();
      edtMonth_->Text = typed;
    }
    if (edtMonth_->Text.size() >= 2) edtYear_->SetFocus();
    return;
  }
  if (edtMonth_->Text.size() >= 2)
    refuseTyped(edtMonth_, "هذا الشهر غير موجود: اكتب رقما من 1 إلى 12.",
                "This month does not exist: type a number from 1 to 12.");
}

void TTUniFormCalendar::yearTyped() {
  // Nothing is judged before the fourth digit, so 20 on the way to 2025 brings no message.
  if (edtYear_->Text.size() < 4) return;
  int v = 0;
  const bool number = readNumber(edtYear_->Text, v);
  // Typing is held to a narrower span than CalendarDayExists, which takes 1900 to 2099 and 1300 to
  // 1499. The limits are repeated in the messages below and must change together with them.
  const bool inRange = Hijri ? (v > 1333 && v <= 1482) : (v > 1910 && v < 2050);
  if (!number || !inRange) {
    refuseTyped(edtYear_,
                Hijri ? "السنة خارج سنوات التقويم: من 1334 إلى 1482." : "السنة خارج سنوات التقويم: من 1911 إلى 2049.",
                Hijri ? "This year is outside the calendar's years, 1334 to 1482."
                      : "This year is outside the calendar's years, 1911 to 2049.");
    return;
  }
  year_ = v;
  // The same month can be shorter in another year: with 29 February 2024 chosen, typing 2023 gives
  // 28 February.
  day_ = std::min(day_, CalendarMonthDays(year_, month_, Hijri));
  showChosen();
}

void TTUniFormCalendar::okClicked() {
  // Reads the edits rather than SelDate, because an emptied edit, a lone 0 or a year of three
  // digits is neither taken nor refused while typing. Such entries are caught here.
  int d = 0, m = 0, y = 0;
  if (!readNumber(edtDay_->Text, d) || !readNumber(edtMonth_->Text, m) || !readNumber(edtYear_->Text, y))
    RaiseError(LangText("من فضلك أدخل اليوم والشهر والسنة بالأرقام.", "Please enter the day, month and year as numbers."),
               this, edtDay_);
  if (!CalendarDayExists(y, m, d, Hijri)) RaiseError(LangText(kNoSuchDayA, kNoSuchDayE), this, edtDay_);
  SelDate = y * 10000 + m * 100 + d;
  // Set before Close, so that the callback receives 1 and knows SelDate may be read.
  ModalResult = ui::mrOk;
  Close();
}

TTUniFormCalendar& CalendarForm() { return ui::FormInstance<TTUniFormCalendar>(); }

void ShowCalendar(TCalendarCallback Callback, bool isHijri, int Reserved) {
  TTUniFormCalendar& f = CalendarForm();
  // In this case nothing is shown and Callback is not run.
  if (f.closed()) return;
  f.Reserved = Reserved;
  f.Hijri = isHijri;
  // The form may be one that already exists with an earlier date in it; 0 makes DrawCalendar start
  // from today. Hijri has to be set before that call, as it decides the calendar today is
  // expressed in.
  f.SelDate = 0;
  f.DrawCalendar();
  TTUniFormCalendar* form = &f;
  // The lambda takes over the callback and holds the form by pointer, so it does not depend on
  // this function's locals. An empty Callback is allowed.
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    if (cb) cb(*form, result);
  });
}
