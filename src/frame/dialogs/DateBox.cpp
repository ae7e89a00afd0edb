#include "frame/dialogs/DateBox.h"

#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/MissingDay.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/security/AskedBy.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/DateColumn.h"
#include "platform/ui/controls/Edit.h"

namespace {

bool SessionUsesHijri() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijri;
}

// The box again when the calendar's answer arrives: the same form, still open.
struct BoxRef {
  std::string formId, box;
  ui::Edit* find() const {
    ui::Session* s = ui::Session::current();
    ui::Form* f = s ? s->formById(formId) : nullptr;
    if (!f || f->closed()) return nullptr;
    return dynamic_cast<ui::Edit*>(f->findComponent(box));
  }
};

void OpenCalendar(ui::Edit& box, const std::function<void(int)>& onDate) {
  const int shown = IsEmptyStr(box.Text) ? 0 : SessionDateValue(box.Text);
  BoxRef ref{box.form() ? box.form()->id() : std::string(), box.name()};
  PickSessionDate(shown, [ref, onDate](int stored) {
    ui::Edit* box = ref.find();
    if (!box) return;
    SetDateBoxDate(*box, stored);
    box->SetFocus();
    if (onDate) onDate(stored);
  });
}

// The grids' date cells open the same calendar on Alt+Down.
[[maybe_unused]] const bool kGridPicker = [] {
  ui::SetDatePicker([](std::int64_t stored, std::function<void(std::int64_t)> done) {
    PickSessionDate(static_cast<int>(stored), [done = std::move(done)](int picked) { done(picked); });
  });
  return true;
}();

}  // namespace

void PickSessionDate(int StoredDate, std::function<void(int StoredDate)> OnPicked) {
  const bool hijri = SessionUsesHijri();
  const TAskedBy asker;
  ShowCalendar(
      [asker, OnPicked = std::move(OnPicked)](TTUniFormCalendar& calendar, int result) {
        if (result != ui::mrOk || calendar.SelDate <= 0 || !asker.StillAsked()) return;
        const int picked = calendar.SelDate;
        const int stored = IsHijriDateInt(picked) ? ConvertCalendarInt(picked) : picked;
        if (stored > 0 && IsValidDateInt(stored) && OnPicked) OnPicked(stored);
      },
      hijri, 0);
  // The calendar opens on the given day, in the calendar the session shows.
  if (StoredDate > 0 && IsValidDateInt(StoredDate)) {
    TTUniFormCalendar& calendar = CalendarForm();
    calendar.SelDate = hijri ? ConvertCalendarInt(StoredDate) : StoredDate;
    calendar.DrawCalendar();
  }
}

std::string BadDateBoxText(const std::string& Typed) {
  // A day its month lacks says so: no format would mend it.
  if (const ui::BiStr missing = MissingDay(Typed); !missing.empty())
    return LangText("التاريخ غير صحيح: \"" + Typed + "\". " + missing.ar, "Incorrect date: \"" + Typed + "\". " + missing.en);
  const std::string pattern = SessionDatePattern();
  return LangText("التاريخ غير صحيح: \"" + Typed + "\". اكتب التاريخ بالصيغة " + pattern + ".",
                  "Incorrect date: \"" + Typed + "\". Type the date as " + pattern + ".");
}

void BindDateBox(ui::Edit& Box, std::function<void(int StoredDate)> OnDate, TDateBoxOptions Options) {
  Box.DateBox = true;
  Box.ReadOnly = false;
  Box.SideButton = Options.SideButton;
  Box.MaxLength = 10;
  Box.ChangeEvents = false;
  ui::Edit* box = &Box;
  Box.OnButtonClick = [box, OnDate] { OpenCalendar(*box, OnDate); };
  if (Options.RefuseOnLeave) {
    Box.OnChange = [box, OnDate] {
      const int date = DateBoxDate(*box);
      // What was typed is shown back the session's way ("5.3.2026" as "05/03/2026").
      if (date > 0) box->Text = SessionDateText(date);
      if (OnDate) OnDate(date);
    };
  } else {
    // Kept as typed until it is used; a text that is no date is then the user's to mend.
    // A day its month lacks is no unfinished typing: it is refused as the box is left.
    Box.OnChange = [box, OnDate] {
      if (!MissingDay(box->Text).empty()) RaiseError(BadDateBoxText(box->Text), box->form(), box);
      if (!OnDate) return;
      if (IsEmptyStr(box->Text)) OnDate(0);
      else if (const int date = SessionDateValue(box->Text); date > 0) OnDate(date);
    };
  }
}

int DateBoxDate(const ui::Edit& Box) {
  if (IsEmptyStr(Box.Text)) return 0;
  const int date = SessionDateValue(Box.Text);
  if (date == 0) RaiseError(BadDateBoxText(Box.Text), Box.form(), const_cast<ui::Edit*>(&Box));
  return date;
}

void SetDateBoxDate(ui::Edit& Box, int StoredDate) {
  Box.Text = StoredDate > 0 ? SessionDateText(StoredDate) : std::string();
}
