/*
 * Builds the log window of one user and runs it: query, list, clearing and printing. The two date
 * boxes and the clear buttons feed DateFrom and DateTo, and Search turns these and UserId into a
 * query whose dataset, DB, serves both the grid and the printed report. UserId must therefore be
 * set before Search, and Print does nothing until a search has left DB open. ShowUserLog does this
 * in order: permission, form, user, empty bounds, search, show. Clearing goes through a separate
 * range dialog and then searches again.
 */
#include "frame/admin/UserLog.h"

#include <filesystem>

#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/AskForRange.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/Lookups.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DateText.h"
#include "frame/forms/FormSetup.h"
#include "frame/reports/DataFrTools.h"
#include "frame/reports/FrxReport.h"
#include "frame/reports/ReportLoader.h"
#include "frame/reports/ReportVariables.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UserSecurity.h"
#include "platform/report/DatasetRowSource.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

TUserLog::TUserLog() {
  setName("UserLog");
  Caption = ui::BiStr("سجل مستخدم", "User Log");
  Width = 680;
  Height = 520;

  auto& top = add<ui::Panel>("pnlTop");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Row;
  top.Gap = 6;
  top.Padding = 6;
  // Each bound is typed or picked with the calendar, and cleared with its own button.
  auto clearButton = [&](const char* name) {
    auto& b = add<ui::Button>(name, &top);
    b.Glyph = "clear";
    b.Flat = true;
    b.setHint("مسح التاريخ", "Clear the date");
    return &b;
  };
  add<ui::Label>("lblFrom", &top).setCaption("من :", "From");
  xDateFrom = &add<ui::Edit>("xDateFrom", &top);
  btnClearFrom = clearButton("btnClearFrom");
  add<ui::Label>("lblTo", &top).setCaption("إلى", "To");
  xDateTo = &add<ui::Edit>("xDateTo", &top);
  btnClearTo = clearButton("btnClearTo");
  // These callbacks only store the date, because the box already shows it. SetDateFrom and
  // SetDateTo go the other way and write both the field and the box.
  BindDateBox(*xDateFrom, [this](int date) { DateFrom = date; });
  BindDateBox(*xDateTo, [this](int date) { DateTo = date; });
  btnSearch = &add<ui::Button>("btnSearch", &top);
  btnSearch->Glyph = "search";
  btnSearch->setHint("بحث فى فترة محددة", "Search in specific period ");
  auto& name = add<ui::Panel>("pnlUser");
  name.Alignment = ui::Align::Top;
  name.ChildLayout = ui::Layout::Row;
  name.Gap = 6;
  name.Padding = 6;
  add<ui::Label>("lblUserNameCap", &name).setCaption("اسم المستخدم : ", "User Name :");
  lblUserName = &add<ui::Label>("lblUserName", &name);

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  btnOk = &add<ui::Button>("btnOk", &bar);
  btnOk->setCaption("موافق", "Ok");
  btnOk->Glyph = "ok";
  btnClearLog = &add<ui::Button>("btnClearLog", &bar);
  btnClearLog->setCaption("حذف سجل مستخدم", "Clear Log");
  btnClearLog->Glyph = "delete";
  btnPrint = &add<ui::Button>("btnPrint", &bar);
  btnPrint->setCaption("طباعة", "Print");
  btnPrint->Glyph = "print";

  grdLog = &add<ui::DBGrid>("grdLog");
  grdLog->Alignment = ui::Align::Client;
  grdLog->ReadOnly = true;
  grdLog->RowSelect = true;
  grdLog->addColumn("User_id", ui::BiStr("#"), 60);
  grdLog->addColumn("Log_date", ui::BiStr("التاريخ", "Date"), 100);
  grdLog->addColumn("Log_time", ui::BiStr("الوقت", "Time"), 80);
  grdLog->addColumn("OP_Remarks", ui::BiStr("ملاحظات", "Remark"), 360);

  btnClearFrom->OnClick = [this] { SetDateFrom(0); };
  btnClearTo->OnClick = [this] { SetDateTo(0); };
  btnSearch->OnClick = [this] { Search(); };
  btnClearLog->OnClick = [this] { clearLog(); };
  btnPrint->OnClick = [this] { Print(); };
  // Shared by the Ok button and Escape, so either way out closes the dataset before the window.
  auto close = [this] {
    if (DB) DB->Close();
    Close();
  };
  btnOk->OnClick = close;
  CloseOnEscape(*this, close);

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Without a session user the form closes itself; ShowUserLog tests closed() before it touches
    // the form.
    if (SessionUserId() == 0) Close();
  };
}

// Members such as DB are destroyed after this body but before the ui::Form base, so the grid is
// detached first and keeps no pointer to a freed dataset.
TUserLog::~TUserLog() {
  if (grdLog) grdLog->setDataSource(nullptr);
}

// Keeps the stored bound and the visible box in step; 0 removes the bound.
void TUserLog::SetDateFrom(int date) {
  DateFrom = date;
  SetDateBoxDate(*xDateFrom, date);
}

void TUserLog::SetDateTo(int date) {
  DateTo = date;
  SetDateBoxDate(*xDateTo, date);
}

void TUserLog::Search() {
  // OpenDataSet returns without touching DB when there is no connection. Closing here keeps the
  // earlier rows from staying listed under the new user or bounds.
  if (DB) DB->Close();
  // The id and the bounds are numbers of the screen, never typed text.
  std::string criteria = "(secLog.User_id = " + std::to_string(UserId) + ")";
  // Dates are yyyymmdd numbers, so comparing them as integers follows the calendar, and both
  // bounds are inclusive. With UserId 7 and both bounds 0 the criteria stay "(secLog.User_id =
  // 7)".
  if (DateFrom != 0) criteria += " And (secLog.Log_date >= " + std::to_string(DateFrom) + ")";
  if (DateTo != 0) criteria += " And (secLog.Log_date <= " + std::to_string(DateTo) + ")";
  OpenDataSet(this, DB, "GeneralSearch", true, "",
              "Select secLog.Log_date, secLog.Log_time, secLog.User_id, secLog.OP_Remarks, secLog.Sec_ID, "
              "secUsers.User_name From secLog Inner Join secUsers On (secLog.User_id = secUsers.User_id) Where " +
                  criteria + " Order By secLog.Log_date, secLog.Log_time");
  // A failed open frees the dataset, so DB can be empty here.
  if (DB) {
    DB->Name = "GeneralSearch";
    // The columns hold yyyymmdd and hhmm: the list shows them as the dates and times they are,
    // the dates as every date of the session is shown.
    if (db::Field* date = DB->FindField("Log_date"))
      date->OnGetText = [](const db::Field& f) {
        // A null is shown as blank instead of being converted as the number 0.
        return f.IsNull() ? std::string() : SessionDateText(static_cast<int>(f.AsInteger()));
      };
    if (db::Field* time = DB->FindField("Log_time"))
      time->OnGetText = [](const db::Field& f) {
        return f.IsNull() ? std::string() : IntTimeToStr(static_cast<int>(f.AsInteger()), false);
      };
  }
  // After a failed open this passes null, which takes the freed dataset away from the grid.
  grdLog->setDataSource(DB.get());
  // The name is looked up apart from the query, so it appears even when the search finds no rows.
  lblUserName->Caption = DLookup("secUsers", "User_name", "User_id = " + std::to_string(UserId)).AsString();
}

// The dialog answers through a callback, when this form may be gone or showing another user. The
// callback therefore captures the user id by value and not the form, and finds the form again
// afterwards. The period deleted is the dialog's, not the bounds of this screen.
void TUserLog::clearLog() {
  if (!HasPermission("User_Log", "Delete")) RaiseNoPermission();
  const int user = UserId;
  AskForRange([user](TAskForRangeF& dialog, int result) {
    if (result != ui::mrOk) return;
    TUserSecurity* sec = AdminUserSecurity();
    if (!sec || !sec->CLearUserLog(user, dialog.DateFrom, dialog.DateTo))
      RaiseError(sec ? sec->ErrorMsg : std::string("The database is not connected."));
    // The list shows what the log holds now, not the rows just deleted.
    if (auto* f = OpenFormOf<TUserLog>(); f && f->UserId == user) f->Search();
  });
}

// A right-to-left session gets "UserLog.fr3", any other "eUserLog.fr3". The error_code form of
// exists reports a failed check as false instead of throwing, which leads to the session folder.
// That second path is returned unchecked; Print stops if it cannot be loaded.
std::string TUserLog::TemplateFile() const {
  const std::string name = std::string(rtl() ? "" : "e") + "UserLog.fr3";
  const std::string inProgram = ProgramDir() + "Reports/" + name;
  std::error_code ec;
  if (std::filesystem::exists(inProgram, ec)) return inProgram;
  // Installations keep the templates in the files folder.
  return SessionReportsFolder() + name;
}

// The report walks the same dataset the grid shows, so the controls are disabled meanwhile to keep
// the grid from following each row. Release enables them again on every way out, the early return
// and exceptions included, and being declared before the try block it acts after the report
// objects are destroyed.
void TUserLog::Print() {
  if (!DB || !DB->Active()) return;
  DB->DisableControls();
  struct Release {
    db::Dataset& ds;
    ~Release() { ds.EnableControls(); }
  } release{*DB};
  try {
    TfrxReport rep;
    if (!rep.loadFromFile(TemplateFile())) return;
    if (TUniMainModule* m = UniMainModule(); m && m->SetupData) PublishFirmVariables(rep, m->SetupData->FirmInfo);
    report::DatasetRowSource rows(*DB, "GeneralSearch");
    rep.addDataset(rows);
    if (rep.prepare()) DataFrTools().MyFrxShow(rep);
  } catch (const std::exception&) {
    // a template that cannot be read or shown prints nothing
  }
}

// Both bounds are reset before the search, so a period left from an earlier use of the form does
// not limit the next user's list.
void ShowUserLog(int UserId) {
  if (!HasPermission("User_Log", "Open")) return;
  TUserLog& f = ui::FormInstance<TUserLog>();
  if (f.closed()) return;
  f.UserId = UserId;
  f.SetDateFrom(0);
  f.SetDateTo(0);
  f.Search();
  f.Show();
}
