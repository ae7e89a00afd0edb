/*
 * Stores each store's sent position as a row of the Options table, and reads it back with a
 * fallback. Both entry points go through Read, which fetches the store's own row and the shared
 * start row in one query. ReadStockSent then picks a value, and KeepStockSent uses the same two
 * rows to decide whether the start row still has to be written before the store's own.
 */
#include "mainlink/StockSentPosition.h"

#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace {

// "Items_Stock_Log_Sent_<store>", and where the stores without one start.
constexpr const char* kPrefix = "Items_Stock_Log_Sent_";
constexpr const char* kStart = "Items_Stock_Log_Sent_Start";

std::string RowName(int store) { return kPrefix + std::to_string(store); }

// An empty optional means the row is absent, which is different from a stored 0.
struct Rows {
  std::optional<int> own, start;
};

// Missing rows are not an error: the optionals stay empty and the result is still true. Only a
// failed query or a value that does not parse gives false.
bool Read(db::Connection& c, int store, Rows& rows, std::string& error) {
  const db::QueryResult r = c.query(
      "Select Lower(Option_name), Option_data From Options Where User_id = -1 And Lower(Option_name) In (Lower(?), "
      "Lower(?))",
      {RowName(store), std::string(kStart)});
  if (!r.ok) {
    error = r.error;
    return false;
  }
  for (const auto& row : r.rows) {
    const auto v = exchange::ParseInt(row[1].isNull() ? std::string() : row[1].AsString());
    if (!v) {
      error = "The stock changes' position " + row[0].AsString() + " is not a number.";
      return false;
    }
    (row[0].AsString() == db::AsciiLower(kStart) ? rows.start : rows.own) = static_cast<int>(*v);
  }
  return true;
}

}  // namespace

bool ReadStockSent(db::Connection& c, int store, int single, int& position, std::string& error) {
  Rows rows;
  if (!Read(c, store, rows, error)) return false;
  // With own 120 and start 80 the result is 120; with only start it is 80; with neither it is
  // `single`. Presence is tested, not the value, so a stored 0 counts.
  position = rows.own ? *rows.own : rows.start ? *rows.start : single;
  return true;
}

bool KeepStockSent(Tx11AdoConnection& conn, int store, int position, int single, std::string& error) {
  db::Connection* c = conn.Db();
  Rows rows;
  if (!c || !Read(*c, store, rows, error)) {
    if (!c) error = "The database is not open.";
    return false;
  }
  // An existing start row is never overwritten, since the || skips the write. A missing one goes
  // first, and if that fails the store's own row is not attempted.
  if ((rows.start || WriteOption(conn, kStart, db::Value(std::to_string(single)), -1)) &&
      WriteOption(conn, RowName(store), db::Value(std::to_string(position)), -1))
    return true;
  error = conn.ErrorMessage;
  return false;
}
