#pragma once
// Loading a report's template by its name (usually the report's number) from the
// "Reports/" folder of the session's files folder. Each report has an Arabic file
// (Name.fr3) and English variants (Namee.fr3, Name_e.fr3); a missing English file falls
// back to the Arabic one without a word. A template that cannot be loaded shows one error
// box and the loader answers false, so the caller skips preparing and showing. On success
// the firm's variables are published to the template.
#include <string>
#include <vector>

#include "frame/reports/FrxReport.h"
#include "platform/report/Template.h"

// Further text variables of the second form: Names[i] gets Values[i].
struct TReportVariables {
  std::vector<std::string> Names;
  std::vector<std::string> Values;
};

// The Kind of the second form and of LoadReportFileEx; any other value follows the
// session's language.
inline constexpr int kReportFileArabic = 1;
inline constexpr int kReportFileEnglish = 2;
inline constexpr int kReportFileByLanguage = 0;

// English sessions try Namee, then Name_e, then Name. PrinterIndex -1 keeps the report's
// printer; another index picks that server printer (the first one when there is no such
// index).
bool LoadReportFile(TfrxReport& Report, const std::string& Name, int PrinterIndex);

// Kind 1: Name; Kind 2: Name_e; otherwise English sessions try Name_e, then Namee. When the
// chosen file does not exist Name is loaded and Found becomes false (it is left alone
// otherwise: callers set it true first). The printer is not touched. Extra (may be null)
// adds its variables after the firm's.
bool LoadReportFile(TfrxReport& Report, const std::string& Name, const TReportVariables* Extra, int Kind,
                    bool& Found);

// Kind 1: Name; Kind 2: Namee; otherwise Namee in English sessions; Name when the chosen
// file does not exist. The page gets Orientation and a custom paper of PaperWidth x
// PaperHeight centimetres as it stands (a size that is not positive is kept from the
// template); then the printer as the first form does, and the smaller variable set.
bool LoadReportFileEx(TfrxReport& Report, const std::string& Name, report::Orientation Orientation, int Kind,
                      int PrinterIndex, double PaperHeight, double PaperWidth);

// Where the loaders look: the session's files folder + "Reports/"; the process-wide
// reports folder when no session module is current.
std::string SessionReportsFolder();
// The file the first form of LoadReportFile loads for Name in the current session.
std::string ReportTemplatePath(const std::string& Name);
// Where pictures of reports come from: the session's files folder + "items/" (the item
// photos); "" when no session module is current (then nothing is read by file name).
std::string SessionPicturesFolder();
