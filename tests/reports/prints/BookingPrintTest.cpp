// The item booking print: one header and its numbered lines with the totals, the
// "Deleted" band of a cancelled booking, nothing of another store's booking, and the
// right of its print key. Its own test program, so the bookings it adds to the fixture
// reach no other print's test.
#include <gtest/gtest.h>

#include <string>

#include "frame/security/PrintRegistry.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using settingstest::Engine;

std::string flat(std::string text) {
  // Line breaks become spaces and runs of spaces shrink to one, so an expected text can span
  // columns and lines: "1   P500" is found as "1 P500".
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// Bookings 61 (three lines) and 62 (cancelled) of store 1, and 61 of store 4.
void addBookings(Engine e) {
  static bool done[2] = {false, false};
  // The tests of this program share one fixture per engine, so the rows go in once. The flag is
  // set before the inserts, so a failed attempt is not repeated by later tests.
  if (done[static_cast<int>(e)]) return;
  done[static_cast<int>(e)] = true;
  // The pointer is used unchecked, so callers first ask whether FixtureDb gives a database for
  // this engine.
  db::Connection& c = reportkit::FixtureDb(e)->conn();
  // Booking 61 of store 1 adds up to 2 x 30 = 60, 50 - 5 = 45 and 30, which is 135, and 139.5 with
  // the tax of 4.5. Its Row_id values are 1, 2 and 4, so a printed line number 3 cannot come from
  // Row_id. The 999 amounts and VITC belong to store 4 and show up in a print if stores are mixed.
  for (const char* sql : {
           "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, TaxAmount, "
           "Net_cost, Deleted, Remarks) VALUES (1, 9, 61, 20240301, 1, 2, 135, 4.5, 139.5, 0, 'Call first')",
           "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, "
           "Deleted) VALUES (1, 9, 62, 20240302, 2, 2, 20, 20, 1)",
           "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, "
           "Deleted) VALUES (4, 9, 61, 20240303, 2, 2, 999, 999, 0)",
           "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
           "Qty_out, Price, Disc_a) VALUES (1, 9, 61, 1, 'P500', 20240301, 1, 1, 2, 2, 30, 0), "
           "(1, 9, 61, 2, 'AMX250', 20240301, 1, 1, 1, 1, 50, 5), (1, 9, 61, 4, 'P500', 20240301, 2, 1, 1, 1, 30, 0), "
           "(1, 9, 62, 1, 'P500', 20240302, 1, 1, 1, 1, 20, 0), (4, 9, 61, 1, 'VITC', 20240303, 1, 1, 1, 1, 999, 0)",
       }) {
    const auto r = c.exec(sql);
    // A fatal assertion here leaves only this function; the calling test goes on.
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  // The print reads through the session's own connection, which sees these rows only after the
  // commit.
  ASSERT_TRUE(c.commit()) << c.lastError();
}

ReportRun print(ReportSession& s, Engine e, int store, int booking) {
  // A static initializer runs once, so the prints are registered at the first call and not again
  // for later tests.
  static const bool registered = [] {
    RegisterDocumentPrints();
    return true;
  }();
  (void)registered;
  (void)e;
  return reportkit::RunPrint(s, [&] { CallPrint("PrintWebBooking", {store, booking}); });
}

class BookingPrint : public testing::TestWithParam<Engine> {};

TEST_P(BookingPrint, OneHeaderItsNumberedLinesAndTotals) {
  // The bookings are added before the session is opened. Without PostgreSQL the guard skips this
  // step, and the test is then skipped by the available() check.
  if (reportkit::FixtureDb(GetParam())) addBookings(GetParam());
  ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  const ReportRun run = print(s, GetParam(), 1, 61);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  const std::string text = flat(run.text);
  std::size_t at = 0;
  for (const char* piece : {"Items booking details", "61", "Main branch", "Al Amal Pharmacy", "Call first", "1 P500",
                            "Panadol 500", "60.00", "2 AMX250", "45.00", "3 P500", "Items total", "135.00", "Tax :", "4.50",
                            "Total", "139.50"}) {
    const std::size_t found = text.find(piece, at);
    EXPECT_NE(found, std::string::npos) << piece << " in order in: " << text;
    // The position moves to the start of each match, so the pieces must appear in this order.
    // After a miss it stays put, and the remaining pieces are still checked from the last one
    // found.
    if (found != std::string::npos) at = found;
  }
  // "Deleted" would mean the cancelled band on a live booking; VITC and 999 would come from store
  // 4's booking with the same number.
  for (const char* absent : {"Deleted", "VITC", "999", "Purchase Order"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_P(BookingPrint, ACancelledBookingPrintsItsBand) {
  if (reportkit::FixtureDb(GetParam())) addBookings(GetParam());
  ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  const ReportRun run = print(s, GetParam(), 1, 62);
  ASSERT_TRUE(run.shown());
  // Booking 62 has Deleted = 1. Flattening brings the two words next to each other even if the PDF
  // text puts them on separate lines.
  EXPECT_NE(flat(run.text).find("Deleted Deleted"), std::string::npos) << run.text;
}

TEST_P(BookingPrint, InArabic) {
  if (reportkit::FixtureDb(GetParam())) addBookings(GetParam());
  ReportSession s({.engine = GetParam(), .arabic = true});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  const ReportRun run = print(s, GetParam(), 1, 61);
  ASSERT_TRUE(run.shown());
  const std::string text = flat(run.text);
  // Each piece is searched from the start of the text, so unlike the English test this one does
  // not check order.
  for (const char* piece : {"سند حجز أصناف", "الفرع الرئيسي", "139.50"}) EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST_P(BookingPrint, WithoutTheRightTheMessageAndNoPrint) {
  if (reportkit::FixtureDb(GetParam())) addBookings(GetParam());
  // OpenRight refuses only the opening of this key and grants the other rights. The booking is the
  // one the first test prints, so the refusal comes from the right and not from missing data.
  ReportSession s({.engine = GetParam(), .user = 3, .rights = {reportkit::OpenRight("Rep442_1_Booking_Site", false)}});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  const ReportRun run = print(s, GetParam(), 1, 61);
  EXPECT_FALSE(run.shown());
  EXPECT_EQ(run.messages, std::vector<std::string>{"You do not have permission to do this task"});
}

TEST_P(BookingPrint, ANumberThatIsNoBookingOfThatStorePrintsNothing) {
  if (reportkit::FixtureDb(GetParam())) addBookings(GetParam());
  ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  for (int booking : {0, 999}) EXPECT_FALSE(print(s, GetParam(), 1, booking).shown()) << booking;
  // The number 61 was added for stores 1 and 4, so asking for it in store 2 shows that the store
  // takes part in the lookup.
  EXPECT_FALSE(print(s, GetParam(), 2, 61).shown()) << "booking 61 is of store 1";
}

INSTANTIATE_TEST_SUITE_P(Engines, BookingPrint, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine>& i) {
                           // Names the cases by engine, as in
                           // Engines/BookingPrint.InArabic/Sqlite; by default GoogleTest would
                           // number them 0 and 1.
                           return i.param == Engine::Sqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
