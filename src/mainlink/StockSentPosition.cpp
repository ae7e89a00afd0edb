#include "mainlink/StockSentPosition.h"

#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace {

constexpr const char* kPrefix = "Items_Stock_Log_Sent_";

std::string RowName(int store) { return kPrefix + std::to_string(store); }

}  // namespace

bool ReadStockSent(db::Connection& c, int store, int single, int& position, std::string& error) {
  const db::QueryResult r = c.query(
      "Select Lower(Option_name), Option_data From Options Where User_id = -1 And Lower(Option_name) Like "
      "'items!_stock!_log!_sent!_%' Escape '!'");
  if (!r.ok) {
    error = r.error;
    return false;
  }
  std::optional<int> own;
  const std::string lower = db::AsciiLower(RowName(store));
  for (const auto& row : r.rows)
    if (row[0].AsString() == lower) {
      const auto v = exchange::ParseInt(row[1].isNull() ? std::string() : row[1].AsString());
      if (!v) {
        error = "The stock changes' position of store " + std::to_string(store) + " is not a number.";
        return false;
      }
      own = static_cast<int>(*v);
    }
  position = own ? *own : r.rows.empty() ? single : 0;
  return true;
}

bool KeepStockSent(Tx11AdoConnection& conn, int store, int position, std::string& error) {
  if (WriteOption(conn, RowName(store), db::Value(std::to_string(position)), -1)) return true;
  error = conn.ErrorMessage;
  return false;
}
