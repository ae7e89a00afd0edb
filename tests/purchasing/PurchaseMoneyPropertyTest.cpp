// Random purchase invoices on both engines: lines of items with and without VAT, in pieces
// and boxes, with both discounts, into new and earlier batches; a header discount; line
// edits and deletes; the amount paid. After every step the screen's header, the stored
// header, the money the arithmetic makes of the stored lines (what the print shows), the
// vendor's ledger and the whole database's books agree.
#include <gtest/gtest.h>

#include <random>

#include "DocumentSession.h"
#include "PropertySeed.h"
#include "foundation/routines/Dates.h"
#include "frame/documents/PurchaseMoney.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/PurchaseInvoice.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class PurchaseMoneyProperty : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->unit("A", 2, "12", "45", "60");
    seed->exec("UPDATE Items SET Has_VAT = CASE WHEN Item_id = 'A' THEN 1 ELSE 0 END");
    // Purchases leave the cash box alone, as the session's settings say.
    seed->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "VALUES (186, 'PurchaseAffectCashBox', 'False', 0, -1)");
    one->settings->SalesTax = C("15");
    one->settings->UseExpireDate = true;
    seeded = books::TakeBaseline(seed->conn());
  }
  void edit(TPurchaseInvoice& f, int row, const std::string& field, const std::string& value) {
    one->t->event(f, "G", "gridedit",
                  "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
  }
  // Answers the price questions No; the error boxes shown so far.
  std::size_t errors() {
    for (const auto& d : one->t->openDialogs())
      if (d.kind == "confirm") one->t->answer(d.id, ui::mrNo);
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  // Screen, stored header, the arithmetic over the stored lines and the vendor's ledger.
  void agree(TPurchaseInvoice& f, const std::string& step) {
    SCOPED_TRACE(step);
    const TDocumentKey k = f.CurrentKey();
    const auto r = seed->conn().query("SELECT Items_cost, TaxAmount, Net_cost, Disc_a, Amount FROM Trans_a WHERE "
                                      "Store_id = ? AND Trans_type = 5 AND Trans_ID = ?",
                                      {k.Store_id, k.Trans_id});
    ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
    const auto& row = r.rows[0];
    const db::Dataset& h = f.Header();
    EXPECT_EQ(h.FieldByName("Net_cost").AsCurrency(), row[2].AsCurrency());
    EXPECT_EQ(h.FieldByName("Items_cost").AsCurrency(), row[0].AsCurrency());
    documents::TPurchaseMoney m;
    ASSERT_TRUE(documents::ReadPurchaseMoney(seed->conn(), k.Store_id, 5, k.Trans_id, {}, m));
    EXPECT_EQ(m.Totals.Goods, row[0].AsCurrency());
    EXPECT_EQ(m.Totals.Vat, row[1].AsCurrency());
    EXPECT_EQ(m.Totals.Net, row[2].AsCurrency());
    EXPECT_EQ(m.Totals.Goods - m.Totals.Discount + m.Totals.Vat, m.Totals.Net);
    Currency lines;
    for (const auto& c : documents::LineCharges(m.Lines, m.Totals)) lines += c.Goods;
    EXPECT_EQ(lines, m.Totals.Goods);
    EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"),
              money("SELECT SUM(Net_cost - Amount) FROM Trans_a WHERE Trans_type = 5 AND Deleted = 0"));
  }

  books::Baseline seeded;  // the fixture's stock rows have no document behind them
};

TEST_P(PurchaseMoneyProperty, ScreenHeaderArithmeticAndLedgerAgreeAfterEveryStep) {
  std::mt19937 rng(proptest::Seed(6301));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto cents = [&](int lo, int hi) {
    const int c = pick(lo, hi);
    return std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
  };
  TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(f, nullptr);
  for (int doc = 0; doc < 5; ++doc) {
    SCOPED_TRACE("invoice " + std::to_string(doc));
    one->event([&] { f->AddInvoice(); });
    ASSERT_TRUE(one->event([&] {
      f->VendorCodeBox().Text = "V100";
      f->ResolveVendorCode();
    }));
    const int lines = pick(1, 4);
    for (int i = 0; i < lines; ++i) {
      const std::size_t shown = errors();
      ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
      const int row = f->Lines().RecNo() - 1;
      const bool vat = pick(0, 1) == 1;
      edit(*f, row, "Item_id", vat ? "A" : "B");
      if (vat && pick(0, 1)) edit(*f, row, "Unit_id", "2");
      edit(*f, row, "Qty", std::to_string(pick(1, 20)));
      if (pick(0, 2) == 0) edit(*f, row, "Bonus_Qty", std::to_string(pick(1, 3)));
      edit(*f, row, "Price", cents(100, 9000));
      // The first discount as a percent (0 takes the unit's own off), then maybe a typed
      // net price or a second discount.
      edit(*f, row, "Disc_b", std::to_string(pick(0, 30)));
      switch (pick(0, 2)) {
        case 0: edit(*f, row, "Cost", cents(50, 90)); break;  // below the price: the first discount
        case 1: edit(*f, row, "Disc_b_2", std::to_string(pick(1, 10))); break;
        default: break;
      }
      // A new batch, or one an earlier line brought.
      edit(*f, row, "Batch_id", std::to_string(pick(1, 3)));
      edit(*f, row, "Exp_date", "20301231");
      one->t->event(*f, "G", "gridpost");
      ASSERT_EQ(errors(), shown) << one->lastMessage();
      agree(*f, "line " + std::to_string(i));
    }
    // A line's quantity edited, or a line deleted while something is left.
    if (pick(0, 1) && f->Lines().RecordCount() > 1) {
      one->event([&] { f->Lines().First(); });
      one->event([&] { f->DeleteLine(); });
      one->t->answerLast(ui::mrYes);
      agree(*f, "line deleted");
    } else {
      const std::size_t shown = errors();
      one->event([&] { f->Lines().Last(); });
      edit(*f, f->Lines().RecNo() - 1, "Qty", std::to_string(pick(1, 20)));
      one->t->event(*f, "G", "gridpost");
      ASSERT_EQ(errors(), shown) << one->lastMessage();
      agree(*f, "line edited");
    }
    // A header discount of up to a fifth of the goods, then a payment of up to the net.
    const Currency goods = f->Header().FieldByName("Items_cost").AsCurrency();
    const Currency disc = Currency::fromRaw(goods.raw() / 5 * pick(0, 100) / 100).rounded(2);
    ASSERT_TRUE(one->event([&] {
      f->Header().Edit();
      f->Header().FieldByName("Disc_a").setAsCurrency(disc);
      f->Header().Post();
    })) << one->lastMessage();
    agree(*f, "header discount");
    const Currency net = f->Header().FieldByName("Net_cost").AsCurrency();
    const Currency paid = Currency::fromRaw(net.raw() * pick(0, 100) / 100).rounded(2);
    ASSERT_TRUE(one->event([&] {
      f->Header().Edit();
      f->Header().FieldByName("Amount").setAsCurrency(std::min(paid, net));
      f->Header().Post();
    })) << one->lastMessage();
    agree(*f, "paid");
  }
  ExpectBooksBalance(seed->conn(), &seeded);
}

DOCUMENT_ENGINES(PurchaseMoneyProperty);

}  // namespace
}  // namespace docstest
