#pragma once
// What the main form needs of the login and of the logged-in user, in one place.
#include <functional>
#include <string>

// Shows the login dialog modally; done receives its modal result (1 = a user logged in).
void ShowLoginDialog(std::function<void(int)> done);
// The logged-in user of the current session (0 and "" when nobody is logged in).
int LoggedInUserId();
std::string LoggedInUserName();
// True when the session's user is a web-shop customer, not staff.
bool LoggedInIsCustomer();
// Forgets the session's user, rights and user service.
void ClearLoggedInUser();
// The user's right of an operation ("Open", "Add", "Edit", "Delete") on a screen key.
bool UserHasPermission(const std::string& key, const std::string& operation);
