/*
 * Logs a web customer in: btnOkClick asks the throttle, reads the account, has the password
 * checked and passes the result to checked, which shows an error or makes the customer the
 * session's user and reopens the start page. With a session the check goes through offload, and
 * checking_ keeps further clicks out until its result arrives; without one it runs at once. The
 * account travels by value to the end, so the right to log in is judged as it stood when the row
 * was read.
 */
#include "webshop/ShopLogin.h"

#include <typeinfo>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionSettings.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/login/LoginThrottle.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/CustRegEdit.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"
#include "webshop/ShopStart.h"

namespace webshop {

TCustomerAccount ReadCustomerAccount(const std::string& userName, int today) {
  TCustomerAccount a;
  const auto coded = StrToLetterHex(userName);
  // A name that cannot be coded, or codes to nothing, gives found = false just as an unknown name
  // does, so callers need no case of their own for it.
  if (!coded || coded->empty()) return a;
  auto r = ShopConn().Db()->query(
      "Select Cust_id, User_name, User_pass, EnableLogin, Approved, Is_active, Expires, Expire_date, "
      "Favourite_Store_id From Customers Where User_name = ?",
      {*coded});
  if (!r.ok || r.rows.empty()) return a;
  const auto& row = r.rows[0];
  a.found = true;
  a.Cust_id = static_cast<int>(row[0].AsInteger());
  a.User_name = row[1].AsString();
  a.stored = row[2].AsString();
  // Dates are yyyymmdd numbers, so comparing them compares days, and the last day still counts:
  // with 20250131 stored, 20250131 may log in and 20250201 may not. An Expire_date of 0 means no
  // expiry, even when Expires is set.
  const bool expired = row[6].AsInteger() != 0 && row[7].AsInteger() > 0 && today > row[7].AsInteger();
  a.mayLogIn = row[3].AsInteger() != 0 && row[4].AsInteger() != 0 && row[5].AsInteger() != 0 && !expired;
  a.Favourite_Store_id = static_cast<int>(row[8].AsInteger());
  return a;
}

PasswordCheck VerifyCustomerPassword(const TCustomerAccount& account, const std::string& password) {
  if (!account.found || account.stored.empty()) {
    // The result is dropped on purpose: the call is made for the time it takes, so that an unknown
    // name or an account without a password answers no faster than a real one.
    CheckStoredPassword(DummyPasswordHash(), password);
    return PasswordCheck::NotSet;
  }
  return CheckStoredPassword(account.stored, password);
}

void LogInCustomer(const TCustomerAccount& account) {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // A new record is filled and then replaces the old one whole, so nothing of a previous user
  // carries over.
  auto u = std::make_shared<TzSecUserInfo>();
  u->ISCustomer = true;
  u->User_ID = account.Cust_id;
  u->User_name = account.User_name;
  u->Favourite_Store_id = account.Favourite_Store_id;
  m->UserInfo = u;
  if (ui::Session* s = ui::Session::current()) s->setLoggedIn(true);
  LoadSetupData(0, 0);
}

}  // namespace webshop

namespace {

std::string ClientAddress() {
  ui::Session* s = ui::Session::current();
  // Without a session or a known address the loopback address stands in, so the throttle and the
  // log still get a value.
  return s && !s->client().ip.empty() ? s->client().ip : "127.0.0.1";
}

std::string WrongText() {
  return LangText("اسم المستخدم  أو كلمة المرور غير صحيحة.", "Incorrect user name or password.");
}

}  // namespace

TShopLogin::TShopLogin() {
  setName("ShopLogin");
  Caption = ui::BiStr("دخول العملاء", "Customer login");
  Width = 380;
  auto& body = webshop::BoxGrid(*this, "pnlBody", ui::Align::Client, 2);
  XUserName = &webshop::CaptionedEdit(*this, body, "XUserName", "اسم المستخدم", "User name");
  XPassword = &webshop::CaptionedEdit(*this, body, "XPassword", "كلمة المرور", "Password");
  XPassword->PasswordChar.assign(1, '#');
  auto& buttons = webshop::ButtonBar(*this);
  const auto added = AddDialogButtons(
      *this, buttons,
      {{.name = "btnOk", .arabic = "دخول", .english = "Login", .glyph = "ok", .isDefault = true},
       {.name = "btnRegister", .arabic = "تسجيل عميل جديد", .english = "Register"},
       {.name = "btnCancel", .arabic = "إلغاء", .english = "Cancel", .glyph = "cancel", .isCancel = true}});
  // The indexes follow the order of the list above: 0 Login, 1 Register, 2 Cancel. A button
  // inserted there shifts these handlers.
  added[0]->OnClick = [this] { btnOkClick(); };
  added[1]->OnClick = [this] {
    Close();
    ShowCustRegEdit();
  };
  added[2]->OnClick = [this] { Close(); };
  OnCreate = [this] { InitForm(*this, 2, 0, 4); };
  OnShow = [this] { XUserName->SetFocus(); };
}

void TShopLogin::btnOkClick() {
  // A click while a check is running is dropped before it reaches the throttle, so it does not
  // start another attempt.
  if (checking_) return;
  const std::string address = ClientAddress();
  const std::string name = XUserName->Text, password = XPassword->Text;
  // Asked before the database is read, so an attempt that must wait costs neither a query nor a
  // hash. A result above 0 is the number of seconds to wait.
  const int wait = LoginThrottle().Begin(address, name);
  if (wait > 0) {
    ShowErrorMsg(this, ReplaceStr(LangText("محاولات دخول خاطئة كثيرة. حاول مرة أخرى بعد @ ثانية.",
                                           "Too many failed logins. Try again in @ seconds."),
                                  "@", std::to_string(wait), 0));
    return;
  }
  const webshop::TCustomerAccount account = webshop::ReadCustomerAccount(name, TodayIntDate());
  ui::Session* session = ui::Session::current();
  if (!session) {
    checked(account, name, password, webshop::VerifyCustomerPassword(account, password));
    return;
  }
  checking_ = true;
  session->offload<PasswordCheck>(
      [account, password] { return webshop::VerifyCustomerPassword(account, password); },
      [account, name, password](std::optional<PasswordCheck> check) {
        ui::Session* s = ui::Session::current();
        // The form may be gone by the time the check ends, so it is looked up again instead of
        // being captured. One that is not waiting for a check ignores the result.
        auto* f = s ? dynamic_cast<TShopLogin*>(s->formOfType(typeid(TShopLogin))) : nullptr;
        if (!f || !f->checking_) return;
        f->checking_ = false;
        f->checked(account, name, password, check);
      });
}

void TShopLogin::checked(const webshop::TCustomerAccount& account, const std::string& name,
                         const std::string& password, std::optional<PasswordCheck> check) {
  // An empty check, with no result from the offloaded work, counts as a wrong password.
  const bool right = check && (*check == PasswordCheck::Match || *check == PasswordCheck::MatchRehash);
  const std::string address = ClientAddress();
  if (!right || !account.mayLogIn) {
    ui::LogLine("Customer login failed from " + address + ": " +
                (right ? "the account is not enabled, approved, active or valid" : "wrong user name or password"));
    // A right password of an account that may not log in says so; anything else says
    // only that the name or the password is wrong.
    ShowErrorMsg(this, right ? LangText("هذا الحساب غير مفعل بعد أو انتهت صلاحيته.",
                                        "This account is not activated yet or has expired.")
                             : WrongText());
    return;
  }
  // Success is the one outcome reported back to the throttle; a failed login has returned above
  // without a call.
  LoginThrottle().Succeeded(address, name);
  if (*check == PasswordCheck::MatchRehash) {
    // The stored hash can be renewed only here, while the typed password is at hand. An empty hash
    // is not written: VerifyCustomerPassword answers NotSet for an empty stored password, which
    // would lock the customer out.
    const std::string hash = HashPassword(password);
    if (!hash.empty())
      webshop::ShopConn().Db()->exec("Update Customers Set User_pass = ? Where Cust_id = ?", {hash, account.Cust_id});
  }
  // Must come before ReopenShopStart: the new page takes its store and its buttons from
  // ShopCustomer, which goes by the UserInfo set here.
  webshop::LogInCustomer(account);
  XPassword->Text.clear();
  ModalResult = ui::mrOk;
  Close();
  // The customer's store may show other items.
  ReopenShopStart();
}

void ShowShopLogin() {
  auto& f = ui::FormInstance<TShopLogin>();
  f.XPassword->Text.clear();
  f.ShowModal([](int) {});
}
