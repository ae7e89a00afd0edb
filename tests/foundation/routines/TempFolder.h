#pragma once
// A fresh folder under the system's temporary folder, removed at the end. Named by process
// and test, so test processes running in parallel never share one.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("kestrum-routines-" + tag + "-" + std::to_string(::getpid()) + "-" + (info ? info->name() : "x"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder with a trailing "/".
  std::string slashed() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};
