// The voucher reports against the vouchers the books posted: each lists the vouchers meant
// (cancelled ones too when asked, marked), and its totals are the live vouchers' sums worked
// out here, never counting a cancelled one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ReconcileFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/accounting/CashReports.h"
#include "reports/purchases/Rep426.h"
#include "reports/sales/Rep434.h"
#include "support/ExpectBooksBalance.h"

namespace {

using reconcile::Books;
using reconcile::Voucher;
using reportkit::Figure;
using reportkit::ReportRun;
using reportkit::ReportSession;

using Pick = std::function<bool(const Voucher&)>;

struct Sums {
  Currency debits, credits, everything;  // everything: the credits with the cancelled ones
};
Sums SumsOf(const Books& b, const Pick& pick) {
  Sums s;
  for (const Voucher& v : b.vouchers()) {
    if (!pick(v)) continue;
    s.everything = s.everything + v.credits;
    if (v.cancelled) continue;
    s.debits = s.debits + v.debits;
    s.credits = s.credits + v.credits;
  }
  return s;
}

// The numbers of the vouchers picked, in the order given by key.
template <class Key>
std::vector<int> Numbers(const Books& b, const Pick& pick, Key key) {
  std::vector<Voucher> picked;
  for (const Voucher& v : b.vouchers())
    if (pick(v)) picked.push_back(v);
  std::stable_sort(picked.begin(), picked.end(), [&](const Voucher& x, const Voucher& y) { return key(x) < key(y); });
  std::vector<int> ids;
  for (const Voucher& v : picked) ids.push_back(v.id);
  return ids;
}

bool Has(const ReportRun& run, const std::string& text) { return run.text.find(text) != std::string::npos; }

struct Report {
  const char* name;
  std::function<TReportScreen&(ReportSession&)> open;
  Pick pick;
  std::vector<int> (*order)(const Books&, const Pick&);
  bool marksCancelled;
};

std::vector<int> ByDeletedThenDay(const Books& b, const Pick& p) {
  return Numbers(b, p, [](const Voucher& v) { return std::make_tuple(v.cancelled, v.date, v.type, v.id); });
}
std::vector<int> ByDay(const Books& b, const Pick& p) {
  return Numbers(b, p, [](const Voucher& v) { return std::make_tuple(v.date, v.type, v.id); });
}

const Report kReports[] = {
    {"customers' vouchers", [](ReportSession& s) -> TReportScreen& { return s.open<TRep434>(); },
     [](const Voucher& v) { return v.cust > 0; }, ByDeletedThenDay, true},
    {"vendors' vouchers", [](ReportSession& s) -> TReportScreen& { return s.open<TRep426>(); },
     [](const Voucher& v) { return v.vendor > 0; }, ByDay, true},
    // The books' vendor vouchers move the main box (the company setting when it is not stored).
    {"financial transactions",
     [](ReportSession& s) -> TReportScreen& {
       s.setup().PurchaseAffectCashBox = true;
       return s.open<TRep436>();
     },
     [](const Voucher&) { return true; }, ByDay, true},
    // The cash book: the live vouchers paid in cash, every kind moving the box here.
    {"cash book",
     [](ReportSession& s) -> TReportScreen& {
       s.setup().PurchaseAffectCashBox = true;
       return s.open<TRep435>();
     },
     [](const Voucher& v) { return v.payMode == 0 && !v.cancelled; }, ByDay, false},
};

TEST(VoucherReports, ListTheVouchersAndTotalOnlyTheLiveOnes) {
  for (db::Kind kind : {db::Kind::Sqlite, db::Kind::Postgres}) {
    Books* b = reconcile::BooksOf(kind);
    if (!b) continue;
    for (const Report& r : kReports) {
      for (bool arabic : {false, true}) {
        SCOPED_TRACE(std::string(r.name) + (arabic ? " Arabic" : " English") +
                     (kind == db::Kind::Sqlite ? " SQLite" : " PostgreSQL"));
        ReportSession s(b->session(arabic));
        TReportScreen& rep = r.open(s);
        const ReportRun run = reportkit::RunReport(s, rep);
        ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
        EXPECT_EQ(reportkit::Listed(rep, "dbx"), r.order(*b, r.pick));
        const Sums sums = SumsOf(*b, r.pick);
        for (const Currency c : {sums.debits, sums.credits}) EXPECT_TRUE(Has(run, Figure(c))) << Figure(c) << "\n" << run.text;
        if (sums.everything != sums.credits) {
          EXPECT_FALSE(Has(run, Figure(sums.everything))) << run.text;
          EXPECT_EQ(Has(run, arabic ? "ملغي" : "Deleted"), r.marksCancelled) << run.text;
        }
      }
    }
    ExpectBooksBalance(b->stock().conn());
  }
}

// Asked for the live vouchers only, the lists leave the cancelled ones out.
TEST(VoucherReports, TheLiveOnesOnlyWhenAsked) {
  Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (const Report& r : kReports) {
    if (!r.marksCancelled) continue;
    SCOPED_TRACE(r.name);
    ReportSession s(b->session(false));
    TReportScreen& rep = r.open(s);
    ASSERT_TRUE(s.t().change(rep, "Status", "2").ok());
    const ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const Pick live = [&](const Voucher& v) { return r.pick(v) && !v.cancelled; };
    EXPECT_EQ(reportkit::Listed(rep, "dbx"), r.order(*b, live));
    EXPECT_FALSE(Has(run, "Deleted")) << run.text;
  }
}

}  // namespace
