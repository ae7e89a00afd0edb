/*
 * Builds the about box and shows it modally. The constructor makes the controls and their
 * handlers; OnCreate then fills in the product and version texts through InitForm's set-up form.
 * Ok and Esc both end in Close, and ShowAppAbout ignores the modal result.
 */
#include "frame/admin/AppAbout.h"

#include "frame/admin/AdminServices.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"

TAppAbout::TAppAbout() {
  setName("AppAbout");
  Caption = ui::BiStr("معلومات", "About");
  Width = 420;
  Height = 320;
  Border = ui::BorderStyle::Dialog;

  // AddDialogButtons returns the buttons in the order listed, so index 0 is the single Ok button.
  btnOk = AddDialogButtons(*this, {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok", .isDefault = true}})[0];

  FormCap = &add<ui::Panel>("FormCap");
  FormCap->Alignment = ui::Align::Top;
  FormCap->CaptionPanel = true;
  FormCap->setCaption("معلومات", "About");

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 6;
  body.Padding = 12;
  Logo = &add<ui::Image>("Logo", &body);
  Logo->Height = 64;
  // The labels keep the default left alignment, which the client draws at the reading start
  // of either language.
  xappName = &add<ui::Label>("xappName", &body);
  LVer = &add<ui::Label>("LVer", &body);
  Info1 = &add<ui::Label>("Info1", &body);
  add<ui::Label>("lblNotice1", &body).setCaption("جميع الحقوق محفوظة", "All rights reserved");
  add<ui::Label>("lblNotice2", &body).setCaption("Kestrum", "Kestrum");

  btnOk->OnClick = [this] {
    ModalResult = ui::mrOk;
    Close();
  };
  CloseOnEscape(*this, [this] { Close(); });

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Held as a std::string because + cannot join a literal to the const char* constant; the
    // English label becomes "Ver: 3.0.23".
    const std::string version = kAppVersion;
    LVer->setCaption("الإصدار: " + version, "Ver: " + version);
    xappName->setCaption("نظام ادارة الصيدليات", "Dravik  System 6");
    Info1->setCaption("نظام ادارة الصيدليات", "Dravik System");
    // Without a picture the image would only leave a blank band.
    Logo->Visible = !Logo->Url.empty();
  };
}

// Works on the session's own instance, and does nothing when that form is already closed.
void ShowAppAbout() {
  TAppAbout& f = ui::FormInstance<TAppAbout>();
  if (!f.closed()) f.ShowModal([](int) {});
}
