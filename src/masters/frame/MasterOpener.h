#pragma once
// Openers of the master screens: each screen registers its action name with one of
// these and its screen key with its titles.
//
//   RegisterProc("CommEdit", [] { masters::OpenMasterScreen<TCommEdit>("Comm_Edit", ""); });
//   RegisterScreen("Comm_Edit", "Commissaries", "مندوبين المبيعات");
#include <string>

#include "foundation/routines/Messages.h"
#include "frame/security/SecRecords.h"
#include "masters/frame/MasterForm.h"
#include "platform/ui/Form.h"

namespace masters {

// Shows the session's single instance of screen F (created, its data opened, on first
// use; an open one is only shown again). With a right ("open", or "Edit" for a screen
// that asks that one to open), a user without it gets the no-permission text and no
// screen.
template <class F>
void OpenMasterScreen(const std::string& screenKey, const std::string& right) {
  if (!right.empty() && !HasPermission(screenKey, right)) RaiseError(NoPermissionText());
  F& f = ui::FormInstance<F>();
  f.Show();
}

}  // namespace masters
