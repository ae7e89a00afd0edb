/*
 * Leads the user through at most three steps to a database: engine, then server login or SQLite
 * page, then the PostgreSQL database. The constructor only builds controls; UniFormCreate later
 * supplies appPath_ and, through ResetWizard, the Settings object that nearly every handler
 * dereferences. GoNext and GoPrev move Step, prepare the page being entered and show it, while
 * radio handlers keep Settings in line with the choices. Step, the visible tab, Settings and
 * listedDatabases_ are the shared state that Finish() and its two branches read, so they have to
 * agree whenever a page changes. Refusals end in one of the Refuse overloads, which show a message
 * and return false.
 */
#include "frame/wizard/SelectNewConnectionForm.h"

#include "foundation/routines/Messages.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/session/UniMainModule.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

namespace {

// The server a fresh form proposes: PostgreSQL on the server computer itself.
constexpr const char* kLocalServer = "localhost";

ui::Label& AddLabel(ui::Form& f, const std::string& name, ui::Component* parent, const std::string& ar,
                   const std::string& en) {
  auto& l = f.add<ui::Label>(name, parent);
  l.setCaption(ar, en);
  return l;
}

// A label and its edit in a two-column grid.
ui::Edit& LabelledEdit(ui::Form& f, const std::string& name, ui::Component* parent, const std::string& ar,
                       const std::string& en) {
  AddLabel(f, "lbl" + name, parent, ar, en);
  auto& e = f.add<ui::Edit>(name, parent);
  e.Flex = 1;
  return e;
}

// Lays its children out three to a row, meant for a label, its edit and a "...." button. A row
// without the button needs EndRow: in gbUserPassword the user name's label, edit and end label
// fill cells 1 to 3, so the password's label starts the second row at cell 4. The caption is left
// unset when both texts are empty.
ui::GroupBox& Group(ui::Form& f, const std::string& name, ui::Component* parent, const std::string& ar = {},
                    const std::string& en = {}) {
  auto& g = f.add<ui::GroupBox>(name, parent);
  if (!ar.empty() || !en.empty()) g.setCaption(ar, en);
  g.ChildLayout = ui::Layout::Grid;
  g.Columns = 3;
  g.Gap = 6;
  g.Padding = 8;
  return g;
}

// The group string ties alternatives together, not the parent, since each page uses a name of its
// own such as "db3" or "db4". A new choice on a page has to take that page's string and also join
// the lists given to Check() and to the handler loop.
ui::RadioButton& Radio(ui::Form& f, const std::string& name, ui::Component* parent, const std::string& group,
                       const std::string& ar, const std::string& en) {
  auto& r = f.add<ui::RadioButton>(name, parent);
  r.Group = group;
  r.setCaption(ar, en);
  return r;
}

// Closes a row of a group that has no "...." button, so the next label starts a row of its
// own instead of taking the free third cell.
void EndRow(ui::Form& f, const std::string& name, ui::Component* parent) { f.add<ui::Label>("lblEnd" + name, parent); }

ui::Button& DotsButton(ui::Form& f, const std::string& name, ui::Component* parent) {
  auto& b = f.add<ui::Button>(name, parent);
  b.Caption = "....";
  return b;
}

// Only the one radio of a group is checked.
void Check(ui::RadioButton* on, std::initializer_list<ui::RadioButton*> group) {
  // The others are unchecked explicitly, so the result does not depend on what was checked before.
  for (ui::RadioButton* r : group) r->Checked = (r == on);
}

}  // namespace

TSelectNewConnectionForm::TSelectNewConnectionForm() {
  setName("SelectNewConnectionForm");
  Caption = ui::BiStr("اتصال جديد", "New Connection");
  Width = 640;
  Height = 460;
  KeyPreview = true;
  // Refuse(int) and CheckServer look texts up by these numbers, as do the Finish branches, so an
  // entry cannot be renumbered alone. Messages 23 to 25 quote the captions of the radios on Page_3
  // word for word; if a caption changes there, the quotation has to change with it.
  DBDQLFx.SetItems({
      {1, " من فضلك قم بتحديد الخادم :", "Please choose the PostgreSQL Server :"},
      {2, "لا يوجد اى خادم قاعدة بيانات متاح على الجهاز. ", "There is no available Local PostgreSQL server."},
      {3, "من فضلك قم بتحديد خادم قاعدة البيانات.", "Please Select PostgreSQL Server."},
      {4, "اسم المستخدم غير صحيح. ", "Invalid user name."},
      {5, "لا توجد صلاحية للاتصال بالخادم.", "No connection authority to the server."},
      {6, "اسم المستخدم او كلمة السر غير صحيحة ", "Invalid user name or password"},
      {7, "حدد مسار قاعدة البيانات", "Specify database location"},
      {8, "من فضلك قم بإدخال وصف قاعدة البيانات.", "Please Fill The Database Description."},
      {9, "من فضلك قم بإدخال اسم قاعدة البيانات.", "Please Fill The Database Name."},
      {10, "من فضلك قم بإدخال مسار قاعدة البيانات.", "Please Fill The Database Path."},
      {11, "الملف موجود.", "File Already Exists."},
      {12, "من فضلك قم بتحديد قاعدة البيانات", "Please Specify the Database."},
      {13, "الملف المحدد غير موجود.", "The Specified File doesn't Exist."},
      {14, "ملف (MDF) موجود.", "MDF File Already Exists."},
      {15, "ملف (LDF) موجود.", "LDF File Already Exists."},
      {16, "من فضلك قم بإدخال اسم ملف (MDF).", "Please Fill The MDF File Name."},
      {17, "من فضلك قم بإدخال اسم ملف (LDF).", "Please Fill The LDF File Name."},
      {18, "قاعدة البيانات المحددة غير موجودة.", "The Specified Database doesn't Exist."},
      {19, "خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database."},
      {20, "من فضلك قم بإدخال اسم قاعدة بيانات SQLite.", "Please Fill The SQLite Database Name."},
      {21, "خطأ فى كلمة مرور مدير النظام.", "Invalid Admin Password."},
      {22, "اسم مستخدم مرور النظام غير صحيح", "Invalid admin User Name"},
      {23, "توجد قاعدة بيانات بهذا الاسم على الخادم وفيها بيانات. اختر اسما آخر، أو اخترها من \"اختيار قاعدة بيانات موجودة\".",
       "A database of this name already exists on the server and holds data. Choose another name, or choose it "
       "under \"Choose Existed Database\"."},
      {24, "قاعدة البيانات هذه فارغة: لم يكتمل إنشاؤها. أنشئها من جديد بالاسم نفسه من \"إنشاء قاعدة بيانات جديدة\".",
       "This database is empty: its creation never finished. Make it again under the same name with \"Create New "
       "Database\"."},
      {25, "انقطع نقل البيانات إلى قاعدة البيانات هذه قبل أن يكتمل، فلا تحوي شيئا من البيانات المنقولة. أعد النقل بالاسم "
           "نفسه من \"نقل قاعدة بيانات SQLite موجودة إلى قاعدة بيانات الخادم\".",
       "The move into this database was cut off before it finished: it holds none of the moved data. Do the move "
       "again under the same name with \"Migration existed SQLite DB to PostgreSQL DB\"."},
  });
  build();
  // Only controls exist when the constructor ends. Whatever needs the session's main module waits
  // for OnCreate, so Settings and appPath_ are not to be used in the build methods.
  OnCreate = [this] { UniFormCreate(); };
}

TSelectNewConnectionForm::~TSelectNewConnectionForm() = default;

// The page control comes first because the pages are added to it. The toolbar comes last because
// buildToolbar hooks the "...." buttons that buildPage3 and buildPage4 create; built earlier, it
// would go through pointers not yet set.
void TSelectNewConnectionForm::build() {
  pgCntr = &add<ui::PageControl>("pgCntr");
  pgCntr->Alignment = ui::Align::Client;
  buildPage1();
  buildPage2();
  buildPage3();
  buildPage4();
  buildToolbar();
}

void TSelectNewConnectionForm::buildPage1() {
  Page_1 = &add<ui::TabSheet>("Page_1", pgCntr);
  Page_1->setCaption("من فضلك اختر محرك قاعدة البيانات :", "Please select the Database Engine:");
  Page_1->ChildLayout = ui::Layout::Column;
  Page_1->Gap = 8;
  Page_1->Padding = 12;
  // Stays hidden until SetOpenReason has a failure to tell. ResetWizard does not touch it, so a
  // reason set on the form remains shown while the user moves back and forth.
  lblOpenReason = &add<ui::Label>("lblOpenReason", Page_1);
  lblOpenReason->WordWrap = true;
  lblOpenReason->TextFont.bold = true;
  lblOpenReason->Visible = false;
  AddLabel(*this, "lblPage_1", Page_1, "من فضلك اختر محرك قاعدة البيانات :", "Please select the Database Engine:");
  rSQLServer = &Radio(*this, "rSQLServer", Page_1, "engine", "خادم PostgreSQL", "PostgreSQL");
  rSQLServer->Checked = true;
  RAccess = &Radio(*this, "RAccess", Page_1, "engine", "ملف SQLite", "SQLite");
  gbConnectionType = &Group(*this, "gbConnectionType", Page_1);
  rClient = &Radio(*this, "rClient", gbConnectionType, "computer", "جهاز عميل", "Client Computer");
  // With the client choice hidden and the server choice checked, the screen itself offers only
  // dbctServer; the branches for dbctClient below depend on rClient becoming checked.
  rClient->Visible = false;
  rServer = &Radio(*this, "rServer", gbConnectionType, "computer", "جهاز الخادم", "Server Computer");
  rServer->Checked = true;
  // The first group and user of a new database. The user gets no password here: the
  // first login sets it.
  AdminGroup = &add<ui::Edit>("AdminGroup", Page_1);
  AdminGroup->Text = schema::kDefaultAdminGroup;
  UserName = &add<ui::Edit>("UserName", Page_1);
  UserName->Text = schema::kDefaultAdminUser;
  Password1 = &add<ui::Edit>("Password1", Page_1);
  Password2 = &add<ui::Edit>("Password2", Page_1);
  // These boxes are not for typing: they carry the schema's default group and user, which GoNext
  // copies into Settings on leaving this page.
  for (ui::Edit* e : {AdminGroup, UserName, Password1, Password2}) e->Visible = false;
  Password1->PasswordChar = Password2->PasswordChar = "*";

  // The handlers are hooked after the first Checked values are set. They dereference Settings,
  // which does not exist until UniFormCreate has run, so they must not run while the form is being
  // built.
  rSQLServer->OnChange = [this] { rSQLServerClick(); };
  RAccess->OnChange = [this] { rSQLServerClick(); };
  rClient->OnChange = [this] { rServerClick(); };
  rServer->OnChange = [this] { rServerClick(); };
}

void TSelectNewConnectionForm::buildPage2() {
  Page_2 = &add<ui::TabSheet>("Page_2", pgCntr);
  Page_2->setCaption(" من فضلك قم بتحديد الخادم :", "Please choose the PostgreSQL Server :");
  Page_2->ChildLayout = ui::Layout::Column;
  Page_2->Gap = 8;
  Page_2->Padding = 12;
  AddLabel(*this, "lblPage_2", Page_2, " من فضلك قم بتحديد الخادم :", "Please choose the PostgreSQL Server :");
  // The server box stands in a group of its own, outside gbUserPassword, so it stays usable while
  // the login fields are disabled for integrated security.
  auto& server = Group(*this, "gbServer", Page_2);
  CbSqlServersList = &LabelledEdit(*this, "CbSqlServersList", &server, "اسم الخادم", "Server Name");
  CbSqlServersList->setHint("الخادم أو الخادم:المنفذ", "host or host:port");
  rbWinAuth = &Radio(*this, "rbWinAuth", Page_2, "auth", "استخدام حساب نظام التشغيل (بدون كلمة مرور)",
                     "Use integrated security (the operating-system account)");
  rbWinAuth->Checked = true;
  rbUserLogin = &Radio(*this, "rbUserLogin", Page_2, "auth", "استخدام اسم مستخدم وكلمة مرور محددة",
                       "Use a specific user name and password");
  gbUserPassword = &Group(*this, "gbUserPassword", Page_2);
  eUserName = &LabelledEdit(*this, "eUserName", gbUserPassword, "اسم المستخدم", "User Name");
  EndRow(*this, "eUserName", gbUserPassword);
  ePassword = &LabelledEdit(*this, "ePassword", gbUserPassword, "كلمة المرور", "Password");
  ePassword->PasswordChar = "*";
  // Both radios share one handler that reads rbUserLogin->Checked, so it does not matter which of
  // the two reports the change.
  rbWinAuth->OnChange = [this] { rbWinAuthClick(); };
  rbUserLogin->OnChange = [this] { rbWinAuthClick(); };
}

void TSelectNewConnectionForm::buildPage3() {
  Page_3 = &add<ui::TabSheet>("Page_3", pgCntr);
  Page_3->setCaption("من فضلك اختر قاعدة بيانات الخادم :", "Please choose the PostgreSQL Database :");
  Page_3->ChildLayout = ui::Layout::Column;
  Page_3->Gap = 6;
  Page_3->Padding = 12;
  AddLabel(*this, "lblPage_3", Page_3, "من فضلك اختر قاعدة بيانات الخادم :", "Please choose the PostgreSQL Database :");
  auto& desc = Group(*this, "gbDesc", Page_3);
  XDBDesc = &LabelledEdit(*this, "XDBDesc", &desc, "وصف قاعدة البيانات", "Database Description");

  rbNewDB = &Radio(*this, "rbNewDB", Page_3, "db3", "إنشاء قاعدة بيانات جديدة", "Create New Database");
  gbNewDB_S = &Group(*this, "gbNewDB_S", Page_3);
  xNewDBName = &LabelledEdit(*this, "xNewDBName", gbNewDB_S, "اسم قاعدة البيانات", "Database Name");
  xDBPath = &add<ui::Edit>("xDBPath", gbNewDB_S);
  btnNewSQLDataPath = &DotsButton(*this, "btnNewSQLDataPath", gbNewDB_S);
  cbLocateDBPAth = &add<ui::CheckBox>("cbLocateDBPAth", gbNewDB_S);
  cbLocateDBPAth->setCaption("تحديد مسار قاعدة البيانات", "Locate database path");
  // The folder fields exist but are not offered. FinishSQLServer clears SQLDataPath and SQLLogPath
  // for a new database, so nothing from this box reaches the creation.
  xDBPath->Visible = btnNewSQLDataPath->Visible = cbLocateDBPAth->Visible = false;

  rbExistedDB = &Radio(*this, "rbExistedDB", Page_3, "db3", "اختيار قاعدة بيانات موجودة", "Choose Existed Database");
  gbExistedDB = &Group(*this, "gbExistedDB", Page_3);
  AddLabel(*this, "lblExistingSQLDbName", gbExistedDB, "قاعدة البيانات", "Database");
  ExistingSQLDbName = &add<ui::ComboBox>("ExistingSQLDbName", gbExistedDB);
  // An editable list also takes typed text, so FinishSQLServer looks the resulting name up in
  // listedDatabases_ and refuses with message 18 when it is not there.
  ExistingSQLDbName->Editable = true;

  rbMigrationAccess = &Radio(*this, "rbMigrationAccess", Page_3, "db3",
                             "نقل قاعدة بيانات SQLite موجودة إلى قاعدة بيانات الخادم",
                             "Migration existed SQLite DB to PostgreSQL DB");
  gbMigDB = &Group(*this, "gbMigDB", Page_3);
  MigrationDBAccessName = &LabelledEdit(*this, "MigrationDBAccessName", gbMigDB, "قاعدة بيانات SQLite", "SQLite Database");
  btnSelectAccessDB = &DotsButton(*this, "btnSelectAccessDB", gbMigDB);
  MigrationAccessAdminPassword =
      &LabelledEdit(*this, "MigrationAccessAdminPassword", gbMigDB, "كلمة مرور المدير", "Admin Password");
  MigrationAccessAdminPassword->PasswordChar = "*";
  EndRow(*this, "MigrationAccessAdminPassword", gbMigDB);
  // The box beside this check matters only while the check is set. Otherwise the migration
  // confirms the administrator named in Settings, or the schema's default one if that is blank.
  cbAdimUsername = &add<ui::CheckBox>("cbAdimUsername", gbMigDB);
  cbAdimUsername->setCaption("اسم مستخدم المدير", "Admin User name");
  MAccessAdminUserName = &add<ui::Edit>("MAccessAdminUserName", gbMigDB);
  EndRow(*this, "MAccessAdminUserName", gbMigDB);
  MigrationSQLDBName = &LabelledEdit(*this, "MigrationSQLDBName", gbMigDB, "اسم قاعدة بيانات الخادم", "PostgreSQL Database Name");
  MigrationSQLDBPath = &add<ui::Edit>("MigrationSQLDBPath", gbMigDB);
  btnNewMigrationSQLDB = &DotsButton(*this, "btnNewMigrationSQLDB", gbMigDB);
  cbLocateMigDBPAth = &add<ui::CheckBox>("cbLocateMigDBPAth", gbMigDB);
  MigrationSQLDBPath->Visible = btnNewMigrationSQLDB->Visible = cbLocateMigDBPAth->Visible = false;

  // PostgreSQL has no counterpart of attaching database files: the choice stays hidden.
  rbAttachDB = &Radio(*this, "rbAttachDB", Page_3, "db3", "ربط ملفات قاعدة بيانات موجودة", "Attach Existed Database Files");
  rbAttachDB->Visible = false;
  gbAttach = &Group(*this, "gbAttach", Page_3);
  gbAttach->Visible = false;
  eAttachedMDF = &LabelledEdit(*this, "eAttachedMDF", gbAttach, "ملف MDF", "MDF File");
  btnMDF = &DotsButton(*this, "btnMDF", gbAttach);
  eAttachedLDF = &LabelledEdit(*this, "eAttachedLDF", gbAttach, "ملف LDF", "LDF File");
  btnLDF = &DotsButton(*this, "btnLDF", gbAttach);
  eAttachedDBName = &LabelledEdit(*this, "eAttachedDBName", gbAttach, "اسم قاعدة البيانات", "Database Name");

  for (ui::RadioButton* r : {rbNewDB, rbExistedDB, rbMigrationAccess, rbAttachDB}) r->OnChange = [this] { rbNewDBClick(); };
  // These three boxes name a database that is to come into being on the server, so they share the
  // identifier filter; FinishSQLServer checks the new and the migrated name again with
  // IsValidDatabaseName.
  for (ui::Edit* e : {xNewDBName, MigrationSQLDBName, eAttachedDBName}) bindNameFilter(*e);
  // The button pointer is handed over by value, so each binding has to follow the DotsButton call
  // that sets it.
  bindPathKeys(*xDBPath, btnNewSQLDataPath);
  bindPathKeys(*eAttachedMDF, btnMDF);
  bindPathKeys(*eAttachedLDF, btnLDF);
  bindPathKeys(*MigrationDBAccessName, btnSelectAccessDB);
  bindPathKeys(*MigrationSQLDBPath, btnNewMigrationSQLDB);
}

void TSelectNewConnectionForm::buildPage4() {
  Page_4 = &add<ui::TabSheet>("Page_4", pgCntr);
  Page_4->setCaption("من فضلك اختر قاعدة بيانات SQLite :", "Please choose the SQLite Database :");
  Page_4->ChildLayout = ui::Layout::Column;
  Page_4->Gap = 6;
  Page_4->Padding = 12;
  AddLabel(*this, "lblPage_4", Page_4, "من فضلك اختر قاعدة بيانات SQLite :", "Please choose the SQLite Database :");
  auto& desc = Group(*this, "gbDesc_A", Page_4);
  XDBDesc_A = &LabelledEdit(*this, "XDBDesc_A", &desc, "وصف قاعدة البيانات", "Database Description");

  rbNewDB_A = &Radio(*this, "rbNewDB_A", Page_4, "db4", "إنشاء قاعدة بيانات جديدة", "Create New Database");
  gbNewDB_A = &Group(*this, "gbNewDB_A", Page_4);
  xNewDBName_A = &LabelledEdit(*this, "xNewDBName_A", gbNewDB_A, "اسم قاعدة البيانات", "Database Name");
  xDBPath_A = &add<ui::Edit>("xDBPath_A", gbNewDB_A);
  btnNewAccessDataPath = &DotsButton(*this, "btnNewAccessDataPath", gbNewDB_A);
  // Both SQLite folder fields are hidden on this page and are filled with appPath_ by
  // PrepareAccessPage, by rbAccessCLick and once more by FinishAccess.
  xDBPath_A->Visible = btnNewAccessDataPath->Visible = false;

  rbExistedDB_A = &Radio(*this, "rbExistedDB_A", Page_4, "db4", "اختيار قاعدة بيانات موجودة", "Choose Existed Database");
  gbExistedDB_A = &Group(*this, "gbExistedDB_A", Page_4);
  ExistedAccessDBName = &LabelledEdit(*this, "ExistedAccessDBName", gbExistedDB_A, "ملف قاعدة البيانات", "Database File");
  btnSelectAccessDB_A = &DotsButton(*this, "btnSelectAccessDB_A", gbExistedDB_A);

  rbUpgradeAccessToAccess = &Radio(*this, "rbUpgradeAccessToAccess", Page_4, "db4",
                                   "نقل قاعدة بيانات SQLite قديمة", "Migration existed Old SQLite DB");
  gbMigrateAccessTOAccess = &Group(*this, "gbMigrateAccessTOAccess", Page_4);
  MigrationDBAccessName2 =
      &LabelledEdit(*this, "MigrationDBAccessName2", gbMigrateAccessTOAccess, "قاعدة بيانات SQLite", "SQLite Database");
  btnSelectAccessDB2 = &DotsButton(*this, "btnSelectAccessDB2", gbMigrateAccessTOAccess);
  MigrationAccessAdminPassword2 = &LabelledEdit(*this, "MigrationAccessAdminPassword2", gbMigrateAccessTOAccess,
                                                "كلمة مرور المدير", "Admin Password");
  MigrationAccessAdminPassword2->PasswordChar = "*";
  EndRow(*this, "MigrationAccessAdminPassword2", gbMigrateAccessTOAccess);
  xNewDBName_A_2 = &LabelledEdit(*this, "xNewDBName_A_2", gbMigrateAccessTOAccess, "اسم قاعدة البيانات الجديدة", "New Db Name");
  xDBPath_A_2 = &add<ui::Edit>("xDBPath_A_2", gbMigrateAccessTOAccess);
  btnNewAccessDataPath2 = &DotsButton(*this, "btnNewAccessDataPath2", gbMigrateAccessTOAccess);
  xDBPath_A_2->Visible = btnNewAccessDataPath2->Visible = false;

  // One handler serves the three choices. It derives the enabled groups from the Checked values,
  // so running it twice for one switch gives the same result.
  for (ui::RadioButton* r : {rbNewDB_A, rbExistedDB_A, rbUpgradeAccessToAccess}) r->OnChange = [this] { rbAccessCLick(); };
  for (ui::Edit* e : {xNewDBName_A, xNewDBName_A_2}) bindNameFilter(*e);
  bindPathKeys(*MigrationDBAccessName2, btnSelectAccessDB2);
  bindPathKeys(*xDBPath_A, btnNewAccessDataPath);
  bindPathKeys(*xDBPath_A_2, btnNewAccessDataPath);
  bindPathKeys(*ExistedAccessDBName, btnSelectAccessDB_A);
}

void TSelectNewConnectionForm::buildToolbar() {
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  bar.Gap = 8;
  btnCancel = &add<ui::Button>("btnCancel", &bar);
  btnCancel->setCaption("إلغاء", "Cancel");
  btnCancel->Cancel = true;
  btnNext = &add<ui::Button>("btnNext", &bar);
  btnNext->setCaption("التالي", "Next");
  btnPrev = &add<ui::Button>("btnPrev", &bar);
  btnPrev->setCaption("السابق", "Prev");
  btnPrev->Enabled = false;
  btnFinish = &add<ui::Button>("btnFinish", &bar);
  btnFinish->setCaption("إنهاء", "Finish");
  // Finish starts hidden because Page_1 is not a last page; GoNext shows it on Page_3 and Page_4,
  // and GoPrev hides it again.
  btnFinish->Visible = false;
  // Every button goes through Button_Click, which tells the senders apart by comparing pointers.
  // The loop variable is captured by value, as each handler has to keep its own button after the
  // loop has ended.
  for (ui::Button* b : {btnCancel, btnNext, btnPrev, btnFinish, btnNewSQLDataPath, btnNewMigrationSQLDB,
                        btnNewAccessDataPath, btnNewAccessDataPath2, btnMDF, btnLDF, btnSelectAccessDB,
                        btnSelectAccessDB2, btnSelectAccessDB_A})
    b->OnClick = [this, b] { Button_Click(*b); };
}

// Treats a path box as a whole: Delete and Backspace empty it instead of removing one character,
// and the space bar stands for a click on the "...." button beside it. The handler keeps a
// reference to the edit, so the edit has to live as long as the handler.
void TSelectNewConnectionForm::bindPathKeys(ui::Edit& edit, ui::Button* button) {
  edit.Keys = {"Delete", "Backspace", " "};
  edit.OnKeyDown = [this, &edit, button](ui::KeyEvent& key) {
    if (key.key == "Delete" || key.key == "Backspace") {
      edit.Text.clear();
      key.handled = true;
    } else if (key.key == " ") {
      key.handled = true;
      // The button is optional; without one the blank is still marked as handled.
      if (button) Button_Click(*button);
    }
  };
}

void TSelectNewConnectionForm::bindNameFilter(ui::Edit& edit) {
  // A database's name is made of Latin letters, digits, "_" and "-": a name typed with any
  // other character is refused whole, naming the box, and stays in it to be mended.
  edit.Filter = ui::KeyFilter::Identifier;
}

void TSelectNewConnectionForm::UniFormCreate() {
  TUniMainModule* m = UniMainModule();
  InitForm(*this, 3, 0, 4, {&DBDQLFx});
  // Without a main module there is no files folder to work in, so the form closes before Settings
  // is created. A caller has to test closed() before showing it, as TNotConfiguredForm does.
  if (!m) {
    Close();
    return;
  }
  // Has to be set before ResetWizard and DBConn, as both build their objects from this folder.
  appPath_ = m->AppPath;
  pgCntr->setActivePage(*Page_1);
  ResetWizard();
  DBConn = std::make_unique<schema::TQVNAdoConnection>(appPath_);
}

void TSelectNewConnectionForm::ResetWizard() {
  // A fresh object drops whatever an earlier pass had chosen. The engine and connection type are
  // then set together with their radios, because GoNext decides by Settings->EngineType and not by
  // the radio: if the two disagreed, the wizard would open the other engine's page.
  Settings = std::make_unique<schema::TMMConnectionSettings>(appPath_);
  Settings->InitConn();
  Settings->EngineType = schema::etPostgres;
  Settings->ConnectionType = schema::dbctServer;
  Check(rSQLServer, {rSQLServer, RAccess});
  Check(rServer, {rClient, rServer});
  gbConnectionType->Enabled = true;
  // Starting at 2 and stepping back lets GoPrev do the work of the first page: Step becomes 1,
  // Page_1 is shown, Prev is disabled, Next is visible and Finish is hidden.
  Step = 2;
  GoPrev();
}

void TSelectNewConnectionForm::SetOpenReason(const schema::Outcome& why) {
  // The label appears only for a failure that has a text in at least one language; a success, or a
  // failure without words, hides it again. As the label is built in the constructor, this may be
  // called before the form is shown.
  const bool shown = !why.ok && !(why.arabic.empty() && why.english.empty());
  lblOpenReason->Visible = shown;
  // A wrapped label shows a line break as a blank: the reason's lines become one text.
  auto oneLine = [](std::string text) {
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    // Each break character becomes one blank, so "a\nb" turns into "a b", while "a\r\nb" gets two
    // blanks.
    return text;
  };
  if (shown)
    lblOpenReason->setCaption("تعذر استخدام قاعدة البيانات المهيأة للخادم: " + oneLine(why.arabic),
                              "The database configured for this server cannot be used: " + oneLine(why.english));
}

// Keeps exactly one tab visible. Finish() relies on this: together with Step it tests TabVisible
// of Page_4 or Page_3 to decide which branch runs, so pages should be changed through this method
// and not by setActivePage alone.
void TSelectNewConnectionForm::showPage(ui::TabSheet* page) {
  for (ui::TabSheet* p : {Page_1, Page_2, Page_3, Page_4}) p->TabVisible = (p == page);
  pgCntr->setActivePage(*page);
}

void TSelectNewConnectionForm::rSQLServerClick() {
  if (rSQLServer->Checked) {
    Settings->EngineType = schema::etPostgres;
    gbConnectionType->Enabled = true;
  } else {
    Settings->EngineType = schema::etSQLite;
    // The kind of computer matters only to a server connection. The group is merely disabled for
    // SQLite; ConnectionType keeps its value and counts again when PostgreSQL is chosen.
    gbConnectionType->Enabled = false;
  }
}

void TSelectNewConnectionForm::rServerClick() {
  // PrepareServerPage and PrepareDatabasePage read this value when their page is entered, so a
  // change here takes effect on the next move forward.
  Settings->ConnectionType = rServer->Checked ? schema::dbctServer : schema::dbctClient;
}

void TSelectNewConnectionForm::GoNext() {
  // Step 1 is Page_1, step 2 is Page_2 for PostgreSQL or Page_4 for SQLite, and step 3 is Page_3.
  // SQLite therefore ends at step 2 and PostgreSQL at step 3, and a further Next is ignored.
  if (Step >= 3 || (Step == 2 && Settings->EngineType == schema::etSQLite)) return;
  ++Step;
  if (Step == 2) {
    // Copied on leaving Page_1 so that they are in Settings before any Finish; the check of a
    // migration's source administrator falls back on AdminUserName.
    Settings->AdminGroupName = AdminGroup->Text;
    Settings->AdminUserName = UserName->Text;
    Settings->AdminUserPass = Password1->Text;
    btnPrev->Enabled = true;
    if (Settings->EngineType == schema::etSQLite) {
      PrepareAccessPage();
      showPage(Page_4);
      btnNext->Visible = false;
      btnFinish->Visible = true;
    } else {
      PrepareServerPage();
      showPage(Page_2);
      btnNext->Visible = true;
      btnFinish->Visible = false;
    }
  } else if (Step == 3) {
    // Step is already 3 here, but Page_3 is prepared and shown only after a successful login,
    // since its lists and checks connect with the same settings.
    if (CheckServer()) {
      PrepareDatabasePage();
      showPage(Page_3);
      btnNext->Visible = false;
      btnFinish->Visible = true;
    } else {
      // Takes back the increment above. PrepareServerPage is not called again, so the server, user
      // and password stay as typed and can be corrected.
      Step = 2;
      showPage(Page_2);
    }
  }
}

void TSelectNewConnectionForm::GoPrev() {
  // On the first page there is nothing to go back to. From Page_4 the step goes from 2 to 1 and
  // Page_1 appears; from Page_3 it goes from 3 to 2 and Page_2 appears.
  if (Step <= 1) return;
  --Step;
  if (Step == 1) {
    showPage(Page_1);
    btnPrev->Enabled = false;
  } else {
    showPage(Page_2);
    btnPrev->Enabled = true;
  }
  // Neither page reached by going back is a last one, so Next returns and Finish goes in both
  // cases.
  btnNext->Visible = true;
  btnFinish->Visible = false;
}

// Runs when Page_2 is entered from Page_1 and drops an earlier login. Coming back from Page_3 goes
// through GoPrev, which leaves the fields alone.
void TSelectNewConnectionForm::PrepareServerPage() {
  ePassword->Text.clear();
  eUserName->Text.clear();
  if (Settings->ConnectionType == schema::dbctClient) {
    Check(rbUserLogin, {rbWinAuth, rbUserLogin});
    Settings->Persist_Security_Info = false;
    gbUserPassword->Enabled = eUserName->Enabled = ePassword->Enabled = true;
  } else {
    Check(rbWinAuth, {rbWinAuth, rbUserLogin});
    // This flag travels with the integrated-security radio: true means rbWinAuth, false means
    // rbUserLogin. rbWinAuthClick and CheckServer keep the same pairing, and GetSQLConnectionStr
    // receives it along with the user and password.
    Settings->Persist_Security_Info = true;
    gbUserPassword->Enabled = eUserName->Enabled = ePassword->Enabled = false;
    CbSqlServersList->Text = kLocalServer;
  }
}

void TSelectNewConnectionForm::rbWinAuthClick() {
  const bool login = rbUserLogin->Checked;
  Settings->Persist_Security_Info = !login;
  // Both boxes are emptied on a switch in either direction, so no user name or password is left
  // behind in disabled fields.
  eUserName->Text.clear();
  ePassword->Text.clear();
  gbUserPassword->Enabled = eUserName->Enabled = ePassword->Enabled = login;
}

bool TSelectNewConnectionForm::CheckServer() {
  auto trimmed = [](const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    // For "  db1:5432 " the first kept position is 2 and the last is 9, which gives the 8
    // characters "db1:5432". A text of blanks only gives an empty string and is refused as if
    // nothing had been typed.
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t") - b + 1);
  };
  const std::string server = trimmed(CbSqlServersList->Text);
  if (server.empty()) return Refuse(3, CbSqlServersList);
  if (rbUserLogin->Checked && trimmed(eUserName->Text).empty()) return Refuse(3, eUserName);
  // Settings is filled before the test because TestServerLogin reads nothing else. The values stay
  // there after a failed login too, and the next attempt overwrites them.
  Settings->ServerName = server;
  Settings->Persist_Security_Info = !rbUserLogin->Checked;
  Settings->SQLUsr = rbUserLogin->Checked ? trimmed(eUserName->Text) : std::string();
  // The password is taken exactly as typed, unlike the server and user name, since blanks at its
  // ends may belong to it.
  Settings->SQlpasswrd = rbUserLogin->Checked ? ePassword->Text : std::string();
  std::string why;
  if (TestServerLogin(why)) return true;
  // The server's own words say what to change (a missing role, a refused host, a wrong
  // password): they go to the log and under the message.
  ui::LogLine("PostgreSQL login to " + server + " failed: " + why);
  // Message 6 blames the user name or password, which were entered only with rbUserLogin; with
  // integrated security message 5 speaks of missing authority and points to the server box.
  const int id = rbUserLogin->Checked ? 6 : 5;
  ShowErrorMsg(this, why.empty() ? DBDQLFx.GetItem(id) : DBDQLFx.GetItem(id) + "\n" + why,
               rbUserLogin->Checked ? eUserName : CbSqlServersList);
  return false;
}

bool TSelectNewConnectionForm::TestServerLogin(std::string& why) {
  const auto& s = *Settings;
  // Connects to the "postgres" database, because at this point no application database has been
  // chosen and the login alone is to be tested.
  auto c = db::OpenPostgres(
      schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, "postgres", s.Persist_Security_Info));
  const bool ok = c && c->isOpen();
  // On success the caller's text is left untouched. Without a connection object the reason stays
  // empty, and CheckServer then shows the numbered message alone.
  if (!ok) why = c ? c->lastError() : std::string();
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  if (c) c->close();
  return ok;
}

void TSelectNewConnectionForm::PrepareDatabasePage() {
  // Unlike rbNewDBClick, this also clears the description, because it prepares the page afresh
  // after each successful server check.
  for (ui::Edit* e : {XDBDesc, xNewDBName, xDBPath, MigrationDBAccessName, MigrationAccessAdminPassword,
                      MAccessAdminUserName, MigrationSQLDBName, MigrationSQLDBPath, eAttachedMDF, eAttachedLDF,
                      eAttachedDBName})
    e->Text.clear();
  ExistingSQLDbName->clear();
  cbAdimUsername->Checked = cbLocateDBPAth->Checked = cbLocateMigDBPAth->Checked = false;
  // All groups are disabled first, so that afterwards only the group of the preselected choice is
  // open: gbNewDB_S for a server computer, gbExistedDB for a client.
  for (ui::GroupBox* g : {gbNewDB_S, gbExistedDB, gbMigDB, gbAttach}) g->Enabled = false;
  if (Settings->ConnectionType == schema::dbctServer) {
    for (ui::RadioButton* r : {rbNewDB, rbExistedDB, rbMigrationAccess, rbAttachDB}) r->Enabled = true;
    Check(rbNewDB, {rbNewDB, rbExistedDB, rbMigrationAccess, rbAttachDB});
    gbNewDB_S->Enabled = true;
  } else {
    // A client computer may only pick a database that exists already, so the other choices are
    // disabled and the list is read at once instead of on a click.
    for (ui::RadioButton* r : {rbNewDB, rbExistedDB, rbMigrationAccess, rbAttachDB}) r->Enabled = (r == rbExistedDB);
    Check(rbExistedDB, {rbNewDB, rbExistedDB, rbMigrationAccess, rbAttachDB});
    gbExistedDB->Enabled = true;
    FillDatabaseList();
  }
}

// Switching the choice empties the entries of all four groups, so that Finish finds nothing left
// over from another one. XDBDesc is not in the list, as the description applies to whichever
// choice is made.
void TSelectNewConnectionForm::rbNewDBClick() {
  for (ui::Edit* e : {xNewDBName, xDBPath, MigrationDBAccessName, MigrationAccessAdminPassword, MAccessAdminUserName,
                      MigrationSQLDBName, MigrationSQLDBPath, eAttachedMDF, eAttachedLDF, eAttachedDBName})
    e->Text.clear();
  ExistingSQLDbName->clear();
  gbNewDB_S->Enabled = rbNewDB->Checked;
  gbExistedDB->Enabled = rbExistedDB->Checked;
  gbMigDB->Enabled = rbMigrationAccess->Checked;
  gbAttach->Enabled = rbAttachDB->Checked;
  // Read from the server each time this choice is made, so a database created meanwhile appears.
  if (rbExistedDB->Checked) FillDatabaseList();
}

void TSelectNewConnectionForm::FillDatabaseList() {
  ExistingSQLDbName->clear();
  // Both lists are emptied before connecting. If the server does not answer they stay empty, and
  // no name from an earlier read can pass as existing. FinishSQLServer also calls this just before
  // it checks the name of a new or migrated database.
  listedDatabases_.clear();
  const auto& s = *Settings;
  auto c = db::OpenPostgres(
      schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, "postgres", s.Persist_Security_Info));
  if (!c || !c->isOpen()) return;
  // Templates and databases that take no connections are left out, as they could not be opened for
  // the application. Being listed does not make a database suitable: FinishSQLServer still
  // validates its contents.
  const auto r = c->query("SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn ORDER BY datname");
  for (const auto& row : r.rows) {
    // The box and the vector are filled side by side: the box is what the user picks from, while
    // the vector is what names are checked against.
    listedDatabases_.push_back(row[0].AsString());
    ExistingSQLDbName->addItem(row[0].AsString());
  }
  c->close();
}

// Entered from Page_1 each time, it goes back to a new database as the choice and opens only that
// group. The folder is set here so that the hidden fields are filled even if no radio is touched.
void TSelectNewConnectionForm::PrepareAccessPage() {
  Check(rbNewDB_A, {rbNewDB_A, rbExistedDB_A, rbUpgradeAccessToAccess});
  xNewDBName_A->Text.clear();
  xDBPath_A->Text = appPath_;
  xDBPath_A_2->Text = appPath_;
  ExistedAccessDBName->Text.clear();
  gbNewDB_A->Enabled = true;
  gbExistedDB_A->Enabled = false;
  gbMigrateAccessTOAccess->Enabled = false;
}

void TSelectNewConnectionForm::rbAccessCLick() {
  xNewDBName_A->Text.clear();
  ExistedAccessDBName->Text.clear();
  // The folder fields are hidden and cannot be typed into: they keep the files folder.
  xDBPath_A->Text = appPath_;
  xDBPath_A_2->Text = appPath_;
  // The groups follow the radios directly, so exactly the fields of the chosen way can be filled
  // in.
  gbNewDB_A->Enabled = rbNewDB_A->Checked;
  gbExistedDB_A->Enabled = rbExistedDB_A->Checked;
  gbMigrateAccessTOAccess->Enabled = rbUpgradeAccessToAccess->Checked;
}

// Returns false so that a check can refuse and leave in one statement, as in "return Refuse(3,
// CbSqlServersList)". The control, where given, is passed on with the message as the one
// concerned.
bool TSelectNewConnectionForm::Refuse(int id, ui::Component* control) {
  ShowErrorMsg(this, DBDQLFx.GetItem(id), control);
  return false;
}

bool TSelectNewConnectionForm::Refuse(const schema::Outcome& why) {
  // An outcome carries its text in Arabic and English; the direction of the session's language
  // picks the one shown. Calling this overload means refusal: it returns false without looking at
  // why.ok, so callers test the outcome first.
  ShowErrorMsg(this, why.Text(SessionIsRTL()));
  return false;
}
