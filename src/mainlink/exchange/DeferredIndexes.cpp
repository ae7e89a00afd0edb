#include "mainlink/exchange/DeferredIndexes.h"

namespace exchange {

namespace {

// The table's indexes that neither enforce a key nor back a constraint, as statements that
// make them again (and do nothing where the index is there).
const char* kPlainIndexes =
    "SELECT i.indexrelid::regclass::text, pg_get_indexdef(i.indexrelid) FROM pg_index i "
    "WHERE i.indrelid = CAST(? AS regclass) AND NOT i.indisunique AND NOT i.indisexclusion AND i.indisvalid "
    "AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid) ORDER BY i.indexrelid";

std::string IfNotThere(const std::string& create) {
  const std::string plain = "CREATE INDEX ";
  if (create.compare(0, plain.size(), plain) != 0) return create;
  return plain + "IF NOT EXISTS " + create.substr(plain.size());
}

}  // namespace

DeferredIndexes::~DeferredIndexes() {
  if (deferred() && c_.inUnitOfWork()) restore();
}

bool DeferredIndexes::defer() {
  if (deferred() || c_.kind() != db::Kind::Postgres || !c_.inUnitOfWork()) return false;
  const auto rows = c_.query("SELECT CASE WHEN EXISTS (SELECT 1 FROM " + table_ + ") THEN 1 ELSE 0 END");
  if (!rows.ok || rows.scalar().AsInteger() != 0) return false;
  const auto plain = c_.query(kPlainIndexes, {db::Value(table_)});
  if (!plain.ok || plain.rows.empty()) return false;
  // Asked without waiting: a session reading the table keeps it, and the rows go in as
  // they would have. A refused statement undoes only itself.
  if (!c_.exec("LOCK TABLE " + table_ + " IN ACCESS EXCLUSIVE MODE NOWAIT").ok) return false;
  std::string drop = "DROP INDEX ";
  std::vector<std::string> creates;
  for (size_t i = 0; i < plain.rows.size(); ++i) {
    drop += (i ? ", " : "") + plain.rows[i][0].AsString();
    creates.push_back(IfNotThere(plain.rows[i][1].AsString()));
  }
  if (!c_.exec(drop).ok) return false;
  dropped_ = std::move(creates);
  return true;
}

bool DeferredIndexes::restore() {
  while (!dropped_.empty()) {
    const auto r = c_.exec(dropped_.back());
    if (!r.ok) {
      error_ = r.error;
      return false;
    }
    dropped_.pop_back();
  }
  return true;
}

}  // namespace exchange
