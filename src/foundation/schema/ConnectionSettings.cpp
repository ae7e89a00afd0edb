/*
 * Finds the database the program is set up to use and loads or saves its connection details. A
 * server named in the main settings file comes first; otherwise the details come from the source's
 * own section in Database.ini, which is also where saving puts them. DetectDBType works through
 * ReadDataSourceSettings, which loads the configured source, and then writes the engine it found
 * back to the main settings. The settings class reports failure by answering false and keeping a
 * message in two languages in lastError_.
 */
#include "foundation/schema/ConnectionSettings.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/library/IniFile.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/LibraryPaths.h"

namespace schema {
namespace {

namespace fs = std::filesystem;

// An empty folder stays empty; adding the slash would turn it into the root folder.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Booleans of the settings files: "True" (any case) or a non-zero number.
bool IsTrueText(const std::string& v) {
  if (v.size() == 4 && (v[0] == 't' || v[0] == 'T') && (v[1] == 'r' || v[1] == 'R') && (v[2] == 'u' || v[2] == 'U') &&
      (v[3] == 'e' || v[3] == 'E'))
    return true;
  // stoll throws on text that does not start with a number, which reads as false, as does an empty
  // text. It stops at the first other character, so "1x" counts as true.
  try {
    return std::stoll(v) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

Outcome NotFound(const std::string& name) {
  return Outcome::Failure("قاعدة البيانات المحددة غير موجودة.", "The selected database does not exist.")
      .Append(name);
}

// Writes one key of the main settings file unless it already holds that value.
bool WriteIniIfChanged(const std::string& section, const std::string& key, const std::string& value) {
  try {
    // The marker "\x01" stands for a missing key, so a key that is absent is written even when the
    // new value is empty.
    if (ReadIniSetting(section, key, std::string("\x01")) == value) return true;
    WriteIniSetting(section, key, value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TMMConnectionSettings::TMMConnectionSettings(std::string appPath) : appPath_(WithSlash(std::move(appPath))) {}

// Clears all that a read may fill. ReadDBSettings sets only the fields of the branch it takes, so
// an object used again needs this first or it keeps values of the previous source.
void TMMConnectionSettings::InitConn() {
  EngineType = etNone;
  ConnectionType = dbctNone;
  Persist_Security_Info = false;
  DatabaseName.clear();
  Description.clear();
  DataPath.clear();
  ServerName.clear();
  SQLUsr.clear();
  SQlpasswrd.clear();
  lastError_ = Outcome::Success();
}

std::string TMMConnectionSettings::DatabaseIniFile() const { return appPath_ + "Database.ini"; }

std::string TMMConnectionSettings::DatabaseFile() const { return WithSlash(DataPath) + DatabaseName + ".db"; }

bool TMMConnectionSettings::ReadDBSettings(const std::string& DbName) {
  lastError_ = Outcome::Success();
  try {
    // A missing key, an empty one and "***" all mean that no server is described here, and the
    // read goes on to Database.ini.
    const std::string host = ReadIniSetting("Connection", "Host", std::string("***"));
    if (!host.empty() && host != "***") {
      // A database server described in the main settings file itself.
      EngineType = etPostgres;
      ConnectionType = dbctServer;
      Persist_Security_Info = false;
      ServerName = host;
      DatabaseName = ReadIniSetting("Connection", "Data source", std::string());
      // The marker tells a missing key from an empty one: only a missing user name gets the
      // default login, and only a missing password skips decoding.
      const std::string usr = ReadIniSetting("Connection", "User name", std::string("\x01"));
      const std::string pwd = ReadIniSetting("Connection", "Password", std::string("\x01"));
      SQLUsr = usr == "\x01" ? kDefaultServerLogin : LetterHexToStr(usr);
      SQlpasswrd = pwd == "\x01" ? std::string() : LetterHexToStr(pwd);
      // In this branch the name comes from the settings file, and DbName serves only for the
      // message. Clearing the name on failure matters, as ReadDataSourceSettings judges by it.
      if (IsBlank(DatabaseName)) {
        lastError_ = NotFound(DbName);
        DatabaseName.clear();
        return false;
      }
      return true;
    }

    IniFile ini(DatabaseIniFile());
    if (IsBlank(DbName) || !ini.SectionExists(DbName)) {
      lastError_ = NotFound(DbName);
      DatabaseName.clear();
      return false;
    }
    DatabaseName = DbName;
    Description = ini.ReadString(DbName, "Description");
    // A section without the key counts as SQLite (1); a number other than 1 or 2 gives etNone and
    // fails below. SaveDBSettings writes the enumerator's own number, so the two must agree.
    const long long engine = ini.ReadInteger(DbName, "Engine", 1);
    EngineType = engine == 2 ? etPostgres : engine == 1 ? etSQLite : etNone;
    if (EngineType == etPostgres) {
      const long long ct = ini.ReadInteger(DbName, "ConnectionType", 1);
      ConnectionType = ct == 2 ? dbctServer : ct == 1 ? dbctClient : dbctNone;
      Persist_Security_Info = IsTrueText(ini.ReadString(DbName, "Persist_Security_Info", "0"));
      ServerName = LetterHexToStr(ini.ReadString(DbName, "ServerName"));
      SQLUsr = LetterHexToStr(ini.ReadString(DbName, "SQLUsr"));
      SQlpasswrd = LetterHexToStr(ini.ReadString(DbName, "password"));
    } else {
      DataPath = ini.ReadPath(DbName, "DataPath");
    }
    // DatabaseName stays set here, unlike in the not-found cases, so a caller can tell a source of
    // unknown engine from a missing one.
    if (EngineType == etNone) {
      lastError_ = Outcome::Failure("نوع قاعدة البيانات غير معروف.", "Unknown database engine.").Append(DbName);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    lastError_ = Outcome::Failure("تعذرت قراءة إعدادات قاعدة البيانات.", "The database settings could not be read.")
                     .Append(e.what());
    return false;
  }
}

bool TMMConnectionSettings::SaveDBSettings() {
  lastError_ = Outcome::Success();
  if (IsBlank(DatabaseName) || EngineType == etNone) {
    lastError_ = NotFound(DatabaseName);
    return false;
  }
  std::vector<std::pair<std::string, std::string>> values = {
      {"Description", Description}, {"Engine", std::to_string(static_cast<int>(EngineType))}};
  if (EngineType == etPostgres) {
    const auto server = StrToLetterHex(ServerName);
    const auto usr = StrToLetterHex(SQLUsr);
    const auto pwd = StrToLetterHex(SQlpasswrd);
    // Encoding can fail for some characters. All three values are checked before the file is
    // opened, so a refused login leaves the stored settings as they were.
    if (!server || !usr || !pwd) {
      lastError_ = Outcome::Failure("لا يمكن حفظ بيانات الدخول إلى الخادم بهذه الحروف.",
                                    "The server login contains characters that cannot be stored.");
      return false;
    }
    values.push_back({"ConnectionType", std::to_string(static_cast<int>(ConnectionType))});
    values.push_back({"Persist_Security_Info", Persist_Security_Info ? "1" : "0"});
    values.push_back({"ServerName", *server});
    values.push_back({"SQLUsr", *usr});
    values.push_back({"password", *pwd});
  } else {
    values.push_back({"DataPath", WithSlash(DataPath)});
  }
  try {
    IniFile ini(DatabaseIniFile());
    // The source is listed even when its own section turns out to be unchanged.
    if (ini.ReadString("Data Sources", DatabaseName, "\x01") != "0") ini.WriteString("Data Sources", DatabaseName, "0");
    // Keys of the other engine are removed, so a source never carries stale credentials.
    const char* stale[] = {"ConnectionType", "Persist_Security_Info", "ServerName", "SQLUsr", "password", "DataPath"};
    // The section is rewritten only if a value differs or a key of the other engine is left.
    // Turning a PostgreSQL source into SQLite, for example, finds ServerName outside the wanted
    // values, so the whole section is erased and written anew.
    bool same = true;
    for (const auto& [k, v] : values)
      if (!ini.ValueExists(DatabaseName, k) || ini.ReadString(DatabaseName, k) != v) same = false;
    for (const char* k : stale) {
      bool wanted = false;
      for (const auto& kv : values) wanted = wanted || kv.first == k;
      if (!wanted && ini.ValueExists(DatabaseName, k)) same = false;
    }
    if (same) return true;
    ini.EraseSection(DatabaseName);
    ini.WriteValues(DatabaseName, values);
    return true;
  } catch (const std::exception& e) {
    lastError_ = Outcome::Failure("تعذر حفظ إعدادات قاعدة البيانات.", "The database settings could not be saved.")
                     .Append(e.what());
    return false;
  }
}

std::string ReadFilesFolder(const std::string& programDir) {
  const std::string dir = WithSlash(programDir.empty() ? std::string("./") : programDir);
  std::string current;
  try {
    current = IniFile(dir + "files/DatabasePath.ini").ReadPath("path", "current", "files");
  } catch (const std::exception&) {
    current = "files";
  }
  // A blank setting falls back to "files", like a file that cannot be read. With the program in
  // /srv/app, the value "data" gives /srv/app/data/, while an absolute path is used as it is.
  if (IsBlank(current)) current = "files";
  const fs::path p(current);
  return WithSlash(p.is_absolute() ? p.string() : dir + current);
}

// IsAccess is changed only when the engine is known, and is then true for SQLite. The caller must
// give it a value beforehand, which serves as the fallback.
bool ReadDataSourceSettings(const std::string& appPath, bool& IsAccess) {
  std::string name;
  try {
    name = ReadIniSetting("Connection", "DataSource", std::string());
  } catch (const std::exception&) {
    return false;
  }
  if (IsBlank(name)) return false;
  TMMConnectionSettings s(appPath);
  s.InitConn();
  s.ReadDBSettings(name);
  // The name decides, not the result of the read: a source with an unknown engine still answers
  // true and leaves IsAccess alone.
  if (IsBlank(s.DatabaseName)) return false;
  if (s.EngineType == etSQLite || s.EngineType == etPostgres) IsAccess = s.EngineType == etSQLite;
  return true;
}

DetectedDBType DetectDBType(const std::string& appPath) {
  DetectedDBType r;
  try {
    // The flag stored by an earlier run is the starting value; it stands when the source's engine
    // is unknown.
    r.IsAccessDB = IsTrueText(IniFile(MainIniName()).ReadString("AppDBType", "IsAccess", "False"));
  } catch (const std::exception&) {
  }
  if (!ReadDataSourceSettings(appPath, r.IsAccessDB)) {
    r.outcome = Outcome::Failure("لا توجد قاعدة بيانات معرفة لهذا البرنامج.",
                                 "No database is configured for this program.");
    return r;
  }
  r.DBKind = r.IsAccessDB ? 1 : 2;
  // Keeps the answer for the next start. A failed write is ignored, as the result in r does not
  // depend on it.
  WriteIniIfChanged("AppDBType", "DBType", std::to_string(r.DBKind));
  WriteIniIfChanged("AppDBType", "IsAccess", r.IsAccessDB ? "True" : "False");
  return r;
}

}  // namespace schema
