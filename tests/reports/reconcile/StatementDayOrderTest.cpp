// A statement's day runs in the order its documents were made: an invoice, then the return
// of its goods made the same day (numbered lower in its own range), then the payment. The
// running balance after each printed line is what the account held at that moment; taking
// the return off before its invoice was put on would print a balance it never held.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/DocumentPosting.h"
#include "platform/ui/controls/Edit.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep423.h"
#include "reports/sales/Rep430.h"
#include "support/ExpectBooksBalance.h"

namespace {

using stocktest::C;

class StatementDayOrder : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    stocktest::StockSession& s = *seed;
    s.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    s.exec("INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2)");
    s.exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES "
           "(1, '101', 'شركة الدواء', 'Medicine Co.')");
    s.exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
           "(1, '201', 'صيدلية الأمل', 'Al Amal Pharmacy')");
    s.item("PAR", "Paracetamol 500");
    s.unit("PAR", 1, "1", "10", "15");
    // Before the day: purchase 3 (200.00) and sale 4 (90.00). On 10/04/2024, in the order
    // made: purchase 7 (500.00), its return 1 (120.00), a payment of 300.00; sale 9 (300.00),
    // its return 2 (50.00), a receipt of 100.00.
    const std::vector<stocktest::Doc> docs = {
        {1, 5, 3, 20240401, {{"PAR", 0, C("20"), {}}}, 0, 1, C("200")},
        {1, 7, 4, 20240402, {{"PAR", 0, {}, C("6")}}, 0, 1, C("90")},
        {1, 5, 7, 20240410, {{"PAR", 0, C("50"), {}}}, 0, 1, C("500")},
        {1, 6, 1, 20240410, {{"PAR", 0, {}, C("12")}}, 0, 1, C("120")},
        {1, 7, 9, 20240410, {{"PAR", 0, {}, C("20")}}, 0, 1, C("300")},
        {1, 8, 2, 20240410, {{"PAR", 0, C("3"), {}}}, 0, 1, C("50")},
    };
    for (const stocktest::Doc& d : docs)
      ASSERT_TRUE(stocktest::PostDocument(s, d)) << d.type << "/" << d.id << " " << s.stock->ErrorMsg;
    voucher(6, 1, 0, 1, C("300"), {}, 1);  // by cheque: the box never goes below zero
    voucher(0, 1, 1, 0, {}, C("100"), 0);
  }
  void TearDown() override {
    if (seed) ExpectBooksBalance(seed->conn());
    seed.reset();
    database.reset();
  }
  // A voucher of the day as the voucher screens post it: the row, the party's ledger and,
  // paid in cash (pay mode 0), the cash box.
  void voucher(int type, int id, int cust, int vendor, Currency debits, Currency credits, int payMode) {
    seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, "
               "User_id, Deleted) VALUES (?, ?, 20240410, ?, ?, ?, ?, ?, 2, 0)",
               {type, id, cust ? db::Value(cust) : db::Value(), vendor ? db::Value(vendor) : db::Value(), debits,
                credits, payMode});
    TCashLedger& l = *seed->stock->CashAdm;
    if (cust) {
      EXPECT_TRUE(l.UpdateCustLedger(cust, cust, 20240410, 20240410, debits, credits, false)) << l.ErrorMsg;
    }
    if (vendor) {
      EXPECT_TRUE(l.UpdateVendorLedger(vendor, vendor, 20240410, 20240410, debits, credits, false)) << l.ErrorMsg;
    }
    if (payMode == 0) {
      EXPECT_TRUE(l.UpdateCashLedger(20240410, 20240410, credits, debits, false, false)) << l.ErrorMsg;
    }
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
};

TEST_P(StatementDayOrder, TheReturnFollowsItsInvoiceAndTheBalanceNeverPassesAFigureTheAccountNeverHeld) {
  const struct {
    const char* what;
    bool vendor;
    const char* code;
    const char* opening;  // the balance brought forward
    std::vector<int> ids;
    // Each printed line: its amount and the balance after it.
    std::vector<std::vector<std::string>> printed;
    const char* never;  // the balance of the return taken off before its invoice
  } cases[] = {
      // Owed 200.00; + 500.00 = 700.00; - 120.00 = 580.00; - 300.00 paid = 280.00.
      {"vendor", true, "101", "200.00", {7, 1, 1},
       {{"500.00", "700.00"}, {"120.00", "580.00"}, {"300.00", "280.00"}}, "80.00"},
      // Owes 90.00; + 300.00 = 390.00; - 50.00 = 340.00; - 100.00 received = 240.00.
      {"customer", false, "201", "90.00", {9, 2, 1},
       {{"300.00", "390.00"}, {"50.00", "340.00"}, {"100.00", "240.00"}}, "40.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const stocktest::TestDatabase* d = database.get();
    reportkit::ReportSession s({.connect = [d] { return d->connect(); }});
    ASSERT_TRUE(s.available());
    TStatementScreen& rep = c.vendor ? static_cast<TStatementScreen&>(s.open<TRep423>())
                                     : static_cast<TStatementScreen&>(s.open<TRep430>());
    ASSERT_TRUE(s.t().setText(rep, c.vendor ? "VendorCode" : "CustCode", c.code).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "10/04/2024").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages.front());
    std::vector<int> ids;
    for (const TStatementLine& l : rep.Lines()) ids.push_back(l.Trans_id);
    EXPECT_EQ(ids, c.ids);
    // The printed lines in the order made, one after the other, each with its balance.
    std::size_t at = run.text.find(c.opening);
    ASSERT_NE(at, std::string::npos) << run.text;
    for (const auto& line : c.printed) {
      const std::size_t next = run.text.find(line[1], at);
      ASSERT_NE(next, std::string::npos) << line[1] << " after the earlier lines\n" << run.text;
      const std::size_t start = run.text.rfind('\n', next) + 1;
      const std::string printed = run.text.substr(start, run.text.find('\n', next) - start);
      EXPECT_NE(printed.find(line[0]), std::string::npos) << printed;
      at = next + line[1].size();
    }
    // No line prints the figure of the return taken off first: 80.00 (200 - 120) for the
    // vendor, 40.00 (90 - 50) for the customer, on its own and not as the end of another.
    for (std::size_t p = run.text.find(c.never); p != std::string::npos; p = run.text.find(c.never, p + 1))
      EXPECT_TRUE(p > 0 && (std::isdigit(static_cast<unsigned char>(run.text[p - 1])) || run.text[p - 1] == ','))
          << run.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementDayOrder, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
