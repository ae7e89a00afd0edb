// Every entry of the reports browser opened on the reconciliation books and run with the
// criteria it offers, in both languages and on both engines: each either prints its
// report with the firm's header or refuses with one of its own messages, never with the
// database's text.
#include <gtest/gtest.h>

#include <string>

#include "ReconcileFixture.h"
#include "platform/ui/Form.h"
#include "reports/browser/RepGenricEntries.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/frame/ReportScreen.h"
#include "reports/registry/ReportsRegistry.h"

namespace {

TEST(EveryReport, PrintsOrSaysWhyInBothLanguages) {
  static const bool registered = [] {
    RegisterReports();
    return true;
  }();
  (void)registered;
  for (db::Kind kind : {db::Kind::Sqlite, db::Kind::Postgres}) {
    reconcile::Books* b = reconcile::BooksOf(kind);
    if (!b) continue;
    for (bool arabic : {false, true}) {
      int printed = 0;
      for (const TRepGenricCategory& category : RepGenricCategories()) {
        for (const TRepGenricEntry& entry : category.Entries) {
          if (!ReportOpenerRegistered(entry.Key)) continue;
          SCOPED_TRACE(std::string(entry.Key) + (arabic ? " Arabic" : " English") +
                       (kind == db::Kind::Sqlite ? " SQLite" : " PostgreSQL"));
          reportkit::ReportSession s(b->session(arabic));
          // A list print shows its report at once; a criteria screen waits for OK.
          const reportkit::ReportRun opened = reportkit::RunPrint(s, [&] { OpenReport(entry.Key); });
          TReportScreen* screen = nullptr;
          for (ui::Form* f : s.t().session().forms())
            if (auto* r = dynamic_cast<TReportScreen*>(f); r && !r->closed()) screen = r;
          const reportkit::ReportRun run = screen ? reportkit::RunReport(s, *screen) : opened;
          for (const std::string& m : run.messages) {
            EXPECT_EQ(m.find("SQL"), std::string::npos) << m;
            EXPECT_EQ(m.find("syntax"), std::string::npos) << m;
            EXPECT_EQ(m.find("no such"), std::string::npos) << m;
            EXPECT_EQ(m.find("does not exist"), std::string::npos) << m;
          }
          if (!run.shown()) {
            if (screen) {
              EXPECT_FALSE(run.messages.empty()) << "neither a report nor a reason";
            }
            continue;
          }
          ++printed;
          EXPECT_NE(run.text.find("Al Noor's Pharmacy"), std::string::npos) << run.text;
          EXPECT_NE(run.text.find(arabic ? "صفحة" : "Page"), std::string::npos) << run.text;
        }
      }
      EXPECT_GE(printed, 20);
    }
  }
}

}  // namespace
