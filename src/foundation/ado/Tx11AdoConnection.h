#pragma once
// The session's database connection with one-line lookups (DLookup, DCount, DMax, DMin,
// DSum), a multi-statement executor, a dataset factory, the next-key rule, schema probes
// and the Settings table by number.
//
// A lookup (DLookup, DCount, DMax, DMin, DSum, NameLookup, and GetNextID's maximum of a
// numeric key) whose statement fails inside a browser's event throws db::DatabaseReadError:
// the event ends, rolled back, and the user reads that the database could not be read,
// since a neutral answer would read as "no such row". Outside an event, and for Exec and
// OpenRecordSet always, a database error is not thrown: they answer a neutral value (0,
// empty, false, nullptr). Either way the database's text is kept in ErrorMessage, which
// only a failure changes. Every method that takes criteria text also has a form with
// bound values ("?" placeholders): values a user typed go through that form.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace db {
class Dataset;
}

// Text direction of a control, as the name lookup receives it.
enum class BiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

class Tx11AdoConnection {
 public:
  Tx11AdoConnection();
  // Takes over an existing connection (open or not).
  explicit Tx11AdoConnection(std::unique_ptr<db::Connection> conn);
  ~Tx11AdoConnection();
  Tx11AdoConnection(const Tx11AdoConnection&) = delete;
  Tx11AdoConnection& operator=(const Tx11AdoConnection&) = delete;

  std::string Name = "Conn";  // component name, used in log lines

  // --- data source ---
  // Engine and target: a SQLite file path, or a libpq conninfo for PostgreSQL. Changing
  // them while connected takes effect at the next Open.
  void SetConnectionString(db::Kind kind, std::string target);
  db::Kind Kind() const { return kind_; }
  const std::string& ConnectionString() const { return target_; }

  // Opens the connection (a no-op when open, apart from the open counter). False when
  // the database cannot be reached; the reason is in Db()->lastError().
  bool Open();
  // With a login: on PostgreSQL the user and password replace those of the conninfo.
  bool Open(const std::string& UserID, const std::string& Password);
  void Close();
  bool Connected() const;
  void SetConnected(bool on);
  // Opens since the last disconnect, less one per disconnect.
  int TotalUsers() const { return FTotalUsers; }

  // The connection beneath (units of work, commit/rollback, dialect). Null until a
  // connection string was given or a connection adopted.
  db::Connection* Db() const { return conn_.get(); }

  std::string ErrorMessage;

  // --- lookups ---
  // First column of the first row of "Select FieldName From TableName [Where (Criteria)]".
  // Closed connection: null. No row or a null value: integer 0. A failed statement: thrown
  // inside an event, integer 0 outside one (see above).
  db::Value DLookup(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  db::Value DLookup(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                    const db::Params& params);
  // Array form: the columns of the first row of a full SELECT into pData, whose size
  // says how many are expected. False on failure, no row, or another column count.
  bool DLookup(const std::string& pSqlSelect, std::vector<db::Value>& pData);
  bool DLookup(const std::string& pSqlSelect, std::vector<db::Value>& pData, const db::Params& params);
  int DCount(const std::string& TableName, const std::string& Criteria);
  int DCount(const std::string& TableName, const std::string& Criteria, const db::Params& params);
  db::Value DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  db::Value DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                 const db::Params& params);
  db::Value DMin(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  db::Value DMin(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                 const db::Params& params);
  // Closed connection: the text "0".
  db::Value DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  db::Value DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                 const db::Params& params);
  // The Arabic or English name column by the direction; "" when there is no row. A name
  // column missing from the table shows an error and aborts the caller.
  std::string NameLookup(const std::string& TableName, const std::string& Criteria, BiDiMode mode,
                         const std::string& ArabicField = "Name_a", const std::string& EnglishField = "Name_e");
  std::string NameLookup(const std::string& TableName, const std::string& Criteria, const db::Params& params,
                         BiDiMode mode, const std::string& ArabicField = "Name_a",
                         const std::string& EnglishField = "Name_e");

  // The next key of a table: maximum + 1 for numeric columns (a floating value); for text
  // columns the trailing digits of the greatest key (by their numeric value) counted up
  // with carry ("19" -> "20", "A9" -> "A10", "Z" -> "Z1", none -> "1"). Drawn inside the
  // caller's unit of work (begun here when none is open) under a lock that makes a
  // second session wait until this unit ends, so insert the row before committing.
  // Closed connection, unknown table or column, unsupported type: null.
  db::Value GetNextID(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  db::Value GetNextID(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                      const db::Params& params);

  // Runs each statement of a script, split at ";" outside literals and comments; stops at
  // the first failure (earlier statements stay done). True when all ran.
  bool Exec(const std::string& SQL);
  // One statement with bound values.
  bool Exec(const std::string& SQL, const db::Params& params);

  // An open dataset over the SQL ("?" binds `params`); nullptr on failure with
  // ErrorMessage = the database's text + CR LF + the SQL. The caller owns it.
  std::unique_ptr<db::Dataset> OpenRecordSet(const std::string& SQL, bool Readonly = false);
  std::unique_ptr<db::Dataset> OpenRecordSet(const std::string& SQL, bool Readonly, const db::Params& params);

  bool TableExists(const std::string& TableName);
  bool FieldExists(const std::string& TableName, const std::string& FieldName);

  // --- Settings table ---
  // Opens "Select * From Settings" as _Settings() when it is not open; a failure is
  // written to the program log.
  void OpenSettingsTable();
  db::Dataset* _Settings() const { return dbOpt.get(); }
  // The value of the first row with this Setting_id; a missing row is inserted with the
  // default; a null or empty value reads as the default.
  db::Value ReadSetting(int Setting_id, const db::Value& PDefault);
  // Stores the value as its text, whole (UTF-8). Flags pass as "True"/"False".
  void SaveSetting(int Setting_id, const std::string& SettingName, const db::Value& Value);
  void SaveSetting(int Setting_id, const std::string& SettingName, bool Value);

  // Requeries every attached dataset that is in browse state; failures are ignored.
  void Refresh();

 private:
  void ensureConnection();
  void DoConnect();
  void DoDisconnect();
  db::Value lookup(const std::string& table, const std::string& expr, const std::string& criteria,
                   const db::Params& params);

  db::Kind kind_ = db::Kind::Sqlite;
  std::string target_;
  std::string login_;  // user/password part for PostgreSQL logins
  bool targetChanged_ = false;
  std::unique_ptr<db::Connection> conn_;
  std::unique_ptr<db::Dataset> dbOpt;
  int FTotalUsers = 0;
  // GetNextID's key columns as the catalogue described them ("table.column" in lower
  // case): every new line draws a number, and the schema does not change under a session.
  std::map<std::string, db::ColumnInfo> keyColumns_;
};
