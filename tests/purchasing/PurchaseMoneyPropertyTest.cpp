// Random purchase invoices on both engines: lines of items with and without VAT, in pieces
// and boxes, with both discounts, into new and earlier batches; a header discount; line
// edits and deletes; the amount paid. After every step the screen's header, the stored
// header, the money the arithmetic makes of the stored lines (what the print shows), the
// vendor's ledger and the whole database's books agree.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "DocumentSession.h"
#include "PropertySeed.h"
#include "foundation/routines/Dates.h"
#include "frame/documents/PurchaseMoney.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "frame/documents/DocumentOpeners.h"
#include "purchasing/OrderToInvoice.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchaseReject.h"
#include "purchasing/VendorOutlay.h"
#include "purchasing/VendorReceipt.h"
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

// Random steps over the whole purchase side on both engines: invoices typed on the screen or
// converted from orders, returns of part of a line, payments and receipts that settle
// invoices, line edits and deletes, invoice deletes (refused while a return lives). After
// every step each live invoice's stored header is what the arithmetic makes of its stored
// lines (what the print shows), its paid amount lies between 0 and its net, the screen that
// made the step shows what was stored, and the whole database's books agree (stock by batch,
// item ledger, the vendor's balance against his documents).
TEST_P(PurchaseMoneyProperty, ReturnsConversionsAndVouchersKeepTheBooks) {
  std::mt19937 rng(proptest::Seed(6302));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto cents = [&](int lo, int hi) { return Currency::fromRaw(Currency::kScale / 100 * pick(lo, hi)); };
  const int today = TodayIntDate();
  // Three open orders with the chosen vendor's prices.
  for (int o = 1; o <= 3; ++o) {
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
               "(1, 1, ?, ?, 1, 0, 0)",
               {o, today});
    seed->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered, Unit_id, "
               "Unit_qty, Posted, Cost) VALUES (1, ?, 1, 1, 'A', ?, 0, 1, 1, 0, ?), (1, ?, 1, 2, 'B', ?, 0, 1, 1, 0, ?)",
               {o, pick(2, 9), cents(100, 900), o, pick(2, 9), cents(100, 900)});
  }
  seed->conn().commit();
  seeded = books::TakeBaseline(seed->conn());
  int nextOrder = 1;

  TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(f, nullptr);
  auto live = [&](const std::string& also = "") {
    std::vector<int> ids;
    for (const auto& r : seed->conn().query("SELECT Trans_ID FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND "
                                            "Deleted = 0" + also + " ORDER BY Trans_ID").rows)
      ids.push_back(static_cast<int>(r[0].AsInteger()));
    return ids;
  };
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    for (int id : live()) {
      SCOPED_TRACE("invoice " + std::to_string(id));
      const auto r = seed->conn().query("SELECT Items_cost, TaxAmount, Net_cost, Amount FROM Trans_a WHERE Store_id = 1 "
                                        "AND Trans_type = 5 AND Trans_ID = ?",
                                        {id});
      ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
      documents::TPurchaseMoney m;
      ASSERT_TRUE(documents::ReadPurchaseMoney(seed->conn(), 1, 5, id, {}, m));
      EXPECT_EQ(m.Totals.Goods, r.rows[0][0].AsCurrency());
      EXPECT_EQ(m.Totals.Vat, r.rows[0][1].AsCurrency());
      EXPECT_EQ(m.Totals.Net, r.rows[0][2].AsCurrency());
      // Paid counts what the invoice's live returns credited besides the vouchers; a voucher
      // never takes it below nothing nor past the net, only a return's credit goes beyond.
      const Currency paid = r.rows[0][3].isNull() ? Currency{} : r.rows[0][3].AsCurrency();
      const Currency returned = one->scalar("SELECT COALESCE(SUM(Net_cost), 0) FROM Trans_a WHERE Trans_type = 6 AND "
                                            "Store_id = 1 AND Purch_Rej_InvID = ? AND Deleted = 0",
                                            {id})
                                    .AsCurrency();
      EXPECT_GE(paid, Currency{});
      EXPECT_LE(paid - returned, m.Totals.Net);
    }
    ExpectBooksBalance(seed->conn(), &seeded);
  };
  auto anyInvoice = [&](const std::string& also = "") -> int {
    const auto ids = live(also);
    return ids.empty() ? 0 : ids[static_cast<std::size_t>(pick(0, static_cast<int>(ids.size()) - 1))];
  };
  auto closeOpenBoxes = [&] {
    for (const auto& d : one->t->openDialogs())
      if (d.kind == "confirm") one->t->answer(d.id, ui::mrNo);
  };

  for (int step = 0; step < 36; ++step) {
    // The first steps go through every kind once, then at random.
    const int kind = step < 6 ? std::array{0, 1, 3, 2, 4, 5}[static_cast<std::size_t>(step)] : pick(0, 5);
    // A delete that empties the screen's list closes it; the buyer opens it again.
    if (f->closed()) f = one->open<TPurchaseInvoice>(false);
    ASSERT_TRUE(f && !f->closed());
    SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind));
    if (kind == 0 || live().empty()) {
      // An invoice typed on the screen.
      const std::size_t shown = errors();
      ASSERT_TRUE(one->event([&] { f->AddInvoice(); })) << one->lastMessage();
      ASSERT_TRUE(one->event([&] {
        f->VendorCodeBox().Text = "V100";
        f->ResolveVendorCode();
      }));
      for (int i = pick(1, 2); i > 0; --i) {
        ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
        const int row = f->Lines().RecNo() - 1;
        edit(*f, row, "Item_id", pick(0, 1) ? "A" : "B");
        edit(*f, row, "Qty", std::to_string(pick(2, 20)));
        edit(*f, row, "Price", cents(100, 5000).toString());
        edit(*f, row, "Disc_b", std::to_string(pick(0, 20)));
        edit(*f, row, "Batch_id", std::to_string(pick(1, 3)));
        edit(*f, row, "Exp_date", "20301231");
        one->t->event(*f, "G", "gridpost");
        closeOpenBoxes();
      }
      EXPECT_EQ(errors(), shown) << one->lastMessage();
      EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(),
                one->scalar("SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = ?",
                            {f->CurrentKey().Trans_id})
                    .AsCurrency());
      check("typed invoice");
    } else if (kind == 1 && nextOrder <= 3) {
      // An order converted: the invoice carries the order's prices.
      int id = 0;
      ASSERT_TRUE(one->event([&] { id = ConvertOrderToInvoice(1, 1, nextOrder, std::to_string(900 + nextOrder), {"repeated", "posted"}); }))
          << one->lastMessage();
      ++nextOrder;
      EXPECT_GT(id, 0);
      check("order converted");
    } else if (kind == 2) {
      // A return of part of one line of an invoice.
      const int id = anyInvoice();
      const auto lines = seed->conn().query("SELECT Row_id, Qty_in - Qty_out FROM Trans_b WHERE Store_id = 1 AND "
                                            "Trans_type = 5 AND Trans_id = ? AND Deleted = 0 AND Unit_qty = 1 ORDER BY "
                                            "Row_id",
                                            {id});
      if (lines.rows.empty()) continue;
      const auto& l = lines.rows[static_cast<std::size_t>(pick(0, static_cast<int>(lines.rows.size()) - 1))];
      const int left = static_cast<int>(l[1].AsCurrency().toDouble());
      if (left < 2) continue;
      TPurchaseReject* r = one->open<TPurchaseReject>(true);
      ASSERT_NE(r, nullptr);
      ASSERT_TRUE(one->event([&] {
        r->CheckInvoiceNumber(id);
        r->Header().Post();
      })) << one->lastMessage();
      ASSERT_TRUE(one->t->event(*r, "G", "gridinsert", R"({"append":true})").ok());
      one->event([&] { r->LoadInvoiceLine(static_cast<int>(l[0].AsInteger())); });
      const std::size_t shown = one->t->messages().size();
      one->t->event(*r, "G", "gridedit",
                    "{\"row\":" + std::to_string(r->Lines().RecNo() - 1) + ",\"field\":\"Qty\",\"value\":\"" +
                        std::to_string(pick(1, left / 2)) + "\"}");
      one->t->event(*r, "G", "gridpost");
      EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
      EXPECT_EQ(r->Header().FieldByName("Net_cost").AsCurrency(),
                one->scalar("SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 6 AND Trans_ID = ?",
                            {r->CurrentKey().Trans_id})
                    .AsCurrency());
      one->t->closeForm(*r);
      check("part of a line returned");
    } else if (kind == 3) {
      // A payment of part of what an invoice still owes.
      const int id = anyInvoice(" AND Net_cost - Amount >= 1");
      if (id == 0) continue;
      const Currency due = one->scalar("SELECT Net_cost - Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 "
                                       "AND Trans_ID = ?",
                                       {id})
                               .AsCurrency();
      if (due < Currency::fromInt(1)) continue;
      TVendorOutlay* v = nullptr;
      ASSERT_TRUE(one->event([&] {
        NewVendorOutlayForInvoice(1, id, 5, 1, due);
        v = OpenDocumentScreen<TVendorOutlay>();
      })) << one->lastMessage();
      ASSERT_NE(v, nullptr);
      const Currency part = Currency::fromRaw(due.raw() / 100 * pick(50, 100)).rounded(2);
      EXPECT_TRUE(one->event([&] {
        v->Header().FieldByName("Trans_date").setAsInteger(today);
        v->Header().FieldByName("Debits").setAsCurrency(part);
        v->Header().Post();
      })) << one->lastMessage();
      one->t->closeForm(*v);
      check("payment");
    } else if (kind == 4) {
      // A receipt from the vendor of part of what an invoice has paid.
      const int id = anyInvoice(" AND Amount >= 1");
      if (id == 0) continue;
      const Currency paid = one->scalar("SELECT Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND "
                                        "Trans_ID = ?",
                                        {id})
                                .AsCurrency();
      if (paid < Currency::fromInt(1)) continue;
      TVendorPay* v = one->open<TVendorPay>(true);
      ASSERT_NE(v, nullptr);
      const Currency part = Currency::fromRaw(paid.raw() / 100 * pick(10, 100)).rounded(2);
      EXPECT_TRUE(one->event([&] {
        db::Dataset& h = v->Header();
        if (!h.IsEditing()) h.Edit();
        h.FieldByName("Trans_date").setAsInteger(today);
        h.FieldByName("Vendor_id").setAsInteger(1);
        h.FieldByName("Source_id").setAsInteger(id);
        h.FieldByName("Credits").setAsCurrency(part);
        h.FieldByName("Debits").setAsCurrency(Currency{});
        h.FieldByName("Pay_mode").setAsInteger(0);
        h.Post();
      })) << one->lastMessage();
      one->t->closeForm(*v);
      check("receipt");
    } else {
      // An invoice's last line's quantity edited, or the invoice deleted (refused while a
      // return of it lives).
      const int id = anyInvoice();
      ASSERT_TRUE(one->event([&] { f->GotoKey({1, 5, id}); }));
      if (pick(0, 1)) {
        one->event([&] { f->Lines().Last(); });
        edit(*f, f->Lines().RecNo() - 1, "Qty", std::to_string(pick(10, 30)));
        one->t->event(*f, "G", "gridpost");
        closeOpenBoxes();
        check("line edited");
      } else {
        one->event([&] { f->DeleteDocument(); });
        one->t->answerLast(ui::mrYes);
        closeOpenBoxes();
        check("invoice deleted");
      }
    }
  }
  // The run went through returns, payments, receipts and conversions, not only invoices.
  EXPECT_GT(one->scalar("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 6").AsInteger(), 0);
  EXPECT_GT(one->scalar("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6").AsInteger(), 0);
  EXPECT_GT(one->scalar("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 5").AsInteger(), 0);
  EXPECT_GT(one->scalar("SELECT COUNT(*) FROM Purchase_a WHERE Trans_Type = 1 AND Posted <> 0").AsInteger(), 0);
}

DOCUMENT_ENGINES(PurchaseMoneyProperty);

}  // namespace
}  // namespace docstest
