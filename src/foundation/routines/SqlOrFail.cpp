/*
 * Runs statements and raises an error for a failed result, with different calls for reads and
 * writes. The connection overloads pass their result to the checking ones, with the SQL as its
 * name in the log. Nothing is retested after a raise, so the code relies on it not returning.
 */
#include "foundation/routines/SqlOrFail.h"

#include <string>

#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"

db::QueryResult ReadOrFail(db::Connection& c, std::string_view sql, const db::Params& params, ui::Form* Form) {
  db::QueryResult r = c.query(sql, params);
  ReadOrFail(r, sql, Form);
  return r;
}

// Hands back the caller's own result by reference, so that result must outlive any use of the
// return value.
const db::QueryResult& ReadOrFail(const db::QueryResult& r, std::string_view what, ui::Form* Form) {
  if (!r.ok) RaiseDatabaseReadError(r.error, std::string(what), Form);
  return r;
}

const db::ExecResult& WrittenOrFail(const db::ExecResult& r, std::string_view what, ui::Form* Form) {
  if (!r.ok) RaiseDatabaseError(r.error, std::string(what), Form);
  return r;
}

db::Value ValueOrFail(db::Connection& c, std::string_view sql, const db::Params& params, ui::Form* Form) {
  const db::QueryResult r = ReadOrFail(c, sql, params, Form);
  if (r.rows.empty() || r.rows[0].empty()) return {};
  return r.rows[0][0];
}

db::ExecResult WriteOrFail(db::Connection& c, std::string_view sql, const db::Params& params, ui::Form* Form) {
  db::ExecResult r = c.exec(sql, params);
  WrittenOrFail(r, sql, Form);
  return r;
}

void LockNextKeyOrFail(db::Connection& c, std::string_view table, std::string_view column, ui::Form* Form) {
  // The lock answers only a flag, so the error text is taken from the connection before anything
  // else runs on it.
  if (!c.lockNextKey(table, column))
    RaiseDatabaseError(c.lastError(), "next-number lock " + std::string(table) + "." + std::string(column), Form);
}
