// The per-session temporary folders: a session's name never reaches outside Temp/, and
// the server's start clears what the last run left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/schema/SchemaFixtures.h"
#include "frame/mainform/SessionTemp.h"

namespace {

namespace fs = std::filesystem;

// Runs the session temp functions against a throwaway base folder holding real files, then looks
// at the disk to see what was kept and what went. The base is handed to each call, and clearing
// also serves as the way a session's folder comes into being.
TEST(SessionTemp, AnIdThatIsNotOneFolderNameGetsNoFolder) {
  schematest::TempDir dir;
  std::ofstream(dir.path() + "keep.txt") << "x";
  for (const char* id : {"", ".", "..", "../x", "a/b", "a\\b"}) {
    EXPECT_EQ(SessionTempFolder(dir.path(), id), "") << id;
    EXPECT_FALSE(ClearSessionTempFolder(dir.path(), id)) << id;
    // Under Temp/, the id ".." would name the base folder itself, so a removal that let it through
    // would take keep.txt along.
    RemoveSessionTempFolder(dir.path(), id);
  }
  EXPECT_TRUE(fs::exists(dir.path() + "keep.txt"));
  EXPECT_EQ(SessionTempFolder(dir.path(), "s1"), dir.path() + "Temp/s1/");
}

TEST(SessionTemp, ClearingEmptiesOnlyTheSessionsFolder) {
  schematest::TempDir dir;
  // Clearing a folder that does not exist yet makes it; the ofstream lines below rely on this,
  // since a stream creates no folders.
  ASSERT_TRUE(ClearSessionTempFolder(dir.path(), "s1"));
  ASSERT_TRUE(ClearSessionTempFolder(dir.path(), "s2"));
  std::ofstream(dir.path() + "Temp/s1/a.pdf") << "a";
  fs::create_directories(dir.path() + "Temp/s1/sub");
  std::ofstream(dir.path() + "Temp/s2/b.pdf") << "b";
  ASSERT_TRUE(ClearSessionTempFolder(dir.path(), "s1"));
  EXPECT_TRUE(fs::is_empty(dir.path() + "Temp/s1"));
  EXPECT_TRUE(fs::exists(dir.path() + "Temp/s2/b.pdf"));
}

TEST(SessionTemp, ServerStartRemovesWhatTheLastRunLeft) {
  schematest::TempDir dir;
  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 0);  // makes Temp/ when missing
  EXPECT_TRUE(fs::is_directory(dir.path() + "Temp"));
  fs::create_directories(dir.path() + "Temp/old-session/deep");
  std::ofstream(dir.path() + "Temp/old-session/deep/x.zip") << "x";
  std::ofstream(dir.path() + "Temp/loose.tmp") << "y";
  std::ofstream(dir.path() + "outside.txt") << "z";
  // Counting every entry, folders included, would give 4.
  EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 2);
  EXPECT_TRUE(fs::is_empty(dir.path() + "Temp"));
  EXPECT_TRUE(fs::exists(dir.path() + "outside.txt"));
}

}  // namespace
