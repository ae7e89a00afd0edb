/*
 * Chooses between Arabic and English texts by asking an installed callback. Callers take a shared
 * copy of it under the lock, so replacing the provider cannot destroy one that is still running.
 */
#include "foundation/library/Language.h"

#include <memory>
#include <mutex>

namespace {
std::mutex providerLock;
std::shared_ptr<const std::function<bool()>> provider;
}  // namespace

void SetLanguageProvider(std::function<bool()> fn) {
  std::shared_ptr<const std::function<bool()>> next;
  // An empty function leaves the pointer null, which LibraryIsRTL answers with false.
  if (fn) next = std::make_shared<const std::function<bool()>>(std::move(fn));
  std::lock_guard guard(providerLock);
  provider = std::move(next);
}

bool LibraryIsRTL() {
  std::shared_ptr<const std::function<bool()>> current;
  {
    std::lock_guard guard(providerLock);
    current = provider;
  }
  // Called outside the lock: the provider may itself use library routines.
  return current && (*current)();
}

const std::string& BiDiText(const std::string& arabic, const std::string& english) {
  return LibraryIsRTL() ? arabic : english;
}

std::string BiDiText(const char* arabic, const char* english) {
  return LibraryIsRTL() ? std::string(arabic) : std::string(english);
}
