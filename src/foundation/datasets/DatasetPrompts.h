#pragma once
// The questions and error boxes of the screens' datasets (delete confirmation, posted
// record, related data). The datasets have no UI: the session module installs hooks
// that show them in the browser. Without hooks a question takes its default answer
// (No), an error box shows nothing, and aborts throw.
#include <functional>
#include <string>

struct DatasetPrompts {
  // Yes/No question whose default button is No; true for Yes.
  std::function<bool(const std::string& text)> confirm;
  // Error box; returns when closed.
  std::function<void(const std::string& text)> showError;
  // Error box with the text of the form's direction, then ends the operation (must not
  // return). Default: throws db::DatasetError carrying both texts.
  std::function<void(const std::string& arabic, const std::string& english, bool rightToLeft)> errorAndAbort;
  // Ends the operation without a message (must not return). Default: throws db::DatasetAbort.
  std::function<void()> abortSilently;
};

// Installs the hooks; an empty member keeps the default for it.
void SetDatasetPrompts(DatasetPrompts prompts);

bool DatasetConfirm(const std::string& text);
void DatasetShowError(const std::string& text);
[[noreturn]] void DatasetErrorAndAbort(const std::string& arabic, const std::string& english, bool rightToLeft);
[[noreturn]] void DatasetAbortSilently();
