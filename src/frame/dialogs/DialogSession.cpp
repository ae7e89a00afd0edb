/*
 * Counts a session as logged in once its user record has a non-zero User_ID.
 */
#include "frame/dialogs/DialogSession.h"

#include "foundation/session/UniMainModule.h"
#include "frame/security/SecRecords.h"

bool DialogUserLoggedIn() {
  const TUniMainModule* m = UniMainModule();
  return m && m->UserInfo && m->UserInfo->User_ID != 0;
}
