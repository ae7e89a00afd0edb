/*
 * Gives the administration screens their shared services: the session user's rights, counts of the
 * users who can still edit permissions, pickers for a date, store or terminal, and common
 * messages. Rights are read from the session user on each call, while names and counts come from
 * the session's database connection. Without a connection, or when a query fails, those lookups
 * answer with an empty name or 0. A picker hands over to the function set through SetAdminPickers
 * and falls back to a plain prompt when none is set.
 */
#include "frame/admin/AdminServices.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UserSecurity.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"

namespace {

// Built on first use, so it is ready whenever SetAdminPickers is called. There is one set for the
// whole process, not one per session.
TAdminPickers& Pickers() {
  static TAdminPickers pickers;
  return pickers;
}

// Null when nobody is logged in, which makes each AdminCan function below answer false.
const TzSecUsersPreviliges* Rights() {
  const TzSecUserInfo* u = SessionUser();
  return u ? &u->secUser : nullptr;
}

// The name of a row of a table with an Arabic and an English name column, in the session
// language; "" when there is no such row.
std::string NameOf(const std::string& table, const std::string& key, const std::string& nameA,
                   const std::string& nameE, std::int64_t id) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) return {};
  // Only the id is bound. The table and column names are pasted into the statement, so they must
  // be fixed names from the program, as in PickStore and PickPOS.
  auto r = c->Db()->query("Select " + nameA + ", " + nameE + " From " + table + " Where " + key + " = ?", {id});
  if (!r.ok || r.rows.empty()) return {};
  return (SessionIsRTL() ? r.rows[0][0] : r.rows[0][1]).AsString();
}

void PromptId(const std::string& caption, const std::string& table, const std::string& key,
              const std::string& nameA, const std::string& nameE,
              std::function<void(int, const std::string&)> onPick) {
  // The upper limit is the largest int, the type onPick takes. The callback captures copies
  // because it may run after this function has returned and its reference parameters are gone.
  ui::PromptInt(caption, caption, 0, 1, 2147483647,
                [=](int result, std::int64_t id) {
                  if (result != ui::mrOk) return;
                  const std::string name = NameOf(table, key, nameA, nameE, id);
                  if (name.empty()) {
                    // Nothing is chosen; the user learns why the field stayed as it was.
                    ShowErrorMsg(nullptr, LangText("لا يوجد سجل بهذا الرقم", "There is no record with this number"));
                    return;
                  }
                  onPick(static_cast<int>(id), name);
                });
}

// Counts the users who can log in today and edit permissions among the rows the
// criterion picks (the criterion compares one column with the id).
int CountKeepers(const char* criterion, int id) {
  // The criterion must start with " And" and hold exactly one placeholder, because it is appended
  // to the statement and its id is bound second, after today's date. An account still counts on
  // its expiry day and stops the day after; a missing or zero date never expires.
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) return 0;
  // The login refuses an account whose expiry switch is on and whose date has passed.
  auto r = c->Db()->query(
      std::string("Select Count(*) From secUsers Where Parent_id > 0 And (Features & 16) <> 0 And "
                  "(Coalesce(Expires, 0) = 0 Or Coalesce(Expire_date, 0) <= 0 Or Expire_date >= ?)") +
          criterion,
      {db::Value(static_cast<std::int64_t>(TodayIntDate())), db::Value(static_cast<std::int64_t>(id))});
  return r.ok ? static_cast<int>(r.scalar().AsInteger()) : 0;
}

}  // namespace

// When this is true and PermissionKeepersBesides gives 0 for the same user, that user is the only
// one left who can edit permissions.
bool IsPermissionKeeper(int UserId) { return CountKeepers(" And User_id = ?", UserId) > 0; }
int PermissionKeepersBesides(int UserId) { return CountKeepers(" And User_id <> ?", UserId); }
int PermissionKeepersInGroup(int GroupId) { return CountKeepers(" And Parent_id = ?", GroupId); }
int PermissionKeepersOutsideGroup(int GroupId) { return CountKeepers(" And Parent_id <> ?", GroupId); }

// The same test as the statement in CountKeepers, for values passed in instead of stored ones, so
// the two must change together. Features 24 (16 + 8) has the needed bit, 15 does not; an
// ExpireDate of 0 sets no limit.
bool KeepsPermissions(int Features, bool Expires, int ExpireDate, int Today) {
  return (Features & 16) != 0 && !(Expires && ExpireDate > 0 && Today > ExpireDate);
}

void RaiseLastPermissionKeeper(ui::Form* owner) {
  RaiseError(LangText("يجب أن يبقى مستخدم واحد على الأقل يستطيع الدخول ويملك صلاحية تعديل الصلاحيات.",
                      "At least one user who can log in must keep the right to edit permissions."),
             owner);
}

// Created on the first call and then kept by the session's main module, which owns it, so callers
// must not delete the pointer. Null when there is no module or connection.
TUserSecurity* AdminUserSecurity() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn) return nullptr;
  if (!m->UserSecurity) m->UserSecurity = TUserSecurity::CreateUser(*m->Conn);
  return m->UserSecurity.get();
}

bool AdminCanAddGroup() { return Rights() && Rights()->CanAddGroup; }
bool AdminCanDelGroup() { return Rights() && Rights()->CanDelGroup; }
bool AdminCanAddUser() { return Rights() && Rights()->CanAddUser; }
bool AdminCanDelUser() { return Rights() && Rights()->CanDelUser; }
bool AdminCanEditPerm() { return Rights() && Rights()->CanEditPerm; }
bool AdminCanViewUserLog() { return Rights() && Rights()->CanViewUserLog; }

void RaiseNoPremission() {
  RaiseError(LangText("ليس لديك الصلاحية لتنفيذ هذا الامر", "You have no premission to do this task"));
}

void RaiseNoPermission() {
  RaiseError(LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"));
}

// Replaces the whole set, so a picker left empty in the new one goes back to its prompt.
void SetAdminPickers(TAdminPickers pickers) { Pickers() = std::move(pickers); }
const TAdminPickers& AdminPickers() { return Pickers(); }

// With the built-in prompt, onDate runs only for a confirmed day that exists. After a cancel or an
// unusable date it is simply not called, so callers must not wait for an answer.
void PickDate(std::function<void(int)> onDate) {
  if (Pickers().PickDate) {
    Pickers().PickDate(std::move(onDate));
    return;
  }
  ui::PromptText(LangText("التقويم", "Calendar"), LangText("التاريخ (يوم/شهر/سنة)", "Date (day/month/year)"),
                 IntDateToStr(TodayIntDate()), [onDate = std::move(onDate)](int result, const std::string& text) {
                   if (result != ui::mrOk) return;
                   // The text is prefilled the way the session writes dates (year first in
                   // Arabic) and may be typed either way round.
                   const int date = EnteredDateToInt(text);
                   // A day that does not exist is no choice.
                   if (date > 0 && IsValidDateInt(date)) onDate(date);
                 });
}

void PickStore(std::function<void(int, const std::string&)> onPick) {
  if (Pickers().PickStore) {
    Pickers().PickStore(std::move(onPick));
    return;
  }
  PromptId(LangText("رقم المستودع", "Store number"), "Stores", "Store_id", "Store_name", "Store_nameE",
           std::move(onPick));
}

void PickPOS(std::function<void(int, const std::string&)> onPick) {
  if (Pickers().PickPOS) {
    Pickers().PickPOS(std::move(onPick));
    return;
  }
  // The same name column is passed twice, so the terminal's name is the same in both session
  // languages.
  PromptId(LangText("رقم نقطة البيع", "Terminal number"), "POS", "POS_id", "POS_name", "POS_name",
           std::move(onPick));
}

// Takes over the form's OnKeyDown, replacing a handler set earlier. Escape together with Shift,
// Ctrl or Alt is left alone.
void CloseOnEscape(ui::Form& form, std::function<void()> close) {
  form.KeyPreview = true;
  form.OnKeyDown = [close = std::move(close)](ui::KeyEvent& key) {
    if (key.code != ui::VK_ESCAPE || key.shift || key.ctrl || key.alt) return;
    // Marked before close() runs, so the event is not touched after the form may have gone.
    key.handled = true;
    close();
  };
}

void RegisterAdminScreens() {
  RegisterScreen("Settings_General", "Settings_General", "خيارات عامة");
  RegisterScreen("Group_Details", "Group_Details", "بيانات مجموعة");
  RegisterScreen("User_Details", "User_Details", "بيانات مستخدم");
  RegisterScreen("Group_Sec", "Group_Sec", "المجموعات والمستخدمين");
}
