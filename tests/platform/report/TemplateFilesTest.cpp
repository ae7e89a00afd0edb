/*
 * Checks which file ChooseTemplateFile picks among a template and its suffixed variants, in a new
 * folder for each case.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ReportTestSupport.h"
#include "platform/report/TemplateFiles.h"

namespace report {
namespace {

// The earlier suffix wins when both exist. Falling back from a requested variant gives the plain
// path with found false; with no variants requested, an existing plain file counts as found. An
// empty folder still yields the plain path.
TEST(ReportTemplateFiles, EnglishVariantsFallBackToThePlainFile) {
  struct Case {
    std::vector<std::string> present;
    std::vector<std::string> variants;
    std::string chosen;
    bool found;
  } cases[] = {
      {{"406", "406e"}, {"e", "_e"}, "406e", true},
      {{"406", "406e", "406_e"}, {"e", "_e"}, "406e", true},
      {{"406", "406_e"}, {"e", "_e"}, "406_e", true},
      {{"406"}, {"e", "_e"}, "406", false},
      {{"406", "406e"}, {"_e"}, "406", false},
      {{"406", "406e"}, {}, "406", true},
      {{}, {"e"}, "406", false},
  };
  for (const Case& c : cases) {
    report_test::TempDir dir;
    for (const std::string& f : c.present) std::ofstream(dir.file(f + ".fr3")) << "<Report/>";
    TemplateChoice choice = ChooseTemplateFile(dir.folder(), "406", c.variants);
    EXPECT_EQ(choice.path, dir.file(c.chosen + ".fr3")) << c.chosen;
    EXPECT_EQ(choice.found, c.found) << c.chosen;
  }
}

}  // namespace
}  // namespace report
