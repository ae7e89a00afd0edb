/*
 * Turns the yes-or-no answer of HasPermission into a guard for screen operations. A refusal leaves
 * through RaiseError, so the caller's next statement runs just when the right is held.
 */
#include "frame/security/Permissions.h"

#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/security/SecRecords.h"

namespace {

// The operation word may be in any letter case, since HasPermission upper-cases it. The two texts
// are the refusal in Arabic and English.
bool Check(const std::string& key, const char* operation, const char* arabic, const char* english) {
  if (HasPermission(key, operation)) return true;
  RaiseError(LangText(arabic, english));
}

}  // namespace

bool CheckOpenPermission(const std::string& ScreenKey) {
  return Check(ScreenKey, "open", "ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task");
}

bool CheckAddPermission(const std::string& ScreenKey) {
  return Check(ScreenKey, "Add", "عفواً ، ليس لديك صلاحية الإضافة.", "Sorry, you are not permitted to add.");
}

bool CheckEditPermission(const std::string& ScreenKey) {
  return Check(ScreenKey, "Edit", "عفواً ، ليس لديك صلاحية التعديل.", "Sorry, you are not permitted to edit.");
}

bool CheckDeletePermission(const std::string& ScreenKey) {
  return Check(ScreenKey, "Delete", "عفواً ، ليس لديك صلاحية الإلغاء", "Sorry, you are not permitted to delete.");
}

bool UsesPOS() {
  const TUniMainModule* m = UniMainModule();
  // Without a session module or loaded settings the answer is false.
  return m && m->SetupData && m->SetupData->POSNo > 0;
}
