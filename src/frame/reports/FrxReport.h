#pragma once
// The report object of a print path: the engine's report plus the server printer it goes
// to when printed (empty: the server's default printer).
#include <string>

#include "platform/report/Report.h"

class TfrxReport : public report::Report {
 public:
  using report::Report::Report;
  std::string PrinterName;
};
