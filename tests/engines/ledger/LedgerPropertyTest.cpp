// Random streams of ledger operations checked against a plain model of the monthly
// ledgers: after every step each key's rows must be exactly what the postings that
// succeeded imply (months present, opening = net of every earlier posting, pairs netted),
// account rows must follow the latest month, cash boxes never close a month below zero,
// and a refused call must leave every ledger table as it was. Every bare ledger call writes
// the voucher it stands for, so the books check holds the ledgers to them at the end.
// The seed is fixed for CI; KESTRUM_PROPERTY_SEED picks another one to explore.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "PropertySeed.h"
#include "EngineParam.h"
#include "foundation/routines/CashBoxTexts.h"
#include "support/ExpectBooksBalance.h"

namespace ledgertest {
namespace {

using proptest::Seed;

struct Dice {
  explicit Dice(uint32_t seed) : gen(seed) {}
  std::mt19937 gen;
  int operator()(int n) { return static_cast<int>(gen() % static_cast<uint32_t>(n)); }
  // -20 .. 100 with four decimals, a fifth of them whole numbers.
  Currency amount() {
    const int64_t raw = static_cast<int64_t>(gen() % 1200001) - 200000;
    return Currency::fromRaw((*this)(5) == 0 ? raw / 10000 * 10000 : raw);
  }
  // Dates from November 2023 to April 2024, so postings cross a year end.
  int date() {
    static const int months[] = {202311, 202312, 202401, 202402, 202403, 202404};
    return months[(*this)(6)] * 100 + 1 + (*this)(28);
  }
};

int Ym(int date) { return date / 100; }

// One key's months: the gross postings of each month that has a row.
using Months = std::map<int, std::pair<Currency, Currency>>;

MonthRow Netted(int ym, Currency start, Currency td, Currency tc) {
  const Currency end = start + td - tc;
  const Currency zero;
  return {ym, start > zero ? start : zero, start < zero ? -start : zero, td, tc, end > zero ? end : zero,
          end < zero ? -end : zero};
}

std::vector<MonthRow> Expected(const Months& m) {
  std::vector<MonthRow> out;
  Currency running;
  for (const auto& [ym, t] : m) {
    out.push_back(Netted(ym, running, t.first, t.second));
    running += t.first - t.second;
  }
  return out;
}

// Would a cash posting keep the month and every later month of the box at or above 0?
bool CashFits(const Months& m, int ym, Currency delta) {
  Months after = m;
  after[ym].first += delta;  // the sign is all that matters for the running balance
  Currency running;
  for (const auto& [k, t] : after) {
    running += t.first - t.second;
    if (k >= ym && running < Currency()) return false;
  }
  return true;
}

void Post(Months& m, int ym, Currency d, Currency c) {
  auto& t = m[ym];
  t.first += d;
  t.second += c;
}

struct Model {
  std::map<int, Months> cust, vendor, pos;
  Months cash;
  std::map<int, Currency> invoiceAmount;  // sale number -> Amount paid by vouchers
};

const int kCustomers[] = {1, 2, 3};
const int kVendors[] = {1, 2};
const int kPoints[] = {1, 2};

std::string PosCri(int pos) { return "( POS_ID=" + std::to_string(pos) + ")"; }

class LedgerProperty : public OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    if (IsSkipped()) return;
    for (int c : kCustomers) D().AddCustomer(c);
    for (int v : kVendors) D().AddVendor(v);
    books.Start(C());
  }
  void TearDown() override { books.Check(); }
  BooksKept books;
  // Stand-in vouchers of the bare calls, numbered apart from the test's own vouchers.
  int nextStandIn = 900000;
  void StandIn(Account account, int key, int date, Currency d, Currency c) {
    ASSERT_TRUE(WriteStandIn(C(), account, key, nextStandIn++, date, d, c)) << C().lastError();
  }

  // Every ledger row and account row against the model.
  void Check(const Model& m, const std::string& where) {
    SCOPED_TRACE(where);
    for (int c : kCustomers) {
      const auto it = m.cust.find(c);
      const auto rows = Rows(C(), "Cust_ledger", "Cust_id = " + std::to_string(c));
      ASSERT_EQ(rows, it == m.cust.end() ? std::vector<MonthRow>{} : Expected(it->second)) << "customer " << c;
      const Currency d = Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = ?", {c});
      const Currency k = Scalar(C(), "SELECT Credits FROM Customers WHERE Cust_id = ?", {c});
      ASSERT_EQ(d, rows.empty() ? Currency() : rows.back().ed) << "customer row " << c;
      ASSERT_EQ(k, rows.empty() ? Currency() : rows.back().ec) << "customer row " << c;
    }
    for (int v : kVendors) {
      const auto it = m.vendor.find(v);
      const auto rows = Rows(C(), "Vendors_ledger", "Vendor_id = " + std::to_string(v));
      ASSERT_EQ(rows, it == m.vendor.end() ? std::vector<MonthRow>{} : Expected(it->second)) << "vendor " << v;
      ASSERT_EQ(Scalar(C(), "SELECT Debits FROM Vendors WHERE Vendor_id = ?", {v}),
                rows.empty() ? Currency() : rows.back().ed);
      ASSERT_EQ(Scalar(C(), "SELECT Credits FROM Vendors WHERE Vendor_id = ?", {v}),
                rows.empty() ? Currency() : rows.back().ec);
    }
    const auto cash = Rows(C(), "Cash_ledger", "");
    ASSERT_EQ(cash, Expected(m.cash)) << "cash box";
    for (const auto& r : cash) ASSERT_TRUE(r.ec.isZero()) << "the box closed " << r.ym << " below zero";
    for (int p : kPoints) {
      const auto it = m.pos.find(p);
      const auto rows = Rows(C(), "POS_Cash_ledger", "POS_id = " + std::to_string(p));
      ASSERT_EQ(rows, it == m.pos.end() ? std::vector<MonthRow>{} : Expected(it->second)) << "point of sale " << p;
      for (const auto& r : rows) ASSERT_TRUE(r.ec.isZero()) << "point " << p << " closed " << r.ym << " below zero";
    }
    for (const auto& [id, amount] : m.invoiceAmount)
      ASSERT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id}), amount)
          << "sale " << id;
    ASSERT_FALSE(C().inUnitOfWork()) << "a call left its unit open";
  }
};
LEDGER_ON_EACH_ENGINE(LedgerProperty);

struct VoucherMade {
  int type, id, date, party;
  Currency debits, credits;
  bool cash;
  bool deleted = false;
};

TEST_P(LedgerProperty, RandomPostingsKeepEveryLedgerConsistent) {
  const uint32_t seed = Seed(20261212u);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KESTRUM_PROPERTY_SEED)");
  Dice dice(seed);
  Model m;
  std::vector<VoucherMade> vouchers;
  int nextVoucher = 1;
  int refusals = 0, deletions = 0;

  for (int step = 0; step < 300; ++step) {
    const std::string at = "step " + std::to_string(step);
    const int op = dice(20);
    if (op < 5) {  // a customer or vendor posting, sometimes on the old account and date
      const bool customer = op < 3;
      const int account = customer ? kCustomers[dice(3)] : kVendors[dice(2)];
      const int old = customer ? kCustomers[dice(3)] : kVendors[dice(2)];
      const int date = dice.date(), oldDate = dice.date();
      const bool useOld = dice(4) == 0;
      Currency d = dice(2) ? dice.amount() : Currency(), c = dice(2) ? dice.amount() : Currency();
      const bool ok = customer ? E().UpdateCustLedger(account, old, date, oldDate, d, c, useOld)
                               : E().UpdateVendorLedger(account, old, date, oldDate, d, c, useOld);
      ASSERT_TRUE(ok) << at << ": " << E().ErrorMsg;
      StandIn(customer ? Account::Customer : Account::Vendor, useOld ? old : account, useOld ? oldDate : date, d, c);
      Post((customer ? m.cust : m.vendor)[useOld ? old : account], Ym(useOld ? oldDate : date), d, c);
    } else if (op < 9) {  // the main cash box, in or out
      const int date = dice.date();
      const bool in = dice(2) == 0;
      const Currency amount = dice.amount();
      const Currency d = in ? amount : Currency(), c = in ? Currency() : amount;
      const bool fits = CashFits(m.cash, Ym(date), d - c);
      const std::string before = Snapshot(C());
      const bool ok = E().UpdateCashLedger(date, 0, d, c, false, false);
      ASSERT_EQ(ok, fits) << at << ": " << E().ErrorMsg;
      if (ok) {
        StandIn(Account::CashBox, 0, date, d, c);
        Post(m.cash, Ym(date), d, c);
      } else {
        ++refusals;
        ASSERT_EQ(E().ErrorMsg, kMainCashShortE);
        ASSERT_EQ(Snapshot(C()), before) << at << ": a refused posting changed something";
      }
    } else if (op < 11) {  // a point-of-sale box
      const int pos = kPoints[dice(2)];
      const int date = dice.date();
      const bool in = dice(3) != 0;
      const Currency amount = dice.amount();
      const Currency d = in ? amount : Currency(), c = in ? Currency() : amount;
      Months& box = m.pos[pos];
      const bool fits = CashFits(box, Ym(date), d - c);
      const std::string before = Snapshot(C());
      const bool ok = E().POSDoUpdateCashLedger(date / 10000, date / 100 % 100, d, c, false, PosCri(pos), pos);
      ASSERT_EQ(ok, fits) << at << ": " << E().ErrorMsg;
      if (ok) {
        StandIn(Account::Till, pos, date, d, c);
        Post(box, Ym(date), d, c);
      } else {
        ++refusals;
        ASSERT_EQ(Snapshot(C()), before) << at << ": a refused posting changed something";
      }
    } else if (op < 12) {  // the monthly report opens a month for every account with history
      const int ym = Ym(dice.date());
      const bool customer = dice(2) == 0;
      if (customer)
        E().UpdateCustLedgerRep(ym / 100, ym % 100);
      else
        E().UpdateVendorLedgerRep(ym / 100, ym % 100);
      for (auto& [key, months] : customer ? m.cust : m.vendor)
        if (!months.empty() && months.begin()->first < ym) months[ym];
    } else if (op < 16) {  // a voucher saved as its screen saves it: one unit of work
      static const int types[] = {0, 0, 1, 3, 4, 6};
      VoucherMade v{types[dice(6)], nextVoucher++, dice.date(), 0, {}, {}, dice(4) != 0};
      // A receipt pays a sale whose net, as every stored document's, is held to the cent.
      const Currency drawn = dice.amount();
      const Currency amount = v.type == 0 ? drawn.rounded(2) : drawn;
      if (amount <= Currency()) continue;
      const bool in = v.type == 0 || v.type == 3;
      (in ? v.credits : v.debits) = amount;
      const bool custV = v.type == 0 || v.type == 1, vendV = v.type == 6;
      v.party = custV ? kCustomers[dice(3)] : vendV ? kVendors[dice(2)] : 0;
      const bool fits = !v.cash || CashFits(m.cash, Ym(v.date), v.credits - v.debits);
      const std::string before = Snapshot(C());
      ASSERT_TRUE(C().beginUnit());
      bool ok = static_cast<bool>(C().exec(
          "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, "
          "Source_type, Source_id, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
          {v.type, v.id, v.date, custV ? db::Value(v.party) : db::Value(), vendV ? db::Value(v.party) : db::Value(),
           v.debits, v.credits, v.cash ? 0 : 1, v.type == 0 ? db::Value(7) : db::Value(),
           v.type == 0 ? db::Value(v.id) : db::Value()}));
      if (ok && v.type == 0)
        ok = static_cast<bool>(C().exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, "
                                        "Extra_cost, Net_cost, Amount, Voucher_id) VALUES (1, 7, ?, ?, ?, ?, ?, ?, ?)",
                                        {v.id, v.date, v.party, amount, amount, amount, v.id}));
      // The sale the receipt pays debits its customer with its net.
      if (ok && v.type == 0) ok = E().UpdateCustLedger(v.party, 0, v.date, 0, amount, Currency(), false);
      if (ok && custV) ok = E().UpdateCustLedger(v.party, 0, v.date, 0, v.debits, v.credits, false);
      if (ok && vendV) ok = E().UpdateVendorLedger(v.party, 0, v.date, 0, v.debits, v.credits, false);
      if (ok && v.cash) ok = E().UpdateCashLedger(v.date, 0, v.credits, v.debits, false, false);
      ASSERT_EQ(ok, fits) << at << ": " << E().ErrorMsg;
      if (ok) {
        ASSERT_TRUE(C().commit()) << C().lastError();
        if (v.type == 0) Post(m.cust[v.party], Ym(v.date), amount, Currency());
        if (custV) Post(m.cust[v.party], Ym(v.date), v.debits, v.credits);
        if (vendV) Post(m.vendor[v.party], Ym(v.date), v.debits, v.credits);
        if (v.cash) Post(m.cash, Ym(v.date), v.credits, v.debits);
        if (v.type == 0) m.invoiceAmount[v.id] = amount;
        vouchers.push_back(v);
      } else {
        ++refusals;
        C().rollback();
        ASSERT_EQ(Snapshot(C()), before) << at << ": the rolled-back save left something behind";
      }
    } else {  // delete a voucher (again, sometimes)
      if (vouchers.empty()) continue;
      VoucherMade& v = vouchers[dice(static_cast<int>(vouchers.size()))];
      const bool custV = v.type == 0 || v.type == 1, vendV = v.type == 6;
      const bool fits = !v.cash || CashFits(m.cash, Ym(v.date), v.debits - v.credits);
      const std::string before = Snapshot(C());
      const bool ok = E().DeleteVoucher(v.type, v.id, false);
      ASSERT_EQ(ok, fits && !v.deleted) << at << ": voucher " << v.type << "/" << v.id << ": " << E().ErrorMsg;
      if (ok) {
        ++deletions;
        v.deleted = true;
        if (custV) Post(m.cust[v.party], Ym(v.date), -v.debits, -v.credits);
        if (vendV) Post(m.vendor[v.party], Ym(v.date), -v.debits, -v.credits);
        if (v.cash) Post(m.cash, Ym(v.date), -v.credits, -v.debits);
        if (v.type == 0) m.invoiceAmount[v.id] -= v.credits;
        const auto link = C().query("SELECT Voucher_id, Deleted FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {v.id});
        if (v.type == 0) {
          ASSERT_EQ(link.scalar().AsInteger(), 0) << at << ": the sale still points to the voucher";
        }
        ASSERT_EQ(Scalar(C(), "SELECT Deleted FROM Vouchers WHERE Trans_type = ? AND Trans_id = ?", {v.type, v.id}),
                  Currency::fromInt(1));
      } else {
        ++refusals;
        ASSERT_EQ(Snapshot(C()), before) << at << ": a refused deletion changed something";
      }
    }
    Check(m, at);
    if (HasFatalFailure()) return;
  }
  // The stream must have reached the paths that matter.
  EXPECT_GT(refusals, 5);
  EXPECT_GT(deletions, 5);
}

// Sessions posting at once, each on its own connection, to shared customers and one box:
// the ledgers must hold exactly the postings that answered true, chained and netted, and
// the box must never close a month below zero.
TEST_P(LedgerProperty, ConcurrentSessionsKeepExactlyTheAcceptedPostings) {
  constexpr int kSessions = 4, kSteps = 60;
  const uint32_t seed = Seed(77u);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KESTRUM_PROPERTY_SEED)");
  ASSERT_TRUE(E().UpdateCashLedger(20231115, 0, M("50"), M("0"), false, false));
  StandIn(Account::CashBox, 0, 20231115, M("50"), M("0"));
  struct Done {
    int kind, key, ym;
    Currency d, c;
  };
  std::vector<std::vector<Done>> done(kSessions);
  std::vector<std::string> errors(kSessions);
  std::vector<std::thread> sessions;
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&, s] {
      auto conn = D().openAnother();
      TCashLedger engine(*conn);
      Dice dice(seed + static_cast<uint32_t>(s));
      for (int i = 0; i < kSteps; ++i) {
        const int date = dice.date();
        const Currency a = dice.amount();
        const int kind = dice(3);
        // Each accepted call is then written as the voucher it stands for.
        const int id = (s + 1) * 1000 + i;
        if (kind == 0) {
          const int cust = kCustomers[dice(3)];
          if (engine.UpdateCustLedger(cust, 0, date, 0, a, Currency(), false) &&
              WriteStandIn(*conn->Db(), Account::Customer, cust, id, date, a, Currency())) {
            done[s].push_back({0, cust, Ym(date), a, Currency()});
          } else if (errors[s].empty()) {
            errors[s] = engine.ErrorMsg + " / " + conn->Db()->lastError();
          }
        } else {
          // Cash in or out; a refusal of a negative box is an answer, not an error.
          const bool in = kind == 1;
          const Currency d = in ? a : Currency(), c = in ? Currency() : a;
          if (!engine.UpdateCashLedger(date, 0, d, c, false, false)) {
            if (engine.ErrorMsg != kMainCashShortE && errors[s].empty()) errors[s] = engine.ErrorMsg;
          } else if (WriteStandIn(*conn->Db(), Account::CashBox, 0, id, date, d, c)) {
            done[s].push_back({1, 0, Ym(date), d, c});
          } else if (errors[s].empty()) {
            errors[s] = conn->Db()->lastError();
          }
        }
      }
    });
  }
  for (auto& t : sessions) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");

  Model m;
  Post(m.cash, 202311, M("50"), Currency());
  for (const auto& list : done)
    for (const auto& x : list) Post(x.kind == 0 ? m.cust[x.key] : m.cash, x.ym, x.d, x.c);
  for (int c : kCustomers) {
    const auto it = m.cust.find(c);
    EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = " + std::to_string(c)),
              it == m.cust.end() ? std::vector<MonthRow>{} : Expected(it->second))
        << "customer " << c;
  }
  // The box's months hold exactly the accepted postings; the order they landed in decided
  // which were refused, never whether a month went below zero.
  const auto cash = Rows(C(), "Cash_ledger", "");
  EXPECT_EQ(cash, Expected(m.cash));
  for (const auto& r : cash) EXPECT_TRUE(r.ec.isZero()) << r.ym;
}

// Deleting a voucher must give back exactly what saving it posted, in every month after
// it as well, and a second deletion must change nothing.
TEST_P(LedgerProperty, VoucherDeletionReversesIntoLaterMonths) {
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240410, 0, M("7"), M("0"), false));
  StandIn(Account::Customer, 1, 20240410, M("7"), M("0"));
  ASSERT_TRUE(E().UpdateCashLedger(20240420, 0, M("10"), M("0"), false, false));
  StandIn(Account::CashBox, 0, 20240420, M("10"), M("0"));
  // The receipt of a January sale whose own debit is left out: the sale is taken as
  // written by hand.
  D().AddVoucher(0, 5, 20240115, 1, {}, M("0"), M("25.5"), 0, 7, 5);
  books.ByHand([&] { D().AddInvoice(1, 7, 5, 20240115, M("25.5"), M("25.5"), 5, 1); });
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240115, 0, M("0"), M("25.5"), false));
  ASSERT_TRUE(E().UpdateCashLedger(20240115, 0, M("25.5"), M("0"), false, false));
  const std::string cust = "Cust_id = 1";
  ASSERT_TRUE(E().DeleteVoucher(0, 5, false)) << E().ErrorMsg;
  EXPECT_EQ(Rows(C(), "Cust_ledger", cust), (std::vector<MonthRow>{Row(202401, "0", "0", "0", "0", "0", "0"),
                                                                    Row(202404, "0", "0", "7", "0", "7", "0")}));
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""), (std::vector<MonthRow>{Row(202401, "0", "0", "0", "0", "0", "0"),
                                                                   Row(202404, "0", "0", "10", "0", "10", "0")}));
  EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 5"), M("0"));
  const std::string after = Snapshot(C());
  EXPECT_FALSE(E().DeleteVoucher(0, 5, false));
  EXPECT_EQ(Snapshot(C()), after);
}

}  // namespace
}  // namespace ledgertest
