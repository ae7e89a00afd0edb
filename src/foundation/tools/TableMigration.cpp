// Copying the rows of a saved table file into a table of the database.
//
// Pictures: when the table already exists, a bytes field of the file whose table has a
// text column of the same name followed by "_1" is not copied into the table. Its bytes
// are saved as a file with a new 32-digit name in the pictures folder (setting 2), that
// name goes into the "_1" column, and the row gets the next AutoNo of the table.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/tools/TableOperation.h"
#include "foundation/tools/TableXml.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPicturesFolderSetting = 2;

int todayInt() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

using db::SameName;

// Index of a column of the table by name, case-insensitively; -1 when absent.
int findColumn(const std::vector<db::ColumnInfo>& cols, const std::string& name) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (SameName(cols[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool writeFile(const std::string& path, const db::Blob& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool TTable_Operation::MigrateDataFromXML(const std::string& TableName, std::istream& XMLStream,
                                          Tx11AdoConnection& DBConn, int UserId, bool TableExist) {
  db::Connection* conn = DBConn.Db();
  if (!conn || !conn->isOpen()) {
    ErrorMsg = "The database is not connected.";
    return false;
  }
  if (!IsPlainIdentifier(TableName)) {
    ErrorMsg = "The table name \"" + TableName + "\" is not a plain name.";
    return false;
  }
  const std::string copy = GenFilename(".Temp", true);
  if (!CopyStreamToFile(XMLStream, copy, &ErrorMsg)) return false;
  struct RemoveCopy {
    const std::string& path;
    ~RemoveCopy() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } removeCopy{copy};
  TXmlTable source;
  if (!LoadXmlTable(copy, source, ErrorMsg)) return false;
  const std::vector<db::ColumnInfo> target = conn->columns(TableName);
  if (target.empty()) {
    ErrorMsg = "The table " + TableName + " does not exist.";
    return false;
  }

  // Where each field of the file goes: a column of the table, a picture file, or nowhere.
  struct Route {
    int column = -1;   // the table's column receiving the value
    bool picture = false;
  };
  std::vector<Route> routes(source.fields.size());
  bool anyPicture = false;
  for (size_t f = 0; f < source.fields.size(); ++f) {
    const TXmlTable::Column& field = source.fields[f];
    if (TableExist && field.type == db::FieldType::Blob && !SameName(field.name, "AutoNo")) {
      const int nameCol = findColumn(target, field.name + "_1");
      if (nameCol >= 0 && db::typeFamily(target[static_cast<size_t>(nameCol)].declaredType) == db::TypeFamily::Text) {
        routes[f] = {nameCol, true};
        anyPicture = true;
        continue;
      }
    }
    routes[f].column = findColumn(target, field.name);
  }
  const int autoNoCol = findColumn(target, "AutoNo");
  const int userCol = findColumn(target, "User_ID");
  const int dateCol = findColumn(target, "Card_Date");
  const int printCol = findColumn(target, "Print_count");

  // All rows or none: inside the caller's unit of work as a savepoint, else in a unit of
  // its own.
  const bool ownUnit = !conn->inUnitOfWork();
  if (!(ownUnit ? conn->beginUnit() : conn->BeginTrans())) {
    ErrorMsg = conn->lastError();
    return false;
  }
  std::vector<std::string> written;  // picture files to take back when the copy fails
  auto fail = [&](const std::string& why) {
    ErrorMsg = why;
    if (ownUnit)
      conn->rollback();
    else
      conn->RollbackTrans();
    std::error_code ec;
    for (const std::string& f : written) fs::remove(f, ec);
    return false;
  };

  int64_t firstId = 0;
  if (autoNoCol >= 0) firstId = DBConn.GetNextID(TableName, target[static_cast<size_t>(autoNoCol)].name, "").AsInteger();
  std::string pictures;
  if (anyPicture) {
    pictures = DBConn.ReadSetting(kPicturesFolderSetting, db::Value("")).AsString();
    // Without a folder the pictures would land wherever the process happens to run.
    if (pictures.empty()) return fail("No pictures folder is set (setting 2); the pictures cannot be saved.");
    if (pictures.back() != '/') pictures += '/';
    std::error_code ec;
    fs::create_directories(pictures, ec);
    if (ec) return fail("The pictures folder " + pictures + " cannot be made: " + ec.message());
  }

  const int today = todayInt();
  for (size_t r = 0; r < source.rows.size(); ++r) {
    std::map<int, db::Value> values;  // by the table's column index
    for (size_t f = 0; f < source.fields.size(); ++f) {
      const Route& route = routes[f];
      if (route.column < 0) continue;
      const db::Value& v = source.rows[r][f];
      if (!route.picture) {
        values[route.column] = v;
        continue;
      }
      if (autoNoCol >= 0) values[autoNoCol] = db::Value(static_cast<long long>(firstId + static_cast<int64_t>(r)));
      if (v.isNull() || v.AsBlob().empty()) continue;
      const std::string name = GenFilename("", false);
      if (!writeFile(pictures + name, v.AsBlob()))
        return fail("Row " + std::to_string(r + 1) + ": the picture file " + pictures + name + " could not be written.");
      written.push_back(pictures + name);
      values[route.column] = db::Value(name);
    }
    if (userCol >= 0) values[userCol] = db::Value(UserId);
    if (dateCol >= 0) values[dateCol] = db::Value(today);
    if (printCol >= 0) values[printCol] = db::Value(0);
    if (values.empty()) continue;

    std::string cols, marks;
    db::Params params;
    for (auto& [col, v] : values) {
      cols += (cols.empty() ? "" : ", ") + conn->dialect().identifier(target[static_cast<size_t>(col)].name);
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(std::move(v));
    }
    const db::ExecResult res = conn->exec("INSERT INTO " + TableName + " (" + cols + ") VALUES (" + marks + ")", params);
    if (!res) return fail("Row " + std::to_string(r + 1) + ": " + res.error);
  }
  const bool done = ownUnit ? conn->commit() : conn->CommitTrans();
  if (!done) return fail(conn->lastError());
  return true;
}
