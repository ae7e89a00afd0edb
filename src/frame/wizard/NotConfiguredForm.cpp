/*
 * Shows a page with one key box and turns a correct setup key into an opened connection wizard.
 * The constructor builds the controls and hooks the two buttons, and Continue runs setupKeyClick,
 * which holds the whole decision. That method gives up if a usable data source has appeared
 * meanwhile, counts a wrong key against attemptsLeft_, and on the right key closes this form
 * before it opens TSelectNewConnectionForm. OnWizardClosed and OpenReason belong to the opener and
 * have to be set before the key is accepted, because they are read at that moment.
 */
#include "frame/wizard/NotConfiguredForm.h"

#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SetupKey.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "frame/wizard/WizardGate.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

TNotConfiguredForm::TNotConfiguredForm() {
  setName("NotConfiguredForm");
  Caption = ui::BiStr("الخادم غير مهيأ", "Not configured");
  Width = 520;
  Height = 260;
  Fx.SetItems({{1,
                "لم تُهيأ قاعدة بيانات لهذا الخادم بعد. يمكن تهيئته من متصفح على جهاز الخادم نفسه، أو بكتابة مفتاح "
                "الإعداد الذي طبعه الخادم عند بدء تشغيله.",
                "This server is not configured: it has no database yet. It can be set up from a browser on the "
                "server computer itself, or with the setup key the server printed when it started."},
               {2, "مفتاح الإعداد غير صحيح.", "Invalid setup key."},
               {3, "محاولات خاطئة كثيرة. أعد فتح الصفحة على جهاز الخادم.",
                "Too many wrong keys. Set the server up from the server computer."},
               {4, "تمت تهيئة الخادم. أعد فتح الصفحة.", "The server is configured now. Open the page again."}});

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 8;
  body.Padding = 12;
  lblNotConfigured = &add<ui::Label>("lblNotConfigured", &body);
  lblNotConfigured->WordWrap = true;
  lblNotConfigured->Caption = ui::BiStr(Fx.GetStrA(1), Fx.GetStrE(1));
  add<ui::Label>("lblSetupKey", &body).setCaption("مفتاح الإعداد", "Setup key");
  eSetupKey = &add<ui::Edit>("eSetupKey", &body);
  // A whole new text (see CalcDiscOnUnit.cpp: GCC 12 misreads a literal copied in place).
  eSetupKey->PasswordChar = std::string(1, '*');
  eSetupKey->MaxLength = 64;

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  bar.Gap = 8;
  btnSetupKey = &add<ui::Button>("btnSetupKey", &bar);
  btnSetupKey->setCaption("متابعة", "Continue");
  btnSetupKey->Default = true;
  btnClose = &add<ui::Button>("btnClose", &bar);
  btnClose->setCaption("إغلاق", "Close");
  btnClose->Cancel = true;
  btnSetupKey->OnClick = [this] { setupKeyClick(); };
  btnClose->OnClick = [this] {
    ModalResult = ui::mrCancel;
    Close();
  };
  OnCreate = [this] { InitForm(*this, 3, 0, 4, {&Fx}); };
}

TNotConfiguredForm::~TNotConfiguredForm() = default;

void TNotConfiguredForm::setupKeyClick() {
  TUniMainModule* m = UniMainModule();
  ui::Session* session = ui::Session::current();
  // Spent attempts are tested here as well as by disabling the button, so a click that still
  // arrives after the last wrong key does nothing.
  if (!m || !session || attemptsLeft_ <= 0) return;
  // Another browser may have finished the setup while this page stood open; then no key is tested
  // and the form closes as cancelled.
  if (UsableDataSourceExists(m->AppPath)) {
    ShowErrorMsg(this, Fx.GetItem(4));
    ModalResult = ui::mrCancel;
    Close();
    return;
  }
  const std::string typed = eSetupKey->Text;
  // The box is emptied before the check, so neither a right nor a wrong key stays in it.
  eSetupKey->Text.clear();
  if (!CheckSetupKey(typed)) {
    // The count runs 5, 4, 3, 2, 1, 0: the first four wrong keys show message 2, the fifth
    // disables box and button and shows message 3.
    --attemptsLeft_;
    ui::LogLine("Wrong setup key from " + session->client().ip);
    if (attemptsLeft_ <= 0) {
      eSetupKey->Enabled = false;
      btnSetupKey->Enabled = false;
      ShowErrorMsg(this, Fx.GetItem(3));
    } else {
      ShowErrorMsg(this, Fx.GetItem(2));
    }
    return;
  }
  ui::LogLine("Setup key accepted from " + session->client().ip);
  m->SetupKeyAccepted = true;
  // Both values are copied before Close(), and the callback below captures the copy instead of
  // this, so it does not depend on this form still existing when the wizard ends.
  std::function<void(int)> after = OnWizardClosed;
  const schema::Outcome why = OpenReason;
  ModalResult = ui::mrOk;
  Close();
  auto& wizard = ui::FormInstance<TSelectNewConnectionForm>();
  // The wizard closes itself in its own creation step when there is no main module, and is then
  // not shown.
  if (wizard.closed()) return;
  // Without this flag MayConfigure() accepts only a loopback client, so Finish would be refused in
  // a remote browser.
  wizard.SetKeyAccepted(true);
  wizard.SetOpenReason(why);
  wizard.ShowModal([after](int result) {
    if (after) after(result);
  });
}
