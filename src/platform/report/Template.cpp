/*
 * Finds parts of a template by name, sets its variables and paper, and turns band kinds into names
 * and back. The find methods return pointers into the template's own vectors, or nullptr when
 * nothing matches, so adding or removing bands or objects can leave an earlier result dangling.
 */
#include "platform/report/Template.h"


#include <array>

#include "platform/db/AsciiCase.h"

namespace report {
namespace {

using db::SameName;

struct Paper {
  std::string_view name;
  double width, height;
};
constexpr std::array<Paper, 4> kPapers{{
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"Letter", 215.9, 279.4},
    {"Roll", 80, 297},
}};

// In the order of BandKind: the enum value is the index here, in both directions.
constexpr std::array<std::string_view, 9> kBandNames{
    "ReportTitle", "PageHeader",  "ColumnHeader",  "GroupHeader", "MasterData",
    "DetailData",  "GroupFooter", "ReportSummary", "PageFooter"};

}  // namespace

ReportObject* Band::findObject(std::string_view n) {
  for (ReportObject& o : objects)
    if (SameName(o.name, n)) return &o;
  return nullptr;
}

ReportObject* Template::findObject(std::string_view n) {
  for (Band& b : bands)
    if (ReportObject* o = b.findObject(n)) return o;
  return nullptr;
}

Band* Template::findBand(std::string_view n) {
  for (Band& b : bands)
    if (SameName(b.name, n)) return &b;
  return nullptr;
}

// A replaced variable keeps its place and the spelling of its name; a new one goes to the end.
void Template::setVariable(std::string_view n, std::string expression) {
  for (auto& [name, value] : variables)
    if (SameName(name, n)) {
      value = std::move(expression);
      return;
    }
  variables.emplace_back(std::string(n), std::move(expression));
}

bool SetPaper(PageSetup& page, std::string_view paper) {
  for (const Paper& p : kPapers)
    if (SameName(p.name, paper)) {
      page.paper = std::string(p.name);
      page.width = p.width;
      page.height = p.height;
      // Assigned for each named paper, so that going from Roll to A4 turns the open length off
      // again.
      page.openLength = p.name == "Roll";
      return true;
    }
  return false;
}

void SetCustomPaper(PageSetup& page, double width, double height) {
  page.paper = "Custom";
  page.width = width;
  page.height = height;
}

std::string_view BandKindName(BandKind kind) { return kBandNames[static_cast<size_t>(kind)]; }

std::optional<BandKind> BandKindFromName(std::string_view name) {
  for (size_t i = 0; i < kBandNames.size(); ++i)
    if (SameName(kBandNames[i], name)) return static_cast<BandKind>(i);
  return std::nullopt;
}

}  // namespace report
