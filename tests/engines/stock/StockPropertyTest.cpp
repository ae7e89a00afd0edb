// Random streams of stock operations checked against a plain model of batch stock and
// the monthly item ledger: after every step each batch row holds exactly the movements
// that succeeded (kits, moved by bare calls, moving their components in proportion), no row has more out than
// in, every ledger month opens at the previous month's close, a refused call changes
// nothing, and a cancelled document gives back exactly what it moved.
// The seed is fixed for CI; KESTRUM_PROPERTY_SEED picks another one to explore.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "PropertySeed.h"
#include "DocumentPosting.h"
#include "StockTestBase.h"
#include "support/ExpectBooksBalance.h"

namespace stocktest {
namespace {

using proptest::Seed;

struct Dice {
  explicit Dice(uint32_t seed) : gen(seed) {}
  std::mt19937 gen;
  int operator()(int n) { return static_cast<int>(gen() % static_cast<uint32_t>(n)); }
  Currency qty() { return Currency::fromRaw((1 + (*this)(16)) * 5000); }  // 0.5 .. 8
  // November 2023 to February 2024, so postings cross a year end.
  int date() {
    static const int months[] = {202311, 202312, 202401, 202402};
    return months[(*this)(4)] * 100 + 1 + (*this)(28);
  }
};

// Kits: K is 2 A + 1 B; N is one K and one A (a kit inside a kit).
const std::map<std::string, std::vector<std::pair<std::string, Currency>>> kParts = {
    {"K", {{"A", Currency::fromInt(2)}, {"B", Currency::fromInt(1)}}},
    {"N", {{"K", Currency::fromInt(1)}, {"A", Currency::fromInt(1)}}}};
const char* kItems[] = {"A", "B", "C", "K", "N"};

using RowKey = std::tuple<int, std::string, int>;  // store, item, batch

// What the database should hold.
struct Model {
  std::map<RowKey, StockRow> rows;
  std::map<std::pair<int, std::string>, std::map<int, std::pair<Currency, Currency>>> ledger;

  bool add(int store, const std::string& item, int batch, Currency q) {
    if (q.isZero()) return true;
    // A kit holds nothing of its own: it is its parts.
    if (auto p = kParts.find(item); p != kParts.end()) {
      for (const auto& [part, n] : p->second)
        if (!add(store, part, batch, q.mul(n))) return false;
      return true;
    }
    const RowKey k{store, item, batch};
    auto it = rows.find(k);
    if (q > Currency()) {
      rows[k].in += q;
    } else {
      if (it == rows.end() || it->second.in + q < it->second.out) return false;
      it->second.in += q;
    }
    return true;
  }
  bool out(int store, const std::string& item, int batch, Currency q, bool reserve) {
    if (q.isZero()) return true;
    if (auto p = kParts.find(item); p != kParts.end()) {
      for (const auto& [part, n] : p->second)
        if (!out(store, part, batch, q.mul(n), reserve)) return false;
      return true;
    }
    auto it = rows.find({store, item, batch});
    if (it == rows.end() || it->second.out + q > it->second.in) return false;
    it->second.out += q;
    if (reserve) it->second.book += q;
    return true;
  }
  void post(int store, const std::string& item, int ym, Currency in, Currency outQ) {
    if (auto p = kParts.find(item); p != kParts.end()) {
      for (const auto& [part, n] : p->second)
        if (!in.mul(n).isZero() || !outQ.mul(n).isZero()) post(store, part, ym, in.mul(n), outQ.mul(n));
      return;
    }
    auto& m = ledger[{store, item}][ym];
    m.first += in;
    m.second += outQ;
  }
  // A part of a kit counts with every batch row of the store that holds stock (a kit's
  // parts leave their own batches); a kit inside a kit adds its parts to the outer one's.
  void leaves(const std::string& item, Currency n, std::map<std::string, Currency>& need) const {
    auto p = kParts.find(item);
    if (p == kParts.end()) {
      need[item] += n;
      return;
    }
    for (const auto& [part, q] : p->second) leaves(part, n.mul(q), need);
  }
  Currency kitAmount(int store, const std::string& kit) const {
    std::map<std::string, Currency> need;
    leaves(kit, Currency::fromInt(1), need);
    bool any = false;
    Currency least;
    for (const auto& [part, n] : need) {
      Currency held;
      for (const auto& [k, r] : rows)
        if (std::get<0>(k) == store && std::get<1>(k) == part && r.in > r.out) held += r.in - r.out;
      const Currency q = Currency::fromInt(held.div(n, db::Rounding::HalfEven).truncated());
      if (!any || q < least) least = q;
      any = true;
    }
    return least;
  }
};

// The lines of a document as the posting helper moves them, in its order.
bool ApplyDoc(Model& m, const Doc& d, int sign) {
  const int ym = d.date / 100;
  for (const auto& l : d.lines) {
    const Currency in = sign > 0 ? l.in : -l.in, out = sign > 0 ? l.out : -l.out;
    bool ok = true;
    switch (d.type) {
      case 1: case 5: case 8:
        ok = m.add(d.store, l.item, l.batch, in);
        if (ok) m.post(d.store, l.item, ym, in, {});
        break;
      case 2: case 6: case 7: case 9:
        ok = m.out(d.store, l.item, l.batch, out, d.type == 9);
        if (ok) m.post(d.store, l.item, ym, {}, out);
        break;
      case 3:
        // Cancelling gives back the addition first, as the cancel does.
        ok = m.add(d.store, l.item, l.batch, in) && m.out(d.store, l.item, l.batch, out, false);
        if (ok) m.post(d.store, l.item, ym, in, out);
        break;
      case 4:
        if (sign > 0) {
          ok = m.out(d.store, l.item, l.batch, out, false) && m.add(d.tstore, l.item, l.batch, out);
        } else {
          ok = m.add(d.tstore, l.item, l.batch, out) && m.out(d.store, l.item, l.batch, out, false);
        }
        if (ok) {
          m.post(d.store, l.item, ym, {}, out);
          m.post(d.tstore, l.item, ym, out, {});
        }
        break;
    }
    if (!ok) return false;
  }
  return true;
}

class StockProperty : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Item A");
    s->item("B", "Item B");
    s->item("C", "Item C");
    s->item("K", "Kit", true);
    s->item("N", "Kit of kit", true);
    for (const auto& [kit, parts] : kParts)
      for (const auto& [part, n] : parts) s->part(kit, part, n.toString().c_str());
    s->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'c', 'c')");
    s->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (1, 'V1', 'v', 'v')");
    books.Start(*s);
  }
  void TearDown() override { books.Check(); }
  // Movements made by bare engine calls have no lines behind them: the books check takes
  // them as written by hand and holds every document, store change and cancel to its lines.
  BooksKept books;

  void Check(const Model& m, const std::string& where) {
    SCOPED_TRACE(where);
    const auto r = s->conn().query(
        "SELECT Store_id, Item_id, Batch_id, Qty_in, Qty_out, Qty_book FROM Items_stock ORDER BY 1, 2, 3");
    ASSERT_TRUE(r.ok) << r.error;
    std::map<RowKey, StockRow> got;
    for (const auto& x : r.rows) {
      const StockRow row{x[3].AsCurrency(), x[4].AsCurrency(), x[5].AsCurrency()};
      ASSERT_LE(row.out, row.in) << x[1].AsString() << " in store " << x[0].AsInteger() << " went below zero";
      got[{static_cast<int>(x[0].AsInteger()), x[1].AsString(), static_cast<int>(x[2].AsInteger())}] = row;
    }
    ASSERT_EQ(got.size(), m.rows.size()) << "batch rows";
    for (const auto& [k, row] : m.rows) {
      auto it = got.find(k);
      ASSERT_TRUE(it != got.end()) << std::get<1>(k) << " store " << std::get<0>(k) << " batch " << std::get<2>(k);
      ASSERT_EQ(it->second, row) << std::get<1>(k) << " store " << std::get<0>(k) << " batch " << std::get<2>(k)
                                 << ": in " << it->second.in.toString() << " out " << it->second.out.toString()
                                 << " book " << it->second.book.toString() << ", expected in " << row.in.toString()
                                 << " out " << row.out.toString() << " book " << row.book.toString();
    }
    size_t ledgerRows = 0;
    for (const auto& [key, months] : m.ledger) {
      std::vector<LedgerRow> expected;
      Currency running;
      for (const auto& [ym, t] : months) {
        expected.push_back({ym, running, t.first, t.second, running + t.first - t.second});
        running += t.first - t.second;
      }
      ASSERT_EQ(s->ledgerRows(key.first, key.second), expected) << "ledger of " << key.second << " in " << key.first;
      ledgerRows += expected.size();
    }
    ASSERT_EQ(s->conn().query("SELECT 1 FROM Items_ledger").size(), ledgerRows) << "ledger rows nobody posted";
    for (int store : {1, 2})
      for (const char* kit : {"K", "N"})
        ASSERT_EQ(stock().GetCurrentItemAmount(kit, store, 0, 0), m.kitAmount(store, kit)) << kit << " in " << store;
    ASSERT_FALSE(s->conn().inUnitOfWork()) << "a call left its unit open";
  }

  std::string All() { return s->everything() + Totals(*s); }
  void Stream(bool documentsOnly);
  void ConcurrentDocuments(bool ordered);
};
STOCK_ENGINES(StockProperty);

// The random stream; documentsOnly leaves out the bare engine calls, so that the
// documents alone explain the stock and the rebuild can be compared with it.
void StockProperty::Stream(bool documentsOnly) {
  const uint32_t seed = Seed(documentsOnly ? 4242u : 20261212u);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KESTRUM_PROPERTY_SEED)");
  Dice dice(seed);
  Model m;
  std::vector<Doc> docs;
  std::vector<bool> cancelled;
  int nextId = 1, refusals = 0, cancels = 0, moves = 0;
  auto item = [&] { return std::string(kItems[dice(5)]); };

  for (int step = 0; step < 250; ++step) {
    const std::string at = "step " + std::to_string(step);
    const int op = documentsOnly ? 9 + dice(8) : dice(17);
    const int store = 1 + dice(2), batch = dice(2);
    const std::string st = std::to_string(store);
    const std::string it = item();
    const std::string before = All();
    bool expected = true, ok = true;
    Model next = m;
    if (op < 3) {  // add, or take back an addition
      Currency q = dice.qty();
      if (op == 2) q = -q;
      expected = next.add(store, it, batch, q);
      books.ByHand([&] { ok = stock().DoAddToStock(st, it, batch, 0, 1, C("1"), q, Currency()); });
    } else if (op < 6) {  // take out, or give back
      Currency q = dice.qty();
      if (op == 5) q = -q;
      expected = next.out(store, it, batch, q, false);
      books.ByHand([&] { ok = stock().DoOuTfrxomStock(st, it, batch, 0, 1, C("1"), q); });
    } else if (op < 8) {  // reserve, or release
      Currency q = dice.qty();
      if (op == 7) q = -q;
      expected = next.out(store, it, batch, q, true);
      books.ByHand([&] { ok = stock().DoReserveStock(st, it, batch, 0, 1, C("1"), q); });
    } else if (op < 9) {  // a bare ledger posting, either side possibly negative
      const int date = dice.date();
      const Currency in = dice(2) ? dice.qty() : -dice.qty(), out = dice(3) ? Currency() : dice.qty();
      next.post(store, it, date / 100, in, out);
      books.ByHand([&] { ok = stock().DoUpdateItemLedger(st, it, date / 10000, date / 100 % 100, in, out); });
    } else if (op < 14) {  // a saved document
      static const int types[] = {1, 5, 8, 2, 6, 7, 3, 4, 9};
      Doc d;
      d.store = store;
      d.type = types[dice(9)];
      d.id = nextId++;
      d.date = dice.date();
      d.party = 1;
      d.net = dice.qty();
      if (d.type == 4) d.tstore = 3 - store;
      const int lines = 1 + dice(3);
      for (int i = 0; i < lines; ++i) {
        // A document's kit line moves its parts by their own batches (KitLinesTest); here
        // the documents move plain items, the kits moving by the bare calls above.
        DocLine l{kItems[dice(3)], dice(2), {}, {}};
        if (d.type == 1 || d.type == 5 || d.type == 8 || (d.type == 3 && dice(2))) l.in = dice.qty();
        if (!(d.type == 1 || d.type == 5 || d.type == 8) && (d.type != 3 || l.in.isZero() || dice(2)))
          l.out = dice.qty();
        d.lines.push_back(l);
      }
      expected = ApplyDoc(next, d, 1);
      ok = PostDocument(*s, d);
      if (ok) {
        docs.push_back(d);
        cancelled.push_back(false);
      }
    } else if (op < 15) {  // the user changes a saved document's store
      if (docs.empty()) continue;
      const int i = dice(static_cast<int>(docs.size()));
      Doc& d = docs[i];
      const bool inward = d.type == 1 || d.type == 5 || d.type == 8;
      if (!inward && d.type != 2 && d.type != 6 && d.type != 7) continue;
      const int to = 3 - d.store, ym = d.date / 100;
      if (!cancelled[i]) {
        // The side that can refuse first, over every line; then the other side.
        for (const auto& l : d.lines) {
          if (!expected) break;
          expected = inward ? next.add(d.store, l.item, l.batch, -l.in) : next.out(to, l.item, l.batch, l.out, false);
          if (inward) next.post(d.store, l.item, ym, -l.in, {});
          else next.post(to, l.item, ym, {}, l.out);
        }
        for (const auto& l : d.lines) {
          if (!expected) break;
          expected = inward ? next.add(to, l.item, l.batch, l.in) : next.out(d.store, l.item, l.batch, -l.out, false);
          if (inward) next.post(to, l.item, ym, l.in, {});
          else next.post(d.store, l.item, ym, {}, -l.out);
        }
      }
      ok = inward ? stock().StockTransferTrans(d.store, to, d.type, d.id)
                  : stock().OStockTransferTrans(d.store, to, d.type, d.id);
      if (ok) {
        // The screen then files the document under its new store.
        for (const char* table : {"Trans_a", "Trans_b"})
          ASSERT_TRUE(s->conn().exec(std::string("UPDATE ") + table +
                                         " SET Store_id = ? WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                                     {to, d.store, d.type, d.id}))
              << s->conn().lastError();
        ASSERT_TRUE(s->conn().commit()) << s->conn().lastError();
        d.store = to;
        moves += cancelled[i] ? 0 : 1;
      }
    } else {  // cancel a document (again, sometimes)
      if (docs.empty()) continue;
      const int i = dice(static_cast<int>(docs.size()));
      const Doc& d = docs[i];
      expected = cancelled[i] || ApplyDoc(next, d, -1);
      ok = d.type == 4 ? stock().DelTransaction4(d.store, d.tstore, 4, d.id) : stock().DelTransaction(d.store, d.type, d.id);
      if (ok && !cancelled[i]) {
        ++cancels;
        cancelled[i] = true;
        EXPECT_EQ(Flags(*s, d.store, d.type, d.id).substr(0, 2), "1|") << at;
      }
    }
    ASSERT_EQ(ok, expected) << at << " op " << op << " " << it << " store " << store << " batch " << batch << ": "
                            << stock().ErrorMsg;
    if (ok) {
      m = next;
    } else {
      ++refusals;
      ASSERT_EQ(All(), before) << at << ": a refused call changed something";
    }
    Check(m, at);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(refusals, 10);
  EXPECT_GT(cancels, 5);
  EXPECT_GT(moves, 2);

  // The parties' ledgers hold the net amounts of the documents still standing.
  Currency vendor, customer;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (cancelled[i]) continue;
    const Doc& d = docs[i];
    if (d.type == 5) vendor += d.net;
    if (d.type == 6) vendor -= d.net;
    if (d.type == 7) customer += d.net;
    if (d.type == 8) customer -= d.net;
  }
  const auto net = [&](const char* sql) {
    const auto r = s->conn().query(sql);
    return r.rows.empty() ? Currency() : r.rows[0][0].AsCurrency() - r.rows[0][1].AsCurrency();
  };
  EXPECT_EQ(net("SELECT Credits, Debits FROM Vendors WHERE Vendor_id = 1"), vendor);
  EXPECT_EQ(net("SELECT Debits, Credits FROM Customers WHERE Cust_id = 1"), customer);
}

TEST_P(StockProperty, RandomMovementsDocumentsAndCancels) { Stream(false); }

// Documents, store changes and cancels only: the rebuild from the lines must land exactly
// where the incremental postings did, and find no problem before it.
TEST_P(StockProperty, RebuildAfterRandomDocumentsChangesNothing) {
  Stream(true);
  if (HasFatalFailure()) return;
  const std::string incremental = StockAndLedger(*s);
  EXPECT_EQ(stock().GetItemsStockProblem(), "");
  ASSERT_TRUE(stock().RecalcItemsStock(false)) << stock().ErrorMsg;
  EXPECT_TRUE(stock().RecalcRefusals.empty()) << stock().RecalcRefusals.front();
  EXPECT_EQ(StockAndLedger(*s), incremental);
}

// Sessions moving stock at once, each on its own connection, on shared items and batches:
// every row must hold exactly the movements that answered true and never more out than in.
TEST_P(StockProperty, ConcurrentSessionsKeepExactlyTheAcceptedMovements) {
  // Bare engine calls from four sessions at once, with no lines behind them: the books
  // check cannot tell them from one another (the document races below are held to it).
  books.Skip();
  constexpr int kSessions = 4, kSteps = 50;
  const uint32_t seed = Seed(99u);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KESTRUM_PROPERTY_SEED)");
  ASSERT_TRUE(stock().DoAddToStock("1", "A", 0, 0, 1, C("1"), C("10"), Currency()));
  ASSERT_TRUE(stock().DoAddToStock("1", "B", 0, 0, 1, C("1"), C("5"), Currency()));
  struct Done {
    int kind;  // 0 add, 1 take out, 2 ledger
    std::string item;
    Currency q;
    int ym;
  };
  std::vector<std::vector<Done>> done(kSessions);
  std::vector<std::string> errors(kSessions);
  std::vector<std::thread> sessions;
  for (int i = 0; i < kSessions; ++i) {
    sessions.emplace_back([&, i] {
      StockSession sess(*database);
      Dice dice(seed + static_cast<uint32_t>(i));
      for (int k = 0; k < kSteps; ++k) {
        const int kind = dice(3);
        const std::string item = kind == 1 && dice(3) == 0 ? "K" : std::string(dice(2) ? "A" : "B");
        const Currency q = dice.qty();
        const int date = dice.date();
        bool ok;
        if (kind == 0) {
          ok = sess.stock->DoAddToStock("1", item, 0, 0, 1, C("1"), q, Currency());
        } else if (kind == 1) {
          ok = sess.stock->DoOuTfrxomStock("1", item, 0, 0, 1, C("1"), q);
        } else {
          ok = sess.stock->DoUpdateItemLedger("1", item, date / 10000, date / 100 % 100, q, Currency());
        }
        if (ok) {
          done[i].push_back({kind, item, q, date / 100});
        } else if (sess.stock->ErrorMsg.rfind("[OuTfrxomStock]\r\nBalance of item", 0) != 0 && errors[i].empty()) {
          errors[i] = sess.stock->ErrorMsg;
        }
      }
    });
  }
  for (auto& t : sessions) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
  Model m;
  m.add(1, "A", 0, C("10"));
  m.add(1, "B", 0, C("5"));
  for (const auto& list : done)
    for (const auto& x : list) {
      if (x.kind == 0) {
        EXPECT_TRUE(m.add(1, x.item, 0, x.q));
      }
      if (x.kind == 1) {
        // The accepted take-outs in any order: their total may not exceed what came in.
        if (auto p = kParts.find(x.item); p != kParts.end()) {
          for (const auto& [part, n] : p->second) m.rows[{1, part, 0}].out += x.q.mul(n);
        } else {
          m.rows[{1, x.item, 0}].out += x.q;
        }
      }
      if (x.kind == 2) m.post(1, x.item, x.ym, x.q, Currency());
    }
  Check(m, "after the sessions");
}

// Sessions saving many-line documents at once: each document goes through whole or not at
// all. With lines in one order (item ids ascending) every refusal is a balance refusal. In
// random order two saves can each hold a row the other needs: PostgreSQL then ends one of
// them ("deadlock detected"), which must still leave nothing of it behind.
void StockProperty::ConcurrentDocuments(bool ordered) {
  // Every deadlock costs PostgreSQL's deadlock_timeout (1 s): few documents in any order.
  constexpr int kSessions = 4;
  const int kDocs = ordered ? 25 : 6;
  const uint32_t seed = Seed(31u);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KESTRUM_PROPERTY_SEED)");
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20231105, {{"A", 0, C("40"), {}}, {"B", 0, C("20"), {}}, {"C", 0, C("20"), {}}}, 0, 0, {}}));
  std::vector<std::vector<Doc>> done(kSessions);
  std::vector<std::string> errors(kSessions);
  std::vector<std::thread> sessions;
  for (int i = 0; i < kSessions; ++i) {
    sessions.emplace_back([&, i] {
      StockSession sess(*database);
      Dice dice(seed + static_cast<uint32_t>(i));
      for (int k = 0; k < kDocs; ++k) {
        Doc d;
        d.id = 1000 * (i + 1) + k;
        d.type = dice(3) == 0 ? 1 : 7;
        d.date = dice.date();
        for (int n = 1 + dice(3); n > 0; --n) {
          const std::string item = kItems[dice(3)];  // plain items
          d.lines.push_back({item, 0, d.type == 1 ? dice.qty() : Currency(), d.type == 1 ? Currency() : dice.qty()});
        }
        if (ordered)
          std::sort(d.lines.begin(), d.lines.end(), [](const DocLine& a, const DocLine& b) { return a.item < b.item; });
        if (PostDocument(sess, d)) {
          done[i].push_back(d);
        } else if (sess.stock->ErrorMsg.rfind("[OuTfrxomStock]\r\nBalance of item", 0) != 0 &&
                   (ordered || sess.stock->ErrorMsg.find("deadlock detected") == std::string::npos) &&
                   errors[i].empty()) {
          errors[i] = sess.stock->ErrorMsg + " / " + sess.conn().lastError();
        }
      }
    });
  }
  for (auto& t : sessions) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
  Model m;
  ASSERT_TRUE(ApplyDoc(m, {1, 1, 1, 20231105, {{"A", 0, C("40"), {}}, {"B", 0, C("20"), {}}, {"C", 0, C("20"), {}}}, 0, 0, {}}, 1));
  // Receipts first, then sales: the accepted ones fit in any order only if the totals do.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& list : done)
      for (const auto& d : list)
        if ((d.type == 1) == (pass == 0)) {
          for (const auto& l : d.lines) {
            if (d.type == 1) {
              m.add(1, l.item, 0, l.in);
            } else if (auto p = kParts.find(l.item); p != kParts.end()) {
              for (const auto& [part, n] : p->second) m.rows[{1, part, 0}].out += l.out.mul(n);
            } else {
              m.rows[{1, l.item, 0}].out += l.out;
            }
            m.post(1, l.item, d.date / 100, l.in, l.out);
          }
        }
  Check(m, "after the sessions");
  EXPECT_EQ(stock().GetItemsStockProblem(), "");
}

TEST_P(StockProperty, ConcurrentDocumentsInOneLineOrder) { ConcurrentDocuments(true); }
TEST_P(StockProperty, ConcurrentDocumentsInAnyLineOrderAreWholeOrNothing) { ConcurrentDocuments(false); }

// A kit taken out when one component is short: the components already moved go back too.
TEST_P(StockProperty, KitRefusedOnItsSecondComponentMovesNothing) {
  books.Skip();  // bare engine calls, no lines
  ASSERT_TRUE(stock().DoAddToStock("1", "A", 0, 0, 1, C("1"), C("10"), Currency()));
  ASSERT_TRUE(stock().DoAddToStock("1", "B", 0, 0, 1, C("1"), C("1"), Currency()));
  const std::string before = All();
  EXPECT_FALSE(stock().DoOuTfrxomStock("1", "N", 0, 0, 1, C("1"), C("2")));
  EXPECT_FALSE(stock().DoReserveStock("1", "K", 0, 0, 1, C("1"), C("2")));
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(stock().DoOuTfrxomStock("1", "N", 0, 0, 1, C("1"), C("1")));
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("10"), C("3"), C("0")}));
  EXPECT_EQ(s->row(1, "B"), (StockRow{C("1"), C("1"), C("0")}));
}

}  // namespace
}  // namespace stocktest
