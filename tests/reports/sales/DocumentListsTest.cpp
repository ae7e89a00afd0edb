// Point-of-sale sales, purchase orders and sales offers: which documents each criterion
// lists, the same rows on PostgreSQL, the refusals, and each template printed in both
// languages.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/settings/AppSetupData.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep419.h"
#include "reports/sales/Rep429.h"
#include "reports/sales/Rep453.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;

// Rows of criteria and expected document numbers are driven through three report screens. A row
// carries a function that fills in the screen; Check opens a fresh session for it, runs the report
// and compares either the refusal or the numbers listed, then has the statement just run compared
// on both engines. The order inside Check matters: settings go in before the screen opens,
// criteria before the run, and the last statement is asked for after it. The printing test at the
// end searches the report's text for names, totals and counts instead.
template <class Screen>
struct Case {
  const char* name;
  std::function<void(ReportSession&, Screen&)> criteria;
  // Compared as a whole vector, so order and repeats count. Rows with a refusal leave it empty,
  // since Check returns before reading it.
  Ids listed;
  // Null means the report must run without a message. It stands ahead of restrictUser and user, so
  // a row setting those has to write nullptr here first.
  const char* refusal = nullptr;
  bool restrictUser = false;
  int user = 2;
};

template <class Screen>
void Check(const Case<Screen>& c) {
  SCOPED_TRACE(c.name);
  ReportSession s({.user = c.user});
  // Set before the screen is opened, so the screen finds the setting in place whenever it reads
  // it.
  s.setup().RestrictUser = c.restrictUser;
  Screen& rep = s.open<Screen>();
  c.criteria(s, rep);
  // Takes away what was raised while the criteria were filled in, so that the messages compared
  // below belong to the run.
  s.takeMessages();
  const ReportRun run = reportkit::RunReport(s, rep);
  if (c.refusal) {
    EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
    EXPECT_FALSE(run.shown());
    // A refused report must also leave no rows behind it, not just stay off the screen.
    EXPECT_EQ(rep.Data("dbx"), nullptr);
    return;
  }
  // The streamed part is evaluated only when the expectation fails, so messages[0] is not read
  // from an empty list.
  EXPECT_TRUE(run.messages.empty()) << run.messages[0];
  EXPECT_TRUE(run.shown());
  EXPECT_EQ(reportkit::Listed(rep, "dbx"), c.listed);
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

// For boxes and combos; edits go through Type. ASSERT_TRUE returns from this helper alone, so
// after a failed change the case still runs on, with the failure recorded.
void Set(ReportSession& s, ui::Form& r, const char* name, const std::string& value) {
  ASSERT_TRUE(s.t().change(r, name, value).ok()) << name;
}
void Type(ReportSession& s, ui::Form& r, const char* name, const std::string& text) {
  ASSERT_TRUE(s.t().setText(r, name, text).ok()) << name;
}

TEST(Rep453, EachCriterionListsThePointOfSaleDocumentsOnBothEngines) {
  // With nothing set, store 1 gives three invoices, then two returns, the cancelled 204 behind
  // 501. Clearing C1 adds 203; F5 at "2" takes 204 out; the period takes 201 out. User 3,
  // restricted, loses 201 and 202 from the list of every store.
  const std::vector<Case<TRep453>> cases = {
      // Grouped by type, cancelled documents last in their group.
      {"invoices and returns of store 1", [](ReportSession&, TRep453&) {}, {201, 501, 204, 202, 31}},
      {"invoices", [](ReportSession& s, TRep453& r) { Set(s, r, "C5", "true"); }, {201, 501, 204}},
      {"returns", [](ReportSession& s, TRep453& r) { Set(s, r, "C6", "true"); }, {202, 31}},
      {"every store", [](ReportSession& s, TRep453& r) { Set(s, r, "C1", "false"); }, {201, 203, 501, 204, 202, 31}},
      {"undeleted", [](ReportSession& s, TRep453& r) { Set(s, r, "F5", "2"); }, {201, 501, 202, 31}},
      {"user 3 in every store", [](ReportSession& s, TRep453& r) { Set(s, r, "C1", "false"); }, {203, 501, 204, 31}, nullptr,
       true, 3},
      {"no store", [](ReportSession& s, TRep453& r) { Type(s, r, "F1", ""); }, {}, "Please,Enter the store number."},
      {"numbers missing", [](ReportSession& s, TRep453& r) { Set(s, r, "C2", "true"); }, {},
       "Please enter transaction(s) number(s)."},
      {"period",
       [](ReportSession& s, TRep453& r) {
         Set(s, r, "C3", "true");
         Type(s, r, "DateRange_a", "11-02-2024");
         Type(s, r, "DateRange_b", "13-02-2024");
       },
       {501, 204, 202, 31}},
  };
  for (const auto& c : cases) Check(c);
}

TEST(Rep419, EachCriterionListsThePurchaseOrdersOnBothEngines) {
  // Control names mean other things here than on TRep453: C1 and F1 are the order numbers, C2 the
  // dates and F5 the stores, while there C1 and F1 are the store and C2 the numbers. Stores 1-4
  // list 31 twice, because an order number can recur in another store.
  const std::vector<Case<TRep419>> cases = {
      {"orders of store 1, never the lacking list", [](ReportSession&, TRep419&) {}, {31, 33}},
      {"deleted", [](ReportSession& s, TRep419& r) { Set(s, r, "F4", "1"); }, {33}},
      {"undeleted", [](ReportSession& s, TRep419& r) { Set(s, r, "F4", "2"); }, {31}},
      {"stores 1-4", [](ReportSession& s, TRep419& r) { Type(s, r, "F5", "1-4"); }, {31, 31, 33}},
      {"numbers 31-32",
       [](ReportSession& s, TRep419& r) {
         Set(s, r, "C1", "true");
         Type(s, r, "F1", "31-32");
       },
       {31}},
      {"vendor 2",
       [](ReportSession& s, TRep419& r) {
         Set(s, r, "C3", "true");
         // The vendor is chosen on the control itself, not typed; the box ticked without a choice
         // is refused, as the next row shows.
         r.Vendor->Choose(2, "102");
       },
       {33}},
      {"no vendor chosen", [](ReportSession& s, TRep419& r) { Set(s, r, "C3", "true"); }, {},
       "Incorrect vendor number."},
      {"no store", [](ReportSession& s, TRep419& r) { Type(s, r, "F5", ""); }, {}, "Please, Enter the store number."},
      {"end left empty",
       [](ReportSession& s, TRep419& r) {
         Set(s, r, "C2", "true");
         Type(s, r, "DateRange_a", "01-02-2024");
       },
       {}, "Please enter date or date range."},
  };
  for (const auto& c : cases) Check(c);
}

TEST(Rep429, EachCriterionListsTheSalesOffersOnBothEngines) {
  // Commid takes a value one below the representative's number: "0" lists representative 1.
  // Storeid takes a single store, so "1,4" is refused where TRep419 accepts "1-4".
  const std::vector<Case<TRep429>> cases = {
      {"every offer of store 1, the deleted last", [](ReportSession&, TRep429&) {}, {41, 42, 43}},
      {"representative 1", [](ReportSession& s, TRep429& r) { Set(s, r, "Commid", "0"); }, {42}},
      {"representative 2", [](ReportSession& s, TRep429& r) { Set(s, r, "Commid", "1"); }, {41}},
      {"deleted", [](ReportSession& s, TRep429& r) { Set(s, r, "Status", "1"); }, {43}},
      {"customer 1",
       [](ReportSession& s, TRep429& r) {
         Set(s, r, "cCust_id", "true");
         r.Customer->Choose(1, "201");
       },
       {42, 43}},
      {"store 4", [](ReportSession& s, TRep429& r) { Type(s, r, "Storeid", "4"); }, {44}},
      {"a store list", [](ReportSession& s, TRep429& r) { Type(s, r, "Storeid", "1,4"); }, {},
       "Please, Enter Store number."},
      {"no customer chosen", [](ReportSession& s, TRep429& r) { Set(s, r, "cCust_id", "true"); }, {},
       "Incorrect customer number."},
  };
  for (const auto& c : cases) Check(c);
}

TEST(DocumentLists, PrintInArabicAndEnglish) {
  struct Print {
    bool arabic;
    std::function<ReportRun(ReportSession&)> run;
    std::vector<std::string> texts;
  };
  // The Arabic POS row keeps the store box, so its sales are 135.00, not 201.00: the 66.00 of
  // document 203 is left out, and 135.00 - 38.50 = 96.50. "Orders : 2" and "Offers : 3" count the
  // deleted documents too.
  const Print prints[] = {
      // The store box cleared: every store listed, the store typed still in the header.
      {false,
       [](ReportSession& s) {
         auto& r = s.open<TRep453>();
         Set(s, r, "C1", "false");
         return reportkit::RunReport(s, r);
       },
       // Sales 55 + 80 + 66 less returns 11 + 27.50; the cancelled 44 counts nothing.
       {"POS Sales & rejections", "Store : 1 Main branch", "Al Amal Pharmacy", "D'Souza Clinic", "201.00", "38.50",
        "162.50"}},
      {true, [](ReportSession& s) { return reportkit::RunReport(s, s.open<TRep453>()); },
       {"الفرع الرئيسي", "عيادة دي سوزا", "135.00", "38.50", "96.50"}},
      {false, [](ReportSession& s) { return reportkit::RunReport(s, s.open<TRep419>()); },
       {"Purchase Order Report", "United Medicine Co.", "O'Neil Pharma", "Cancelled order", "Orders : 2"}},
      {true, [](ReportSession& s) { return reportkit::RunReport(s, s.open<TRep419>()); },
       {"طلبات الشراء", "شركة الدواء المتحدة", "Cancelled order"}},
      {false, [](ReportSession& s) { return reportkit::RunReport(s, s.open<TRep429>()); },
       {"Sales offers", "Main branch", "Hassan Ali", "Mona Fathy", "D'Souza Clinic", "485.25", "Offers : 3"}},
      {true, [](ReportSession& s) { return reportkit::RunReport(s, s.open<TRep429>()); },
       {"عيادة دي سوزا", "Hassan Ali", "485.25"}},
  };
  for (const Print& p : prints) {
    // The first text names the row in a failure, so a row needs at least one.
    SCOPED_TRACE(p.texts[0]);
    ReportSession s({.arabic = p.arabic});
    const ReportRun run = p.run(s);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : p.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
  }
}

}  // namespace
