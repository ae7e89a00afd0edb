#pragma once
// Reading SQL text: literals, quoted identifiers and comments are skipped wherever the text
// is scanned for ";" or "?".
#include <string>
#include <string_view>
#include <vector>

namespace db {

// Statements of a script, split at ";" outside '...' literals, "..." identifiers,
// -- line comments and /* */ comments; each piece trimmed; blank pieces dropped.
std::vector<std::string> splitStatements(std::string_view script);

// "?" placeholders (outside literals, identifiers and comments) numbered as $1, $2, ...
// `count` receives the number of placeholders.
std::string numberPlaceholders(std::string_view sql, int* count = nullptr);

// Number of "?" placeholders.
int countPlaceholders(std::string_view sql);

// The first keyword of a statement, upper case, after blanks and comments ("" if none).
std::string firstKeyword(std::string_view sql);

// Whether a statement may write (anything but SELECT, VALUES, EXPLAIN, SHOW, PRAGMA
// reads, and WITH ... SELECT without a writing clause).
bool isWritingStatement(std::string_view sql);

// Whether a statement may change the schema: anything but reads, INSERT, UPDATE,
// DELETE, REPLACE and PRAGMA (a DO block or a function may, so they count).
bool mayChangeSchema(std::string_view sql);

// The table an INSERT, REPLACE, UPDATE or DELETE statement writes, in lower case and
// without its quotes; "" for any other statement and for one whose target is not a plain
// table name (a schema-qualified name, a WITH ... statement).
std::string writtenTable(std::string_view sql);

// The tables a WITH ... statement writes through its INSERT INTO, UPDATE and DELETE FROM
// clauses, in lower case; empty when it names none, or when one of them is not a plain
// table name (quoted, schema-qualified) or it holds a MERGE: the writes cannot be told.
std::vector<std::string> tablesWrittenByWith(std::string_view sql);

// Whether a statement is transaction control (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT,
// RELEASE, START TRANSACTION), which must go through the connection's own calls.
bool isTransactionControl(std::string_view sql);

}  // namespace db
