#pragma once
// The failure-reporting convention of every screen: a refused input shows its text in a
// message box of the current browser session, then ends the event with a silent abort
// (ui::Abort), so nothing after the check runs and no second message appears. Plus the
// choice between the Arabic and the English text of a message.
#include <optional>
#include <string>

namespace ui {
class Form;
class Component;
}  // namespace ui

// Shows Text in an error box with one OK button for the current session. Never throws.
// The box belongs to the session whose event is running; Form and Control only name where
// it was raised from and may be null.
void ShowErrorMsg(ui::Form* Form, const std::string& Text, ui::Component* Control = nullptr);

// ShowErrorMsg, then ends the current event silently (throws ui::Abort).
[[noreturn]] void RaiseError(const std::string& Text, ui::Form* Form = nullptr,
                             ui::Component* Control = nullptr);
// The database refused a statement no check caught first: the user reads that nothing was
// saved, in the session's language; the database's text and the statement go to the log.
// Then the silent abort.
[[noreturn]] void RaiseDatabaseError(const std::string& DatabaseText, const std::string& Sql,
                                     ui::Form* Form = nullptr);
// The same for a refusal whose statement is not at hand (a lock, a unit of work that
// could not begin or commit): Detail goes to the log.
[[noreturn]] void RaiseDbError(const std::string& Detail, ui::Form* Form = nullptr);
// An information box with one OK button, then the silent abort.
[[noreturn]] void RaiseInfo(const std::string& Text, ui::Form* Form = nullptr);

// The Arabic text in an Arabic (right-to-left) session, else the English text.
std::string LangText(const std::string& ArabicText, const std::string& EnglishText);
// Kept for the engines that call it: it follows the session's language too, so an engine's
// refusal reads in the language of the session that caused it.
std::string LangTextGlobal(const std::string& ArabicText, const std::string& EnglishText);
// True when the current session works in Arabic; English when no session is current.
bool SessionIsRTL();

// In an Arabic session, a few fixed English texts are shown by their Arabic twin; any other
// text is shown unchanged. Always ends in the silent abort.
[[noreturn]] void ShowTranslatedError(const std::string& Text, ui::Form* Form = nullptr);
// The Arabic twin of one of those fixed texts (exact, case-sensitive match), or "" .
std::string TranslatedErrorText(const std::string& EnglishText);

// True when Text holds at least one Arabic letter (hamza to ghain, tatweel to yeh) or the
// multiplication sign: the letters a search takes as asking for the Arabic name column.
bool HasArabicAnsiChar(const std::string& Text);

// The reversible letter code: every character becomes two letters of "ABCDEFGHIJKLMNOP",
// low four bits first. No value for a text with a character of code 256 or above, which
// sixteen letters cannot code (percent-encode such texts first: URLEncode).
std::optional<std::string> StrToLetterHex_2(const std::string& Text);

// Web sessions have no child windows: nothing to close, so always true.
bool CloseMDIChildren();

// All bytes of a file (opened read-only). Throws std::system_error when it cannot be read.
std::string LoadFileToStream(const std::string& FileName);
