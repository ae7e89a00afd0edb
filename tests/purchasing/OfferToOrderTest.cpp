// The conversion of a vendor offer into a purchase order, headless on both engines: the
// order's lines at the offer's net unit cost with the chosen store's quantities, the
// remark, the offer's posted marks; No, a cancelled store picker and a second conversion
// write nothing.
#include <gtest/gtest.h>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseOfferPost.h"

namespace docstest {
namespace {

// Each test gets its own database with two sessions on it: seed writes the starting rows and reads
// results back with plain SQL, while one drives the forms as a user would. Since seed queries the
// database itself, the expectations check what was stored, not what a form still holds.
class OfferToOrderTest : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before anything is created. TearDown still runs then, which is
    // harmless because resetting an empty pointer does nothing.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 0)");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "1");
    seed->unit("A", 2, "12", "10", "10");
    // The two stores hold different quantities, 7 and 40, so the quantity copied to an order line
    // shows which store was used.
    seed->stockRow(1, "A", 0, 0, "7", "0");
    seed->stockRow(2, "A", 0, 0, "40", "0");
    // Offer 3 of an inactive vendor, its validity long over; offer 4 without lines.
    seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Valid_end, Vendor_ID, Deleted, Posted) VALUES "
               "(3, 20240101, 20240131, 1, 0, 0), (4, 20240101, 0, 1, 0, 0)");
    // Five of unit 2 (12 base units each) at 10 less 1.5 a unit, which gives the net cost of 8.5
    // expected on the order line.
    seed->exec("INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, "
               "Disc_a, Deleted, Posted) VALUES (3, 1, 'A', 2, 12, 5, 2, 10, 1.5, 0, 0)");
    // Two documents already exist: number 9 under Trans_Type 2 and number 5 under type 1, the type
    // the orders get. The next order must therefore be 6; a 10 would mean the types were numbered
    // together.
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
               "(1, 2, 9, 20240101, 1, 0, 0), (1, 1, 5, 20240101, 1, 0, 0)");
    one = std::make_unique<DocSession>(*database);
  }
  void TearDown() override {
    // The sessions go before the database they were opened on, in the reverse order of SetUp.
    one.reset();
    seed.reset();
    database.reset();
  }
  TPurchaseOfferPosttoOrder* open(DocSession& d) {
    TPurchaseOfferPosttoOrder* f = nullptr;
    // The form is created and its lists opened inside the session's run, so a form belongs to the
    // DocSession passed in. That lets a test hold the same form in two sessions.
    d.t->run([&] {
      f = &ui::FormInstance<TPurchaseOfferPosttoOrder>();
      f->OpenLists();
      f->Show();
    });
    return f;
  }
  TUniFormSelectStore* storePicker() {
    // Closed pickers are passed over, since a test opens the picker more than once. The result is
    // null when none is open, so callers assert on it before clicking.
    for (ui::Form* x : one->t->session().forms())
      if (auto* s = dynamic_cast<TUniFormSelectStore*>(x); s && !s->closed()) return s;
    return nullptr;
  }
  // A text snapshot for comparing before and after. It covers only the columns selected here, so a
  // change to another column, such as Inv_Store_ID, would not show.
  std::string tables() {
    std::string out;
    for (const char* sql : {"SELECT Store_id, Trans_Type, Trans_id, Vendor_id, Remarks FROM Purchase_a ORDER BY Trans_id",
                            "SELECT Trans_id, Row_id, Item_id, Qty, Cost FROM Purchase_b ORDER BY Trans_id",
                            "SELECT Trans_id, Posted, Invoice_id FROM Purchase_Offers_a ORDER BY Trans_id"}) {
      const auto r = seed->conn().query(sql);
      EXPECT_TRUE(r.ok) << r.error;
      for (const auto& row : r.rows) {
        for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
        out += "\n";
      }
    }
    return out;
  }
  // NULL reads as zero, so an expected zero could not tell the two apart.
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

using OfferToOrder = OfferToOrderTest;

TEST_P(OfferToOrder, TheOfferBecomesAnOrderOfTheChosenStoreAtItsNetCost) {
  TPurchaseOfferPosttoOrder* f = open(*one);
  ASSERT_NE(f, nullptr);
  // Both offers are listed, although the vendor is inactive and offer 3's validity has ended.
  ASSERT_EQ(f->Offers()->RecordCount(), 2);
  const std::string before = tables();
  // No writes nothing; nor does a cancelled store picker.
  one->event([&] { f->PostOffer(); });
  EXPECT_EQ(one->lastMessage(), "Will post offer no. (3) to a purchase order");
  one->t->answerLast(ui::mrNo);
  EXPECT_EQ(tables(), before);
  one->event([&] { f->PostOffer(); });
  one->t->answerLast(ui::mrYes);
  TUniFormSelectStore* p = storePicker();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(one->t->click(*p, "btnCancel").ok());
  EXPECT_EQ(tables(), before);
  // Yes and store 2.
  one->event([&] { f->PostOffer(); });
  one->t->answerLast(ui::mrYes);
  p = storePicker();
  ASSERT_NE(p, nullptr);
  // Grid rows count from 0, so row 1 is store 2.
  one->t->event(*p, "GridStores", "gridrow", R"({"row":1})");
  ASSERT_TRUE(one->t->click(*p, "btnOk").ok());
  EXPECT_EQ(one->lastMessage(), "Purchase offer posted to purchase order no. (6)");
  const auto r = seed->conn().query(
      "SELECT Store_id, Vendor_id, Remarks, Posted FROM Purchase_a WHERE Trans_Type = 1 AND Trans_id = 6");
  ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
  EXPECT_EQ(r.rows[0][0].AsInteger(), 2);
  EXPECT_EQ(r.rows[0][1].AsInteger(), 1);
  EXPECT_EQ(r.rows[0][2].AsString(), "محول من عرض سعر رقم (3)");
  EXPECT_EQ(r.rows[0][3].AsInteger(), 0);
  const auto l = seed->conn().query("SELECT Qty, Unit_id, Unit_qty, Cost, CurrentItemQty, Delivered FROM Purchase_b "
                                    "WHERE Store_id = 2 AND Trans_Type = 1 AND Trans_id = 6");
  ASSERT_TRUE(l.ok && l.rows.size() == 1) << l.error;
  EXPECT_EQ(l.rows[0][0].AsCurrency(), C("5"));
  EXPECT_EQ(l.rows[0][1].AsInteger(), 2);
  EXPECT_EQ(l.rows[0][2].AsCurrency(), C("12"));
  EXPECT_EQ(l.rows[0][3].AsCurrency(), C("8.5"));
  // Store 2's stock as seeded, 40, not divided by the line's unit quantity of 12.
  EXPECT_EQ(l.rows[0][4].AsCurrency(), C("40"));
  EXPECT_EQ(l.rows[0][5].AsCurrency(), Currency{});
  // The offer points back to its order by number, type and store together.
  EXPECT_EQ(money("SELECT Invoice_id FROM Purchase_Offers_a WHERE Trans_id = 3"), C("6"));
  EXPECT_EQ(money("SELECT Inv_trans_type FROM Purchase_Offers_a WHERE Trans_id = 3"), C("1"));
  EXPECT_EQ(money("SELECT Inv_Store_ID FROM Purchase_Offers_a WHERE Trans_id = 3"), C("2"));
  EXPECT_EQ(money("SELECT Posted FROM Purchase_Offers_a WHERE Trans_id = 3"), C("1"));
}

TEST_P(OfferToOrder, AnOfferWithoutLinesOrConvertedAlreadyWritesNothing) {
  TPurchaseOfferPosttoOrder* f = open(*one);
  ASSERT_NE(f, nullptr);
  DocSession two(*database);
  TPurchaseOfferPosttoOrder* g = open(two);
  ASSERT_NE(g, nullptr);
  // Offer 4 has no lines: the button does nothing.
  one->event([&] { f->Offers()->Last(); });
  // An unchanged dialog count proves that no question or message appeared.
  const std::size_t asked = one->t->dialogs().size();
  one->event([&] { f->PostOffer(); });
  EXPECT_EQ(one->t->dialogs().size(), asked);
  // Offer 3 converted in one session; the other, its list not yet read again, is refused.
  one->event([&] { f->Convert(3, 1); });
  const std::string once = tables();
  two.event([&] { g->Convert(3, 1); });
  EXPECT_EQ(two.lastMessage(), "This offer is already converted.");
  EXPECT_EQ(tables(), once);
}

INSTANTIATE_TEST_SUITE_P(Engines, OfferToOrder, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
}  // namespace docstest
