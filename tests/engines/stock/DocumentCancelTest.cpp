// Cancelling saved documents: stock, item ledger, party ledger and flags go back exactly
// to what they were before the document, once only, or not at all.
#include <string>
#include <vector>

#include "DocumentPosting.h"
#include "StockTestBase.h"

namespace stocktest {
namespace {

// Seeds goods and party history that the tests build on. Store 1 ends up with 51 in and 1 out of A
// in batch 3 (50 received, 1 bought, 1 sold) and 40 of B in batch 0; store 2 holds 5 of each.
// Expected figures below include this seed, so changing a quantity here changes them too.
class DocumentCancel : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // seeding would go on in a skipped test.
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
    s->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (4, 'V4', 'مورد', 'Vendor')");
    s->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (6, 'C6', 'عميل', 'Customer')");
    // Stock in both stores and months, and party history in March, so that a document
    // posted in March creates no row a cancel would have to remove.
    ASSERT_TRUE(PostDocument(*s, {1, 1, 900, 20240302, {{"A", 3, C("50"), {}}, {"B", 0, C("40"), {}}}}));
    // Store 2 needs its own rows for both items, since the transfer case posts into it and must
    // find them already there.
    ASSERT_TRUE(PostDocument(*s, {2, 1, 901, 20240302, {{"A", 3, C("5"), {}}, {"B", 0, C("5"), {}}}}));
    ASSERT_TRUE(PostDocument(*s, {1, 5, 902, 20240303, {{"A", 3, C("1"), {}}}, 0, 4, C("10")}));
    ASSERT_TRUE(PostDocument(*s, {1, 7, 903, 20240303, {{"A", 3, {}, C("1")}}, 0, 6, C("20")}));
  }
};

// The name only labels a failure through SCOPED_TRACE; the document is what gets posted and
// cancelled.
struct CancelCase {
  const char* name;
  Doc doc;
};

// Every document type, with lines in two months and both items.
std::vector<CancelCase> Cases() {
  const Currency z{};
  // Each case uses number 7 in store 1 and stays within the seeded stock. After the lines come the
  // receiving store (2 for the transfer), the party (vendor 4 or customer 6) and the amount.
  return {
      {"receiving", {1, 1, 7, 20240310, {{"A", 3, C("10"), z}, {"B", 0, C("2.5"), z}}}},
      {"outlay", {1, 2, 7, 20240310, {{"A", 3, z, C("4")}, {"B", 0, z, C("1.5")}}}},
      {"adjustment", {1, 3, 7, 20240310, {{"A", 3, C("5"), C("2")}, {"B", 0, z, C("3")}}}},
      {"transfer", {1, 4, 7, 20240310, {{"A", 3, z, C("6")}, {"B", 0, z, C("2")}}, 2}},
      {"purchase", {1, 5, 7, 20240310, {{"A", 3, C("12"), z}, {"B", 0, C("1"), z}}, 0, 4, C("130.25")}},
      {"purchase return", {1, 6, 7, 20240310, {{"A", 3, z, C("3")}}, 0, 4, C("33")}},
      {"sale", {1, 7, 7, 20240310, {{"A", 3, z, C("7")}, {"B", 0, z, C("2")}}, 0, 6, C("99.5")}},
      {"sales return", {1, 8, 7, 20240310, {{"A", 3, C("2"), z}}, 0, 6, C("15")}},
      {"booking", {1, 9, 7, 20240310, {{"A", 3, z, C("8")}, {"B", 0, z, C("4")}}}},
  };
}

// A transfer touches two stores, so it has its own entry point that takes both; DelTransaction
// refuses type 4.
bool Cancel(TTStock& e, const Doc& d) {
  return d.type == 4 ? e.DelTransaction4(d.store, d.tstore, d.type, d.id) : e.DelTransaction(d.store, d.type, d.id);
}

TEST_P(DocumentCancel, EveryTypeReturnsExactlyToBeforeAndOnlyOnce) {
  for (const auto& [name, doc] : Cases()) {
    SCOPED_TRACE(name);
    const std::string before = Totals(*s);
    ASSERT_TRUE(PostDocument(*s, doc));
    // Proves the posting moved something; otherwise the equality after the cancel would hold even
    // if nothing had been done.
    ASSERT_NE(Totals(*s), before);
    ASSERT_TRUE(Cancel(stock(), doc)) << stock().ErrorMsg;
    EXPECT_EQ(Totals(*s), before);
    // Flags gives the header's mark, a bar, then one mark and a space for each line, so a
    // cancelled document with two lines reads "1|1 1 ".
    EXPECT_EQ(Flags(*s, doc.store, doc.type, doc.id), doc.lines.size() == 2 ? "1|1 1 " : "1|1 ");
    // A second cancel finds nothing left to give back.
    EXPECT_TRUE(Cancel(stock(), doc)) << stock().ErrorMsg;
    EXPECT_EQ(Totals(*s), before);
    // Next case under another number.
    s->exec("UPDATE Trans_a SET Trans_id = Trans_id + 100 WHERE Trans_id = 7");
    s->exec("UPDATE Trans_b SET Trans_id = Trans_id + 100 WHERE Trans_id = 7");
  }
}

// A booking counts in both the out and the reserved quantity: 8 booked on the seeded 51 in and 1
// out gives 9 out and 8 reserved. The cancel must lower both.
TEST_P(DocumentCancel, BookingReleasesItsReservation) {
  ASSERT_TRUE(PostDocument(*s, {1, 9, 7, 20240310, {{"A", 3, {}, C("8")}}}));
  EXPECT_EQ(s->row(1, "A", 3), (StockRow{C("51"), C("9"), C("8")}));
  ASSERT_TRUE(stock().DelTransaction(1, 9, 7)) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "A", 3), (StockRow{C("51"), C("1"), C("0")}));
}

TEST_P(DocumentCancel, ReceivingPartlySoldIsRefusedAndNothingChanges) {
  // B comes first on purpose, so that its reversal has already been done when A is refused and has
  // to be undone.
  ASSERT_TRUE(PostDocument(*s, {1, 1, 7, 20240310, {{"B", 0, C("10"), {}}, {"A", 3, C("10"), {}}}}));
  // Store 1 holds 61 of A; taking 55 leaves less than the 10 the receiving brought.
  ASSERT_TRUE(PostDocument(*s, {1, 2, 8, 20240311, {{"A", 3, {}, C("55")}}}));
  const std::string before = Totals(*s);
  EXPECT_FALSE(stock().DelTransaction(1, 1, 7));
  // Cancelling a receipt is a negative add, hence the AddToStock heading. A has 61 in and 56 out,
  // so 5 are left where 10 are needed.
  EXPECT_EQ(stock().ErrorMsg.rfind("[AddToStock]\r\n", 0), 0u) << stock().ErrorMsg;
  EXPECT_EQ(Totals(*s), before) << "B, cancelled before A was refused, is back as well";
  EXPECT_EQ(Flags(*s, 1, 1, 7), "0|0 0 ");
}

TEST_P(DocumentCancel, LinesDeletedBeforeAreNotGivenBackTwice) {
  const std::string before = Totals(*s);
  ASSERT_TRUE(PostDocument(*s, {1, 7, 7, 20240310, {{"A", 3, {}, C("3")}, {"B", 0, {}, C("2")}}, 0, 6, C("50")}));
  // The screen deleted line 2 on its own: gave its stock back and marked it.
  ASSERT_TRUE(stock().DoOuTfrxomStock("1", "B", 0, 0, 1, C("1"), C("-2")));
  ASSERT_TRUE(stock().DoUpdateItemLedger("1", "B", 2024, 3, {}, C("-2")));
  s->exec("UPDATE Trans_b SET Deleted = 1 WHERE Trans_id = 7 AND Row_id = 2");
  ASSERT_TRUE(stock().DelTransaction(1, 7, 7)) << stock().ErrorMsg;
  EXPECT_EQ(Totals(*s), before);
}

TEST_P(DocumentCancel, DocumentWithoutLinesIsMarkedAndPartyReversed) {
  const std::string before = Totals(*s);
  ASSERT_TRUE(PostDocument(*s, {1, 5, 7, 20240310, {}, 0, 4, C("40")}));
  ASSERT_TRUE(stock().DelTransaction(1, 5, 7)) << stock().ErrorMsg;
  EXPECT_EQ(Totals(*s), before);
  EXPECT_EQ(Flags(*s, 1, 5, 7), "1|");
}

TEST_P(DocumentCancel, TransferHeadersOfOtherStoresAreOtherDocuments) {
  ASSERT_TRUE(PostDocument(*s, {1, 4, 7, 20240310, {{"A", 3, {}, C("2")}}, 2}));
  // Same type and number but another sending store. The cancel has to match on the store too, or
  // this header would be marked as well.
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date, TStore_id) VALUES (3, 4, 7, 20240310, 1)");
  ASSERT_TRUE(stock().DelTransaction4(1, 2, 4, 7)) << stock().ErrorMsg;
  EXPECT_EQ(Flags(*s, 1, 4, 7), "1|1 ");
  EXPECT_EQ(Flags(*s, 3, 4, 7), "0|");
}

TEST_P(DocumentCancel, WrongEntryPoint) {
  ASSERT_TRUE(PostDocument(*s, {1, 4, 7, 20240310, {{"A", 3, {}, C("2")}}, 2}));
  const std::string before = Totals(*s);
  stock().ErrorMsg.clear();
  EXPECT_FALSE(stock().DelTransaction(1, 4, 7));
  EXPECT_EQ(stock().ErrorMsg, "Not Supported Yet.");
  stock().ErrorMsg.clear();
  // 903 is a seeded sale in store 1, so the refusal is due to its type and not to a missing
  // document. Unlike the call above, this one leaves no message.
  EXPECT_FALSE(stock().DelTransaction4(1, 2, 7, 903));
  EXPECT_EQ(stock().ErrorMsg, "");
  EXPECT_EQ(Totals(*s), before);
}

TEST_P(DocumentCancel, UnreadableLinesFailWithTheReason) {
  s->exec("ALTER TABLE Trans_b RENAME TO Trans_b_gone");
  EXPECT_FALSE(stock().DelTransaction(1, 1, 900));
  EXPECT_EQ(stock().ErrorMsg.rfind("[DelTransaction]\r\n", 0), 0u);
  // The heading alone would not help the user; the longer text shows that a reason follows it.
  EXPECT_GT(stock().ErrorMsg.size(), std::string("[DelTransaction]\r\n").size());
  s->exec("ALTER TABLE Trans_b_gone RENAME TO Trans_b");
  EXPECT_EQ(Flags(*s, 1, 1, 900), "0|0 0 ");
}

STOCK_ENGINES(DocumentCancel);

}  // namespace
}  // namespace stocktest
