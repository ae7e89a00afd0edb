// The reports against the books they describe: each total and each row worked out from the
// documents the fixture posted, and compared with what the report read and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ReconcileFixture.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/FirmShown.h"
#include "platform/report/MemoryRowSource.h"
#include "reports/purchases/Rep402.h"
#include "reports/sales/Rep432.h"
#include "reports/sales/Rep453.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep408.h"
#include "support/ExpectBooksBalance.h"

namespace {

using reconcile::Books;
using reportkit::Figure;
using reconcile::Posted;
using reportkit::ReportRun;
using reportkit::ReportSession;

// The tests that run over both engines take their books from BooksOf, which builds them once per
// engine and hands the same ones to later callers. A test that posted to them would change what
// later tests read, while documents() would still hold the original list.
const db::Kind kEngines[] = {db::Kind::Sqlite, db::Kind::Postgres};

// A plain substring search of the printed text, so an amount must first go through Figure to be
// spelled as the report prints it.
bool Has(const ReportRun& run, const std::string& text) { return run.text.find(text) != std::string::npos; }

// The four movement columns of an item in a store, from the documents.
struct Moves {
  // Quantities, not money. Transfers have no column of their own: they count as in or out
  // depending on which side the store is.
  Currency in, out, salesReturns, purchaseReturns;
  // Both kinds of return are kept as positive quantities and take their sign only here. PAR in
  // store 1: 105 in - 43 out + 3 sales returns - 0 purchase returns = 65.
  Currency stock() const { return in - out + salesReturns - purchaseReturns; }
};
// Adds up the fixture's documents, till ones included, without asking the database, so the result
// is independent of both the report and the stock tables. For AMX in store 1 it gives 60 in, 15
// out and 5 returned to the vendor, which leaves 40.
Moves MovesOf(const Books& b, int store, const std::string& item) {
  Moves m;
  for (const Posted& p : b.documents()) {
    if (p.cancelled) continue;
    const stocktest::Doc& d = p.doc;
    for (const stocktest::DocLine& l : d.lines) {
      if (l.item != item) continue;
      // This must come before the store check below, because a transfer belongs to the store that
      // sends it. Transfer 4/2 is store 2's document, yet its line of 5 out is 5 in for store 1.
      if (d.type == 4 && d.tstore == store) m.in = m.in + l.out;  // received from the other store
      if (d.store != store) continue;
      switch (d.type) {
        case 1: case 5: m.in = m.in + l.in; break;
        // An adjustment can go either way, so both sides of the line are added: the one in store 2
        // brings 2 PAR in, the one in store 1 takes 1 AMX out.
        case 3: m.in = m.in + l.in; m.out = m.out + l.out; break;
        case 2: case 4: case 7: m.out = m.out + l.out; break;
        case 6: m.purchaseReturns = m.purchaseReturns + l.out; break;
        case 8: m.salesReturns = m.salesReturns + l.in; break;
      }
    }
  }
  return m;
}

// A cell whose text does not parse as an amount reads as zero, and so compares equal to a column
// with no movement.
Currency Cell(const report::MemoryRowSource& rows, int row, const char* field) {
  return Currency::parse(rows.text(row, rows.fieldIndex(field))).value_or(Currency());
}

TEST(Reconcile, ItemsStockColumnsAddUpToTheStockInEveryRow) {
  for (db::Kind kind : kEngines) {
    Books* b = reconcile::BooksOf(kind);
    // Null means this engine's database is not available here; the engine is passed over rather
    // than failed.
    if (!b) continue;
    for (int store : {1, 2}) {
      for (bool detailed : {false, true}) {
        SCOPED_TRACE("store " + std::to_string(store) + (detailed ? " detailed" : " totals"));
        ReportSession s(b->session(false, store));
        TRep406& rep = s.open<TRep406>();
        ASSERT_TRUE(s.t().setText(rep, "F1", std::to_string(store)).ok());
        if (detailed) {
          ASSERT_TRUE(s.t().change(rep, "R2", "true").ok());
        }
        const ReportRun run = reportkit::RunReport(s, rep);
        ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
        const report::MemoryRowSource& rows = *rep.Rows();
        // Counts the rows per item. An item the report never listed reads as 0 through operator[],
        // which is what the check after the loop relies on.
        std::map<std::string, int> seen;
        for (int r = 0; r < rows.rowCount(); ++r) {
          const std::string item = rows.text(r, rows.fieldIndex("Item_id"));
          SCOPED_TRACE(item);
          ++seen[item];
          const Moves want = MovesOf(*b, store, item);
          EXPECT_EQ(Cell(rows, r, "StockIn"), want.in);
          EXPECT_EQ(Cell(rows, r, "StockOut"), want.out);
          EXPECT_EQ(Cell(rows, r, "SalesReject"), want.salesReturns);
          EXPECT_EQ(Cell(rows, r, "PurReject"), want.purchaseReturns);
          EXPECT_EQ(Cell(rows, r, "Stock"), want.stock());
          // A third source beside the report and the documents: the stock the engine itself keeps,
          // summed over the item's batches.
          EXPECT_EQ(b->number("Select Sum(Qty_in - Qty_out) From Items_stock Where Store_id = ? And Item_id = ?",
                              {store, item}),
                    want.stock());
        }
        // Every item the store holds, once (one batch each here).
        for (const char* item : {"PAR", "AMX"})
          EXPECT_EQ(seen[item], MovesOf(*b, store, item).stock() == Currency() ? 0 : 1) << item;
      }
    }
    // The books the reports were held to balance with their documents.
    ExpectBooksBalance(b->stock().conn());
  }
}

// Sales less returns (or purchases less returns) of a store's documents not cancelled.
Currency NetOf(const Books& b, int store, int type, int returnType) {
  // Till documents are skipped as well as other stores' ones, since the fixture gives them no net.
  // For store 1, sales come to 300 + 75 + 300 = 675 and returns to 30, so the net is 645;
  // purchases are 2000 less 100, so 1900.
  return reconcile::SumOf(b, [&](const Posted& p) {
    if (p.till || p.doc.store != store) return Currency();
    if (p.doc.type == type) return p.doc.net;
    if (p.doc.type == returnType) return Currency() - p.doc.net;
    return Currency();
  });
}
Currency TotalOf(const Books& b, int store, int type) {
  // SumOf has already dropped cancelled documents, so the cancelled sale of 180 and the cancelled
  // purchase of 200 never reach this test.
  return reconcile::SumOf(b, [&](const Posted& p) {
    return !p.till && p.doc.store == store && p.doc.type == type ? p.doc.net : Currency();
  });
}

TEST(Reconcile, DocumentListsTotalReturnsAgainstTheirDocumentsAndLeaveCancelledOnesOut) {
  for (db::Kind kind : kEngines) {
    Books* b = reconcile::BooksOf(kind);
    if (!b) continue;
    for (bool arabic : {false, true}) {
      SCOPED_TRACE(arabic ? "Arabic" : "English");
      {
        ReportSession s(b->session(arabic));
        TRep432& rep = s.open<TRep432>();
        const ReportRun run = reportkit::RunReport(s, rep);
        ASSERT_TRUE(run.shown());
        // One group per type, the cancelled sale listed but not counted.
        EXPECT_EQ(reportkit::Listed(rep, "dbX"), (std::vector<int>{1, 2, 5, 4, 1}));
        EXPECT_TRUE(Has(run, arabic ? "ملغي" : "Deleted")) << run.text;
        for (const Currency c : {TotalOf(*b, 1, 7), TotalOf(*b, 1, 8), NetOf(*b, 1, 7, 8)})
          EXPECT_TRUE(Has(run, Figure(c))) << Figure(c) << "\n" << run.text;
        // Not the sum of every document listed, cancelled ones and returns added in.
        Currency everything;
        // Goes over documents() directly because SumOf would leave the cancelled sale out. The
        // wrong total it builds is 300 + 75 + 180 + 300 + 30 = 885, a figure that differs from the
        // three expected above.
        for (const Posted& p : b->documents())
          if (!p.till && p.doc.store == 1 && (p.doc.type == 7 || p.doc.type == 8)) everything = everything + p.doc.net;
        EXPECT_FALSE(Has(run, Figure(everything))) << run.text;
      }
      {
        ReportSession s(b->session(arabic));
        TRep402& rep = s.open<TRep402>();
        const ReportRun run = reportkit::RunReport(s, rep);
        ASSERT_TRUE(run.shown());
        // Expects 2000, 100 and 1900. Counting the cancelled purchase would turn the first into
        // 2200.
        for (const Currency c : {TotalOf(*b, 1, 5), TotalOf(*b, 1, 6), NetOf(*b, 1, 5, 6)})
          EXPECT_TRUE(Has(run, Figure(c))) << Figure(c) << "\n" << run.text;
      }
    }
  }
}

// Types the period into the screen's range and runs the report.
ReportRun RunOver(ReportSession& s, const ui::Form& rep, const char* from, const char* to) {
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(s.t().setText(rep, "DateRange_a", from).ok());
  EXPECT_TRUE(s.t().setText(rep, "DateRange_b", to).ok());
  return reportkit::RunReport(s, rep);
}

TEST(Reconcile, ItemTransactionsComeInTheOrderOfTheDaysAndOnce) {
  for (db::Kind kind : kEngines) {
    Books* b = reconcile::BooksOf(kind);
    if (!b) continue;
    ReportSession s(b->session(false));
    TRep408_& rep = s.open<TRep408_>();
    ASSERT_TRUE(s.t().setText(rep, "F2", "PAR").ok());
    const ReportRun run = RunOver(s, rep, "01/01/2024", "31/03/2024");
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    // The store's movements of the item from the documents, day by day.
    std::vector<std::string> want;
    // The expected order is simply the order of the fixture's list, which runs by date; a document
    // added there out of date order would break this test. The two sales of 15 January keep their
    // listed order, 7/1 before 7/2.
    for (const Posted& p : b->documents()) {
      if (p.cancelled) continue;
      // A transfer is a movement of the receiving store too, so 4/2 from store 2 belongs in store
      // 1's list.
      const bool here = p.doc.store == 1 || (p.doc.type == 4 && p.doc.tstore == 1);
      for (const stocktest::DocLine& l : p.doc.lines)
        if (here && l.item == "PAR") want.push_back(std::to_string(p.doc.date) + " " + std::to_string(p.doc.type) + "/" +
                                                    std::to_string(p.doc.id));
    }
    const report::MemoryRowSource& rows = *rep.Rows();
    // The date is part of each key because till sale 7/1 of 25 January has the same type and
    // number as sale 7/1 of 15 January.
    std::vector<std::string> got;
    for (int r = 0; r < rows.rowCount(); ++r)
      got.push_back(rows.text(r, rows.fieldIndex("Trans_date")) + " " +
                    rows.text(r, rows.fieldIndex("Trans_type")) + "/" + rows.text(r, rows.fieldIndex("Trans_id")));
    // Comparing whole vectors catches a missing, repeated or misplaced row at once; eight
    // movements are expected.
    EXPECT_EQ(got, want);
    // The period covers the books from before their first document to after their last, so the
    // closing balance must equal the whole stock, 65.
    EXPECT_EQ(Cell(rows, rows.rowCount() - 1, "Balance"), MovesOf(*b, 1, "PAR").stock());
  }
}

TEST(Reconcile, RangesReadFromTheirStartInBothLanguages) {
  Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (bool arabic : {false, true}) {
    ReportSession s(b->session(arabic));
    TRep408_& rep = s.open<TRep408_>();
    ASSERT_TRUE(s.t().setText(rep, "F2", "PAR").ok());
    const ReportRun run = RunOver(s, rep, "01/02/2024", "29/02/2024");
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    std::string from, to;
    // The dates are spelled by the program's own routine, run within the session, so that they can
    // be matched against what that session printed.
    s.t().run([&] {
      from = SessionDateText(20240201);
      to = SessionDateText(20240229);
    });
    // "from" and the first day, then the last day, in the order the reader meets them
    // (pdftotext spaces the Arabic words and the dates its own way).
    const std::size_t word = run.text.find(arabic ? "من" : "from "), first = run.text.find(from, word),
                      last = run.text.find(to, first);
    // Each search starts where the previous one matched, and a search from npos finds nothing.
    // When the first word is missing, the later checks therefore fail with it.
    EXPECT_NE(word, std::string::npos) << run.text;
    EXPECT_NE(first, std::string::npos) << run.text;
    EXPECT_NE(last, std::string::npos) << run.text;
    if (!arabic) {
      EXPECT_TRUE(Has(run, "from " + from + " to " + to)) << run.text;
    }
  }
}

TEST(Reconcile, AReversedRangeIsRefused) {
  Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (bool arabic : {false, true}) {
    ReportSession s(b->session(arabic));
    TRep432& rep = s.open<TRep432>();
    ASSERT_TRUE(s.t().change(rep, "C3", "true").ok());
    const ReportRun run = RunOver(s, rep, "29/02/2024", "01/02/2024");
    EXPECT_FALSE(run.shown());
    // Comparing the whole list also requires that this is the only message, in the session's
    // language.
    EXPECT_EQ(run.messages, std::vector<std::string>{arabic ? "تاريخ بداية الفترة بعد تاريخ نهايتها."
                                                            : "The period starts after it ends."});
  }
}

}  // namespace

namespace {

TEST(Reconcile, TheFirmsTextsOfTheSessionsLanguage) {
  Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (bool arabic : {false, true}) {
    ReportSession s(b->session(arabic));
    // A reference into the session's settings, so the assignment of a new name further down
    // reaches the screen that is already open.
    TFirmInfo& firm = s.setup().FirmInfo;
    firm.FirmName = kFirmPlaceholders[0];
    firm.Address = kFirmPlaceholders[1];
    firm.Phone = kFirmPlaceholders[2];
    firm.Fax = kFirmPlaceholders[3];
    TRep402& rep = s.open<TRep402>();
    ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    // Not set yet: the Arabic placeholders in Arabic, nothing in English.
    EXPECT_EQ(Has(run, kFirmPlaceholders[0]), arabic) << run.text;
    EXPECT_EQ(Has(run, kFirmPlaceholders[1]), arabic) << run.text;
    // Saved: the next print has it.
    firm.FirmName = "Nile Pharmacy";
    // The same screen is run again without being reopened, so the firm's name has to be picked up
    // at each run and not only when the screen opens.
    run = reportkit::RunReport(s, rep);
    EXPECT_TRUE(Has(run, "Nile Pharmacy")) << run.text;
  }
}

}  // namespace
