// Money on the document screens shows from its fixed-point value: every amount with two
// decimals (75 as 75.00, 12.5 as 12.50), a unit's price or cost as held (37.5 as 37.50,
// 2.4875 as 2.4875). The purchase invoice, the purchase return with its VAT box and the
// till return, each opened on a stored document whose figures are worked out here.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "pos/PosReject.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchaseReject.h"

namespace docstest {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

class ScreenMoneyTexts : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    const int today = TodayIntDate();
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->unit("A", 2, "12", "45", "60");
    // Purchase 10: 20 cartons of A listed at 45 less 7.5 (37.5 net, 750.00) with 15 % VAT
    // (5.625 a carton, 112.50; the line with its VAT 862.50), 1,000 boxes of B at 2.4875 (2,487.50) without; goods 3,237.50, extra cost
    // 12.50, net 3,362.50.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, "
               "TaxAmount, Extra_cost, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
               "(1, 5, 10, ?, 1, 3237.5, 0, 112.5, 12.5, 3362.5, 0, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
               "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Disc_a_2, Cost, TaxPercent, "
               "TaxAmount, Deleted) VALUES (1, 5, 10, 1, 'A', 0, 0, 2, 12, ?, 20, 0, 240, 48, 45, 7.5, 0, 37.5, 15, 5.625, 0), "
               "(1, 5, 10, 2, 'B', 0, 0, 1, 1, ?, 1000, 0, 1000, 0, 2.4875, 0, 0, 2.4875, 0, 0, 0)",
               {today, today});
    // Its return 3: 4 cartons of A, 150.00 and 22.50 VAT, 172.50.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, "
               "TaxAmount, Extra_cost, Net_cost, Amount, Purch_Rej_InvID, Purch_Rej_Store_ID, Purch_Rej_trans_type, "
               "Postponed, Deleted, Posted) VALUES (1, 6, 3, ?, 1, 150, 0, 22.5, 0, 172.5, 0, 10, 1, 5, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
               "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Disc_a_2, Cost, TaxPercent, "
               "Return_id, Deleted) VALUES (1, 6, 3, 1, 'A', 0, 0, 2, 12, ?, 4, 0, 0, 48, 45, 7.5, 0, 37.5, 15, 1, 0)",
               {today});
    // Till return 4 of terminal 1: 2 at 7.9, 15.80.
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Rej_Trans_id, "
               "Items_cost, Disc_a, Extra_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected, TaxAmount, "
               "Deleted, Posted) VALUES (1, 1, 8, 4, ?, 1, 15.8, 0, 0, 15.8, 0, 0, 0, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
               "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
               "(1, 8, 4, 1, 1, 'A', 0, ?, 0, 1, 1, 2, 2, 0, 7.9, 0)",
               {today});
    one->settings->POSNo = 1;
    booksCheck.Start(*seed);  // held to these seeded documents
  }

  // The texts the screen shows for these header and line fields (the current line).
  static void expectShown(TDocumentScreen& f, const Texts& header, const Texts& line) {
    for (const auto& [field, text] : header) EXPECT_EQ(f.Header().FieldByName(field).DisplayText(), text) << field;
    for (const auto& [field, text] : line) EXPECT_EQ(f.Lines().FieldByName(field).DisplayText(), text) << field;
  }
};

TEST_P(ScreenMoneyTexts, PurchaseInvoice) {
  TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, 10);
  one->event([&] { f->Lines().First(); });
  expectShown(*f,
              {{"Items_cost", "3237.50"}, {"Disc_a", "0.00"}, {"TaxAmount", "112.50"}, {"Extra_cost", "12.50"},
               {"Net_cost", "3362.50"}, {"Amount", "0.00"}},
              {{"Price", "45.00"}, {"Disc_a", "7.50"}, {"Cost", "37.50"}, {"Gross", "862.50"}});
  one->event([&] { f->Lines().Next(); });
  expectShown(*f, {}, {{"Price", "2.4875"}, {"Cost", "2.4875"}, {"Gross", "2487.50"}});
}

// A line's price keeps the four decimals a vendor's bill may give it; a header amount is
// typed as it shows, with at most two decimals: more is refused, never rounded. The header's
// amounts are typed once the invoice holds 2 of A listed at 3.00 and bought at their cost
// of 2.00 (goods 4.00), room for a discount of 3.25.
TEST_P(ScreenMoneyTexts, PurchaseAmountsTypedAreKeptOrRefused) {
  TPurchaseInvoice* f = one->open<TPurchaseInvoice>(true);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] {
    f->VendorCodeBox().Text = "V100";
    f->ResolveVendorCode();
  }));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) << one->lastMessage();
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"A"})");
  ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Price","value":"45.1234"})").ok());
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), Currency::parse("45.1234").value());
  EXPECT_EQ(f->Lines().FieldByName("Price").DisplayText(), "45.1234");
  ASSERT_TRUE(one->event([&] { f->Lines().Cancel(); }));
  ASSERT_TRUE(one->addLine(*f, "A", "2", "3")) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  EXPECT_EQ(f->Header().FieldByName("Items_cost").DisplayText(), "4.00");

  const struct {
    const char *box, *field, *typed, *shown;  // shown nullptr: refused
  } header[] = {{"edtExtra_cost", "Extra_cost", "7.5", "7.50"},
                {"edtExtra_cost", "Extra_cost", "12.505", nullptr},
                {"edtDisc_a", "Disc_a", "0.125", nullptr},
                {"edtDisc_a", "Disc_a", "3.25", "3.25"}};
  for (const auto& c : header) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    one->t->clearMessages();
    one->t->setText(*f, c.box, c.typed);
    if (!c.shown) {
      ASSERT_FALSE(one->t->messages().empty());
      EXPECT_NE(one->t->messages()[0].find("at most 2 decimals"), std::string::npos) << one->t->messages()[0];
      while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
      continue;
    }
    EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    EXPECT_EQ(f->Header().FieldByName(c.field).DisplayText(), c.shown);
  }
  // The refused values left the boxes' last kept figures, and nothing typed was stored.
  EXPECT_EQ(f->Header().FieldByName("Extra_cost").AsCurrency(), Currency::parse("7.5").value());
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  const auto stored = [&](const char* column) {
    return one->scalar(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id})
        .AsCurrency();
  };
  EXPECT_EQ(stored("Extra_cost"), Currency{});
  EXPECT_EQ(stored("Disc_a"), Currency{});
  EXPECT_EQ(stored("Net_cost"), Currency::fromInt(4));
}

TEST_P(ScreenMoneyTexts, PurchaseReturnShowsItsVat) {
  TPurchaseReject* f = one->open<TPurchaseReject>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, 3);
  expectShown(*f, {{"Items_cost", "150.00"}, {"TaxAmount", "22.50"}, {"Extra_cost", "0.00"}, {"Net_cost", "172.50"}},
              {{"Gross", "150.00"}});
  // The VAT has its own box, read only: 150.00 + 22.50 = 172.50.
  auto* vat = dynamic_cast<ui::DBEdit*>(f->findComponent("edtTaxAmount"));
  ASSERT_NE(vat, nullptr);
  EXPECT_TRUE(vat->ReadOnly);
  EXPECT_EQ(vat->DataField(), "TaxAmount");
}

TEST_P(ScreenMoneyTexts, TillReturn) {
  TPOSReject* f = one->open<TPOSReject>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, 4);
  expectShown(*f, {{"Items_cost", "15.80"}, {"Extra_cost", "0.00"}, {"Net_cost", "15.80"}},
              {{"Price", "7.90"}, {"Gross", "15.80"}});
}

INSTANTIATE_TEST_SUITE_P(Engines, ScreenMoneyTexts, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace docstest
