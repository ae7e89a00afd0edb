#pragma once
// The new-connection wizard: how an installation without a usable database gets one. The
// user picks the engine (a PostgreSQL server or an SQLite file), for PostgreSQL the server
// and its login, and then creates a new database, registers an existing one, or migrates
// an SQLite database into a new one. On Finish the chosen data source is written into
// "Database.ini" and named in the main settings file, so the next opening of a session
// database uses it.
//
// Pages (only the current one is visible):
//   1 Page_1  the engine
//   2 Page_2  the PostgreSQL server and its login
//   3 Page_3  the PostgreSQL database: new, existing, migrated from an SQLite file
//             (the attach-files choice exists but stays hidden: PostgreSQL attaches no files)
//   4 Page_4  the SQLite database: new, existing, migrated from an older SQLite file
#include <memory>
#include <string>
#include <vector>

#include "foundation/library/MsgHolder.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/SessionConnection.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class GroupBox;
class Label;
class PageControl;
class Panel;
class RadioButton;
class TabSheet;
}  // namespace ui

class TSelectNewConnectionForm : public ui::Form {
 public:
  TSelectNewConnectionForm();
  ~TSelectNewConnectionForm() override;

  // Set by the opener when a browser off the server computer typed the setup key.
  void SetKeyAccepted(bool accepted) { keyAccepted_ = accepted; }
  // Why the wizard opened (the configured database could not be used), shown on the first
  // page; an empty reason hides the line.
  void SetOpenReason(const schema::Outcome& why);

  // ---- fields ----
  int Step = 1;
  std::unique_ptr<schema::TQVNAdoConnection> DBConn;
  std::unique_ptr<schema::TMMConnectionSettings> Settings;
  Tx60MsgHolder DBDQLFx{"DBDQLFx", "SelectNewConnectionForm"};

  // ---- steps (public for the tests that drive them) ----
  void GoNext();
  void GoPrev();
  void ResetWizard();
  bool Finish();
  bool FinishAccess();
  bool FinishSQLServer();

  // ---- controls ----
  ui::PageControl* pgCntr = nullptr;
  ui::TabSheet *Page_1 = nullptr, *Page_2 = nullptr, *Page_3 = nullptr, *Page_4 = nullptr;
  // page 1
  ui::RadioButton *rSQLServer = nullptr, *RAccess = nullptr;
  ui::GroupBox* gbConnectionType = nullptr;
  ui::RadioButton *rClient = nullptr, *rServer = nullptr;
  ui::Edit *AdminGroup = nullptr, *UserName = nullptr, *Password1 = nullptr, *Password2 = nullptr;
  ui::Label* lblOpenReason = nullptr;
  // page 2
  ui::Edit* CbSqlServersList = nullptr;
  ui::RadioButton *rbWinAuth = nullptr, *rbUserLogin = nullptr;
  ui::GroupBox* gbUserPassword = nullptr;
  ui::Edit *eUserName = nullptr, *ePassword = nullptr;
  // page 3
  ui::Edit* XDBDesc = nullptr;
  ui::RadioButton *rbNewDB = nullptr, *rbExistedDB = nullptr, *rbMigrationAccess = nullptr, *rbAttachDB = nullptr;
  ui::GroupBox *gbNewDB_S = nullptr, *gbExistedDB = nullptr, *gbMigDB = nullptr, *gbAttach = nullptr;
  ui::Edit *xNewDBName = nullptr, *xDBPath = nullptr;
  ui::Button* btnNewSQLDataPath = nullptr;
  ui::CheckBox* cbLocateDBPAth = nullptr;
  ui::ComboBox* ExistingSQLDbName = nullptr;
  ui::Edit *MigrationDBAccessName = nullptr, *MigrationAccessAdminPassword = nullptr, *MAccessAdminUserName = nullptr,
           *MigrationSQLDBName = nullptr, *MigrationSQLDBPath = nullptr;
  ui::CheckBox *cbAdimUsername = nullptr, *cbLocateMigDBPAth = nullptr;
  ui::Button *btnNewMigrationSQLDB = nullptr, *btnSelectAccessDB = nullptr;
  ui::Edit *eAttachedMDF = nullptr, *eAttachedLDF = nullptr, *eAttachedDBName = nullptr;
  ui::Button *btnMDF = nullptr, *btnLDF = nullptr;
  // page 4
  ui::Edit* XDBDesc_A = nullptr;
  ui::RadioButton *rbNewDB_A = nullptr, *rbExistedDB_A = nullptr, *rbUpgradeAccessToAccess = nullptr;
  ui::GroupBox *gbNewDB_A = nullptr, *gbExistedDB_A = nullptr, *gbMigrateAccessTOAccess = nullptr;
  ui::Edit *xNewDBName_A = nullptr, *xDBPath_A = nullptr, *ExistedAccessDBName = nullptr;
  ui::Button *btnNewAccessDataPath = nullptr, *btnSelectAccessDB_A = nullptr;
  ui::Edit *MigrationDBAccessName2 = nullptr, *MigrationAccessAdminPassword2 = nullptr, *xNewDBName_A_2 = nullptr,
           *xDBPath_A_2 = nullptr;
  ui::Button *btnSelectAccessDB2 = nullptr, *btnNewAccessDataPath2 = nullptr;
  // tool bar
  ui::Button *btnCancel = nullptr, *btnNext = nullptr, *btnPrev = nullptr, *btnFinish = nullptr;

 private:
  void build();
  void buildPage1();
  void buildPage2();
  void buildPage3();
  void buildPage4();
  void buildToolbar();
  void UniFormCreate();
  void Button_Click(ui::Button& sender);
  void rSQLServerClick();
  void rServerClick();
  void rbWinAuthClick();
  void rbNewDBClick();
  void rbAccessCLick();
  void PrepareServerPage();
  void PrepareDatabasePage();
  void PrepareAccessPage();
  bool CheckServer();
  // Connects to the server's maintenance database; on failure `why` holds the server's text.
  bool TestServerLogin(std::string& why);
  void FillDatabaseList();
  void showPage(ui::TabSheet* page);
  void bindPathKeys(ui::Edit& edit, ui::Button* button);
  void bindNameFilter(ui::Edit& edit);
  // Shows message `id` of DBDQLFx as an error; answers false.
  bool Refuse(int id, ui::Component* control = nullptr);
  bool Refuse(const schema::Outcome& why);
  bool MayConfigure() const;
  std::string SelectedServerDatabase() const;
  // The typed password is that of the source's administrator (adminUser, or the built-in
  // administrator when none is named); otherwise the refusal is shown and the answer is false.
  bool SourceAdministratorConfirmed(const std::string& source, const std::string& adminUser, ui::Edit* passwordEdit);

  std::string appPath_;
  std::vector<std::string> listedDatabases_;
  bool keyAccepted_ = false;
};
