// The vendor offer headless on both engines: the effective unit cost, the header and line
// checks, the import of a price request (all or nothing), the request link and header
// discount after the last line goes, and the delete locks; and the two searches' filters.
#include <gtest/gtest.h>

#include "BuyingChainFixture.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Media.h"
#include "reports/prints/DocumentPrints.h"
#include "purchasing/PurchaseOfferSearches.h"
#include "purchasing/VendorOffer.h"

namespace docstest {
namespace {

// Checks the cost arithmetic of a vendor offer on its own, then the offer screen and the two
// searches against the stored tables. The fixture's header() saves an offer's header and
// offerLine() adds lines to it, in that order, and the tests compare what the screen shows with
// what money, count and scalar read back. Some tests change rows by SQL behind the screen and then
// call ReopenList so that it works on the new state.
TEST(OfferItemCost, BonusAndDiscountSpreadOverEveryUnit) {
  // Amounts are decimal strings so that no binary fraction enters the comparison. The discount is
  // per unit and the paid units carry the bonus ones: (cost - disc) x qty / (qty + bonus), kept to
  // four decimals.
  struct Case {
    const char *cost, *disc, *qty, *bonus, *expected;
  } cases[] = {
      {"10", "5", "10", "2", "4.1667"},  // (10 - 5) x 10 / 12
      {"10", "5", "10", "0", "5"},
      {"10", "0", "1", "1", "5"},
      {"1", "0", "3", "0", "1"},
      {"0.0001", "0", "1", "1", "0"},       // 0.00005: half to even, down
      {"0.0003", "0", "1", "1", "0.0002"},  // 0.00015: half to even, up
      {"10", "0", "0", "0", "0"},           // nothing to share the cost over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cost) + " " + c.disc + " " + c.qty + " " + c.bonus);
    EXPECT_EQ(OfferItemCost(C(c.cost), C(c.disc), C(c.qty), C(c.bonus)), C(c.expected));
  }
}

class VendorOffer : public BuyingChainTest {
 protected:
  TOfferPurchaseEdit* openOffer() { return one->open<TOfferPurchaseEdit>(true); }
  // True only when the header was really saved. The discount and extra cost are set as field
  // values, and the checks answer at the latest on Post.
  bool header(TOfferPurchaseEdit& f, const std::string& code, const char* discA = "0", const char* extra = "0") {
    // Counted first so that messages from earlier steps are not taken for a refusal of this one.
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f.VendorCodeBox().Text = code;
      // Turns the typed code into a vendor; setting the box's text alone is not enough, so it
      // comes before Post.
      f.ResolveVendorCode();
      f.Header().FieldByName("Disc_a").setAsCurrency(C(discA));
      f.Header().FieldByName("Extra_cost").setAsCurrency(C(extra));
      f.Header().Post();
    });
    // A refusal shows in either of two ways: a new message, or a header still being edited after
    // Post.
    const bool ok = one->t->messages().size() == shown && !f.Header().IsEditing();
    return ok;
  }
  bool offerLine(TOfferPurchaseEdit& f, const char* item, const char* unit, const char* qty, const char* cost,
                 const char* bonus = "0", const char* discA = "0", const char* discB = nullptr) {
    // The percentage is written only when a test gives one; otherwise Disc_b is not touched at
    // all, rather than being set to 0. It comes after the cost and Disc_a, so the cost it applies
    // to is already there.
    if (discB) return line(f, {{"Item_id", item}, {"Unit_id", unit}, {"Qty", qty}, {"Bonus_Qty", bonus}, {"Cost", cost},
                               {"Disc_a", discA}, {"Disc_b", discB}});
    return line(f, {{"Item_id", item}, {"Unit_id", unit}, {"Qty", qty}, {"Bonus_Qty", bonus}, {"Cost", cost},
                    {"Disc_a", discA}});
  }
  // A price request of store 2 numbered 7 with two lines.
  void seedRequest() {
    seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES (2, 7, 20240101, 0, 0)");
    // Item A is asked for in unit 2, holding 12, so an import has a unit size other than 1 to
    // carry over. Store 2 makes the request's store a part of the link worth checking.
    seed->exec("INSERT INTO Purchase_b_REQ (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Posted) VALUES "
               "(2, 7, 1, 'A', 5, 2, 12, 0), (2, 7, 2, 'B', 3, 1, 1, 0)");
  }
};

TEST_P(VendorOffer, HeaderChecks) {
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  // The cases run on one offer: a refused header stays unsaved and the next case types over it.
  // The only accepted case is therefore last, and an empty message marks it.
  struct Case {
    const char* vendor;
    const char* discA;
    const char* extra;
    const char* message;
  } cases[] = {
      {"", "0", "0", "Invalid Vendor number."},
      {"NOPE", "0", "0", "Invalid Vendor number."},
      {"V300", "0", "0", "The specified vendor is currently suspended."},
      // No lines yet: nothing is taken off goods of 0.
      {"V100", "1.01", "0", "Discount: a discount is from 0 up to the goods, 0.00. ('1.01')"},
      {"V100", "0.01", "0", "Discount: a discount is from 0 up to the goods, 0.00. ('0.01')"},
      {"V100", "0", "-1", "Extra cost: an extra cost is not below 0. ('-1.00')"},
      {"V100", "0", "2.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " " + c.discA + " " + c.extra);
    // An empty expected message means the header must be saved, any other text that it must be
    // refused.
    EXPECT_EQ(header(*f, c.vendor, c.discA, c.extra), *c.message == 0);
    if (*c.message) {
      EXPECT_EQ(one->lastMessage(), c.message);
    }
  }
  // Goods 0, no discount, extra cost 2.50.
  EXPECT_EQ(money("SELECT Net_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {f->CurrentKey().Trans_id}), C("2.5"));
  // The refused discounts of 1.01 and 0.01 left nothing in the saved header.
  EXPECT_EQ(money("SELECT Disc_a FROM Purchase_Offers_a WHERE Trans_id = ?", {f->CurrentKey().Trans_id}), Currency{});
}

TEST_P(VendorOffer, LineChecksAndTheEffectiveCost) {
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  // The lines belong to a saved offer, so its header is stored first.
  ASSERT_TRUE(header(*f, "V100"));
  // The order matters: item A in unit 1 is accepted at the sixth case, which makes the seventh a
  // duplicate. The last case shows that a duplicate means the same item and unit together, not the
  // item alone.
  struct Case {
    const char *item, *unit, *qty, *cost, *bonus, *discB;
    const char* message;
  } cases[] = {
      {"A", "0", "1", "10", "0", "0", "Invalid measurement unit."},
      {"A", "1", "0", "10", "0", "0", "Invalid quantity."},
      {"A", "1", "1", "10", "-1", "0", "Invalid quantity."},
      {"A", "1", "1", "0", "0", "0", "Invalid purchase price."},
      {"A", "1", "1", "10", "0", "101", "Invalid discount percentage or amount."},
      {"A", "1", "10", "10", "2", "50", ""},
      {"A", "1", "1", "9", "0", "0", "Item  already exist."},
      {"A", "2", "1", "100", "0", "0", ""},  // the same item in another unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " unit " + c.unit + " qty " + c.qty);
    // Disc_a is given as 0 each time, so a unit discount found later can only come from the
    // percentage.
    EXPECT_EQ(offerLine(*f, c.item, c.unit, c.qty, c.cost, c.bonus, "0", c.discB), *c.message == 0);
    if (*c.message) {
      EXPECT_EQ(one->lastMessage(), c.message);
    }
  }
  const int id = f->CurrentKey().Trans_id;
  // 50% of 10 is a discount of 5 a unit: (10 - 5) x 10 / 12.
  EXPECT_EQ(money("SELECT Disc_a FROM Purchase_Offers_b WHERE Trans_id = ? AND Unit_id = 1", {id}), C("5"));
  // 5 x 10 / 12 = 4.16667, held as 4.1667. The unit is in the condition because item A now has two
  // lines.
  EXPECT_EQ(money("SELECT Item_Cost FROM Purchase_Offers_b WHERE Trans_id = ? AND Unit_id = 1", {id}), C("4.1667"));
  // The header's gross: 10 x (10 - 5) + 1 x 100.
  EXPECT_EQ(money("SELECT Items_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), C("150"));
  // No header discount or extra cost was given, so the net equals the goods.
  EXPECT_EQ(money("SELECT Net_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), C("150"));
}

// The offer's money is the document arithmetic's: lines whose goods carry more than the
// shown decimals (3 x 1.333 and 7 x (1.2 - 0.089)) add up to the items total at the shown
// decimals on the screen and in the stored header, and the net is items less the header
// discount plus the extra cost, on the screen, in the stored header and in the print.
TEST_P(VendorOffer, TotalsAtTheShownDecimals) {
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  ASSERT_TRUE(offerLine(*f, "A", "1", "3", "1.333")) << one->lastMessage();
  // 1.2 - 0.089 = 1.111 a unit, and 7 of them come to 7.777, one decimal more than the screen
  // shows.
  ASSERT_TRUE(offerLine(*f, "B", "1", "7", "1.2", "0", "0.089")) << one->lastMessage();
  // 3.999 + 7.777 = 11.776: 11.78; less 1.25, plus 2.50: 13.03.
  ASSERT_TRUE(one->event([&] {
    // The header was already posted, so it has to be reopened. The discount comes only now because
    // without lines the goods are 0 and any discount is refused.
    f->Header().Edit();
    f->Header().FieldByName("Disc_a").setAsCurrency(C("1.25"));
    f->Header().FieldByName("Extra_cost").setAsCurrency(C("2.5"));
    f->Header().Post();
  })) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  EXPECT_EQ(money("SELECT Items_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), C("11.78"));
  EXPECT_EQ(money("SELECT Net_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), C("13.03"));
  // The screen's own fields must agree with the stored row without the offer being reopened.
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("11.78"));
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("13.03"));
  // The print's totals read as the same sum: items, discount, extra cost, net.
  if (!PrintRegistered("PrintRep463")) RegisterPrint("PrintRep463", PrintRep463);
  // Sets the path before the print runs. Without the environment variable it falls back to the
  // current directory, so the test then depends on where it is started.
  one->event([&] {
    const char* root = std::getenv("KESTRUM_SOURCE_DIR");
    one->module->AppPath = std::string(root ? root : ".") + "/files/";
  });
  ASSERT_TRUE(one->event([&] { CallPrint("PrintRep463", {id}); })) << one->lastMessage();
  std::string pdf;
  // The print's result is reached through the viewer form it opened. With several viewers the last
  // one in the list wins.
  for (ui::Form* form : one->t->session().forms())
    if (auto* v = dynamic_cast<TFormUrlView*>(form)) {
      const std::string url = v->URLFrame->Url;
      // Only the name after the last slash is used, joined to the session's files directory,
      // because the URL itself is not a path on disk.
      pdf = (one->t->session().filesDir() / url.substr(url.rfind('/') + 1)).string();
    }
  ASSERT_FALSE(pdf.empty()) << one->lastMessage();
  const std::string text = report_test::PdfText(pdf);
  // The totals under the lines (a line's columns read "Net cost" too).
  const std::string totals = text.substr(std::min(text.find("Items total"), text.size()));
  // If the caption is missing, find returns npos and min brings it down to the text's length, so
  // totals is empty instead of substr throwing, and the failure prints the whole text.
  for (const auto& [caption, amount] : {std::pair{"Items total", "11.78"}, std::pair{"Discount", "1.25"},
                                        std::pair{"Extra cost", "2.50"}, std::pair{"Net", "13.03"}})
    EXPECT_NE(report_test::LineWith(totals, caption).find(amount), std::string::npos) << caption << "\n" << text;
  // Each line its price as held, its amount to the cent: 3 x 1.333 = 3.999 prints 4.00, and
  // 7 x (1.2 - 0.089) = 7.777 prints 7.78; together the items total.
  for (const auto& [price, amount] : {std::pair{"1.333", "4.00"}, std::pair{"1.111", "7.78"}})
    EXPECT_NE(report_test::LineWith(text, price).find(amount), std::string::npos) << price << "\n" << text;
}

TEST_P(VendorOffer, ImportOfARequestIsAllOrNothing) {
  seedRequest();
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  const int id = f->CurrentKey().Trans_id;
  const std::vector<const char*> chain = {"Purchase_Offers_a", "Purchase_Offers_b"};
  // Taken after the header is saved, so each later comparison covers the header's link fields as
  // well as the lines.
  const std::string before = tables(chain);
  // No store has a request 99.
  one->event([&] { f->ImportRequest(99); });
  EXPECT_EQ(one->lastMessage(), "Invalid purchase prices offer request number");
  // A request without lines.
  seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES (1, 8, 20240101, 0, 0)");
  one->event([&] { f->ImportRequest(8); });
  EXPECT_EQ(one->lastMessage(), "Import operation failed");
  EXPECT_EQ(tables(chain), before);
  // The second line's insert fails: the first is not kept either.
  refuseInserts("Purchase_Offers_b", "NEW.Row_id = 2");
  one->event([&] { f->ImportRequest(7); });
  EXPECT_EQ(one->lastMessage(), "Import operation failed");
  EXPECT_EQ(tables(chain), before);
  // The refusal must be lifted before the import that is meant to succeed.
  allowInserts("Purchase_Offers_b");
  // The same request goes into the same offer, which works only if the failed attempts left it
  // unlinked.
  one->event([&] { f->ImportRequest(7); });
  // The message ends with the request's number.
  EXPECT_EQ(one->lastMessage(), "Import operation completed successfully.7");
  EXPECT_EQ(count("SELECT P_Offer_Req_ID FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), 7);
  // The link is a number and a store together, here 7 and 2.
  EXPECT_EQ(count("SELECT P_Of_Req_Store_ID FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), 2);
  // The requested quantities 5 and 3 are not copied. Both lines start with quantity and cost at 0,
  // values that the checks on a typed line would refuse.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_Offers_b WHERE Trans_id = ? AND Qty = 0 AND Cost = 0", {id}), 2);
  EXPECT_EQ(money("SELECT Unit_qty FROM Purchase_Offers_b WHERE Trans_id = ? AND Item_id = 'A'", {id}), C("12"));
  // Linked already: a second import is refused.
  one->event([&] { f->ImportPurchOfferRequestItems(); });
  EXPECT_EQ(one->lastMessage(), "This offer follow another offer requset.");
}

TEST_P(VendorOffer, TheLastLineGoneClearsTheLinkAndTheHeaderDiscount) {
  seedRequest();
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->ImportRequest(7); });
  // One line of 2 at 50 is left, a gross of 100. The change bypasses the screen, so the offer is
  // reopened before the header is edited.
  seed->exec("DELETE FROM Purchase_Offers_b WHERE Trans_id = ? AND Row_id = 2", {id});
  seed->exec("UPDATE Purchase_Offers_b SET Qty = 2, Cost = 50 WHERE Trans_id = ?", {id});
  one->event([&] { f->ReopenList({0, 0, id}); });
  // A header discount of 10% on a gross of 100.
  one->event([&] {
    f->Header().Edit();
    // The SQL update did not run the screen's totals, so the goods are set by hand; the 10 % below
    // then comes to an amount of 10.
    f->Header().FieldByName("Items_cost").setAsCurrency(C("100"));
    f->Header().FieldByName("Disc_b").setAsCurrency(C("10"));
    f->Header().Post();
  });
  EXPECT_EQ(money("SELECT Disc_a FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), C("10"));
  // This deletes the only line left, the case in which the request link is dropped.
  one->event([&] { f->Lines().Delete(); });
  // The link goes back to NULL and not to 0, in both of its fields.
  EXPECT_TRUE(one->scalar("SELECT P_Offer_Req_ID FROM Purchase_Offers_a WHERE Trans_id = ?", {id}).isNull());
  EXPECT_TRUE(one->scalar("SELECT P_Of_Req_Store_ID FROM Purchase_Offers_a WHERE Trans_id = ?", {id}).isNull());
  // Amount and percentage are both cleared; a discount of 10 kept on goods of 0 would break the
  // rule tested in HeaderChecks.
  EXPECT_EQ(money("SELECT Disc_a FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), Currency{});
  EXPECT_EQ(money("SELECT Disc_b FROM Purchase_Offers_a WHERE Trans_id = ?", {id}), Currency{});
}

TEST_P(VendorOffer, AnOfferWithAnOrderIsNotDeleted) {
  TOfferPurchaseEdit* f = openOffer();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  ASSERT_TRUE(offerLine(*f, "A", "1", "1", "10"));
  // Kept so that the same offer can be reopened after each change made by SQL.
  const TDocumentKey k = f->CurrentKey();
  seed->exec("UPDATE Purchase_Offers_a SET Invoice_id = 5 WHERE Trans_id = ?", {k.Trans_id});
  one->event([&] { f->ReopenList(k); });
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "You can't delete this record it has related data.");
  // Invoice_id is still set here, yet the message is the one for a converted offer, so the posted
  // state is answered before the related data.
  seed->exec("UPDATE Purchase_Offers_a SET Posted = 1 WHERE Trans_id = ?", {k.Trans_id});
  one->event([&] { f->ReopenList(k); });
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "This offer converted to an purchase order and can't be edited or deleted");
  // Neither attempt set the Deleted flag.
  EXPECT_EQ(count("SELECT Deleted FROM Purchase_Offers_a WHERE Trans_id = ?", {k.Trans_id}), 0);
}

TEST_P(VendorOffer, SearchFilters) {
  // Request 3 is deleted and 4 is posted; neither may appear under any filter.
  seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES "
             "(1, 1, 20240101, 0, 0), (2, 2, 20240102, 0, 0), (1, 3, 20240101, 1, 0), (1, 4, 20240101, 0, 1)");
  // Offers 4 and 5 are the deleted and the posted one. Offer 6, of vendor 9, is missing from each
  // expected list too, even when no vendor is chosen.
  seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted) VALUES "
             "(1, 20240101, 0, 0, 0), (2, 20240101, 1, 0, 0), (3, 20240102, 1, 0, 0), (4, 20240101, 1, 1, 0), "
             "(5, 20240101, 1, 0, 1), (6, 20240101, 9, 0, 0)");
  // Each number is followed by a space, so the expected texts end in one, and the comparison
  // covers the order of the rows as well.
  auto listed = [](TVendorDateList& s) {
    std::string out;
    db::Dataset& d = *s.Rows();
    for (d.First(); !d.Eof(); d.Next()) out += std::to_string(d.FieldByName("Trans_id").AsInteger()) + " ";
    return out;
  };
  TSearchPurchaseOffersRequest* r = nullptr;
  TSearchPurchaseOffers* o = nullptr;
  one->event([&] {
    r = &ui::FormInstance<TSearchPurchaseOffersRequest>();
    r->OpenList();
    o = &ui::FormInstance<TSearchPurchaseOffers>();
    o->OpenList();
  });
  // A vendor of -1 and a date of 0 mean no filter, while vendor 0 is a vendor like the others and
  // finds only offer 1. Both forms stay open through all the cases, and the requests' rows for
  // vendor 1 rely on the filter left by the case before them, so the order must be kept. The last
  // case shows that both lists come back in full.
  struct Case {
    int vendor, date;
    const char *requests, *offers;
  } cases[] = {
      {-1, 0, "1 2 ", "1 2 3 "},
      {-1, 20240101, "1 ", "1 2 "},
      {0, 0, "1 2 ", "1 "},
      {0, 20240102, "2 ", ""},
      {1, 0, "2 ", "2 3 "},  // requests: a vendor leaves the last filter
      {1, 20240101, "2 ", "2 "},
      {-1, 0, "1 2 ", "1 2 3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vendor) + " " + std::to_string(c.date));
    one->event([&] {
      // Both searches are driven through their common base. The casts give the braced list one
      // element type, which the loop needs.
      for (TVendorDateList* s : {static_cast<TVendorDateList*>(r), static_cast<TVendorDateList*>(o)}) {
        s->SetDate(c.date);
        s->SetVendor(c.vendor);
      }
    });
    EXPECT_EQ(listed(*r), c.requests);
    EXPECT_EQ(listed(*o), c.offers);
  }
}

DOCUMENT_ENGINES(VendorOffer);

}  // namespace
}  // namespace docstest
