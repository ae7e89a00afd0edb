#pragma once
// Headless browser sessions on one fresh database (either engine) with the test document
// screen: each session has its own connection, stock and ledger engines, settings record,
// logged-in user with rights on the screen key, and current store; its events run in one
// unit of work on its connection, as the program runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "TestDocument.h"
#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockFixture.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/ui/testing/TestSession.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {

using stocktest::C;

class DocSession {
 public:
  explicit DocSession(const stocktest::TestDatabase& database, int store = 1) : s(database) {
    settings = std::make_shared<TAppSetupDataRec>();
    s.stock->UseExpireDate = [this] { return settings->UseExpireDate; };
    t = std::make_unique<ui::testing::TestSession>([this, store](ui::Session& session) {
      auto m = std::make_shared<TUniMainModule>(&session);
      // The module shares, never owns, what the fixture made.
      m->Conn = std::shared_ptr<Tx11AdoConnection>(&s.ado, [](Tx11AdoConnection*) {});
      m->StockAdm = std::shared_ptr<TTStock>(s.stock.get(), [](TTStock*) {});
      m->CashAdm = std::shared_ptr<TCashLedger>(s.stock->CashAdm.get(), [](TCashLedger*) {});
      m->SetupData = settings;
      m->UserInfo = std::make_shared<TzSecUserInfo>();
      m->UserInfo->User_ID = 7;
      m->UserInfo->User_name = "Clerk";
      m->CurStore_id = store;
      module = m;
      return std::shared_ptr<void>(m);
    });
    db::Connection* c = &s.conn();
    t->session().setUnitOfWork({{}, [c](ui::Session&) {
                                  if (c->inUnitOfWork() && !c->commit()) throw std::runtime_error(c->lastError());
                                },
                                [c](ui::Session&) {
                                  if (c->inUnitOfWork()) c->rollback();
                                },
                                {},
                                [c](ui::Session&) { return c->takeSilence(); }});
  }

  // The user's rights on the test screen (a key without rights allows everything).
  void rights(bool open, bool add, bool edit, bool del, const std::string& screenKey = "TestDocument") {
    TzSecUsersFormPreviliges r;
    r.ScreenKey = screenKey;
    r.CanOperate = open;
    r.CanAdd = add;
    r.CanEdit = edit;
    r.CanDel = del;
    module->UserInfo->UserRights = {r};
  }

  // Opens the screen through its opener; null when it did not open.
  template <class F = TTestDocument>
  F* open(bool newDocument = true) {
    F* f = nullptr;
    t->run([&] { f = ShowDocumentScreen<F>(newDocument); });
    return f;
  }

  // Runs fn as one event; true when it ran to its end (not refused or aborted).
  bool event(const std::function<void()>& fn) {
    bool finished = false;
    t->run([&] {
      fn();
      finished = true;
    });
    return finished;
  }

  // Adds one line through the grid as a user does: a new row, the cells typed, the row
  // left. Answers whether the line was saved (no refusal).
  template <class F>
  bool addLine(F& f, const std::string& item, const char* qty, const char* price, int batch = 0,
               int exp = 0) {
    const std::size_t shown = t->messages().size();
    if (!t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    const int row = f.Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      return t->event(f, "G", "gridedit",
                      "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}")
          .ok();
    };
    if (!f.Lines().IsEditing()) return false;
    // In the order of the grid's columns, as a person types them.
    edit("Item_id", item);
    if (batch) edit("Batch_id", std::to_string(batch));
    if (exp) edit("Exp_date", std::to_string(exp));
    edit("Qty", qty);
    edit("Price", price);
    t->event(f, "G", "gridpost");
    return t->messages().size() == shown && !f.Lines().IsEditing();
  }

  // One value of the database, read on this session's connection.
  db::Value scalar(const std::string& sql, const db::Params& p = {}) {
    const auto r = s.conn().query(sql, p);
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    return r.scalar();
  }

  std::string lastMessage() {
    const auto m = t->messages();
    return m.empty() ? std::string() : m.back();
  }

  stocktest::StockSession s;
  std::shared_ptr<TAppSetupDataRec> settings;
  std::unique_ptr<ui::testing::TestSession> t;
  std::shared_ptr<TUniMainModule> module;
};

// One test per engine on a fresh database with two items in stock, two customers, two
// stores and one session in store 1.
class DocumentTest : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
               "(1, 'C100', 'عميل أول', 'First customer'), (2, 'C_2%', 'عميل ثان', 'Second customer')");
    seed->item("A", "Aspirin");
    seed->item("B", "Bandage");
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("B", 1, "1", "4", "5");
    seed->stockRow(1, "A", 0, 0, "100", "0");
    seed->stockRow(1, "B", 0, 0, "100", "0");
    TTestDocument::Refusal() = TTestDocument::TRefusal::None;
    TTestDocument::Prints().clear();
    one = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    TTestDocument::Refusal() = TTestDocument::TRefusal::None;
    one.reset();
    seed.reset();
    database.reset();
  }

  // The customer's balance (debits less credits) by its latest ledger month.
  Currency custBalance(int cust) {
    const auto r = seed->conn().query(
        "SELECT End_debits - End_credits FROM Cust_ledger WHERE Cust_id = ? ORDER BY Year_id DESC, Month_id DESC",
        {cust});
    EXPECT_TRUE(r.ok) << r.error;
    return r.rows.empty() ? Currency{} : r.rows[0][0].AsCurrency();
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  // Held to the seeding above; a fixture that seeds more takes it again at its end.
  BooksKept booksCheck;
};

// Three VAT items whose VAT rounds apart line by line at 5 %, in stock in store 1: S, strips
// at 2.4875 (5,000), B at 832.50 and L at 71.10 (10 each).
inline void SeedVatItems(stocktest::StockSession& seed) {
  seed.item("S", "Strips");
  seed.unit("S", 1, "1", "2", "2.4875");
  seed.stockRow(1, "S", 0, 0, "5000", "0");
  seed.item("B", "Big");
  seed.unit("B", 1, "1", "800", "832.5");
  seed.stockRow(1, "B", 0, 0, "10", "0");
  seed.item("L", "Little");
  seed.unit("L", 1, "1", "70", "71.1");
  seed.stockRow(1, "L", 0, 0, "10", "0");
  seed.exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id IN ('S', 'B', 'L')");
}

// The open picker of that kind in a session, or null.
template <class Picker>
Picker* OpenPicker(DocSession& s) {
  for (ui::Form* x : s.t->session().forms())
    if (auto* p = dynamic_cast<Picker*>(x); p && !p->closed()) return p;
  return nullptr;
}

// The picker of a return screen (the sold or bought line to return) answered with the row
// of that Row_id; false without an open picker or such a row.
template <class Picker>
bool PickRow(DocSession& s, int row) {
  Picker* p = OpenPicker<Picker>(s);
  if (!p || !p->Rows()) return false;
  int at = 0;
  for (p->Rows()->First(); !p->Rows()->Eof(); p->Rows()->Next(), ++at)
    if (p->Rows()->FieldByName("Row_id").AsInteger() == row) break;
  if (p->Rows()->Eof()) return false;
  s.t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(at) + "}");
  return s.t->click(*p, "btnOk").ok();
}

inline std::string EngineName(const testing::TestParamInfo<db::Kind>& info) {
  return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace docstest

#define DOCUMENT_ENGINES(Suite)                                                                              \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(db::Kind::Sqlite, db::Kind::Postgres), \
                           docstest::EngineName)
#define DOCUMENT_SQLITE(Suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(db::Kind::Sqlite), docstest::EngineName)
