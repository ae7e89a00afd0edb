#include "foundation/library/LibraryDialogs.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex hooksLock;
LibraryDialogHooks hooks;

LibraryDialogHooks currentHooks() {
  std::lock_guard guard(hooksLock);
  return hooks;
}
}  // namespace

void SetLibraryDialogHooks(LibraryDialogHooks next) {
  std::lock_guard guard(hooksLock);
  hooks = std::move(next);
}

void LibraryShowError(const std::string& message) {
  auto h = currentHooks();
  if (h.showError) {
    h.showError(message);
    return;
  }
  std::fprintf(stderr, "Error: %s\n", message.c_str());
}

void LibraryShowErrorAndAbort(const std::string& message) {
  LibraryShowError(message);
  auto h = currentHooks();
  if (h.abort) h.abort(message);
  // A hook that returns would let the caller run on with a bad state.
  throw LibraryAbort(message);
}

bool LibraryConfirm(const std::string& message, bool defaultYes) {
  auto h = currentHooks();
  if (h.confirm) return h.confirm(message, defaultYes);
  // Nobody can answer a question on the server: take the default button.
  return defaultYes;
}
