/*
 * Edits the session's backup settings held in SetupData. LoadControls copies them into the
 * controls, and Ok copies them back, saves them and closes only when the save succeeded. The login
 * backup reads the same record, so what Ok leaves there decides whether and where the next copy is
 * made.
 */
#include "frame/admin/BackupOptions.h"

#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/AdminServices.h"
#include "frame/data/SessionSettings.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

TBackupOptions::TBackupOptions() {
  setName("BackupOptions");
  Caption = ui::BiStr("خيارات النسخ الاحتياطى", "Backup options");
  Width = 480;
  Height = 300;

  const auto buttons = AddDialogButtons(*this,
                                        {{.name = "btnOk", .arabic = "موافق", .english = "Ok", .glyph = "ok"},
                                         {.name = "btnCancel", .arabic = "اهمال", .english = "Cancel", .glyph = "cancel"}},
                                        ui::Align::Top);
  btnOk = buttons[0];
  btnCancel = buttons[1];

  Pgcnr1 = &add<ui::PageControl>("Pgcnr1");
  Pgcnr1->Alignment = ui::Align::Client;
  Pg_Page_1 = &add<ui::TabSheet>("Pg_Page_1", Pgcnr1);
  Pg_Page_1->setCaption("خيارات النسخ الاحتياطى", "Backup options");
  Pg_Page_1->ChildLayout = ui::Layout::Column;
  Pg_Page_1->Padding = 8;
  Pg_Page_1->Gap = 6;
  DoBackup = &add<ui::CheckBox>("DoBackup", Pg_Page_1);
  DoBackup->setCaption("عمل نسخة احتياطية", "Do Backup");
  pnlBackup = &add<ui::Panel>("pnlBackup", Pg_Page_1);
  pnlBackup->ChildLayout = ui::Layout::Grid;
  pnlBackup->Columns = 2;
  pnlBackup->Gap = 4;
  pnlBackup->Enabled = false;
  add<ui::Label>("lblBackupPath", pnlBackup).setCaption("مسار النسخ الاحتياطى", "Backup path");
  BackupPath = &add<ui::Edit>("BackupPath", pnlBackup);
  add<ui::Label>("lblBackupCount", pnlBackup).setCaption("عدد النسخ", "Backup count");
  BackupCount = &add<ui::Edit>("BackupCount", pnlBackup);
  // The folder and count are display only here; Ok still writes their texts back, so LoadControls
  // must have filled them first.
  for (ui::Edit* e : {BackupPath, BackupCount}) e->Enabled = false;
  pg2 = &add<ui::TabSheet>("pg2", Pgcnr1);
  pg2->setCaption("الربط مع النظام المحاسبى", "Link to accounting system");

  btnOk->OnClick = [this] { Ok(); };
  auto cancel = [this] {
    ModalResult = ui::mrCancel;
    Close();
  };
  btnCancel->OnClick = cancel;
  CloseOnEscape(*this, cancel);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    LoadControls();
  };
}

// The tabs are set before the settings are checked, so the accounting page stays hidden even when
// there is no settings record to show.
void TBackupOptions::LoadControls() {
  pg2->TabVisible = false;
  Pgcnr1->setActivePage(*Pg_Page_1);
  TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData) return;
  DoBackup->Checked = m->SetupData->DoBackup;
  BackupPath->Text = m->SetupData->BackupPath;
  BackupCount->Text = std::to_string(m->SetupData->BackupCount);
}

void TBackupOptions::Ok() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData) return;
  TAppSetupDataRec& d = *m->SetupData;
  // A full copy, since d refers to the session's live record and SaveBackupSettings takes no
  // arguments: the new values must be in place before the save.
  const TAppSetupDataRec before = d;
  d.DoBackup = DoBackup->Checked;
  d.BackupPath = BackupPath->Text;
  // Zero never equals a real day, so BackupDue holds again: after a copy on 20240315, pressing Ok
  // that day lets the next login make another, provided the switch is on.
  d.BackupLastDate = 0;
  // A count below 1 can be stored; CopyDatabase raises it to 1 when it rotates the files.
  d.BackupCount = VarToIntDef(db::Value(BackupCount->Text));
  // Only the backup rows are written: the administrator's own per-user settings must not
  // become everyone's.
  const TSettingsSaveResult saved = SaveBackupSettings();
  if (!saved.ok) {
    // Undone before the error is raised, so the session does not go on with settings the database
    // refused; ModalResult is not yet set.
    d = before;
    RaiseError(saved.Text(SessionIsRTL()), this);
  }
  ModalResult = ui::mrOk;
  Close();
}

void ShowBackupOptions() {
  TBackupOptions& f = ui::FormInstance<TBackupOptions>();
  if (!f.closed()) f.Show();
}
