// A report's run and a print read one state of the database and hold no write lock: while
// one session's run is reading, a clerk's sale in another session saves and is answered
// within its event's limit, and what the run reads after the sale is still the state it
// began with. On both engines, the books balanced at the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "DocumentSession.h"
#include "platform/db/Dataset.h"
#include "reports/frame/ReportScreen.h"
#include "reports/prints/PrintRun.h"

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

// What a run read: Aspirin's stock out, then the number of sales lines.
struct Read {
  Currency out;
  long long lines = -1;
};

class ReadsBesideSaves : public docstest::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clerk = std::make_unique<docstest::DocSession>(*database);
    sale = clerk->open();
    ASSERT_NE(sale, nullptr);
  }
  void TearDown() override {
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
      read.out = stock->FieldByName("Qty_out").AsCurrency();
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
      read.out = stock.FieldByName("Qty_out").AsCurrency();
      read.lines = lines.FieldByName("N").AsInteger();
    })) << one->lastMessage();
    EXPECT_FALSE(one->s.conn().inUnitOfWork());
    return read;
  }

  std::unique_ptr<docstest::DocSession> clerk;
  TTestDocument* sale = nullptr;
};

TEST_P(ReadsBesideSaves, AClerksSaleIsAnsweredWhileAReportOrAPrintReadsAndTheReadKeepsItsState) {
  struct Reader {
    const char* what;
    std::function<Read(const std::function<void()>&)> read;
  };
  const Reader readers[] = {{"a report's run", [this](const auto& midway) { return report(midway); }},
                            {"a print", [this](const auto& midway) { return print(midway); }}};
  int sold = 0;
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    bool saved = false;
    const Read read = r.read([&] { saved = clerkSells(); });
    ASSERT_TRUE(saved) << clerk->lastMessage();
    ++sold;
    // Before this round's sale: 2 of Aspirin out per earlier sale, one line each.
    EXPECT_EQ(read.out, C(std::to_string(2 * (sold - 1)).c_str()));
    EXPECT_EQ(read.lines, sold - 1) << "the statement after the sale read another state than the first";
    EXPECT_EQ(seed->row(1, "A")->out, C(std::to_string(2 * sold).c_str()));
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b").AsInteger(), sold);
  }
  // The sale's document: two lines of 2 at 3.
  EXPECT_EQ(one->scalar("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7").AsCurrency(), C("12"));
}

DOCUMENT_ENGINES(ReadsBesideSaves);

}  // namespace
