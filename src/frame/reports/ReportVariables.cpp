/*
 * Hands a firm's data to a report as text variables. PublishFirmVariables sets the full set, with
 * each name in three spellings and the numbered footers, while PublishFirmVariablesEx sets a
 * smaller one directly. Both take the contact line from FirmContactLine, which labels it in the
 * session's language.
 */
#include "frame/reports/ReportVariables.h"

#include <cctype>

#include "foundation/routines/Messages.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/report/Report.h"

namespace {

// An empty string counts as blank. The cast is needed because isspace is undefined for negative
// values, which bytes of Arabic text can be where char is signed.
bool isBlank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

void setTriple(report::Report& r, const std::string& name, const std::string& value) {
  r.setTextVariable(name, value);
  r.setTextVariable("_" + name, value);
  r.setTextVariable(name + "_", value);
}

}  // namespace

std::string FirmContactLine(const std::string& Phone, const std::string& Fax) {
  std::string line;
  if (!isBlank(Phone)) line = LangText("هاتف:", "Phone:") + " " + Phone;
  if (!isBlank(Fax)) {
    // The gap belongs between two parts only, so a line with just a fax starts at its label.
    if (!line.empty()) line += "  ";
    line += LangText("فاكس:", "Fax:") + " " + Fax;
  }
  return line;
}

void PublishFirmVariables(report::Report& Report, const TFirmInfo& Firm) {
  setTriple(Report, "FirmName", Firm.FirmName);
  setTriple(Report, "Address", Firm.Address);
  setTriple(Report, "Phone", FirmContactLine(Firm.Phone, Firm.Fax));
  setTriple(Report, "AppName", kReportAppName);
  const std::string* credit[] = {&Firm.CRFooter.Footer1, &Firm.CRFooter.Footer2, &Firm.CRFooter.Footer3,
                                 &Firm.CRFooter.Footer4, &Firm.CRFooter.Footer5};
  const std::string* debit[] = {&Firm.DebFoorer.Footer1, &Firm.DebFoorer.Footer2, &Firm.DebFoorer.Footer3,
                                &Firm.DebFoorer.Footer4, &Firm.DebFoorer.Footer5};
  for (int i = 0; i < 5; ++i) {
    Report.setTextVariable("CRFooter" + std::to_string(i + 1), *credit[i]);
    Report.setTextVariable("DebFooter" + std::to_string(i + 1), *debit[i]);
  }
}

void PublishFirmVariablesEx(report::Report& Report, const TFirmInfo& Firm) {
  Report.setTextVariable("_FirmName", Firm.FirmName);
  Report.setTextVariable("_Address", Firm.Address);
  // _Phone is the bare number here, whereas PublishFirmVariables puts the whole contact line under
  // that name.
  Report.setTextVariable("_Phone", Firm.Phone);
  Report.setTextVariable("_Fax", Firm.Fax);
  const std::string title = LangText("نظام ادارة الصيدليات", "Dravik  System 6");
  Report.setTextVariable("_AppName", title);
  Report.setTextVariable("AppName", title);
  const std::string contact = FirmContactLine(Firm.Phone, Firm.Fax);
  if (!contact.empty()) Report.setTextVariable("Phone", contact);
}
