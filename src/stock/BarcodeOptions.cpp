// The label options screen.
#include "stock/BarcodeOptions.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionSettings.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "stock/BarcodeLabel.h"

namespace {

// The pointer is borrowed from the session's module and is null when there is no module or it
// holds no settings, so callers test it before use.
TAppSetupDataRec* setup() {
  TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

void storeSettings() {
  const TSettingsSaveResult r = SaveSetupData(SessionUserId(), 0);
  if (!r.ok) RaiseError(r.Text(SessionIsRTL()));
}

}  // namespace

TBarcodeoptions::TBarcodeoptions() {
  setName("BarcodeSetupOptions");
  Caption = ui::BiStr("خيارات الباركود", "Barcode Options");
  Width = 560;
  Height = 430;
  AddDialogButtons(*this,
                   {{.name = "btnOk", .arabic = "موافق", .english = "OK", .glyph = "ok", .isDefault = true,
                     .onClick = [this] {
                       // Applied before closing: a refused layout raises here, so Close is not
                       // reached and the boxes keep what was typed.
                       ApplyLayout();
                       Close();
                     }},
                    {.name = "btnCancel", .arabic = "إلغاء", .english = "Cancel", .glyph = "cancel", .isCancel = true,
                     .onClick = [this] { Close(); }},
                    {.name = "btnDefault", .arabic = "افتراضي", .english = "Default", .onClick = [this] { SetDefaults(); }},
                    {.name = "btnPreview", .arabic = "معاينة", .english = "Preview", .onClick = [this] { Preview(); }}},
                   ui::Align::Top);
  auto& body = add<ui::Panel>("pnlBoxes");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Grid;
  body.Columns = 2;
  body.Gap = 4;
  body.Padding = 8;
  for (const TLabelBox& b : LabelBoxes()) {
    // The label takes its name from the box with the three-letter prefix swapped: "edtHzBarcode"
    // gives "lblHzBarcode".
    add<ui::Label>("lbl" + b.Name.substr(3), &body).Caption = ui::BiStr(b.Caption);
    auto& e = add<ui::Edit>(b.Name, &body);
    e.MaxLength = 4;
    e.Text = "0000";
  }
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Must come before LoadBoxes, which stores settings under the session's user id; with id 0
    // there is no user to store them for.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    LoadBoxes();
    Preview();
  };
}

// A name that matches no component, or one that is not an Edit, reads as empty text.
std::string TBarcodeoptions::Box(const std::string& name) const {
  auto* e = dynamic_cast<ui::Edit*>(findComponent(name));
  return e ? e->Text : std::string();
}

void TBarcodeoptions::SetBox(const std::string& name, const std::string& text) {
  if (auto* e = dynamic_cast<ui::Edit*>(findComponent(name))) e->Text = text;
}

void TBarcodeoptions::LoadBoxes() {
  storeSettings();
  TAppSetupDataRec* s = setup();
  if (!s) return;
  // A layout never stored (no label size yet) shows the defaults.
  auto positive = [](const std::string& v) { return StrToIntDef0(v) > 0; };
  // Both sizes must be above 0. A width of 100 with a height of 0 counts as not stored, and then
  // all boxes show defaults, not a mix of the two.
  const bool stored = positive(s->BarcodeLabel.LabelWidth) && positive(s->BarcodeLabel.LabelHeight);
  for (const TLabelBox& b : LabelBoxes()) SetBox(b.Name, stored ? s->BarcodeLabel.*(b.Field) : b.Default);
}

void TBarcodeoptions::ApplyLayout() {
  TAppSetupDataRec* s = setup();
  if (!s) return;
  // The boxes go into a copy, so a refused layout leaves the session's own record as it was; the
  // copy is put back once the template has been written.
  TBarcodeLabel label = s->BarcodeLabel;
  for (const TLabelBox& b : LabelBoxes()) label.*(b.Field) = Box(b.Name);
  const std::string error = ApplyLabelLayout(label, LabelTemplatePath());
  if (!error.empty()) RaiseError(error, this);
  s->BarcodeLabel = label;
  storeSettings();
}

void TBarcodeoptions::SetDefaults() {
  // The boxes are filled first because ApplyLayout takes its values from them.
  for (const TLabelBox& b : LabelBoxes()) SetBox(b.Name, b.Default);
  ApplyLayout();
}

void TBarcodeoptions::Preview() {
  ApplyLayout();
  // The PDF is made from the template at this path, so the layout has to be applied to it
  // beforehand.
  ShowLabelPdf(LabelTemplatePath(), "100", "Item Name", 1, "Price");
}

void ShowBarcodeSetupOptions() {
  if (TBarcodeoptions* open = OpenDocumentScreen<TBarcodeoptions>()) {
    open->BringToFront();
    return;
  }
  TBarcodeoptions& f = ui::FormInstance<TBarcodeoptions>();
  // A form that closed itself while being created, as happens with no user, must not be shown.
  if (!f.closed()) f.Show();
}
