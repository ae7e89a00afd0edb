/*
 * Writes a plain-text inventory of what a loaded report can print and delivers it to the browser
 * with the template file. Both files are first put in the session's folder under generated names;
 * the downloads start only once the template copy has succeeded.
 */
#include "reports/frame/ReportDesign.h"

#include <filesystem>
#include <fstream>

#include "frame/reports/DataFrTools.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/Session.h"

namespace fs = std::filesystem;

std::string ReportDesignListing(const report::Report& Report, const std::vector<const db::Dataset*>& Datasets) {
  std::string out = "Datasets\n";
  for (const db::Dataset* ds : Datasets) {
    out += "  " + ds->Name + " (" + std::to_string(ds->RecordCount()) + " rows):";
    for (const std::string& f : ds->FieldNames()) out += " " + f;
    out += "\n";
  }
  out += "Variables\n";
  for (const auto& [name, expression] : Report.layout().variables) out += "  " + name + " = " + expression + "\n";
  return out;
}

void SendReportDesign(const report::Report& Report, const std::string& TemplatePath,
                      const std::vector<const db::Dataset*>& Datasets) {
  ui::Session* s = ui::Session::current();
  if (!s) return;
  const fs::path source(TemplatePath);
  const std::string copy = NewReportFileName(source.extension().string());
  const std::string listing = NewReportFileName(".txt");
  std::error_code ec;
  const fs::path folder = s->filesDir();
  // The error_code overload keeps a failed copy from throwing a filesystem exception, so the
  // reason reaches the user as a message and no listing is written.
  fs::copy_file(source, folder / copy, fs::copy_options::overwrite_existing, ec);
  if (ec) RaiseError(LangText("لم يمكن نسخ ملف التقرير.", "Can't copy the report file.") + "\r\n" + ec.message());
  std::ofstream(folder / listing, std::ios::binary) << ReportDesignListing(Report, Datasets);
  // The browser sees names derived from the template, not the generated ones: "402e.fr3" arrives
  // with "402e-data.txt".
  s->download(copy, source.filename().string());
  s->download(listing, source.stem().string() + "-data.txt");
}
