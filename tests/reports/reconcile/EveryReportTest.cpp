// Every entry of the reports browser opened on the reconciliation books and run with the
// criteria it offers, in both languages and on both engines: each either prints its
// report with the firm's header or refuses with one of its own messages, never with the
// database's text.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "ReconcileFixture.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "reports/browser/RepGenricEntries.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/frame/ReportScreen.h"
#include "reports/registry/ReportsRegistry.h"

namespace {

void RegisterOnce() {
  static const bool registered = [] {
    RegisterReports();
    return true;
  }();
  (void)registered;
}

TEST(EveryReport, PrintsOrSaysWhyInBothLanguages) {
  RegisterOnce();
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

// The report screen the entry opened (null for a list print, which shows at once).
TReportScreen* OpenedScreen(reportkit::ReportSession& s, const char* key) {
  reportkit::RunPrint(s, [&] { OpenReport(key); });
  for (ui::Form* f : s.t().session().forms())
    if (auto* r = dynamic_cast<TReportScreen*>(f); r && !r->closed()) return r;
  return nullptr;
}

// The date edits of a period: two edits named for a date in one row of the screen.
std::vector<ui::Edit*> PeriodEdits(const ui::Form& screen) {
  std::vector<ui::Edit*> dates;
  for (const auto& c : screen.components()) {
    auto* e = dynamic_cast<ui::Edit*>(c.get());
    std::string name = c->name();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (e && name.find("date") != std::string::npos) dates.push_back(e);
  }
  if (dates.size() != 2 || dates[0]->parent() != dates[1]->parent()) return {};
  return dates;
}

// Every screen of the browser with a period refuses one that ends before it starts, in the
// session's language, and prints nothing.
TEST(EveryReport, RefusesAPeriodThatEndsBeforeItStarts) {
  RegisterOnce();
  reconcile::Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  // What a screen needs before its period is read: the one item, vendor or customer.
  const std::map<std::string, std::pair<const char*, const char*>> needs = {
      {"PrintRep408", {"F2", "PAR"}}, {"PrintRep423", {"VendorCode", "101"}}, {"PrintRep430", {"CustCode", "201"}}};
  int periods = 0;
  for (bool arabic : {false, true}) {
    const std::string reversed = arabic ? "تاريخ بداية الفترة بعد تاريخ نهايتها." : "The period starts after it ends.";
    for (const TRepGenricCategory& category : RepGenricCategories()) {
      for (const TRepGenricEntry& entry : category.Entries) {
        if (!ReportOpenerRegistered(entry.Key)) continue;
        SCOPED_TRACE(std::string(entry.Key) + (arabic ? " Arabic" : " English"));
        reportkit::ReportSession s(b->session(arabic));
        TReportScreen* screen = OpenedScreen(s, entry.Key);
        if (!screen) continue;
        const std::vector<ui::Edit*> period = PeriodEdits(*screen);
        if (period.empty()) continue;
        ++periods;
        // The period's own switch, when it has one, sits in its row.
        for (const auto& c : screen->components()) {
          auto* check = dynamic_cast<ui::CheckBox*>(c.get());
          if (check && check->parent() == period[0]->parent() && check->Visible && !check->Checked) {
            ASSERT_TRUE(s.t().change(*screen, check->name(), "true").ok());
          }
        }
        if (const auto need = needs.find(entry.Key); need != needs.end()) {
          ASSERT_TRUE(s.t().setText(*screen, need->second.first, need->second.second).ok());
        }
        ASSERT_TRUE(s.t().setText(*screen, period[0]->name(), "31/03/2024").ok());
        ASSERT_TRUE(s.t().setText(*screen, period[1]->name(), "01/03/2024").ok());
        const reportkit::ReportRun run = reportkit::RunReport(s, *screen);
        EXPECT_FALSE(run.shown());
        ASSERT_EQ(run.messages.size(), 1u);
        if (run.messages[0] == reversed) continue;
        // Another criterion the screen needs refused first: the same screen with the period
        // the right way round is refused with that message too.
        ASSERT_TRUE(s.t().setText(*screen, period[0]->name(), "01/03/2024").ok());
        ASSERT_TRUE(s.t().setText(*screen, period[1]->name(), "31/03/2024").ok());
        EXPECT_EQ(reportkit::RunReport(s, *screen).messages, run.messages);
      }
    }
  }
  EXPECT_GT(periods, 0);
}

}  // namespace
