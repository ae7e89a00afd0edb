/*
 * Builds the state of a browser session and ties it to the session manager. InstallSessionModule
 * registers a factory that makes a module and runs Create, which resolves the files folder, then
 * loads the client's language and the format settings. SetLanguage and NewTempFileName work from
 * fields that Create fills, so Create has to run first. The hooks and the format settings are
 * process-wide, each group behind its own mutex. The database work of an event is committed or
 * rolled back through callbacks that look up the session's connection at that moment.
 */
#include "foundation/session/UniMainModule.h"

#include <sodium.h>

#include <charconv>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/session/ServerDialogs.h"
#include "foundation/session/SessionTempFolder.h"
#include "foundation/session/UniServerModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/SessionManager.h"

namespace fs = std::filesystem;

namespace {
// Guards the three hooks below. It is not recursive, so code that runs while it is held must not
// install a hook.
std::mutex hookMutex;
std::function<void(TUniMainModule&)> upgradeHook;
std::function<void(TUniMainModule&, const std::vector<std::string>&)> dataSnapConnector;
std::function<void(TUniMainModule&, std::string&, std::string&)> setupDateSource;

std::mutex formatMutex;
TFormatSettings formatSettings;

std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}
}  // namespace

// Returns a copy made under the lock, so a session starting meanwhile cannot change the strings
// while the caller reads them.
TFormatSettings FormatSettings() {
  std::lock_guard lk(formatMutex);
  return formatSettings;
}

// The session is kept as a plain pointer, not owned; null is allowed and means a module without a
// browser.
TUniMainModule::TUniMainModule(ui::Session* session) : session_(session) {}
TUniMainModule::~TUniMainModule() = default;

TUniMainModule* UniMainModule() {
  ui::Session* s = ui::Session::current();
  if (!s || !s->module()) return nullptr;
  // The session stores its module as an untyped pointer. The cast relies on the factory in
  // InstallSessionModule putting a TUniMainModule there.
  return static_cast<TUniMainModule*>(s->module().get());
}

std::string ResolveFilesFolder(const std::string& value, const std::string& startFolder) {
  const std::string start = withSlash(startFolder);
  std::string v = NormalizeIniPath(value);
  if (v.empty()) return start + "files/";
  // A drive letter or a network path stays as it is.
  if ((v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':') || v.rfind("//", 0) == 0)
    return withSlash(v);
  // One leading separator: the root of the start folder's drive (here the file system's root).
  if (v[0] == '/') return withSlash(v);
  if (v.rfind("./", 0) == 0) return withSlash(start + v.substr(2));
  if (v.rfind("../", 0) == 0) {
    // The trailing "/" makes the first parent_path() drop only that slash. With start "/srv/app/"
    // and value "../data", base is "/srv/app", one step up gives "/srv", and the result is
    // "/srv/data/".
    fs::path base = fs::path(start).parent_path();
    while (v.rfind("../", 0) == 0) {
      base = base.parent_path();
      v = v.substr(3);
    }
    return withSlash(withSlash(base.string()) + v);
  }
  return withSlash(start + v);
}

void TUniMainModule::Create(const std::string& startPath, const std::string& clientAddress) {
  const std::string start = withSlash(startPath);
  // 1-3: the files folder from "DatabasePath.ini" in the framework's files folder.
  IniFile dbPath(start + "files/DatabasePath.ini");
  ExePath = start;
  // Without a stored value the default "files" resolves to the "files/" folder under the program
  // folder.
  AppPath = ResolveFilesFolder(dbPath.ReadPath("path", "current", "files"), start);
  // 4: process-wide names beside the program.
  SetProgramDir(start);
  SetSessionLibraryPaths();
  // 5: the language remembered for this client.
  LoadLanguage(clientAddress.empty() ? "127.0.0.1" : clientAddress, "0", "0", "0");
  // 6, 7
  CartList.reset();
  InitFormatSettings();
}

void TUniMainModule::LanguageKey(const std::string& Key1, const std::string& Key2, const std::string& Key3,
                                 const std::string& Key4, std::string& Key) {
  Key = "RTL_" + Key1 + "_" + Key2 + "_" + Key3 + "_" + Key4;
  LangKey1 = Key1;
  LangKey2 = Key2;
  LangKey3 = Key3;
  LangKey4 = Key4;
}

void TUniMainModule::LoadLanguage(const std::string& Key1, const std::string& Key2, const std::string& Key3,
                                  const std::string& Key4) {
  std::string key;
  LanguageKey(Key1, Key2, Key3, Key4, key);
  RTL = IniFile(ProgramBaseName() + ".ini").ReadBool("Lang", key, false);
  // Index into LanguageNames: 1 is Arabic, 0 English. A client with no stored choice gets English.
  siLangDispatcher1.ActiveLanguage = RTL ? 1 : 0;
  if (session_) session_->setRtl(RTL);
}

// Only stores the choice: RTL keeps its value here, and the new one counts when LoadLanguage next
// reads the key.
void TUniMainModule::SetLanguage(bool rtl) {
  std::string key;
  LanguageKey(LangKey1, LangKey2, LangKey3, LangKey4, key);
  IniFile(ProgramBaseName() + ".ini").WriteBool("Lang", key, rtl);
  if (session_) session_->restart();
}

void TUniMainModule::BiText(const std::string& ArabicText, const std::string& EnglishText,
                            std::string& Result) const {
  Result = RTL ? ArabicText : EnglishText;
}

// Returns a reference to one of the arguments. When literals are passed, the strings are
// temporaries that end with the full expression, so the caller must copy the result to keep it.
const std::string& TUniMainModule::BiText(const std::string& ArabicText, const std::string& EnglishText) const {
  return RTL ? ArabicText : EnglishText;
}

void TUniMainModule::InitFormatSettings() {
  std::string sep, fmt;
  {
    std::lock_guard lk(hookMutex);
    // The source runs with hookMutex held. That lock is released before formatMutex is taken, so
    // the two are never held together.
    if (setupDateSource) setupDateSource(*this, sep, fmt);
  }
  std::lock_guard lk(formatMutex);
  formatSettings = TFormatSettings{};
  // Only the first character counts. An empty separator gives '\0', not the '/' a new
  // TFormatSettings starts with.
  formatSettings.DateSeparator = sep.empty() ? '\0' : sep[0];
  formatSettings.ShortDateFormat = fmt;
  formatSettings.ShortTimeFormat = "HH:mm";
  formatSettings.LongDateFormat = "hh:mm tt";
}

void TUniMainModule::NewTempFileName(const std::string& Ext, bool WithPath, std::string& Name) {
  // The session's own folder, which only this session clears; a module without a browser
  // session (a tool, a test) uses the shared one.
  std::string temp = session_ ? SessionTempFolder(AppPath, session_->id()) : std::string();
  // Also reached when SessionTempFolder refuses the session id and returns "".
  if (temp.empty()) temp = AppPath + "Temp/";
  std::error_code ec;
  // The folder is made even when only the bare name is asked for. The error code form does not
  // throw, so a failure here does not stop the name from being returned.
  fs::create_directories(temp, ec);
  unsigned char guid[16];
  // Sixteen plain random bytes, without the version bits of a standard GUID. A repeat is so
  // unlikely that no existing file is looked for.
  randombytes_buf(guid, sizeof guid);
  static const char hex[] = "0123456789ABCDEF";
  Name.clear();
  for (unsigned char b : guid) {
    // High half first: byte 0xA7 becomes "A7".
    Name += hex[b >> 4];
    Name += hex[b & 15];
  }
  // Without WithPath, Ext is left out as well and Name stays the bare 32 digits.
  if (WithPath) Name = temp + Name + Ext;
}

std::string TUniMainModule::NewTempFileName(const std::string& Ext, bool WithPath) {
  std::string n;
  NewTempFileName(Ext, WithPath, n);
  return n;
}

TDataSnapSettings ReadDataSnapSettings(const std::string& section) {
  // One snapshot, so both port defaults come from the same pair.
  const TDataSnapPorts now = DataSnapPorts();
  // A value that is not a whole number (edited by hand) counts as its default.
  auto readInt = [&](const char* key, int def) {
    const std::string text = ReadIniSetting(section, key, std::string());
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed: "8077" gives 8077, while "80a", " 80" and a number too
    // large for int give the default. Negative numbers pass; BuildDataSnapParams treats a port of
    // 0 or less as absent.
    return text.empty() || ec != std::errc() || p != end ? def : value;
  };
  TDataSnapSettings s;
  s.TCP = readInt("TCP", now.TCP);
  s.HTTP = readInt("HTTP", now.HTTP);
  s.Type = readInt("Type", 0);
  s.Host = ReadIniSetting(section, "Host", std::string());
  s.Path = ReadIniSetting(section, "Path", std::string());
  return s;
}

void TUniMainModule::BuildDataSnapParams(std::vector<std::string>& Params, int LinkType, const std::string& Path,
                                         const std::string& Host) {
  BuildDataSnapParams(Params, LinkType, Path, Host, DataSnapPorts());
}

void TUniMainModule::BuildDataSnapParams(std::vector<std::string>& Params, int LinkType, const std::string& Path,
                                         const std::string& Host, TDataSnapPorts Ports) {
  Params.clear();
  const std::string tcp = std::to_string(Ports.TCP), http = std::to_string(Ports.HTTP);
  switch (LinkType) {
    case 0:
      Params.push_back("HostName=LocalHost");
      if (Ports.TCP > 0) {
        Params.push_back("CommunicationProtocol=tcp/ip");
        Params.push_back("Port=" + tcp);
      }
      break;
    case 1:
      // With ports 8077 and 2070 this kind yields tcp/ip on 8077; with TCP at 0 it yields http on
      // 2070. With neither port, only the host line remains.
      if (Ports.TCP > 0) {
        Params.push_back("CommunicationProtocol=tcp/ip");
        Params.push_back("Port=" + tcp);
      } else if (Ports.HTTP > 0) {
        Params.push_back("CommunicationProtocol=http");
        Params.push_back("Port=" + http);
      }
      Params.push_back("HostName=" + Host);
      break;
    case 2:
      // The reverse preference of kind 1: the same two ports yield http on 2070.
      if (Ports.HTTP > 0) {
        Params.push_back("CommunicationProtocol=http");
        Params.push_back("Port=" + http);
      } else if (Ports.TCP > 0) {
        Params.push_back("CommunicationProtocol=tcp/ip");
        Params.push_back("Port=" + tcp);
      }
      Params.push_back("HostName=" + Host);
      Params.push_back("URLPath=" + Path);
      break;
    default:
      break;
  }
}

std::string TUniMainModule::ConnectFailureText(const std::string& Reason) const {
  return BiText("لم يمكن الإتصال بخادم  نتيجة للخطأ التالي:", "Can't connect to  server due to the following error:") +
         "\r\n" + Reason;
}

bool TUniMainModule::ConnectDataSnap(bool UseMainStock) {
  const TDataSnapSettings settings = ReadDataSnapSettings(UseMainStock ? "MainstockConnection" : "Connection");
  // Changes the ports for every session, and they stay changed even if the link then fails to
  // open.
  SetDataSnapPorts({settings.TCP, settings.HTTP});
  DataSnapType = settings.Type;
  DataSnapHost = settings.Host;
  DataSnapPath = settings.Path;
  // The ordinary section is only read into the settings; no link is opened, so there is nothing to
  // fail.
  if (!UseMainStock) return true;
  try {
    std::function<void(TUniMainModule&, const std::vector<std::string>&)> connect;
    {
      std::lock_guard lk(hookMutex);
      // Copied so that the connector runs without the lock: a slow connect does not hold up other
      // sessions that need a hook.
      connect = dataSnapConnector;
    }
    BuildDataSnapParams(ConMainParams, settings.Type, settings.Path, settings.Host);
    // Thrown inside the try, so a missing connector ends like a failed link: proxies dropped,
    // error box, false.
    if (!connect) throw std::runtime_error(BiText("لا يوجد عميل للربط", "No remote-method client is installed"));
    connect(*this, ConMainParams);
    return true;
  } catch (const ui::Abort&) {
    // An abort goes on to the caller without an error box.
    throw;
  } catch (const std::exception& e) {
    // The link did not open: nothing may go on calling through an earlier one.
    ConMain.reset();
    UserSecurityClient.reset();
    MethodAdminClient.reset();
    StockClient.reset();
    CashLedgerClient.reset();
    ui::ShowMessage(ui::MsgKind::Error, ConnectFailureText(e.what()));
    return false;
  }
}

void TUniMainModule::UpgradeDatabase() {
  std::function<void(TUniMainModule&)> hook;
  {
    std::lock_guard lk(hookMutex);
    hook = upgradeHook;
  }
  // Bringing a database's tables up to date may rightly take a while on a large one.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  // Runs on a copy, outside the lock, and within the longer answer limit, which ends with this
  // scope even if the hook throws. Without a hook nothing happens.
  if (hook) hook(*this);
}

void TUniMainModule::SetUpgradeDatabaseHook(std::function<void(TUniMainModule&)> hook) {
  std::lock_guard lk(hookMutex);
  upgradeHook = std::move(hook);
}

void TUniMainModule::SetDataSnapConnector(
    std::function<void(TUniMainModule&, const std::vector<std::string>&)> connector) {
  std::lock_guard lk(hookMutex);
  // An empty function removes the connector; main-stock connects then fail with a message.
  dataSnapConnector = std::move(connector);
}

void TUniMainModule::SetSetupDateSource(std::function<void(TUniMainModule&, std::string&, std::string&)> source) {
  std::lock_guard lk(hookMutex);
  setupDateSource = std::move(source);
}

// ---------------------------------------------------------------------------------------

void InstallSessionModule(ui::SessionManager& sessions, const std::string& startPath) {
  const std::string start = withSlash(startPath);
  // The factory outlives this call, so it captures its own copy of the start folder.
  sessions.setModuleFactory([start](ui::Session& s) -> std::shared_ptr<void> {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->Create(start, s.client().ip);
    return m;
  });
  // One event, one unit of work on the session's connection: a unit is begun by the first
  // write, committed when the handler returns, rolled back when it aborts or throws.
  auto connOf = [](ui::Session& s) -> db::Connection* {
    auto* m = static_cast<TUniMainModule*>(s.module().get());
    // Null before a module or its connection exists; each callback below then has nothing to do.
    return m && m->Conn ? m->Conn->Db() : nullptr;
  };
  ui::UnitOfWork uow;
  uow.commit = [connOf](ui::Session& s) {
    // An event that wrote nothing has no open unit and skips the commit. A failed commit is
    // thrown, so it cannot pass for a saved one.
    db::Connection* c = connOf(s);
    // The database's own text (a full disk, a lost server) is for the log: the user reads in
    // the session's language that nothing was saved.
    if (c && c->inUnitOfWork() && !c->commit()) throw db::DatasetError::Database(c->lastError(), "COMMIT");
  };
  uow.rollback = [connOf](ui::Session& s) {
    db::Connection* c = connOf(s);
    if (c && c->inUnitOfWork()) c->rollback();
  };
  uow.conflicted = [connOf](ui::Session& s) {
    db::Connection* c = connOf(s);
    return c && c->takeConflict();
  };
  uow.silence = [connOf](ui::Session& s) {
    db::Connection* c = connOf(s);
    return c ? c->takeSilence() : db::Silence::None;
  };
  sessions.setUnitOfWork(std::move(uow));
  // The library's texts follow the session; its dialogs are the server-side ones.
  SetLanguageProvider([] {
    TUniMainModule* m = UniMainModule();
    // On a thread that serves no session the library's texts are English.
    return m && m->RTL;
  });
  LibraryDialogHooks hooks;
  hooks.showError = [](const std::string& msg) { ShowErrorBox(msg); };
  hooks.confirm = [](const std::string& msg, bool defaultYes) { return ConfirmBoxPlain(msg, defaultYes); };
  // Throws the same type that ConnectDataSnap passes on, so an abort raised in library code is not
  // turned into a connection error there.
  hooks.abort = [](const std::string&) { throw ui::Abort{}; };
  SetLibraryDialogHooks(std::move(hooks));
}
