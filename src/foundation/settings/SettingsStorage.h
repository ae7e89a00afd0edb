#pragma once
// The settings record in the Settings table: one row per setting and scope (User_ID 0
// shared, -1 company-wide, or the user's own id), Dept_ID 0, every value kept as text.
//
// Loading reads each setting from its row; a missing row is created with the setting's
// built-in default (a user's rows never fall back to the shared ones); an empty or null
// value reads as the default; a value that does not convert to the field's kind reads as
// the default for that setting alone and leaves a line in the log. Writing stores every
// setting in its row; a value longer than the column is refused with a message rather
// than cut. Writes run in the caller's unit of work, or in one of their own (committed
// before returning) when none was open.
#include <string>
#include <vector>

#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsContext.h"

namespace db {
class Connection;
}
class Tx11AdoConnection;

// Longest Setting_value the table holds, in characters.
inline constexpr size_t kSettingValueMaxLength = 128;

struct TSettingsSaveResult {
  bool ok = true;
  std::vector<int> Refused;     // setting ids not written
  std::string Arabic, English;  // one line per refusal or failure
  const std::string& Text(bool rightToLeft) const { return rightToLeft ? Arabic : English; }
};

// Fills rec from the rows of User_id (per-user settings), 0 and -1 and replaces the
// process-wide currency names (ctx.SetCurrNames). The data folder's "Photos/" folder is
// created when missing. False, with rec untouched, when Settings cannot be read.
// Dept_id is kept for callers; every row lives in department 0.
bool LoadSetupData(db::Connection& conn, TAppSetupDataRec& rec, int User_id, int Dept_id,
                   const TSettingsContext& ctx = {});
bool LoadSetupData(Tx11AdoConnection& conn, TAppSetupDataRec& rec, int User_id, int Dept_id,
                   const TSettingsContext& ctx = {});

// Writes every stored field of rec, per-user settings to the rows of User_id.
TSettingsSaveResult SaveSetupData(db::Connection& conn, const TAppSetupDataRec& rec, int User_id, int Dept_id,
                                  const TSettingsContext& ctx = {});
TSettingsSaveResult SaveSetupData(Tx11AdoConnection& conn, const TAppSetupDataRec& rec, int User_id,
                                  int Dept_id, const TSettingsContext& ctx = {});

// Writes only the backup settings (DoBackup, BackupPath, BackupLastDate, BackupCount),
// which are shared rows; nothing else of the record is touched.
TSettingsSaveResult SaveBackupSettings(db::Connection& conn, const TAppSetupDataRec& rec,
                                       const TSettingsContext& ctx = {});
TSettingsSaveResult SaveBackupSettings(Tx11AdoConnection& conn, const TAppSetupDataRec& rec,
                                       const TSettingsContext& ctx = {});

// The settings the cash-box check needs, read into a record of its own (the session's
// record is never touched): the settings up to the receipt layout, the default printer
// and the label positions under their older numbers. With DoBackup set, a blank
// BackupPath reads as the program folder + "Backup/", which is created when missing.
// The process-wide currency names are left alone. Closed connection: an empty record.
TAppSetupDataRec LoadSetupDataFromConn(Tx11AdoConnection& conn, int User_id, int Dept_id,
                                       const TSettingsContext& ctx = {});
TAppSetupDataRec LoadSetupDataFromConn(db::Connection& conn, int User_id, int Dept_id,
                                       const TSettingsContext& ctx = {});
