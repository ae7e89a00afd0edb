// Balances of vendors, customers and the cash box, and a customer's remaining credit.
// Read-only: nothing here writes to the database (the held credit only begins the unit
// of work and takes the customer's ledger lock).
#include "engines/ledger/CashLedger.h"
#include "engines/ledger/LedgerSql.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadFailure.h"

namespace {

const char* kYearMonthTogetherAr = "يجب إهمال إدخال رقم العام والشهر أو إدخالهما معاً.";
const char* kYearMonthTogetherEn = "You can igonre both year and month or specify both of them.";

Currency Scalar(db::Connection* c, const std::string& sql, const db::Params& p) {
  if (!c) return Currency();
  auto r = c->query(sql, p);
  if (!r.ok) return Currency();
  return r.scalar().AsCurrency();
}

// balance expression of the month, or of the latest month when both are 0; the key
// condition (with its value) may be empty for the cash box.
Currency MonthBalance(db::Connection* c, const std::string& table, const std::string& expr,
                      const std::string& keyCri, const db::Params& keyParams, int Year_id, int Month_id) {
  const std::string where = keyCri.empty() ? std::string() : "(" + keyCri + ") AND ";
  db::Params p = keyParams;
  if (Year_id != 0) {
    p.emplace_back(Year_id);
    p.emplace_back(Month_id);
    return Scalar(c, "SELECT " + expr + " FROM " + table + " WHERE " + where + "Year_id = ? AND Month_id = ?", p);
  }
  return Scalar(c,
                "SELECT " + expr + " FROM " + table + (keyCri.empty() ? "" : " WHERE (" + keyCri + ")") +
                    " ORDER BY Year_id DESC, Month_id DESC LIMIT 1",
                p);
}

bool OneOfYearMonth(int Year_id, int Month_id) { return (Year_id == 0) != (Month_id == 0); }

std::string Refusal(const char* who, bool ISRight) {
  return std::string(who) + ledger::kCrLf + (ISRight ? kYearMonthTogetherAr : kYearMonthTogetherEn);
}

Currency Sum(db::Connection* c, const std::string& table, const std::string& column, const std::string& where,
             const db::Params& p) {
  return Scalar(c, "SELECT COALESCE(SUM(" + column + "), 0) FROM " + table + " WHERE " + where, p);
}

}  // namespace

Currency TCashLedger::VendorBalance(int Vendor_id, bool ISRight, int Year_id, int Month_id) {
  if (OneOfYearMonth(Year_id, Month_id)) {
    Fail(Refusal("[VendorBalance]", ISRight));
    return Currency();
  }
  return MonthBalance(conn(), "Vendors_ledger", "End_credits - End_debits", "Vendor_id = ?", {Vendor_id}, Year_id,
                      Month_id);
}

Currency TCashLedger::CustBalance(int Cust_id, bool ISRight, int Year_id, int Month_id) {
  if (OneOfYearMonth(Year_id, Month_id)) {
    Fail(Refusal("[CustBalance]", ISRight));
    return Currency();
  }
  return MonthBalance(conn(), "Cust_ledger", "End_debits - End_credits", "Cust_id = ?", {Cust_id}, Year_id,
                      Month_id);
}

Currency TCashLedger::CashBalance(bool ISRight, int Year_id, int Month_id) {
  if (OneOfYearMonth(Year_id, Month_id)) {
    Fail(Refusal("[CashBalance]", ISRight));
    return Currency();
  }
  return MonthBalance(conn(), "Cash_ledger", "End_debits - End_credits", "", {}, Year_id, Month_id);
}

// Purchases and vouchers credited to the vendor, less returns and vouchers debited,
// dated strictly before ADate.
Currency TCashLedger::VendorBalanceBefore(int Vendor_id, int ADate) {
  db::Connection* c = conn();
  const std::string docs = "(Trans_type = ?) AND (Trans_date < ?) AND (Vendor_id = ?) AND (Deleted = 0)";
  const Currency purchases = Sum(c, "Trans_a", "Net_cost", docs, {5, ADate, Vendor_id});
  const Currency returns = Sum(c, "Trans_a", "Net_cost", docs, {6, ADate, Vendor_id});
  const std::string vouchers = "(Vendor_id = ?) AND (Deleted = 0) AND (Trans_date < ?)";
  const Currency debits = Sum(c, "Vouchers", "Debits", vouchers, {Vendor_id, ADate});
  const Currency credits = Sum(c, "Vouchers", "Credits", vouchers, {Vendor_id, ADate});
  return (purchases + credits) - (returns + debits);
}

Currency TCashLedger::CustBalanceBefore(int Cust_id, int ADate) {
  db::Connection* c = conn();
  const std::string docs = "(Trans_type = ?) AND (Trans_date < ?) AND (Cust_id = ?) AND (Deleted = 0)";
  const Currency sales = Sum(c, "Trans_a", "Net_cost", docs, {7, ADate, Cust_id});
  const Currency returns = Sum(c, "Trans_a", "Net_cost", docs, {8, ADate, Cust_id});
  const std::string vouchers = "(Cust_id = ?) AND (Deleted = 0) AND (Trans_date < ?)";
  const Currency debits = Sum(c, "Vouchers", "Debits", vouchers, {Cust_id, ADate});
  const Currency credits = Sum(c, "Vouchers", "Credits", vouchers, {Cust_id, ADate});
  return (sales + debits) - (returns + credits);
}

namespace {

// The limit and the balance of the latest month (CustBalance of no month) in one
// statement; an unknown customer has no row, so no limit.
constexpr const char* kCreditsSql =
    "SELECT Max_credits, (SELECT End_debits - End_credits FROM Cust_ledger WHERE Cust_id = ? "
    "ORDER BY Year_id DESC, Month_id DESC LIMIT 1) FROM Customers WHERE Cust_id = ?";

// A limit that could not be read is no "no limit": the failed read is thrown.
Currency CreditsFrom(const db::QueryResult& r) {
  const Currency max = !db::Answered(r, kCreditsSql).empty() ? r.rows[0][0].AsCurrency() : Currency();
  if (max.isZero()) return Currency::fromInt(-1);
  const Currency balance = r.rows[0][1].AsCurrency();
  return max > balance ? max - balance : Currency();
}

}  // namespace

Currency TCashLedger::CreditsAvail(int Cust_id, bool /*ISRight*/) {
  db::Connection* c = conn();
  if (!c) return Currency::fromInt(-1);
  return CreditsFrom(c->query(kCreditsSql, {Cust_id, Cust_id}));
}

Currency TCreditsAvailRead::Get() const { return read_ ? CreditsFrom(read_->result()) : Currency(); }

Currency TCashLedger::CreditsAvailHeld(int Cust_id, bool /*ISRight*/) { return CreditsAvailHeldLater(Cust_id).Get(); }

TCreditsAvailRead TCashLedger::CreditsAvailHeldLater(int Cust_id) {
  // SQLite: the unit holds the database's write lock. PostgreSQL: the lock every posting
  // to this customer's ledger takes, held to the end of the unit.
  db::Connection* c = conn();
  if (!c) {
    Fail("CreditsAvail: " + DBCashConn.ErrorMessage);
    return {};
  }
  if (!c->beginUnit() || !ledger::LockLedgerKey(*c, "Cust_ledger:" + std::to_string(Cust_id))) {
    Fail("CreditsAvail: " + c->lastError());
    return {};
  }
  return TCreditsAvailRead(c->queryWithNext(kCreditsSql, {Cust_id, Cust_id}));
}
