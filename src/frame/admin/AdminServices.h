#pragma once
// What the administration screens share: the session's user security service, the two
// refusal texts of missing administration rights, the pickers they borrow from other
// parts of the program, and the registration of their screen keys.
#include <functional>
#include <string>
#include <vector>

#include "frame/admin/MainStockStore.h"
#include "platform/ui/Form.h"

class TUserSecurity;

// The session's user security service; made on the session's connection when the login
// has not made it yet. Null without a connection.
TUserSecurity* AdminUserSecurity();

// True when the logged-in user holds that administration right.
bool AdminCanAddGroup();
bool AdminCanDelGroup();
bool AdminCanAddUser();
bool AdminCanDelUser();
bool AdminCanEditPerm();
bool AdminCanViewUserLog();

// "You have no premission to do this task": a missing administration right.
[[noreturn]] void RaiseNoPremission();
// "You do not have permission to do this task": a missing screen right.
[[noreturn]] void RaiseNoPermission();

// Users (not groups) who can log in today and hold "Edit permissions": without one,
// nobody could ever change a right again. The change that would take the last of them
// away (deleting, editing, expiring or regrouping them) is refused.
bool IsPermissionKeeper(int UserId);
int PermissionKeepersBesides(int UserId);
int PermissionKeepersInGroup(int GroupId);
int PermissionKeepersOutsideGroup(int GroupId);
// Whether a user row with these values could log in on that day and edit permissions.
bool KeepsPermissions(int Features, bool Expires, int ExpireDate, int Today);
// "At least one user who can log in must keep the right to edit permissions."
[[noreturn]] void RaiseLastPermissionKeeper(ui::Form* owner = nullptr);

// The pickers of other parts of the program, installed at program start. Each calls back
// only when the user chose something.
struct TAdminPickers {
  // The calendar: the chosen date (yyyymmdd).
  std::function<void(std::function<void(int date)>)> PickDate;
  // The store picker and the point-of-sale terminal picker: id and name in the session
  // language.
  std::function<void(std::function<void(int id, const std::string& name)>)> PickStore;
  std::function<void(std::function<void(int id, const std::string& name)>)> PickPOS;
  // The main stock's stores through the session's open link. False, with the reason to
  // show, when the main stock does not answer.
  std::function<bool(std::vector<TMainStockStore>& stores, std::string& error)> MainStockStores;
  // The main-stock connection setup; calls back when it closes with OK.
  std::function<void(std::function<void()>)> SetupMainStockConnection;
};
void SetAdminPickers(TAdminPickers pickers);
const TAdminPickers& AdminPickers();

// The installed picker, or a prompt for the value when none is installed: a date typed
// as day/month/year, a store or terminal typed by its number (one that does not exist is
// refused with the caller's text).
void PickDate(std::function<void(int date)> onDate);
void PickStore(std::function<void(int id, const std::string& name)> onPick);
void PickPOS(std::function<void(int id, const std::string& name)> onPick);

// The current session's open instance of F, or null: what a dialog's callback, which may
// run after its form has closed, uses to reach the form.
template <class F>
F* OpenFormOf() {
  ui::Session* s = ui::Session::current();
  ui::Form* f = s ? s->formOfType(typeid(F)) : nullptr;
  return f && !f->closed() ? static_cast<F*>(f) : nullptr;
}

// Esc without modifier keys, on the form or any of its controls, runs close.
void CloseOnEscape(ui::Form& form, std::function<void()> close);

// Registers the screen keys rights are given on: "Settings_General", "Group_Details",
// "User_Details" and "Group_Sec" (once, at program start).
void RegisterAdminScreens();
