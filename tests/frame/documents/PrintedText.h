#pragma once
// The text of the PDF a print routine shows in a document session: the routine runs as one
// event, the "Report" page it opens is read through pdftotext and closed.
#include <algorithm>
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/controls/Media.h"

namespace docstest {

// "" when the routine showed no page.
inline std::string PrintedText(DocSession& d, const char* routine, const db::Params& keys) {
  ui::Session& session = d.t->session();
  std::vector<const TFormUrlView*> before;
  for (ui::Form* x : session.forms())
    if (auto* v = dynamic_cast<const TFormUrlView*>(x); v && !v->closed()) before.push_back(v);
  EXPECT_TRUE(d.event([&] { CallPrint(routine, keys); })) << d.lastMessage();
  for (ui::Form* x : session.forms()) {
    auto* v = dynamic_cast<TFormUrlView*>(x);
    if (!v || v->closed() || std::find(before.begin(), before.end(), v) != before.end()) continue;
    const std::string prefix = "/files/" + session.id() + "/";
    const std::string& url = v->URLFrame->Url;
    if (url.rfind(prefix, 0) != 0) continue;
    const std::string text = report_test::PdfText((session.filesDir() / url.substr(prefix.size())).string());
    d.event([&] { v->Close(); });
    return text;
  }
  return {};
}

}  // namespace docstest
