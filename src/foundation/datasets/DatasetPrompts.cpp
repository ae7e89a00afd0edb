/*
 * Keeps one process-wide set of hooks and routes the datasets' questions, error boxes and aborts
 * through it, with a fallback for each hook that is empty.
 */
#include "foundation/datasets/DatasetPrompts.h"

#include <mutex>

#include "platform/db/DatasetError.h"

namespace {

std::mutex mu;
DatasetPrompts installed;

// Returns a copy, so the hook runs after the mutex is released: one that waits for the user blocks
// nobody, and one may install new hooks.
DatasetPrompts current() {
  std::lock_guard<std::mutex> lock(mu);
  return installed;
}

}  // namespace

void SetDatasetPrompts(DatasetPrompts prompts) {
  std::lock_guard<std::mutex> lock(mu);
  installed = std::move(prompts);
}

bool DatasetConfirm(const std::string& text) {
  auto p = current();
  return p.confirm ? p.confirm(text) : false;
}

void DatasetShowError(const std::string& text) {
  auto p = current();
  if (p.showError) p.showError(text);
}

void DatasetErrorAndAbort(const std::string& arabic, const std::string& english, bool rightToLeft) {
  auto p = current();
  if (p.errorAndAbort) p.errorAndAbort(arabic, english, rightToLeft);
  // A hook that returned must still not let the operation go on.
  throw db::DatasetError(arabic, english);
}

void DatasetAbortSilently() {
  auto p = current();
  if (p.abortSilently) p.abortSilently();
  throw db::DatasetAbort();
}
