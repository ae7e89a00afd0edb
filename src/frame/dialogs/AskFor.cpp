/*
 * Asks for one value in a modal dialog and keeps it open until the entry passes or the user gives
 * up. The three AskFor functions turn the starting value into text and pass it with a mode and
 * bounds to showAskFor, which fills the form and shows it. OK runs AskForCheck on the typed text;
 * that check needs no form, so it can be called by itself.
 */
#include "frame/dialogs/AskFor.h"

#include <cmath>
#include <cstdio>

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Money.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Blank text must leave here, since the length below is computed from two found positions. For "
  // 12 " they are 2 and 3, which gives length 2.
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A whole number as typed, in 0-9 or either Arabic digit set; 0 when it is not one.
long long integerOf(const std::string& text) {
  const std::string t = trimmed(ui::NumericText(text));
  if (t.empty()) return 0;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A lone sign is not a number. The limit of 18 characters, sign included, keeps the sum below
  // from overflowing a long long, which holds any 18-digit number.
  if (i == t.size() || t.size() > 18) return 0;
  long long v = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return 0;
    v = v * 10 + (t[k] - '0');
  }
  return t[0] == '-' ? -v : v;
}

// An amount as typed (four decimals), its digits and separators read as NumericText reads
// them; 0 when it is not one.
Currency amountOf(const std::string& text) {
  auto v = Currency::parse(trimmed(ui::NumericText(text)));
  return v ? *v : Currency{};
}

// A bound written as a number: "1", "100", "2.5".
std::string boundText(double v) { return Currency::fromDouble(v).toString(); }

}  // namespace

// Emptiness is tested first. With bounds 1 to 10, a blank entry gives 1 when empty is not allowed;
// when it is allowed, the blank counts as 0 and gives 2. "abc" also counts as 0, so it is refused
// there but passes with bounds 0 to 10. The String and None modes have no bounds test.
int AskForCheck(TAskForMode Mode, const std::string& Text, bool AllowEmpty, double Min, double Max) {
  if (!AllowEmpty && trimmed(Text).empty()) return 1;
  if (Mode == TAskForMode::Integer) {
    const double v = static_cast<double>(integerOf(Text));
    if (v < Min || v > Max) return 2;
  } else if (Mode == TAskForMode::Float) {
    // Bounds and entry are compared as Currency, so both sides have the same four-decimal form and
    // binary fractions cannot tip the comparison at a limit.
    const Currency v = amountOf(Text);
    if (v < Currency::fromDouble(Min) || v > Currency::fromDouble(Max)) return 2;
  }
  return 0;
}

TUniFormAskFor::TUniFormAskFor() : Fx("Fx", "UniFormAskFor") {
  setName("UniFormAskFor");
  Width = 228;
  Height = 128;
  Border = ui::BorderStyle::Dialog;
  // The numbers match the refusal codes of AskForCheck; okClicked puts the bounds in place of @1
  // and @2.
  Fx.SetItems({
      {1, "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال].",
       "Please enter specified data or press [Cancel] button."},
      {2, "القيمة المدخلة غير صحيحة. من فضلك أدخل رقم بين @1 و @2.",
       "Incorrect number. Please enter number between @1 and @2."},
  });

  AddDialogButtons(*this, {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true,
                            .onClick = [this] { okClicked(); }},
                           {.name = "btnCancel", .arabic = "إهمال", .english = "Cancel", .glyph = "cancel",
                            .isCancel = true, .modalResult = ui::mrCancel}});

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Padding = 6;
  body.Gap = 4;
  Prompt_1_ = &add<ui::Label>("Prompt_1", &body);
  F1_ = &add<ui::Edit>("F1", &body);
  // The value the question shows is selected: what is typed replaces it.
  F1_->SelectOnFocus = true;

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Without a logged-in user the form closes itself, and showAskFor checks closed() before
    // filling it.
    if (!DialogUserLoggedIn()) Close();
  };
}

const std::string& TUniFormAskFor::Text() const { return F1_->Text; }
long long TUniFormAskFor::Integer() const { return integerOf(F1_->Text); }
void TUniFormAskFor::SetText(const std::string& text) { F1_->Text = text; }

void TUniFormAskFor::SetPrompt(const std::string& caption, const std::string& prompt) {
  Caption = caption;
  Prompt_1_->Caption = prompt;
}

void TUniFormAskFor::okClicked() {
  F1_->SetFocus();
  const int refusal = AskForCheck(Mode, F1_->Text, AllowEmpty, Min, Max);
  // Both refusals count on RaiseError not returning; if it did, a refused entry would run on to
  // mrOk below.
  if (refusal == 1) RaiseError(Fx.GetItem(1), this, F1_);
  if (refusal == 2) {
    std::string text = Fx.GetItem(2);
    // Bounds 1 and 100 give "Please enter number between 1 and 100."
    text = ReplaceStr(text, "@1", boundText(Min), rfReplaceAll);
    text = ReplaceStr(text, "@2", boundText(Max), rfReplaceAll);
    RaiseError(text, this, F1_);
  }
  ModalResult = ui::mrOk;
  Close();
}

namespace {

void showAskFor(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt,
                const std::string& Text, TAskForMode Mode, bool AllowEmpty, double Min, double Max) {
  TUniFormAskFor& f = ui::FormInstance<TUniFormAskFor>();
  if (f.closed()) return;
  // Mode, bounds and text must all be set before ShowModal, because okClicked reads them from the
  // form.
  f.SetPrompt(Caption, Prompt);
  f.SetText(Text);
  f.Mode = Mode;
  f.AllowEmpty = AllowEmpty;
  f.Min = Min;
  f.Max = Max;
  TUniFormAskFor* form = &f;
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    if (cb) cb(*form, result);
  });
}

}  // namespace

void AskForString(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt,
                  const std::string& Value, bool AllowEmpty) {
  // The zero bounds are placeholders that the String mode never reads.
  showAskFor(std::move(Callback), Caption, Prompt, Value, TAskForMode::String, AllowEmpty, 0, 0);
}

void AskForInteger(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt, int Value,
                   int Min, int Max) {
  // Empty is never allowed for numbers, so a cleared field is refused as empty and not taken as 0.
  showAskFor(std::move(Callback), Caption, Prompt, std::to_string(Value), TAskForMode::Integer, false, Min, Max);
}

void AskForFloat(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt, double Value,
                 double Min, double Max) {
  // The starting value passes through Currency, so the field shows at most four decimals.
  showAskFor(std::move(Callback), Caption, Prompt, Currency::fromDouble(Value).toString(), TAskForMode::Float, false,
             Min, Max);
}
