#pragma once
// How the library reports its own programming errors (an unknown message
// number, an index out of range) and asks its rare questions. The library has
// no UI: the session module installs hooks that show the text and end the
// caller's event quietly. Without hooks an error is written to stderr, a
// question takes its default answer, and the abort throws LibraryAbort.
#include <functional>
#include <stdexcept>
#include <string>

// Thrown by the default abort hook; carries the reported text.
struct LibraryAbort : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LibraryDialogHooks {
  std::function<void(const std::string& message)> showError;
  // Yes/No question; returns true for Yes. defaultYes is the default button.
  std::function<bool(const std::string& message, bool defaultYes)> confirm;
  // Ends the caller's operation; must not return (throw the UI's abort).
  std::function<void(const std::string& message)> abort;
};

// Installs the hooks; an empty member keeps the built-in default for it.
void SetLibraryDialogHooks(LibraryDialogHooks hooks);

// Shows an error and returns.
void LibraryShowError(const std::string& message);
// Shows an error, then aborts the caller.
[[noreturn]] void LibraryShowErrorAndAbort(const std::string& message);
// Asks a Yes/No question.
bool LibraryConfirm(const std::string& message, bool defaultYes);
