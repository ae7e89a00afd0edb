/*
 * TempProgramDir creates an empty folder, makes it the program folder and puts the old one back
 * when destroyed. ProgramDirFixture keeps one alive from SetUp to TearDown, and a fixture with
 * another base can hold one itself.
 */
#pragma once
// A private program folder per test, so the "Temp" folder and the files the tool makes
// there belong to this test alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/library/LibraryPaths.h"

class TempProgramDir {
 public:
  TempProgramDir() {
    // There is no current test outside a running one, so the object must be created during a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of parameterised tests contain slashes, which would otherwise nest folders.
    for (char& c : name)
      if (c == '/') c = '-';
    dir_ = std::filesystem::temp_directory_path() / ("kestrum-tools-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = ProgramDir();
    SetProgramDir(dir_.string() + "/");
  }
  ~TempProgramDir() {
    SetProgramDir(old_);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  TempProgramDir(const TempProgramDir&) = delete;
  TempProgramDir& operator=(const TempProgramDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_;
};

class ProgramDirFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.emplace();
    dir_ = program_->path();
  }
  void TearDown() override { program_.reset(); }
  std::optional<TempProgramDir> program_;
  std::filesystem::path dir_;
};
