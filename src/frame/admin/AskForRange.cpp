/*
 * Asks for a period and hands the dialog itself to the caller's callback. DateFrom and DateTo are
 * the values callers read; the edits only display them and feed changes back through BindDateBox.
 * OnCreate starts both at today, and OK or Cancel only sets the modal result and closes.
 */
#include "frame/admin/AskForRange.h"

#include "foundation/routines/Dates.h"
#include "frame/admin/AdminServices.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DateText.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

TAskForRangeF::TAskForRangeF() {
  setName("AskForRangeF");
  Caption = ui::BiStr("الفترة", "Date range");
  Width = 320;
  Height = 170;
  Border = ui::BorderStyle::Dialog;

  const auto buttons =
      AddDialogButtons(*this, {{.name = "btnOk", .arabic = "موافق", .english = "OK", .glyph = "ok", .isDefault = true},
                               {.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel"}});
  btnOk = buttons[0];
  btnCancel = buttons[1];

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Grid;
  body.Columns = 2;
  body.Gap = 6;
  body.Padding = 8;
  add<ui::Label>("lblFrom", &body).setCaption("من", "From");
  xDateFrom = &add<ui::Edit>("xDateFrom", &body);
  add<ui::Label>("lblTo", &body).setCaption("إلى", "To");
  xDateTo = &add<ui::Edit>("xDateTo", &body);
  // Typed dates reach the fields here, while SetDateFrom and SetDateTo cover dates set by code, so
  // box and field stay in step.
  BindDateBox(*xDateFrom, [this](int date) { DateFrom = date; });
  BindDateBox(*xDateTo, [this](int date) { DateTo = date; });

  btnOk->OnClick = [this] {
    ModalResult = ui::mrOk;
    Close();
  };
  // Cancelling does not put the dates back: the fields keep what was entered, so the callback must
  // test the result before using them.
  auto cancel = [this] {
    ModalResult = ui::mrCancel;
    Close();
  };
  btnCancel->OnClick = cancel;
  CloseOnEscape(*this, cancel);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Without a logged-in user the form closes before any date is set, and both bounds stay 0.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    SetDateFrom(TodayIntDate());
    SetDateTo(TodayIntDate());
  };
}

void TAskForRangeF::SetDateFrom(int date) {
  DateFrom = date;
  SetDateBoxDate(*xDateFrom, date);
}

void TAskForRangeF::SetDateTo(int date) {
  DateTo = date;
  SetDateBoxDate(*xDateTo, date);
}

// If the form is already closed, Callback is not called at all.
void AskForRange(std::function<void(TAskForRangeF&, int)> Callback) {
  TAskForRangeF& f = ui::FormInstance<TAskForRangeF>();
  if (f.closed()) return;
  TAskForRangeF* dialog = &f;
  // The dialog is freed only after this callback has run (it closes in the event that
  // answers it), so it may be handed over.
  f.ShowModal([dialog, Callback = std::move(Callback)](int result) { Callback(*dialog, result); });
}
