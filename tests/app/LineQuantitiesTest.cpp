// Every document screen whose lines take a quantity, on both engines: 1.5 of a unit that
// cannot be split (a strip, the item's base unit) is refused naming the strip, the line
// keeps what was typed and nothing is stored; 1.5 boxes of 10 strips is stored as typed and
// counts 15 strips, never rounded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PharmacyTest.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/LackingCollect.h"
#include "purchasing/LackingItems.h"
#include "purchasing/PriceRequest.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchaseOrder.h"
#include "purchasing/PurchaseReject.h"
#include "purchasing/PurchaseSelectItem.h"
#include "purchasing/VendorOffer.h"
#include "sales/CashSale.h"
#include "sales/ItemBooking.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesOffer.h"
#include "sales/SalesReject.h"
#include "frame/dialogs/InvoicePickers.h"
#include "stock/StockAdjust.h"
#include "stock/StockIn.h"
#include "stock/StockOut.h"
#include "stock/StockTaking.h"
#include "stock/StockTransfer.h"
#include "stock/StockTransferPostponed.h"

namespace docstest {
namespace {

class LineQuantitiesTest : public PharmacyTest {
 protected:
  LineQuantitiesTest() : PharmacyTest(true) {}
  void SetUp() override {
    PharmacyTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("A", 2, "10", "20", "30");
    seed->stockRow(1, "A", 0, 0, "1000", "0");
    seed->stockRow(2, "A", 0, 0, "1000", "0");
    const int today = TodayIntDate();
    // Sales invoice 20 of store 1 to customer 1: 5 boxes and 5 strips; purchase invoice 30
    // from vendor 1: the same. Both are part of the starting books.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Vendor_id, Items_cost, "
               "Disc_a, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
               "(1, 7, 20, ?, 1, NULL, 165, 0, 165, 0, 0, 0, 0), (1, 5, 30, ?, NULL, 1, 110, 0, 110, 0, 0, 0, 0)",
               {today, today});
    for (int type : {7, 5})
      seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
                 "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Cost, Disc_a, Deleted) VALUES "
                 "(1, ?, ?, 1, 'A', 0, 0, 2, 10, ?, 5, 0, ?, ?, 30, 20, 0, 0), "
                 "(1, ?, ?, 2, 'A', 0, 0, 1, 1, ?, 5, 0, ?, ?, 3, 2, 0, 0)",
                 {type, type == 7 ? 20 : 30, today, type == 7 ? 0 : 50, type == 7 ? 50 : 0, type, type == 7 ? 20 : 30,
                  today, type == 7 ? 0 : 5, type == 7 ? 5 : 0});
    startSession();
  }
};

template <class F>
TDocumentScreen* Open(DocSession& s) {
  return s.open<F>(true);
}

void VendorByCode(TDocumentScreen& f) {
  if (auto* p = dynamic_cast<TPurchaseItemLines*>(&f)) {
    p->VendorCodeBox().Text = "V100";
    p->ResolveVendorCode();
  } else if (auto* i = dynamic_cast<TPurchaseInvoice*>(&f)) {
    i->VendorCodeBox().Text = "V100";
    i->ResolveVendorCode();
  }
}

TEST_P(LineQuantitiesTest, AQuantityIsKeptAsTypedOrRefusedNamingTheUnitThatCannotBeSplit) {
  using Screen = std::function<TDocumentScreen*(DocSession&)>;
  using Fill = std::function<void(TDocumentScreen&, db::Dataset&)>;
  struct Case {
    const char* name;
    Screen open;
    Fill header;             // the header's own fields, before its first line
    const char* table;       // where the lines are stored
    const char* qty = "Qty";  // the column the quantity is typed in
    // Starts the line in the unit given (1 strip, 2 box); empty: item A in that unit.
    std::function<bool(DocSession&, TDocumentScreen&, int unit)> start = nullptr;
    bool boxes = true;  // the line may be in boxes (an adjustment counts in the base unit)
    std::function<void(db::Dataset&)> more = nullptr;  // the line's other cells a save needs
  };
  auto customer = [](TDocumentScreen&, db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); };
  auto toStore2 = [](TDocumentScreen&, db::Dataset& h) { h.FieldByName("TStore_id").setAsInteger(2); };
  auto vendor = [](TDocumentScreen& f, db::Dataset&) { VendorByCode(f); };
  auto nothing = [](TDocumentScreen&, db::Dataset&) {};
  // A return line: the invoice line of that unit picked (row 1 holds boxes, row 2 strips).
  auto returned = [](auto picker) {
    return [](DocSession& s, TDocumentScreen& f, int unit) {
      if (!s.t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
      return PickRow<std::remove_pointer_t<decltype(picker)>>(s, unit == 2 ? 1 : 2);
    };
  };
  const Case cases[] = {
      {"sales invoice", Open<TSalesInvoice>, customer, "Trans_b"},
      {"cash sale", [](DocSession& s) -> TDocumentScreen* {
         TSalesCashInvoice* f = nullptr;
         s.t->run([&] { f = OpenSalesCashInvoice(); });
         return f;
       },
       nothing, "Trans_b"},
      {"sales return", Open<TSalesReject>,
       [](TDocumentScreen& f, db::Dataset&) { static_cast<TSalesReject&>(f).CheckTypedInvoice(20); }, "Trans_b", "Qty",
       returned(static_cast<TSalesSelectItem*>(nullptr))},
      {"sales offer", Open<TOfferEdit>, customer, "Offers_b"},
      {"booking", Open<TBookEdit>, customer, "Trans_b"},
      {"purchase invoice", Open<TPurchaseInvoice>, vendor, "Trans_b"},
      {"purchase return", Open<TPurchaseReject>,
       [](TDocumentScreen& f, db::Dataset&) { static_cast<TPurchaseReject&>(f).CheckInvoiceNumber(30); }, "Trans_b",
       "Qty", returned(static_cast<TPurchaseSelectItem*>(nullptr))},
      {"purchase order", Open<TPurchaseOrder>, vendor, "Purchase_b"},
      {"lacking list", Open<TPurchaseItemsLacking>, nothing, "Purchase_b"},
      {"price request", Open<TPurchaseOrderPriceRequest>, nothing, "Purchase_b_REQ"},
      {"vendor offer", Open<TOfferPurchaseEdit>, vendor, "Purchase_Offers_b", "Qty", nullptr, true,
       [](db::Dataset& l) { l.FieldByName("Cost").setAsInteger(20); }},
      {"lacking collection", Open<TCollectImportPurchase>, nothing, "Imported_Data_b"},
      {"receiving voucher", Open<TStockIn>, nothing, "Trans_b"},
      {"outlay voucher", Open<TStockOut>, nothing, "Trans_b"},
      {"transfer", Open<TStockTransfer>, toStore2, "Trans_b"},
      {"postponed transfer", Open<TStockTransferPostponed>, toStore2, "Trans_b"},
      {"stocktaking", Open<TStockTaking>, nothing, "Stock_b"},
      {"adjustment", Open<TStockAdjust>, nothing, "Trans_b", "Qty_in", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDocumentScreen* f = c.open(*one);
    ASSERT_NE(f, nullptr) << one->lastMessage();
    ASSERT_TRUE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      c.header(*f, f->Header());
      f->Header().Post();
    })) << one->lastMessage();
    const std::string lines = std::string("SELECT COUNT(*) FROM ") + c.table;
    const std::string strips = std::string("SELECT COALESCE(SUM(") + c.qty + " * Unit_qty), 0) FROM " + c.table;
    const int before = count(lines);
    const Currency stripsBefore = one->scalar(strips).AsCurrency();
    // The line in the unit, its quantity typed into its cell as a person types it; whether
    // it was saved.
    auto typed = [&](int unit, const char* qty) {
      const std::size_t shown = one->t->messages().size();
      if (c.start) {
        if (!c.start(*one, *f, unit)) return false;
      } else {
        one->event([&] {
          db::Dataset& l = f->Lines();
          if (!l.IsEditing()) l.Append();
          l.FieldByName("Item_id").setAsString("A");
          l.FieldByName("Unit_id").setAsInteger(unit);
          if (c.more) c.more(l);
        });
      }
      const int row = f->Lines().RecNo() - 1;
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + R"(,"field":")" + c.qty + R"(","value":")" + qty + "\"}");
      one->t->event(*f, "G", "gridpost");
      return one->t->messages().size() == shown && !f->Lines().IsEditing();
    };
    // 1.5 strips: refused naming the strip, the typing kept, nothing stored.
    for (const char* qty : {"1.5", "١٫٥"}) {
      EXPECT_FALSE(typed(1, qty)) << qty;
      EXPECT_NE(one->lastMessage().find("A Strip cannot be split: 1.5 is not a whole number of Strip"),
                std::string::npos)
          << one->lastMessage();
      EXPECT_EQ(f->Lines().FieldByName(c.qty).AsCurrency(), C("1.5")) << "the line keeps what was typed";
      EXPECT_EQ(count(lines), before);
      one->event([&] {
        if (f->Lines().IsEditing()) f->Lines().Cancel();
      });
    }
    // 1.5 boxes of 10 strips: stored as typed, 15 strips; an adjustment's whole strips.
    ASSERT_TRUE(typed(c.boxes ? 2 : 1, c.boxes ? "١٫٥" : "15")) << one->lastMessage();
    EXPECT_EQ(count(lines), before + 1);
    EXPECT_EQ(one->scalar(strips).AsCurrency() - stripsBefore, C("15"));
    one->event([&] { f->Close(); });
    for (int i = 0; i < 5 && !one->t->openDialogs().empty(); ++i) one->t->answerLast(ui::mrNo);
  }
}

DOCUMENT_ENGINES(LineQuantitiesTest);

}  // namespace
}  // namespace docstest
