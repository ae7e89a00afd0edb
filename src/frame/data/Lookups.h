#pragma once
// One-line lookups, statements and next keys on the current session's connection (or on
// a connection passed in). None of them shows anything or throws for a database error:
// they answer a neutral value (0, false) and the connection keeps the error text in its
// ErrorMessage. With the connection closed, value lookups answer null.
#include <string>

#include "platform/db/Money.h"
#include "platform/db/Value.h"

class Tx11AdoConnection;
namespace db {
class Field;
}

// First column of the first row of "Select Field From Table [Where (Criteria)]"; 0 when
// there is no row or the value is null.
db::Value DLookup(const std::string& Table, const std::string& Field, const std::string& Criteria);
int DCount(const std::string& Table, const std::string& Criteria);
// The sum as an amount; no row or null gives 0.
Currency DSum(const std::string& Table, const std::string& Field, const std::string& Criteria);
// The next key of Field among the rows matching Criteria (see Tx11AdoConnection::GetNextID):
// drawn inside the caller's unit of work, so insert the row before it ends.
db::Value GetNextID(const std::string& Table, const std::string& Field, const std::string& Criteria);
// Runs one or more statements separated by ";". False on failure.
bool ExecSQL(const std::string& SQL);
bool ExecSQL_2(const std::string& SQL);

// On a given connection: "Select Expression From Table [Where (Criteria)]", 0 when there
// is no row, a null value or an error; null when the connection is closed.
db::Value DLookupSQL(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Expression,
                     const std::string& Criteria);
db::Value DMax(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Field,
               const std::string& Criteria);
db::Value DMaxSession(const std::string& Table, const std::string& Field, const std::string& Criteria);
db::Value GetNextIDConn(Tx11AdoConnection& Conn, const std::string& Table, const std::string& Field,
                        const std::string& Criteria);

// The next document number of a type over all stores: max(Trans_id) + 1 of the rows of
// that Trans_type. Drawn inside the caller's unit of work (begun here when none is open)
// under a lock keyed by the table and the type, so a second session drawing a number of
// the same type waits until the first one's unit ends: insert the document before it does.
// 0 when the number cannot be drawn.
int GetNextTransId(int Trans_type, const std::string& Table);
int GetNextTransId(Tx11AdoConnection& Conn, int Trans_type, const std::string& Table);
// The same with the type read from a field.
int GetNextTransIdF(const db::Field& Trans_type, const std::string& Table);

// True when "Select Fields From Table [Where Where]" has a row; false on any error.
bool RecordExists(const std::string& Table, const std::string& Fields, const std::string& Where);
