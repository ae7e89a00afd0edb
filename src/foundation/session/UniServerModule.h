#pragma once
// The server module: one per process. Its title, the HTTP port and the folders the web
// server serves from.
#include <string>

// The remote-method link's two ports, process-wide (set at start, by the link settings form
// and by ConnectDataSnap). Every read and write takes one lock, so the pair is always
// read and written whole.
struct TDataSnapPorts {
  int TCP = 0;
  int HTTP = 0;
};
TDataSnapPorts DataSnapPorts();
void SetDataSnapPorts(TDataSnapPorts ports);

// One of the two ports, for code that reads or sets only one.
class TDataSnapPort {
 public:
  explicit TDataSnapPort(int TDataSnapPorts::*which) : which_(which) {}
  int load() const;
  void store(int value);
  TDataSnapPort& operator=(int value) {
    store(value);
    return *this;
  }

 private:
  int TDataSnapPorts::*which_;
};
extern TDataSnapPort DataSnapTCPPort;   // 8077 when the process starts
extern TDataSnapPort DataSnapHTTPPort;  // 2070, then the web server's port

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
  // Caps (section "Limits" of Kestrum.ini in the program folder): browser sessions and open connections,
  // overall and per client address. A pharmacy with a few hundred users, all behind one
  // address, stays far below them; 0 switches one off.
  long long MaxSessions = 5000, MaxSessionsPerAddress = 1000;
  long long MaxSockets = 10000, MaxSocketsPerAddress = 1000;
  // A browser's socket that stays silent this long, not even answering a ping, is closed.
  long long SilentSocketSeconds = 60;
  // Wrong logins one client address may have over all user names before it has to wait
  // (each name also has its own, smaller bound).
  long long LoginFailuresPerAddress = 30;
  // New web-shop registrations one client address may make in an hour (0: no bound).
  long long RegistrationsPerAddress = 10;
  std::string ConnectionErrorText = "Connection Error";
  std::string RetryText = "Retrying...";

  // Absolute folders.
  std::string filesDir() const { return StartPath + FilesFolder; }
  std::string tempDir() const { return StartPath + TempFolder; }
};

// The single server module (null before the program made it).
TUniServerModule* UniServerModule();
void SetUniServerModule(TUniServerModule* module);
