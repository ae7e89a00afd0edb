#pragma once
// The component library's own dialogs, Base64 and the error log.
//
// These dialogs belonged to the server's desktop, where nobody answers in a server without
// a screen. Here each is written to the server log (caption and text) and answered at once
// with its default button, so no thread ever waits for an answer; the "...AndAbort" forms
// then end the caller's event quietly (ui::Abort).
#include <cstdint>
#include <string>

// Error dialog; a message equal to "Operation aborted" (any case) shows nothing.
void ShowError(const std::string& message);
[[noreturn]] void ShowErrorAndAbort(const std::string& message);
// Yes/No question; answers with the default.
bool SelectYes(const std::string& message, bool defaultYes);
void ShowErrorBox(const std::string& message);
[[noreturn]] void ShowErrorBoxAndAbort(const std::string& message);
// Picks the Arabic message for a right-to-left mode, else the English one.
void ShowBilingualErrorBox(const std::string& arabic, const std::string& english, bool rightToLeft);
[[noreturn]] void ShowBilingualErrorBoxAndAbort(const std::string& arabic, const std::string& english,
                                                bool rightToLeft);
// Yes/No with "Are you sure ?" (or its Arabic twin) added; answers with the default.
bool ConfirmBox(const std::string& message, bool defaultYes);
bool ConfirmBoxPlain(const std::string& message, bool defaultYes);

// The texts of a box as it would be shown: caption and full message (for the log).
struct ServerBoxText {
  std::string caption;
  std::string text;
};
ServerBoxText ErrorBoxText(const std::string& message);
ServerBoxText ConfirmBoxText(const std::string& message, bool withQuestion);

// True when the text holds one of the Arabic letters of the Windows-1256 code page
// (codes 193-223, 225, 227-230, 236, 237).
bool HasArabicChars(const std::string& text);

// Standard Base64 (RFC 4648, "=" padding).
std::string Base64Encode(const std::string& bytes);
// Throws std::runtime_error("Base64: Incorrect string format") for a length that is not a
// multiple of four or a character outside the alphabet.
std::string Base64Decode(const std::string& text);

// Appends one line to the error log (the program's own ".LOG" file, fixed at start).
void WriteErrorLog(const std::string& text);
void SetErrorLogFileName(const std::string& fileName);
std::string ErrorLogFileName();

std::string BoolToText(bool value);
std::string IntToText(std::int64_t value);
