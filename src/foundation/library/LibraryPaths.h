#pragma once
// Process-wide folder and file names of the library. Set once at program
// start, re-pointed by every session start (all sessions compute the same
// values). Folders end with "/". Reads and writes are guarded, so a session
// starting never tears a name another session is reading.
#include <string>

// Program start: everything derived from the program file's own path.
void InitLibraryPaths(const std::string& programFile);
// Session start: the fixed names beside the program ("Kestrum.ini", ...).
void SetSessionLibraryPaths();
// Program end.
void ClearLibraryPaths();

std::string ProgramDir();
std::string ReportsDir();
std::string MainIniName();
std::string ProgramBaseName();
std::string LogFileName();

// Individual setters (tests, and a program that keeps its files elsewhere).
void SetProgramDir(const std::string& dir);
void SetMainIniName(const std::string& file);
void SetLogFileName(const std::string& file);
