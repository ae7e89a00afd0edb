// The wizard's Finish: checks of the chosen page, then creating, registering or migrating
// the database, and storing the data source only when that succeeded.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "foundation/library/IniFile.h"
#include "foundation/migration/Migration.h"
#include "foundation/migration/MoveMark.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/SetupKey.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "frame/wizard/WizardGate.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Progress.h"

namespace {

namespace fs = std::filesystem;

// One configuration at a time in the whole process: two wizards must not both decide
// that nothing is configured and then both store a data source.
std::mutex configuring;

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A typed file name: relative names are taken in the files folder.
std::string ResolveFile(const std::string& typed, const std::string& appPath) {
  fs::path p(Trim(typed));
  if (p.is_relative()) p = fs::path(appPath) / p;
  std::error_code ec;
  fs::path full = fs::weakly_canonical(p, ec);
  return (ec ? p : full).string();
}

schema::Outcome InvalidName(const std::string& name) {
  return schema::Outcome::Failure("اسم قاعدة البيانات غير صالح: حروف وأرقام و _ و - فقط.",
                                  "Invalid database name: letters, digits, \"_\" and \"-\" only.")
      .Append(name);
}

void LogToOperationLog(const std::string& line) {
  try {
    WriteLog(line);
  } catch (const std::exception& e) {
    ui::LogLine("Operation log not written (" + std::string(e.what()) + "): " + line);
  }
}

// The copy's progress in a progress window: the table it copies among all, and its rows so
// far. A big pharmacy's move takes minutes.
class MoveProgress {
 public:
  MoveProgress() : bar_(LangText("نقل البيانات إلى قاعدة البيانات الجديدة", "Moving the data into the new database")) {}
  migration::ProgressFn fn() {
    return [this](const std::string& table, int tableNo, int tables, int64_t rows) {
      const std::string n = std::to_string(tableNo) + "/" + std::to_string(tables);
      bar_.step(tableNo, tables,
                LangText("الجدول " + n + " " + table + ": نُقل " + std::to_string(rows) + " سطر",
                         "Table " + n + " " + table + ": " + std::to_string(rows) + " rows copied"));
    };
  }

 private:
  ui::Progress bar_;
};

// The wizard stays open after a migration and the server keeps its data source: the
// message says how the new database comes into use.
void TellMigrationDone(const std::string& database) {
  ui::ShowMessage(ui::MsgKind::Info,
                  LangText(std::string(migration::kMigrationDoneAr) + "\nلاستخدام قاعدة البيانات الجديدة \"" +
                               database + "\" اخترها من \"اختيار قاعدة بيانات موجودة\" ثم اضغط \"إنهاء\".",
                           std::string(migration::kMigrationDoneEn) + "\nTo work in the new database \"" + database +
                               "\", choose it under \"Choose Existed Database\" and press \"Finish\"."));
}

// Whether the server's database of this name holds nothing at all: what a creation cut off
// before it finished leaves.
bool EmptyOnServer(const schema::TMMConnectionSettings& s, const std::string& name) {
  std::string error;
  return schema::PostgresDatabaseState(s, name, error) == schema::TServerDatabase::Empty;
}

// Whether a new database may take the name: none of that name holds data. An unfinished
// move's database and an empty one give way; a server that does not answer is left to the
// creation, which says why.
bool NameTakenOnServer(const schema::TMMConnectionSettings& s, const std::string& name) {
  std::string error;
  return migration::StateOfNewDatabaseName(s, name, error) == migration::NewDatabaseName::Taken;
}

}  // namespace

bool TSelectNewConnectionForm::MayConfigure() const {
  const ui::Session& s = owner();
  return s.client().loopback || keyAccepted_;
}

std::string TSelectNewConnectionForm::SelectedServerDatabase() const {
  const int i = ExistingSQLDbName->ItemIndex;
  if (i >= 0 && i < static_cast<int>(ExistingSQLDbName->Items.size()))
    return ExistingSQLDbName->Items[static_cast<size_t>(i)].text;
  return Trim(ExistingSQLDbName->Text);
}

bool TSelectNewConnectionForm::SourceAdministratorConfirmed(const std::string& source, const std::string& adminUser,
                                                            ui::Edit* passwordEdit) {
  // Unnamed, it is the administrator every new database gets.
  std::string name = adminUser;
  if (name.empty()) name = Trim(Settings->AdminUserName);
  if (name.empty()) name = schema::kDefaultAdminUser;
  const migration::SourceAdminPassword p = migration::GetAppAdminPasswordForAccessDB(source, name, TodayIntDate());
  if (!p.readable)
    return Refuse(schema::Outcome::Failure("تعذرت قراءة قاعدة البيانات المصدر.", "The source database cannot be read.")
                      .Append(source));
  // Nothing to verify is no permission: no users table, no such administrator, a user who
  // does not administer, an administrator without a password, or a blank entry.
  const std::string typed = passwordEdit->Text;
  if (!p.found || !p.administrator || Trim(typed).empty() || Trim(p.value).empty()) {
    ui::LogLine("Migration of " + source + " refused: the administrator " + name + " was not confirmed");
    return Refuse(21, passwordEdit);
  }
  auto verifies = [&p](const std::string& attempt) {
    const PasswordCheck c = CheckStoredPassword(p.value, attempt);
    return c == PasswordCheck::Match || c == PasswordCheck::MatchRehash;
  };
  // As the login checks it; blanks typed around the password are forgiven as well.
  const bool matches = p.stored ? verifies(typed) || (Trim(typed) != typed && verifies(Trim(typed)))
                                : Trim(typed) == Trim(p.value);
  if (!matches) {
    ui::LogLine("Migration of " + source + " refused: wrong password of the administrator " + name);
    return Refuse(21, passwordEdit);
  }
  return true;
}

void TSelectNewConnectionForm::Button_Click(ui::Button& sender) {
  if (&sender == btnCancel) {
    ModalResult = ui::mrCancel;
    Close();
  } else if (&sender == btnNext) {
    GoNext();
  } else if (&sender == btnPrev) {
    GoPrev();
  } else if (&sender == btnFinish) {
    std::unique_lock lock(configuring);
    if (!MayConfigure()) {
      ShowErrorMsg(this, LangText("لا يمكن تهيئة الخادم من هذا المتصفح.", "The server cannot be set up from this browser."));
      return;
    }
    if (UsableDataSourceExists(appPath_)) {
      ShowErrorMsg(this, LangText("تمت تهيئة قاعدة بيانات للخادم بالفعل.", "A database has been configured already."));
      ModalResult = ui::mrCancel;
      Close();
      return;
    }
    if (!Finish()) return;
    if (!Settings->SaveDBSettings()) {
      Refuse(Settings->LastError());
      return;
    }
    if (!Trim(Settings->DatabaseName).empty()) {
      try {
        WriteIniSetting("Connection", "DataSource", Settings->DatabaseName);
      } catch (const std::exception& e) {
        ShowErrorMsg(this, e.what());
        return;
      }
    }
    RetireSetupKey();
    ui::LogLine("Data source " + Settings->DatabaseName + " configured by the new-connection wizard");
    ModalResult = ui::mrOk;
    Close();
  }
  // The "...." buttons pick nothing: file names are typed, and new databases go to the files
  // folder (SQLite) or the server's own data folder (PostgreSQL).
}

bool TSelectNewConnectionForm::Finish() {
  // The page shown decides, whatever a message sent for a hidden control changed since.
  if (Step == 2 && Page_4->TabVisible) return FinishAccess();
  if (Step == 3 && Page_3->TabVisible) return FinishSQLServer();
  return false;
}

bool TSelectNewConnectionForm::FinishAccess() {
  // New files go to the files folder: the folder fields are hidden and not taken as sent.
  xDBPath_A->Text = appPath_;
  xDBPath_A_2->Text = appPath_;
  if (Trim(XDBDesc_A->Text).empty()) XDBDesc_A->Text = "KorvelDB";
  const std::string description = XDBDesc_A->Text;
  schema::TMMConnectionSettings& s = *Settings;

  if (rbNewDB_A->Checked) {
    const std::string name = Trim(xNewDBName_A->Text);
    const std::string path = Trim(xDBPath_A->Text);
    if (name.empty()) return Refuse(9, xNewDBName_A);
    if (path.empty()) return Refuse(10);
    if (!schema::IsValidDatabaseName(name)) return Refuse(InvalidName(name));
    s.EngineType = schema::etSQLite;
    s.Description = description;
    s.DatabaseName = name;
    s.DataPath = path;
    if (Exists(s.DatabaseFile())) return Refuse(11, xNewDBName_A);
    const schema::Outcome made = schema::CreateNewSqliteDatabase(s);
    if (!made) return Refuse(made);
    return true;
  }

  if (rbExistedDB_A->Checked) {
    if (Trim(ExistedAccessDBName->Text).empty()) return Refuse(10, ExistedAccessDBName);
    const std::string file = ResolveFile(ExistedAccessDBName->Text, appPath_);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Refuse(13, ExistedAccessDBName);
    const fs::path p(file);
    if (p.extension() != ".db") return Refuse(19, ExistedAccessDBName);
    const std::string name = p.stem().string();
    // The name becomes the data source's name in "Database.ini".
    if (!schema::IsValidDatabaseName(name)) return Refuse(InvalidName(name));
    s.EngineType = schema::etSQLite;
    s.Description = description;
    s.DatabaseName = name;
    s.DataPath = p.parent_path().string() + "/";
    schema::RegisterSqliteFormatFunctions();
    auto c = db::OpenSqlite(s.DatabaseFile());
    const bool valid = c->isOpen() && schema::ValidateApplicationDatabase(*c);
    c->close();
    if (!valid) return Refuse(19, ExistedAccessDBName);
    return true;
  }

  if (rbUpgradeAccessToAccess->Checked) {
    const std::string name = Trim(xNewDBName_A_2->Text);
    const std::string path = Trim(xDBPath_A_2->Text);
    if (name.empty()) return Refuse(9, xNewDBName_A_2);
    if (path.empty()) return Refuse(10);
    if (!schema::IsValidDatabaseName(name)) return Refuse(InvalidName(name));
    schema::TMMConnectionSettings target(appPath_);
    target.InitConn();
    target.EngineType = schema::etSQLite;
    target.DatabaseName = name;
    target.DataPath = path;
    if (Exists(target.DatabaseFile())) return Refuse(11, xNewDBName_A_2);
    if (Trim(MigrationDBAccessName2->Text).empty()) return Refuse(20, MigrationDBAccessName2);
    const std::string source = ResolveFile(MigrationDBAccessName2->Text, appPath_);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return Refuse(13, MigrationDBAccessName2);
    if (!SourceAdministratorConfirmed(source, "", MigrationAccessAdminPassword2)) return false;
    s.EngineType = schema::etSQLite;
    s.Description = description;
    s.DatabaseName = name;
    s.DataPath = path;
    // The progress window closes before the answer is told.
    const auto r = [&] {
      MoveProgress progress;
      return migration::MigrateAccessToNewAccess(source, s, LogToOperationLog, progress.fn());
    }();
    if (!r) return Refuse(r.outcome);
    // The new database is not taken yet: the user chooses it with "Choose Existed Database".
    TellMigrationDone(s.DatabaseFile());
    return false;
  }
  return false;
}

bool TSelectNewConnectionForm::FinishSQLServer() {
  const std::string description = Trim(XDBDesc->Text);
  if (description.empty()) return Refuse(8, XDBDesc);
  schema::TMMConnectionSettings& s = *Settings;
  s.EngineType = schema::etPostgres;

  if (rbNewDB->Checked) {
    const std::string name = Trim(xNewDBName->Text);
    if (name.empty()) return Refuse(9, xNewDBName);
    if (!schema::IsValidDatabaseName(name)) return Refuse(InvalidName(name));
    FillDatabaseList();
    // A database of the name that holds nothing is what a creation cut off before it
    // finished left: the creation takes its place.
    if (std::find(listedDatabases_.begin(), listedDatabases_.end(), name) != listedDatabases_.end() &&
        NameTakenOnServer(s, name))
      return Refuse(23, xNewDBName);
    // A move cut off under the name left its database: the creation takes its place.
    if (const schema::Outcome cleared = migration::DropUnfinishedMove(s, name, LogToOperationLog); !cleared)
      return Refuse(cleared);
    s.UseSQLAnotherDBPath = false;
    s.Description = description;
    s.SQLDataPath.clear();
    s.SQLLogPath.clear();
    s.DatabaseName = name;
    s.InitUSerData = true;
    const schema::Outcome made = schema::CreateNewPostgresDatabase(s, true);
    if (!made) return Refuse(made);
    return true;
  }

  if (rbAttachDB->Checked) {
    if (Trim(eAttachedDBName->Text).empty()) return Refuse(9, eAttachedDBName);
    if (Trim(eAttachedMDF->Text).empty()) return Refuse(16, eAttachedMDF);
    if (Trim(eAttachedLDF->Text).empty()) return Refuse(17, eAttachedLDF);
    s.DatabaseName = Trim(eAttachedDBName->Text);
    return Refuse(migration::AttachSQLServerDatabase(s));
  }

  if (rbExistedDB->Checked) {
    const std::string name = SelectedServerDatabase();
    if (name.empty()) return Refuse(12, ExistingSQLDbName);
    if (std::find(listedDatabases_.begin(), listedDatabases_.end(), name) == listedDatabases_.end())
      return Refuse(18, ExistingSQLDbName);
    s.Description = description;
    s.DatabaseName = name;
    auto c = db::OpenPostgres(
        schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, name, s.Persist_Security_Info));
    const bool valid = c->isOpen() && schema::ValidateApplicationDatabase(*c);
    c->close();
    if (!valid && EmptyOnServer(s, name)) return Refuse(24, ExistingSQLDbName);
    std::string error;
    if (!valid &&
        migration::StateOfNewDatabaseName(s, name, error) == migration::NewDatabaseName::UnfinishedMove)
      return Refuse(25, ExistingSQLDbName);
    if (!valid) return Refuse(19, ExistingSQLDbName);
    return true;
  }

  if (rbMigrationAccess->Checked) {
    if (Trim(MigrationDBAccessName->Text).empty()) return Refuse(20, MigrationDBAccessName);
    const std::string adminUser = cbAdimUsername->Checked ? Trim(MAccessAdminUserName->Text) : std::string();
    if (cbAdimUsername->Checked && adminUser.empty()) return Refuse(10, MAccessAdminUserName);
    const std::string source = ResolveFile(MigrationDBAccessName->Text, appPath_);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return Refuse(13, MigrationDBAccessName);
    if (!SourceAdministratorConfirmed(source, adminUser, MigrationAccessAdminPassword)) return false;
    const std::string name = Trim(MigrationSQLDBName->Text);
    if (name.empty()) return Refuse(9, MigrationSQLDBName);
    if (!schema::IsValidDatabaseName(name)) return Refuse(InvalidName(name));
    FillDatabaseList();
    // A database of the name that a move cut off left is the move's own: the move drops it.
    if (std::find(listedDatabases_.begin(), listedDatabases_.end(), name) != listedDatabases_.end() &&
        NameTakenOnServer(s, name))
      return Refuse(23, MigrationSQLDBName);
    s.Description = description;
    s.SQLDataPath.clear();
    s.SQLLogPath.clear();
    s.DatabaseName = name;
    s.UseSQLAnotherDBPath = false;
    // The migration works on a copy of the settings: the wizard's own data source stays
    // unchosen until the user picks the new database.
    schema::TMMConnectionSettings target = s;
    const auto r = [&] {
      MoveProgress progress;
      return migration::MigrateAccessToSQL(source, target, LogToOperationLog, progress.fn());
    }();
    if (!r) return Refuse(r.outcome);
    TellMigrationDone(name);
    return false;
  }
  return false;
}
