// File names taken from outside stay inside their folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/sys/SafePath.h"

namespace fs = std::filesystem;

TEST(FileInFolder, OnlyBareNamesOfTheFolderItselfAreAccepted) {
  const fs::path root = fs::temp_directory_path() / ("kestrum-fileinfolder-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "in" / "sub");
  std::ofstream(root / "out.txt") << "x";
  std::ofstream(root / "in" / "a.txt") << "x";
  fs::create_symlink(root / "out.txt", root / "in" / "away.txt");
  fs::create_symlink(root / "in" / "a.txt", root / "in" / "near.txt");
  const fs::path in = root / "in";
  struct Case {
    std::string name;
    bool plain;  // a bare file name
    bool ok;     // and it stays in the folder
  } cases[] = {
      {"a.txt", true, true},
      {"not-yet.txt", true, true},
      {"near.txt", true, true},  // a link that stays inside
      {"..a.txt", true, true},   // dots inside a name are no parent folder
      {"away.txt", true, false},
      {"sub/a.txt", false, false},
      {"../out.txt", false, false},
      {(root / "out.txt").string(), false, false},
      {"a\\b.txt", false, false},
      {std::string("a.txt\0x", 7), false, false},
      {".", false, false},
      {"..", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sys::isPlainFileName(c.name), c.plain);
    const auto p = sys::fileInFolder(in, c.name);
    EXPECT_EQ(p.has_value(), c.ok);
    if (p) {
      EXPECT_EQ(p->parent_path(), fs::canonical(in));
    }
  }
  EXPECT_FALSE(sys::fileInFolder("", "a.txt"));
  fs::remove_all(root);
}
