#pragma once
// Reading and writing templates as XML.
#include <optional>
#include <string>

#include "platform/report/BiText.h"
#include "platform/report/Template.h"

namespace report {

struct TemplateLoad {
  std::optional<Template> value;  // empty on failure
  BiText error;
};

TemplateLoad ParseTemplateXml(const std::string& xml);
TemplateLoad LoadTemplateFile(const std::string& path);

std::string TemplateToXml(const Template& report);
// Written to a temporary file beside the target, then renamed over it, so a
// failure never leaves half a template. Empty error on success.
BiText SaveTemplateFile(const Template& report, const std::string& path);

}  // namespace report
