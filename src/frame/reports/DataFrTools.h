#pragma once
// Showing prepared reports to the browser. A PDF is written into the session's own file
// folder under a name nobody else gets (a GUID) and shown in a new viewer form; a
// spreadsheet is written there too and sent as a download. A report that cannot be
// exported shows one bilingual error box and ends the event (no viewer, no download);
// what a shown report had to leave out (an unreadable picture) goes to the server log.
// The files stay in the session's folder, which goes with the session.
#include <string>

namespace report {
class Report;
}
class TFormUrlView;

class TDataFrTools {
 public:
  // Exports the report (preparing it first when it was not) as PDF and opens a viewer on
  // it. Answers the viewer (already closed when nobody is logged in).
  TFormUrlView& MyFrxShow(report::Report& frxReport);
  // Exports the report as a spreadsheet and sends it to the browser. Answers the file's
  // name in the session's folder.
  std::string MyFrxShowExcel(report::Report& frxReport);
  // Clears the report and loads a template from the old designer's relative place; false
  // when it is not there (nothing is shown). No screen loads through here.
  bool MyFrxLoad(report::Report& frxReport, const std::string& FRepFile);
  // Takes a file name and does nothing (kept for the callers that still name it).
  void MyFrxShow2(const std::string& fn);
};

// The current session's instance (made on first use, gone with the session).
TDataFrTools& DataFrTools();

// "R-" + 32 hex digits of a new GUID + Ext: a report file name that never repeats.
std::string NewReportFileName(const std::string& Ext);
