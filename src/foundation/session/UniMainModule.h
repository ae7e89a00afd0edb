#pragma once
// The session module: one per browser session, reached through UniMainModule() from the
// thread that serves the session's event. It holds the session's connection, user, store,
// engines, settings record and cart (filled by the login and the main form), the language
// of the session and its folders.
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Session;
}
class Tx11AdoConnection;
class TCashLedger;
class TTStock;
class TQVNAdoConnection;
class TUserSecurity;
class TzSecUserInfo;
class TAppSetupDataRec;
class TCartList;

// The translator's language dispatcher of a session: two languages, English first.
struct TLangDispatcher {
  const char* LanguageNames[2] = {"English", "Arabic"};
  int ActiveLanguage = 0;
  const char* ActiveLanguageName() const { return LanguageNames[ActiveLanguage]; }
};

class TUniMainModule {
 public:
  explicit TUniMainModule(ui::Session* session = nullptr);
  ~TUniMainModule();
  TUniMainModule(const TUniMainModule&) = delete;
  TUniMainModule& operator=(const TUniMainModule&) = delete;

  // The create handler: folders, process-wide paths, language of the client, cart, formats.
  // startPath is the program folder (trailing "/"); clientAddress "" stands for 127.0.0.1.
  void Create(const std::string& startPath, const std::string& clientAddress);

  // ---- components and fields ----
  std::shared_ptr<Tx11AdoConnection> Conn;         // the session's database (opened by the login/main form)
  std::shared_ptr<Tx11AdoConnection> ConnAccount;  // the accounting database; nothing opens it
  TLangDispatcher siLangDispatcher1;
  bool RTL = false;
  std::string LangKey1, LangKey2, LangKey3, LangKey4;
  int CurStore_id = 0;
  // The user of this browser typed the server's setup key (to configure a server without
  // a database from another computer): the first password may then be chosen here too.
  bool SetupKeyAccepted = false;
  std::shared_ptr<TUserSecurity> UserSecurity;
  std::shared_ptr<TzSecUserInfo> UserInfo;
  std::shared_ptr<TCartList> CartList;
  std::string AppPath;  // files folder, trailing "/"
  std::string ExePath;  // program folder, trailing "/"
  std::shared_ptr<TCashLedger> CashAdm;
  std::shared_ptr<TTStock> StockAdm;
  std::shared_ptr<TAppSetupDataRec> SetupData;
  std::shared_ptr<TQVNAdoConnection> DBConnection;
  // The remote-method link (made by ConnectDataSnap through the installed connector).
  std::shared_ptr<void> ConMain;
  std::string DataSnapHost, DataSnapPath;
  int DataSnapType = 0;

  // ---- methods ----
  // Name := 32 upper-case hex digits of a new GUID; with WithPath, the session's temporary
  // folder (AppPath + "Temp/<session id>/", SessionTempFolder.h) + Name + Ext, the folder
  // created when missing. A module without a browser session uses AppPath + "Temp/".
  void NewTempFileName(const std::string& Ext, bool WithPath, std::string& Name);
  std::string NewTempFileName(const std::string& Ext, bool WithPath);
  bool ConnectDataSnap(bool UseMainStock);
  void UpgradeDatabase();
  // Stores the language choice of this client and restarts the session.
  void SetLanguage(bool RTL);
  void BiText(const std::string& ArabicText, const std::string& EnglishText, std::string& Result) const;
  const std::string& BiText(const std::string& ArabicText, const std::string& EnglishText) const;
  void LoadLanguage(const std::string& Key1, const std::string& Key2, const std::string& Key3,
                    const std::string& Key4);
  void LanguageKey(const std::string& Key1, const std::string& Key2, const std::string& Key3,
                   const std::string& Key4, std::string& Key);
  void InitFormatSettings();

  ui::Session* session() const { return session_; }

  // ---- hooks installed by later parts of the program ----
  // Runs the schema upgrade on Conn.
  static void SetUpgradeDatabaseHook(std::function<void(TUniMainModule&)> hook);
  // Connects the remote-method link: (module, type, host, path) -> connected; throws with
  // the reason on failure.
  static void SetDataSnapConnector(
      std::function<bool(TUniMainModule&, int type, const std::string& host, const std::string& path)> connector);
  // The date separator and short date format of the settings record (empty before login).
  static void SetSetupDateSource(std::function<void(TUniMainModule&, std::string& sep, std::string& fmt)> source);

 private:
  ui::Session* session_;
};

// The session module of the session served by this thread (null when none).
TUniMainModule* UniMainModule();

// The files folder value of "DatabasePath.ini" resolved against the start folder
// (trailing "/").
std::string ResolveFilesFolder(const std::string& value, const std::string& startFolder);

// Process-wide run-time format settings, replaced at every session start.
struct TFormatSettings {
  char DateSeparator = '/';
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
};
TFormatSettings FormatSettings();

// Sets the session hooks on the process's session manager: module creation for each new
// session, the unit of work on the session's connection, and the library's language and
// dialog hooks. startPath is the program folder.
namespace ui {
class SessionManager;
}
void InstallSessionModule(ui::SessionManager& sessions, const std::string& startPath);
