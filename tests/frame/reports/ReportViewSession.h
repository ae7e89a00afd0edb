#pragma once
// A headless session whose files folder is a fresh temporary folder with a "Reports/"
// folder, a settings record and a language; plus small template files for the loaders.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "frame/reports/ServerPrinters.h"
#include "platform/report/Report.h"
#include "platform/ui/testing/TestSession.h"

namespace reportview_test {

// Test sessions are numbered per process, and a session's download folder is named after
// its number under the temporary folder, so test processes running side by side would
// share (and remove) each other's folders. Each process gets a temporary folder of its own.
inline void IsolateTemporaryFolder() {
  static const bool done = [] {
    std::random_device rd;
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
        ("kestrum-reportview-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(root);
    ::setenv("TMPDIR", root.c_str(), 1);
    static const std::filesystem::path keep = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return true;
  }();
  (void)done;
}

class FilesFolder {
 public:
  FilesFolder() {
    IsolateTemporaryFolder();
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("kestrum-reportview-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_ / "Reports");
  }
  ~FilesFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FilesFolder(const FilesFolder&) = delete;
  FilesFolder& operator=(const FilesFolder&) = delete;

  std::string appPath() const { return path_.string() + "/"; }
  std::string reports() const { return appPath() + "Reports/"; }
  // A one-band template whose name tells which file was loaded.
  void writeTemplate(const std::string& fileStem) const {
    std::ofstream(reports() + fileStem + ".fr3")
        << "<Report name=\"" << fileStem << "\"><Bands><Band kind=\"ReportTitle\" name=\"Title\" height=\"10\">"
        << "<Text name=\"mFirm\" width=\"150\" height=\"8\">[FirmName]</Text></Band></Bands></Report>";
  }
  void writeFile(const std::string& name, const std::string& text) const { std::ofstream(reports() + name) << text; }

 private:
  std::filesystem::path path_;
};

// A session in the given language on that files folder, with an empty settings record
// and a logged-in user.
class ViewSession {
 public:
  explicit ViewSession(bool rtl, std::string appPath = {})
      : appPath_(appPath.empty() ? files_.appPath() : std::move(appPath)),
        t_([this, rtl](ui::Session& s) -> std::shared_ptr<void> {
          auto m = std::make_shared<TUniMainModule>(&s);
          m->RTL = rtl;
          s.setRtl(rtl);
          m->AppPath = appPath_;
          m->SetupData = std::make_shared<TAppSetupDataRec>();
          module_ = m.get();
          return m;
        }) {
    SetReportViewerLoginCheck([] { return true; });
  }
  ~ViewSession() {
    SetReportViewerLoginCheck(nullptr);
    SetServerPrinterSource(nullptr);
  }

  ui::testing::TestSession& t() { return t_; }
  const FilesFolder& files() const { return files_; }
  TAppSetupDataRec& setup() { return *module_->SetupData; }

 private:
  FilesFolder files_;
  std::string appPath_;
  TUniMainModule* module_ = nullptr;
  ui::testing::TestSession t_;
};

// The expression a template variable holds, if it has one.
inline std::optional<std::string> VariableOf(const report::Report& r, const std::string& name) {
  for (const auto& [n, v] : r.layout().variables)
    if (n == name) return v;
  return std::nullopt;
}

}  // namespace reportview_test
