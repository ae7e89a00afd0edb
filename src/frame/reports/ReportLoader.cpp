/*
 * Finds a report's template for the session's language or a requested Kind, loads it and fills in
 * what the template prints about the firm. The three loaders share one path: choose the file, load
 * it through loadChosen, then set the printer or page where the form offers it, and publish the
 * variables. Loading comes first, and a failure returns before the printer, page or variables are
 * touched. The folder, language and firm are read from the current session at each call, so the
 * loaders must run within the session they serve.
 */
#include "frame/reports/ReportLoader.h"

#include <utility>

#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/FirmShown.h"
#include "frame/reports/ReportVariables.h"
#include "frame/reports/ServerPrinters.h"
#include "platform/report/TemplateFiles.h"

namespace {

TFirmInfo sessionFirm() {
  const TUniMainModule* m = UniMainModule();
  // Without a module or its setup data the firm is a default TFirmInfo, so the variables are still
  // published.
  if (m && m->SetupData) return FirmShown(m->SetupData->FirmInfo, SessionIsRTL());
  return {};
}

// Loads the chosen file; a failure shows the one error box of the loaders.
bool loadChosen(TfrxReport& report, const std::string& folder, const std::string& name, const std::string& path) {
  if (report.loadFromFile(path)) {
    report.setPictureFolder(SessionPicturesFolder());
    return true;
  }
  // The folder named is the one searched, so the message points at the file to fix.
  ShowErrorMsg(nullptr, LangText("لم يمكن تحميل ملف التقرير.", "Can't load report file.") + "\r\n" + folder + name);
  return false;
}

void choosePrinter(TfrxReport& report, int printerIndex) {
  if (printerIndex == -1) return;
  std::string printer = ServerPrinterAt(printerIndex);
  // An index out of range has already become the first printer: with two printers, 5 picks the
  // first. An empty name means the server has none, and the report keeps its own.
  if (!printer.empty()) report.PrinterName = std::move(printer);
}

}  // namespace

std::string SessionReportsFolder() {
  const TUniMainModule* m = UniMainModule();
  if (m && !m->AppPath.empty()) return m->AppPath + "Reports/";
  return ReportsDir();
}

std::string SessionPicturesFolder() {
  const TUniMainModule* m = UniMainModule();
  return m && !m->AppPath.empty() ? m->AppPath + "items/" : std::string();
}

std::string ReportTemplatePath(const std::string& Name) {
  const std::vector<std::string> variants =
      SessionIsRTL() ? std::vector<std::string>{} : std::vector<std::string>{"e", "_e"};
  return report::ChooseTemplateFile(SessionReportsFolder(), Name, variants).path;
}

bool LoadReportFile(TfrxReport& Report, const std::string& Name, int PrinterIndex) {
  if (!loadChosen(Report, SessionReportsFolder(), Name, ReportTemplatePath(Name))) return false;
  choosePrinter(Report, PrinterIndex);
  PublishFirmVariables(Report, sessionFirm());
  return true;
}

bool LoadReportFile(TfrxReport& Report, const std::string& Name, const TReportVariables* Extra, int Kind,
                    bool& Found) {
  const std::string folder = SessionReportsFolder();
  std::vector<std::string> variants;
  if (Kind == kReportFileArabic) variants = {""};
  else if (Kind == kReportFileEnglish) variants = {"_e"};
  else if (SessionIsRTL()) variants = {""};
  else variants = {"_e", "e"};
  const report::TemplateChoice choice = report::ChooseTemplateFile(folder, Name, variants);
  // Found can be false while the loader answers true, because the fallback file may load well. It
  // is set before loading, so it also tells of a missing variant when the load fails.
  if (!choice.found) Found = false;
  if (!loadChosen(Report, folder, Name, choice.path)) return false;
  PublishFirmVariables(Report, sessionFirm());
  if (Extra) {
    // Pairs by position; a value without a name has nowhere to go and is left out.
    const std::size_t n = std::min(Extra->Names.size(), Extra->Values.size());
    for (std::size_t i = 0; i < n; ++i) Report.setTextVariable(Extra->Names[i], Extra->Values[i]);
  }
  return true;
}

bool LoadReportFileEx(TfrxReport& Report, const std::string& Name, report::Orientation Orientation, int Kind,
                      int PrinterIndex, double PaperHeight, double PaperWidth) {
  const std::string folder = SessionReportsFolder();
  const bool english = Kind == kReportFileEnglish || (Kind != kReportFileArabic && !SessionIsRTL());
  const report::TemplateChoice choice =
      report::ChooseTemplateFile(folder, Name, english ? std::vector<std::string>{"e"} : std::vector<std::string>{});
  if (!loadChosen(Report, folder, Name, choice.path)) return false;

  report::PageSetup& page = Report.layout().page;
  page.orientation = Orientation;
  // The sizes are the page as it stands; the setup keeps the paper in portrait.
  double width = PaperWidth > 0 ? PaperWidth * 10 : page.pageWidth();
  double height = PaperHeight > 0 ? PaperHeight * 10 : page.pageHeight();
  // The values are in millimetres by now. A landscape page of 29.7 x 21 cm arrives as 297 x 210
  // and is stored as 210 x 297, with the orientation turning it back.
  if (Orientation == report::Orientation::Landscape) std::swap(width, height);
  report::SetCustomPaper(page, width, height);

  choosePrinter(Report, PrinterIndex);
  PublishFirmVariablesEx(Report, sessionFirm());
  return true;
}
