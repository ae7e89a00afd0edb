// The settings files: data sources in "Database.ini", the server keys and the data
// source name in the main settings file, the files folder in "DatabasePath.ini".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/SchemaFixtures.h"

namespace {

using namespace schematest;
namespace fs = std::filesystem;

// Reads the raw text without going through IniFile, so a check sees what is stored on disk and not
// a decoded value. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tests share no state beyond the base fixture's folders: each one writes its settings under
// files_, then reads them back through a new object or the free functions. files_ is joined
// straight to file names, so it must end with a separator.
class SettingsFiles : public ProgramFolderTest {};

TEST_F(SettingsFiles, DataSourcesRoundTripAndServerCredentialsAreLetterCoded) {
  schema::TMMConnectionSettings server(files_);
  server.InitConn();
  server.DatabaseName = "Stock";
  server.Description = "Head office";
  server.EngineType = schema::etPostgres;
  server.ConnectionType = schema::dbctServer;
  server.ServerName = "srv1:5433";
  server.SQLUsr = "kestrum";
  // The password holds '=' and ';', which have a meaning of their own in an ini file; the read
  // further down must return both unharmed.
  server.SQlpasswrd = "Pa55=word;";
  ASSERT_TRUE(server.SaveDBSettings()) << server.LastError().english;

  schema::TMMConnectionSettings shop(files_);
  shop.InitConn();
  shop.DatabaseName = "Shop1";
  shop.EngineType = schema::etSQLite;
  shop.DataPath = "/data/";
  ASSERT_TRUE(shop.SaveDBSettings());

  const std::string text = ReadAll(files_ + "Database.ini");
  EXPECT_EQ(text.find("Pa55=word"), std::string::npos) << text;
  // The server name must not be readable either, not just the password.
  EXPECT_EQ(text.find("srv1"), std::string::npos) << text;
  IniFile ini(files_ + "Database.ini");
  // Both sources are listed with the same value, so the list does not tell a server source from a
  // file one.
  EXPECT_EQ(ini.ReadString("Data Sources", "Stock"), "0");
  EXPECT_EQ(ini.ReadString("Data Sources", "Shop1"), "0");
  // Each kind stores only its own keys: no folder for the server source, no server name or
  // password for the file source.
  EXPECT_FALSE(ini.ValueExists("Stock", "DataPath"));
  EXPECT_FALSE(ini.ValueExists("Shop1", "ServerName"));
  EXPECT_FALSE(ini.ValueExists("Shop1", "password"));

  // A new object, so the values compared below can only come from the file.
  schema::TMMConnectionSettings back(files_);
  back.InitConn();
  ASSERT_TRUE(back.ReadDBSettings("Stock"));
  EXPECT_EQ(back.DatabaseName, "Stock");
  EXPECT_EQ(back.Description, "Head office");
  EXPECT_EQ(back.EngineType, schema::etPostgres);
  EXPECT_EQ(back.ConnectionType, schema::dbctServer);
  EXPECT_EQ(back.ServerName, "srv1:5433");
  EXPECT_EQ(back.SQLUsr, "kestrum");
  EXPECT_EQ(back.SQlpasswrd, "Pa55=word;");
  EXPECT_FALSE(back.Persist_Security_Info);

  // Reading into the object that still holds Stock must replace its engine. The file name is then
  // folder, source name and extension: "/data/" + "Shop1" + ".db".
  ASSERT_TRUE(back.ReadDBSettings("Shop1"));
  EXPECT_EQ(back.EngineType, schema::etSQLite);
  EXPECT_EQ(back.DatabaseFile(), "/data/Shop1.db");

  // Turning a source into the other kind drops the keys of the old kind.
  shop.EngineType = schema::etPostgres;
  // DataPath is still "/data/" in the object, so it is the engine type that makes the save remove
  // the key.
  shop.ServerName = "srv2";
  ASSERT_TRUE(shop.SaveDBSettings());
  EXPECT_FALSE(IniFile(files_ + "Database.ini").ValueExists("Shop1", "DataPath"));
}

TEST_F(SettingsFiles, UnchangedSourcesAreNotRewritten) {
  schema::TMMConnectionSettings shop(files_);
  shop.InitConn();
  shop.DatabaseName = "Shop1";
  shop.EngineType = schema::etSQLite;
  shop.DataPath = files_;
  ASSERT_TRUE(shop.SaveDBSettings());
  // An hour back, so a rewrite shows in the file time even where the file system keeps coarse
  // times.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(files_ + "Database.ini", old);
  // A save with nothing to write still reports success.
  ASSERT_TRUE(shop.SaveDBSettings());
  EXPECT_EQ(fs::last_write_time(files_ + "Database.ini"), old);
  // One changed field is enough to cause a write, which also shows that the time comparison can
  // detect one.
  shop.Description = "changed";
  ASSERT_TRUE(shop.SaveDBSettings());
  EXPECT_NE(fs::last_write_time(files_ + "Database.ini"), old);
}

TEST_F(SettingsFiles, ServerKeysOfTheMainFileNeedNoDatabaseIni) {
  WriteIniSetting("Connection", "Host", "SRV1");
  WriteIniSetting("Connection", "Data source", "Stock");
  schema::TMMConnectionSettings s(files_);
  s.InitConn();
  // With no name passed, the source name comes from the main settings file; Host alone makes the
  // engine Postgres, and the login falls back to the default.
  ASSERT_TRUE(s.ReadDBSettings(""));
  EXPECT_EQ(s.EngineType, schema::etPostgres);
  EXPECT_EQ(s.ServerName, "SRV1");
  EXPECT_EQ(s.DatabaseName, "Stock");
  EXPECT_EQ(s.SQLUsr, schema::kDefaultServerLogin);
  EXPECT_EQ(s.SQlpasswrd, "");
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(files_ + "Database.ini"));
}

TEST_F(SettingsFiles, AnUnknownSourceIsReportedByName) {
  // The two functions called at the end take only the folder, so they learn the missing source's
  // name from this setting.
  WriteIniSetting("Connection", "DataSource", "Shop2");
  schema::TMMConnectionSettings s(files_);
  s.InitConn();
  EXPECT_FALSE(s.ReadDBSettings("Shop2"));
  EXPECT_TRUE(s.DatabaseName.empty());
  EXPECT_FALSE(s.LastError().ok);
  EXPECT_EQ(s.LastError().arabic, "قاعدة البيانات المحددة غير موجودة.\nShop2");
  bool isAccess = true;
  EXPECT_FALSE(schema::ReadDataSourceSettings(files_, isAccess));
  const auto kind = schema::DetectDBType(files_);
  EXPECT_FALSE(kind.outcome.ok);
  EXPECT_FALSE(kind.outcome.english.empty());
}

TEST_F(SettingsFiles, DetectDBTypeRecordsTheKind) {
  struct Case {
    schema::TMMDBEnginType engine;
    int kind;
    const char* isAccess;
  };
  // Both rounds save under the name "Src" in the same folder, so the second must turn the SQLite
  // source into a Postgres one and replace the recorded kind 1 with 2.
  for (const Case c : {Case{schema::etSQLite, 1, "True"}, Case{schema::etPostgres, 2, "False"}}) {
    schema::TMMConnectionSettings s(files_);
    s.InitConn();
    s.DatabaseName = "Src";
    s.EngineType = c.engine;
    // Server name and folder are set in both rounds; only the engine type differs.
    s.ServerName = "srv";
    s.DataPath = files_;
    ASSERT_TRUE(s.SaveDBSettings());
    WriteIniSetting("Connection", "DataSource", "Src");
    const auto k = schema::DetectDBType(files_);
    ASSERT_TRUE(k.outcome.ok) << k.outcome.english;
    EXPECT_EQ(k.DBKind, c.kind);
    EXPECT_EQ(k.SQLTrue, 1);
    EXPECT_EQ(ReadIniSetting("AppDBType", "DBType", std::string()), std::to_string(c.kind));
    EXPECT_EQ(ReadIniSetting("AppDBType", "IsAccess", std::string()), c.isAccess);
  }
}

TEST_F(SettingsFiles, FilesFolderFromDatabasePathIni) {
  // Checked before a path is written: the default is "files/" under the program folder.
  EXPECT_EQ(schema::ReadFilesFolder(dir_.path()), dir_.path() + "files/");
  // A relative path is taken from the program folder, its backslash turned and a closing slash
  // added: "data\shop" becomes "data/shop/" below it.
  IniFile(dir_.path() + "files/DatabasePath.ini").WriteString("path", "current", "data\\shop");
  EXPECT_EQ(schema::ReadFilesFolder(dir_.path()), dir_.path() + "data/shop/");
  // An absolute path is not joined to the program folder; it only gains the closing slash.
  IniFile(dir_.path() + "files/DatabasePath.ini").WriteString("path", "current", "/srv/kestrum");
  EXPECT_EQ(schema::ReadFilesFolder(dir_.path()), "/srv/kestrum/");
}

}  // namespace
