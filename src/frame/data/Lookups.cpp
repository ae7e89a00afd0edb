/*
 * Answers small questions to the database: one value, a count, a next key, a yes or no. The
 * functions without a connection argument fetch the session's connection on each call and pass the
 * work on, either to Tx11AdoConnection or to the overloads here that take Conn. Table, field and
 * criteria arguments become part of the statement as SQL text, so a value inside Criteria must
 * already be written as a literal.
 */
#include "frame/data/Lookups.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

namespace {

// True for an empty text too, as the search then finds no character at all.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

db::Value DLookup(const std::string& Table, const std::string& Field, const std::string& Criteria) {
  Tx11AdoConnection* c = SessionConn();
  return c ? c->DLookup(Table, Field, Criteria) : db::Value();
}

int DCount(const std::string& Table, const std::string& Criteria) {
  Tx11AdoConnection* c = SessionConn();
  return c ? c->DCount(Table, Criteria) : 0;
}

Currency DSum(const std::string& Table, const std::string& Field, const std::string& Criteria) {
  Tx11AdoConnection* c = SessionConn();
  return c ? c->DSum(Table, Field, Criteria).AsCurrency() : Currency();
}

db::Value GetNextID(const std::string& Table, const std::string& Field, const std::string& Criteria) {
  Tx11AdoConnection* c = SessionConn();
  return c ? c->GetNextID(Table, Field, Criteria) : db::Value();
}

bool ExecSQL(const std::string& SQL) {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Exec(SQL);
}

bool ExecSQL_2(const std::string& SQL) { return ExecSQL(SQL); }

db::Value DLookupSQL(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Expression,
                     const std::string& Criteria) {
  // Null sets a closed connection apart from a lookup that ran and found nothing, which answers 0.
  if (!Conn.Connected()) return db::Value();
  std::string sql = "Select " + Expression + " From " + Table;
  if (!blank(Criteria)) sql += " Where (" + Criteria + ")";
  auto r = Conn.Db()->query(sql);
  if (!r.ok) {
    Conn.ErrorMessage = r.error;
    return db::Value(0);
  }
  // Max over no rows still returns one row, holding null, so it is the isNull test that gives DMax
  // its 0 for an empty table.
  if (r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull()) return db::Value(0);
  return r.rows[0][0];
}

db::Value DMax(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Field,
               const std::string& Criteria) {
  return DLookupSQL(Conn, Table, "Max (" + Field + ") As The_Max_Value", Criteria);
}

db::Value DMaxSession(const std::string& Table, const std::string& Field, const std::string& Criteria) {
  Tx11AdoConnection* c = SessionConn();
  // A missing session connection gives null, the same answer DMax gives for a closed one.
  return c ? DMax(*c, Table, Field, Criteria) : db::Value();
}

db::Value GetNextIDConn(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Field,
                        const std::string& Criteria) {
  return Conn.GetNextID(Table, Field, Criteria);
}

int GetNextTransId(Tx11AdoConnection& Conn, int Trans_type, const std::string& Table) {
  if (!Conn.Connected()) return 0;
  db::Connection& c = *Conn.Db();
  // One lock per table and type: numbers of other types are drawn meanwhile.
  if (!c.lockNextKey(Table, "Trans_id#" + std::to_string(Trans_type))) {
    Conn.ErrorMessage = c.lastError();
    return 0;
  }
  // The lock has to be held before this read: two sessions that both read a maximum of 41 would
  // both draw 42. Gaps below the maximum are not filled, since only the highest number counts.
  auto r = c.query("Select Max(Trans_id) From " + Table + " Where Trans_type = ?", {Trans_type});
  if (!r.ok) {
    Conn.ErrorMessage = r.error;
    return 0;
  }
  return int(r.scalar().AsInteger()) + 1;
}

int GetNextTransId(int Trans_type, const std::string& Table) {
  Tx11AdoConnection* c = SessionConn();
  return c ? GetNextTransId(*c, Trans_type, Table) : 0;
}

int GetNextTransIdF(const db::Field& Trans_type, const std::string& Table) {
  return GetNextTransId(int(Trans_type.AsInteger()), Table);
}

bool RecordExists(const std::string& Table, const std::string& Fields, const std::string& Where) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Connected()) return false;
  std::string sql = "Select " + Fields + " From " + Table;
  if (!Where.empty()) sql += " Where " + Where;
  // One row settles the question, so the engine is asked for no more, however many rows match.
  sql += c->Db()->dialect().limitClause(1);
  auto r = c->Db()->query(sql);
  if (!r.ok) {
    c->ErrorMessage = r.error;
    return false;
  }
  return !r.rows.empty();
}
