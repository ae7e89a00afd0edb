#pragma once
// The page every browser session starts on: the firm's name and address, the login and the
// choice of the current store, and the system's screens as buttons on seven panels. A panel
// button carries an action name and opens its screen through the procedure registry; the
// form itself opens only the login, the store picker and a few tools.
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/Button.h"

namespace ui {
class Label;
class Panel;
class PopupMenu;
struct MenuItem;
class Timer;
class Image;
class ComboBox;
class SessionManager;
}  // namespace ui

// A speed button of a panel; Tag 100 marks one that runs the action named in HelpKeyword.
class TMainActionButton : public ui::SpeedButton {
 public:
  std::string HelpKeyword;
};

class TMainForm : public ui::Form {
 public:
  TMainForm();
  ~TMainForm() override;

  // The page carries the session's other screens: its top bar and button row (the band)
  // stay in reach, the screens are laid out below them, and the row's panels drop down over
  // the screens (see the protocol's form description).
  void writeProps(ui::Writer& w) const override;

  // Web-shop screens call these after a cart change and when a customer must log in;
  // the staff main form has nothing to do for either.
  void RefreshCart() {}
  void AskCustomerLogin() {}

  // The steps after a successful login: the logged-in line, the language, the timer, the
  // main-stock menu groups, the button row and the store picker.
  void LoginSucceeded();
  // Logs the session's user out: closes the session's other screens, clears user, rights,
  // store and cart, hides the panels and shows the login.
  void ChangeCurrentUser();
  // Shows the store picker over the stores the logged-in user may work in.
  void SelectStore();
  // Applies the session language to the form (direction and the dispatcher's language).
  void ApplyLanguage();
  // Shows one panel (by component name) and hides the others; "" hides all.
  void ShowPanel(const std::string& panelName);
  // Runs the action of a panel button (component name).
  void PanelButtonClick(const std::string& buttonName);
  // Shows the result of a main-stock command.
  void ShowOperationResult(bool ok);
  // Keeps the main-stock menu groups in step with the settings record.
  void SyncMainStockMenus();
  // Fills the firm's name, address and telephones from the settings record.
  void ShowFirmData();

  // The bilingual reason the session database could not be opened ("" when it opened).
  const std::string& connectionError() const { return connectionError_; }

 private:
  void buildTopBar();
  void buildBottomBar();
  // The button row, the panels and the menus are made at the first login: a session nobody
  // logs in to (most that a hostile client opens) carries the two bars only.
  void ensureWorkArea();
  void applyFormSetup();
  void buildButtonRow();
  void buildPanels();
  void buildMenus();
  void formShow();
  // After the new-connection wizard closed: connects the session to the stored database.
  void newConnectionClosed(int result);
  void loginClick();
  // Nobody logged in: the session's user, rights, store, cart and other screens go, the
  // panels and the store button hide and the header is empty.
  void logOut();
  // Closes the session's other screens and forgets its store and cart: what the previous
  // user had open or chose is not the next user's.
  void dropPreviousUsersWork();
  void languageButtonClick();
  void toolsLanguageClick();
  void recalcClick();
  void exitPictureClick();
  void themeChange();
  void loadLogo();
  void runImport(int command, bool local);

  Tx60MsgHolder Fx{"Fx", "MainForm"};
  ui::Panel* PF1 = nullptr;
  ui::Button* btnLogin = nullptr;
  ui::Button* btnCurrStore = nullptr;
  ui::Label* xLogedin = nullptr;
  ui::Label* xFirmName = nullptr;
  ui::Label* xFirmName2 = nullptr;
  ui::Label* Adress = nullptr;
  ui::Label* Phone = nullptr;
  ui::Label* Fax = nullptr;
  ui::Image* ImgLogo = nullptr;
  ui::Timer* Timer1 = nullptr;
  ui::PopupMenu* ImportMenu = nullptr;
  ui::PopupMenu* ExportMenu = nullptr;
  ui::MenuItem* ImportFromServer = nullptr;
  ui::MenuItem* ExportToServer = nullptr;
  ui::ComboBox* ThemeComboBox = nullptr;
  std::string connectionError_;
  std::string tempFolder_, sessionId_;
};

// The current session's main form, made on first use.
TMainForm& MainForm();

// Installed once by the program: every new browser session starts on its main form, and
// the login opens the session's database the way the main form does.
void InstallMainFormStart(ui::SessionManager& sessions);
