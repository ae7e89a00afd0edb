#pragma once
// Setting values are stored as text: flags "True"/"False", integers in decimal, amounts in
// decimal with "." whatever the session's language. Reading is strict: a text that is not
// a value of the kind gives no value (the caller falls back to the setting's default).
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/Money.h"

std::string FlagToSettingText(bool v);
std::string IntToSettingText(int v);
std::string AmountToSettingText(Currency v);

// "True"/"False" in any letter case, or a number: 0 false, any other true ("-1", "1").
std::optional<bool> SettingTextToFlag(std::string_view text);
// A whole decimal number within 32 bits, blanks around allowed.
std::optional<int> SettingTextToInt(std::string_view text);
// A decimal number with "." (a lone "," written by an older Arabic-locale program also
// reads as the decimal separator); at most four decimals are kept.
std::optional<Currency> SettingTextToAmount(std::string_view text);

// Length in characters (not bytes) of UTF-8 text, as the database counts it.
size_t Utf8Length(std::string_view text);
