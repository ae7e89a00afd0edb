#include "platform/report/TemplateFiles.h"

#include <filesystem>

namespace report {

TemplateChoice ChooseTemplateFile(const std::string& folder, const std::string& name,
                                  const std::vector<std::string>& variants) {
  std::error_code ec;
  for (const std::string& v : variants) {
    std::string candidate = folder + name + v + kTemplateExtension;
    if (std::filesystem::is_regular_file(candidate, ec)) return {candidate, true};
  }
  // Without variants the plain file is the one asked for, so it counts as found.
  return {folder + name + kTemplateExtension, variants.empty()};
}

}  // namespace report
