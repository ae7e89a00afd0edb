#pragma once
// The language the library's own texts follow. The library sits below the
// session module, so it never asks a session directly: the session module
// installs a provider at start-up that answers "is the current session
// right-to-left (Arabic)?". Without a provider every text is English.
#include <functional>
#include <string>

// Installs (or, with an empty function, removes) the language provider.
void SetLanguageProvider(std::function<bool()> provider);

// True when the current caller works in Arabic (right-to-left).
bool LibraryIsRTL();

// The Arabic text for a right-to-left caller, else the English text.
const std::string& BiDiText(const std::string& arabic, const std::string& english);
std::string BiDiText(const char* arabic, const char* english);
