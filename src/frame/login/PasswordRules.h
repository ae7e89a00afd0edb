#pragma once
// What a password chosen or changed in the browser must be: the first administrator's
// password at the login and a user's password in the user editor. Passwords stored before
// the rule existed keep working; only the ones typed from now on are checked.
#include <string>

inline constexpr int kMinPasswordLength = 8;

// True when the password has at least kMinPasswordLength characters (letters, not bytes).
bool PasswordLongEnough(const std::string& password);
// "A password must have at least 8 characters." in the session's language.
std::string ShortPasswordText();
