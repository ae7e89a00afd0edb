// An item deleted on one browser while a purchase line naming it is saved on another: the
// side whose unit of work holds the item first goes through and the other is refused in
// words, on both engines. Each order is made certain by holding the first side's unit of
// work open at its commit, every lock it took still held, while the second side runs into
// it; then the first commits and the second finishes. Nothing may be left naming an item
// that no longer exists, and the books hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "DocumentSession.h"
#include "masters/ItemEdit.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseInvoice.h"
#include "support/ExpectBooksBalance.h"
#include "support/NamedRecordsScan.h"
#include "support/Patience.h"

namespace docstest {
namespace {

// Holds a session's next unit of work open at its commit until `go` is opened; `held`
// tells that it got there.
struct CommitGate {
  std::latch held{1};
  std::latch go{1};
  std::atomic<bool> armed{false};
};

void HoldAtCommit(DocSession& d, CommitGate& gate) {
  db::Connection* c = &d.s.conn();
  d.t->session().setUnitOfWork({{},
                                [c, &gate](ui::Session&) {
                                  if (c->inUnitOfWork() && gate.armed.exchange(false)) {
                                    gate.held.count_down();
                                    gate.go.wait();
                                  }
                                  if (c->inUnitOfWork() && !c->commit()) throw std::runtime_error(c->lastError());
                                },
                                [c](ui::Session&) {
                                  if (c->inUnitOfWork()) c->rollback();
                                },
                                {}, {}});
}

class MasterDeletionRace : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
    seed->exec("DELETE FROM secUsers WHERE User_id = 7");
    seed->exec("INSERT INTO secUsers (User_id, User_name) VALUES (7, 'Clerk')");
    // A new item nobody uses yet: only its own unit row.
    seed->item("N", "New item");
    seed->unit("N", 1, "1", "10", "10");
    seed->exec("UPDATE Items SET Has_VAT = 0");
    buyer = std::make_unique<DocSession>(*database);
    clerk = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    buyer.reset();
    clerk.reset();
    seed.reset();
    database.reset();
  }

  int count(const std::string& sql) { return static_cast<int>(seed->conn().query(sql).scalar().AsInteger()); }

  // A purchase invoice of vendor V100 with a line of N typed, not saved yet (the header is).
  TPurchaseInvoice* typedLine() {
    TPurchaseInvoice* f = buyer->open<TPurchaseInvoice>(false);
    if (!f) return nullptr;
    buyer->event([&] { f->AddInvoice(); });
    buyer->event([&] {
      f->VendorCodeBox().Text = "V100";
      f->ResolveVendorCode();
    });
    EXPECT_TRUE(buyer->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    for (const auto& [field, value] : {std::pair<const char*, const char*>{"Item_id", "N"}, {"Qty", "5"}, {"Price", "10"}})
      buyer->t->event(*f, "G", "gridedit",
                      "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    EXPECT_TRUE(f->Lines().IsEditing()) << buyer->lastMessage();
    return f;
  }

  // The item screen on the clerk's browser, showing N, its delete question open.
  TItemEdit* askToDeleteN() {
    TItemEdit* f = nullptr;
    clerk->t->run([&] {
      f = &ui::FormInstance<TItemEdit>();
      f->Show();
    });
    clerk->event([&] { f->GotoItem("N"); });
    if (f->Data().IsEditing()) clerk->t->click(*f, "btnCancel");
    clerk->t->click(*f, "btnDel");
    EXPECT_EQ(clerk->t->lastDialog().kind, "confirm") << clerk->lastMessage();
    EXPECT_EQ(clerk->t->lastDialog().text, "Attempt to delete item number (N): New item");
    return f;
  }

  // Waits until another connection waits for a row lock (PostgreSQL), or a moment
  // (SQLite, whose busy wait cannot be seen from outside); false when `done` came first.
  bool secondWaits(const std::atomic<bool>& done) {
    if (GetParam() == db::Kind::Sqlite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return !done.load();
    }
    bool seen = false;
    testlimits::WaitUntil([&] {
      if (done.load()) return true;
      const auto r = seed->conn().query(
          "SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()");
      EXPECT_TRUE(r.ok) << r.error;
      seen = r.scalar().AsInteger() > 0;
      return seen;
    });
    return seen;
  }

  // The clerk's messages after the delete question.
  std::vector<std::string> clerkTold() {
    std::vector<std::string> all = clerk->t->messages();
    const auto question = std::find(all.begin(), all.end(), "Attempt to delete item number (N): New item");
    return question == all.end() ? all : std::vector<std::string>(question + 1, all.end());
  }

  void expectNothingNamesAMissingRecord() {
    EXPECT_EQ(books::RowsNamingMissingRecords(seed->conn()), std::vector<std::string>{});
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> buyer, clerk;
  BooksKept booksCheck;
};

TEST_P(MasterDeletionRace, TheLineSavedFirstKeepsTheItemAndTheDeletionIsRefused) {
  TPurchaseInvoice* invoice = typedLine();
  ASSERT_NE(invoice, nullptr);
  TItemEdit* items = askToDeleteN();
  ASSERT_NE(items, nullptr);

  // The line is written and its unit held open, the item held with it.
  CommitGate gate;
  HoldAtCommit(*buyer, gate);
  gate.armed = true;
  std::thread saving([&] { buyer->t->event(*invoice, "G", "gridpost"); });
  gate.held.wait();

  // The deletion runs into it and waits; it goes on once the line is committed.
  std::atomic<bool> deleted{false};
  std::thread deleting([&] {
    clerk->t->answerLast(ui::mrYes);
    deleted = true;
  });
  const bool waited = secondWaits(deleted);
  gate.go.count_down();
  saving.join();
  deleting.join();
  EXPECT_TRUE(waited) << "the deletion went through without waiting for the line's unit";

  EXPECT_EQ(buyer->t->messages(), std::vector<std::string>{});
  EXPECT_EQ(clerkTold(),
            std::vector<std::string>{"Can't delete this record because it is already deployed. It is used by the stock."});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items WHERE Item_id = 'N'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_units WHERE Item_id = 'N'"), 1) << "its own rows stay with it";
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'N' AND Qty = 5"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_stock WHERE Item_id = 'N' AND Qty_in = 5"), 1);
  expectNothingNamesAMissingRecord();
}

TEST_P(MasterDeletionRace, TheDeletionFirstGoesThroughAndTheLineIsRefusedInWords) {
  TPurchaseInvoice* invoice = typedLine();
  ASSERT_NE(invoice, nullptr);
  TItemEdit* items = askToDeleteN();
  ASSERT_NE(items, nullptr);
  const int documents = count("SELECT COUNT(*) FROM Trans_a");

  // The item is deleted and the deletion's unit held open, its row locked.
  CommitGate gate;
  HoldAtCommit(*clerk, gate);
  gate.armed = true;
  std::thread deleting([&] { clerk->t->answerLast(ui::mrYes); });
  gate.held.wait();

  // The line's save runs into it and waits; it goes on once the deletion is committed.
  std::atomic<bool> saved{false};
  std::thread saving([&] {
    buyer->t->event(*invoice, "G", "gridpost");
    saved = true;
  });
  const bool waited = secondWaits(saved);
  gate.go.count_down();
  deleting.join();
  saving.join();
  EXPECT_TRUE(waited) << "the line was saved without waiting for the deletion's unit";

  EXPECT_EQ(clerkTold(), std::vector<std::string>{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items WHERE Item_id = 'N'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_units WHERE Item_id = 'N'"), 0);
  // PostgreSQL: the line's checks passed while the deletion was not committed; its hold of
  // the item waited, and its first row naming the item (the stock's) met the database's
  // note of the deletion. SQLite: the line's unit began after the deletion's commit, and its
  // own check of the item refused it.
  EXPECT_EQ(buyer->t->messages(),
            std::vector<std::string>{GetParam() == db::Kind::Postgres
                                         ? "The item named here no longer exists: another user has deleted it. "
                                           "Nothing was saved."
                                         : "Incorrect item number."});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'N'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_stock WHERE Item_id = 'N'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_ledger WHERE Item_id = 'N'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), documents) << "the header saved before stays as it was";
  expectNothingNamesAMissingRecord();
}

INSTANTIATE_TEST_SUITE_P(Engines, MasterDeletionRace, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         EngineName);

}  // namespace
}  // namespace docstest
