// The books check on a small set of books kept by the engines: silent while they balance,
// and one line naming the row and both figures for each kind of figure put off by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockFixture.h"
#include "support/BooksCheck.h"

namespace {

using stocktest::C;

// Dates are whole numbers, year then month then day. The two lie in neighbouring months so that
// December's ledger rows have a November to carry forward from.
constexpr int kNov = 20261110, kDec = 20261205;

// Gives each test a fresh database of the engine under test with item A, customer 3 and vendor 2
// in it, and no documents. Tests that need balanced books call keepBooks first; the others write
// their own rows and look only at the lines that concern them.
class BooksCheckTest : public testing::TestWithParam<db::Kind> {
 protected:
  // The skip returns from SetUp before any database is made, and the test body then does not run,
  // so a machine without a Postgres server still passes the suite.
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    s = std::make_unique<stocktest::StockSession>(*database);
    s->item("A", "Aspirin");
    s->unit("A", 1, "1");
    s->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (3, 'C3', 'عميل', 'Walk-in')");
    s->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (2, 'V2', 'مورد', 'Vendor')");
  }

  // A document of one line whose goods are its net: the line's price (a purchase's net
  // cost) is the net, and so are the header's goods.
  void document(int type, int id, int date, const char* net, const char* party, int qtyRow, const char* qin,
                const char* qout) {
    // A column name cannot be bound as a parameter, so party is joined into the statement, and the
    // id bound last follows from it: 3 for Cust_id, otherwise vendor 2.
    s->exec(std::string("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Items_cost, Net_cost, ") +
                party + ") VALUES (1, ?, ?, ?, ?, ?, ?)",
            {type, id, date, C(net), C(net), std::string(party) == "Cust_id" ? 3 : 2});
    // Qty stays 1 whatever moves through stock, because the goods are recomputed as quantity times
    // price: the purchase of 10 for 100 must come to 100, not 1,000. The stock movement is carried
    // by Qty_in and Qty_out alone.
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
            "Qty, Qty_in, Qty_out, Price, Cost) VALUES (1, ?, ?, ?, 'A', ?, 1, 1, 1, ?, ?, ?, ?)",
            {type, id, qtyRow, date, C(qin), C(qout), C(net), C(net)});
  }

  // A purchase of 10 in November, a sale of 4 in December with 15 of 40 paid at once, a
  // till receipt of 9: every ledger as the engines post them.
  void keepBooks() {
    // The documents and vouchers come first, then the figures kept from them. The stock row and
    // the ledgers are written separately, so an amount changed here must be changed in its posting
    // below too, or the books no longer balance.
    document(5, 1, kNov, "100", "Vendor_id", 1, "10", "0");
    document(7, 1, kDec, "40", "Cust_id", 1, "0", "4");
    s->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Pay_mode, Cust_id, Debits, Credits) "
            "VALUES (0, 1, ?, 0, 3, 0, 15)",
            {kDec});
    // This receipt belongs to till 4 and reaches that till's own ledger, not the main cash box,
    // which therefore moves by 15 and not by 24.
    s->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Pay_mode, Debits, Credits) "
            "VALUES (4, 0, 1, ?, 0, 0, 9)",
            {kDec});
    // One batch row holds both months' movements, 10 in and 4 out, while the item ledger below
    // splits them by month: November ends at 10, and December opens at 10 and ends at the same 6
    // the batch holds.
    s->stockRow(1, "A", 0, 0, "10", "4");
    ASSERT_TRUE(s->stock->DoUpdateItemLedger("1", "A", 2026, 11, C("10"), Currency()));
    ASSERT_TRUE(s->stock->DoUpdateItemLedger("1", "A", 2026, 12, Currency(), C("4")));
    TCashLedger& l = *s->stock->CashAdm;
    // The purchase goes to the vendor's credit side, as money owed to him.
    ASSERT_TRUE(l.UpdateVendorLedger(2, 2, kNov, kNov, Currency(), C("100"), false)) << l.ErrorMsg;
    // The sale debits the customer with 40 and the receipt credits 15, so December moves by 25.
    // The tests below quote that 25 as the kept amount.
    ASSERT_TRUE(l.UpdateCustLedger(3, 3, kDec, kDec, C("40"), Currency(), false)) << l.ErrorMsg;
    ASSERT_TRUE(l.UpdateCustLedger(3, 3, kDec, kDec, Currency(), C("15"), false)) << l.ErrorMsg;
    // Money in is a credit on the voucher but a debit in the box's ledger, so the 15 is passed as
    // the first of the two amounts.
    ASSERT_TRUE(l.UpdateCashLedger(kDec, kDec, C("15"), Currency(), false, false)) << l.ErrorMsg;
    ASSERT_TRUE(l.POSDoUpdateCashLedger(2026, 12, C("9"), Currency(), false, "", 4)) << l.ErrorMsg;
  }

  // What the check says of the books with `sql` run, in a unit rolled back after.
  std::string disagreementsWith(const char* sql) {
    // EXPECT is used here and not ASSERT: an ASSERT cannot stand in a function that returns a
    // value, and the rollback has to run even after a failed statement, or the next case would
    // start on changed books.
    std::string lines;
    EXPECT_TRUE(s->conn().beginUnit());
    EXPECT_TRUE(s->conn().exec(sql)) << s->conn().lastError();
    lines = all(BooksDisagreements(s->conn()));
    EXPECT_TRUE(s->conn().rollback());
    return lines;
  }

  // Ends each line with a newline, so a search for a line plus its newline cannot match a longer
  // amount, such as 40 inside 400. Books that balance give an empty string.
  std::string all(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }

  // Declared before the session so that it is destroyed after it: members go in reverse order, and
  // the session is built on this database.
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> s;
};

// The ground for the tests that start from keepBooks: if the untouched books already gave a line,
// a line found after a change would prove little.
TEST_P(BooksCheckTest, BooksKeptByTheEnginesBalance) {
  keepBooks();
  EXPECT_EQ(all(BooksDisagreements(s->conn())), "");
}

// One change made by hand and the line it must bring about. The statement runs in a unit that is
// rolled back, so the cases do not build on one another. In the test of the returns an empty line
// means that the change must bring no line about a return.
struct Fault {
  const char* name;
  const char* sql;
  const char* line;  // the disagreement it must cause, word for word
};


TEST_P(BooksCheckTest, EachFigurePutOffIsNamedWithBothAmounts) {
  // Each case alters one side of a pair and leaves the other. With the invoice net at 41, for
  // example, the documents make 41 - 15 = 26 for the customer while the ledger still holds 25.
  const Fault faults[] = {
      {"batch sold once more", "UPDATE Items_stock SET Qty_out = 5",
       "batch store 1 item A batch 0 expiry 0: Qty_out: kept 5, from its documents 4"},
      {"line deleted without its stock", "UPDATE Trans_b SET Deleted = 1 WHERE Trans_type = 7",
       "batch store 1 item A batch 0 expiry 0: Qty_out: kept 4, from its documents 0"},
      {"item ledger month missed a sale", "UPDATE Items_ledger SET Qty_out = 0, Qty_end = 10 WHERE Month_id = 12",
       "item ledger store 1 item A month 2026-12: Qty_out: kept 0, from its documents 4"},
      {"item ledger month not carried",
       "UPDATE Items_ledger SET Qty_start = 9, Qty_end = 5 WHERE Month_id = 12",
       "item ledger store 1 item A month 2026-12: Qty_start (against the month before): kept 9, from its documents 10"},
      {"invoice net changed without its posting", "UPDATE Trans_a SET Net_cost = 41 WHERE Trans_type = 7",
       "customer 3 month 2026-12: moved: kept 25, from its documents 26"},
      {"customer row not refreshed", "UPDATE Customers SET Debits = 30 WHERE Cust_id = 3",
       "customer 3: balance on its Customers row: kept 30, from its documents 25"},
      {"purchase net changed", "UPDATE Trans_a SET Net_cost = 90 WHERE Trans_type = 5",
       "vendor 2 month 2026-11: moved: kept 100, from its documents 90"},
      {"vendor closing off", "UPDATE Vendors_ledger SET End_credits = 99",
       "vendor 2 month 2026-11: closing (against opening + moved): kept 99, from its documents 100"},
      {"receipt voucher without its cash", "UPDATE Vouchers SET Credits = 16",
       "main cash box month 2026-12: moved: kept 15, from its documents 16"},
      {"till voucher deleted without its cash", "UPDATE POS_Vouchers SET Deleted = 1",
       "till 4 month 2026-12: moved: kept 9, from its documents 0"},
      {"sale line repriced without its header", "UPDATE Trans_b SET Price = 41 WHERE Trans_type = 7",
       "sales invoice (Trans_a) 1/7/1: goods: kept 40, from its documents 41"},
      {"VAT on a header whose lines carry none", "UPDATE Trans_a SET TaxAmount = 6 WHERE Trans_type = 7",
       "sales invoice (Trans_a) 1/7/1: VAT: kept 6, from its documents 0"},
      {"purchase net beyond its lines", "UPDATE Trans_a SET Net_cost = 90 WHERE Trans_type = 5",
       "purchase invoice (Trans_a) 1/5/1: net: kept 90, from its documents 100"},
  };
  keepBooks();
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    const std::string lines = disagreementsWith(f.sql);
    // Searched for and not compared whole, since one change can put several figures off: an
    // invoice net of 41 disagrees with the customer's ledger and also with the invoice's own line
    // of 40.
    EXPECT_NE(lines.find(std::string(f.line) + "\n"), std::string::npos) << lines;
  }
  // Shows that the rollbacks restored everything; a change left behind by any case would appear
  // here.
  EXPECT_EQ(all(BooksDisagreements(s->conn())), "");
}

// A sale of 2 at 30.00 and 1 at 40.00, both at 10 % VAT, with 10.00 off the 100.00: shares
// 6.00 and 4.00, VAT 5.40 and 3.60 (2.70 and 3.60 a unit in the lines' VAT column), 9.00 in
// all, net 99.00. A line whose column holds its VAT before the header discount (3.00 a unit,
// 6.00) has the lines add up to 9.60 against the header's 9.00, and the check says so.
TEST_P(BooksCheckTest, EachLineHoldsTheVatItWasChargedAfterTheHeaderDiscount) {
  keepBooks();
  // Adds the invoice to books that already balance, so that the comparisons below can cover the
  // whole report and not just the lines of this invoice.
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, TaxAmount, "
          "Net_cost) VALUES (1, 7, 2, ?, 3, 100, 10, 9, 99)",
          {kDec});
  // Quantities are 2 and 1, but Qty_in and Qty_out are 0, so the invoice moves no stock and needs
  // neither a batch row nor an item ledger posting.
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
          "Qty_in, Qty_out, Price, TaxPercent, TaxAmount) VALUES (1, 7, 2, 1, 'A', ?, 1, 1, 2, 0, 0, 30, 10, 2.7), "
          "(1, 7, 2, 2, 'A', ?, 1, 1, 1, 0, 0, 40, 10, 3.6)",
          {kDec, kDec});
  TCashLedger& l = *s->stock->CashAdm;
  // The new net of 99 has to reach the customer's ledger, or his December movement would be
  // reported beside the VAT.
  ASSERT_TRUE(l.UpdateCustLedger(3, 3, kDec, kDec, C("99"), Currency(), false)) << l.ErrorMsg;
  EXPECT_EQ(all(BooksDisagreements(s->conn())), "");
  ASSERT_TRUE(s->conn().beginUnit());
  // The first line now holds 3.00 a unit: 2 x 3.00 + 3.60 = 9.60.
  ASSERT_TRUE(s->conn().exec("UPDATE Trans_b SET TaxAmount = 3 WHERE Trans_type = 7 AND Trans_id = 2 AND Row_id = 1"));
  const std::string lines = all(BooksDisagreements(s->conn()));
  ASSERT_TRUE(s->conn().rollback());
  // Compared whole: the header's VAT is recomputed from the lines' percent, still 9.00, so the
  // changed column disturbs this one figure and no other.
  EXPECT_EQ(lines, "sales invoice (Trans_a) 1/7/2: lines' VAT: kept 9.6, from its documents 9\n");
}

TEST_P(BooksCheckTest, EachReturnIsHeldToItsShareOfWhatItsDocumentCharged) {
  // Purchase 1: 3 at 3.3333, charged 10.00, returned one by one (3.33, 3.34, 3.33 by
  // their numbers). Purchase 2: 10 at 3.53, stored at 35.30, returned whole.
  auto purchase = [&](int id, const char* qty, const char* cost, const char* net) {
    // No stock, ledger or vendor posting goes with these purchases, so the books as a whole do not
    // balance here. The test therefore looks for lines about returns and ignores the others.
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, "
            "Deleted) VALUES (1, 5, ?, ?, 2, ?, ?, 0)",
            {id, kDec, C(net), C(net)});
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
            "Qty, Cost, Price, Qty_in, Qty_out, Deleted) VALUES (1, 5, ?, 1, 'A', ?, 1, 1, ?, ?, ?, ?, ?, 0)",
            {id, kDec, C(qty), C(cost), C(cost), C(qty), C(qty)});
  };
  // Writes a return with its net as its goods and no extra cost. Purch_Rej_InvID carries the
  // number of the purchase it gives back, which ties the return to the document its share is taken
  // from.
  auto giveBack = [&](int id, int invoice, const char* qty, const char* net) {
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Purch_Rej_InvID, Items_cost, "
            "Disc_a, TaxAmount, Extra_cost, Net_cost, Deleted) VALUES (1, 6, ?, ?, 2, ?, ?, 0, 0, 0, ?, 0)",
            {id, kDec, invoice, C(net), C(net)});
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
            "Qty, Qty_out, Return_id, Deleted) VALUES (1, 6, ?, 1, 'A', ?, 1, 1, ?, ?, 1, 0)",
            {id, kDec, C(qty), C(qty)});
  };
  // Goes in before its returns, whose running totals are 3.33, 6.67 and 10.00: the odd cent falls
  // on the second, and the third completes the charge exactly.
  purchase(1, "3", "3.3333", "10");
  purchase(2, "10", "3.53", "35.3");
  giveBack(1, 1, "1", "3.33");
  giveBack(2, 1, "1", "3.34");
  giveBack(3, 1, "1", "3.33");
  giveBack(4, 2, "10", "35.3");
  // Purchase 3: 4 at 2.40 (9.60) with an extra cost of 6.00, 15.60 stored rounded to 16.00,
  // returned whole: its return gives back the goods, the extra cost and the 0.40 rounding.
  purchase(3, "4", "2.4", "9.6");
  // The helper stores goods as net, so the extra cost and the rounded net are set afterwards: 9.60
  // + 6.00 = 15.60, kept as 16.00.
  s->exec("UPDATE Trans_a SET Extra_cost = 6, Net_cost = 16 WHERE Trans_type = 5 AND Trans_ID = 3");
  giveBack(5, 3, "4", "16");
  // The helper wrote 16 as goods; this splits it into 9.60 of goods and 6.00 of extra cost,
  // leaving 0.40 as rounding. Own_Extra_cost is 0 because the 6.00 is the purchase's and not a
  // charge of the return itself.
  s->exec("UPDATE Trans_a SET Items_cost = 9.6, Extra_cost = 6, Own_Extra_cost = 0 WHERE Trans_type = 6 AND "
          "Trans_ID = 5");
  // The right split must pass before the cases below can show that a wrong one is named.
  const std::string held = all(BooksDisagreements(s->conn()));
  EXPECT_EQ(held.find("return"), std::string::npos) << held;
  // The last purchase shows how a header is added up: with its extra cost gone, 9.60 + 0.40 makes
  // 10 against the net of 16, and with the rounding counted into the goods, 10 + 6 + 0.40 makes
  // 16.4. Cancelling return 1 makes return 2 the first, so its share falls from 3.34 to 3.33. A
  // return's extra cost of 1 on top of its 3.33 is accepted at 4.33, but one of -1 is not.
  const Fault faults[] = {
      {"an earlier return edited: the returns credit 10.01 of 10.00",
       "UPDATE Trans_a SET Net_cost = 3.34, Items_cost = 3.34 WHERE Trans_type = 6 AND Trans_ID = 1",
       "purchase return store 1 number 1 of purchase document store 1 number 1: Net_cost less Own_Extra_cost (against "
       "its share of the net): kept 3.34, from its documents 3.33"},
      {"a whole return counted with the totals rounding of today",
       "UPDATE Trans_a SET Net_cost = 35, Items_cost = 35 WHERE Trans_type = 6 AND Trans_ID = 4",
       "purchase return store 1 number 4 of purchase document store 1 number 2: Net_cost less Own_Extra_cost (against "
       "its share of the net): kept 35, from its documents 35.3"},
      {"a return's VAT off its share", "UPDATE Trans_a SET TaxAmount = 0.5 WHERE Trans_type = 6 AND Trans_ID = 2",
       "purchase return store 1 number 2 of purchase document store 1 number 1: TaxAmount (against its share of the "
       "VAT): kept 0.5, from its documents 0"},
      {"a return's extra cost comes on top of its share",
       "UPDATE Trans_a SET Extra_cost = 1, Net_cost = 4.33 WHERE Trans_type = 6 AND Trans_ID = 3", ""},
      {"a return's own extra cost comes on top of its share",
       "UPDATE Trans_a SET Own_Extra_cost = 1, Extra_cost = 1, Net_cost = 4.33 WHERE Trans_type = 6 AND Trans_ID = 3",
       ""},
      {"an own extra cost below nothing",
       "UPDATE Trans_a SET Own_Extra_cost = -1, Extra_cost = -1, Net_cost = 2.33 WHERE Trans_type = 6 AND Trans_ID = 3",
       "purchase return store 1 number 3 of purchase document store 1 number 1: Own_Extra_cost (an extra cost below "
       "nothing): kept -1, from its documents 0"},
      {"the completing return's extra cost kept inside its net",
       "UPDATE Trans_a SET Extra_cost = 0, Own_Extra_cost = 0 WHERE Trans_type = 6 AND Trans_ID = 5",
       "purchase return store 1 number 5 of purchase document store 1 number 3: Extra_cost less Own_Extra_cost "
       "(against its share of the extra cost): kept 0, from its documents 6"},
      {"the completing return's header short of its net by the extra cost",
       "UPDATE Trans_a SET Extra_cost = 0, Own_Extra_cost = NULL WHERE Trans_type = 6 AND Trans_ID = 5",
       "purchase return store 1 number 5 of purchase document store 1 number 3: Net_cost (against Items_cost - Disc_a "
       "+ TaxAmount + Extra_cost + its share of the rounding): kept 16, from its documents 10"},
      {"the rounding counted into the goods",
       "UPDATE Trans_a SET Items_cost = 10 WHERE Trans_type = 6 AND Trans_ID = 5",
       "purchase return store 1 number 5 of purchase document store 1 number 3: Net_cost (against Items_cost - Disc_a "
       "+ TaxAmount + Extra_cost + its share of the rounding): kept 16, from its documents 16.4"},
      {"a cancelled return gives its share to the next",
       "UPDATE Trans_a SET Deleted = 1 WHERE Trans_type = 6 AND Trans_ID = 1",
       "purchase return store 1 number 2 of purchase document store 1 number 1: Net_cost less Own_Extra_cost (against "
       "its share of the net): kept 3.34, from its documents 3.33"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    const std::string lines = disagreementsWith(f.sql);
    // An empty expected line turns the case round: the change is allowed, and no line may mention
    // a return.
    if (*f.line)
      EXPECT_NE(lines.find(std::string(f.line) + "\n"), std::string::npos) << lines;
    else
      EXPECT_EQ(lines.find("return"), std::string::npos) << lines;
  }
}

// A purchase of 1,000 strips at 2.4875 with 5 % VAT stored as a unit's VAT of 0.1244 times
// the quantity (124.40, net 2,611.90): its lines make VAT 124.375 -> 124.38 and a net of
// 2,611.88, and its line holds that VAT over its quantity, 0.12438. A till invoice's header is
// held to its own lines too.
TEST_P(BooksCheckTest, AHeaderStoredUnderAnotherVatRuleIsNamed) {
  // Replaces the header, so the same line can be held first to one VAT and net and then to
  // another. Trans_a is emptied whole, which is why the till invoice is added after the last call.
  auto purchase = [&](const char* vat, const char* net) {
    s->exec("DELETE FROM Trans_a");
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Items_cost, TaxAmount, Net_cost, "
            "Vendor_id) VALUES (1, 5, 2, ?, 2487.5, ?, ?, 2)",
            {kDec, C(vat).toDouble(), C(net)});
    // The column holds the VAT of one unit and the line has 1,000, so the total is divided by
    // 1,000. It is bound as a double because 0.12438 needs five decimals.
    s->exec("UPDATE Trans_b SET TaxAmount = ? WHERE Trans_type = 5", {C(vat).toDouble() / 1000});
  };
  // The line has to exist before the helper runs, since the helper updates its VAT column and does
  // not insert it.
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
          "Cost, TaxPercent, TaxAmount) VALUES (1, 5, 2, 1, 'A', ?, 1, 1, 1000, 2.4875, 5, 0.1244)",
          {kDec});
  purchase("124.40", "2611.90");
  std::string lines = all(BooksDisagreements(s->conn()));
  EXPECT_NE(lines.find("purchase invoice (Trans_a) 1/5/2: VAT: kept 124.4, from its documents 124.38\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("purchase invoice (Trans_a) 1/5/2: net: kept 2611.9, from its documents 2611.88\n"),
            std::string::npos)
      << lines;
  // The same line under a header that follows the arithmetic: no line about the purchase may
  // remain, whatever else these unposted books report.
  purchase("124.38", "2611.88");
  lines = all(BooksDisagreements(s->conn()));
  EXPECT_EQ(lines.find("purchase invoice"), std::string::npos) << lines;

  // Its VAT is 5 % of the whole 903.60, which is 45.18.
  s->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Disc_a, "
          "TaxAmount, Net_cost) VALUES (4, 1, 7, 1, ?, 903.6, 0, 45.18, 948.78)",
          {kDec});
  // Taken line by line, 5 % of 832.50 is 41.625, rounded to 41.63, and 5 % of 71.10 is 3.555,
  // rounded to 3.56. Together they make 45.19, a cent more than the header holds.
  s->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, Unit_id, "
          "Qty, Price, TaxPercent) VALUES (1, 7, 1, 4, 1, 'A', ?, 1, 1, 832.5, 5), (1, 7, 1, 4, 2, 'A', ?, 1, 1, 71.1, 5)",
          {kDec, kDec});
  lines = all(BooksDisagreements(s->conn()));
  EXPECT_NE(lines.find("till invoice (Trans_pos_a) 1/7/4/1: VAT: kept 45.18, from its documents 45.19\n"),
            std::string::npos)
      << lines;
}

// A till sale of terminal 4 took 9 in cash (the keepBooks receipt, now its voucher) and a
// return of it gave 2 back through its refund voucher: the sale keeps 7. Each document's
// money is held to the vouchers that booked it.
TEST_P(BooksCheckTest, ATillsDocumentsAreHeldToTheirVouchers) {
  keepBooks();
  // Ties the receipt of 9 to sale 1 of store 1. There is no WHERE because the table holds just
  // that voucher so far, so this must run before the refund voucher is added.
  s->exec("UPDATE POS_Vouchers SET Source_type = 7, Source_id = 1, Store_id = 1");
  // Amount_Cash is what the sale keeps after the refund, 9 - 2 = 7. Goods and net are 0 and there
  // are no lines, so the check of headers against lines finds nothing to report.
  s->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
          "Amount_Cash, Amount_Credit, AmountRejected) VALUES (4, 1, 7, 1, ?, 0, 0, 7, 0, 0)",
          {kDec});
  // The three Rej_ columns name the sale given back by store, number and till.
  s->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
          "Amount_Cash, Rej_Store_id, Rej_Trans_id, Rej_Cashier_id) VALUES (4, 1, 8, 1, ?, 0, 0, 2, 1, 1, 4)",
          {kDec});
  // A refund is a voucher of type 1 with its amount in Debits. Source_type 8 and Source_id 1 point
  // at the return and not at the sale.
  s->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Source_type, Source_id, Store_id, "
          "Pay_mode, Debits, Credits) VALUES (4, 1, 1, ?, 8, 1, 1, 0, 2, 0)",
          {kDec});
  // Takes the 2 out of till 4's December as well, so its ledger moves by 7, as its two vouchers
  // do.
  ASSERT_TRUE(s->stock->CashAdm->POSDoUpdateCashLedger(2026, 12, Currency(), C("2"), false, "", 4));
  // An ASSERT, since the cases below mean nothing unless the sale, the return and the vouchers
  // agree to begin with.
  ASSERT_EQ(all(BooksDisagreements(s->conn())), "");
  // A sale's cash is counted with what was refunded: 8 kept and 2 given back make 10 against the
  // receipt of 9. A cancelled return counts as a refund of 0, so the voucher left behind stands
  // alone at 2.
  const Fault faults[] = {
      {"sale's cash changed without a voucher", "UPDATE Trans_pos_a SET Amount_Cash = 8 WHERE Trans_type = 7",
       "till sale (Trans_pos_a) 1/7/4/1: cash kept and refunded, against its cash vouchers: kept 10, from its "
       "documents 9"},
      {"card taken without a voucher", "UPDATE Trans_pos_a SET Amount_Credit = 3 WHERE Trans_type = 7",
       "till sale (Trans_pos_a) 1/7/4/1: card, against its card vouchers: kept 3, from its documents 0"},
      {"refund voucher changed without its return", "UPDATE POS_Vouchers SET Debits = 3 WHERE Trans_type = 1",
       "till return (Trans_pos_a) 1/8/4/1: refund, against its refund vouchers: kept 2, from its documents 3"},
      {"return cancelled, its refund left", "UPDATE Trans_pos_a SET Deleted = 1 WHERE Trans_type = 8",
       "till return (Trans_pos_a) 1/8/4/1: refund, against its refund vouchers: kept 0, from its documents 2"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    const std::string lines = disagreementsWith(f.sql);
    EXPECT_NE(lines.find(std::string(f.line) + "\n"), std::string::npos) << lines;
  }
}

TEST_P(BooksCheckTest, SeededStockIsHeldToItsBaseline) {
  keepBooks();
  // Opening stock with no document behind it, nor a ledger month: A's ledger ends at the 6
  // its other batch holds.
  s->stockRow(1, "A", 7, 0, "50", "0");
  // The seeded 50 puts two figures off in opposite directions: the batch is 50 above its
  // documents, and the ledger's end of 6 is 50 below the stock of 56.
  EXPECT_EQ(all(BooksDisagreements(s->conn())),
            "batch store 1 item A batch 7 expiry 0: Qty_in: kept 50, from its documents 0\n"
            "item ledger store 1 item A: last month's end (against its stock): kept 6, from its documents 56\n");
  // Taken after the seeding, so the +50 and the -50 become the differences that later checks
  // expect.
  const books::Baseline base = books::TakeBaseline(s->conn());
  EXPECT_EQ(all(BooksDisagreements(s->conn(), &base)), "");
  // One unit less leaves differences of 49 and -49. Both are named although the figures moved
  // toward their documents, because the check holds to the baseline difference and not to the
  // smaller one.
  s->exec("UPDATE Items_stock SET Qty_in = 49 WHERE Batch_id = 7");
  EXPECT_EQ(all(BooksDisagreements(s->conn(), &base)),
            "batch store 1 item A batch 7 expiry 0: Qty_in: kept 49, from its documents 0 (off by 50 at the start)\n"
            "item ledger store 1 item A: last month's end (against its stock): kept 6, from its documents 55 (off by "
            "-50 at the start)\n");
  // With the row gone both figures agree with their documents, yet they are still reported, as the
  // baseline expects 50 and -50. The batch no longer has a row or a document, so its line comes
  // last, at 0 against 0.
  s->exec("DELETE FROM Items_stock WHERE Batch_id = 7");
  EXPECT_EQ(all(BooksDisagreements(s->conn(), &base)),
            "item ledger store 1 item A: last month's end (against its stock): kept 6, from its documents 6 (off by "
            "-50 at the start)\n"
            "batch store 1 item A batch 7 expiry 0: Qty_in: kept 0, from its documents 0 (off by 50 at the start)\n");
}

// Bookings keep their money as the sales invoice they become. Booking 1, typed by staff: 2
// at 20.00 with 15 % VAT and 1.00 off, VAT 15 % of 39.00 = 5.85 (2.925 a unit), net 44.85.
// Booking 2, a web order: 3 at 10.00 carrying 1.50 of tax a unit without a percent, goods
// 30.00, VAT 4.50, net 34.50.
TEST_P(BooksCheckTest, EachBookingIsHeldToItsLines) {
  // The two bookings differ in where their VAT comes from: the first has a percent on its line,
  // while the second has just an amount per unit, 3 x 1.50 = 4.50.
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, TaxAmount, "
          "Net_cost, ISWebSite) VALUES (1, 9, 1, ?, 3, 40, 1, 5.85, 44.85, 0), (1, 9, 2, ?, 3, 30, 0, 4.5, 34.5, 1)",
          {kDec, kDec});
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
          "Qty_in, Qty_out, Price, Disc_a, TaxPercent, TaxAmount) VALUES (1, 9, 1, 1, 'A', ?, 1, 1, 2, 0, 2, 20, 0, 15, "
          "2.925), (1, 9, 2, 1, 'A', ?, 1, 1, 3, 0, 3, 10, 0, 0, 1.5)",
          {kDec, kDec});
  // The books of the bookings alone (their reservations have no stock rows here).
  auto bookings = [&] {
    // Keeps the lines that begin with the booking's name; rfind from position 0 matches at the
    // start and nowhere else.
    std::string t;
    for (const std::string& l : BooksDisagreements(s->conn()))
      if (l.rfind("booking (", 0) == 0) t += l + "\n";
    return t;
  };
  EXPECT_EQ(bookings(), "");
  // The repriced web line makes 3 x 11 = 33 against the header's 30. In the first two cases the
  // lines stay as they were, and the header is what differs.
  const Fault faults[] = {
      {"a staff booking's net beyond its lines", "UPDATE Trans_a SET Net_cost = 40 WHERE Trans_type = 9 AND Trans_ID = 1",
       "booking (Trans_a) 1/9/1: net: kept 40, from its documents 44.85"},
      {"a VAT its lines do not carry", "UPDATE Trans_a SET TaxAmount = 6 WHERE Trans_type = 9 AND Trans_ID = 1",
       "booking (Trans_a) 1/9/1: VAT: kept 6, from its documents 5.85"},
      {"a web order's line repriced without its header",
       "UPDATE Trans_b SET Price = 11 WHERE Trans_type = 9 AND Trans_id = 2",
       "booking (Trans_a) 1/9/2: goods: kept 30, from its documents 33"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    // The unit is opened here and not through disagreementsWith, which would return every line of
    // the report instead of the bookings' own.
    ASSERT_TRUE(s->conn().beginUnit());
    ASSERT_TRUE(s->conn().exec(f.sql)) << s->conn().lastError();
    const std::string lines = bookings();
    // Rolled back before the comparison, so a case that fails leaves the next one the same
    // bookings.
    ASSERT_TRUE(s->conn().rollback());
    EXPECT_NE(lines.find(std::string(f.line) + "\n"), std::string::npos) << lines;
  }
}

// A kit is its parts as its lines recorded them: three kits sold took 6 A from batch 7 and
// the one returned brought 2 back, in that batch and in A's ledger, though the kit holds 5 A
// today; the kit itself holds no stock and no ledger.
TEST_P(BooksCheckTest, AKitMovesThePartsItsLinesRecorded) {
  s->item("K", "Kit", true);
  s->unit("K", 1, "1");
  // The kit's make-up today, 5 A each. By it three kits would have taken 15; the records below say
  // 6, two for each kit, and the check must follow those.
  s->part("K", "A", "5");
  document(8, 1, kDec, "0", "Cust_id", 1, "0", "0");
  // Turns the return's line into one of kit K. It has no WHERE because this is the only line so
  // far, so it comes before the sale is written.
  s->exec("UPDATE Trans_b SET Item_id = 'K', Qty_in = 1");
  document(7, 2, kDec, "0", "Cust_id", 1, "0", "3");
  s->exec("UPDATE Trans_b SET Item_id = 'K' WHERE Trans_type = 7");
  const char* record = "INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, "
                       "Batch_id, Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back) VALUES (0, 1, ?, 0, ?, 1, 'A', 7, "
                       "20271231, ?, ?, ?, ?)";
  // One kit returned brought 2 A into batch 7, counted as the return's own Qty_in.
  s->exec(record, {8, 1, C("1"), C("2"), C("0"), C("0")});
  // Three kits sold took 6 A out. The Qty_back of 2 notes what came back on the sale's record; the
  // batch's 2 in come from the return, so they are not counted a second time.
  s->exec(record, {7, 2, C("3"), C("0"), C("6"), C("2")});
  // Batch 7 and the December ledger both hold 2 in and 6 out, the sums of the two records, and so
  // end at -4. No purchase stands behind them, and the check accepts a negative stock that agrees
  // with its documents.
  s->stockRow(1, "A", 7, 20271231, "2", "6");
  ASSERT_TRUE(s->stock->DoUpdateItemLedger("1", "A", 2026, 12, C("2"), C("6")));
  const std::string lines = all(BooksDisagreements(s->conn()));
  EXPECT_EQ(lines.find("batch"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("item ledger"), std::string::npos) << lines;
  // A kit's row or month of its own is a disagreement, and so is a part's batch the lines
  // did not move.
  s->stockRow(1, "K", 0, 0, "1", "0");
  // K's month ends at 1, as its stock row does, so the two agree with each other and what gets
  // named is each one's Qty_in, which no document accounts for.
  s->ledger(1, "K", 202612, "0", "1", "0", "1");
  s->stockRow(1, "A", 0, 0, "0", "5");
  // A's stock is now -4 in batch 7 and -5 in batch 0, -9 in all, while its ledger still ends at
  // -4. Compared whole, so the right batch 7 must stay out of the report.
  EXPECT_EQ(all(BooksDisagreements(s->conn())),
            "batch store 1 item A batch 0 expiry 0: Qty_out: kept 5, from its documents 0\n"
            "batch store 1 item K batch 0 expiry 0: Qty_in: kept 1, from its documents 0\n"
            "item ledger store 1 item A: last month's end (against its stock): kept -4, from its documents -9\n"
            "item ledger store 1 item K month 2026-12: Qty_in: kept 1, from its documents 0\n");
}

// Runs each test once per engine, with the engine's name as the suffix in place of a number, so a
// failure shows which one disagreed.
INSTANTIATE_TEST_SUITE_P(Engines, BooksCheckTest, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
