#pragma once
// The prompt dialog: one value (a text, a whole number or an amount) typed into F1. OK
// checks the entry against the mode (not empty unless allowed, within the bounds) and
// closes only when it passes; the callback reads F1's text.
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Edit;
class Label;
}  // namespace ui

class TUniFormAskFor;
// Receives the dialog and the modal result (1 OK, 2 Cancel); on 1 read Text().
using TAskForCallback = std::function<void(TUniFormAskFor& Form, int ModalResult)>;

enum class TAskForMode { None, String, Integer, Float };

// The check of OK: 0 when the text is accepted, else the number of the refusing message
// (1 empty, 2 out of bounds). Integers and amounts that are not numbers count as 0; digits
// typed on an Arabic keyboard (either set) are the digits they show.
int AskForCheck(TAskForMode Mode, const std::string& Text, bool AllowEmpty, double Min, double Max);

class TUniFormAskFor : public ui::Form {
 public:
  TUniFormAskFor();

  double Min = 0, Max = 0;
  bool AllowEmpty = false;
  TAskForMode Mode = TAskForMode::None;
  Tx60MsgHolder Fx;

  // The entry as typed.
  const std::string& Text() const;
  // The entry read as a whole number, digits of either Arabic set read as 0-9; 0 when it
  // is none (what OK checked against the bounds).
  long long Integer() const;
  void SetText(const std::string& text);
  void SetPrompt(const std::string& caption, const std::string& prompt);

 private:
  void okClicked();
  ui::Edit* F1_ = nullptr;
  ui::Label* Prompt_1_ = nullptr;
};

void AskForString(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt,
                  const std::string& Value, bool AllowEmpty);
void AskForInteger(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt, int Value,
                   int Min, int Max);
void AskForFloat(TAskForCallback Callback, const std::string& Caption, const std::string& Prompt, double Value,
                 double Min, double Max);
