#include "frame/login/SecLogin.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionSettings.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/login/LoginThrottle.h"
#include "frame/login/PasswordRules.h"
#include "frame/security/SecRecords.h"
#include "frame/security/SetupKey.h"
#include "frame/security/UserSecurity.h"
#include "platform/db/AnswerLimit.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

std::mutex openerMutex;
std::function<bool()> databaseOpener;

std::string ClientAddress() {
  ui::Session* s = ui::Session::current();
  return s && !s->client().ip.empty() ? s->client().ip : "127.0.0.1";
}

// A typed name as it may appear in one log line: control characters shown as "?".
std::string LogSafe(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 100)) out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  return out;
}

// A browser on the server computer, or one whose user typed the setup key in this session
// (to configure the server): the first password needs no key there.
bool ClientIsTrusted() {
  ui::Session* s = ui::Session::current();
  TUniMainModule* m = UniMainModule();
  return (s && s->client().loopback) || (m && m->SetupKeyAccepted);
}

bool SessionConnectedNow() {
  TUniMainModule* m = UniMainModule();
  return m && m->Conn && m->Conn->Connected();
}

}  // namespace

void TSecLogin::SetDatabaseOpener(std::function<bool()> opener) {
  std::lock_guard lk(openerMutex);
  databaseOpener = std::move(opener);
}

TSecLogin::TSecLogin() {
  setName("SecLogin");
  Caption = ui::BiStr("دخول المستخدم", "User login");
  Width = 360;
  // As tall as what it shows: the confirmation and setup-key rows appear only when needed.
  Height = 0;
  Fx.SetItems({{1, "اسم المستخدم  أو كلمة المرور غير صحيحة.", "Incorrect user name or password."},
               {2, "انتهت صلاحية هذا الحساب.", "This account has expired."},
               // The wait is kept per user name and address, and per address over all names.
               {3, "محاولات دخول خاطئة كثيرة. حاول مرة أخرى بعد @ ثانية.",
                "Too many failed logins. Try again in @ seconds."},
               {4, "هذا المستخدم ليس له كلمة مرور بعد: اختر كلمة مرور واكتبها مرة أخرى في \"تأكيد كلمة المرور\".",
                "This user has no password yet: choose one and type it again in \"Confirm password\"."},
               {5, "كلمتا المرور غير متطابقتين.", "The two passwords differ."},
               {6, "لا يوجد اتصال بقاعدة البيانات.", "The database is not connected."},
               {7, "لا يمكن اختيار كلمة المرور الأولى من جهاز آخر إلا بمفتاح الإعداد الذي طبعه الخادم عند بدئه.",
                "From another computer the first password is chosen only with the setup key the server "
                "printed at start."},
               {8, "أغلقت نافذة الدخول بعد ثلاث محاولات خاطئة.", "The login was closed after three failed attempts."},
               {9, "اكتب كلمة المرور الجديدة في \"كلمة المرور\" ثم مرة أخرى في \"تأكيد كلمة المرور\".",
                "Type the new password in \"Password\" and again in \"Confirm password\"."},
               {10,
                "تعذر الوصول إلى قاعدة البيانات: خادمها لا يستجيب أو رفض الاتصال. لم يتغير شيء؛ أعد المحاولة بعد قليل. "
                "التفاصيل في سجل البرنامج.",
                "The database cannot be reached: its server does not answer or refused the connection. Nothing was "
                "changed; try again in a moment. The details are in the program's log."}});

  FormCap = &add<ui::Panel>("FormCap");
  FormCap->Alignment = ui::Align::Top;
  FormCap->CaptionPanel = true;
  FormCap->setCaption("دخول المستخدم", "User login");

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Grid;
  body.Columns = 2;
  body.Gap = 6;
  body.Padding = 10;
  add<ui::Label>("lblUserName", &body).setCaption("اسم المستخدم", "User name");
  XUserName = &add<ui::Edit>("XUserName", &body);
  add<ui::Label>("lblPassword", &body).setCaption("كلمة المرور", "Password");
  XPassword = &add<ui::Edit>("XPassword", &body);
  XPassword->PasswordChar = "#";
  lblConfirm = &add<ui::Label>("lblConfirm", &body);
  lblConfirm->setCaption("تأكيد كلمة المرور", "Confirm password");
  XConfirm = &add<ui::Edit>("XConfirm", &body);
  XConfirm->PasswordChar = "#";
  lblSetupKey = &add<ui::Label>("lblSetupKey", &body);
  lblSetupKey->setCaption("مفتاح الإعداد", "Setup key");
  XSetupKey = &add<ui::Edit>("XSetupKey", &body);
  XSetupKey->PasswordChar = "*";
  XSetupKey->MaxLength = 64;
  showConfirm(false);

  auto& buttons = add<ui::Panel>("pnlButtons");
  buttons.Alignment = ui::Align::Bottom;
  buttons.ChildLayout = ui::Layout::Row;
  buttons.Gap = 8;
  buttons.Padding = 10;
  const auto added = AddDialogButtons(
      *this, buttons,
      {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true},  // Enter submits
       {.name = "btnCancel", .arabic = "إهمال", .english = "Cancel", .glyph = "cancel", .isCancel = true}});
  btnOk = added[0];
  btnCancel = added[1];

  btnOk->OnClick = [this] { btnOkClick(); };
  btnCancel->OnClick = [this] { Close(); };
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // The caption panel is the dialog's title: a title bar above it would say it twice.
    Border = ui::BorderStyle::None;
  };
  OnShow = [this] { formShow(); };
}

TSecLogin::~TSecLogin() = default;

void TSecLogin::showConfirm(bool on) {
  choosingPassword_ = on;
  lblConfirm->Visible = on;
  XConfirm->Visible = on;
  XConfirm->Text.clear();
  // Whoever reaches a new server first would own it: from another computer the first
  // password also needs the setup key printed on the server's console.
  const bool keyNeeded = on && !ClientIsTrusted();
  lblSetupKey->Visible = keyNeeded;
  XSetupKey->Visible = keyNeeded;
  XSetupKey->Text.clear();
}

bool TSecLogin::openDatabase() {
  TUniMainModule* m = UniMainModule();
  if (!m) return false;
  if (!SessionConnectedNow()) {
    std::function<bool()> opener;
    {
      std::lock_guard lk(openerMutex);
      opener = databaseOpener;
    }
    // The opener says why when the database does not open.
    if (!opener || !opener()) return false;
  }
  if (!m->UserSecurity) m->UserSecurity = std::make_shared<TUserSecurity>(*m->Conn);
  return true;
}

void TSecLogin::formShow() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // A new service for every showing, on whatever connection the session has now.
  m->UserSecurity.reset();
  openDatabase();
  XUserName->Text.clear();
  XPassword->Text.clear();
  showConfirm(false);
  attemptsLeft_ = 3;
  checking_ = false;
  ModalResult = 0;
  XUserName->SetFocus();
}

void TSecLogin::btnOkClick() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // A second press while the first one's password is being checked does nothing.
  if (checking_) return;
  const std::string address = ClientAddress();
  // Typed as they are: no trimming, and letter case matters.
  const std::string name = XUserName->Text;
  const std::string password = XPassword->Text;

  // The dialog may have opened while the database was away, and it may be back now (or
  // gone since): it is opened here when it is not, and the opener says why it cannot be.
  if (!openDatabase()) return;
  if (choosingPassword_) {
    firstPassword(name, password);
    return;
  }
  // A database that does not answer refuses no one: the person reads that it cannot be
  // reached, and the attempt is not counted against the name.
  TAccountCheck account;
  {
    // A server that stopped answering (paused, out of the network) is not waited for.
    db::ScopedAnswerLimit limit(std::chrono::seconds(3));
    account = m->UserSecurity->PrepareAccountCheck(name, TodayIntDate());
  }
  if (!account.error.empty()) {
    ui::LogLine("Login from " + address + " for user name \"" + LogSafe(name) +
                "\" not checked: the database could not be read: " + account.error);
    ShowErrorMsg(this, Fx.GetItem(10));
    return;
  }
  if (!mayTry(address, name)) return;
  ui::Session* session = ui::Session::current();
  if (!session) {
    checked(account, name, password, TUserSecurity::VerifyAccountPassword(account, password));
    return;
  }
  // The hash takes a good part of a CPU second's tenth: it runs on the side pool, and the
  // answer comes back as an event of this session, so that a burst of logins does not
  // hold the workers every other session's clicks need.
  checking_ = true;
  session->offload<PasswordCheck>(
      [account, password] { return TUserSecurity::VerifyAccountPassword(account, password); },
      [account, name, password](std::optional<PasswordCheck> check) {
        ui::Session* s = ui::Session::current();
        auto* f = s ? dynamic_cast<TSecLogin*>(s->formOfType(typeid(TSecLogin))) : nullptr;
        if (!f || !f->checking_) return;  // closed or shown anew meanwhile
        f->checking_ = false;
        f->checked(account, name, password, check);
      });
}

bool TSecLogin::mayTry(const std::string& address, const std::string& name) {
  // Counted before the slow check, in one step, so that attempts pressed at the same
  // moment in many sessions cannot all pass the count while their checks run.
  const int wait = LoginThrottle().Begin(address, name);
  if (wait > 0) ShowErrorMsg(this, ReplaceStr(Fx.GetItem(3), "@", std::to_string(wait), 0));
  return wait == 0;
}

void TSecLogin::checked(const TAccountCheck& account, const std::string& name, const std::string& password,
                        std::optional<PasswordCheck> check) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->UserSecurity) return;
  const TLoginCheck result =
      check ? m->UserSecurity->FinishAccountCheck(account, *check, password) : TLoginCheck::Refused;
  switch (result) {
    case TLoginCheck::Accepted:
      accept(name);
      return;
    case TLoginCheck::NoPassword:
      showConfirm(true);
      ui::ShowMessage(ui::MsgKind::Info, Fx.GetItem(4));
      XConfirm->SetFocus();
      return;
    case TLoginCheck::Expired:
      refuse(name, "account expired", true);
      return;
    case TLoginCheck::Refused:
      refuse(name, check ? "wrong user name or password" : "the password could not be checked");
      return;
  }
}

void TSecLogin::firstPassword(const std::string& userName, const std::string& password) {
  TUniMainModule* m = UniMainModule();
  if (password.empty() && XConfirm->Text.empty()) {
    ShowErrorMsg(this, Fx.GetItem(9), XPassword);
    return;
  }
  if (!PasswordLongEnough(password)) {
    ShowErrorMsg(this, ShortPasswordText(), XPassword);
    return;
  }
  if (password != XConfirm->Text) {
    ShowErrorMsg(this, Fx.GetItem(5), XConfirm);
    return;
  }
  // A typing slip above is no guess; a setup key is.
  const std::string address = ClientAddress();
  if (!ClientIsTrusted() && !mayTry(address, userName)) return;
  if (!ClientIsTrusted() && !CheckSetupKey(XSetupKey->Text)) {
    XSetupKey->Text.clear();
    ui::LogLine("First password refused from " + address + " for user name \"" + LogSafe(userName) +
                "\": no valid setup key (failure " + std::to_string(LoginThrottle().Failures(address, userName)) +
                " of this name from this address)");
    ShowErrorMsg(this, Fx.GetItem(7));
    return;
  }
  if (!m->UserSecurity->SetFirstPassword(userName, password)) {
    // Someone else set it meanwhile, or the name changed: an ordinary check decides.
    showConfirm(false);
    refuse(userName, "first password not set: " + m->UserSecurity->ErrorMsg);
    return;
  }
  accept(userName);
}

void TSecLogin::refuse(const std::string& userName, const std::string& reason, bool expired) {
  const std::string address = ClientAddress();
  ui::LogLine("Login failed from " + address + " for user name \"" + LogSafe(userName) + "\": " + reason +
              " (failure " + std::to_string(LoginThrottle().Failures(address, userName)) +
              " of this name from this address)");
  if (--attemptsLeft_ >= 1) {
    ShowErrorMsg(this, Fx.GetItem(expired ? 2 : 1));
    return;
  }
  // The dialog goes away: the box says why, not only what was wrong with the last try.
  ShowErrorMsg(nullptr, Fx.GetItem(expired ? 2 : 1) + "\r\n" + Fx.GetItem(8));
  ModalResult = ui::mrCancel;
  Close();
}

void TSecLogin::accept(const std::string& userName) {
  TUniMainModule* m = UniMainModule();
  std::string userText, permText;
  m->UserSecurity->GetAccountInfo(userName, userText, permText);
  if (!m->UserInfo) m->UserInfo = std::make_shared<TzSecUserInfo>();
  m->UserInfo->Clear();
  if (!DecodeUserInfo(userText, permText, *m->UserInfo, m->UserInfo->UserRights)) {
    refuse(userName, "the user's data could not be read");
    return;
  }
  LoginThrottle().Succeeded(ClientAddress(), userName);
  if (ui::Session* s = ui::Session::current()) s->setLoggedIn(true);
  LoadSetupData(m->UserInfo->User_ID, 0);
  // Records the kind of the configured data source in the main settings file.
  schema::DetectDBType(m->AppPath);
  showConfirm(false);
  ModalResult = ui::mrOk;
  Close();
}

TSecLogin& GetSecLoginForm() { return ui::FormInstance<TSecLogin>(); }
