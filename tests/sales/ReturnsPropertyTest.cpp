// Random purchase and sales invoices typed through their screens (items with and without
// VAT, prices of four decimals, line and header discounts), saved under a totals rounding
// switched on and off at random, then returned in parts through the return screens: new
// returns, earlier returns typed again with other quantities, returns cancelled, whole
// invoices completed, remarks typed on the invoices, the rounding switched between the
// steps. After every step every invoice's money is what its last save of lines and
// discounts left (a remark saved under another rounding changes none of it), no invoice's
// live returns credit more than its net, a completed invoice's returns credit exactly its
// net, every vendor and customer owes what his invoices less their returns say (so a
// completed invoice leaves nothing owed), and the books of the whole database balance,
// each return holding its share.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "DocumentSession.h"
#include "PropertySeed.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchaseReject.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesReject.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class ReturnsProperty : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES "
               "(1, 'C100', 'عميل أول', 'First customer', 0)");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip')");
    seed->item("A", "Amoxil");   // carries VAT
    seed->item("B", "Bandage");  // does not
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("B", 1, "1", "8", "12.35");
    seed->exec("UPDATE Items SET Has_VAT = CASE WHEN Item_id = 'A' THEN 1 ELSE 0 END");
    seed->stockRow(1, "A", 0, 0, "5000", "0");
    seed->stockRow(1, "B", 0, 0, "5000", "0");
    // Purchases leave the cash box alone.
    seed->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "VALUES (186, 'PurchaseAffectCashBox', 'False', 0, -1)");
    baseline = books::TakeBaseline(seed->conn());
    one = std::make_unique<DocSession>(*database);
    one->settings->SalesTax = Currency::fromInt(15);
    one->settings->PurchaseAffectCashBox = false;
  }
  void TearDown() override {
    one.reset();
    seed.reset();
    database.reset();
  }

  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  bool gridEdit(ui::Form& f, int row, const std::string& field, const std::string& value) {
    return one->t->event(f, "G", "gridedit",
                         "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}")
        .ok();
  }
  // Price questions after a purchase line's save answered No; the error boxes so far.
  std::size_t errors() {
    for (const auto& d : one->t->openDialogs())
      if (d.kind == "confirm") one->t->answer(d.id, ui::mrNo);
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }

  // An invoice: its type (5 purchase, 7 sale) and number.
  struct Invoice {
    int type, id;
  };
  int returnType(const Invoice& i) const { return i.type == 5 ? 6 : 8; }
  std::string linkColumn(const Invoice& i) const { return i.type == 5 ? "Purch_Rej_InvID" : "Sales_Trans_ID"; }

  // Per invoice line: its row and what is left of it to return.
  std::vector<std::pair<int, int>> left(const Invoice& inv) {
    const auto r = seed->conn().query(
        "SELECT s.Row_id, s.Qty - COALESCE((SELECT SUM(b.Qty) FROM Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id "
        "AND a.Trans_type = b.Trans_type AND a.Trans_ID = b.Trans_id WHERE b.Trans_type = ? AND a." + linkColumn(inv) +
            " = ? AND a.Deleted = 0 AND b.Deleted = 0 AND b.Return_id = s.Row_id), 0) FROM Trans_b s WHERE "
            "s.Store_id = 1 AND s.Trans_type = ? AND s.Trans_id = ? AND s.Deleted = 0 ORDER BY s.Row_id",
        {returnType(inv), inv.id, inv.type, inv.id});
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::pair<int, int>> out;
    for (const auto& row : r.rows)
      out.emplace_back(static_cast<int>(row[0].AsInteger()), static_cast<int>(row[1].AsCurrency().toDouble()));
    return out;
  }
  std::vector<int> liveReturns(const Invoice& inv) {
    std::vector<int> ids;
    for (const auto& r : seed->conn().query("SELECT Trans_ID FROM Trans_a WHERE Store_id = 1 AND Trans_type = ? AND " +
                                                linkColumn(inv) + " = ? AND Deleted = 0 ORDER BY Trans_ID",
                                            {returnType(inv), inv.id})
                             .rows)
      ids.push_back(static_cast<int>(r[0].AsInteger()));
    return ids;
  }

  // A purchase invoice of vendor V100 typed on its screen.
  int typePurchase(const std::function<int(int, int)>& pick, const std::function<std::string()>& price) {
    TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
    if (!f) return 0;
    one->event([&] { f->AddInvoice(); });
    one->event([&] {
      f->VendorCodeBox().Text = "V100";
      f->ResolveVendorCode();
    });
    const std::size_t shown = errors();
    for (int i = pick(1, 3); i > 0; --i) {
      if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return 0;
      const int row = f->Lines().RecNo() - 1;
      gridEdit(*f, row, "Item_id", pick(0, 1) ? "A" : "B");
      gridEdit(*f, row, "Qty", std::to_string(pick(2, 12)));
      gridEdit(*f, row, "Price", price());
      gridEdit(*f, row, "Disc_b", std::to_string(pick(0, 15)));
      one->t->event(*f, "G", "gridpost");
      if (errors() != shown) return 0;
    }
    const Currency goods = f->Header().FieldByName("Items_cost").AsCurrency();
    one->event([&] {
      f->Header().Edit();
      f->Header().FieldByName("Disc_a").setAsCurrency(Currency::fromRaw(goods.raw() / 100 * pick(0, 15)).rounded(2));
      f->Header().Post();
    });
    const int id = f->CurrentKey().Trans_id;
    one->t->closeForm(*f);
    return errors() == shown ? id : 0;
  }
  // A sales invoice of customer C100 typed on its screen.
  int typeSale(const std::function<int(int, int)>& pick, const std::function<std::string()>& price) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f) return 0;
    const std::size_t shown = errors();
    one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    });
    for (int i = pick(1, 3); i > 0; --i) {
      if (!one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok()) return 0;
      const int row = f->Lines().RecNo() - 1;
      gridEdit(*f, row, "Item_id", pick(0, 1) ? "A" : "B");
      gridEdit(*f, row, "Qty", std::to_string(pick(2, 12)));
      if (pick(0, 1)) gridEdit(*f, row, "Price", price());
      if (pick(0, 1)) gridEdit(*f, row, "Disc_b", std::to_string(pick(1, 20)));
      one->t->event(*f, "G", "gridpost");
      if (f->Lines().IsEditing() || errors() != shown) return 0;
    }
    if (pick(0, 1) && !one->t->setText(*f, "edtDisc_b", std::to_string(pick(1, 12))).ok()) return 0;
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Post();
    });
    const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
    one->event([&] { f->Close(); });
    return errors() == shown ? id : 0;
  }

  // Types quantity qty into the current return line of screen f and saves it.
  bool typeQty(ui::Form& f, db::Dataset& lines, int qty) {
    const std::size_t shown = errors();
    gridEdit(f, lines.RecNo() - 1, "Qty", std::to_string(qty));
    gridEdit(f, lines.RecNo() - 1, "Bonus_Qty", "0");
    one->t->event(f, "G", "gridpost");
    return errors() == shown && !lines.IsEditing();
  }
  // A new return of the quantities given per invoice line (row, qty).
  bool newReturn(const Invoice& inv, const std::vector<std::pair<int, int>>& lines) {
    if (inv.type == 5) {
      TPurchaseReject* r = one->open<TPurchaseReject>(true);
      if (!r) return false;
      one->event([&] {
        r->CheckInvoiceNumber(inv.id);
        r->Header().Post();
      });
      bool ok = true;
      for (const auto& [row, qty] : lines) {
        ok = ok && one->t->event(*r, "G", "gridinsert", R"({"append":true})").ok();
        one->event([&, row = row] { r->LoadInvoiceLine(row); });
        ok = ok && typeQty(*r, r->Lines(), qty);
      }
      one->t->closeForm(*r);
      return ok;
    }
    TSalesReject* r = one->open<TSalesReject>(true);
    if (!r) return false;
    one->event([&] {
      r->CheckTypedInvoice(inv.id);
      r->Header().Post();
    });
    bool ok = true;
    for (const auto& [row, qty] : lines) {
      ok = ok && one->t->event(*r, "G", "gridinsert", R"({"append":true})").ok();
      one->event([&, row = row] { r->LoadSoldLine(row); });
      ok = ok && typeQty(*r, r->Lines(), qty);
    }
    one->event([&] { r->Close(); });
    return ok;
  }
  // Return id of the invoice typed again: its first line to qty, or cancelled.
  bool changeReturn(const Invoice& inv, int id, int qty, bool cancel) {
    auto change = [&](TDocumentScreen& r) {
      if (!one->event([&] { r.GotoKey({1, returnType(inv), id}); }) || r.CurrentKey().Trans_id != id) return false;
      if (cancel) {
        const std::size_t shown = errors();
        one->event([&] { r.DeleteDocument(); });
        return one->t->answerLast(ui::mrYes).ok() && errors() == shown;
      }
      one->event([&] { r.Lines().First(); });
      return typeQty(r, r.Lines(), qty);
    };
    if (inv.type == 5) {
      TPurchaseReject* r = one->open<TPurchaseReject>(true);
      const bool ok = r && change(*r);
      if (r) one->t->closeForm(*r);
      return ok;
    }
    TSalesReject* r = one->open<TSalesReject>(true);
    const bool ok = r && change(*r);
    if (r) one->event([&] { r->Close(); });
    return ok;
  }

  // A remark typed on invoice inv and saved through its screen; false when the screen
  // refused the edit (a purchase whose shown line was returned keeps its header).
  bool remark(const Invoice& inv, const std::string& text) {
    auto edit = [&](TDocumentScreen& f) {
      if (!one->event([&] { f.GotoKey({1, inv.type, inv.id}); }) || f.CurrentKey().Trans_id != inv.id) return false;
      const std::size_t shown = errors();
      one->event([&] {
        if (!f.Header().IsEditing()) f.Header().Edit();
        f.Header().FieldByName("Remarks").setAsString(text);
        f.Header().Post();
      });
      const bool saved = errors() == shown && !f.Header().IsEditing();
      one->event([&] {
        if (f.Header().IsEditing()) f.Header().Cancel();
      });
      return saved &&
             seed->conn().query("SELECT Remarks FROM Trans_a WHERE Store_id = 1 AND Trans_type = ? AND Trans_ID = ?",
                                {inv.type, inv.id}).scalar().AsString() == text;
    };
    if (inv.type == 5) {
      TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
      const bool ok = f && edit(*f);
      if (f) one->t->closeForm(*f);
      return ok;
    }
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    const bool ok = f && edit(*f);
    if (f) one->event([&] { f->Close(); });
    return ok;
  }

  // An invoice's stored money: goods, discount, VAT, extra cost and net.
  std::string moneyOf(const Invoice& inv) {
    const auto r = seed->conn().query(
        "SELECT Items_cost, Disc_a, TaxAmount, Extra_cost, Net_cost FROM Trans_a WHERE Store_id = 1 AND "
        "Trans_type = ? AND Trans_ID = ?",
        {inv.type, inv.id});
    EXPECT_TRUE(r.ok && r.rows.size() == 1) << r.error;
    std::string out;
    for (const auto& v : r.ok && !r.rows.empty() ? r.rows[0] : std::vector<db::Value>{})
      out += (v.isNull() ? Currency{} : Currency::fromDouble(v.AsFloat()).rounded(2)).toString() + "|";
    return out;
  }
  // Each invoice's money as its typing left it.
  std::map<std::pair<int, int>, std::string> saved;

  // Each invoice's money is as its typing left it; the returns of each invoice credit at
  // most its net, exactly its net once it is all back; each party owes what its invoices
  // less their returns come to; the books balance.
  void holds(const std::vector<Invoice>& invoices, const std::string& step) {
    SCOPED_TRACE(step);
    Currency vendorOwed, customerOwes;
    for (const Invoice& inv : invoices) {
      SCOPED_TRACE("invoice " + std::to_string(inv.type) + "/" + std::to_string(inv.id));
      EXPECT_EQ(moneyOf(inv), (saved[{inv.type, inv.id}])) << "the money its last save of lines and discounts left";
      const Currency net = money("SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = ? AND Trans_ID = ?",
                                 {inv.type, inv.id});
      const Currency credited =
          money("SELECT SUM(Net_cost - COALESCE(Own_Extra_cost, Extra_cost, 0)) FROM Trans_a WHERE Store_id = 1 AND Trans_type = ? "
                "AND " + linkColumn(inv) + " = ? AND Deleted = 0",
                {returnType(inv), inv.id});
      EXPECT_GE(credited, Currency{});
      EXPECT_LE(credited, net);
      bool whole = true;
      for (const auto& [row, qty] : left(inv)) whole = whole && qty == 0;
      if (whole) {
        EXPECT_EQ(credited, net) << "a completed invoice's returns credit exactly its net";
      }
      (inv.type == 5 ? vendorOwed : customerOwes) += net - credited;
    }
    EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"),
              vendorOwed);
    EXPECT_EQ(money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"), customerOwes);
    ExpectBooksBalance(seed->conn(), &baseline);
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  books::Baseline baseline;
};

TEST_P(ReturnsProperty, ReturnsNeverCreditMoreThanTheNetAndACompletedInvoiceLeavesNothingOwed) {
  std::mt19937 rng(proptest::Seed(GetParam() == db::Kind::Sqlite ? 7901 : 7902));
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Prices of two or four decimals.
  auto price = [&]() {
    const Currency p = Currency::fromRaw(pick(1, 4) == 1 ? pick(10000, 900000) : pick(100, 9000) * 100);
    return p.toString();
  };
  auto rounding = [&] {
    one->settings->UseTotalsAproxNearstInt = pick(0, 2) == 0;
    one->settings->UseTotalsAproxHieghtHalf = pick(0, 2) == 0;
  };
  std::vector<Invoice> invoices;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("invoice " + std::to_string(i));
    rounding();
    const bool purchase = i % 2 == 0;
    const int id = purchase ? typePurchase(pick, price) : typeSale(pick, price);
    ASSERT_GT(id, 0) << one->lastMessage();
    invoices.push_back({purchase ? 5 : 7, id});
    saved[{invoices.back().type, id}] = moneyOf(invoices.back());
  }
  holds(invoices, "invoices typed");
  // Each invoice given a remark under a rounding picked anew: its money stays as typed.
  for (const Invoice& inv : invoices) {
    rounding();
    ASSERT_TRUE(remark(inv, "checked")) << one->lastMessage();
  }
  holds(invoices, "remarks typed");
  int retyped = 0, cancelled = 0, completed = 0;
  for (int step = 0; step < 60; ++step) {
    // The rounding switched now and then between the steps.
    if (pick(0, 3) == 0) rounding();
    const Invoice& inv = invoices[static_cast<std::size_t>(pick(0, static_cast<int>(invoices.size()) - 1))];
    // Now and then a remark typed on the invoice first, under whatever rounding is in force
    // (refused once a purchase's shown line was returned, which changes nothing either).
    if (pick(0, 3) == 0) remark(inv, "step " + std::to_string(step));
    if (HasFatalFailure()) return;
    const std::vector<int> returns = liveReturns(inv);
    std::vector<std::pair<int, int>> open;
    for (const auto& l : left(inv))
      if (l.second > 0) open.push_back(l);
    // A new return (4 in 9), the rest of the invoice (1), an earlier return typed again
    // (3), a return cancelled (1), as far as the invoice allows.
    int kind = pick(0, 8);
    kind = kind < 4 ? 0 : kind < 5 ? 1 : kind < 8 ? 2 : 3;
    if (open.empty() && kind < 2) kind = 2;
    if (returns.empty()) kind = pick(0, 3) == 0 ? 1 : 0;
    std::string what;
    if (kind == 0) {
      // A part of one or two lines.
      std::vector<std::pair<int, int>> lines;
      for (const auto& [row, qty] : open)
        if (lines.empty() || pick(0, 1)) lines.emplace_back(row, pick(1, std::max(1, qty / 2)));
      what = "a new return";
      ASSERT_TRUE(newReturn(inv, lines)) << what << ": " << one->lastMessage();
    } else if (kind == 1) {
      what = "the rest returned";
      ASSERT_TRUE(newReturn(inv, open)) << what << ": " << one->lastMessage();
      ++completed;
    } else {
      const int id = returns[static_cast<std::size_t>(pick(0, static_cast<int>(returns.size()) - 1))];
      if (kind == 3) {
        what = "return " + std::to_string(id) + " cancelled";
        ASSERT_TRUE(changeReturn(inv, id, 0, true)) << what << ": " << one->lastMessage();
        ++cancelled;
      } else {
        // An earlier return typed again with another quantity of its first line.
        const auto first = seed->conn().query("SELECT Return_id, Qty FROM Trans_b WHERE Store_id = 1 AND Trans_type = ? "
                                              "AND Trans_id = ? AND Deleted = 0 ORDER BY Row_id",
                                              {returnType(inv), id});
        ASSERT_FALSE(first.rows.empty());
        const int row = static_cast<int>(first.rows[0][0].AsInteger());
        int most = static_cast<int>(first.rows[0][1].AsCurrency().toDouble());
        for (const auto& [r, qty] : left(inv))
          if (r == row) most += qty;
        what = "return " + std::to_string(id) + " typed again";
        ASSERT_TRUE(changeReturn(inv, id, pick(1, most), false)) << what << ": " << one->lastMessage();
        ++retyped;
      }
    }
    holds(invoices, "step " + std::to_string(step) + ": " + what);
    if (HasFatalFailure()) return;
  }
  // The run typed returns again, cancelled and completed some, not only new ones.
  EXPECT_GT(retyped, 3);
  EXPECT_GT(cancelled, 0);
  EXPECT_GT(completed, 0);
}

DOCUMENT_ENGINES(ReturnsProperty);

}  // namespace
}  // namespace docstest
