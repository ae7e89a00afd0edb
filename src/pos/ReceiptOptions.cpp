/*
 * Runs the dialog that edits the receipt's width and its header and footer lines. The constructor
 * builds the controls and their handlers, and OnCreate fills the edits from the session's setup
 * record. Saving goes through LayoutReceipt, which checks the width, rewrites the report templates
 * and then calls SaveValues, so the templates are written before the settings. The setup record
 * belongs to the session's main module and is shared by loading and saving.
 */
#include "pos/ReceiptOptions.h"

#include <boost/algorithm/string/trim.hpp>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsStorage.h"
#include "frame/data/SessionConn.h"
#include "frame/data/SessionSettings.h"
#include "frame/forms/FormSetup.h"
#include "frame/reports/ReportLoader.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/report/TemplateXml.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/ReceiptLayout.h"

namespace {

// One key serves the screen's registration and both permission checks, so they have to change
// together.
constexpr const char* kScreenKey = "Reciept_Options";

// The record stays owned by the main module; callers must handle null, which comes back when there
// is no module or no setup data.
TAppSetupDataRec* setup() {
  TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// Each edit gets its own row panel: the label takes a fixed 110 and the edit stretches over the
// rest. The panel and label names are derived from name, so name has to be unique within the form.
ui::Edit& labelledEdit(ui::Form& f, ui::Panel& p, const std::string& name, ui::BiStr caption, int maxLength) {
  auto& row = f.add<ui::Panel>("pnl" + name, &p);
  row.ChildLayout = ui::Layout::Row;
  row.Gap = 6;
  auto& label = f.add<ui::Label>("lbl" + name, &row);
  label.Caption = std::move(caption);
  label.Width = 110;
  auto& edit = f.add<ui::Edit>(name, &row);
  edit.MaxLength = maxLength;
  edit.Flex = 1;
  return edit;
}

}  // namespace

TRecieptOptions::TRecieptOptions() : Fx("Fx", "RecieptOptions") {
  setName("RecieptOptions");
  Caption = ui::BiStr("خيارات الايصال", "Receipt options");
  Border = ui::BorderStyle::Dialog;
  Width = 460;
  Height = 380;
  Fx.SetItems({{1, "العرض يجب أن يكون رقماً صحيحاً.", "The width must be a whole number."}});
  auto& group = add<ui::Panel>("grpReceipt");
  group.Caption = ui::BiStr("تصميم ايصال نقاط البيع", "POS Receipt Design");
  group.Alignment = ui::Align::Client;
  group.ChildLayout = ui::Layout::Column;
  group.Gap = 4;
  group.Padding = 8;
  txtRecieptWidth = &labelledEdit(*this, group, "txtRecieptWidth", {"عرض الايصال :", "Receipt Width :"}, 4);
  txtRecieptWidth->Filter = ui::KeyFilter::Digits;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    txtHeader[i] = &labelledEdit(*this, group, "txtHeader" + n, {"رأس " + n + ":", "Header " + n + ":"}, 0);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    txtFooter[i] = &labelledEdit(*this, group, "txtFooter" + n, {"تذييل " + n + " :", "Footer " + n + " :"}, 0);
  }
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("BtnOk", &bar);
  ok.Caption = ui::BiStr("حفظ", "Save");
  // No separate SaveValues call is needed here, because LayoutReceipt ends with it. Close comes
  // last, so an exception from the layout keeps the dialog open with what was typed.
  ok.OnClick = [this] {
    LayoutReceipt();
    Close();
  };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.Caption = ui::BiStr("إلغاء", "Cancel");
  // Drops only what is still unsaved: a width already applied through the Default button stays
  // applied.
  cancel.OnClick = [this] { Close(); };
  auto& dflt = add<ui::Button>("btnDefault", &bar);
  dflt.Caption = ui::BiStr("افتراضي", "Default");
  dflt.OnClick = [this] { SetDefaultWidth(); };
  auto& preview = add<ui::Button>("btnPreview", &bar);
  preview.Caption = ui::BiStr("معاينة", "Preview");
  preview.Visible = false;
  preview.OnClick = [this] { LayoutReceipt(); };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Without a signed-in user there are no settings to show, so the form closes before LoadValues
    // runs.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    LoadValues();
  };
}

void TRecieptOptions::LoadValues() {
  LoadSetupData(SessionUserId(), 0);
  const TAppSetupDataRec* s = setup();
  if (!s) return;
  // Shows the number as stored, not converted: a stored 8 appears as 8, although it is laid out as
  // 80 mm.
  txtRecieptWidth->Text = std::to_string(s->RecieptInfo.rWidth);
  // The record keeps the lines as separate fields; these pointer arrays give them the same 0 to 2
  // index as the edits.
  const std::string* headers[] = {&s->RecieptInfo.Header1, &s->RecieptInfo.Header2, &s->RecieptInfo.Header3};
  const std::string* footers[] = {&s->RecieptInfo.Footer1, &s->RecieptInfo.Footer2, &s->RecieptInfo.Footer3};
  for (int i = 0; i < 3; ++i) {
    txtHeader[i]->Text = *headers[i];
    txtFooter[i]->Text = *footers[i];
  }
  txtRecieptWidth->SetFocus();
}

void TRecieptOptions::LayoutReceipt() {
  const std::string typed = boost::algorithm::trim_copy(txtRecieptWidth->Text);
  // The limit of four characters also keeps std::stoi below within the range of int. The code from
  // here on relies on RaiseError not returning.
  if (!IsIntegerText(typed) || typed.size() > 4) RaiseError(Fx.GetItem(1), this);
  const int width = pos::ReceiptWidthMm(std::stoi(typed));
  // Digits alone are not enough: 0 passes the check above and is refused here, before a template
  // is touched.
  if (width <= 0) RaiseError(Fx.GetItem(1), this);
  // Both languages' receipts share the width.
  const std::string folder = SessionReportsFolder();
  for (const char* variant : {"443.fr3", "443e.fr3"}) {
    const std::string path = folder + variant;
    report::TemplateLoad loaded = report::LoadTemplateFile(path);
    if (!loaded.value) continue;  // no template to lay out: the print keeps its own design
    pos::LayoutReceipt(*loaded.value, width, std::string_view(variant) == "443e.fr3");
    const report::BiText error = report::SaveTemplateFile(*loaded.value, path);
    if (!error.en.empty() || !error.ar.empty()) RaiseError(LangText(error.ar, error.en), this);
  }
  SaveValues();
}

// Expects a width that LayoutReceipt has already checked, since std::stoi throws on text that is
// not a number. With no setup record or no connection it returns without saving or reporting
// anything.
void TRecieptOptions::SaveValues() {
  TAppSetupDataRec* s = setup();
  Tx11AdoConnection* conn = SessionConn();
  if (!s || !conn) return;
  // The edits go into a copy, and the shared record is replaced only after the save has succeeded,
  // so a failed save leaves the session with its former values.
  TAppSetupDataRec rec = *s;
  // Stored as typed, without ReceiptWidthMm: 8 stays 8 in the settings, so whoever reads it has to
  // convert it to millimetres.
  rec.RecieptInfo.rWidth = std::stoi(boost::algorithm::trim_copy(txtRecieptWidth->Text));
  std::string* headers[] = {&rec.RecieptInfo.Header1, &rec.RecieptInfo.Header2, &rec.RecieptInfo.Header3};
  std::string* footers[] = {&rec.RecieptInfo.Footer1, &rec.RecieptInfo.Footer2, &rec.RecieptInfo.Footer3};
  for (int i = 0; i < 3; ++i) {
    *headers[i] = txtHeader[i]->Text;
    *footers[i] = txtFooter[i]->Text;
  }
  const TSettingsSaveResult saved = SaveSetupData(*conn, rec, SessionUserId(), 0, SessionSettingsContext());
  if (!saved.ok) RaiseError(saved.Text(SessionIsRTL()), this);
  *s = rec;
}

// The permission is checked before the edit changes. LayoutReceipt then saves the whole form, so
// header and footer text typed so far is stored along with the width, and the dialog stays open.
void TRecieptOptions::SetDefaultWidth() {
  CheckEditPermission(kScreenKey);
  txtRecieptWidth->Text = "80";
  LayoutReceipt();
}

void OpenReceiptOptions() {
  // A user without the Open permission gets no dialog and no message from here.
  if (!HasPermission(kScreenKey, "Open")) return;
  ui::FormInstance<TRecieptOptions>().Show();
}

// Ties the action name to OpenReceiptOptions and registers the screen under the key that the
// permission checks use.
void RegisterReceiptOptions() {
  RegisterProc("RecieptSetupOptions", [] { OpenReceiptOptions(); });
  RegisterScreen(kScreenKey, "Reciept Optrions", "خيارات الايصالات");
}
