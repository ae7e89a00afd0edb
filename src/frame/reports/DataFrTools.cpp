#include "frame/reports/DataFrTools.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SessionDates.h"
#include "frame/reports/FormUrlView.h"
#include "platform/report/Report.h"
#include "platform/report/Value.h"
#include "platform/ui/Form.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Progress.h"

namespace fs = std::filesystem;

namespace {

// Reports write every whole date (rows, criteria, the day printed) as the session shows
// dates: its format, its separator and its calendar.
[[maybe_unused]] const bool kPrintedDates = [] {
  report::SetDateWriter([](int stored) { return SessionDateText(stored); });
  return true;
}();

// A long print or spreadsheet says how far it has come: from its twentieth page on, a
// progress window with the pages laid out (a receipt or an invoice of a few pages shows none).
constexpr int kQuietPages = 20;

bool ExportShowingPages(report::Report& r, const std::string& caption, const std::function<bool()>& exportFile) {
  std::unique_ptr<ui::Progress> bar;
  r.setPageProgress([&bar, &caption](int done, int total) {
    if (!bar && done < kQuietPages) return;
    if (!bar) bar = std::make_unique<ui::Progress>(caption);
    const std::string n = std::to_string(done);
    bar->step(done, total, total > 0 ? LangText("الصفحة " + n + " من " + std::to_string(total), "Page " + n + " of " + std::to_string(total))
                                     : LangText("الصفحة " + n, "Page " + n));
  });
  const bool done = exportFile();
  r.setPageProgress({});
  return done;
}

// One instance per session, dropped once its session is gone.
struct Slot {
  std::weak_ptr<ui::Session> session;
  std::unique_ptr<TDataFrTools> tools;
};
std::mutex slotsLock;
std::map<const ui::Session*, Slot> slots;

ui::Session& currentSession() {
  ui::Session* s = ui::Session::current();
  if (!s) throw std::logic_error("report display needs a current session");
  return *s;
}

// The reasons a report gave, in the session's language. The one that stopped the export
// comes last, so the last few are shown: a report with a fault on every row still gives a
// readable box.
std::string reasons(const report::Report& r) {
  const std::vector<report::BiText>& all = r.problems();
  const std::size_t from = all.size() > 5 ? all.size() - 5 : 0;
  std::string out;
  for (std::size_t i = from; i < all.size(); ++i) out += "\r\n" + LangText(all[i].ar, all[i].en);
  return out;
}

[[noreturn]] void exportFailed(const std::string& detail) {
  RaiseError(LangText("تعذر إنشاء ملف التقرير.", "The report file could not be created.") + detail);
}

// The file's path in the session's folder; an unusable folder ends the event. The folder
// and the system's words go to the log only.
fs::path sessionFile(ui::Session& s, const std::string& name) {
  try {
    return s.filesDir() / name;
  } catch (const std::exception& e) {
    ui::LogLine("report " + name + ": the session's folder cannot be used: " + e.what());
    exportFailed("\r\n" + LangText("لم يمكن استخدام مجلد الملفات على الخادم. أبلغ مدير النظام.",
                                    "The server's folder for files cannot be used. Tell the system administrator."));
  }
}

// What a report printed without (a picture it could not read or was not allowed to, a
// barcode it could not encode), and why it could not be made, goes to the server log with
// the details the user is not shown, so an administrator can find it.
void logProblems(const report::Report& r, const std::string& file) {
  for (const report::BiText& p : r.problems())
    ui::LogLine("report " + file + ": " + p.en + (p.detail.empty() ? std::string() : " / " + p.detail));
}

void dropPartial(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

std::string NewReportFileName(const std::string& Ext) { return "R-" + NewGuidName(Ext); }

TDataFrTools& DataFrTools() {
  ui::Session& s = currentSession();
  std::lock_guard lk(slotsLock);
  for (auto it = slots.begin(); it != slots.end();) {
    if (it->second.session.expired()) it = slots.erase(it);
    else ++it;
  }
  Slot& slot = slots[&s];
  if (!slot.tools) {
    slot.session = s.weak_from_this();
    slot.tools = std::make_unique<TDataFrTools>();
  }
  return *slot.tools;
}

TFormUrlView& TDataFrTools::MyFrxShow(report::Report& frxReport) {
  ui::Session& s = currentSession();
  const std::string name = NewReportFileName(".pdf");
  const fs::path path = sessionFile(s, name);
  if (!ExportShowingPages(frxReport, LangText("تجهيز الطباعة", "Preparing the print"),
                          [&] { return frxReport.exportPdf(path.string()); })) {
    dropPartial(path);
    logProblems(frxReport, name);
    exportFailed(reasons(frxReport));
  }
  logProblems(frxReport, name);
  TFormUrlView& view = ui::CreateForm<TFormUrlView>();
  view.URLFrame->Url = s.fileUrl(name);
  view.Show();
  return view;
}

std::string TDataFrTools::MyFrxShowExcel(report::Report& frxReport) {
  ui::Session& s = currentSession();
  const std::string name = NewReportFileName(".xlsx");
  const fs::path path = sessionFile(s, name);
  if (!ExportShowingPages(frxReport, LangText("تجهيز ملف الجدول", "Preparing the spreadsheet"),
                          [&] { return frxReport.exportXlsx(path.string()); })) {
    dropPartial(path);
    logProblems(frxReport, name);
    exportFailed(reasons(frxReport));
  }
  logProblems(frxReport, name);
  s.download(name);
  return name;
}

bool TDataFrTools::MyFrxLoad(report::Report& frxReport, const std::string& FRepFile) {
  frxReport.clearDatasets();
  frxReport.layout() = report::Template{};
  return frxReport.loadFromFile("......./" + FRepFile);
}

void TDataFrTools::MyFrxShow2(const std::string& fn) { (void)fn; }
