// Backup rotation keeps the newest copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/schema/BackupRotation.h"
#include "foundation/schema/SchemaFixtures.h"

namespace {

TEST(BackupRotation, KeepsTheNewestCopies) {
  schematest::TempDir dir;
  // Files are created out of name order, so the expected list shows that age is read from the name
  // and not from the time of writing.
  for (const char* name : {"100101.bak", "100103.BAK", "100102.bak", "notes.bak", "1001.bak", "100104.txt"})
    std::ofstream(dir.path() + name) << "x";
  // Newest first. The extension may be in either case, but the name must be six digits, so
  // "1001.bak" and "notes.bak" are left out.
  EXPECT_EQ(schema::ListBackupFiles(dir.path()), (std::vector<std::string>{"100103.BAK", "100102.bak", "100101.bak"}));

  const auto deleted = schema::RotateBackupFiles(dir.path(), 2);
  EXPECT_EQ(deleted, std::vector<std::string>{"100101.bak"});
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "100103.BAK"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "100102.bak"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "notes.bak"));

  // A count below one still keeps the newest.
  EXPECT_EQ(schema::RotateBackupFiles(dir.path(), 0), std::vector<std::string>{"100102.bak"});
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "100103.BAK"));
}

}  // namespace
