// Every shipped template prints a column's total under that column: a footer text that adds
// up a field shown in a data band has the left edge and the width of the field's cell. A
// caption holding the figures inline ("Total : 1,200.00  At price : 1,900.00") fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/report/TemplateXml.h"

namespace {

namespace fs = std::filesystem;

std::string WithoutSpaces(std::string s) {
  std::erase_if(s, [](char c) { return c == ' '; });
  return s;
}

// A cell of a data band showing one figure: the expression it prints (inside its format).
struct Cell {
  std::string band, value;
  double left = 0, width = 0;
};

std::vector<Cell> Cells(const report::Template& t) {
  static const std::regex kFigure(R"re(^\[(?:FORMATNUMBER\('[^']*',\s*)?(.*?)\)?\]$)re", std::regex::icase);
  std::vector<Cell> cells;
  for (const report::Band& b : t.bands) {
    if (b.kind != report::BandKind::MasterData && b.kind != report::BandKind::DetailData) continue;
    for (const report::ReportObject& o : b.objects) {
      std::smatch m;
      if (o.kind == report::ObjectKind::Text && std::regex_match(o.text, m, kFigure))
        cells.push_back({b.name, WithoutSpaces(m[1]), o.left, o.width});
    }
  }
  return cells;
}

TEST(Templates, ColumnTotalsStandUnderTheirColumns) {
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  const fs::path folder = fs::path(root ? root : ".") / "files" / "Reports";
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  // SUM(argument, Band)
  static const std::regex kSum(R"re(SUM\((.*?),\s*(\w+)\s*\))re", std::regex::icase);
  int totals = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".fr3") continue;
    const std::string name = entry.path().filename().string();
    const report::TemplateLoad load = report::LoadTemplateFile(entry.path().string());
    ASSERT_TRUE(load.value) << name << ": " << load.error.en;
    const std::vector<Cell> cells = Cells(*load.value);
    for (const report::Band& b : load.value->bands) {
      if (b.kind != report::BandKind::ReportSummary && b.kind != report::BandKind::GroupFooter) continue;
      for (const report::ReportObject& o : b.objects) {
        for (auto m = std::sregex_iterator(o.text.begin(), o.text.end(), kSum); m != std::sregex_iterator(); ++m) {
          std::vector<const Cell*> columns;
          const std::string argument = WithoutSpaces((*m)[1]);
          for (const Cell& c : cells)
            if (c.band == (*m)[2] && c.value == argument) columns.push_back(&c);
          if (columns.empty()) continue;  // a total of a figure no column shows
          ++totals;
          bool under = false;
          for (const Cell* c : columns)
            under = under || (std::abs(c->left - o.left) < 0.5 && std::abs(c->width - o.width) < 0.5);
          EXPECT_TRUE(under) << name << " " << o.name << ": the total of " << (*m)[1] << " at " << o.left << " ("
                             << o.width << " wide), its column at " << columns[0]->left << " ("
                             << columns[0]->width << " wide)";
        }
      }
    }
  }
  EXPECT_GT(totals, 0) << "no column total found: the check read nothing";
}

}  // namespace
