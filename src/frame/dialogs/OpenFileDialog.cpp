/*
 * Builds the upload prompt that PromptOpenFileName shows, and turns a file-dialog filter into the
 * list of extensions its upload box accepts. Two paths end the dialog: a completed upload puts the
 * server path in FileName and closes with mrOk, while Cancel closes with mrCancel and leaves
 * FileName alone. The caller reads FileName in its ShowModal callback, so it has to be set before
 * Close.
 */
#include "frame/dialogs/OpenFileDialog.h"

#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "platform/db/AsciiCase.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/FileUpload.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

TOpenFileDialog::TOpenFileDialog() {
  setName("OpenFileDialog");
  Caption = ui::BiStr("فتح ملف", "Open File");
  Width = 420;
  Height = 190;
  Border = ui::BorderStyle::Dialog;

  const auto buttons = AddDialogButtons(
      *this, {{.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel", .isCancel = true, .hint = {}, .onClick = {}}});
  btnCancel = buttons[0];

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.Padding = 8;
  body.Gap = 6;
  lblFile = &add<ui::Label>("lblFile", &body);
  lblFile->setCaption("اختر الملف المطلوب فتحه", "Choose the file to open");
  upFile = &add<ui::FileUpload>("upFile", &body);
  upFile->Limit = kMaxFileBytes;
  upFile->OnCompleted = [this](const std::string& storedPath, const std::string&) {
    FileName = storedPath;
    ModalResult = ui::mrOk;
    Close();
  };

  btnCancel->OnClick = [this] {
    ModalResult = ui::mrCancel;
    Close();
  };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // With no user logged in the dialog closes itself here; PromptOpenFileName tests closed()
    // before it shows the form.
    if (SessionUserId() == 0) Close();
  };
}

std::string AcceptedTypes(const std::string& DefaultExt, const std::string& Filter) {
  // "Description|pattern|Description|pattern": the patterns are the even parts.
  std::string out;
  size_t part = 0, start = 0;
  for (;;) {
    const size_t bar = Filter.find('|', start);
    const std::string piece = Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (part % 2 == 1) {
      size_t p = 0;
      while (p <= piece.size()) {
        const size_t semi = piece.find(';', p);
        std::string pattern = piece.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
        const size_t dot = pattern.rfind('.');
        // The type starts at the last dot, so "*.tar.gz" gives ".gz". "*.*" and a pattern ending
        // in a dot name no type and add nothing.
        if (dot != std::string::npos && dot + 1 < pattern.size() && pattern.find('*', dot) == std::string::npos)
          out += (out.empty() ? "" : ",") + db::AsciiLower(pattern.substr(dot));
        if (semi == std::string::npos) break;
        p = semi + 1;
      }
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
    ++part;
  }
  // A filter such as "All|*.*" also ends here, so DefaultExt "Zip" then offers ".zip".
  if (out.empty() && !DefaultExt.empty()) out = "." + db::AsciiLower(DefaultExt);
  return out;
}
