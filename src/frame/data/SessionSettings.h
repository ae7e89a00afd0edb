#pragma once
// The settings record of the current session (SetupData of its module), loaded from and
// saved to the session's connection.
#include "foundation/settings/SettingsContext.h"
#include "foundation/settings/SettingsStorage.h"

// What the storage needs from a running program: the program folder, the currency names
// of the amounts in words and the operation log of the session's files folder.
TSettingsContext SessionSettingsContext();

// Loads the session's record (user 0 before a login, the logged-in user after it). False
// when there is no session connection or Settings cannot be read.
bool LoadSetupData(int User_id, int Dept_id);
// Saves the session's record; refusals come back to be shown.
TSettingsSaveResult SaveSetupData(int User_id, int Dept_id);
// Saves only the backup settings of the session's record.
TSettingsSaveResult SaveBackupSettings();

// Lets the session module read the date format and separator of its settings record
// (once at program start).
void InstallSessionSettingsHooks();
