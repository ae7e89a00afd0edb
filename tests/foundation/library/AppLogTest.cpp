/*
 * Checks the program log and the paths that the library derives from the program's location. The
 * log name and the paths are shared by the whole process, so the tests set them first and end with
 * ClearLibraryPaths.
 */
#include "foundation/library/AppLog.h"
#include "foundation/library/LibraryPaths.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

TEST(AppLog, AppendsWholeLinesFromManyThreads) {
  TempDir dir;
  SetLogFileName(dir.file("Kestrum.LOG"));
  WriteAppLog("first");
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) WriteAppLog("line " + std::to_string(t) + " " + std::to_string(i) + " مرحبا");
    });
  for (auto& th : threads) th.join();
  std::ifstream in(dir.file("Kestrum.LOG"));
  std::string line;
  std::set<std::string> lines;
  std::getline(in, line);
  EXPECT_EQ(line, "first");
  while (std::getline(in, line)) lines.insert(line);
  // Six threads write 50 different lines each; in the set, a lost line would leave fewer than 300.
  EXPECT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines.count("line 5 49 مرحبا"), 1u);
  ClearLibraryPaths();
}

TEST(AppLog, UnwritableLogFileThrows) {
  TempDir dir;
  SetLogFileName(dir.file("missing/folder/Kestrum.LOG"));
  EXPECT_THROW(WriteAppLog("x"), std::system_error);
  ClearLibraryPaths();
}

TEST(LibraryPaths, ProgramStartThenSessionStart) {
  InitLibraryPaths("/opt/kestrum/kestrum");
  EXPECT_EQ(ProgramDir(), "/opt/kestrum/");
  EXPECT_EQ(ReportsDir(), "/opt/kestrum/Reports/");
  EXPECT_EQ(MainIniName(), "/opt/kestrum/kestrum.ini");
  EXPECT_EQ(ProgramBaseName(), "kestrum");
  EXPECT_EQ(LogFileName(), "/opt/kestrum/kestrum.LOG");
  // The session start switches to the fixed name Kestrum and moves the reports under files/, while
  // the base name becomes a full path without extension instead of just "kestrum".
  SetSessionLibraryPaths();
  EXPECT_EQ(ProgramDir(), "/opt/kestrum/");
  EXPECT_EQ(ReportsDir(), "/opt/kestrum/files/Reports/");
  EXPECT_EQ(MainIniName(), "/opt/kestrum/Kestrum.ini");
  EXPECT_EQ(ProgramBaseName(), "/opt/kestrum/Kestrum");
  EXPECT_EQ(LogFileName(), "/opt/kestrum/Kestrum.LOG");
  ClearLibraryPaths();
  EXPECT_EQ(MainIniName(), "");
}

}  // namespace
