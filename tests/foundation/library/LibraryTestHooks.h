#pragma once
// Test helpers: a language for the duration of a test, captured error
// reports and scripted answers to the library's questions.
#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

class ScopedLanguage {
 public:
  explicit ScopedLanguage(bool rtl) {
    SetLanguageProvider([rtl] { return rtl; });
  }
  ~ScopedLanguage() { SetLanguageProvider(nullptr); }
};

// Records every error and question; questions get `answer`.
class CapturedDialogs {
 public:
  explicit CapturedDialogs(bool answer = false) : answer_(answer) {
    LibraryDialogHooks hooks;
    hooks.showError = [this](const std::string& m) { errors.push_back(m); };
    hooks.confirm = [this](const std::string& m, bool defaultYes) {
      questions.push_back(m);
      defaults.push_back(defaultYes);
      return answer_;
    };
    SetLibraryDialogHooks(hooks);
  }
  ~CapturedDialogs() { SetLibraryDialogHooks({}); }
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  std::vector<bool> defaults;

 private:
  bool answer_;
};

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("kestrum-lib-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
