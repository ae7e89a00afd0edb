#pragma once
// The session module: one per browser session, reached through UniMainModule() from the
// thread that serves the session's event. It holds the session's connection, user, store,
// engines, settings record and cart (filled by the login and the main form), the language
// of the session and its folders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/session/UniServerModule.h"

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
// The main-stock link (mainlink/): its connection and the four client proxies.
class TLinkConnection;
class TUserSecurityClient;
class TMethodAdminClient;
class TTStockClient;
class TCashLedgerClient;

// The stored settings of a remote-method link (a section of the main settings file).
struct TDataSnapSettings {
  int TCP = 0;
  int HTTP = 0;
  int Type = 0;  // 0 local machine, 1 network, 2 internet
  std::string Host;
  std::string Path;
};
// Reads keys TCP, HTTP, Type, Host and Path of the section. A missing key, or a TCP, HTTP
// or Type that is not a whole number, counts as its default: the current process-wide
// ports, 0, empty, empty.
TDataSnapSettings ReadDataSnapSettings(const std::string& section);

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
  // The remote-method link to the main stock and its client proxies: made together by a
  // successful ConnectDataSnap (through the installed connector), replaced by the next one
  // and dropped by a failed one, so no call ever goes through a link that did not open.
  std::shared_ptr<TLinkConnection> ConMain;
  std::vector<std::string> ConMainParams;  // the parameter lines of the last connect
  std::shared_ptr<TUserSecurityClient> UserSecurityClient;
  std::shared_ptr<TMethodAdminClient> MethodAdminClient;
  std::shared_ptr<TTStockClient> StockClient;
  std::shared_ptr<TCashLedgerClient> CashLedgerClient;
  std::string LastLinkError;  // the last failure of a link command
  std::string LastLinkFile;   // the package file the last link command handed to the browser
  std::string DataSnapHost, DataSnapPath;
  int DataSnapType = 0;

  // ---- methods ----
  // Name := 32 upper-case hex digits of a new GUID; with WithPath, the session's temporary
  // folder (AppPath + "Temp/<session id>/", SessionTempFolder.h) + Name + Ext, the folder
  // created when missing. A module without a browser session uses AppPath + "Temp/".
  void NewTempFileName(const std::string& Ext, bool WithPath, std::string& Name);
  std::string NewTempFileName(const std::string& Ext, bool WithPath);
  // Reads the link settings (section "MainstockConnection" with UseMainStock, else
  // "Connection") into the process-wide ports; with UseMainStock also builds ConMain's
  // parameters and opens the link. False, after an error box with the reason, when it did
  // not open.
  bool ConnectDataSnap(bool UseMainStock);
  // Params := the parameter lines of a link of that kind with the process-wide ports (or
  // the ports given): kind 0 "HostName=LocalHost" and, with a TCP port, tcp/ip on it;
  // kind 1 tcp/ip (else http) and the host; kind 2 http (else tcp/ip), the host and the
  // path; any other kind nothing.
  static void BuildDataSnapParams(std::vector<std::string>& Params, int LinkType, const std::string& Path,
                                  const std::string& Host);
  static void BuildDataSnapParams(std::vector<std::string>& Params, int LinkType, const std::string& Path,
                                  const std::string& Host, TDataSnapPorts Ports);
  // "Can't connect to  server due to the following error:", a line break and the reason,
  // in the session's language.
  std::string ConnectFailureText(const std::string& Reason) const;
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
  // Opens the remote-method link on the parameter lines and makes the module's connection
  // and proxies; throws with the reason (in the session's language) when it does not open.
  static void SetDataSnapConnector(std::function<void(TUniMainModule&, const std::vector<std::string>& params)> connector);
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
