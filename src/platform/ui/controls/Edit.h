#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Component.h"

namespace ui {

// What a box's value is made of. Digits are 0-9 and the Arabic-Indic digits (read as 0-9).
// Number: digits, "-", "." and the Arabic decimal and thousands separators "٫" "٬";
// NumberList: digits, "," and "-" (lists such as "1,3-5"); Phone: digits and "-"; Code:
// digits (a box reads Arabic-Indic ones as 0-9), Latin letters, "_", "-", "(", ")", "/", ":"
// and the Arabic letters hamza to yeh (U+0621 to U+064A); Identifier: digits, Latin
// letters, "_" and "-" (a database's name).
// A filter never drops what was typed: a text with another character is refused whole, with
// a message, and stays in the box to be mended (TypedText.h).
enum class KeyFilter { None, Digits, Number, NumberList, Phone, Code, Identifier };

// Whether a filter lets the character (a Unicode code point) through.
bool KeyFilterAccepts(KeyFilter filter, char32_t ch);
// The filter's name in the protocol ("" for none).
const char* KeyFilterName(KeyFilter filter);
// Whether the filter takes digits (a number, a list of numbers, a phone number).
bool KeyFilterIsNumeric(KeyFilter filter);
// A typed number as the server reads it: the Arabic-Indic and Eastern Arabic-Indic digits
// an Arabic keyboard types become 0-9, the Arabic decimal separator "٫" becomes "." and the
// Arabic thousands separator "٬" is dropped. Other text is left as it is.
std::string NumericText(const std::string& typed);
// A typed code (a vendor's, a customer's) as the server reads it: the Arabic-Indic and
// Eastern Arabic-Indic digits become 0-9; every other character stays as typed.
std::string LatinDigits(const std::string& typed);

// A one-line text box.
class Edit : public Component {
 public:
  const char* type() const override { return "edit"; }

  std::string Text;
  int MaxLength = 0;            // characters; 0 = unlimited
  bool ReadOnly = false;
  std::string PasswordChar;     // "" = plain text
  BiStr Placeholder;            // shown while empty
  KeyFilter Filter = KeyFilter::None;
  bool UpperCase = false;
  bool SideButton = false;      // the "..." button
  // A date box: the program bound it to show and take dates the session's way (its format,
  // its calendar, the calendar picker behind the side button). Alt+Down opens the picker
  // (OnButtonClick) even where the box shows no side button of its own.
  bool DateBox = false;
  // The box selects its whole text when it takes the focus, so that typing replaces the
  // value it shows (a question's value). Numbers and codes always do.
  bool SelectOnFocus = false;
  // Keys the server wants as keydown events (besides those with OnKeyDown set: Enter,
  // Escape, F-keys ... are always sent when OnKeyDown is set).
  std::vector<std::string> Keys;

  // OnChange runs on every keystroke when ChangeEvents is set, else when the user leaves.
  bool ChangeEvents = false;
  std::function<void()> OnChange;
  std::function<void()> OnButtonClick;        // the "..." button
  std::function<void(std::string& key)> OnKeyPress;  // may clear or replace the character

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;

  // The text as the box takes it: upper case applied and, when the filter takes it, a number
  // typed on an Arabic keyboard read with 0-9 and "." (NumericText). Nothing is dropped or
  // cut: TypedRefusal (TypedText.h) says when the box refuses it.
  std::string accept(const std::string& typed) const;
  // The characters the box takes (0 = unlimited): MaxLength, and for a data-aware box never
  // more than its column holds.
  virtual int CharLimit() const { return MaxLength; }
  // What the box shows now: a typed value is new when it differs from this. A data-aware
  // edit shows its field, so Text (what was last typed) may be stale after Cancel or a scroll.
  virtual std::string shownText() const { return Text; }

  // A box with no field behind it keeps a typing it refused (by its own rule or the
  // screen's) in Text, to be mended; while it shows it, nothing of the form may act on it:
  // this refuses, naming the box, the keyboard back in it. A data-aware box refuses the
  // save of its record instead (DBEdit).
  virtual void refuseWhileShowingRefused();
  // Whether the box shows a typing it refused. The program setting Text to another value
  // ends it.
  bool showsRefused() const { return refusedTyping_ && Text == refusedTyping_->typed; }
  // Gives up a refused typing (Escape in the box, a Cancel or a Close of its form): the box
  // shows again what it held before.
  virtual void giveUpRefused();

 protected:
  // What the browser is told of a refused typing standing in the box (it sends "revert" for
  // Escape while it does). A box that keeps its own record of one says so here.
  virtual bool refusedShown() const { return showsRefused(); }
  // Data-aware edits write the accepted text through (refusing first what TypedRefusal
  // refuses, the typing kept in the box); a plain edit's typing is judged before this.
  virtual void textTyped() {}

 private:
  // A plain box's refused typing and what the box held before it (Escape brings it back).
  struct RefusedTyping {
    std::string typed, before;
  };
  std::optional<RefusedTyping> refusedTyping_;
};

// Counts UTF-8 code points.
std::size_t Utf8Length(const std::string& s);

}  // namespace ui
