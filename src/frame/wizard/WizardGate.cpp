/*
 * Decides whether the configured database can be used and, when it cannot, which modal form the
 * current session gets. The check resolves the settings to one data source, opens it briefly and
 * validates its contents. That answer is worked out afresh on each call, with nothing cached, so a
 * data source stored meanwhile counts at once. Both forms report back through the same callback.
 */
#include "frame/wizard/WizardGate.h"

#include <filesystem>
#include <system_error>
#include <typeindex>
#include <typeinfo>

#include "foundation/library/IniFile.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/schema/SessionConnection.h"
#include "foundation/session/UniMainModule.h"
#include "frame/wizard/NotConfiguredForm.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "frame/security/SetupKey.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/ClientInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"

namespace {

namespace fs = std::filesystem;

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

bool UsableDataSourceExists(const std::string& appPath) {
  schema::TMMConnectionSettings s(appPath);
  s.InitConn();
  std::string name;
  try {
    name = ReadIniSetting("Connection", "DataSource", std::string());
  } catch (const std::exception&) {
    return false;
  }
  if (IsBlank(name)) {
    // With no name stored, unnamed settings are tried first. If that read fails, the fields are
    // reset before the SQLite default is filled in, so nothing from the failed read carries over.
    if (!s.ReadDBSettings("")) {
      s.InitConn();
      s.DatabaseName = schema::kDefaultDataSource;
      s.EngineType = schema::etSQLite;
      s.DataPath = s.AppPath();
    }
  } else if (!s.ReadDBSettings(name) || IsBlank(s.DatabaseName)) {
    return false;
  }

  std::unique_ptr<db::Connection> c;
  if (s.EngineType == schema::etSQLite) {
    std::error_code ec;
    // Tested before opening, because SQLite can create a missing file and this check must leave
    // none behind. With the error code, a failing lookup counts as no file instead of throwing.
    if (!fs::is_regular_file(s.DatabaseFile(), ec)) return false;
    schema::RegisterSqliteFormatFunctions();
    c = db::OpenSqlite(s.DatabaseFile());
  } else if (s.EngineType == schema::etPostgres) {
    c = db::OpenPostgres(
        schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, s.DatabaseName, s.Persist_Security_Info));
  } else {
    return false;
  }
  const bool usable = c && c->isOpen() && schema::ValidateApplicationDatabase(*c);
  if (c) c->close();
  return usable;
}

bool ShouldOfferWizard(const std::string& appPath, const ui::ClientInfo& client, bool keyAccepted) {
  const bool allowed = client.loopback || keyAccepted;
  // The permission is tested first, so a browser that is not allowed never causes a database to be
  // opened.
  return allowed && !UsableDataSourceExists(appPath);
}

bool ShowNewConnectionWizard(std::function<void(int)> onClose, const schema::Outcome& why) {
  TUniMainModule* m = UniMainModule();
  ui::Session* session = ui::Session::current();
  if (!m || !session) return false;
  if (UsableDataSourceExists(m->AppPath)) return false;
  auto done = [onClose](int result) {
    // Every result other than mrOk reaches the caller as mrCancel; an empty callback is skipped.
    if (onClose) onClose(result == ui::mrOk ? ui::mrOk : ui::mrCancel);
  };
  // Already open in this session: shown again, not opened twice.
  for (const std::type_info* type : {&typeid(TSelectNewConnectionForm), &typeid(TNotConfiguredForm)}) {
    if (ui::Form* open = session->formOfType(std::type_index(*type))) {
      open->BringToFront();
      return true;
    }
  }
  if (ShouldOfferWizard(m->AppPath, session->client())) {
    auto& wizard = ui::FormInstance<TSelectNewConnectionForm>();
    if (wizard.closed()) return false;
    wizard.SetOpenReason(why);
    wizard.ShowModal(done);
    return true;
  }
  auto& page = ui::FormInstance<TNotConfiguredForm>();
  if (page.closed()) return false;
  page.OnWizardClosed = done;
  page.OpenReason = why;
  // The page's own result is dropped; the caller's callback travels in OnWizardClosed instead.
  page.ShowModal([](int) {});
  return true;
}
