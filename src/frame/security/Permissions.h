#pragma once
// The checks screens make at the start of an operation, by screen key. Each answers true
// when the logged-in user has the right; otherwise it shows the standard refusal in the
// session's language and ends the current event (silent abort), so it never answers false.
#include <string>

bool CheckOpenPermission(const std::string& ScreenKey);
bool CheckAddPermission(const std::string& ScreenKey);
bool CheckEditPermission(const std::string& ScreenKey);
bool CheckDeletePermission(const std::string& ScreenKey);

// True when this installation works at a point-of-sale terminal (POSNo of the session's
// settings above 0).
bool UsesPOS();
