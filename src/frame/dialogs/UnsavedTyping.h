#pragma once
// The one question a window asks before a key or button would drop what was typed and not
// saved: closing it (Close, Escape, Alt+X, the title bar's cross), or leaving the record it
// shows (Refresh, Goto, First, Prior, Next, Last). Yes drops the typing and goes on; No, the
// default, stays with the typing as it is. Record windows and document windows ask it alike.
#include <functional>
#include <string>

#include "platform/ui/Form.h"

// "The changes to this record are not saved. Close the window without saving them?"
std::string CloseWithoutSavingQuestion();
// The same question before the window shows another record, or shows its list again.
std::string LeaveWithoutSavingQuestion();

// For a form's OnClose, before anything else it does: while holdsTyping is true the close
// question is asked and the form stays (action None); Yes runs drop and closes the form
// again. Answers act while the form is open and the user who was asked is still logged in.
void AskBeforeClosingWithTyping(ui::Form& form, ui::CloseAction& action, bool holdsTyping,
                                std::function<void(ui::Form&)> drop);

// Runs go at once when holdsTyping() is false; otherwise asks the leave question, and on
// Yes runs drop then go.
void AskBeforeLeavingTyping(ui::Form& form, const std::function<bool()>& holdsTyping,
                            std::function<void(ui::Form&)> drop, std::function<void(ui::Form&)> go);

// While one lives, windows close without asking: the previous user's screens go with a
// change of user, and what was typed on them with them.
class TClosingUnasked {
 public:
  TClosingUnasked();
  ~TClosingUnasked();
  TClosingUnasked(const TClosingUnasked&) = delete;
  TClosingUnasked& operator=(const TClosingUnasked&) = delete;
};
