// Every read that grows with the database holds no write lock: while one session is held
// in the middle of a report's run, a print, a monthly ledger of customers or vendors, or a
// list of unpaid invoices, a clerk's sale in another session saves and is answered within
// its event's limit, and what the read shows is the state it began with (a statement run
// after the sale still reads it). On both engines, the books balanced at the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "DocumentSession.h"
#include "platform/db/Dataset.h"
#include "platform/db/LongTask.h"
#include "purchasing/PurchaseDueLists.h"
#include "reports/frame/ReportScreen.h"
#include "reports/prints/PrintRun.h"
#include "reports/purchases/Rep424.h"
#include "reports/sales/Rep431.h"
#include "sales/SalesDueLists.h"

namespace {

using docstest::C;

int registerOnce = (RegisterTestDocument(), 0);

// A report over the stock of Aspirin whose run, between its two statements, lets the test
// act (the clerk's sale); its second statement counts the sales lines.
class TStockBesideSales : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Stock_Beside_Sales_Test";
  TStockBesideSales()
      : TReportScreen({.FormName = "StockBesideSales",
                       .ScreenKey = kScreenKey,
                       .Title = {"المخزون", "Stock"},
                       .Template = "StockBesideSales",
                       .Select = "Select Qty_out From Items_stock Where Store_id = 1 And Item_id = 'A'",
                       .OrderBy = ""}) {}
  std::function<void()> midway;

 protected:
  void OpenData(const BoundCriteria& where) override {
    TReportScreen::OpenData(where);
    if (midway) midway();
    OpenQuery("lines", "Select Count(*) As N From Trans_b", {});
  }
};

// A monthly ledger whose run, once its month is read, lets the test act, then counts the
// sales lines in the same run.
template <class Ledger>
class TLedgerBesideSales : public Ledger {
 public:
  std::function<void()> midway;

 protected:
  void OpenData(const BoundCriteria& where) override {
    Ledger::OpenData(where);
    if (midway) midway();
    this->OpenQuery("lines", "Select Count(*) As N From Trans_b", {});
  }
};

// What a read showed: its figure (Aspirin's stock out, an account's opening of the month,
// an invoice's due), then, where the read runs a statement after the sale, the number of
// sales lines.
struct Read {
  Currency figure;
  long long lines = -1;
};

class ReadsBesideSaves : public docstest::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Customer 1 owes 50 since January (an unpaid sale), vendor 1 is owed 80 since January
    // (an unpaid purchase); neither moves in February or March.
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Credits) "
               "VALUES (1, 'V1', 'مورد', 'Vendor', 1, 80)");
    seed->exec("UPDATE Customers SET Is_active = 1, Debits = 50 WHERE Cust_id = 1");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, "
               "Deleted, Postponed, Pay_Method_no) VALUES (1, 7, 9001, 20240110, 1, 1, 50, 0, 0, 0, 0)");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Amount, "
               "Deleted, Postponed, Pay_Method_no) VALUES (1, 5, 9002, 20240115, 1, 1, 80, 0, 0, 0, 0)");
    seed->exec("INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
               "Trans_credits, End_debits, End_credits) VALUES (1, 2024, 1, 0, 0, 50, 0, 50, 0)");
    seed->exec("INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
               "Trans_credits, End_debits, End_credits) VALUES (1, 2024, 1, 0, 0, 0, 80, 0, 80)");
    clerk = std::make_unique<docstest::DocSession>(*database);
    sale = clerk->open();
    ASSERT_NE(sale, nullptr);
  }
  void TearDown() override {
    db::SetLongReadHook({});
    clerk.reset();
    DocumentTest::TearDown();
  }

  // The clerk sells 2 of Aspirin at 3 on a thread of its own, while the reading session
  // waits for it midway through its run: a run that held the write lock would keep it
  // until the clerk's event gave up at its answer limit.
  bool clerkSells() {
    bool saved = false;
    std::thread t([&] { saved = clerk->addLine(*sale, "A", "2", "3"); });
    t.join();
    return saved;
  }

  Read report(const std::function<void()>& midway) {
    Read read;
    auto& screen = one->t->open<TStockBesideSales>();
    screen.midway = midway;
    EXPECT_TRUE(one->event([&] { screen.RunReport(); })) << one->lastMessage();
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    if (db::Dataset* stock = screen.Data("dbx"); stock && !stock->IsEmpty())
      read.figure = stock->FieldByName("Qty_out").AsCurrency();
    if (db::Dataset* lines = screen.Data("lines"); lines && !lines->IsEmpty())
      read.lines = lines->FieldByName("N").AsInteger();
    one->t->run([&] { screen.Close(); });
    return read;
  }

  Read print(const std::function<void()>& midway) {
    Read read;
    EXPECT_TRUE(one->event([&] {
      TPrintRun p;
      db::Dataset& stock = p.Open("db1", "Select Qty_out From Items_stock Where Store_id = 1 And Item_id = 'A'", {});
      db::Dataset& lines = p.Open("db2", "Select Count(*) As N From Trans_b", {}, [&](db::Dataset&) { midway(); });
      read.figure = stock.FieldByName("Qty_out").AsCurrency();
      read.lines = lines.FieldByName("N").AsInteger();
    })) << one->lastMessage();
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    return read;
  }

  // March 2024 of a monthly ledger: the listed account's opening `field`, carried from
  // January by the run itself.
  template <class Ledger>
  Read ledger(const std::function<void()>& midway, const char* field) {
    Read read;
    auto& screen = one->t->open<TLedgerBesideSales<Ledger>>();
    screen.midway = midway;
    EXPECT_TRUE(one->t->setText(screen, "Year_id", "2024").ok());
    EXPECT_TRUE(one->t->change(screen, "Month_id", "2").ok());
    EXPECT_TRUE(one->event([&] { screen.RunReport(); })) << one->lastMessage();
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    if (db::Dataset* month = screen.Data("dbx"); month && month->RecordCount() == 1)
      read.figure = month->FieldByName(field).AsCurrency();
    if (db::Dataset* lines = screen.Data("lines"); lines && !lines->IsEmpty())
      read.lines = lines->FieldByName("N").AsInteger();
    one->t->run([&] { screen.Close(); });
    return read;
  }

  // A list of unpaid invoices opened by its menu entry in an event that wrote before it (its
  // writing unit open), held once its rows are read: the due of invoice `id` as listed.
  template <class List>
  Read dueList(void (*opener)(), const std::function<void()>& midway, int id) {
    Read read;
    db::SetLongReadHook(midway);
    EXPECT_TRUE(one->event([&] {
      ASSERT_TRUE(one->s.conn().exec("UPDATE Stores SET Store_name = Store_name WHERE Store_id = 2").ok);
      opener();
    })) << one->lastMessage();
    db::SetLongReadHook({});
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    for (ui::Form* f : one->t->session().forms()) {
      auto* list = dynamic_cast<List*>(f);
      if (!list || list->closed() || !list->Rows()) continue;
      db::Dataset& d = *list->Rows();
      for (d.First(); !d.Eof(); d.Next())
        if (d.FieldByName("Trans_id").AsInteger() == id) read.figure = d.FieldByName("Due").AsCurrency();
      one->t->run([&] { list->Close(); });
    }
    return read;
  }

  std::unique_ptr<docstest::DocSession> clerk;
  TTestDocument* sale = nullptr;
};

TEST_P(ReadsBesideSaves, AClerksSaleIsAnsweredWhileALongReadIsHeldAndTheReadKeepsItsState) {
  struct Reader {
    const char* what;
    std::function<Read(const std::function<void()>&)> read;
    // The figure worked out by hand, given the sales saved before this round's.
    std::function<Currency(int soldBefore)> figure;
    bool readsAfterTheSale;  // runs a statement after the sale, in the same state
  };
  const auto out = [](int before) { return C(std::to_string(2 * before).c_str()); };
  const auto fixed = [](const char* v) { return [v](int) { return C(v); }; };
  const Reader readers[] = {
      {"a report's run", [this](const auto& m) { return report(m); }, out, true},
      {"a print", [this](const auto& m) { return print(m); }, out, true},
      {"the customers' monthly ledger", [this](const auto& m) { return ledger<TRep431>(m, "Start_debits"); },
       fixed("50"), true},
      {"the vendors' monthly ledger", [this](const auto& m) { return ledger<TRep424>(m, "Start_credits"); },
       fixed("80"), true},
      {"the unpaid sales invoices",
       [this](const auto& m) { return dueList<TNotPaiedSalesForm>(&OpenNotPaidSalesList, m, 9001); }, fixed("50"),
       false},
      {"the unpaid purchase invoices",
       [this](const auto& m) { return dueList<TNotPaiedPurchaseForm>(&ShowNotPaiedPurchaseForm, m, 9002); },
       fixed("80"), false},
  };
  int sold = 0;
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    bool held = false, saved = false;
    const Read read = r.read([&] {
      held = true;
      saved = clerkSells();
    });
    ASSERT_TRUE(held) << "the read was never held midway";
    ASSERT_TRUE(saved) << clerk->lastMessage();
    ++sold;
    EXPECT_EQ(read.figure, r.figure(sold - 1));
    // One line of 2 per earlier sale: the statement after the sale read the state before it.
    if (r.readsAfterTheSale) {
      EXPECT_EQ(read.lines, sold - 1) << "the statement after the sale read another state";
    }
    EXPECT_EQ(seed->row(1, "A")->out, C(std::to_string(2 * sold).c_str()));
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b").AsInteger(), sold);
  }
  // The ledgers' runs wrote no month: each account still has its January row alone.
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Cust_ledger").AsInteger(), 1);
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Vendors_ledger").AsInteger(), 1);
  // The sale's document: a line of 2 at 3 per round.
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID <> 9001").AsCurrency(),
            C(std::to_string(6 * sold).c_str()));
}

DOCUMENT_ENGINES(ReadsBesideSaves);

}  // namespace
