/*
 * Holds the library's paths in one shared record behind a reader-writer lock. InitLibraryPaths
 * fills it and SetSessionLibraryPaths later rebuilds every name but the program folder from that
 * folder, so the folder must be set first.
 */
#include "foundation/library/LibraryPaths.h"

#include <filesystem>
#include <mutex>
#include <shared_mutex>

namespace {
struct Paths {
  std::string programDir, reportsDir, mainIniName, programBaseName, logFileName;
};
std::shared_mutex pathsLock;
Paths paths;

std::string withTrailingSlash(std::string dir) {
  // An empty folder stays empty, as adding "/" would turn it into the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Copies the member while the lock is held, so the caller's string is unaffected by later changes.
std::string read(std::string Paths::*member) {
  std::shared_lock guard(pathsLock);
  return paths.*member;
}
}  // namespace

void InitLibraryPaths(const std::string& programFile) {
  namespace fs = std::filesystem;
  fs::path program(programFile);
  std::string dir = program.parent_path().string();
  Paths next;
  // "/opt/app/tool.exe" gives "/opt/app/", and a bare "tool" gives "./".
  next.programDir = dir.empty() ? std::string("./") : withTrailingSlash(dir);
  next.reportsDir = next.programDir + "Reports/";
  next.mainIniName = fs::path(program).replace_extension(".ini").string();
  next.programBaseName = program.stem().string();
  next.logFileName = fs::path(program).replace_extension(".LOG").string();
  std::unique_lock guard(pathsLock);
  paths = std::move(next);
}

void SetSessionLibraryPaths() {
  std::unique_lock guard(pathsLock);
  const std::string& dir = paths.programDir;
  paths.reportsDir = dir + "files/Reports/";
  paths.mainIniName = dir + "Kestrum.ini";
  paths.programBaseName = dir + "Kestrum";
  paths.logFileName = dir + "Kestrum.LOG";
}

void ClearLibraryPaths() {
  std::unique_lock guard(pathsLock);
  paths = Paths{};
}

std::string ProgramDir() { return read(&Paths::programDir); }
std::string ReportsDir() { return read(&Paths::reportsDir); }
std::string MainIniName() { return read(&Paths::mainIniName); }
std::string ProgramBaseName() { return read(&Paths::programBaseName); }
std::string LogFileName() { return read(&Paths::logFileName); }

void SetProgramDir(const std::string& dir) {
  std::unique_lock guard(pathsLock);
  // Names already derived from the old folder stay as they are until they are set again.
  paths.programDir = withTrailingSlash(dir);
}
void SetMainIniName(const std::string& file) {
  std::unique_lock guard(pathsLock);
  paths.mainIniName = file;
}
void SetLogFileName(const std::string& file) {
  std::unique_lock guard(pathsLock);
  paths.logFileName = file;
}
