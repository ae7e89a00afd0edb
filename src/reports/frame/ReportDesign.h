#pragma once
// Report templates are edited as files: instead of showing a report, a screen whose Design
// box is ticked sends the browser the template file it loaded and a text listing what that
// template can print (each dataset with its fields and row count, each variable with its
// value), for whoever lays the template out.
#include <string>
#include <vector>

namespace db {
class Dataset;
}
namespace report {
class Report;
}

// The listing of a loaded report and the datasets it was given.
std::string ReportDesignListing(const report::Report& Report, const std::vector<const db::Dataset*>& Datasets);
// Sends the file at TemplatePath and the listing as two downloads of the current session.
// A template file that cannot be copied ends the event with its reason.
void SendReportDesign(const report::Report& Report, const std::string& TemplatePath,
                      const std::vector<const db::Dataset*>& Datasets);
