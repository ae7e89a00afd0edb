/*
 * Runs a dialog in which quantity, price, cost and two discounts are edited both per unit and for
 * the whole line. The figures live in calc_, and the edits only show them. Each change goes
 * through edited to calc_.Changed and refreshes the totals alone; leaving an edit goes through
 * left to calc_.Exit and rewrites every edit. CalcDiscOnUnit loads the starting values before the
 * dialog is shown and hands the form to the callback at the end.
 */
#include "frame/dialogs/CalcDiscOnUnit.h"

#include <algorithm>

#include "frame/dialogs/DialogSession.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

struct EditDef {
  TDiscEdit edit;
  const char* name;
  const char* ar;
  const char* en;
  bool readOnly;
};

// Drives both the building of the edits and showAll. The order of rows is the order in which the
// controls are added, while the enum value is the index into edits_. A value without a row here
// would have no control behind it, so edited and showAll depend on the table being complete.
const EditDef kEdits[] = {
    {TDiscEdit::Qty, "Qty", "الكمية", "Qty", false},
    {TDiscEdit::Price, "Price", "السعر", "Price", false},
    {TDiscEdit::Cost, "Cost", "سعر الشراء", "Purchase Price", false},
    {TDiscEdit::Disc_a, "Disc_a", "خصم 1 قيمة", "Disc 1 A", false},
    {TDiscEdit::Disc_b, "Disc_b", "خصم 1 %", "Disc 1 %", false},
    {TDiscEdit::Disc_a_2, "disc_a_2", "خصم 2 قيمة", "Disc 2 A", false},
    {TDiscEdit::Disc_b_2, "Disc_b_2", "خصم 2 %", "Disc 2 %", false},
    {TDiscEdit::Price_Qty, "Price_Qty", "السعر * الكمية", "Price * Qty", false},
    {TDiscEdit::Disc_a_T, "Disc_a_T", "خصم 1 قيمة", "Disc 1 A", false},
    {TDiscEdit::Disc_b_T, "Disc_b_T", "خصم 1 %", "Disc 1 %", false},
    {TDiscEdit::Disc_a_2_T, "Disc_a_2_T", "خصم 2 قيمة", "Disc 2 A", false},
    {TDiscEdit::Disc_b_2_T, "Disc_b_2_T", "خصم 2 %", "Disc 2 %", false},
    {TDiscEdit::Cost_t, "Cost_t", "الإجمالي قبل الخصم", "Total before disc", true},
    {TDiscEdit::Gross_a0, "Gross_a0", "الإجمالي بعد خصم 1", "Total after Disc 1", true},
    {TDiscEdit::Gross_a1, "Gross_a1", "الإجمالي بعد خصم 2", "Total after Disc 2", true},
};

// The edit's text as an amount: blank is 0; the edits take digits and "." only.
Currency valueOf(std::string text) {
  // Minus signs are dropped wherever they stand, so "-5" reads as 5 and no negative amount reaches
  // the calculation.
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  auto v = Currency::parse(text);
  return v ? *v : Currency{};
}

}  // namespace

TUniFormCalcDicsonunit::TUniFormCalcDicsonunit() {
  setName("FormCalcDicsonunit");
  setCaption("حساب الخصم وسعر الوحدة", "Calculate discount and price of unit ");
  Border = ui::BorderStyle::Dialog;

  AddDialogButtons(*this,
                   {// The browser sends the edit's exit before the click, so its rule has run.
                    {.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok",
                     .onClick =
                         [this] {
                           ModalResult = ui::mrOk;
                           Close();
                         }},
                    {.name = "btnCancel", .arabic = "إهمال", .english = "Cancel", .glyph = "cancel", .isCancel = true,
                     .modalResult = ui::mrCancel},
                    {.name = "btnClear", .arabic = "مسح الخصومات", .english = "Clear Discount", .glyph = "clear",
                     .onClick =
                         [this] {
                           // Sets no modal result and does not close, so the user can go on with
                           // the remaining figures.
                           calc_.ClearDiscounts();
                           showAll();
                         }}});

  auto& unit = add<ui::Panel>("pnlUnit");
  unit.Alignment = ui::Align::Client;
  unit.ChildLayout = ui::Layout::Grid;
  unit.Columns = 2;
  unit.Gap = 4;
  unit.Padding = 6;
  auto& line = add<ui::Panel>("pnlLine");
  line.Alignment = ui::Align::Right;
  line.ChildLayout = ui::Layout::Grid;
  line.Columns = 2;
  line.Gap = 4;
  line.Padding = 6;
  line.setCaption("السعر * الكمية", "Price * Qty");

  for (std::size_t i = 0; i < std::size(kEdits); ++i) {
    const EditDef& s = kEdits[i];
    // This range test rests on the order of the TDiscEdit enumerators: those from Price_Qty to
    // Disc_b_2_T go to the line panel and the others to the unit panel. An enumerator added or
    // moved inside that range changes the panel.
    ui::Component* parent = (s.edit >= TDiscEdit::Price_Qty && s.edit <= TDiscEdit::Disc_b_2_T) ? &line : &unit;
    auto& label = add<ui::Label>(std::string("lbl") + s.name, parent);
    label.setCaption(s.ar, s.en);
    auto& e = add<ui::Edit>(s.name, parent);
    e.Filter = ui::KeyFilter::Number;
    e.ReadOnly = s.readOnly;
    const TDiscEdit which = s.edit;
    // Read-only totals get no handlers, since they change only through calc_. The handlers capture
    // a copy of the enum value because they run long after the loop has ended.
    if (!s.readOnly) {
      e.OnChange = [this, which] { edited(which); };
      e.OnExit = [this, which] { left(which); };
    }
    edits_[static_cast<int>(s.edit)] = &e;
  }

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    if (!DialogUserLoggedIn()) Close();
  };
}

void TUniFormCalcDicsonunit::Load(const TUnitDiscValues& values) {
  calc_.Open(values);
  showAll();
}

// Overwrites the text of every edit, the focused one included. For that reason it runs on loading,
// clearing and leaving an edit, but not while the user types.
void TUniFormCalcDicsonunit::showAll() {
  for (const EditDef& s : kEdits) edits_[static_cast<int>(s.edit)]->Text = calc_.Shown(s.edit).toString();
}

void TUniFormCalcDicsonunit::edited(TDiscEdit edit) {
  ui::Edit& e = *edits_[static_cast<int>(edit)];
  // An edit that is emptied or holds only spaces shows 0 at once, so the display agrees with the
  // value passed on below.
  const auto first = e.Text.find_first_not_of(' ');
  // A whole new text: copying a literal into the old one makes GCC 12 see an overlap that
  // cannot happen (-Wrestrict).
  if (first == std::string::npos) e.Text = std::string(1, '0');
  calc_.Changed(edit, valueOf(e.Text));
  for (TDiscEdit total : {TDiscEdit::Price_Qty, TDiscEdit::Cost_t, TDiscEdit::Gross_a0, TDiscEdit::Gross_a1}) {
    // Price_Qty is both a total and an edit the user can type in. Skipping the edit being typed in
    // keeps a half-finished entry such as "12." from being reformatted under the cursor.
    if (total != edit) edits_[static_cast<int>(total)]->Text = calc_.Shown(total).toString();
  }
}

void TUniFormCalcDicsonunit::left(TDiscEdit edit) {
  // The exit rule must run before the refresh, or the edits would show the figures from before it.
  calc_.Exit(edit);
  showAll();
}

// Returns true only when the dialog was shown. On false the callback is never called, so callers
// must not wait for it.
bool CalcDiscOnUnit(TCalcDiscCallback Callback, const std::string& Item_id, int Batch_id, int Exp_date, int Unit_id,
                    const TUnitDiscValues& Values) {
  ui::Session* s = ui::Session::current();
  if (!s) return false;
  // The name must match the one set in the constructor. A dialog already open is brought forward
  // with its own figures, and the new Values are dropped.
  if (ui::Form* open = s->findFormCI("FormCalcDicsonunit"); open && !open->closed()) {
    open->BringToFront();
    return false;
  }
  auto& f = ui::CreateForm<TUniFormCalcDicsonunit>();
  if (f.closed()) return false;
  // These keys are kept on the form so that the callback can tell which line the result belongs
  // to; the calculation starts from Values alone.
  f.Item_id = Item_id;
  f.Batch_id = Batch_id;
  f.Exp_date = Exp_date;
  f.Unit_id = Unit_id;
  f.Load(Values);
  TUniFormCalcDicsonunit* form = &f;
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    if (cb) cb(*form, result);
  });
  return true;
}
