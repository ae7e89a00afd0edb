// The web booking print and the delivery board's three prints, read back from the PDF in
// both languages: the booking's number, customer and lines; "Print Current" only the
// current booking, "Print All" and "Print Summary" every booking found.
#include <gtest/gtest.h>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "reports/kit/ReportKit.h"
#include "frame/security/PrintRegistry.h"
#include "reports/prints/DocumentPrints.h"
#include "webshop/DeliveryBoard.h"
#include "webshop/WebShopScreens.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;

// Two web bookings of store 1 on the fixture, written once for this program.
void Bookings(ReportSession& s) {
  // Each test calls this, but inserting the same bookings again would add them twice. The flag is
  // set before the work starts, so a failed insert is reported once and not tried again.
  static bool written = false;
  if (written) return;
  written = true;
  RegisterWebShop();
  RegisterDocumentPrints();
  db::Connection& c = *s.module().Conn->Db();
  // The money fits the lines: 901 has 4 at 10 with 1.5 of tax each, so 40 + 6 = 46; 902 has 7 at
  // 10 without tax, so 70. They differ in customer and item, which lets a print be checked for
  // what must be absent.
  for (const char* sql : {
           "Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, ISWebSite, "
           "DeliveryStatus_id, Items_cost, TaxAmount, Net_cost) Values (1, 9, 901, 20260105, 1, 0, 1, 3, 40, 6, 46)",
           "Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, ISWebSite, "
           "DeliveryStatus_id, Items_cost, TaxAmount, Net_cost) Values (1, 9, 902, 20260106, 2, 0, 1, 4, 70, 0, 70)",
           "Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
           "Unit_id, Unit_qty, Qty, Price, TaxAmount) Values (1, 9, 901, 1, 'P500', 1, 20260105, 0, 1, 1, 4, 10, 1.5)",
           "Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
           "Unit_id, Unit_qty, Qty, Price, TaxAmount) Values (1, 9, 902, 1, 'VITC', 1, 20260106, 0, 1, 1, 7, 10, 0)"}) {
    auto r = c.exec(sql);
    ASSERT_TRUE(r.ok) << r.error;
  }
  // The rows have to outlast this session, since the later tests open sessions of their own and do
  // not insert them again.
  ASSERT_TRUE(c.commit());
}

// Looks in the text read back from the PDF, so it tells that a word was printed but not where on
// the page.
bool Has(const ReportRun& run, const std::string& text) { return run.text.find(text) != std::string::npos; }

TEST(WebShopPrints, TheWebBookingInBothLanguages) {
  // A new session for each language, on the same two bookings.
  for (bool arabic : {false, true}) {
    ReportSession s({.arabic = arabic});
    Bookings(s);
    // The page's Print runs the booking print of the registry.
    const ReportRun run = reportkit::RunPrint(s, [] { CallPrint("PrintWebBooking", {1, 901}); });
    ASSERT_TRUE(run.shown()) << arabic;
    EXPECT_TRUE(Has(run, arabic ? "سند حجز أصناف" : "Items booking details")) << run.text;
    EXPECT_TRUE(Has(run, "901")) << run.text;
    // (pdftotext splits the Arabic lam-alef ligature: the names are checked without it.)
    EXPECT_TRUE(Has(run, arabic ? "صيدلية" : "Al Amal Pharmacy")) << run.text;
    EXPECT_TRUE(Has(run, arabic ? "بنادول" : "Panadol 500")) << run.text;
    // Booking 902 is the one with this item, so finding it would mean the print had not kept to
    // the number asked for.
    EXPECT_FALSE(Has(run, arabic ? "فيتامين" : "Vitamin C")) << "another booking's line";
    // A booking that is not there prints nothing.
    EXPECT_FALSE(reportkit::RunPrint(s, [] { CallPrint("PrintWebBooking", {1, 0}); }).shown());
  }
}

TEST(WebShopPrints, ACustomerPrintsHisOwnBookingAndNoOneElses) {
  ReportSession s;
  Bookings(s);
  auto customer = std::make_shared<TzSecUserInfo>();
  customer->ISCustomer = true;
  customer->User_ID = 1;  // booking 901 is his, 902 another customer's
  // Replaces the session's user after the bookings are written, so the prints below run as
  // customer 1.
  s.module().UserInfo = customer;
  const ReportRun own = reportkit::RunPrint(s, [] { CallPrint("PrintWebBooking", {1, 901}); });
  ASSERT_TRUE(own.shown()) << testing::PrintToString(s.t().messages());
  EXPECT_TRUE(Has(own, "Panadol 500")) << own.text;
  // The same call with another customer's number must show no print at all, not an empty page.
  EXPECT_FALSE(reportkit::RunPrint(s, [] { CallPrint("PrintWebBooking", {1, 902}); }).shown());
  // Covers both prints: neither his own booking nor the one withheld may bring up a message about
  // permission.
  for (const std::string& m : s.t().messages()) EXPECT_EQ(m.find("permission"), std::string::npos) << m;
}

TEST(WebShopPrints, TheBoardPrintsTheCurrentOrEveryBooking) {
  for (bool arabic : {false, true}) {
    ReportSession s({.arabic = arabic});
    Bookings(s);
    auto& board = s.open<TBookCustomersDeliveryList>();
    // The board fills its list when Find is pressed; the checks and prints below need that list.
    s.t().click(board, "btnFind");
    ASSERT_NE(board.Bookings, nullptr);
    // Makes 901 the current row, which decides what the first print shows.
    s.t().run([&] { board.Bookings->Locate("Trans_ID", db::Value(901)); });
    const std::string amal = arabic ? "صيدلية" : "Al Amal Pharmacy";
    const std::string dsouza = arabic ? "عيادة دي سوزا" : "D'Souza Clinic";

    // The first argument limits the print to the current booking, the second asks for the summary.
    // The three calls go through current, all and summary.
    const ReportRun current = reportkit::RunPrint(s, [&] { board.PrintBoard(true, false); });
    ASSERT_TRUE(current.shown()) << arabic;
    EXPECT_TRUE(Has(current, arabic ? "قائمة التسليم" : "Book Customers Delivery List")) << current.text;
    EXPECT_TRUE(Has(current, amal)) << current.text;
    EXPECT_TRUE(Has(current, arabic ? "بنادول" : "Panadol 500")) << current.text;
    EXPECT_FALSE(Has(current, dsouza)) << "only the current booking";
    EXPECT_FALSE(Has(current, arabic ? "فيتامين" : "Vitamin C"));

    const ReportRun all = reportkit::RunPrint(s, [&] { board.PrintBoard(false, false); });
    // With the first argument false the position set above no longer matters: both customers must
    // appear.
    EXPECT_TRUE(Has(all, amal) && Has(all, dsouza)) << all.text;
    EXPECT_TRUE(Has(all, arabic ? "فيتامين" : "Vitamin C")) << all.text;

    const ReportRun summary = reportkit::RunPrint(s, [&] { board.PrintBoard(false, true); });
    EXPECT_TRUE(Has(summary, amal) && Has(summary, dsouza)) << summary.text;
    // 46 for booking 901 plus 70 for 902 is 116, so the total is right only if both bookings are
    // counted, each once.
    EXPECT_TRUE(Has(summary, "116.00")) << "the total of the net costs\n" << summary.text;
  }
}

}  // namespace
