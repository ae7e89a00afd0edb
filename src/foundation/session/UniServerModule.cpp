#include "foundation/session/UniServerModule.h"

#include <algorithm>

#include "foundation/library/IniFile.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<TUniServerModule*> serverModule{nullptr};
std::mutex portsMutex;
TDataSnapPorts ports{8077, 2070};
}  // namespace

TDataSnapPort DataSnapTCPPort(&TDataSnapPorts::TCP);
TDataSnapPort DataSnapHTTPPort(&TDataSnapPorts::HTTP);

TDataSnapPorts DataSnapPorts() {
  std::lock_guard lk(portsMutex);
  return ports;
}

void SetDataSnapPorts(TDataSnapPorts value) {
  std::lock_guard lk(portsMutex);
  ports = value;
}

int TDataSnapPort::load() const {
  std::lock_guard lk(portsMutex);
  return ports.*which_;
}

void TDataSnapPort::store(int value) {
  std::lock_guard lk(portsMutex);
  ports.*which_ = value;
}

TUniServerModule* UniServerModule() { return serverModule.load(); }
void SetUniServerModule(TUniServerModule* module) { serverModule.store(module); }

TUniServerModule::TUniServerModule(std::string startPath) : StartPath(std::move(startPath)) {
  if (!StartPath.empty() && StartPath.back() != '/') StartPath += '/';
  Title = "Dravik  System 6";
  DataSnapHTTPPort = 8078;
  // A value that is not a port falls back to the default rather than stopping the server.
  long long port = 8078;
  try {
    port = std::stoll(ReadIniSetting("Port", "HTTP", 8078));
  } catch (...) {
  }
  if (port <= 0 || port > 65535) port = 8078;
  Port = static_cast<int>(port);
  DataSnapHTTPPort = Port;
  WriteIniSetting("Port", "HTTP", static_cast<long long>(Port));
  // HTTPS stays off unless the settings file switches it on.
  const std::string ssl = ReadIniSetting("SSL", "Enabled", "0");
  SslEnabled = !ssl.empty() && ssl != "0" && ssl != "False" && ssl != "false";
  // Caps on browser sessions and open connections, in the main settings file beside the
  // program (whatever the program file is called); a value that is not a whole number of
  // zero or more keeps the default, 0 leaves a cap off.
  const IniFile settings(StartPath + "Kestrum.ini");
  auto cap = [&settings](const char* key, long long fallback) {
    const long long v = settings.ReadInteger("Limits", key, fallback);
    return v < 0 ? fallback : v;
  };
  MaxSessions = cap("Sessions", MaxSessions);
  MaxSessionsPerAddress = cap("SessionsPerAddress", MaxSessionsPerAddress);
  MaxSockets = cap("Sockets", MaxSockets);
  MaxSocketsPerAddress = cap("SocketsPerAddress", MaxSocketsPerAddress);
  SilentSocketSeconds = std::max<long long>(1, cap("SilentSocketSeconds", SilentSocketSeconds));
  LoginFailuresPerAddress = cap("LoginFailuresPerAddress", LoginFailuresPerAddress);
  RegistrationsPerAddress = cap("RegistrationsPerAddress", RegistrationsPerAddress);
}
