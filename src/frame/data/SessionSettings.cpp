/*
 * Ties the settings storage to the current session: loads and saves take the connection and
 * SetupData from the session's module and pass them, with a newly built context, to the storage
 * overload of the same name. A load creates SetupData when the module has none, while a save needs
 * it to exist and is refused otherwise.
 */
#include "frame/data/SessionSettings.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/session/UniMainModule.h"
#include "frame/routines/AmountInWords.h"

namespace {

TSettingsSaveResult notConnected() {
  return TSettingsSaveResult{false, {}, "قاعدة البيانات غير متصلة.", "The database is not connected."};
}

}  // namespace

TSettingsContext SessionSettingsContext() {
  TSettingsContext ctx;
  ctx.ProgramDir = ProgramDir();
  ctx.GetCurrNames = [] { return GetCurrNames(); };
  // Takes the names at indexes 1 to 4; index 0 is not used.
  ctx.SetCurrNames = [](const TCurrencyNameList& n) { SetCurrNames(n[1], n[2], n[3], n[4]); };
  ctx.Log = [](const std::string& line) { WriteLog(line); };
  return ctx;
}

bool LoadSetupData(int User_id, int Dept_id) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn) return false;
  // An existing record is passed on again, not replaced, so other holders of the shared pointer
  // keep the session's record.
  if (!m->SetupData) m->SetupData = std::make_shared<TAppSetupDataRec>();
  return LoadSetupData(*m->Conn, *m->SetupData, User_id, Dept_id, SessionSettingsContext());
}

TSettingsSaveResult SaveSetupData(int User_id, int Dept_id) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->SetupData) return notConnected();
  return SaveSetupData(*m->Conn, *m->SetupData, User_id, Dept_id, SessionSettingsContext());
}

TSettingsSaveResult SaveBackupSettings() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->SetupData) return notConnected();
  return SaveBackupSettings(*m->Conn, *m->SetupData, SessionSettingsContext());
}

void InstallSessionSettingsHooks() {
  TUniMainModule::SetSetupDateSource([](TUniMainModule& m, std::string& sep, std::string& fmt) {
    // Without a settings record, sep and fmt keep the values the caller gave them.
    if (!m.SetupData) return;
    sep = m.SetupData->DateSeparator;
    fmt = m.SetupData->DateFormat;
  });
}
