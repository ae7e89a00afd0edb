#include "ReconcileFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engines/ledger/CashLedger.h"

namespace reconcile {

using stocktest::C;
using stocktest::Doc;

namespace {

std::vector<Posted> Documents() {
  // {store, type, id, date, {{item, batch, in, out}}, tstore, party, net}
  return {
      // January: stock comes in; two sales of one day, the larger first; a transfer out; the till.
      {{1, 5, 1, 20240105, {{"PAR", 1, C("100"), {}}, {"AMX", 2, C("50"), {}}}, 0, 1, C("2000")}},
      {{2, 5, 2, 20240108, {{"PAR", 1, C("40"), {}}}, 0, 2, C("400")}},
      {{1, 1, 1, 20240110, {{"AMX", 2, C("10"), {}}}}},
      {{1, 7, 1, 20240115, {{"PAR", 1, {}, C("20")}}, 0, 1, C("300")}},
      {{1, 7, 2, 20240115, {{"PAR", 1, {}, C("5")}}, 0, 2, C("75")}},
      {{1, 4, 1, 20240120, {{"PAR", 1, {}, C("15")}}, 2}},
      {{1, 7, 1, 20240125, {{"PAR", 1, {}, C("3")}}}, true},
      // February: returns both ways, an outlay, a sale in the other store, a cancelled sale,
      // a till return and an adjustment.
      {{1, 6, 1, 20240203, {{"AMX", 2, {}, C("5")}}, 0, 1, C("100")}},
      {{1, 8, 1, 20240210, {{"PAR", 1, C("2"), {}}}, 0, 1, C("30")}},
      {{1, 2, 1, 20240212, {{"AMX", 2, {}, C("4")}}}},
      {{2, 7, 3, 20240214, {{"PAR", 1, {}, C("10")}}, 0, 1, C("150")}},
      {{1, 7, 4, 20240215, {{"AMX", 2, {}, C("6")}}, 0, 2, C("180")}, false, true},
      {{1, 8, 2, 20240220, {{"PAR", 1, C("1"), {}}}}, true},
      {{2, 3, 1, 20240225, {{"PAR", 1, C("2"), {}}}}},
      // March: a transfer back, a sale, a cancelled purchase, an adjustment down.
      {{2, 4, 2, 20240305, {{"PAR", 1, {}, C("5")}}, 1}},
      {{1, 7, 5, 20240310, {{"AMX", 2, {}, C("10")}}, 0, 1, C("300")}},
      {{1, 5, 3, 20240312, {{"PAR", 1, C("20"), {}}}, 0, 2, C("200")}, false, true},
      {{1, 3, 2, 20240320, {{"AMX", 2, {}, C("1")}}}},
  };
}

// {type, id, date, customer, vendor, debits, credits, pay mode, cancelled}; a deposit first, so
// that the box never closes a month below zero.
std::vector<Voucher> Vouchers() {
  return {
      {3, 1, 20240102, 0, 0, {}, C("2000")},
      {0, 1, 20240120, 1, 0, {}, C("250")},
      {6, 1, 20240125, 0, 1, C("500"), {}},
      {0, 2, 20240210, 2, 0, {}, C("75"), 1},
      {0, 3, 20240220, 2, 0, {}, C("777"), 0, true},
      {6, 2, 20240228, 0, 2, C("120"), {}, 0, true},
      {4, 1, 20240301, 0, 0, C("300"), {}},
      {1, 1, 20240305, 1, 0, C("40"), {}},
      {5, 1, 20240315, 0, 2, {}, C("30")},
  };
}

}  // namespace

// Written as the voucher screens save one: the row, its party's ledger, the cash box when
// paid in cash; a cancelled one then goes through the ledger engine's cancel. Deposits and
// draws are stored without a pay mode, as older databases hold them: they are cash.
void Books::postVoucher(const Voucher& v) {
  stocktest::StockSession& s = *s_;
  const bool boxOnly = v.type == 3 || v.type == 4;
  s.exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, "
         "User_id, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 2, 0)",
         {v.type, v.id, v.date, v.cust ? db::Value(v.cust) : db::Value(), v.vendor ? db::Value(v.vendor) : db::Value(),
          v.debits, v.credits, boxOnly ? db::Value() : db::Value(v.payMode)});
  TCashLedger& l = *s.stock->CashAdm;
  if (v.cust) {
    EXPECT_TRUE(l.UpdateCustLedger(v.cust, v.cust, v.date, v.date, v.debits, v.credits, false)) << l.ErrorMsg;
  }
  if (v.vendor) {
    EXPECT_TRUE(l.UpdateVendorLedger(v.vendor, v.vendor, v.date, v.date, v.debits, v.credits, false)) << l.ErrorMsg;
  }
  if (v.payMode == 0) {
    EXPECT_TRUE(l.UpdateCashLedger(v.date, v.date, v.credits, v.debits, false, false)) << l.ErrorMsg;
  }
  if (v.cancelled) {
    EXPECT_TRUE(l.DeleteVoucher(v.type, v.id, false)) << l.ErrorMsg;
  }
}

Books::Books(db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
  database_ = std::make_unique<stocktest::TestDatabase>(kind);
  if (!database_->available()) return;
  s_ = std::make_unique<stocktest::StockSession>(*database_);
  stocktest::StockSession& s = *s_;
  s.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الفرع الرئيسي', 'Main branch'), "
         "(2, 'فرع الشمال', 'North branch')");
  s.exec("INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2), (2, 2)");
  s.exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES "
         "(1, '101', 'شركة الدواء', 'Medicine Co.'), (2, '102', 'مؤسسة الشفاء', 'Shifa Est.')");
  s.exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
         "(1, '201', 'صيدلية الأمل', 'Al Amal Pharmacy'), (2, '202', 'عيادة النور', 'Al Noor Clinic')");
  s.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
  s.item("PAR", "Paracetamol 500", false, "باراسيتامول 500");
  s.item("AMX", "Amoxicillin 250", false, "أموكسيسيلين 250");
  s.unit("PAR", 1, "1", "10", "15");
  s.unit("AMX", 1, "1", "20", "30");
  docs_ = Documents();
  for (const Posted& p : docs_) {
    const bool posted = p.till ? stocktest::PostPosDocument(s, p.doc) : stocktest::PostDocument(s, p.doc);
    EXPECT_TRUE(posted) << p.doc.store << "/" << p.doc.type << "/" << p.doc.id << " " << s.stock->ErrorMsg;
    if (p.cancelled) {
      EXPECT_TRUE(s.stock->DelTransaction(p.doc.store, p.doc.type, p.doc.id)) << s.stock->ErrorMsg;
    }
  }
  vouchers_ = Vouchers();
  for (const Voucher& v : vouchers_) postVoucher(v);
}

reportkit::SessionOptions Books::session(bool arabic, int store) const {
  const stocktest::TestDatabase* d = database_.get();
  return {.arabic = arabic, .store = store, .connect = [d] { return d->connect(); }};
}

Currency Books::number(const std::string& sql, const db::Params& params) {
  const db::QueryResult r = s_->conn().query(sql, params);
  EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
  if (!r.ok || r.rows.empty() || r.rows[0].empty()) return Currency();
  return r.rows[0][0].AsCurrency();
}

Books* BooksOf(db::Kind kind) {
  static std::unique_ptr<Books> made[2];
  const int i = kind == db::Kind::Sqlite ? 0 : 1;
  if (!made[i]) made[i] = std::make_unique<Books>(kind);
  return made[i]->available() ? made[i].get() : nullptr;
}

Currency SumOf(const Books& b, const std::function<Currency(const Posted&)>& value) {
  Currency sum;
  for (const Posted& p : b.documents())
    if (!p.cancelled) sum = sum + value(p);
  return sum;
}

}  // namespace reconcile
