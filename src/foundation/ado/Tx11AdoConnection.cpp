/*
 * Wraps one database connection and offers lookups, key drawing, scripts, datasets and the
 * Settings table as single calls. Target and login are only recorded; ensureConnection builds the
 * connection from them at the next Open, and the data methods run on it. Single-value lookups
 * build their statement in lookup, which answers null when closed and 0 when there is no value. A
 * failed lookup leaves its text in ErrorMessage and, inside a browser event, throws as well.
 * GetNextID belongs in the same unit of work as the insert using its key, because its lock lasts
 * until that unit ends.
 */
#include "foundation/ado/Tx11AdoConnection.h"

#include <exception>

#include "foundation/ado/NextKey.h"
#include "foundation/library/AppLog.h"
#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Conninfo.h"
#include "platform/db/Dataset.h"
#include "platform/db/Open.h"
#include "platform/db/SqlText.h"
#include "platform/db/ReadFailure.h"
#include "platform/ui/Session.h"

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

const db::Params kNoParams;

// A lookup's statement failed. Inside a browser's event that ends the event as a failed read
// of the database (the user reads it in the session's language, the text goes to the log):
// the lookup's neutral answer would read as "no such row" and let the screen refuse, or
// accept, on the strength of a question never answered. Outside an event the caller gets the
// neutral answer and ErrorMessage, as the class describes.
void failedRead(const std::string& error, const std::string& sql) {
  // Callers set ErrorMessage before calling this, because the throw skips the rest of their code;
  // without a session it returns and they go on to their neutral answer.
  if (ui::Session::current()) throw db::DatabaseReadError(error, sql);
}

}  // namespace

Tx11AdoConnection::Tx11AdoConnection() = default;

// For an adopted connection target_ stays empty and targetChanged_ false, so ensureConnection
// keeps it and a later Open reopens this same object. One that is already open counts as one user.
Tx11AdoConnection::Tx11AdoConnection(std::unique_ptr<db::Connection> conn) : conn_(std::move(conn)) {
  if (conn_) {
    kind_ = conn_->kind();
    if (conn_->isOpen()) DoConnect();
  }
}

Tx11AdoConnection::~Tx11AdoConnection() {
  dbOpt.reset();  // the settings dataset goes before the connection it uses
}

void Tx11AdoConnection::SetConnectionString(db::Kind kind, std::string target) {
  kind_ = kind;
  target_ = std::move(target);
  targetChanged_ = true;
}

// Makes conn_ match the recorded target. A connection whose target has not changed is kept, and an
// open one is left alone with targetChanged_ still set, so the change waits for Close and the next
// Open.
void Tx11AdoConnection::ensureConnection() {
  if (conn_ && !targetChanged_) return;
  if (conn_ && conn_->isOpen()) return;  // a new target applies at the next open
  std::string target = target_;
  // The login goes after the target so that its user and password override those in the conninfo:
  // libpq lets the later of two equal keywords win.
  if (kind_ == db::Kind::Postgres && !login_.empty()) target += " " + login_;
  // dbOpt holds a pointer to the old connection, so it must be destroyed before conn_ is replaced.
  dbOpt.reset();
  conn_ = kind_ == db::Kind::Sqlite ? db::OpenSqlite(target) : db::OpenPostgres(target);
  // The cached column types belong to the old database; kept, they could make GetNextID treat a
  // key by the wrong type.
  keyColumns_.clear();
  conn_->close();  // made closed; Open() opens it and counts the open
  targetChanged_ = false;
}

bool Tx11AdoConnection::Open() {
  // When already open this only counts: a changed target or login is not applied until a Close and
  // another Open.
  if (Connected()) {
    ++FTotalUsers;
    return true;
  }
  ensureConnection();
  if (!conn_ || !conn_->open()) return false;
  DoConnect();
  return true;
}

bool Tx11AdoConnection::Open(const std::string& UserID, const std::string& Password) {
  std::string login = "user=" + db::conninfoValue(UserID) + " password=" + db::conninfoValue(Password);
  // Repeating the same login keeps the existing connection object; a different one makes
  // PostgreSQL build a new one at the next real open.
  if (login != login_) {
    login_ = login;
    if (kind_ == db::Kind::Postgres) targetChanged_ = true;
  }
  return Open();
}

// Closes whatever the counter says: after three Opens the count is 3, and one Close disconnects
// and leaves 2. The settings dataset is closed first, while its connection is still open.
void Tx11AdoConnection::Close() {
  if (!Connected()) return;
  if (dbOpt) dbOpt->Close();
  conn_->close();
  DoDisconnect();
}

bool Tx11AdoConnection::Connected() const { return conn_ && conn_->isOpen(); }

void Tx11AdoConnection::SetConnected(bool on) {
  if (on)
    Open();
  else
    Close();
}

void Tx11AdoConnection::DoConnect() { ++FTotalUsers; }

void Tx11AdoConnection::DoDisconnect() {
  // The connection can also be opened through Db(), which counts nothing here, so the counter may
  // be 0 and must not go negative.
  if (FTotalUsers > 0) --FTotalUsers;
}

// --- lookups ---------------------------------------------------------------------

db::Value Tx11AdoConnection::lookup(const std::string& table, const std::string& expr, const std::string& criteria,
                                    const db::Params& params) {
  // Null lets a caller tell a closed connection from a query that found nothing, which gives 0.
  if (!Connected()) return db::Value();
  db::Value result(0);
  std::string sql = "Select " + expr + " From " + table;
  if (!blank(criteria)) sql += " Where (" + criteria + ")";
  auto r = conn_->query(sql, params);
  if (!r.ok) {
    ErrorMessage = r.error;
    failedRead(r.error, sql);
    return result;
  }
  // Max, Min and Sum over no rows still return one row, holding null, so the 0 set above stands
  // for them too.
  if (!r.rows.empty() && !r.rows[0].empty() && !r.rows[0][0].isNull()) result = r.rows[0][0];
  return result;
}

db::Value Tx11AdoConnection::DLookup(const std::string& TableName, const std::string& FieldName,
                                     const std::string& Criteria) {
  return lookup(TableName, FieldName, Criteria, kNoParams);
}

db::Value Tx11AdoConnection::DLookup(const std::string& TableName, const std::string& FieldName,
                                     const std::string& Criteria, const db::Params& params) {
  return lookup(TableName, FieldName, Criteria, params);
}

bool Tx11AdoConnection::DLookup(const std::string& pSqlSelect, std::vector<db::Value>& pData) {
  return DLookup(pSqlSelect, pData, kNoParams);
}

bool Tx11AdoConnection::DLookup(const std::string& pSqlSelect, std::vector<db::Value>& pData,
                                const db::Params& params) {
  // Cleared before anything can fail, so a false result leaves nulls and never values from an
  // earlier call.
  for (auto& v : pData) v = db::Value();
  if (!Connected()) return false;
  auto r = conn_->query(pSqlSelect, params);
  if (!r.ok) {
    ErrorMessage = r.error + "\r\n" + pSqlSelect;
    failedRead(r.error, pSqlSelect);
    return false;
  }
  if (r.rows.empty()) return false;
  // The counts must agree before the copy, which indexes the row by pData's size. A wrong size
  // shows only when a row was found.
  if (r.columns.size() != pData.size()) {
    LibraryShowError("DLookup: number of fields not the same as output array.");
    return false;
  }
  for (size_t i = 0; i < pData.size(); ++i) pData[i] = r.rows[0][i];
  return true;
}

int Tx11AdoConnection::DCount(const std::string& TableName, const std::string& Criteria) {
  return DCount(TableName, Criteria, kNoParams);
}

int Tx11AdoConnection::DCount(const std::string& TableName, const std::string& Criteria, const db::Params& params) {
  return static_cast<int>(lookup(TableName, "Count (*) As The_Total_Count", Criteria, params).AsInteger());
}

db::Value Tx11AdoConnection::DMax(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria) {
  return DMax(TableName, FieldName, Criteria, kNoParams);
}

db::Value Tx11AdoConnection::DMax(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria, const db::Params& params) {
  return lookup(TableName, "Max (" + FieldName + ") As The_Max_Value", Criteria, params);
}

db::Value Tx11AdoConnection::DMin(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria) {
  return DMin(TableName, FieldName, Criteria, kNoParams);
}

db::Value Tx11AdoConnection::DMin(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria, const db::Params& params) {
  return lookup(TableName, "Min (" + FieldName + ") As The_Min_Value", Criteria, params);
}

db::Value Tx11AdoConnection::DSum(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria) {
  return DSum(TableName, FieldName, Criteria, kNoParams);
}

db::Value Tx11AdoConnection::DSum(const std::string& TableName, const std::string& FieldName,
                                  const std::string& Criteria, const db::Params& params) {
  db::Value v = lookup(TableName, "Sum (" + FieldName + ") As The_Sum_Amount", Criteria, params);
  if (blank(v.AsString())) v = db::Value("0");
  return v;
}

std::string Tx11AdoConnection::NameLookup(const std::string& TableName, const std::string& Criteria, BiDiMode mode,
                                          const std::string& ArabicField, const std::string& EnglishField) {
  return NameLookup(TableName, Criteria, kNoParams, mode, ArabicField, EnglishField);
}

std::string Tx11AdoConnection::NameLookup(const std::string& TableName, const std::string& Criteria,
                                          const db::Params& params, BiDiMode mode, const std::string& ArabicField,
                                          const std::string& EnglishField) {
  const std::string& field = mode == BiDiMode::bdLeftToRight ? EnglishField : ArabicField;
  // Only the field for this direction is tested, though the message names both. FieldExists is
  // also false on a closed connection, so that case ends here too.
  if (!FieldExists(TableName, field))
    LibraryShowErrorAndAbort(BiDiText("ربما أحد أو كلا الحقلين [" + ArabicField + "] و [" + EnglishField + "] غير موجود.",
                                      "Either [" + ArabicField + "] or [" + EnglishField + "] field doesn't exist."));
  std::string s = DLookup(TableName, field, Criteria, params).AsString();
  // The integer 0 that lookup gives for a missing row or a null name becomes "0" as text, and is
  // turned into an empty name here.
  return s == "0" ? std::string() : s;
}

// --- next key --------------------------------------------------------------------

db::Value Tx11AdoConnection::GetNextID(const std::string& TableName, const std::string& FieldName,
                                       const std::string& Criteria) {
  return GetNextID(TableName, FieldName, Criteria, kNoParams);
}

// Finds the column's type, takes the lock, then reads the highest key and returns the one after
// it. The order matters: a maximum read before the lock could already be used up by another
// session when this one inserts.
db::Value Tx11AdoConnection::GetNextID(const std::string& TableName, const std::string& FieldName,
                                       const std::string& Criteria, const db::Params& params) {
  if (!Connected()) return db::Value();
  const db::ColumnInfo* column = nullptr;
  // Lower case makes "Orders.ID" and "orders.id" share one cache entry.
  const std::string known = db::AsciiLower(TableName + "." + FieldName);
  if (auto it = keyColumns_.find(known); it != keyColumns_.end()) column = &it->second;
  if (!column) {
    auto columns = conn_->columns(TableName);
    // Pointers to std::map elements stay valid when others are added, so column can point into the
    // cache. A column that is not found is not cached.
    for (const auto& c : columns)
      if (db::SameName(c.name, FieldName)) column = &keyColumns_.emplace(known, c).first->second;
    if (!column) {
      ErrorMessage = "GetNextID: " + TableName + "." + FieldName + " does not exist.";
      if (!conn_->lastError().empty() && columns.empty()) ErrorMessage += " " + conn_->lastError();
      return db::Value();
    }
  }
  auto family = db::typeFamily(column->declaredType);
  bool text = family == db::TypeFamily::Text;
  bool numeric = family == db::TypeFamily::Integer || family == db::TypeFamily::Float ||
                 family == db::TypeFamily::Numeric;
  if ((!text && !numeric) || column->autoIncrement) {
    LibraryShowError("GetNextID error: Unsupported field data type.");
    return db::Value();
  }
  // The maximum is read inside the unit that will insert the key; another session
  // drawing a key for the same column waits until this unit ends.
  if (!conn_->lockNextKey(TableName, FieldName)) {
    ErrorMessage = conn_->lastError();
    return db::Value();
  }
  if (numeric) {
    // An empty table gives 0 from DMax and so the key 1.0; a maximum of 41 gives 42.0. Criteria
    // limits the rows read, so numbering can run separately for, say, each parent record.
    std::string s = DMax(TableName, FieldName, Criteria, params).AsString();
    if (blank(s)) s = "0";
    return db::Value(db::Value(s).AsFloat() + 1.0);
  }
  // Text keys: the greatest by the numeric value of their trailing digits, not by text
  // order (after "9" the text maximum stays "9" and would yield "10" again).
  std::string sql = "Select " + FieldName + " From " + TableName;
  if (!blank(Criteria)) sql += " Where (" + Criteria + ")";
  auto r = conn_->query(sql, params);
  if (!r.ok) {
    ErrorMessage = r.error;
    return db::Value(NextTextKey("0"));
  }
  std::vector<std::string> keys;
  keys.reserve(r.rows.size());
  for (auto& row : r.rows)
    if (!row[0].isNull()) keys.push_back(row[0].AsString());
  std::string greatest = GreatestTextKey(keys);
  // Keys "B7" and "A12" end in 7 and 12, so "A12" is the greatest and the result is "A13". With no
  // keys, "0" is counted up to "1".
  return db::Value(NextTextKey(greatest.empty() ? "0" : greatest));
}

// --- statements and datasets ---------------------------------------------------------

bool Tx11AdoConnection::Exec(const std::string& SQL) {
  if (!Connected()) return false;
  for (const auto& statement : db::splitStatements(SQL)) {
    auto r = conn_->exec(statement);
    if (!r.ok) {
      ErrorMessage = r.error;
      return false;
    }
  }
  return true;
}

bool Tx11AdoConnection::Exec(const std::string& SQL, const db::Params& params) {
  if (!Connected()) return false;
  auto r = conn_->exec(SQL, params);
  if (!r.ok) ErrorMessage = r.error;
  return r.ok;
}

std::unique_ptr<db::Dataset> Tx11AdoConnection::OpenRecordSet(const std::string& SQL, bool Readonly) {
  return OpenRecordSet(SQL, Readonly, kNoParams);
}

std::unique_ptr<db::Dataset> Tx11AdoConnection::OpenRecordSet(const std::string& SQL, bool Readonly,
                                                               const db::Params& params) {
  if (!Connected()) return nullptr;
  // The dataset is given the raw connection pointer, so it must not be used after conn_ is gone; a
  // changed target replaces conn_ at the next open.
  auto ds = std::make_unique<db::Dataset>(conn_.get());
  ds->setCommandText(SQL);
  ds->setParams(params);
  ds->ReadOnly = Readonly;
  try {
    ds->Open();
  } catch (const std::exception& e) {
    ErrorMessage = std::string(e.what()) + "\r\n" + SQL;
    return nullptr;
  }
  return ds;
}

bool Tx11AdoConnection::TableExists(const std::string& TableName) {
  if (!Connected()) return false;
  for (const auto& t : conn_->tables())
    if (db::SameName(t, TableName)) return true;
  return false;
}

bool Tx11AdoConnection::FieldExists(const std::string& TableName, const std::string& FieldName) {
  if (!Connected()) return false;
  for (const auto& c : conn_->columns(TableName))
    if (db::SameName(c.name, FieldName)) return true;
  return false;
}

// --- settings --------------------------------------------------------------------------

void Tx11AdoConnection::OpenSettingsTable() {
  // A dataset that exists but is not active is replaced by a new one. After a failed open
  // _Settings() returns a dataset that is not open, rather than null.
  if (dbOpt && dbOpt->Active()) return;
  dbOpt = std::make_unique<db::Dataset>(conn_.get());
  dbOpt->setCommandText("Select * From Settings");
  try {
    dbOpt->Open();
  } catch (const std::exception& e) {
    try {
      WriteAppLog("ERROR: " + Name + ".OpenSettingsTable\r\n" + e.what());
    } catch (...) {
    }
  }
}

db::Value Tx11AdoConnection::ReadSetting(int Setting_id, const db::Value& PDefault) {
  if (!Connected()) return PDefault;
  auto r = conn_->query("Select Setting_value From Settings Where Setting_id = ?" + conn_->dialect().limitClause(1),
                        {Setting_id});
  if (!r.ok) {
    ErrorMessage = r.error;
    return PDefault;
  }
  if (r.rows.empty()) {
    // The row is stored with an empty name, which SaveSetting fills in when a later call gives
    // one. The default is returned even if the insert fails.
    SaveSetting(Setting_id, "", PDefault);
    return PDefault;
  }
  const db::Value& v = r.rows[0][0];
  if (v.isNull() || v.AsString().empty()) return PDefault;
  return v;
}

void Tx11AdoConnection::SaveSetting(int Setting_id, const std::string& SettingName, const db::Value& Value) {
  if (!conn_) return;
  // The first row with the number, whatever its user and department.
  auto found = conn_->query(
      "Select Setting_name, User_ID, Dept_ID From Settings Where Setting_id = ?" + conn_->dialect().limitClause(1),
      {Setting_id});
  if (!found.ok) {
    ErrorMessage = found.error;
    return;
  }
  db::ExecResult r;
  if (found.rows.empty()) {
    r = conn_->exec("Insert Into Settings (Setting_id, Setting_name, Setting_value) Values (?, ?, ?)",
                    {Setting_id, SettingName, Value.AsString()});
  } else {
    const auto& row = found.rows[0];
    std::string name = row[0].AsString().empty() ? SettingName : row[0].AsString();
    // Several rows can share a Setting_id, so the user and department just read pick out which one
    // to update.
    r = conn_->exec(
        "Update Settings Set Setting_name = ?, Setting_value = ? Where Setting_id = ? And User_ID = ? And Dept_ID = ?",
        {name, Value.AsString(), Setting_id, row[1], row[2]});
  }
  if (!r.ok) ErrorMessage = r.error;
}

// Pass numbers and text as db::Value: a bare int or string literal converts to bool by a standard
// conversion, which C++ prefers to building a db::Value, and would be stored as a flag.
void Tx11AdoConnection::SaveSetting(int Setting_id, const std::string& SettingName, bool Value) {
  SaveSetting(Setting_id, SettingName, db::Value(Value ? "True" : "False"));
}

void Tx11AdoConnection::Refresh() {
  if (!conn_) return;
  auto attached = conn_->attached();  // a requery may attach or detach others
  for (auto* d : attached) {
    // Each dataset has its own try, so one failed requery does not keep the others from being
    // refreshed.
    try {
      d->refreshIfBrowsing();
    } catch (...) {
    }
  }
}
