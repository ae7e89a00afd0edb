#include "frame/login/PasswordRules.h"

#include "foundation/routines/Messages.h"

bool PasswordLongEnough(const std::string& password) {
  int letters = 0;
  // Every UTF-8 character has exactly one byte that is not a continuation byte.
  for (unsigned char c : password)
    if ((c & 0xC0) != 0x80) ++letters;
  return letters >= kMinPasswordLength;
}

std::string ShortPasswordText() {
  return LangText("يجب ألا تقل كلمة المرور عن " + std::to_string(kMinPasswordLength) + " أحرف.",
                  "A password must have at least " + std::to_string(kMinPasswordLength) + " characters.");
}
