// A vendor offer's header discount and extra cost travel with the goods they were given
// and charged for: the order made from the offer (whole, or some of its lines through the
// comparison) carries them, and the invoice made from the order charges them, its VAT taken
// on what remains after the discount (none on the extra cost), the vendor owed that. Checked stored, on the invoice screen, in the vendor's ledger and in the printed
// invoice, with the figures worked out by hand; the books check closes each test.
#include <gtest/gtest.h>

#include "BuyingChainFixture.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/OfferCollect.h"
#include "purchasing/OfferToOrder.h"
#include "purchasing/OrderToInvoice.h"
#include "purchasing/PurchasePost.h"
#include "purchasing/PurchaseInvoice.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "sales/SalesInvoice.h"

#include <tuple>

namespace docstest {
namespace {

class OfferDiscountChain : public BuyingChainTest {
 protected:
  void SetUp() override {
    BuyingChainTest::SetUp();
    if (IsSkipped()) return;
    one->settings->SalesTax = C("15");
    seed->item("BX", "Gloves");
    seed->unit("BX", 1, "1", "46.80", "60");
    seed->item("PR", "Socks");
    seed->unit("PR", 1, "1", "2.42", "3.50");
    seed->item("ST", "Plaster");
    seed->unit("ST", 1, "1", "5", "7");
    seed->exec("UPDATE Items SET Has_VAT = 0 WHERE Item_id = 'ST'");
    // Offer 11 of vendor 1: 8 boxes at 46.80 less 2.5 % (1.17 a box: 8 x 45.63 = 365.04)
    // and 150 pairs at 2.42 (363.00): 728.04, less 6.35 is 721.69.
    // Offer 12 of vendor 1: 150 pairs at 2.30 (345.00) and 10 strips at 5.00 (50.00), no
    // VAT on the strips: 395.00, less 3.95 is 391.05.
    seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Valid_end, Vendor_ID, Items_cost, Disc_a, Disc_b, "
               "Extra_cost, Net_cost, Deleted, Posted) VALUES (11, 20240101, 20240131, 1, 728.04, 6.35, 0.8722, 0, "
               "721.69, 0, 0), (12, 20240101, 20240131, 1, 395, 3.95, 1, 0, 391.05, 0, 0)");
    seed->exec("INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, "
               "Disc_a, Disc_b, Item_Cost, Deleted, Posted) VALUES "
               "(11, 1, 'BX', 1, 1, 8, 0, 46.80, 1.17, 2.5, 45.63, 0, 0), "
               "(11, 2, 'PR', 1, 1, 150, 0, 2.42, 0, 0, 2.42, 0, 0), "
               "(12, 1, 'PR', 1, 1, 150, 0, 2.30, 0, 0, 2.30, 0, 0), "
               "(12, 2, 'ST', 1, 1, 10, 0, 5, 0, 0, 5, 0, 0)");
  }

  // The order's lines as "item amount" by Row_id, the amount read from column (what the
  // offers' header gave off each line, Offer_disc, or added to it, Offer_extra).
  std::string orderShares(int order, const char* column = "Offer_disc") {
    std::string out;
    const auto r = seed->conn().query("SELECT Item_id, " + std::string(column) +
                                          " FROM Purchase_b WHERE Trans_Type = 1 AND Trans_id = ? ORDER BY Row_id",
                                      {order});
    EXPECT_TRUE(r.ok) << r.error;
    for (const auto& row : r.rows) out += row[0].AsString() + " " + row[1].AsCurrency().toString() + "; ";
    return out;
  }
  // Gives offer Offer_id an extra cost; its net as the offer screen keeps it.
  void offerExtra(int Offer_id, const char* extra, const char* net) {
    seed->exec("UPDATE Purchase_Offers_a SET Extra_cost = " + std::string(extra) + ", Net_cost = " + net +
               " WHERE Trans_id = " + std::to_string(Offer_id));
  }

  // Offer 11 converted on its own into order 1 of store 1.
  void convertOffer11() {
    int order = 0;
    ASSERT_TRUE(one->event([&] { order = ConvertOfferToOrder(11, 1, "Already converted"); }));
    ASSERT_EQ(order, 1);
  }
  // Offers 11 and 12 compared, the dearer quotations removed, and ordered for store 1:
  // order 1, vendor 1's.
  void compareAndOrder() {
    TOfferPurchaseCollect* f = one->open<TOfferPurchaseCollect>(true);
    ASSERT_NE(f, nullptr);
    one->event([&] { f->Header().Post(); });
    for (int offer : {11, 12}) one->event([&] { f->AddOffer(offer); });
    one->event([&] { f->DeleteHigherCostOffers(); });
    ASSERT_TRUE(one->event([&] { f->CreateOrders(1); }));
  }

  struct Invoiced {
    const char* goods;
    const char* discount;
    const char* vat;
    const char* net;
    std::vector<std::pair<const char*, const char*>> lineVat;  // item, its VAT to the cent
    const char* extra = "0.00";
  };
  // Converts the order into invoice 1 of store 1 and holds it, its vendor, its screen and
  // its print to the figures worked out by hand.
  void invoiceAndCheck(int order, const Invoiced& want) {
    int invoice = 0;
    ASSERT_TRUE(one->event([&] {
      invoice = ConvertOrderToInvoice(1, 1, order, "501", {"Repeated book id", "Already converted"});
    }));
    ASSERT_EQ(invoice, 1);
    // Stored.
    const auto h = seed->conn().query("SELECT Items_cost, Disc_a, TaxAmount, Net_cost, Amount, Extra_cost FROM Trans_a "
                                      "WHERE "
                                      "Store_id = 1 AND Trans_type = 5 AND Trans_ID = 1");
    ASSERT_TRUE(h.ok && h.rows.size() == 1) << h.error;
    EXPECT_EQ(h.rows[0][0].AsCurrency(), C(want.goods));
    EXPECT_EQ(h.rows[0][1].AsCurrency(), C(want.discount));
    EXPECT_EQ(h.rows[0][2].AsCurrency().rounded(2), C(want.vat));
    EXPECT_EQ(h.rows[0][3].AsCurrency(), C(want.net));
    EXPECT_EQ(h.rows[0][4].AsCurrency(), Currency{});
    EXPECT_EQ(h.rows[0][5].AsCurrency(), C(want.extra));
    for (const auto& [item, vat] : want.lineVat) {
      SCOPED_TRACE(item);
      const auto l = seed->conn().query("SELECT Qty, TaxAmount FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1 AND "
                                        "Item_id = ?",
                                        {item});
      ASSERT_TRUE(l.ok && l.rows.size() == 1) << l.error;
      EXPECT_EQ(Currency::fromDouble(l.rows[0][0].AsFloat() * l.rows[0][1].AsFloat()).rounded(2), C(vat));
    }
    // The vendor is owed the invoice's net.
    EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"),
              C(want.net));
    // On the invoice screen.
    TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->event([&] { f->GotoKey({1, 5, 1}); }));
    ASSERT_EQ(f->CurrentKey().Trans_id, 1);
    for (const auto& [field, figure] : std::vector<std::pair<const char*, const char*>>{
             {"Items_cost", want.goods},
             {"Disc_a", want.discount},
             {"TaxAmount", want.vat},
             {"Extra_cost", want.extra},
             {"Net_cost", want.net}})
      EXPECT_EQ(f->Header().FieldByName(field).DisplayText(), figure) << field;
    // Printed.
    const stocktest::TestDatabase* d = database.get();
    reportkit::ReportSession s({.connect = [d] { return d->connect(); }});
    ASSERT_TRUE(s.available());
    const reportkit::ReportRun run = reportkit::RunPrint(s, [] { PrintRep437({1, 1, 5}); });
    ASSERT_FALSE(run.text.empty()) << (run.messages.empty() ? "" : run.messages.front());
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Items total", {reportkit::Figure(C(want.goods))}));
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Discount", {reportkit::Figure(C(want.discount))}));
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Tax", {reportkit::Figure(C(want.vat))}));
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Extra cost", {reportkit::Figure(C(want.extra))}));
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Net", {reportkit::Figure(C(want.net))}));
  }
};

// The offer converted on its own: the order's lines carry 6.35 between them (by
// what each charges: 6.35 x 365.04 / 728.04 = 3.1839 and 6.35 x 363.00 / 728.04 = 3.1661,
// 3.18 and 3.17 to the cent). The invoice: 728.04 less 6.35; VAT 15 % of 365.04 - 3.18 =
// 361.86 is 54.28 and of 363.00 - 3.17 = 359.83 is 53.97, 108.25; net 721.69 + 108.25 =
// 829.94 (837.25 before, the discount lost).
TEST_P(OfferDiscountChain, TheWholeOffersDiscountIsChargedOnTheInvoice) {
  ASSERT_NO_FATAL_FAILURE(convertOffer11());
  const int order = 1;
  EXPECT_EQ(orderShares(order), "BX 3.18; PR 3.17; ");
  invoiceAndCheck(order, {"728.04", "6.35", "108.25", "829.94", {{"BX", "54.28"}, {"PR", "53.97"}}});
}

// The comparison keeps offer 12's pairs (2.30 against 2.42): the order takes offer 11's
// boxes with their share of its discount (3.18, not the whole 6.35) and both lines of offer
// 12 with theirs (3.95 x 345 / 395 = 3.45 and 3.95 x 50 / 395 = 0.50): 7.13 off 760.04.
// The invoice spreads 7.13 by what its lines charge: 3.4245, 3.2365 and 0.4690, to the
// cent 3.42, 3.24 and 0.47 (the two cents left go to the largest remainders). VAT 15 % of
// 365.04 - 3.42 = 361.62 is 54.24 and of 345.00 - 3.24 = 341.76 is 51.26, none on the
// strips: 105.50; net 760.04 - 7.13 + 105.50 = 858.41.
TEST_P(OfferDiscountChain, TheComparisonsOrderGetsWhatEachOfferGaveForTheLinesTaken) {
  ASSERT_NO_FATAL_FAILURE(compareAndOrder());
  EXPECT_EQ(orderShares(1), "BX 3.18; PR 3.45; ST 0.5; ");
  invoiceAndCheck(1, {"760.04", "7.13", "105.50", "858.41", {{"BX", "54.24"}, {"PR", "51.26"}, {"ST", "0.00"}}});
}

// Offer 11 also charges 12.50 of extra cost (its net 728.04 + 12.50 - 6.35 = 734.19). The
// order's lines carry it by what each charges: 12.50 x 365.04 / 728.04 = 6.2675 and
// 12.50 x 363.00 / 728.04 = 6.2325, 6.27 and 6.23 to the cent. The invoice adds the 12.50
// without VAT: goods, discount and VAT as above, net 829.94 + 12.50 = 842.44.
TEST_P(OfferDiscountChain, TheWholeOffersExtraCostIsChargedOnTheInvoice) {
  offerExtra(11, "12.50", "734.19");
  ASSERT_NO_FATAL_FAILURE(convertOffer11());
  const int order = 1;
  EXPECT_EQ(orderShares(order), "BX 3.18; PR 3.17; ");
  EXPECT_EQ(orderShares(order, "Offer_extra"), "BX 6.27; PR 6.23; ");
  invoiceAndCheck(order, {"728.04", "6.35", "108.25", "842.44", {{"BX", "54.28"}, {"PR", "53.97"}}, "12.50"});
}

// Offer 11 charges 12.50 of extra cost and offer 12 4.00. The comparison takes offer 11's
// boxes with their share, 6.27 (not the whole 12.50: its pairs lost to offer 12's), and
// both lines of offer 12 with theirs, 4.00 x 345 / 395 = 3.4937 and 4.00 x 50 / 395 =
// 0.5063, 3.49 and 0.51 to the cent: 10.27. The invoice: goods, discount and VAT as above,
// net 858.41 + 10.27 = 868.68.
TEST_P(OfferDiscountChain, TheComparisonsOrderGetsTheExtraCostOfTheLinesTaken) {
  offerExtra(11, "12.50", "734.19");
  offerExtra(12, "4", "395.05");
  ASSERT_NO_FATAL_FAILURE(compareAndOrder());
  EXPECT_EQ(orderShares(1), "BX 3.18; PR 3.45; ST 0.5; ");
  EXPECT_EQ(orderShares(1, "Offer_extra"), "BX 6.27; PR 3.49; ST 0.51; ");
  invoiceAndCheck(1, {"760.04", "7.13", "105.50", "868.68", {{"BX", "54.24"}, {"PR", "51.26"}, {"ST", "0.00"}}, "10.27"});
}

// Tablets (the base unit) come in strips of 10 and boxes of 30, ampoules in boxes of 20;
// an earlier purchase left a box of tablets at 22.20 (a tablet 0.74) and a box of ampoules
// at 20.80 (an ampoule 1.04). Offer 13 of vendor 1 quotes 10 boxes of tablets at 19.68 and
// 12 boxes of ampoules at 21.00, offer 14 of vendor 2 dearer (20.50 and 21.40): the
// comparison keeps offer 13, its order is posted to an invoice of 196.80 + 252.00 = 448.80.
// The invoice is a purchase: every unit's last cost follows the box bought by its factor
// (a tablet 19.68 / 30 = 0.656, a strip 6.56; an ampoule 21.00 / 20 = 1.05), the invoice's
// 300 tablets are worth 300 x 0.656 = 196.80 (not 300 x 0.74 = 222.00) and its 240 ampoules
// 240 x 1.05 = 252.00 (not 249.60). A sale of 2 strips at 9.50 then earns
// 2 x (9.50 - 6.56) = 5.88, and of a box of ampoules at 30.00 earns 30.00 - 21.00 = 9.00.
TEST_P(OfferDiscountChain, TheInvoiceOfAnOrderSetsTheLastCostsThatValueItsStockAndItsSales) {
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'شريط', 'Strip'), (4, 'علبة 30', 'Box of 30'), "
             "(5, 'علبة 20', 'Box of 20')");
  seed->item("TB", "Tablets");
  seed->unit("TB", 1, "1", "0.74", "1");
  seed->unit("TB", 3, "10", "7.40", "9.50");
  seed->unit("TB", 4, "30", "22.20", "28");
  seed->item("AM", "Ampoules");
  seed->unit("AM", 1, "1", "1.04", "1.60");
  seed->unit("AM", 5, "20", "20.80", "30");
  seed->exec("UPDATE Items SET Has_VAT = 0 WHERE Item_id IN ('TB', 'AM')");
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C100', 'عميل', 'Client')");
  seed->exec("DELETE FROM Purchase_Offers_b");
  seed->exec("DELETE FROM Purchase_Offers_a");
  seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Valid_end, Vendor_ID, Items_cost, Disc_a, Disc_b, "
             "Extra_cost, Net_cost, Deleted, Posted) VALUES (13, 20240101, 20240131, 1, 448.80, 0, 0, 0, 448.80, 0, 0), "
             "(14, 20240101, 20240131, 2, 461.80, 0, 0, 0, 461.80, 0, 0)");
  seed->exec("INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, "
             "Disc_a, Disc_b, Item_Cost, Deleted, Posted) VALUES "
             "(13, 1, 'TB', 4, 30, 10, 0, 19.68, 0, 0, 19.68, 0, 0), (13, 2, 'AM', 5, 20, 12, 0, 21.00, 0, 0, 21.00, 0, 0), "
             "(14, 1, 'TB', 4, 30, 10, 0, 20.50, 0, 0, 20.50, 0, 0), (14, 2, 'AM', 5, 20, 12, 0, 21.40, 0, 0, 21.40, 0, 0)");
  TOfferPurchaseCollect* collect = one->open<TOfferPurchaseCollect>(true);
  ASSERT_NE(collect, nullptr);
  one->event([&] { collect->Header().Post(); });
  for (int offer : {13, 14}) one->event([&] { collect->AddOffer(offer); });
  one->event([&] { collect->DeleteHigherCostOffers(); });
  ASSERT_TRUE(one->event([&] { collect->CreateOrders(1); })) << one->lastMessage();
  ASSERT_EQ(count("SELECT COUNT(*) FROM Purchase_a WHERE Trans_Type = 1 AND Vendor_id = 1"), 1);
  const int order = count("SELECT Trans_id FROM Purchase_a WHERE Trans_Type = 1 AND Vendor_id = 1");

  // Purchase post: the list, Post, Yes and the book id.
  TPurchasePost* post = nullptr;
  one->t->run([&] {
    post = &ui::FormInstance<TPurchasePost>();
    post->OpenLists();
    post->Show();
  });
  ASSERT_NE(post, nullptr);
  ASSERT_TRUE(one->event([&] { post->Documents()->Locate("Trans_id", order); }));
  one->event([&] { post->ConvertCurrent(); });
  one->t->answerLast(ui::mrYes);
  one->t->answerLast(ui::mrOk, "501");
  ASSERT_EQ(one->lastMessage(), "Purchase order posted to invoice no. (1)");
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 1"), C("448.80"));
  EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"), C("448.80"));
  EXPECT_EQ(money("SELECT Cost FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1 AND Item_id = 'TB'"), C("19.68"));
  EXPECT_EQ(money("SELECT Cost FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1 AND Item_id = 'AM'"), C("21.00"));

  // The last cost of every unit, by its factor.
  for (const auto& [item, unit, cost] : std::vector<std::tuple<const char*, int, const char*>>{
           {"TB", 1, "0.656"}, {"TB", 3, "6.56"}, {"TB", 4, "19.68"}, {"AM", 1, "1.05"}, {"AM", 5, "21.00"}}) {
    SCOPED_TRACE(std::string(item) + " unit " + std::to_string(unit));
    EXPECT_EQ(seed->unitCost(item, unit), C(cost));
    // What the stock the invoice brought in (no batch) costs in that unit.
    Currency purch, sales;
    seed->stock->GetItemPrices(item, unit, 0, 0, purch, sales);
    EXPECT_EQ(purch, C(cost));
  }
  // The stock's value in the base unit.
  ASSERT_TRUE(seed->row(1, "TB", 0, 0));
  ASSERT_TRUE(seed->row(1, "AM", 0, 0));
  EXPECT_EQ(seed->row(1, "TB", 0, 0)->in, C("300"));
  EXPECT_EQ(seed->row(1, "AM", 0, 0)->in, C("240"));
  Currency tablet, ampoule, ignored;
  seed->stock->GetItemPrices("TB", 1, 0, 0, tablet, ignored);
  seed->stock->GetItemPrices("AM", 1, 0, 0, ampoule, ignored);
  EXPECT_EQ(C("300").mul(tablet), C("196.80"));
  EXPECT_EQ(C("240").mul(ampoule), C("252.00"));

  // A sale of that stock.
  TSalesInvoice* sale = one->open<TSalesInvoice>(true);
  ASSERT_NE(sale, nullptr);
  ASSERT_TRUE(one->event([&] {
    if (!sale->Header().IsEditing()) sale->Header().Edit();
    sale->Header().FieldByName("Cust_id").setValue(1);
  }));
  auto sell = [&](const char* item, int unit, const char* qty, const char* price) {
    return one->event([&] {
      db::Dataset& l = sale->Lines();
      if (!l.IsEditing()) l.Append();
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsCurrency(C(qty));
      l.FieldByName("Price").setAsCurrency(C(price));
      l.Post();
    });
  };
  ASSERT_TRUE(sell("TB", 3, "2", "9.50")) << one->lastMessage();
  ASSERT_TRUE(sell("AM", 5, "1", "30")) << one->lastMessage();
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Trans_type = 7 AND Item_id = 'TB'"), C("5.88"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Trans_type = 7 AND Item_id = 'AM'"), C("9.00"));
  EXPECT_EQ(seed->row(1, "TB", 0, 0)->out, C("20"));
  EXPECT_EQ(seed->row(1, "AM", 0, 0)->out, C("20"));
}

INSTANTIATE_TEST_SUITE_P(Engines, OfferDiscountChain, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
}  // namespace docstest
