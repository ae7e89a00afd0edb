/*
 * Keeps options as one text row per user and name. Reading a missing option also writes it, so
 * both paths check the length of the name before they insert. Failures pass through one helper,
 * which records the plain message on the connection and shows it with a prefix.
 */
#include "foundation/settings/Options.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryDialogs.h"
#include "foundation/settings/SettingValueText.h"
#include "platform/db/Connection.h"

namespace {

// Counted in characters, not bytes: 64 Arabic letters take 128 bytes and still fit.
constexpr size_t kOptionNameMaxLength = 64;

// Commits a unit of work begun here; leaves the caller's alone.
void commitOwn(db::Connection& c, bool callerUnit) {
  if (!callerUnit && c.inUnitOfWork()) c.commit();
}

bool fail(Tx11AdoConnection& conn, const std::string& error) {
  conn.ErrorMessage = error;
  LibraryShowError("OpenOptionsTable: " + error);
  return false;
}

bool nameFits(Tx11AdoConnection& conn, const std::string& name) {
  if (Utf8Length(name) <= kOptionNameMaxLength) return true;
  return fail(conn, "The option name " + name + " is longer than " + std::to_string(kOptionNameMaxLength) +
                        " characters.");
}

}  // namespace

db::Value ReadOption(Tx11AdoConnection& conn, const std::string& OptionName, const db::Value& Default, int User_id) {
  if (!conn.Connected() || !conn.Db()) return db::Value();
  db::Connection& c = *conn.Db();
  auto r = c.query("Select Option_data From Options Where User_id = ? And Lower(Option_name) = Lower(?)",
                   {User_id, OptionName});
  if (!r.ok) {
    fail(conn, r.error);
    return db::Value();
  }
  if (!r.rows.empty()) return r.rows[0][0];
  if (!nameFits(conn, OptionName)) return Default;
  const bool callerUnit = c.inUnitOfWork();
  // A row that another session added since the query is left as it is; Default is answered all the
  // same.
  auto w = c.exec("Insert Into Options (User_id, Option_name, Option_data) Values (?, ?, ?) "
                  "On Conflict (User_id, Option_name) Do Nothing",
                  {User_id, OptionName, Default.AsString()});
  if (!w.ok) fail(conn, w.error);
  commitOwn(c, callerUnit);
  return Default;
}

bool WriteOption(Tx11AdoConnection& conn, const std::string& OptionName, const db::Value& Value, int User_id) {
  if (!conn.Connected() || !conn.Db()) return fail(conn, "The database is not connected.");
  if (!nameFits(conn, OptionName)) return false;
  db::Connection& c = *conn.Db();
  // Read before the first statement, because a unit seen afterwards could be the caller's or one
  // begun here.
  const bool callerUnit = c.inUnitOfWork();
  auto u = c.exec("Update Options Set Option_data = ? Where User_id = ? And Lower(Option_name) = Lower(?)",
                  {Value.AsString(), User_id, OptionName});
  // No row matched in any letter case, so one is added. A matched row keeps the spelling of its
  // name.
  if (u.ok && u.affected == 0)
    u = c.exec("Insert Into Options (User_id, Option_name, Option_data) Values (?, ?, ?)",
               {User_id, OptionName, Value.AsString()});
  if (!u.ok) {
    // A unit of the caller's stays open after a failure, for the caller to end.
    if (!callerUnit && c.inUnitOfWork()) c.rollback();
    return fail(conn, u.error);
  }
  commitOwn(c, callerUnit);
  return true;
}
