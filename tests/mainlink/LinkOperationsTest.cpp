// The link operations between a running main stock and a branch, each with its own
// database (the main stock on SQLite and on PostgreSQL): every download and upload brings
// its rows across and records its Operation_Log rows; refusals, refused packages and a
// stopped main stock change nothing and are recorded as failed; a resend after a lost reply
// applies once; package files go to the browser and come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "LinkFixture.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/OpenFileDialog.h"
#include "frame/security/SecuritySession.h"
#include "mainlink/LinkError.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/LinkTransferBox.h"
#include "mainlink/ServedCall.h"
#include "mainlink/MainStockService.h"
#include "platform/ui/controls/Label.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "support/ExpectBooksBalance.h"
#include "support/Patience.h"

namespace {

namespace fs = std::filesystem;
using linktest::Branch;
using linktest::MainStock;
using linktest::RowsText;

constexpr const char* kLogRows =
    "Select Store_Id, User_Name, Operation_Id, Operation_Status, Operation_date From Operation_Log Order By P_Id";
constexpr const char* kStores =
    "Select Store_id, Store_name, Store_nameE, Case When Is_Main_store <> 0 Then 1 Else 0 End From Stores Order By Store_id";
constexpr const char* kItems =
    "Select Item_id, Name_a, Name_e, Unit_id From Items Order By Item_id";
constexpr const char* kStock =
    "Select Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out From Items_stock Where Store_id = 5 "
    "Order By Item_id, Batch_id";

// "store|user|operation|status|today" lines.
std::string LogLines(std::initializer_list<std::pair<int, int>> rows, int store = linktest::kBranchStore) {
  std::string out;
  for (auto [op, status] : rows)
    out += std::to_string(store) + "|North|" + std::to_string(op) + "|" + std::to_string(status) + "|" +
           std::to_string(TodayIntDate()) + "\n";
  return out;
}

// A branch linked to its main stock as store 5, logged in and connected.
struct Linked {
  // own: the branch's own database's engine.
  explicit Linked(sectest::Engine e, sectest::Engine own = sectest::Engine::Sqlite) : main(e), b(e, false, own) {
    linktest::LinkTo(b, main);
  }
  TAppSetupDataRec& setup() { return *b.module().SetupData; }
  TUniMainModule& m() { return b.module(); }

  // A command as the menu runs it with the main stock: Done's result, false when Done never
  // ran.
  bool command(void (*cmd)(bool, TLinkDone)) {
    return withDone([cmd](TLinkDone done) { cmd(false, std::move(done)); });
  }
  bool withDone(const std::function<void(TLinkDone)>& cmd) {
    bool done = false;
    b.t().run([&] { cmd([&](bool ok) { done = ok; }); });
    shown = b.a.takeMessages();
    return done;
  }
  bool run(const std::function<bool()>& cmd) {
    bool done = false;
    b.t().run([&] { done = cmd(); });
    shown = b.a.takeMessages();
    return done;
  }
  std::string rows(const std::string& sql) { return RowsText(b.a.s.db.conn(), sql); }
  std::string itemsLogPosition() {
    return rows("Select Option_data From Options Where Option_name = 'Items_Log_P_ID' And User_id = -1");
  }
  bool serverErrorShown() const {
    for (const auto& s : shown)
      if (s.rfind("The operation with the main stock failed. ", 0) == 0) return true;
    return false;
  }

  MainStock main;
  Branch b;
  std::vector<std::string> shown;
};

void SeedItems(MainStock& main) {
  main.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
  main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P1', 'بانادول', 'Panadol', 1), "
            "('P2', 'شراب', 'Syrup', 1)");
}

class LinkOperations : public sectest::BothEngines {};

TEST_P(LinkOperations, DownloadsBringTheMainStocksDataAndMoveTheItemPosition) {
  Linked l(GetParam());
  SeedItems(l.main);

  ASSERT_TRUE(l.command(DownloadStoresDataCmd)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(kStores), l.main.rows(kStores));

  ASSERT_TRUE(l.command(DownloadAllItemsData)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(kItems), l.main.rows(kItems));
  const std::string lastChange = l.main.rows("Select Max(Seq_Id) From Items_Log");
  ASSERT_NE(lastChange, "NULL\n") << "the main stock logs its item changes";
  EXPECT_EQ(l.itemsLogPosition(), lastChange);

  // Changes made after the full download arrive with the next update, and only they: the
  // earlier inserts would be refused as duplicates if they came again.
  l.main.exec("Update Items Set Name_e = 'Panadol Extra' Where Item_id = 'P1'");
  l.main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P3', 'مرهم', 'Cream', 1)");
  l.setup().Items_Log_Stock_Time = 0;
  ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(kItems), l.main.rows(kItems));
  EXPECT_NE(l.rows(kItems).find("Panadol Extra"), std::string::npos);
  EXPECT_EQ(l.itemsLogPosition(), l.main.rows("Select Max(Seq_Id) From Items_Log"));
  EXPECT_EQ(l.setup().Items_Log_Stock_Time, TodayIntDate());

  // Nothing new: done, the position stays.
  const std::string position = l.itemsLogPosition();
  ASSERT_TRUE(l.command(DownloadItemsDataChanges));
  EXPECT_EQ(l.itemsLogPosition(), position);

  EXPECT_EQ(l.rows(kLogRows), LogLines({{6, -1}, {4, -1}, {5, -1}, {5, -1}}));
  // The main stock records what the branch cannot see: the empty change package.
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{5, -1}}));
  std::ifstream branchLog(OperationLogFile(l.b.dir())), mainLog(OperationLogFile(l.main.dir()));
  const std::string branchText((std::istreambuf_iterator<char>(branchLog)), {});
  const std::string mainText((std::istreambuf_iterator<char>(mainLog)), {});
  for (const char* line : {"Download_Stores_data  \n", "DownloadAllItemsData\n", "DownloadAllItemsData  \n",
                           "DownlaodItemsDataChange  \n"})
    EXPECT_NE(branchText.find(line), std::string::npos) << line;
  for (const char* line : {"DownloadStoresData Start \n", "DownloadStoresData End\n", "Download_Items_Data Start \n",
                           "Download_Items_data_Update Start \n"})
    EXPECT_NE(mainText.find(line), std::string::npos) << line;
}

TEST_P(LinkOperations, UploadsApplyOnceAndMoveThePositionOnlyWhenTheMainStockCommitted) {
  Linked l(GetParam());
  l.main.holds({"P1", "P2", "P3"});
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
             "(5, 'P1', 0, 0, 10, 0), (5, 'P2', 3, 20271231, 4, 1)");
  l.main.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'OLD', 0, 0, 7)");

  ASSERT_TRUE(l.command(UploadAllItemsStockData)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  const int afterAll = l.setup().Items_Stock_Log_P_ID;
  EXPECT_EQ(std::to_string(afterAll) + "\n", l.rows("Select Max(Seq_Id) From Items_Stock_Log"));
  EXPECT_EQ(l.setup().Items_Log_Stock_Time, TodayIntDate());

  l.b.a.exec("Update Items_stock Set Qty_out = 3 Where Item_id = 'P1'");
  ASSERT_TRUE(l.command(UploadItemsStockChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  const int afterChanges = l.setup().Items_Stock_Log_P_ID;
  EXPECT_GT(afterChanges, afterAll);

  // The reply is lost after the main stock applied a new batch: the position stays, and the
  // resend is applied once (a second insert of the batch would be refused).
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'P3', 1, 20280101, 6)");
  l.main.dropNextReply();
  EXPECT_FALSE(l.command(UploadItemsStockChanges));
  EXPECT_TRUE(l.serverErrorShown()) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.setup().Items_Stock_Log_P_ID, afterChanges);
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  ASSERT_TRUE(l.command(UploadItemsStockChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  EXPECT_GT(l.setup().Items_Stock_Log_P_ID, afterChanges);

  // Nothing new: done, nothing sent, the position stays.
  const int last = l.setup().Items_Stock_Log_P_ID;
  ASSERT_TRUE(l.command(UploadItemsStockChanges));
  EXPECT_EQ(l.setup().Items_Stock_Log_P_ID, last);

  EXPECT_EQ(l.rows(kLogRows), LogLines({{7, -1}, {8, -1}, {8, 0}, {8, -1}, {8, -1}}));
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{7, -1}, {8, -1}, {8, -1}, {8, -1}}));
}

// A branch that sends the stock of two of its stores in turn (its settings naming one, then
// the other): each store's changes reach the main stock once, whatever order the two stores'
// changes were saved in and whichever store sent last.
TEST_P(LinkOperations, EachStoreOfTheBranchSendsItsStockChangesFromWhereItsOwnStood) {
  Linked l(GetParam());
  l.main.holds({"P1", "P2"});
  l.main.exec("Insert Into Stores_user (Store_id, User_id) Values (6, 3)");
  // The stock moves here by hand and there by the link, with no document behind it: both
  // sides' books move by what those writes moved and nothing else.
  BooksKept branchBooks, mainBooks;
  branchBooks.Start(l.b.a.s.db.conn());
  mainBooks.Start(l.main.conn());
  const auto sell = [&](const std::string& sql) { branchBooks.ByHand([&] { l.b.a.exec(sql); }); };
  const auto send = [&](int store, void (*cmd)(bool, TLinkDone)) {
    l.setup().ClientStock_ID = store;
    bool done = false;
    mainBooks.ByHand([&] { done = l.command(cmd); });
    return done;
  };
  const std::string both =
      "Select Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out From Items_stock Where Store_id In (5, 6) "
      "Order By Store_id, Item_id, Batch_id";
  sell("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
       "(5, 'P1', 0, 0, 10, 0), (6, 'P2', 0, 0, 20, 0)");
  for (int store : {5, 6}) ASSERT_TRUE(send(store, UploadAllItemsStockData)) << store << testing::PrintToString(l.shown);
  ASSERT_EQ(l.main.rows(both), l.rows(both));

  struct Step {
    const char* sql;  // a sale at the branch, or nothing
    int sends;        // the store whose changes are sent then, or 0
    const char* mainHolds;
  } steps[] = {
      // Store 6 sells before store 5; store 5 sends first, then store 6.
      {"Update Items_stock Set Qty_out = 1 Where Store_id = 6", 0, nullptr},
      {"Update Items_stock Set Qty_out = 2 Where Store_id = 5", 5, "5|P1|0|0|10|2\n6|P2|0|0|20|0\n"},
      {nullptr, 6, "5|P1|0|0|10|2\n6|P2|0|0|20|1\n"},
      // And the other way round, store 6 sending twice.
      {"Update Items_stock Set Qty_out = 4 Where Store_id = 5", 0, nullptr},
      {"Update Items_stock Set Qty_out = 5 Where Store_id = 6", 6, "5|P1|0|0|10|2\n6|P2|0|0|20|5\n"},
      {nullptr, 6, "5|P1|0|0|10|2\n6|P2|0|0|20|5\n"},
      {nullptr, 5, "5|P1|0|0|10|4\n6|P2|0|0|20|5\n"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.sql ? s.sql : "send");
    if (s.sql) sell(s.sql);
    if (!s.sends) continue;
    ASSERT_TRUE(send(s.sends, UploadItemsStockChanges)) << testing::PrintToString(l.shown);
    EXPECT_EQ(l.main.rows(both), s.mainHolds);
  }
  EXPECT_EQ(l.main.rows(both), l.rows(both));
  branchBooks.Check();
  mainBooks.Check();
}

// A branch of an older version kept one position for the store its settings named, the main
// stock holding what it covered. Each store then sends only the changes after it: the first
// store sent keeps it as where the others start (a store sending its log from the first change
// would make again at the main stock the rows it holds, and be refused).
TEST_P(LinkOperations, AStoreFirstSentAfterAnUpgradeStartsWhereTheBranchsOnePositionStood) {
  Linked l(GetParam());
  l.main.holds({"P1", "P2"});
  l.main.exec("Insert Into Stores_user (Store_id, User_id) Values (6, 3)");
  const std::string both =
      "Select Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out From Items_stock Where Store_id In (5, 6) "
      "Order By Store_id, Item_id, Batch_id";
  BooksKept branchBooks, mainBooks;
  branchBooks.Start(l.b.a.s.db.conn());
  mainBooks.Start(l.main.conn());
  const std::string rows = "(5, 'P1', 0, 0, 10, 0), (6, 'P2', 0, 0, 20, 0)";
  branchBooks.ByHand([&] {
    l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values " + rows);
  });
  mainBooks.ByHand([&] {
    l.main.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values " + rows);
  });
  // The upgrade numbers the changes logged before it by their P_Id.
  l.b.a.exec("Update Items_Stock_Log Set Seq_Id = P_Id");
  l.setup().Items_Stock_Log_P_ID = std::stoi(l.rows("Select Max(Seq_Id) From Items_Stock_Log"));
  for (int store : {5, 6}) {
    SCOPED_TRACE(store);
    branchBooks.ByHand([&] { l.b.a.exec("Update Items_stock Set Qty_out = 3 Where Store_id = ?", {store}); });
    l.setup().ClientStock_ID = store;
    bool done = false;
    mainBooks.ByHand([&] { done = l.command(UploadItemsStockChanges); });
    EXPECT_TRUE(done) << testing::PrintToString(l.shown);
  }
  EXPECT_EQ(l.main.rows(both), "5|P1|0|0|10|3\n6|P2|0|0|20|3\n");
  EXPECT_EQ(l.main.rows(both), l.rows(both));
  branchBooks.Check();
  mainBooks.Check();
}

// Two users saving at once, at the main stock and at the branch (both on the test's engine):
// the first save is still open while the second commits and the commands take the changes.
// The held save arrives with the next command, once, whichever side made it. On SQLite a save
// holds the write lock, so there the first save commits before the second begins.
TEST_P(LinkOperations, ASaveStillOpenWhileALaterOneIsTakenArrivesWithTheNextCommandOnce) {
  Linked l(GetParam(), GetParam());
  const bool pg = GetParam() == sectest::Engine::Postgres;
  const auto hold = [&](db::Connection& c, const std::string& sql) {
    ASSERT_TRUE(c.beginUnit());
    ASSERT_TRUE(c.exec(sql).ok) << c.lastError();
    if (!pg) {
      ASSERT_TRUE(c.commit()) << c.lastError();
    }
  };
  const auto commit = [&](db::Connection& c) {
    if (pg) {
      ASSERT_TRUE(c.commit()) << c.lastError();
    }
  };

  // Main stock -> branch: a price held open while a rename commits and is taken.
  SeedItems(l.main);
  l.main.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) Values ('P1', 1, 1, 3, 4.15), "
              "('P2', 1, 1, 3, 4.15)");
  ASSERT_TRUE(l.command(DownloadAllItemsData)) << testing::PrintToString(l.shown);
  const std::string prices =
      "Select i.Item_id, i.Name_e, u.Price From Items i Join Items_units u On u.Item_id = i.Item_id Order By i.Item_id";
  const std::unique_ptr<db::Connection> priceClerk = l.main.another();
  hold(*priceClerk, "Update Items_units Set Price = 42.42 Where Item_id = 'P1'");
  l.main.exec("Update Items Set Name_e = 'Syrup two' Where Item_id = 'P2'");
  ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(prices), l.main.rows(prices));
  EXPECT_EQ(l.rows(prices), pg ? "P1|Panadol|4.15\nP2|Syrup two|4.15\n" : "P1|Panadol|42.42\nP2|Syrup two|4.15\n");
  commit(*priceClerk);
  ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(prices), "P1|Panadol|42.42\nP2|Syrup two|4.15\n");
  EXPECT_EQ(l.itemsLogPosition(), l.main.rows("Select Max(Seq_Id) From Items_Log"));

  // Branch -> main stock: a sale of Q1 held open while a sale of Q2 commits and is sent. A
  // sale's change adds to what left, so one applied twice would show.
  l.main.holds({"Q1", "Q2"});
  BooksKept branchBooks, mainBooks;
  branchBooks.Start(l.b.a.s.db.conn());
  mainBooks.Start(l.main.conn());
  branchBooks.ByHand([&] {
    l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
               "(5, 'Q1', 0, 0, 10, 0), (5, 'Q2', 0, 0, 20, 0)");
  });
  const auto send = [&](void (*cmd)(bool, TLinkDone)) {
    bool done = false;
    mainBooks.ByHand([&] { done = l.command(cmd); });
    return done;
  };
  ASSERT_TRUE(send(UploadAllItemsStockData)) << testing::PrintToString(l.shown);
  const std::unique_ptr<db::Connection> cashier = l.b.a.s.db.openAnother();
  const char* sale1 = "Update Items_stock Set Qty_out = Qty_out + 1 Where Store_id = 5 And Item_id = 'Q1'";
  const char* sale2 = "Update Items_stock Set Qty_out = Qty_out + 2 Where Store_id = 5 And Item_id = 'Q2'";
  if (pg)
    hold(*cashier, sale1);
  else
    branchBooks.ByHand([&] { hold(*cashier, sale1); });
  branchBooks.ByHand([&] { l.b.a.exec(sale2); });
  ASSERT_TRUE(send(UploadItemsStockChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  EXPECT_EQ(l.main.rows(kStock), pg ? "5|Q1|0|0|10|0\n5|Q2|0|0|20|2\n" : "5|Q1|0|0|10|1\n5|Q2|0|0|20|2\n");
  if (pg) branchBooks.ByHand([&] { commit(*cashier); });
  ASSERT_TRUE(send(UploadItemsStockChanges)) << testing::PrintToString(l.shown);
  ASSERT_TRUE(send(UploadItemsStockChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.main.rows(kStock), "5|Q1|0|0|10|1\n5|Q2|0|0|20|2\n");
  EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
  branchBooks.Check();
  mainBooks.Check();
}

TEST_P(LinkOperations, APackageTheMainStockRefusesChangesNothingOnEitherSide) {
  Linked l(GetParam());
  l.main.holds({"P1"});
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'P1', 0, 0, 10)");
  ASSERT_TRUE(l.command(UploadAllItemsStockData));
  const int position = l.setup().Items_Stock_Log_P_ID;
  const std::string mainStock = l.main.rows(kStock);

  // A change the main stock will not replay: a statement on another table.
  l.b.a.exec("Update Items_stock Set Qty_in = 12 Where Item_id = 'P1'");
  l.b.a.exec("Insert Into Items_Stock_Log (Store_Id, Ch_date, Ch_Time, SQL_Batch) Values (5, 20250101, 1, "
             "'DELETE FROM Stores WHERE Store_id = 1')");
  EXPECT_FALSE(l.command(UploadItemsStockChanges));
  EXPECT_EQ(l.main.rows(kStock), mainStock);
  EXPECT_EQ(l.main.count("Select Count(*) From Stores Where Store_id = 1"), 1);
  EXPECT_EQ(l.setup().Items_Stock_Log_P_ID, position);
  EXPECT_EQ(l.rows(kLogRows), LogLines({{7, -1}, {8, 0}}));
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{7, -1}, {8, 0}}));
}

TEST_P(LinkOperations, AStoreOutsideTheUsersAllowedStoresIsRefused) {
  Linked l(GetParam());
  l.main.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (6, 'S1', 0, 0, 7)");
  const std::string store6 = "Select Item_id, Qty_in From Items_stock Where Store_id = 6";
  const std::string before = l.main.rows(store6);

  // The branch's settings name store 6, which its user at the main stock may not use.
  l.setup().ClientStock_ID = 6;
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (6, 'X', 0, 0, 1)");
  EXPECT_FALSE(l.command(DownloadStoresDataCmd));
  EXPECT_TRUE(l.serverErrorShown()) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows("Select Count(*) From Stores"), "0\n");
  EXPECT_FALSE(l.command(UploadAllItemsStockData));
  EXPECT_TRUE(l.serverErrorShown());
  EXPECT_EQ(l.main.rows(store6), before);
  EXPECT_EQ(l.rows(kLogRows), LogLines({{6, 0}, {7, 0}}, 6));
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{6, 0}, {7, 0}}, 6));

  // A package of store 6 sent as store 5's stock, and a lacking request of store 6.
  struct Case {
    const char* what;
    std::string xml;
    bool (TMethodAdminClient::*method)(const std::string&, std::int16_t, TDBXCallback*, int, const TLinkStream&);
  } cases[] = {
      {"stock", "<Items_stock Store_Id=\"6\"><R Store_Id=\"6\" I=\"S1\" B=\"0\" E=\"0\" QI=\"99\"/></Items_stock>",
       &TMethodAdminClient::UploadAllItemStock},
      {"lacking",
       "<LackingRequest><ItemLacking UserName=\"x\" StoreId=\"6\" Trans_type=\"20\" Trans_Id=\"4\" "
       "Trans_date=\"0\"/></LackingRequest>",
       &TMethodAdminClient::Upload_ItemLacking_Request},
  };
  for (const Case& c : cases) {
    const std::string zip = l.b.dir() + "package.zip";
    TExpVoucher exp;
    ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(zip, c.xml));
    std::ifstream in(zip, std::ios::binary);
    const TLinkStream package{std::string((std::istreambuf_iterator<char>(in)), {})};
    EXPECT_THROW(((*l.m().MethodAdminClient).*c.method)("North", 5, nullptr, 2, package), ELinkError) << c.what;
  }
  EXPECT_EQ(l.main.rows(store6), before);
  EXPECT_EQ(l.main.count("Select Count(*) From Rec_Lack_item_A"), 0);
}

// Where the item changes stand is read before the main stock is asked: a read the database
// refuses is said and nothing is asked, where it used to ask for every change from the first.
TEST_P(LinkOperations, AnItemPositionTheDatabaseCannotReadIsSaidAndNothingIsAsked) {
  Linked l(GetParam());
  SeedItems(l.main);
  ASSERT_TRUE(l.command(DownloadAllItemsData)) << testing::PrintToString(l.shown);
  l.main.exec("Update Items Set Name_e = 'Panadol Extra' Where Item_id = 'P1'");
  const std::string mainLog = l.main.rows(kLogRows), branchItems = l.rows(kItems);
  ASSERT_TRUE(l.m().Conn->Db()->exec("ALTER TABLE Options RENAME TO Options_away").ok && l.m().Conn->Db()->commit());
  EXPECT_FALSE(l.command(DownloadItemsDataChanges));
  EXPECT_EQ(l.m().LastLinkError,
            "The database did not answer where the item changes downloaded so far stand, so nothing was downloaded. "
            "Try again.");
  EXPECT_EQ(l.main.rows(kLogRows), mainLog) << "the main stock was not asked";
  EXPECT_EQ(l.rows(kItems), branchItems);

  ASSERT_TRUE(l.m().Conn->Db()->exec("ALTER TABLE Options_away RENAME TO Options").ok && l.m().Conn->Db()->commit());
  ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.rows(kItems), l.main.rows(kItems));
  EXPECT_EQ(l.itemsLogPosition(), l.main.rows("Select Max(Seq_Id) From Items_Log"));
}

TEST_P(LinkOperations, WithoutTheLinkOrWithTheMainStockStoppedNothingIsDone) {
  Linked l(GetParam());
  l.setup().LinktoMainStock = false;
  EXPECT_FALSE(l.command(DownloadStoresDataCmd));
  EXPECT_FALSE(l.command(UploadAllItemsStockData));
  EXPECT_EQ(l.rows(kLogRows), "");
  EXPECT_FALSE(l.m().ConMain) << "no connection is made for a link that is off";

  l.setup().LinktoMainStock = true;
  ASSERT_TRUE(l.command(DownloadStoresDataCmd));
  l.main.stop();
  EXPECT_FALSE(l.command(DownloadStoresDataCmd));
  EXPECT_TRUE(l.serverErrorShown()) << testing::PrintToString(l.shown);
  EXPECT_NE(l.m().LastLinkError, "");
  EXPECT_EQ(l.rows(kLogRows), LogLines({{6, -1}, {6, 0}}));
}

TEST_P(LinkOperations, PackageFilesGoToTheBrowserAndComeBack) {
  Linked l(GetParam());
  ASSERT_TRUE(l.withDone(DownloadStoresDataFile)) << testing::PrintToString(l.shown);
  EXPECT_EQ(l.shown, std::vector<std::string>{"Process done"});
  ASSERT_EQ(l.b.t().ops("download").size(), 1u);
  fs::path zip;
  for (const auto& e : fs::directory_iterator(l.b.t().session().filesDir()))
    if (e.path().extension() == ".Zip") zip = e.path();
  ASSERT_FALSE(zip.empty());
  EXPECT_EQ(l.rows("Select Count(*) From Stores"), "0\n");

  auto fromFile = [&](const fs::path& file) {
    std::optional<bool> done;
    l.b.t().run([&] { DownloadStoresDataCmd(true, [&](bool ok) { done = ok; }); });
    TOpenFileDialog* dialog = l.b.a.form<TOpenFileDialog>();
    EXPECT_NE(dialog, nullptr);
    if (dialog) l.b.t().upload(*dialog, "upFile", file.string(), file.filename().string());
    l.shown = l.b.a.takeMessages();
    return done;
  };
  // Without the link: the file still imports.
  l.setup().LinktoMainStock = false;
  EXPECT_EQ(fromFile(zip), std::optional<bool>(true));
  EXPECT_EQ(l.rows(kStores), l.main.rows(kStores));

  const fs::path plain = l.b.t().session().filesDir() / "plain.zip";
  std::ofstream(plain) << "<Stores/>";
  EXPECT_EQ(fromFile(plain), std::optional<bool>(false));
  EXPECT_EQ(l.rows(kLogRows), LogLines({{6, -1}, {6, 0}}));
}

TEST_P(LinkOperations, ALackingRequestIsReceivedOnce) {
  Linked l(GetParam());
  l.main.holds({"P1"});
  l.b.a.exec("Insert Into Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty) "
             "Values (5, 8, 20, 1, 'P1', 10, 1, 1)");
  auto upload = [&](bool toFile) {
    return l.withDone([toFile](TLinkDone done) { UploadItemLackingRequest(5, 20, 8, 20250301, 2, toFile, std::move(done)); });
  };
  ASSERT_TRUE(upload(false)) << testing::PrintToString(l.shown);
  EXPECT_FALSE(upload(false));
  // Recorded as taken in by the branch's user at the main stock (North, user 3 there), not
  // by the branch's own user 2 nor by the administrator.
  EXPECT_EQ(l.main.rows("Select Store_id, Trans_id, Trans_Date, User_Id From Rec_Lack_item_A"), "5|8|20250301|3\n");
  EXPECT_EQ(l.main.rows("Select Item_id, Qty From Rec_Lack_item_B"), "P1|10\n");
  ASSERT_TRUE(upload(true));
  EXPECT_EQ(l.b.t().ops("download").size(), 1u);
  EXPECT_EQ(l.rows(kLogRows), LogLines({{1, -1}, {1, 0}, {1, -1}}));
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{1, -1}, {1, 0}}));
}

TEST_P(LinkOperations, APackageFileOfAnotherKindOrABrokenOneSaysWhyAndImportsNothing) {
  Linked l(GetParam());
  const std::string stores = l.b.dir() + "stores.Zip", broken = l.b.dir() + "broken.Zip";
  TExpVoucher exp;
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(
      stores, R"(<Stores><R Store_Id="9" Store_name="Far" Store_namee="Far" Is_Main_store="0" Is_Expiry_store="0"/></Stores>)"))
      << exp.ErrorMsg;
  std::ofstream(broken) << "not a package";
  const std::string items = l.rows(kItems);
  EXPECT_FALSE(l.run([&] { return ImportDownloadFile(TLinkDownload::AllItemsData, stores); }));
  EXPECT_EQ(l.m().LastLinkError, "This file holds stores data, not all items data. Nothing was imported.");
  EXPECT_FALSE(l.run([&] { return ImportDownloadFile(TLinkDownload::StoresData, broken); }));
  EXPECT_FALSE(l.m().LastLinkError.empty()) << "a broken file says why";
  EXPECT_EQ(l.m().LastLinkError.find("holds stores"), std::string::npos) << l.m().LastLinkError;
  EXPECT_EQ(l.rows(kItems), items);
  EXPECT_EQ(l.rows("Select Count(*) From Stores Where Store_id = 9"), "0\n");
  EXPECT_EQ(l.rows(kLogRows), LogLines({{4, 0}, {6, 0}}));
  // The right kind is taken.
  EXPECT_TRUE(l.run([&] { return ImportDownloadFile(TLinkDownload::StoresData, stores); }));
  EXPECT_EQ(l.rows("Select Store_name From Stores Where Store_id = 9"), "Far\n");
}

TEST_P(LinkOperations, ADownloadRunsUnderABoxWhoseCancelStopsItAndAppliesNothing) {
  Linked l(GetParam());
  ui::testing::TestSession& t = l.b.t();
  std::string boxText;
  std::atomic<bool> release{false}, served{false};
  // The user presses Cancel while the main stock is still preparing the package, which it
  // answers only once the test saw the command end (or after a minute, when it never does).
  l.main.service().Serve("TMethodAdmin.DownloadStoresData", [&](TServedCall& c) {
    ui::Form* box = t.session().formOfType(typeid(TLinkTransferBox));
    if (box && !box->closed()) {
      auto* b = static_cast<TLinkTransferBox*>(box);
      boxText = b->lblWhat->Caption.en;
      if (b->OnCancel) b->OnCancel();
    }
    testlimits::WaitUntil([&] { return release.load(); });
    served = true;
    c.SetResult(TServedCall::StreamValue("not reached"));
  });
  EXPECT_FALSE(l.command(DownloadStoresDataCmd));
  EXPECT_FALSE(served) << "Cancel does not wait for the answer";
  release = true;
  EXPECT_EQ(boxText,
            "Downloading the stores data from the main stock.\r\nThis may take up to 5 minutes; you may go on working "
            "on other screens.");
  EXPECT_EQ(l.m().LastLinkError, "Cancelled. Nothing was changed.");
  ui::Form* box = t.session().formOfType(typeid(TLinkTransferBox));
  EXPECT_TRUE(!box || box->closed()) << "the box closes with the outcome";
  EXPECT_EQ(l.rows("Select Count(*) From Stores"), "0\n");
  EXPECT_EQ(l.rows(kLogRows), LogLines({{6, 0}}));
  testlimits::WaitUntil([&] { return served.load(); });
}

TEST_P(LinkOperations, EveryWholePackageCallRunsUnderTheBoxAndACancelLeavesWhatASendAgainCompletesOnce) {
  Linked l(GetParam());
  l.main.holds({"P1", "P2"});
  ui::testing::TestSession& t = l.b.t();
  l.b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
             "(5, 'P1', 0, 0, 10, 0), (5, 'P2', 3, 20271231, 4, 1)");
  l.b.a.exec("Insert Into Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty) "
             "Values (5, 8, 20, 1, 'P1', 10, 1, 1)");
  struct Case {
    const char* method;
    std::function<void()> before;  // what the branch changed since the last send
    std::function<void(TLinkDone)> send;
    std::string boxFirstLine;
    bool upload;
    const char* mainRows;  // what the main stock holds once the package went
  } cases[] = {
      {"TMethodAdmin.UploadAllItemStock", [] {}, [](TLinkDone d) { UploadAllItemsStockData(false, std::move(d)); },
       "Uploading the store's whole stock to the main stock.", true, kStock},
      {"TMethodAdmin.UploadItemStockChanges", [&] { l.b.a.exec("Update Items_stock Set Qty_out = 3 Where Item_id = 'P1'"); },
       [](TLinkDone d) { UploadItemsStockChanges(false, std::move(d)); }, "Uploading the stock changes to the main stock.",
       true, kStock},
      {"TMethodAdmin.Upload_ItemLacking_Request", [] {},
       [](TLinkDone d) { UploadItemLackingRequest(5, 20, 8, 20250301, 2, false, std::move(d)); },
       "Uploading the lacking request to the main stock.", true, "Select Store_id, Trans_id From Rec_Lack_item_A"},
      {"TMethodAdmin.DownloadStoresData", [] {}, [](TLinkDone d) { DownloadStoresDataFile(std::move(d)); },
       "Downloading the stores data from the main stock.", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    c.before();
    const std::string mainBefore = c.mainRows ? l.main.rows(c.mainRows) : std::string();
    const int position = l.setup().Items_Stock_Log_P_ID;
    // While the main stock still holds the call, unanswered, the session's link answers the
    // screens' own calls (a list of stores); then the user presses Cancel.
    std::string boxText;
    std::atomic<bool> release{false}, served{false}, answeredMeanwhile{false};
    auto storesAnswered = std::make_shared<std::atomic<bool>>(false);
    l.main.service().Serve(c.method, [&](TServedCall& call) {
      // The session opened its link before the transfer began.
      std::shared_ptr<TMethodAdminClient> sessionLink = l.m().MethodAdminClient;
      std::thread([sessionLink, storesAnswered] {
        try {
          *storesAnswered = !sessionLink->GetStoresList().empty();
        } catch (const std::exception&) {
        }
      }).detach();
      answeredMeanwhile = testlimits::WaitUntil([&] { return storesAnswered->load(); }, std::chrono::seconds(30));
      ui::Form* box = t.session().formOfType(typeid(TLinkTransferBox));
      if (box && !box->closed()) {
        auto* b = static_cast<TLinkTransferBox*>(box);
        boxText = b->lblWhat->Caption.en;
        if (b->OnCancel) b->OnCancel();
      }
      testlimits::WaitUntil([&] { return release.load(); });
      served = true;
      call.SetResult(false);
    });
    // The main stock answers only once the test saw the command end (or after a minute, when
    // it never does).
    EXPECT_FALSE(l.withDone(c.send));
    EXPECT_FALSE(served) << "Cancel does not wait for the answer";
    release = true;
    EXPECT_TRUE(answeredMeanwhile) << "the session's link waited behind the transfer";
    EXPECT_EQ(boxText, c.boxFirstLine + "\r\nThis may take up to 5 minutes; you may go on working on other screens.");
    EXPECT_EQ(l.m().LastLinkError, c.upload ? "Cancelled. Nothing was changed here; the main stock may have taken the "
                                              "package, and sending it again does not take it twice."
                                            : "Cancelled. Nothing was changed.");
    ui::Form* box = t.session().formOfType(typeid(TLinkTransferBox));
    EXPECT_TRUE(!box || box->closed()) << "the box closes with the outcome";
    EXPECT_EQ(l.setup().Items_Stock_Log_P_ID, position);
    EXPECT_TRUE(t.ops("download").empty());
    if (c.mainRows) {
      EXPECT_EQ(l.main.rows(c.mainRows), mainBefore);
    }
    testlimits::WaitUntil([&] { return served.load(); });

    // Sent again to the main stock as it serves: taken once.
    ServePackageMethods(l.main.service(), l.main.dir());
    ASSERT_TRUE(l.withDone(c.send)) << testing::PrintToString(l.shown);
    if (c.mainRows == kStock) {
      EXPECT_EQ(l.main.rows(kStock), l.rows(kStock));
      EXPECT_GT(l.setup().Items_Stock_Log_P_ID, position);
    } else if (c.mainRows) {
      EXPECT_EQ(l.main.rows(c.mainRows), "5|8\n");
    } else {
      EXPECT_EQ(t.ops("download").size(), 1u);
    }
  }
  // The cancelled calls are recorded as failed here and not at all at the main stock; a
  // package file handed to the browser is recorded by nobody.
  EXPECT_EQ(l.rows(kLogRows), LogLines({{7, 0}, {7, -1}, {8, 0}, {8, -1}, {1, 0}, {1, -1}, {6, 0}}));
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{7, -1}, {8, -1}, {1, -1}}));
}

TEST_P(LinkOperations, TheMainStockRecordsTheUserTheCallWasAuthenticatedAsNotTheNameItCarries) {
  Linked l(GetParam());
  bool connected = false;
  l.b.t().run([&] {
    TUniMainModule* m = UniMainModule();
    connected = m->ConnectDataSnap(true) && m->MethodAdminClient;
    if (!connected) return;
    // Nothing after this position: the main stock records the empty package.
    int index = 0;
    m->MethodAdminClient->Download_Items_data_Update(1000000, "Mallory", linktest::kBranchStore, 1, index);
  });
  ASSERT_TRUE(connected);
  EXPECT_EQ(l.main.rows(kLogRows), LogLines({{5, -1}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, LinkOperations, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
