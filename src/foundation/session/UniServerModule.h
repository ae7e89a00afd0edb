#pragma once
// The server module: one per process. Its title, the HTTP port and the folders the web
// server serves from.
#include <atomic>
#include <string>

// The remote-method link's ports, process-wide (set at start and by ConnectDataSnap).
extern std::atomic<int> DataSnapTCPPort;
extern std::atomic<int> DataSnapHTTPPort;

class TUniServerModule {
 public:
  // The create handler: title, port (read from the main settings file, default 8078, and
  // written back), folders. startPath is the program folder with a trailing "/".
  explicit TUniServerModule(std::string startPath);

  std::string Title;
  int Port = 8078;
  std::string StartPath;                 // program folder, trailing "/"
  std::string FilesFolder = "files/";
  std::string TempFolder = "temp/";
  std::string ExtRoot = "./[ext]/", UniRoot = "./[uni]/", UniPackagesRoot = "./[unipack]/",
              UniMobileRoot = "./[unim]/", TouchRoot = "./[touch]/";
  bool AutoCoInitialize = true;
  // TLS files, read only when HTTPS is switched on in the settings file.
  std::string RootCertFile = "root.pem", CertFile = "cert.pem", KeyFile = "key.pem";
  bool SslEnabled = false;
  // Caps (section "Limits" of the settings file): browser sessions and open connections,
  // overall and per client address. A pharmacy with a few hundred users, all behind one
  // address, stays far below them; 0 switches one off.
  long long MaxSessions = 5000, MaxSessionsPerAddress = 1000;
  long long MaxSockets = 10000, MaxSocketsPerAddress = 1000;
  // A browser's socket that stays silent this long, not even answering a ping, is closed.
  long long SilentSocketSeconds = 60;
  std::string ConnectionErrorText = "Connection Error";
  std::string RetryText = "Retrying...";

  // Absolute folders.
  std::string filesDir() const { return StartPath + FilesFolder; }
  std::string tempDir() const { return StartPath + TempFolder; }
};

// The single server module (null before the program made it).
TUniServerModule* UniServerModule();
void SetUniServerModule(TUniServerModule* module);
