// The purchase price request headless on both engines: its line and vendor checks, the
// stock figures taken when an item is entered, print only with vendors, and the delete
// and close rules with their unlinking of a lacking-items collection.
#include <gtest/gtest.h>

#include "BuyingChainFixture.h"
#include "frame/security/PrintRegistry.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PriceRequest.h"

namespace docstest {
namespace {

using PriceRequest = BuyingChainTest;

std::vector<db::Params>& printed() {
  static std::vector<db::Params> p;
  return p;
}

TPurchaseOrderPriceRequest* openRequest(DocSession& s) {
  if (!PrintRegistered("PrintRep462"))
    RegisterPrint("PrintRep462", [](const db::Params& keys) { printed().push_back(keys); });
  return s.open<TPurchaseOrderPriceRequest>(true);
}

bool vendor(DocSession& s, TPurchaseOrderPriceRequest& f, int id, bool append = true) {
  const std::size_t shown = s.t->messages().size();
  s.event([&] {
    if (append) f.Vendors().Append();
    else f.Vendors().Edit();
    f.Vendors().FieldByName("Vendor_id").setAsInteger(id);
    f.Vendors().Post();
  });
  const bool ok = s.t->messages().size() == shown && !f.Vendors().IsEditing();
  if (!ok)
    s.event([&] {
      if (f.Vendors().IsEditing()) f.Vendors().Cancel();
    });
  return ok;
}

TEST_P(PriceRequest, LineAndVendorChecks) {
  TPurchaseOrderPriceRequest* f = openRequest(*one);
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* item;
    const char* qty;
    const char* unit;
    const char* message;  // empty: saved
  } cases[] = {
      {"K", "1", "1", "Can't add an assembled Item."},
      {"A", "0", "1", "Invalid quantity value."},
      {"A", "-1", "1", "Invalid quantity value."},
      {"A", "0.5", "1", "A Box cannot be split: 0.5 is not a whole number of Box. Type a whole number."},
      {"A", "0.5", "2", ""},  // half a carton: 6 boxes
      {"A", "2", "2", "This item already exist in order"},  // in any unit
      {"B", "3", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.qty);
    EXPECT_EQ(line(*f, {{"Item_id", c.item}, {"Unit_id", c.unit}, {"Qty", c.qty}}), *c.message == 0);
    if (*c.message) {
      EXPECT_EQ(one->lastMessage(), c.message);
    }
  }
  const int id = f->CurrentKey().Trans_id;
  ASSERT_GT(id, 0);
  // The line kept store 1's stock of A (30 in, 5 out) when A was entered.
  EXPECT_EQ(money("SELECT CurrentItemQty FROM Purchase_b_REQ WHERE Trans_id = ? AND Item_id = 'A'", {id}), C("25"));
  EXPECT_EQ(money("SELECT Qty FROM Purchase_b_REQ WHERE Trans_id = ? AND Item_id = 'A'", {id}), C("0.5"));
  // A line saved again with its item unchanged is accepted.
  one->event([&] {
    f->Lines().First();
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(4);
    f->Lines().Post();
  });
  EXPECT_EQ(money("SELECT Qty FROM Purchase_b_REQ WHERE Trans_id = ? AND Item_id = 'A'", {id}), C("4"));

  // Vendors: the general vendor may be asked; a vendor twice is refused; a row saved again
  // unchanged is accepted; a negative number is refused.
  EXPECT_TRUE(vendor(*one, *f, 0));
  EXPECT_TRUE(vendor(*one, *f, 1));
  EXPECT_FALSE(vendor(*one, *f, 1));
  EXPECT_EQ(one->lastMessage(), "Repeated vendor code.");
  EXPECT_TRUE(vendor(*one, *f, 1, false));
  EXPECT_FALSE(vendor(*one, *f, -2));
  EXPECT_EQ(one->lastMessage(), "Incorrect vendor number.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_Offers_Vend_Req WHERE Trans_id = ? AND Store_id = 1", {id}), 2);
}

TEST_P(PriceRequest, PrintOnlyWithVendorsAndNumbersOverAllStores) {
  // A request of store 2 numbered 4: the next one, of store 1, is 5.
  seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES (2, 4, 20240101, 0, 0)");
  TPurchaseOrderPriceRequest* f = openRequest(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, {{"Item_id", "A"}, {"Qty", "1"}}));
  EXPECT_EQ(f->CurrentKey().Trans_id, 5);
  printed().clear();
  one->event([&] { f->PrintRequest(); });
  EXPECT_TRUE(printed().empty());
  ASSERT_TRUE(vendor(*one, *f, 2));
  one->event([&] { f->PrintRequest(); });
  ASSERT_EQ(printed().size(), 1u);
  EXPECT_EQ(printed()[0][0].AsInteger(), 1);
  EXPECT_EQ(printed()[0][1].AsInteger(), 5);
}

TEST_P(PriceRequest, DeleteAndCloseUnlinkTheCollection) {
  TPurchaseOrderPriceRequest* f = openRequest(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, {{"Item_id", "A"}, {"Qty", "1"}}));
  const TDocumentKey k = f->CurrentKey();
  seed->exec("INSERT INTO Imported_Data_a (Trans_id, Trans_date, Posted, Deleted, Invoice_id) VALUES "
             "(1, 20240101, 1, 0, ?), (2, 20240101, 1, 0, 99)",
             {k.Trans_id});
  // An offer answering it, even a cancelled one, keeps it.
  seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted, P_Offer_Req_ID) VALUES "
             "(1, 20240101, 1, 1, 0, ?)",
             {k.Trans_id});
  one->event([&] { f->DeleteRequest(); });
  EXPECT_EQ(one->lastMessage(), "You can't delete this record as it has related data.");
  seed->exec("DELETE FROM Purchase_Offers_a");
  // The list keeps deleted requests, so the screen stays open on it.
  one->settings->Show_Del_Document = true;
  // With lines: marked deleted, lines kept, its collection unlinked with 0.
  one->event([&] { f->DeleteRequest(); });
  EXPECT_EQ(one->lastMessage(), "Attempt to delete purchase price offer order no.(" + std::to_string(k.Trans_id) + ").");
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Purchase_a_REQ WHERE Trans_id = ?", {k.Trans_id}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b_REQ WHERE Trans_id = ?", {k.Trans_id}), 1);
  EXPECT_EQ(count("SELECT Invoice_id FROM Imported_Data_a WHERE Trans_id = 1"), 0);
  EXPECT_EQ(count("SELECT Posted FROM Imported_Data_a WHERE Trans_id = 1"), 0);
  EXPECT_EQ(count("SELECT Invoice_id FROM Imported_Data_a WHERE Trans_id = 2"), 99);

  // Without lines or vendors: removed, its collection unlinked with Null.
  one->event([&] { f->Header().Append(); });
  one->event([&] { f->Header().Post(); });
  const int empty = f->CurrentKey().Trans_id;
  ASSERT_GT(empty, k.Trans_id);
  seed->exec("UPDATE Imported_Data_a SET Invoice_id = ?, Posted = 1 WHERE Trans_id = 1", {empty});
  one->event([&] { f->DeleteRequest(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a_REQ WHERE Trans_id = ?", {empty}), 0);
  EXPECT_TRUE(one->scalar("SELECT Invoice_id FROM Imported_Data_a WHERE Trans_id = 1").isNull());
  EXPECT_EQ(count("SELECT Posted FROM Imported_Data_a WHERE Trans_id = 1"), 0);
}

TEST_P(PriceRequest, ClosingOnAnEmptyRequestRemovesOnlyItAndKeepsOneWithVendors) {
  TPurchaseOrderPriceRequest* f = openRequest(*one);
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Header().Post(); });
  const int id = f->CurrentKey().Trans_id;
  ASSERT_GT(id, 0);
  // Another store's request under the same number, and a collection linked to ours.
  seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES (2, ?, 20240101, 0, 0)",
             {id});
  seed->exec("INSERT INTO Imported_Data_a (Trans_id, Trans_date, Posted, Deleted, Invoice_id) VALUES (1, 20240101, 1, 0, ?)",
             {id});
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a_REQ WHERE Trans_id = ?", {id}), 1);
  EXPECT_EQ(count("SELECT Store_id FROM Purchase_a_REQ WHERE Trans_id = ?", {id}), 2);
  EXPECT_TRUE(one->scalar("SELECT Invoice_id FROM Imported_Data_a WHERE Trans_id = 1").isNull());

  // A request with vendors but no lines stays when the screen closes.
  f = openRequest(*one);
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Header().Post(); });
  const int kept = f->CurrentKey().Trans_id;
  ASSERT_TRUE(vendor(*one, *f, 1));
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a_REQ WHERE Trans_id = ? AND Store_id = 1", {kept}), 1);
}

DOCUMENT_ENGINES(PriceRequest);

}  // namespace
}  // namespace docstest
