// The server's printer list comes from running "lpstat -e" without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/CupsPrinters.h"

namespace fs = std::filesystem;

namespace {

// A folder standing in for PATH, with scripts named like the print system's commands.
class FakePath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs from deleting each other's folder.
    dir = fs::temp_directory_path() / ("kestrum-app-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // getenv gives null for an unset variable, which std::string can't be built from; the copy is
    // taken before setenv replaces the value.
    const char* p = std::getenv("PATH");
    oldPath = p ? p : "";
    ::setenv("PATH", dir.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  void script(const std::string& name, const std::string& body) {
    const fs::path file = dir / name;
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before it is run.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
  }
  fs::path dir;
  std::string oldPath;
};

TEST_F(FakePath, QueueNamesOneALine) {
  // The arguments arrive as given: "-e" alone asks for the queue names.
  script("lpstat", "[ \"$1\" = -e ] && [ $# -eq 1 ] || exit 3\nprintf 'Office_Laser\\nLabels  \\n\\nBack-Room\\n'");
  // Trailing blanks go ("Labels  " becomes "Labels"), the empty line is dropped and the order
  // stays.
  EXPECT_EQ(CupsPrinterNames(), (std::vector<std::string>{"Office_Laser", "Labels", "Back-Room"}));
}

TEST_F(FakePath, NoListWhenTheCommandIsMissingFailsOrHangs) {
  // Must come before the first script() call, while the folder is still empty.
  EXPECT_TRUE(CupsPrinterNames().empty()) << "no lpstat on PATH";
  script("lpstat", "echo 'lpstat: No destinations added.'\nexit 1");
  EXPECT_TRUE(CupsPrinterNames().empty()) << "a failing lpstat lists nothing, not its message";
  // PATH holds only the test's folder, hence the full path to sleep; exec leaves no child shell
  // waiting on it. Late_Printer is printed first, so partial output must be discarded too.
  script("slow", "echo Late_Printer\nexec /bin/sleep 30");
  EXPECT_TRUE(CommandOutputLines({"slow"}, 200).empty()) << "a command that does not finish lists nothing";
}

TEST_F(FakePath, ArgumentsReachTheCommandWithoutAShell) {
  script("echoargs", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
  // A shell would split the first at the semicolon, run the second and expand the third to file
  // names.
  const std::vector<std::string> args{"echoargs", "a;b", "$(touch x)", "*"};
  EXPECT_EQ(CommandOutputLines(args, 5000), (std::vector<std::string>{"a;b", "$(touch x)", "*"}));
  EXPECT_FALSE(fs::exists("x"));
}

}  // namespace
