#pragma once
// Fills a template with its data into pages (the work behind Report::prepare).
#include <functional>
#include <string>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Prepared.h"
#include "platform/report/RowSource.h"
#include "platform/report/Template.h"

namespace report {

struct LayoutOptions {
  std::string datePattern = "dd/mm/yyyy";
  int today = 0;  // yyyymmdd behind DATE
  int now = 0;    // hhmmss behind TIME
  // The height in millimetres that text needs in object o (its width, font and
  // wrapping). Without it stretching objects keep their size.
  std::function<double(const ReportObject& o, const std::string& text)> measureText;
};

// Receives each finished page; the page is dropped once the sink returns.
using PageSink = std::function<void(PreparedPage& page)>;

// False when the template cannot be filled at all (an expression that does not
// parse, a dataset that was not given); problems holds the reasons, and also the
// troubles that did not stop the layout (missing fields, cut bands).
bool LayoutReport(const Template& t, const std::vector<const RowSource*>& datasets, const LayoutOptions& options,
                  PreparedReport& out, std::vector<BiText>& problems);

// The same layout handed to sink page by page, so a report of any length holds one page
// in memory. totalPages, when given, is the page count known from an earlier pass (0 when
// unknown) and receives the count made.
bool LayoutReportPages(const Template& t, const std::vector<const RowSource*>& datasets,
                       const LayoutOptions& options, const PageSink& sink, std::vector<BiText>& problems,
                       int* totalPages = nullptr);

}  // namespace report
