#pragma once
// The variables every report template can print: the firm's name, address and contact
// line, the program title and the footers of credit and debit documents, all handed to
// the report as text values.
#include <string>

namespace report {
class Report;
}
struct TFirmInfo;

// The program title of the templates.
inline constexpr const char* kReportAppName = "Kestrum - نظام ادارة المخازن";

// "Phone: 0123  Fax: 0456" in the session's language; either part is left out when its
// number is blank, and the whole line is "" when both are.
std::string FirmContactLine(const std::string& Phone, const std::string& Fax);

// FirmName, Address and Phone (each also as _X and X_), AppName (also _AppName, AppName_),
// CRFooter1..5 and DebFooter1..5.
void PublishFirmVariables(report::Report& Report, const TFirmInfo& Firm);

// The smaller set of the page-sized loader: _FirmName, _Address, the bare _Phone and _Fax,
// AppName and _AppName, and Phone (the contact line) only when there is one.
void PublishFirmVariablesEx(report::Report& Report, const TFirmInfo& Firm);
