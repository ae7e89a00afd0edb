// The purchasing lists a buyer opens daily over a long history, on both engines: the price
// request and vendor offer searches, the offer-to-order and order-to-invoice lists list the
// open documents only and read them alone, however many converted and cancelled ones are
// stored (PostgreSQL counts the rows each step of a plan touched; SQLite shows its plan);
// the vendor bill search reads the current store's documents of its criteria only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/documents/DocumentSession.h"
#include "platform/db/QueryPlans.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/PurchaseOfferPost.h"
#include "purchasing/PurchaseOfferSearches.h"
#include "purchasing/PurchasePost.h"
#include "purchasing/VendorBillSearch.h"

namespace docstest {
namespace {

std::vector<int> Numbers(db::Dataset* ds) {
  std::vector<int> out;
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(static_cast<int>(ds->FieldByName("Trans_id").AsInteger()));
  return out;
}

constexpr int kClosed = 300;
// The open documents, and a few rows more of the plans' own steps.
constexpr long kBound = 15;

class OpenLists : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES "
               "(7, 'V7', 'مورد', 'Vendor seven'), (8, 'V8', 'مورد 8', 'Vendor eight')");
    // Per table: 300 converted and cancelled documents (every third cancelled), then the open
    // ones: 301 here, 302 of the other store.
    const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    const std::string closed = "CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 3 = 0 THEN 0 ELSE -1 END";
    seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) " + series +
                   "SELECT 1, i, 20240101 + i % 28, " + closed + " FROM n",
               {kClosed});
    seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date) VALUES (1, 301, 20240105), (2, 302, 20240106)");
    seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted) " + series +
                   "SELECT i, 20240101 + i % 28, 7, " + closed + " FROM n",
               {kClosed});
    seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID) VALUES (301, 20240105, 7), "
               "(302, 20240106, 8)");
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) " +
                   series + "SELECT 1, 1, i, 20240101 + i % 28, 7, " + closed + " FROM n",
               {kClosed});
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id) VALUES "
               "(1, 1, 301, 20240105, 7), (2, 1, 302, 20240106, 7)");
  }

  // Runs `open` in an event and checks the plan of every read of `table` it sent.
  template <class Open>
  void expectBoundedReads(const char* table, Open open) {
    const auto reads = scratch::ReadsOf(table, [&] { ASSERT_TRUE(one->event(open)); });
    ASSERT_FALSE(reads.empty()) << table;
    for (const auto& [sql, p] : reads) {
      SCOPED_TRACE(sql);
      const std::string plan = scratch::QueryPlan(one->s.conn(), sql, p);
      EXPECT_EQ(scratch::PlanFault(GetParam(), plan, table, kBound), "") << plan;
    }
  }
};

TEST_P(OpenLists, TheSearchesAndConversionListsReadTheOpenDocumentsAlone) {
  TSearchPurchaseOffersRequest* requests = nullptr;
  expectBoundedReads("Purchase_a_REQ", [&] {
    ShowSearchPurchaseOffersRequest([](TSearchPurchaseOffersRequest&, int) {});
    requests = &ui::FormInstance<TSearchPurchaseOffersRequest>();
  });
  EXPECT_EQ(Numbers(requests->Rows()), (std::vector<int>{301, 302}));

  TSearchPurchaseOffers* offers = nullptr;
  expectBoundedReads("Purchase_Offers_a", [&] {
    ShowSearchPurchaseOffers([](TSearchPurchaseOffers&, int) {});
    offers = &ui::FormInstance<TSearchPurchaseOffers>();
  });
  ASSERT_TRUE(one->event([&] { offers->SetVendor(8); }));
  EXPECT_EQ(Numbers(offers->Rows()), (std::vector<int>{302}));

  TPurchaseOfferPosttoOrder* toOrder = nullptr;
  expectBoundedReads("Purchase_Offers_a", [&] {
    toOrder = &ui::FormInstance<TPurchaseOfferPosttoOrder>();
    toOrder->OpenLists();
  });
  EXPECT_EQ(Numbers(toOrder->Documents()), (std::vector<int>{301, 302}));

  TPurchasePost* toInvoice = nullptr;
  expectBoundedReads("Purchase_a", [&] {
    toInvoice = &ui::FormInstance<TPurchasePost>();
    toInvoice->OpenLists();
  });
  EXPECT_EQ(Numbers(toInvoice->Documents()), (std::vector<int>{301})) << "the current store's";
}

TEST_P(OpenLists, TheVendorBillSearchReadsTheDocumentsOfItsCriteriaAlone) {
  // 300 bills of another vendor here, 300 of the vendor in the other store on the day
  // searched, 300 sales here without a vendor; then the documents searched for.
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  const std::string insert = "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Vendor_Inv_ID) ";
  seed->exec(insert + series + "SELECT 1, 5, i, 20240101 + i % 28, 8, i FROM n");
  seed->exec(insert + series + "SELECT 2, 5, 300 + i, 20240301, 7, 1000 + i FROM n");
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) " + series +
             "SELECT 1, 7, i, 20240305, 1 FROM n");
  seed->exec(insert + "VALUES (1, 5, 1001, 20240301, 7, 555), (1, 6, 1002, 20240302, 7, NULL), "
                      "(1, 5, 1003, 20240301, -1, NULL)");
  TSelectVendorInvoice* f = nullptr;
  const auto opening = scratch::ReadsOf("Trans_a", [&] {
    ASSERT_TRUE(one->event([&] {
      ShowSearchVendorInvoice([](TSelectVendorInvoice&, int) {}, "");
      f = &SearchVendorInvoiceForm();
    }));
  });
  for (const auto& read : opening) ADD_FAILURE() << "no criterion reads no document, yet: " << read.first;
  EXPECT_TRUE(Numbers(f->List()).empty()) << "no criterion: nothing listed, not the documents without a vendor";
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<int> rows;
  };
  const std::vector<Case> cases = {
      {"the vendor", [&] { f->SetVendor(7); }, {1001, 1002}},
      {"the vendor on the 1st", [&] { f->SetSearchDate(20240301); }, {1001}},
      {"the 1st alone: the vendor documents, not the one without a vendor", [&] { f->SetVendor(-1); }, {1001}},
      {"the vendor's invoice 555 alone", [&] {
         f->SetSearchDate(0);
         f->SetVendorInvNo("555");
       }, {1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectBoundedReads("Trans_a", c.set);
    EXPECT_EQ(Numbers(f->List()), c.rows);
  }
}

DOCUMENT_ENGINES(OpenLists);

}  // namespace
}  // namespace docstest
