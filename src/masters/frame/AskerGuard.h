#pragma once
// Questions, prompts and pickers answer later, in an event of their own. By then another
// user may have logged in on the same browser: an answer acts only while the user who
// asked is still the session's user, and does nothing otherwise.
#include <functional>
#include <utility>

#include "frame/security/SecRecords.h"

namespace masters {

// Wraps an answer handler: it runs only when the session's user is the one logged in now.
template <class... Args>
std::function<void(Args...)> ForAsker(std::function<void(Args...)> answer) {
  const int asker = SessionUserId();
  return [asker, answer = std::move(answer)](Args... args) {
    if (asker == 0 || SessionUserId() != asker) return;
    if (answer) answer(std::forward<Args>(args)...);
  };
}

}  // namespace masters
