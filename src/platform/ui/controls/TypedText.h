#pragma once
// What a box or a grid's column refuses of a typed text: a character its filter does not
// take, or more characters than it holds. Nothing typed is dropped or cut: the whole text
// is refused with a message naming the box, and stays in it to be mended.
#include <optional>
#include <string>

#include "platform/sys/TextCharacters.h"
#include "platform/ui/controls/Edit.h"

namespace ui {

// Why a filter refuses a typed text, in both languages (what the box takes); nothing when
// every character is one it takes.
std::optional<BiStr> KeyFilterRefusal(KeyFilter filter, const std::string& typed);
// Why a filter refuses a text as its box hands it on (Edit::accept: an Arabic keyboard's
// digits already read as 0-9), with the same message: what a screen stores from such a box
// holds to this rule, wherever the text came from.
std::optional<BiStr> HandedOnRefusal(KeyFilter filter, const std::string& text);
// Why a box refuses a character of the text: a control character or a noncharacter, and in
// a box of one line a line break or a tab (sys::ForbiddenCharacter), the character named by
// its code; nothing when it holds none.
std::optional<BiStr> CharacterRefusal(const std::string& text, sys::TextLines lines);
// Why a box that holds at most `limit` characters (0: no limit) refuses the text; nothing
// when it fits.
std::optional<BiStr> LengthRefusal(const std::string& text, int limit);
// Why the box refuses the text (its filter, its characters, its CharLimit); nothing when it
// takes it.
std::optional<BiStr> TypedRefusal(const Edit& box, const std::string& text);
// A box of a number (its text is selected when it takes the focus, so that typing replaces
// it): a digits or number filter, or a data-aware box bound to a numeric field that takes
// its text as a number (no date).
bool HoldsNumber(const Edit& box);

}  // namespace ui
