// Saves that commit in another order than they began, at the side that sends its change log:
// several held open at once, one held open across two packages and a full package, one rolled
// back, a log moved from the other engine with its numbers. After each package taken, the receiver holds exactly what the sender has committed,
// and at the end every change has arrived once. On SQLite a save holds the write lock, so a
// save "held open" there commits at once and the same steps run in the order that allows.
#include <functional>
#include <map>
#include <memory>

#include "ExchangeFixture.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "support/ExpectBooksBalance.h"

namespace exchangetest {
namespace {

enum class Act {
  Hold,      // a clerk begins a save and writes `sql`, leaving it open (PostgreSQL)
  Write,     // the clerk writes `sql` in the save it holds open
  Commit,    // the clerk's save commits
  Rollback,  // a clerk writes `sql` and gives its save up
  GiveUp,    // the clerk gives up the save it holds open (PostgreSQL)
  Save,      // another user's save of `sql`, committed at once
  Take,      // the receiver takes the changes after its position
  TakeAll,   // the receiver takes the sender's whole data (all items data, a store's whole stock)
};

struct Step {
  Act act;
  int clerk = 0;
  const char* sql = "";
};

// Runs the steps with three clerks of the sender; `take` is called with true for TakeAll, and
// `check` after each take.
void RunSteps(Side& sender, const std::vector<Step>& steps, const std::function<void(bool)>& take,
              const std::function<void(size_t)>& check) {
  const bool pg = sender.kind() == db::Kind::Postgres;
  std::unique_ptr<db::Connection> clerks[3];
  for (auto& c : clerks) c = sender.database().connect();
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const Step& s = steps[i];
    db::Connection& clerk = *clerks[s.clerk];
    switch (s.act) {
      case Act::Hold:
        ASSERT_TRUE(clerk.beginUnit());
        ASSERT_TRUE(clerk.exec(s.sql).ok) << clerk.lastError();
        if (!pg) {
          ASSERT_TRUE(clerk.commit()) << clerk.lastError();
        }
        break;
      case Act::Write:
        if (!pg) {
          ASSERT_TRUE(clerk.beginUnit());
        }
        ASSERT_TRUE(clerk.exec(s.sql).ok) << clerk.lastError();
        if (!pg) {
          ASSERT_TRUE(clerk.commit()) << clerk.lastError();
        }
        break;
      case Act::Commit:
        if (pg) {
          ASSERT_TRUE(clerk.commit()) << clerk.lastError();
        }
        break;
      case Act::Rollback:
        ASSERT_TRUE(clerk.beginUnit());
        ASSERT_TRUE(clerk.exec(s.sql).ok) << clerk.lastError();
        clerk.rollback();
        break;
      case Act::GiveUp:
        if (pg) clerk.rollback();
        break;
      case Act::Save: sender.exec(s.sql); break;
      case Act::Take:
      case Act::TakeAll:
        take(s.act == Act::TakeAll);
        check(i + 1);
        break;
    }
    if (testing::Test::HasFatalFailure()) return;
  }
}

std::string ItemTables(Side& s) {
  return s.rows("SELECT Item_id, Name_e, Unit_id FROM Items ORDER BY Item_id") +
         s.rows("SELECT Item_id, Unit_id, Qty, Price FROM Items_units ORDER BY Item_id, Unit_id") +
         s.rows("SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY Item_ID, BarCode");
}

std::string StoreStock(Side& s, int store) {
  return s.rows("SELECT Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock WHERE Store_id = ? "
                "ORDER BY Item_id, Batch_id, Exp_date",
                {store});
}
std::string Store3(Side& s) { return StoreStock(s, 3); }

class SaveOrder : public TwoSides {};

// Main stock -> branch: item changes and all items data.
TEST_P(SaveOrder, ItemChangesSavedInAnyOrderAtTheMainStockReachTheBranchOnce) {
  Side& main = *from;
  Side& branch = *to;
  main.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
  for (const char* id : {"I40", "I41", "I42", "I43"}) {
    main.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)", {id, std::string("أ") + id, id});
    main.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES (?, 1, 1, 3, 4.15)", {id});
  }
  TExpVoucher exp;
  TImportVoucher imp;
  std::vector<std::string> packages;
  const auto take = [&](bool all) {
    if (all) {
      int t = 0, d = 0;
      ASSERT_TRUE(imp.Items_Data_Import_All(branch.ado(), exp.Items_Export_Rec_gen(main.ado(), t, d))) << imp.ErrorMsg;
      return;
    }
    const db::Value at =
        branch.scalar("SELECT Option_data FROM Options WHERE User_id = -1 AND Option_name = 'Items_Log_P_ID'");
    int position = at.isNull() ? 0 : std::stoi(at.AsString());
    packages.push_back(exp.Item_Log_Changes_Export(main.ado(), position));
    ASSERT_EQ(exp.ErrorMsg, "");
    ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), packages.back())) << imp.ErrorMsg;
  };
  // What the main stock has committed (its own connection sees no save still open).
  const auto check = [&](size_t) { EXPECT_EQ(ItemTables(branch), ItemTables(main)); };
  const std::vector<Step> steps = {
      {Act::Take},
      {Act::Hold, 0, "UPDATE Items_units SET Price = 40.4 WHERE Item_id = 'I40'"},
      {Act::Hold, 1, "UPDATE Items SET Name_e = 'I41 renamed' WHERE Item_id = 'I41'"},
      {Act::Save, 0, "UPDATE Items_units SET Price = 42.2 WHERE Item_id = 'I42'"},
      {Act::Take},
      {Act::Commit, 1},
      {Act::Take},
      {Act::Rollback, 2, "UPDATE Items_units SET Price = 99 WHERE Item_id = 'I43'"},
      {Act::Save, 0, "UPDATE Items SET Name_e = 'I43 renamed' WHERE Item_id = 'I43'"},
      {Act::TakeAll},
      {Act::Hold, 1, "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I41', '6241')"},
      {Act::Save, 0, "UPDATE Items_units SET Price = 43.3 WHERE Item_id = 'I43'"},
      {Act::Take},
      {Act::Commit, 0},
      {Act::Take},
      {Act::Commit, 1},
      {Act::Take},
      // A barcode changed and an item deleted, both held open while a later save commits.
      {Act::Hold, 0, "UPDATE Items_Barcode SET BarCode = '6242' WHERE Item_ID = 'I41'"},
      {Act::Hold, 1, "DELETE FROM Items_units WHERE Item_id = 'I42'"},
      {Act::Write, 1, "DELETE FROM Items WHERE Item_id = 'I42'"},
      {Act::Save, 2, "UPDATE Items SET Name_e = 'I40 renamed' WHERE Item_id = 'I40'"},
      {Act::Take},
      {Act::Commit, 1},
      {Act::Take},
      {Act::Commit, 0},
      {Act::Take},
  };
  RunSteps(main, steps, take, check);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ItemTables(branch),
            "I40|I40 renamed|1\nI41|I41 renamed|1\nI43|I43 renamed|1\n"
            "I40|1|1|40.4\nI41|1|1|4.15\nI43|1|1|43.3\n"
            "I41|6242\n");
  // Nothing is left to send, and every package taken again applies nothing.
  const db::Value at = branch.scalar("SELECT Option_data FROM Options WHERE User_id = -1 AND Option_name = 'Items_Log_P_ID'");
  int last = std::stoi(at.AsString());
  EXPECT_EQ(exp.Item_Log_Changes_Export(main.ado(), last), "");
  const std::string held = ItemTables(branch) + branch.rows("SELECT Count(*) FROM Items_Log");
  for (const std::string& p : packages) ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), p)) << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(branch) + branch.rows("SELECT Count(*) FROM Items_Log"), held);
  ExpectBooksBalance(main.conn());
  ExpectBooksBalance(branch.conn());
}

// Branch -> main stock: a store's stock changes and its whole stock.
TEST_P(SaveOrder, StockChangesSavedInAnyOrderAtTheBranchReachTheMainStockOnce) {
  Side& shop = *from;
  Side& head = *to;
  const std::vector<std::string> items = {"I40", "I41", "I42", "I43"};
  shop.holds({3}, items);
  head.holds({3}, items);
  const books::Baseline shopBooks = books::TakeBaseline(shop.conn()), headBooks = books::TakeBaseline(head.conn());
  shop.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
            "(3, 'I40', 0, 0, 10, 0, 0), (3, 'I41', 0, 0, 20, 0, 0), (3, 'I42', 0, 0, 30, 0, 0), "
            "(3, 'I43', 0, 0, 40, 0, 0)");
  TExpVoucher exp;
  TImportVoucher imp;
  int position = 0;  // the branch's stock-change position, moved when the main stock took a package
  std::vector<std::string> packages;
  const auto take = [&](bool all) {
    int p = position;
    const std::string xml =
        all ? exp.ItemsStock_Export_Rec_gen(shop.ado(), 3, p) : exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, p);
    ASSERT_EQ(exp.ErrorMsg, "");
    const bool ok = all ? imp.ItemsStock_Import_Rec_gen(head.ado(), xml) : imp.Items_Stock_Log_Changes_Import(head.ado(), xml);
    ASSERT_TRUE(ok) << imp.ErrorMsg;
    if (!all) packages.push_back(xml);
    position = p;
  };
  const auto check = [&](size_t) { EXPECT_EQ(Store3(head), Store3(shop)); };
  const char* sale40 = "UPDATE Items_stock SET Qty_out = Qty_out + 1 WHERE Store_id = 3 AND Item_id = 'I40'";
  const char* sale41 = "UPDATE Items_stock SET Qty_out = Qty_out + 2 WHERE Store_id = 3 AND Item_id = 'I41'";
  const char* sale41b = "UPDATE Items_stock SET Qty_out = Qty_out + 1 WHERE Store_id = 3 AND Item_id = 'I41'";
  const char* sale42 = "UPDATE Items_stock SET Qty_out = Qty_out + 3 WHERE Store_id = 3 AND Item_id = 'I42'";
  const char* sale43 = "UPDATE Items_stock SET Qty_out = Qty_out + 4 WHERE Store_id = 3 AND Item_id = 'I43'";
  const char* newBatch42 = "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                           "VALUES (3, 'I42', 5, 20271231, 6, 0, 0)";
  const char* lost43 = "UPDATE Items_stock SET Qty_out = Qty_out + 9 WHERE Store_id = 3 AND Item_id = 'I43'";
  const std::vector<Step> steps = {
      {Act::Take},
      {Act::Hold, 0, sale40},
      {Act::Hold, 1, sale41},
      {Act::Save, 0, sale42},
      {Act::Take},
      {Act::Commit, 1},
      {Act::TakeAll},
      {Act::Rollback, 2, lost43},
      {Act::Save, 0, sale43},
      {Act::Take},
      {Act::Hold, 1, sale41b},
      {Act::Commit, 0},
      {Act::Take},
      {Act::Commit, 1},
      {Act::Take},
      // A log moved from the other engine: the changes it had numbered stand at higher P_Ids
      // than the new batch of I42 it had not numbered yet.
      {Act::Save, 0, newBatch42},
      {Act::Save, 0, "UPDATE Items_Stock_Log SET P_Id = P_Id + 1000 WHERE Seq_Id IS NOT NULL"},
      {Act::TakeAll},
      {Act::Save, 0, sale43},
      {Act::Take},
      // A batch removed, held open while a later sale commits.
      {Act::Hold, 1, "DELETE FROM Items_stock WHERE Store_id = 3 AND Item_id = 'I42' AND Batch_id = 5"},
      {Act::Save, 0, sale40},
      {Act::Take},
      {Act::Commit, 1},
      {Act::Take},
  };
  RunSteps(shop, steps, take, check);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Store3(head), "I40|0|0|10|2|0\nI41|0|0|20|3|0\nI42|0|0|30|3|0\nI43|0|0|40|8|0\n");
  int none = position;
  EXPECT_EQ(exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, none), "");
  for (const std::string& p : packages) ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), p)) << imp.ErrorMsg;
  EXPECT_EQ(Store3(head), Store3(shop));
  // Both sides hold store 3's stock with no document behind it: each batch its figures, each
  // item's ledger nothing against in - out of all its batches.
  struct Batch {
    const char* item;
    const char* batch;
    const char* in;
    const char* out;
  };
  const Batch batches[] = {{"I40", "batch 0 expiry 0", "10", "2"},
                           {"I41", "batch 0 expiry 0", "20", "3"},
                           {"I42", "batch 0 expiry 0", "30", "3"},
                           {"I43", "batch 0 expiry 0", "40", "8"}};
  const std::pair<const char*, const char*> ledgers[] = {{"I40", "-8"}, {"I41", "-17"}, {"I42", "-27"}, {"I43", "-32"}};
  for (auto [side, baseline] : {std::pair<Side*, books::Baseline>{&shop, shopBooks}, {&head, headBooks}}) {
    for (const Batch& b : batches) {
      const std::string batch = std::string("batch store 3 item ") + b.item + " " + b.batch + ": ";
      baseline.offsets[batch + "Qty_in"] = C(b.in);
      baseline.offsets[batch + "Qty_out"] = C(b.out);
    }
    for (const auto& [item, ledger] : ledgers)
      baseline.offsets[std::string("item ledger store 3 item ") + item + ": last month's end (against its stock)"] =
          C(ledger);
    ExpectBooksBalance(side->conn(), &baseline);
  }
}

// Two stores' changes in the one log: a save of one store held open while the other's commit
// and are taken, and a save held open across two packages of each store and then given up.
// Each store's position passes neither what is still open nor waits for what was given up.
TEST_P(SaveOrder, TwoStoresChangesReachTheMainStockOnceWhateverIsHeldOpenOrGivenUp) {
  Side& shop = *from;
  Side& head = *to;
  const bool pg = shop.kind() == db::Kind::Postgres;
  const std::vector<std::string> items = {"I40", "I41"};
  shop.holds({3, 4}, items);
  head.holds({3, 4}, items);
  const books::Baseline shopBooks = books::TakeBaseline(shop.conn()), headBooks = books::TakeBaseline(head.conn());
  shop.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
            "(3, 'I40', 0, 0, 10, 0, 0), (3, 'I41', 0, 0, 20, 0, 0), (4, 'I40', 0, 0, 50, 0, 0), "
            "(4, 'I41', 0, 0, 60, 0, 0)");
  TExpVoucher exp;
  TImportVoucher imp;
  std::map<int, int> position = {{3, 0}, {4, 0}};
  std::vector<std::string> packages;
  const auto take = [&](bool) {
    for (auto& [store, at] : position) {
      int p = at;
      const std::string xml = exp.Item_Stock_Log_Changes_Export(shop.ado(), static_cast<short>(store), p);
      ASSERT_EQ(exp.ErrorMsg, "");
      ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), xml)) << imp.ErrorMsg;
      packages.push_back(xml);
      at = p;
    }
  };
  const auto check = [&](size_t) {
    for (const int store : {3, 4}) EXPECT_EQ(StoreStock(head, store), StoreStock(shop, store)) << "store " << store;
  };
  const auto sale = [](int store, const char* item, int qty) {
    return "UPDATE Items_stock SET Qty_out = Qty_out + " + std::to_string(qty) + " WHERE Store_id = " +
           std::to_string(store) + " AND Item_id = '" + item + "'";
  };
  const std::string held4 = sale(4, "I40", 1), given3 = sale(3, "I40", 4), sale3a = sale(3, "I41", 2),
                    sale3b = sale(3, "I41", 5), sale4a = sale(4, "I41", 3), sale4b = sale(4, "I40", 6);
  const std::vector<Step> steps = {
      {Act::Take},
      {Act::Hold, 0, held4.c_str()},
      {Act::Save, 0, sale3a.c_str()},
      {Act::Take},
      {Act::Hold, 1, given3.c_str()},
      {Act::Save, 0, sale4a.c_str()},
      {Act::Take},
      {Act::Commit, 0},
      {Act::Take},
      {Act::Save, 0, sale3b.c_str()},
      {Act::Take},
      {Act::GiveUp, 1},
      {Act::Save, 0, sale4b.c_str()},
      {Act::Take},
  };
  RunSteps(shop, steps, take, check);
  if (HasFatalFailure()) return;
  // On SQLite the save "held open" committed at once, the one given up with it.
  const int out3I40 = pg ? 0 : 4;
  EXPECT_EQ(StoreStock(head, 3), "I40|0|0|10|" + std::to_string(out3I40) + "|0\nI41|0|0|20|7|0\n");
  EXPECT_EQ(StoreStock(head, 4), "I40|0|0|50|7|0\nI41|0|0|60|3|0\n");
  for (auto& [store, at] : position) {
    int none = at;
    EXPECT_EQ(exp.Item_Stock_Log_Changes_Export(shop.ado(), static_cast<short>(store), none), "") << "store " << store;
  }
  // Every package taken again changes nothing.
  for (const std::string& p : packages) ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), p)) << imp.ErrorMsg;
  check(0);
  struct Batch {
    int store;
    const char* item;
    int in, out;
  };
  const Batch batches[] = {{3, "I40", 10, out3I40}, {3, "I41", 20, 7}, {4, "I40", 50, 7}, {4, "I41", 60, 3}};
  for (auto [side, baseline] : {std::pair<Side*, books::Baseline>{&shop, shopBooks}, {&head, headBooks}}) {
    for (const Batch& b : batches) {
      const std::string at = "store " + std::to_string(b.store) + " item " + b.item;
      const auto money = [](int n) { return C(std::to_string(n).c_str()); };
      baseline.offsets["batch " + at + " batch 0 expiry 0: Qty_in"] = money(b.in);
      baseline.offsets["batch " + at + " batch 0 expiry 0: Qty_out"] = money(b.out);
      baseline.offsets["item ledger " + at + ": last month's end (against its stock)"] = money(b.out - b.in);
    }
    ExpectBooksBalance(side->conn(), &baseline);
  }
}

EXCHANGE_DIRECTIONS(SaveOrder);

}  // namespace
}  // namespace exchangetest
