#pragma once
// Choosing a template file among the language variants of a report.
#include <string>
#include <vector>

namespace report {

inline constexpr const char* kTemplateExtension = ".fr3";

struct TemplateChoice {
  std::string path;
  bool found = true;  // false when none of the variants exists and the plain file is used
};

// Tries folder + name + variant + extension for each variant in order; when none
// exists, falls back to folder + name + extension with found = false. The folder
// must end with a path separator (or be empty).
TemplateChoice ChooseTemplateFile(const std::string& folder, const std::string& name,
                                  const std::vector<std::string>& variants);

}  // namespace report
