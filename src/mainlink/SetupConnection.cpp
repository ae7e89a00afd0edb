/*
 * Edits the connection settings of one ini section and stores them only after a trial connection
 * has succeeded. ShowMainStock sets Section, fills the fields through LoadSettings and shows the
 * form; Button_Click then either cancels or runs ok(). ok() collects the fields of the checked
 * kind, tests them, writes the ini file and last of all updates the process-wide ports. Those
 * ports are shared state: LoadSettings sets them from the file, and ok() starts from them.
 */
#include "mainlink/SetupConnection.h"

#include "foundation/library/IniFile.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/MainStockLogin.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// The grid has two columns because Field adds a label and then an edit, so each pair fills one
// row.
ui::Panel& Fields(ui::Form& f, ui::Component* parent, const char* name) {
  auto& p = f.add<ui::Panel>(name, parent);
  p.ChildLayout = ui::Layout::Grid;
  p.Columns = 2;
  p.Gap = 4;
  p.Padding = 4;
  return p;
}

ui::Edit* Field(ui::Form& f, ui::Panel& panel, const char* name, const char* arabic, const char* english) {
  f.add<ui::Label>(std::string("lbl") + name, &panel).setCaption(arabic, english);
  auto& e = f.add<ui::Edit>(name, &panel);
  e.MaxLength = 255;
  return &e;
}

ui::RadioButton* Kind(ui::Form& f, ui::Component* parent, const char* name, const char* arabic, const char* english) {
  auto& r = f.add<ui::RadioButton>(name, parent);
  // All three buttons share this group name, although panels stand between them in the body.
  r.Group = "kind";
  r.setCaption(arabic, english);
  return &r;
}

}  // namespace

TSetupConnection::TSetupConnection() : Fx("Fx", "SetupConnection") {
  setName("SetupConnection");
  Caption = ui::BiStr("إعداد الإتصالات", "Setup connection");
  Width = 395;
  Height = 464;
  // ok() fetches these texts by number: 1 when the password cannot be coded, 2 as the prefix to
  // the error from writing the file.
  Fx.SetItems({{1, "لا يمكن حفظ كلمة المرور بهذه الحروف.", "The password contains characters that cannot be stored."},
               {2, "تعذر حفظ الإعدادات: ", "The settings could not be saved: "}});

  FormCap = &add<ui::Panel>("FormCap");
  FormCap->Alignment = ui::Align::Top;
  FormCap->CaptionPanel = true;
  FormCap->setCaption("إعداد الإتصالات", "Setup connection");

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 4;
  body.Padding = 8;
  rrLocal = Kind(*this, &body, "rrLocal", "الجهاز المحلي", "Local machine");
  pLocal = &Fields(*this, &body, "pLocal");
  xTCP1 = Field(*this, *pLocal, "xTCP1", "منفذ TCP", "TCP port");
  rrNetwork = Kind(*this, &body, "rrNetwork", "شبكة محلية", "Network");
  pNetwork = &Fields(*this, &body, "pNetwork");
  xTCP2 = Field(*this, *pNetwork, "xTCP2", "منفذ TCP", "TCP port");
  xHost2 = Field(*this, *pNetwork, "xHost2", "الجهاز المضيف", "Host name");
  rrWeb = Kind(*this, &body, "rrWeb", "إنترنت", "Internet");
  pWeb = &Fields(*this, &body, "pWeb");
  xHTTP = Field(*this, *pWeb, "xHTTP", "منفذ HTTP", "HTTP port");
  xHost3 = Field(*this, *pWeb, "xHost3", "الجهاز المضيف", "Host name");
  xPath = Field(*this, *pWeb, "xPath", "المسار", "Path");
  // The branch's user at the main stock, whatever the kind.
  pLogin = &Fields(*this, &body, "pLogin");
  xUserName = Field(*this, *pLogin, "xUserName", "اسم المستخدم", "User name");
  xPassword = Field(*this, *pLogin, "xPassword", "كلمة المرور", "Password");
  xPassword->PasswordChar = "*";
  xPassword->Placeholder = ui::BiStr("اتركها فارغة للإبقاء على المحفوظة", "Leave blank to keep the stored one");

  // A new form offers only "Local machine"; loading the settings enables the others.
  rrLocal->Checked = true;
  rrNetwork->Enabled = false;
  rrWeb->Enabled = false;

  const auto buttons = AddDialogButtons(
      *this, {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true},
              {.name = "btnCancel", .arabic = "إهمال", .english = "Cancel", .glyph = "cancel", .isCancel = true}});
  btnOk = buttons[0];
  btnCancel = buttons[1];
  btnOk->OnClick = [this] { Button_Click(btnOk); };
  btnCancel->OnClick = [this] { Button_Click(btnCancel); };

  OnCreate = [this] {
    InitForm(*this, 0, 0, 4, {&Fx});
    // ShowMainStock tests closed() after getting the form, so without a logged-in user no settings
    // are loaded or shown.
    if (SessionUserId() == 0) Close();
  };
}

// Section must be set before this runs, since it selects what is read. Settings that exist once in
// the file fill every field that shows them: the TCP port goes to both TCP boxes and the host to
// both host boxes, while ok() later reads only those of the checked kind.
void TSetupConnection::LoadSettings() {
  const TDataSnapSettings s = ReadDataSnapSettings(Section);
  // Makes the stored ports current, so that ok() carries over the stored value of the port it does
  // not change.
  SetDataSnapPorts({s.TCP, s.HTTP});
  xTCP1->Text = std::to_string(s.TCP);
  xTCP2->Text = std::to_string(s.TCP);
  xHost2->Text = s.Host;
  xHost3->Text = s.Host;
  xHTTP->Text = std::to_string(s.HTTP);
  xPath->Text = s.Path;
  // Another stored kind leaves the check as it is.
  ui::RadioButton* kinds[] = {rrLocal, rrNetwork, rrWeb};
  if (s.Type >= 0 && s.Type <= 2)
    for (int k = 0; k < 3; ++k) kinds[k]->Checked = k == s.Type;
  for (ui::RadioButton* r : kinds) r->Enabled = true;
  const TLinkLogin login = ReadMainStockLogin();
  xUserName->Text = login.UserName;
  // The stored password is not put in the field; a field left blank tells ok() to keep it.
  xPassword->Text.clear();
}

void TSetupConnection::Button_Click(ui::Button* Sender) {
  if (Sender == btnOk) {
    ok();
    return;
  }
  ModalResult = ui::mrCancel;
  Close();
}

// Each failing step shows its message and returns before Close, so the dialog stays open with the
// typed values for another try.
void TSetupConnection::ok() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // 1-2: the kind and what it uses; the other port keeps its value.
  std::string host, path;
  int kind = 0;
  // Only the port of the checked kind is replaced. With TCP 5000 and HTTP 8000 current, choosing
  // Internet and typing 8080 gives 5000 and 8080, and both are stored.
  TDataSnapPorts ports = DataSnapPorts();
  if (rrWeb->Checked) {
    ports.HTTP = VarToIntDef(db::Value(xHTTP->Text));
    host = xHost3->Text;
    path = xPath->Text;
    kind = 2;
  } else if (rrNetwork->Checked) {
    ports.TCP = VarToIntDef(db::Value(xTCP2->Text));
    host = xHost2->Text;
    // Path stays empty for this kind, and for the local machine host does too; the empty texts are
    // written over the stored ones below.
    kind = 1;
  } else {
    ports.TCP = VarToIntDef(db::Value(xTCP1->Text));
    kind = 0;
  }
  const std::string typedPassword = xPassword->Text;
  // Coding comes before the connection test, so a password that could not be stored is refused
  // without contacting the server.
  const auto codedPassword = StrToLetterHex(typedPassword);
  if (!codedPassword) {
    ShowErrorMsg(this, Fx.GetItem(1));
    return;
  }
  // A blank field tests with the stored password, so the connection is tried with the login that
  // will be in force after saving.
  TLinkLogin login{xUserName->Text, typedPassword.empty() ? ReadMainStockLogin().Password : typedPassword};

  // 3-4: the test, on a connection of its own with the typed ports; nothing is kept yet.
  std::vector<std::string> params;
  TUniMainModule::BuildDataSnapParams(params, kind, xPath->Text, host, ports);
  try {
    // The connection lives only inside this block, so it is gone before any setting is written.
    TLinkConnection Conn(params, login, LinkCertificateFile(m->AppPath));
    Conn.Open();
  } catch (const std::exception& e) {
    ShowErrorMsg(this, m->ConnectFailureText(e.what()));
    return;
  }

  // 5: stored, then the ports become the process-wide ones.
  std::vector<std::pair<std::string, std::string>> values = {{"TCP", std::to_string(ports.TCP)},
                                                             {"HTTP", std::to_string(ports.HTTP)},
                                                             {"Type", std::to_string(kind)},
                                                             {"Host", host},
                                                             {"Path", path}};
  // The Password key is left out when nothing was typed, which keeps the stored one. When it is
  // written, it is in the coded form, while the test above used the plain text.
  if (!typedPassword.empty()) values.push_back({"Password", *codedPassword});
  try {
    IniFile ini(MainIniName());
    ini.WriteValues(Section, values);
    ini.WriteString("Login", "User name", login.UserName);
  } catch (const std::exception& e) {
    ShowErrorMsg(this, Fx.GetItem(2) + e.what());
    return;
  }
  // Reached only when both writes have succeeded, so a failed save leaves the ports in use
  // unchanged.
  SetDataSnapPorts(ports);
  // 6
  ModalResult = ui::mrOk;
  Close();
}

void TSetupConnection::ShowMainStock(std::function<void(int)> Callback) {
  TSetupConnection& f = ui::FormInstance<TSetupConnection>();
  if (f.closed()) return;
  // Section comes first because both LoadSettings and the later save in ok() use it. Loading on
  // each showing replaces anything left in the fields.
  f.Section = "MainstockConnection";
  f.LoadSettings();
  f.ShowModal([Callback = std::move(Callback)](int result) {
    if (Callback) Callback(result);
  });
}
