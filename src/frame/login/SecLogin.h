#pragma once
// The login dialog of a browser session. Three attempts; each refusal says only that the
// name or the password is wrong. A successful login fills the session's user and rights,
// reloads the settings record with the user's own values, records the database kind and
// closes with modal result 1; the third refusal closes it with 2.
//
// The first user of a new database has no password yet: that user chooses one here (typed
// twice) and is logged in with it. Failures are written to the server log with the
// client's address, and a name or an address with many failures is made to wait
// (LoginThrottle.h). The password itself is checked off the session's thread: the result
// comes back as a later event of the session (see Session::offload).
#include <functional>
#include <optional>

#include "foundation/library/MsgHolder.h"
#include "frame/security/PasswordHash.h"
#include "platform/ui/Form.h"

struct TAccountCheck;

namespace ui {
class Edit;
class Button;
class Label;
class Panel;
}  // namespace ui

class TSecLogin : public ui::Form {
 public:
  TSecLogin();
  ~TSecLogin() override;

  Tx60MsgHolder Fx{"Fx", "SecLogin"};
  ui::Panel* FormCap = nullptr;
  ui::Edit* XUserName = nullptr;
  ui::Edit* XPassword = nullptr;
  ui::Label* lblConfirm = nullptr;
  ui::Edit* XConfirm = nullptr;  // shown only while the first user chooses a password
  // Shown with it to a browser on another computer: the setup key the server printed.
  ui::Label* lblSetupKey = nullptr;
  ui::Edit* XSetupKey = nullptr;
  ui::Button* btnOk = nullptr;
  ui::Button* btnCancel = nullptr;

  int AttemptsLeft() const { return attemptsLeft_; }
  bool ChoosingFirstPassword() const { return choosingPassword_; }

  void btnOkClick();

  // Opens the session's database when the dialog finds it closed (the program installs
  // the same opener the main form uses). Answers whether the session is connected.
  static void SetDatabaseOpener(std::function<bool()> opener);

 private:
  void formShow();
  // The session's database and the login service on it; false (the reason shown) when the
  // database does not open.
  bool openDatabase();
  // Counts an attempt of the name from the address; false (and the user told how long to
  // wait) when it must not be checked now.
  bool mayTry(const std::string& address, const std::string& name);
  // The answer of a password check that ran off the session's thread.
  void checked(const TAccountCheck& account, const std::string& name, const std::string& password,
               std::optional<PasswordCheck> check);
  void accept(const std::string& userName);
  void refuse(const std::string& userName, const std::string& reason, bool expired = false);
  void firstPassword(const std::string& userName, const std::string& password);
  void showConfirm(bool on);

  int attemptsLeft_ = 3;
  bool choosingPassword_ = false;
  bool checking_ = false;  // a password check is out
};

// The session's login dialog (made on first use).
TSecLogin& GetSecLoginForm();
