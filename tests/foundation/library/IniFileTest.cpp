/*
 * Exercises reading and writing of settings files through IniFile, with real files in a fresh
 * folder for each test. Most checks write through the class and then read back, either through the
 * class or as raw bytes with slurp, which also shows what happens to line ends, spelling and
 * order. One test goes through the global functions that use the main settings file, and the last
 * one runs eight writers and a reader against a single file.
 */
#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "FileText.h"
#include "LibraryTestHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(IniFile, MissingFileSectionOrKeyGivesDefault) {
  TempDir dir;
  IniFile ini(dir.file("none.ini"));
  EXPECT_EQ(ini.ReadString("Lang", "RTL_1", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("Port", "HTTP", 8078), 8078);
  EXPECT_FALSE(ini.SectionExists("Lang"));
  // The write creates the file, so the two reads below meet a missing section and a missing key
  // rather than a missing file.
  ini.WriteString("Lang", "RTL_1", "1");
  EXPECT_EQ(ini.ReadString("Other", "RTL_1", "d"), "d");
  EXPECT_EQ(ini.ReadString("Lang", "RTL_2", "d"), "d");
}

TEST(IniFile, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  TempDir dir;
  std::string file = dir.file("k.ini");
  spit(file, "; settings\r\n[Port]\r\nHTTP=8080\r\n\r\n[path]\r\ncurrent=files\r\n");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("PORT", "http", 0), 8080);
  EXPECT_EQ(ini.ReadString("Path", "CURRENT"), "files");
  ini.WriteString("port", "Http", "9090");
  ini.WriteString("PATH", "Backup", "b");
  // A write to an existing key changes its value but keeps the first spelling, HTTP rather than
  // Http. A new key goes to the end of its section as the caller spelled it. Comment and blank
  // lines stay, while the CR LF line ends come out as LF.
  EXPECT_EQ(slurp(file), "; settings\n[Port]\nHTTP=9090\n\n[path]\ncurrent=files\nBackup=b\n");
}

TEST(IniFile, Utf8ValuesAndNamesRoundTrip) {
  TempDir dir;
  IniFile ini(dir.file("u.ini"));
  ini.WriteString("شركة", "الاسم", "صيدلية النور – Nour");
  EXPECT_EQ(ini.ReadString("شركة", "الاسم"), "صيدلية النور – Nour");
}

TEST(IniFile, ByteOrderMarkIsSkippedAndKept) {
  TempDir dir;
  std::string file = dir.file("bom.ini");
  spit(file, "\xEF\xBB\xBF[Lang]\nRTL=1\n");
  IniFile ini(file);
  // The mark stands directly before the bracket; if it were taken as text, the first line would
  // not be seen as a section header.
  EXPECT_EQ(ini.ReadString("lang", "rtl"), "1");
  ini.WriteString("Lang", "RTL", "0");
  EXPECT_EQ(slurp(file), "\xEF\xBB\xBF[Lang]\nRTL=0\n");
}

TEST(IniFile, WindowsPathsReadAsRelativeSlashPaths) {
  TempDir dir;
  std::string file = dir.file("p.ini");
  spit(file, "[path]\ncurrent=files\\Reports\\\n");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadPath("path", "current"), "files/Reports/");
  // The default goes through the same slash conversion as a stored value.
  EXPECT_EQ(ini.ReadPath("path", "absent", "temp\\"), "temp/");
  // Plain reads keep the value as written (a server name may hold a backslash).
  EXPECT_EQ(ini.ReadString("path", "current"), "files\\Reports\\");
}

TEST(IniFile, ValuesThatWouldBreakTheLayoutAreRefused) {
  TempDir dir;
  std::string file = dir.file("x.ini");
  IniFile ini(file);
  ini.WriteString("A", "k", "safe");
  // Written as it is, this value would become three lines and open a section [Admin] with a
  // password key of its own.
  EXPECT_THROW(ini.WriteString("A", "k", "v\n[Admin]\npassword=x"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A]x", "k", "v"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A", "k=x", "v"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("A", "", "v"), std::invalid_argument);
  // The refused writes leave the file exactly as the first write made it.
  EXPECT_EQ(slurp(file), "[A]\nk=safe\n");
}

TEST(IniFile, IntegerBoolAndSectionListing) {
  TempDir dir;
  IniFile ini(dir.file("n.ini"));
  ini.WriteInteger("N", "a", -42);
  ini.WriteBool("N", "b", true);
  ini.WriteBool("N", "c", false);
  ini.WriteString("N", "bad", "12x");
  ini.WriteString("N", "signs", "+-5");
  ini.WriteString("M", "z", "1");
  EXPECT_EQ(ini.ReadInteger("N", "a", 0), -42);
  // A value must be a number from end to end: 12x gives the default 7, not 12.
  EXPECT_EQ(ini.ReadInteger("N", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("N", "signs", 7), 7);
  EXPECT_TRUE(ini.ReadBool("N", "b", false));
  EXPECT_FALSE(ini.ReadBool("N", "c", true));
  EXPECT_TRUE(ini.ReadBool("N", "absent", true));
  // Sections and keys are listed in the order they were first written, not sorted: N comes before
  // M.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"N", "M"}));
  EXPECT_EQ(ini.ReadSection("n"), (std::vector<std::string>{"a", "b", "c", "bad", "signs"}));
  ini.DeleteKey("N", "B");
  EXPECT_FALSE(ini.ValueExists("N", "b"));
  ini.EraseSection("n");
  EXPECT_FALSE(ini.SectionExists("N"));
  EXPECT_EQ(ini.ReadString("M", "z"), "1");
}

TEST(IniFile, ReadWriteIniSettingUseTheMainSettingsFile) {
  TempDir dir;
  // The file name is set for the whole process, so ClearLibraryPaths at the end must undo it
  // before other tests run.
  SetMainIniName(dir.file("Kestrum.ini"));
  WriteIniSetting("Lang", "RTL_127.0.0.1_0_0_0", 1);
  // The result is text even though the value and the default are integers, so a missing key gives
  // the default as "8078".
  EXPECT_EQ(ReadIniSetting("lang", "rtl_127.0.0.1_0_0_0", 0), "1");
  EXPECT_EQ(ReadIniSetting("Port", "HTTP", 8078), "8078");
  EXPECT_EQ(IniFile(dir.file("Kestrum.ini")).ReadString("Lang", "RTL_127.0.0.1_0_0_0"), "1");
  ClearLibraryPaths();
}

TEST(IniFile, WriteIntoMissingFolderReportsTheFailure) {
  TempDir dir;
  IniFile ini(dir.file("no/such/folder/k.ini"));
  EXPECT_THROW(ini.WriteString("A", "k", "v"), std::system_error);
}

// Many sessions write different keys of one file at the same time while
// others read it: every key must survive, no reader may see a torn file, and
// no temporary file may be left behind.
TEST(IniFile, ConcurrentWritersLoseNothing) {
  TempDir dir;
  std::string file = dir.file("Kestrum.ini");
  // Written before the reader starts; otherwise its first read could find no marker and count as
  // torn.
  IniFile(file).WriteString("Start", "marker", "here");
  constexpr int kThreads = 8, kKeys = 40;
  std::atomic<bool> torn{false};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      // A reader must always see the first section whole.
      if (IniFile(file).ReadString("Start", "marker") != "here") torn = true;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      // Each thread has its own IniFile, so the writes have to be coordinated between separate
      // objects on one file, not inside a shared one.
      IniFile ini(file);
      for (int k = 0; k < kKeys; ++k)
        ini.WriteString("Lang", "RTL_" + std::to_string(t) + "_" + std::to_string(k), std::to_string(t * 1000 + k));
    });
  for (auto& w : writers) w.join();
  // The reader loops until this flag is set, so it must come after the writers are joined and
  // before the reader is, or that join would never return.
  done = true;
  reader.join();
  EXPECT_FALSE(torn);
  IniFile ini(file);
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      ASSERT_EQ(ini.ReadString("Lang", "RTL_" + std::to_string(t) + "_" + std::to_string(k)),
                std::to_string(t * 1000 + k));
  // 8 * 40 = 320 keys; the count also catches a key written twice, which the reads above would not
  // notice.
  EXPECT_EQ(ini.ReadSection("Lang").size(), static_cast<size_t>(kThreads * kKeys));
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
