#pragma once
// The main-stock link's settings form: the kind of connection (this machine, the local
// network, the internet) with its port, host and path, and the branch's user name and
// password at the main stock. OK first tests the settings against the main stock (its
// version, asked as that user) and only then stores them and the typed ports; a failed
// test shows why and changes nothing, in the settings file or in memory. Cancel writes
// nothing.
//
// Stored in the main settings file: section "MainstockConnection", keys TCP, HTTP, Type,
// Host, Path and Password (letter-coded); the user name in section "Login", key
// "User name". The password edit never shows the stored password: left blank, the stored
// one is kept.
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class Edit;
class Panel;
class RadioButton;
}  // namespace ui

class TSetupConnection : public ui::Form {
 public:
  TSetupConnection();

  ui::Panel* FormCap = nullptr;
  ui::RadioButton *rrLocal = nullptr, *rrNetwork = nullptr, *rrWeb = nullptr;
  ui::Panel *pLocal = nullptr, *pNetwork = nullptr, *pWeb = nullptr, *pLogin = nullptr;
  ui::Edit* xTCP1 = nullptr;                      // Local machine: TCP port
  ui::Edit *xTCP2 = nullptr, *xHost2 = nullptr;   // Network: TCP port, host
  ui::Edit *xHTTP = nullptr, *xHost3 = nullptr, *xPath = nullptr;  // Internet: HTTP port, host, path
  ui::Edit *xUserName = nullptr, *xPassword = nullptr;             // the branch's user at the main stock
  ui::Button *btnOk = nullptr, *btnCancel = nullptr;
  Tx60MsgHolder Fx;
  // The settings section the form works on.
  std::string Section = "MainstockConnection";

  // Fills the form from the stored settings (and sets the process-wide ports to them).
  void LoadSettings();
  // The form's handler of both buttons.
  void Button_Click(ui::Button* Sender);

  // The session's form on the main-stock section, loaded and shown modally; Callback gets
  // the modal result (1 after a successful test and save, 2 Cancel).
  static void ShowMainStock(std::function<void(int)> Callback);

 private:
  void ok();
};
