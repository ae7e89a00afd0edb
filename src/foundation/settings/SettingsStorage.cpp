/*
 * Loads and saves the setup record as text rows of Settings, by giving the catalogue's walk a
 * visitor that reads or one that writes. A load fetches the rows of all three scopes in one query,
 * answers the walk from memory and creates the rows that are missing. A save writes row by row and
 * collects refusals in its result instead of stopping at the first. Both hold a guard that commits
 * on leaving the function. The cash-box loader puts a filter by number in front of the same
 * reading visitor, then adds the older label positions.
 */
#include "foundation/settings/SettingsStorage.h"

#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/AppLog.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/settings/SettingValueText.h"
#include "foundation/settings/SettingsCatalogue.h"
#include "platform/db/Connection.h"

namespace fs = std::filesystem;

namespace {

// Dept_ID is fixed at 0 here, as in the query of readRows. A row that another session has made
// since that query keeps its value.
const char* const kInsertMissing =
    "Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values (?, ?, ?, 0, ?) "
    "On Conflict (Setting_id, Dept_ID, User_ID) Do Nothing";
// "excluded" is the row that could not be inserted, so its value replaces the stored one. A name
// already stored is kept; only a null or empty one is filled in.
const char* const kUpsert =
    "Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values (?, ?, ?, 0, ?) "
    "On Conflict (Setting_id, Dept_ID, User_ID) Do Update Set Setting_value = excluded.Setting_value, "
    "Setting_name = Coalesce(NullIf(Settings.Setting_name, ''), excluded.Setting_name)";

// An empty path stays empty instead of turning into the root "/".
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string programDirOf(const TSettingsContext& ctx) {
  return withSlash(ctx.ProgramDir.empty() ? ProgramDir() : ctx.ProgramDir);
}

// Also called from the destructor of OwnUnit, where an escaping exception would end the program.
void logLine(const TSettingsContext& ctx, const std::string& line) {
  try {
    if (ctx.Log)
      ctx.Log(line);
    else
      WriteAppLog(line);
  } catch (const std::exception&) {
    // A log that cannot be written must not stop the settings.
  }
}

// With userId 0 the User scope falls on the same User_ID as the Shared one.
int rowUser(SettingScope scope, int userId) {
  switch (scope) {
    case SettingScope::Shared: return 0;
    case SettingScope::Company: return -1;
    case SettingScope::User: break;
  }
  return userId;
}

// Commits a unit of work the storage itself began; leaves the caller's alone.
class OwnUnit {
 public:
  // Notes whether a unit is already open, so the guard has to be made before the first statement
  // runs.
  OwnUnit(db::Connection& c, const TSettingsContext& ctx) : c_(c), ctx_(ctx), callerUnit_(c.inUnitOfWork()) {}
  ~OwnUnit() {
    // A destructor cannot return a failure, so it goes to the log.
    if (!callerUnit_ && c_.inUnitOfWork() && !c_.commit())
      logLine(ctx_, "Settings: the changes could not be saved: " + c_.lastError());
  }

 private:
  db::Connection& c_;
  const TSettingsContext& ctx_;
  bool callerUnit_;
};

// --- loading -----------------------------------------------------------------------------

class LoadVisitor : public SettingsVisitor {
 public:
  LoadVisitor(db::Connection& c, int userId, const TSettingsContext& ctx) : c_(c), user_(userId), ctx_(ctx) {}

  // Must succeed before the walk starts: with an empty map every row would look missing and the
  // fields would get their defaults.
  bool readRows() {
    // 0 and -1 are the Shared and Company rows of rowUser, so one query serves the whole walk.
    auto r = c_.query("Select Setting_id, User_ID, Setting_value From Settings Where Dept_ID = 0 And User_ID In (0, -1, ?)",
                      {user_});
    if (!r.ok) {
      logLine(ctx_, "Settings: the settings could not be read: " + r.error);
      return false;
    }
    for (auto& row : r.rows) rows_[{int(row[0].AsInteger()), int(row[1].AsInteger())}] = row[2];
    return true;
  }

  void Text(int id, const char* name, SettingScope scope, std::string& field, const std::string& def) override {
    if (auto t = stored(id, name, scope, def)) field = *t;
    else field = def;
  }
  void Flag(int id, const char* name, SettingScope scope, bool& field, bool def) override {
    // The default is passed twice: as text for a row that has to be created, and as a value for
    // the field.
    field = convert(id, name, scope, FlagToSettingText(def), def, SettingTextToFlag, "flag");
  }
  void Integer(int id, const char* name, SettingScope scope, int& field, int def) override {
    field = convert(id, name, scope, IntToSettingText(def), def, SettingTextToInt, "whole number");
  }
  void Amount(int id, const char* name, SettingScope scope, Currency& field, Currency def) override {
    field = convert(id, name, scope, AmountToSettingText(def), def, SettingTextToAmount, "amount");
  }
  bool BeginPrinters(int& printerDefault) override {
    if (!ctx_.CurrentPrinterIndex) {
      printerDefault = 0;
      return true;
    }
    auto index = ctx_.CurrentPrinterIndex();
    if (!index) return false;  // no printer list: the three keep their values
    printerDefault = *index;
    return true;
  }

 private:
  // The stored text, or nothing when the row is missing (then created with the default)
  // or holds an empty value or null.
  std::optional<std::string> stored(int id, const char* name, SettingScope scope, const std::string& defText) {
    const int user = rowUser(scope, user_);
    auto it = rows_.find({id, user});
    if (it == rows_.end()) {
      // The new row holds the default, and the empty answer makes the caller assign that same
      // default to the field.
      createRow(id, name, user, defText);
      return std::nullopt;
    }
    if (it->second.isNull()) return std::nullopt;
    std::string t = it->second.AsString();
    // The default is used for the field, but the empty row itself is not rewritten.
    if (t.empty()) return std::nullopt;
    return t;
  }

  // parse returns an optional T. A text it rejects costs a log line and gives the default, while
  // the row stays as it is: an IconSize row holding "big" loads as 64, and is logged again at the
  // next load.
  template <class T, class Parse>
  T convert(int id, const char* name, SettingScope scope, const std::string& defText, T def, Parse parse,
            const char* kind) {
    auto t = stored(id, name, scope, defText);
    if (!t) return def;
    if (auto v = parse(*t)) return *v;
    logLine(ctx_, "Settings: " + std::string(name) + " (" + std::to_string(id) + ", user " +
                      std::to_string(rowUser(scope, user_)) + ") holds \"" + *t + "\", which is not a " + kind +
                      "; its default is used.");
    return def;
  }

  void createRow(int id, const char* name, int user, const std::string& value) {
    // A default that is too long is not cut to fit. The field still receives it whole; only the
    // row is left out.
    if (Utf8Length(value) > kSettingValueMaxLength) {
      logLine(ctx_, "Settings: the default of " + std::string(name) + " is longer than the column; no row made.");
      return;
    }
    auto r = c_.exec(kInsertMissing, {id, name, value, user});
    if (!r.ok) logLine(ctx_, "CopyStreamToFile1:" + r.error);
    // Remembered even if the insert failed, so a later request for the same number and user does
    // not try it again.
    rows_[{id, user}] = db::Value(value);
  }

  db::Connection& c_;
  int user_;
  const TSettingsContext& ctx_;
  std::map<std::pair<int, int>, db::Value> rows_;
};

// The loader of the cash-box check: the settings up to the receipt layout and the
// default printer.
class LegacyFilter : public SettingsVisitor {
 public:
  // A call held back does not reach the inner visitor, so its field keeps its value and no row is
  // created for it.
  explicit LegacyFilter(SettingsVisitor& inner) : in_(inner) {}
  void Text(int id, const char* name, SettingScope scope, std::string& field, const std::string& def) override {
    if (wanted(id)) in_.Text(id, name, scope, field, def);
  }
  void Flag(int id, const char* name, SettingScope scope, bool& field, bool def) override {
    if (wanted(id)) in_.Flag(id, name, scope, field, def);
  }
  void Integer(int id, const char* name, SettingScope scope, int& field, int def) override {
    if (wanted(id)) in_.Integer(id, name, scope, field, def);
  }
  void Amount(int id, const char* name, SettingScope scope, Currency& field, Currency def) override {
    if (wanted(id)) in_.Amount(id, name, scope, field, def);
  }
  // Passed on without a test, since the three printer numbers 184, 185 and 272 are all wanted.
  bool BeginPrinters(int& printerDefault) override { return in_.BeginPrinters(printerDefault); }

 private:
  // This keeps out the newer label rows from 217 on, whose fields are filled from 188 to 203
  // instead.
  static bool wanted(int id) { return id <= 210 || id == kDefaultPrinterSettingId; }
  SettingsVisitor& in_;
};

void makePhotos(TAppSetupDataRec& rec, const std::string& dataPath) {
  // "/srv/Data" gives "/srv/Data/Photos/"; save takes the ending off again.
  rec.Photos = withSlash(dataPath) + "Photos/";
  std::error_code ec;
  // The overloads with an error_code report a failure without throwing, so the load goes on.
  if (!fs::exists(rec.Photos, ec)) fs::create_directory(rec.Photos, ec);  // one level; a failure is ignored
}

// --- writing -----------------------------------------------------------------------------

class SaveVisitor : public SettingsVisitor {
 public:
  SaveVisitor(db::Connection& c, int userId, const TSettingsContext& ctx, TSettingsSaveResult& out)
      : c_(c), user_(userId), ctx_(ctx), out_(out) {}

  std::set<int> only;  // when not empty, the only ids written

  // The default is ignored in these four methods: a field is written as it stands, even when it
  // equals its default.
  void Text(int id, const char* name, SettingScope scope, std::string& field, const std::string&) override {
    write(id, name, scope, field);
  }
  void Flag(int id, const char* name, SettingScope scope, bool& field, bool) override {
    write(id, name, scope, FlagToSettingText(field));
  }
  void Integer(int id, const char* name, SettingScope scope, int& field, int) override {
    write(id, name, scope, IntToSettingText(field));
  }
  void Amount(int id, const char* name, SettingScope scope, Currency& field, Currency) override {
    write(id, name, scope, AmountToSettingText(field));
  }
  bool BeginPrinters(int& printerDefault) override {
    // The index would only be a default, which this visitor does not use; answering true gets the
    // three printer fields written.
    printerDefault = 0;
    return true;
  }

 private:
  // Both texts gain one line per refused setting, and ok stays false whatever is written
  // afterwards.
  void refuse(int id, const std::string& ar, const std::string& en) {
    out_.ok = false;
    out_.Refused.push_back(id);
    out_.Arabic += (out_.Arabic.empty() ? "" : "\n") + ar;
    out_.English += (out_.English.empty() ? "" : "\n") + en;
  }

  void write(int id, const char* name, SettingScope scope, const std::string& value) {
    if (!only.empty() && !only.count(id)) return;
    // Tested ahead of the statement, so that the message can name the setting and the limit. The
    // stored row keeps its former value and the walk goes on.
    if (Utf8Length(value) > kSettingValueMaxLength) {
      const std::string max = std::to_string(kSettingValueMaxLength);
      logLine(ctx_, "Settings: " + std::string(name) + " not saved: its value is longer than " + max + " characters.");
      refuse(id, "لم يحفظ الإعداد " + std::string(name) + " لأن قيمته أطول من " + max + " حرفاً.",
             "The setting " + std::string(name) + " was not saved: its value is longer than " + max + " characters.");
      return;
    }
    auto r = c_.exec(kUpsert, {id, name, value, rowUser(scope, user_)});
    if (!r.ok) {
      logLine(ctx_, "CopyStreamToFile1:" + r.error);
      refuse(id, "لم يحفظ الإعداد " + std::string(name) + ": " + r.error,
             "The setting " + std::string(name) + " was not saved: " + r.error);
    }
  }

  db::Connection& c_;
  int user_;
  const TSettingsContext& ctx_;
  TSettingsSaveResult& out_;
};

// An empty set writes the whole catalogue. The numbers are only compared during the walk, so one
// that the catalogue lacks has no effect.
TSettingsSaveResult save(db::Connection& conn, const TAppSetupDataRec& rec, int userId, const TSettingsContext& ctx,
                         std::set<int> only) {
  TSettingsSaveResult out;
  if (!conn.isOpen()) {
    out.ok = false;
    out.Arabic = "قاعدة البيانات غير متصلة.";
    out.English = "The database is not connected.";
    return out;
  }
  // The walk takes its fields by non-const reference, so it is given a copy and rec can stay
  // const.
  TAppSetupDataRec copy = rec;
  TSettingsExtras extras;
  extras.CurrNames = ctx.GetCurrNames ? ctx.GetCurrNames() : DefaultCurrencyNames();
  const std::string photos = "Photos/";
  extras.DataPath = copy.Photos;
  // Undoes makePhotos: "/srv/Data/Photos/" is stored as "/srv/Data/", and the next load adds
  // "Photos/" again. The size is tested first because the unsigned subtraction would wrap for a
  // shorter path.
  if (extras.DataPath.size() >= photos.size() &&
      extras.DataPath.compare(extras.DataPath.size() - photos.size(), photos.size(), photos) == 0)
    extras.DataPath.resize(extras.DataPath.size() - photos.size());
  // Made before the visitor and so destroyed after it; the commit comes when the walk is over.
  OwnUnit unit(conn, ctx);
  SaveVisitor v(conn, userId, ctx, out);
  v.only = std::move(only);
  VisitStoredSettings(copy, extras, ctx, programDirOf(ctx), v);
  return out;
}

}  // namespace

// On false rec is unchanged. Missing or unreadable single values are no failure, as their fields
// get defaults. The unnamed parameter is not used: the rows are those of Dept_ID 0.
bool LoadSetupData(db::Connection& conn, TAppSetupDataRec& rec, int User_id, int, const TSettingsContext& ctx) {
  if (!conn.isOpen()) return false;
  OwnUnit unit(conn, ctx);
  LoadVisitor v(conn, User_id, ctx);
  if (!v.readRows()) return false;
  TAppSetupDataRec loaded = rec;  // fields that are not stored keep their session values
  TSettingsExtras extras;
  VisitStoredSettings(loaded, extras, ctx, programDirOf(ctx), v);
  makePhotos(loaded, extras.DataPath);
  // Replaced only now, when the fields and Photos are complete, so the caller's record is not seen
  // half loaded.
  rec = std::move(loaded);
  if (ctx.SetCurrNames) ctx.SetCurrNames(extras.CurrNames);
  return true;
}

bool LoadSetupData(Tx11AdoConnection& conn, TAppSetupDataRec& rec, int User_id, int Dept_id,
                   const TSettingsContext& ctx) {
  if (!conn.Connected() || !conn.Db()) return false;
  return LoadSetupData(*conn.Db(), rec, User_id, Dept_id, ctx);
}

TSettingsSaveResult SaveSetupData(db::Connection& conn, const TAppSetupDataRec& rec, int User_id, int,
                                  const TSettingsContext& ctx) {
  return save(conn, rec, User_id, ctx, {});
}

TSettingsSaveResult SaveSetupData(Tx11AdoConnection& conn, const TAppSetupDataRec& rec, int User_id, int Dept_id,
                                  const TSettingsContext& ctx) {
  // Only the pointer is tested here; save tests whether the connection is open and answers with
  // the same texts.
  if (!conn.Db()) return TSettingsSaveResult{false, {}, "قاعدة البيانات غير متصلة.", "The database is not connected."};
  return SaveSetupData(*conn.Db(), rec, User_id, Dept_id, ctx);
}

TSettingsSaveResult SaveBackupSettings(db::Connection& conn, const TAppSetupDataRec& rec,
                                       const TSettingsContext& ctx) {
  // These four numbers are Shared settings, so the user id 0 passed here does not affect which
  // rows are written.
  return save(conn, rec, 0, ctx, {3, 4, 5, 6});
}

TSettingsSaveResult SaveBackupSettings(Tx11AdoConnection& conn, const TAppSetupDataRec& rec,
                                       const TSettingsContext& ctx) {
  if (!conn.Db()) return TSettingsSaveResult{false, {}, "قاعدة البيانات غير متصلة.", "The database is not connected."};
  return SaveBackupSettings(*conn.Db(), rec, ctx);
}

// Has no way to report a failure: a closed connection or a failed read gives a default-constructed
// record.
TAppSetupDataRec LoadSetupDataFromConn(db::Connection& conn, int User_id, int, const TSettingsContext& ctx) {
  TAppSetupDataRec rec;
  if (!conn.isOpen()) return rec;
  OwnUnit unit(conn, ctx);
  LoadVisitor v(conn, User_id, ctx);
  if (!v.readRows()) return rec;
  LegacyFilter filter(v);
  TSettingsExtras extras;
  const std::string programDir = programDirOf(ctx);
  VisitStoredSettings(rec, extras, ctx, programDir, filter);
  // The filter has held back the main walk's own label rows, so these values are the ones that
  // remain. Going through v reuses the rows already read.
  VisitLegacyLabelSettings(rec, v);
  makePhotos(rec, extras.DataPath);
  if (rec.DoBackup) {
    // True for an empty path as well as for one of blanks only. The replacement goes into the
    // record, not into the stored row.
    if (rec.BackupPath.find_first_not_of(" \t") == std::string::npos) rec.BackupPath = programDir + "Backup/";
    std::error_code ec;
    // Unlike the Photos folder, missing parent folders are created too.
    if (!fs::exists(rec.BackupPath, ec)) fs::create_directories(rec.BackupPath, ec);  // a failure is ignored
  }
  return rec;
}

TAppSetupDataRec LoadSetupDataFromConn(Tx11AdoConnection& conn, int User_id, int Dept_id,
                                       const TSettingsContext& ctx) {
  if (!conn.Connected() || !conn.Db()) return TAppSetupDataRec();
  return LoadSetupDataFromConn(*conn.Db(), User_id, Dept_id, ctx);
}
