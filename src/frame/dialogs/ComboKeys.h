#pragma once
// Keys of combos filled by the shared combo filler: the filler appends to the hint "|-1"
// and then "," and each item's key, in item order, so entry 0 of that list (-1) stands
// for no choice and entry i + 1 is the key of item i. Items may also read "key: name".
#include <string>

namespace ui {
class ComboBox;
}

// Drops one leading character of Chars, then copies up to the next character of Chars:
// the first field of Text.
void StripLeadingChars(const std::string& Text, const std::string& Chars, std::string& Result);
// Index of the item whose key is Key; -1 for Key -1 or a key not in the list.
int ComboKeyIndex(const ui::ComboBox& Combo, int Key);
// Key of the chosen item; -1 with nothing chosen or a key list too short.
int ComboSelectedKey(const ui::ComboBox& Combo);
// Chooses the first item whose text before the first ":" is KeyText and answers its
// index; none: answers 0 and leaves the choice alone.
int ComboIndexOfText(ui::ComboBox& Combo, const std::string& KeyText);
// The chosen item's text before the first ":"; "0" with nothing chosen.
void ComboSelectedText(const ui::ComboBox& Combo, std::string& Text);
