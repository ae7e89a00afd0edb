// The lacking screens over a running main stock: a branch's list uploaded from the lacking
// items screen arrives once and locks the list; a refused or failed upload leaves the list
// open with its message; the request as the main stock stored it is taken into a collection
// through the received-request picker.
#include <gtest/gtest.h>

#include <regex>

#include "LinkFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/documents/DocumentOpeners.h"
#include "mainlink/LackingLink.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/SelectPostpondVouchers.h"
#include "platform/ui/controls/Button.h"
#include "purchasing/LackingCollect.h"
#include "purchasing/LackingItems.h"

namespace {

using linktest::Branch;
using linktest::MainStock;
using linktest::RowsText;

constexpr const char* kPosted = "Select Trans_id, Posted From Purchase_a Where Trans_Type = 2 Order By Trans_id";
constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

// A branch linked to its main stock as store 5, with the program's lacking hooks.
struct Linked {
  explicit Linked(sectest::Engine e) : main(e), b(e) {
    linktest::LinkTo(b, main);
    InstallLackingLink();
  }
  MainStock main;
  Branch b;
};

class LackingLink : public sectest::BothEngines {
 protected:
  void TearDown() override {
    LackingLinkHooks() = {};
    ReceivedLackingPicker() = nullptr;
  }
};

TEST_P(LackingLink, UploadedListsArriveOnceAndLockOnlyWhenTheMainStockTookThem) {
  Linked l(GetParam());
  MainStock& main = l.main;
  Branch& b = l.b;
  main.holds({"P1", "P2"});

  // Lists 8 and 9 of the branch store, each with lines.
  b.a.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'فرع الشمال', 'North branch')");
  b.a.exec("Insert Into Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, User_id, Deleted, Posted) Values "
           "(5, 2, 8, 20250301, 2, 0, 0), (5, 2, 9, 20250302, 2, 0, 0)");
  b.a.exec("Insert Into Purchase_b (Store_id, Trans_Type, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, "
           "CurrentItemQty, LastMonthSoldItemQty, Delivered, Posted) Values "
           "(5, 2, 8, 1, 'P1', 10.5, 1, 1, 3, 12, 0, 0), (5, 2, 8, 2, 'P2', 2, 2, 6, 0, 1, 0, 0), "
           "(5, 2, 9, 1, 'P1', 4, 1, 1, 0, 0, 0, 0)");
  TPurchaseItemsLacking* f = nullptr;
  b.t().run([&] { f = ShowDocumentScreen<TPurchaseItemsLacking>(false); });
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(b.t().comp<ui::Button>(*f, "btnUpload").Visible);
  EXPECT_TRUE(b.t().comp<ui::Button>(*f, "btnExportFile").Visible);
  auto upload = [&](int list) {
    b.t().run([&] {
      if (f->GotoNumber(list)) f->UploadList();
    });
    return b.a.takeMessages();
  };

  EXPECT_EQ(upload(8), std::vector<std::string>{"The lacking list was sent to the main stock."});
  EXPECT_EQ(main.rows("Select Store_id, Trans_id, Trans_Date From Rec_Lack_item_A"), "5|8|20250301\n");
  EXPECT_EQ(main.rows("Select Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, LastMonthSoldItemQty "
                      "From Rec_Lack_item_B Order By Row_id"),
            "1|P1|10.5|1|1|3|12\n2|P2|2|2|6|0|1\n");
  EXPECT_EQ(RowsText(b.a.s.db.conn(), kPosted), "8|1\n9|0\n");

  // The main stock already holds a request 9 of store 5: it refuses the list, saying why, and
  // the list stays open.
  main.exec("Insert Into Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id) Values (5, 9, 0, 1)");
  EXPECT_EQ(upload(9), std::vector<std::string>{"Export Operation Failed\r\nThe main stock refused the package. The "
                                                "lacking request 9 of store 5 was already received."});
  EXPECT_EQ(RowsText(b.a.s.db.conn(), kPosted), "8|1\n9|0\n");
  EXPECT_EQ(main.count("Select Count(*) From Rec_Lack_item_B"), 2);

  // The main stock stopped: the link's own error, and nothing locked.
  main.stop();
  const auto shown = upload(9);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("The operation with the main stock failed. ", 0), 0u) << shown[0];
  EXPECT_EQ(RowsText(b.a.s.db.conn(), kPosted), "8|1\n9|0\n");

  // "Export to File" hands the list to the browser without the main stock, and locks it.
  b.t().run([&] {
    if (f->GotoNumber(9)) f->ExportToFile();
  });
  // The message names the file the browser received: what it holds and when.
  const auto exported = b.a.takeMessages();
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_TRUE(std::regex_match(exported[0], std::regex("Export completed successfully to file : "
                                                       "LackingRequest_9_20[0-9]{6}_[0-9]{6}\\.Zip")))
      << exported[0];
  ASSERT_EQ(b.t().ops("download").size(), 1u);
  EXPECT_NE(b.t().ops("download")[0].find(exported[0].substr(exported[0].find("LackingRequest"))), std::string::npos)
      << b.t().ops("download")[0];
  EXPECT_EQ(RowsText(b.a.s.db.conn(), kPosted), "8|1\n9|1\n");
  EXPECT_EQ(RowsText(b.a.s.db.conn(), kLogRows), "1|-1\n1|0\n1|0\n1|-1\n");
}

TEST_P(LackingLink, TheReceivedRequestIsTakenIntoACollectionThroughThePicker) {
  Linked l(GetParam());
  MainStock& main = l.main;
  Branch& b = l.b;
  main.holds({"P1", "P2"});
  b.a.exec("Insert Into Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, User_id, Deleted, Posted) Values "
           "(5, 2, 8, 20250301, 2, 0, 0)");
  b.a.exec("Insert Into Purchase_b (Store_id, Trans_Type, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, "
           "CurrentItemQty, LastMonthSoldItemQty, Delivered, Posted) Values "
           "(5, 2, 8, 1, 'P1', 10.5, 1, 1, 3.7, 12, 0, 0), (5, 2, 8, 2, 'P2', 2, 2, 6, 0, 1, 0, 0)");
  bool sent = false;
  b.t().run([&] { UploadItemLackingRequest(5, 2, 8, 20250301, 2, false, [&](bool ok) { sent = ok; }); });
  ASSERT_TRUE(sent) << testing::PrintToString(b.a.takeMessages());

  // A session at the main stock sees the received request as its own rows: here the branch's
  // database is given them, as the main stock stored them.
  b.a.exec("Delete From Purchase_b");
  b.a.exec("Delete From Purchase_a");
  b.a.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'فرع الشمال', 'North branch')");
  b.a.exec("Insert Into Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id, Posted) Values (?, ?, ?, ?, 0)",
           {main.scalar("Select Store_id From Rec_Lack_item_A"), main.scalar("Select Trans_id From Rec_Lack_item_A"),
            main.scalar("Select Trans_Date From Rec_Lack_item_A"), main.scalar("Select User_Id From Rec_Lack_item_A")});
  for (int row : {1, 2}) {
    const std::string at = " From Rec_Lack_item_B Where Row_id = " + std::to_string(row);
    db::Params values{5, 8, row};
    for (const char* col : {"Item_id", "Qty", "Unit_id", "Unit_qty", "CurrentItemQty", "LastMonthSoldItemQty"})
      values.push_back(main.scalar(std::string("Select ") + col + at));
    b.a.exec("Insert Into Rec_Lack_item_B (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, "
             "LastMonthSoldItemQty) Values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             values);
  }

  TCollectImportPurchase* f = nullptr;
  b.t().run([&] { f = ShowDocumentScreen<TCollectImportPurchase>(true); });
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(b.t().comp<ui::Button>(*f, "btnImportMenu").Visible);
  b.t().run([&] { f->ImportLackingTransfer(); });
  TSelectPostpondVouchers* picker = b.a.form<TSelectPostpondVouchers>();
  ASSERT_NE(picker, nullptr);
  b.t().click(*picker, "btnSelect");
  EXPECT_EQ(b.a.takeMessages(), std::vector<std::string>{"Process Done "});
  const int coll = static_cast<int>(b.a.scalar("Select Max(Trans_id) From Imported_Data_a").AsInteger());
  EXPECT_EQ(RowsText(b.a.s.db.conn(),
                     "Select Store_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, LastMonthSoldItemQty, "
                     "Source_Trans_Id, Source_Row_ID From Imported_Data_b Where Trans_id = " +
                         std::to_string(coll) + " Order By Row_id"),
            "5|P1|10.5|1|1|3|12|8|1\n5|P2|2|2|6|0|1|8|2\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, LackingLink, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
