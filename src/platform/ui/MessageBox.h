#pragma once
// Non-blocking dialogs of the current session. Each call queues a dialog for the browser and
// returns at once; the answer, when there is one, arrives later in a callback that runs as an
// event of its own (one unit of work). A callback may run after the form that asked has
// closed: capture what it needs by value, not the form.
//
// Called where no session is current (start-up, a background thread), the dialog is written
// to the server log and questions are answered with their default button at once, so server
// code never waits for an answer that cannot come.
#include <cstdint>
#include <functional>
#include <string>

namespace ui {

enum class MsgKind { Error, Info, Warning };

// Modal results as the callbacks receive them.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A message box with one OK button. The optional callback runs when it is closed.
void ShowMessage(MsgKind kind, const std::string& text, std::function<void(int)> onClose = {});
// Caption of the box; empty picks "Error"/"Information"/"Warning" in the session language.
void ShowMessage(MsgKind kind, const std::string& text, const std::string& caption,
                 std::function<void(int)> onClose);

// A Yes/No question. The callback receives mrYes or mrNo (mrNo also when the box is closed
// without an answer). defaultYes picks the focused button, and the answer given when no
// session is current.
void Confirm(const std::string& text, std::function<void(int)> callback, bool defaultYes = false);

// What a prompt for a text takes: what a box of one line takes (no line break, tab, control
// character or noncharacter) and at most MaxLength characters (0: no limit).
struct TextRule {
  int MaxLength = 0;
};

// Prompt for a text: the callback receives mrOk with the typed text, or mrCancel. An answer
// the rule refuses is refused in words, naming the prompt by its caption, and the prompt asks
// again with the typing, to be mended or given up; the callback hears nothing of it.
void PromptText(const std::string& caption, const std::string& text, const std::string& initial,
                std::function<void(int, const std::string&)> callback);
void PromptText(const std::string& caption, const std::string& text, const std::string& initial, TextRule rule,
                std::function<void(int, const std::string&)> callback);

// Prompt for a whole number between minValue and maxValue (inclusive). The browser refuses
// values out of bounds, and the server checks again: an answer that is not a number within
// the bounds is treated as mrCancel.
void PromptInt(const std::string& caption, const std::string& text, std::int64_t initial,
               std::int64_t minValue, std::int64_t maxValue,
               std::function<void(int, std::int64_t)> callback);

}  // namespace ui
