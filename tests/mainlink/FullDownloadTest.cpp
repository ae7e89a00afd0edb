// A branch takes the main stock's items whole after an ordinary day's work there: names
// swapped through a temporary name, a name given up and taken by another item, a barcode
// moved, a unit and a group renamed. An item the branch deleted comes back whole with the
// full download its changes point to. A name or barcode that a record of the branch alone
// holds is a real clash, named with its value. The main stock and the branch run on
// different engines, both ways round; their master tables are compared row by row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "LinkFixture.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "support/ExpectBooksBalance.h"

namespace {

namespace fs = std::filesystem;
using linktest::Branch;
using linktest::MainStock;
using sectest::Engine;

// The master tables a full download writes, as text.
const char* const kMasters[] = {
    "Select Item_id, Name_a, Name_e From LUnit Order By Item_id",
    "Select Group_id, Group_name, Group_name_e, Parent_id From IGroups Order By Group_id",
    "Select Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell From Items "
    "Order By Item_id",
    "Select Item_ID, BarCode From Items_Barcode Order By Item_ID, BarCode",
    "Select Item_id, Unit_id, Qty, Cost, Price From Items_units Order By Item_id, Unit_id",
    "Select Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price From Items_prices "
    "Order By Item_id, Unit_id, Batch_ID, Exp_Date",
};

struct Engines {
  Engine main, branch;
};

struct Linked {
  Linked(Engines e, bool arabic) : main(e.main), b(e.main, arabic, e.branch) { linktest::LinkTo(b, main); }
  bool command(void (*cmd)(bool, TLinkDone)) { return linktest::RunLinkCommand(b, cmd); }
  std::string rows(const std::string& sql) { return linktest::RowsText(b.a.s.db.conn(), sql); }
  // Every master table of both sides, row by row: empty when they agree.
  std::string differences() {
    std::string out;
    for (const char* sql : kMasters)
      if (main.rows(sql) != rows(sql)) out += std::string(sql) + "\nmain:\n" + main.rows(sql) + "branch:\n" + rows(sql);
    return out;
  }
  MainStock main;
  Branch b;
};

class FullDownload : public testing::TestWithParam<Engines> {
 protected:
  void SetUp() override {
    if (!std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  }
};

// Units, a group and three items with units, prices and a barcode, at the main stock.
void Seed(MainStock& m) {
  m.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
  m.exec("Insert Into IGroups (Group_id, Group_name, Group_name_e) Values (1, 'مسكنات', 'Pain')");
  m.exec("Insert Into Items (Item_id, Name_a, Name_e, Group_id, Unit_id) Values "
         "('X1', 'ألفا', 'Alpha', 1, 1), ('Y1', 'بيتا', 'Beta', 1, 1), ('Z1', 'جاما', 'Gamma', 1, 2)");
  m.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) Values "
         "('X1', 1, 1, 2.5, 4.25), ('X1', 2, 10, 0.25, 0.5), ('Y1', 1, 1, 7, 9.75), ('Z1', 2, 1, 1, 1.5)");
  m.exec("Insert Into Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) Values "
         "('X1', 1, 3, 20271231, 2.5, 4.25)");
  m.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('X1', '6220000000011'), ('Y1', '6220000000028')");
}

TEST_P(FullDownload, NamesAndBarcodesMovedInAnyOrderAtTheMainStockArriveWhole) {
  Linked l(GetParam(), false);
  if (!l.main.available() || !l.b.available()) GTEST_SKIP();
  Seed(l.main);
  ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
  ASSERT_EQ(l.differences(), "");

  // A day's work at the main stock, as its Items screen allows it.
  // X1 and Y1 swap their English names through a temporary one.
  l.main.exec("Update Items Set Name_e = 'Temp' Where Item_id = 'X1'");
  l.main.exec("Update Items Set Name_e = 'Alpha' Where Item_id = 'Y1'");
  l.main.exec("Update Items Set Name_e = 'Beta' Where Item_id = 'X1'");
  // Z1 gives up its Arabic name and a new item takes it.
  l.main.exec("Update Items Set Name_a = 'جاما القديم' Where Item_id = 'Z1'");
  l.main.exec("Insert Into Items (Item_id, Name_a, Name_e, Group_id, Unit_id) Values ('W1', 'جاما', 'Gamma new', 1, 1)");
  // X1's barcode is removed and given to Y1.
  l.main.exec("Delete From Items_Barcode Where Item_ID = 'X1'");
  l.main.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('Y1', '6220000000011')");
  // A unit and a group renamed, a price changed.
  l.main.exec("Update LUnit Set Name_e = 'Blister', Name_a = 'شريحة' Where Item_id = 2");
  l.main.exec("Update IGroups Set Group_name = 'مسكنات الألم', Group_name_e = 'Pain relief' Where Group_id = 1");
  l.main.exec("Update Items_units Set Price = 4.75 Where Item_id = 'X1' And Unit_id = 1");

  ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
  EXPECT_EQ(l.differences(), "");
  EXPECT_EQ(l.rows("Select Item_id, Name_a, Name_e From Items Order By Item_id"),
            "W1|جاما|Gamma new\nX1|ألفا|Beta\nY1|بيتا|Alpha\nZ1|جاما القديم|Gamma\n");
  EXPECT_EQ(l.rows("Select Item_ID, BarCode From Items_Barcode Order By BarCode"),
            "Y1|6220000000011\nY1|6220000000028\n");
  // The same package again changes nothing.
  ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
  EXPECT_EQ(l.differences(), "");
  ExpectBooksBalance(l.b.a.s.db.conn());
}

TEST_P(FullDownload, AValueABranchRecordAloneHoldsIsARealClashNamedInBothLanguages) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available() || !l.b.available()) GTEST_SKIP();
    Seed(l.main);
    ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
    // The branch's own item, which the main stock does not have, holds a barcode and a name.
    l.b.a.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('L1', 'محلي', 'Local', 1)");
    l.b.a.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('L1', '6229999999990')");
    const std::string before = l.rows(kMasters[2]) + l.rows(kMasters[3]);
    struct Case {
      const char* change;
      std::string english, arabic;
    };
    const Case cases[] = {
        {"Insert Into Items_Barcode (Item_ID, BarCode) Values ('Z1', '6229999999990')",
         "The item Z1 of the package has the barcode '6229999999990', which the item L1 already has, so the whole "
         "package was refused and nothing was changed. The item L1 is not one the main stock sends: change its "
         "barcode here, then download again.",
         "الصنف Z1 في الحزمة له الباركود «6229999999990»، وهو الباركود للصنف L1، فرفضت الحزمة كلها ولم يتغير شيء. "
         "الصنف L1 ليس مما يرسله المستودع الرئيسي: غيّر الباركود له هنا، ثم نزّل من جديد."},
        {"Update Items Set Name_e = 'Local' Where Item_id = 'Z1'",
         "The item Z1 of the package has the English name 'Local', which the item L1 already has, so the whole "
         "package was refused and nothing was changed. The item L1 is not one the main stock sends: change its "
         "English name here, then download again.",
         "الصنف Z1 في الحزمة له الاسم الإنجليزي «Local»، وهو الاسم الإنجليزي للصنف L1، فرفضت الحزمة كلها ولم يتغير "
         "شيء. الصنف L1 ليس مما يرسله المستودع الرئيسي: غيّر الاسم الإنجليزي له هنا، ثم نزّل من جديد."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.change);
      l.main.exec(c.change);
      EXPECT_FALSE(l.command(DownloadAllItemsData));
      EXPECT_EQ(l.b.module().LastLinkError, arabic ? c.arabic : c.english);
      EXPECT_EQ(l.rows(kMasters[2]) + l.rows(kMasters[3]), before);
    }
    ExpectBooksBalance(l.b.a.s.db.conn());
  }
}

// The branch deletes an item it does not use; the main stock changes its price, then its name,
// then its barcodes. The updates name the item the branch deleted: refused with the way out,
// and the way out (all items data) brings it whole, after which the updates go on.
TEST_P(FullDownload, AnItemTheBranchDeletedComesBackWholeByTheWayOutItsUpdatesName) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available() || !l.b.available()) GTEST_SKIP();
    Seed(l.main);
    ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
    l.b.a.exec("Delete From Items_prices Where Item_id = 'X1'");
    l.b.a.exec("Delete From Items_units Where Item_id = 'X1'");
    l.b.a.exec("Delete From Items_Barcode Where Item_ID = 'X1'");
    l.b.a.exec("Delete From Items Where Item_id = 'X1'");
    const std::string deleted = l.rows(kMasters[2]) + l.rows(kMasters[4]);

    l.main.exec("Update Items_units Set Price = 4.5 Where Item_id = 'X1' And Unit_id = 1");
    l.main.exec("Update Items Set Name_e = 'Alpha Forte' Where Item_id = 'X1'");
    l.main.exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('X1', '6220000000035')");
    EXPECT_FALSE(l.command(DownloadItemsDataChanges));
    EXPECT_EQ(l.b.module().LastLinkError,
              arabic ? "وحدات الأصناف (السطر 1): الصنف «X1» حُذف هنا، فرفضت الحزمة كلها ولم يتغير شيء. نزّل بيانات "
                       "الأصناف كاملة من المستودع الرئيسي (Download all items data)، ثم تنزل التعديلات."
                     : "Item units (row 1): The item 'X1' was deleted here, so the whole package was refused and "
                       "nothing was changed. Use \"Download all items data\" first, then the updates go.");
    EXPECT_EQ(l.rows(kMasters[2]) + l.rows(kMasters[4]), deleted);

    ASSERT_TRUE(l.command(DownloadAllItemsData)) << l.b.module().LastLinkError;
    EXPECT_EQ(l.differences(), "");
    EXPECT_EQ(l.rows("Select i.Name_e, u.Unit_id, u.Price From Items i Join Items_units u On u.Item_id = i.Item_id "
                     "Where i.Item_id = 'X1' Order By u.Unit_id"),
              "Alpha Forte|1|4.5\nAlpha Forte|2|0.5\n");
    EXPECT_EQ(l.rows("Select BarCode From Items_Barcode Where Item_ID = 'X1' Order By BarCode"),
              "6220000000011\n6220000000035\n");

    // The updates go on from where the full download left the branch.
    l.main.exec("Update Items_units Set Price = 4.6 Where Item_id = 'X1' And Unit_id = 1");
    ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << l.b.module().LastLinkError;
    EXPECT_EQ(l.differences(), "");
    ExpectBooksBalance(l.b.a.s.db.conn());
  }
}

// A package file whose item code is 30 MB long: the refusal quotes a few dozen characters of
// it, in the box and in the log, and the session goes on.
TEST_P(FullDownload, AHugeKeyInAFileIsRefusedWithAShortQuote) {
  Linked l(GetParam(), false);
  if (!l.main.available() || !l.b.available()) GTEST_SKIP();
  std::mt19937 random(7);
  std::string key(30u << 20, 'A');
  for (char& ch : key) ch = static_cast<char>('A' + random() % 26);
  const std::string xml = "<ItemsData><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>"
                          "<Items TN=\"Items\" RN=\"1\"><R I=\"" + key + "\" a=\"ب\" e=\"B\" G=\"Null\" U=\"1\" UD=\"0\" "
                          "Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/></Items></ItemsData>";
  const fs::path file = fs::path(l.b.dir()) / "huge.Zip";
  TExpVoucher exp;
  ASSERT_TRUE(exp.ConvertXmlStrToCompressedFile(file.string(), xml)) << exp.ErrorMsg;
  const std::string before = l.rows(kMasters[2]);
  EXPECT_EQ(linktest::ItemsDataFromFile(l.b, file.string()), std::optional<bool>(false));
  const std::string& refusal = l.b.module().LastLinkError;
  EXPECT_LT(refusal.size(), 400u) << refusal.substr(0, 400);
  EXPECT_EQ(refusal.rfind("Items (row 1, '" + key.substr(0, 40) + "\u2026'): The field 'item code' takes at most 35", 0),
            0u)
      << refusal.substr(0, 400);
  EXPECT_EQ(l.rows(kMasters[2]), before);
  // No line of the operation log holds the key.
  int logs = 0;
  for (const auto& e : fs::recursive_directory_iterator(l.b.dir())) {
    if (!e.is_regular_file() || e.path().extension() != ".LOG") continue;
    ++logs;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) EXPECT_LT(line.size(), 2000u) << e.path();
  }
  EXPECT_GT(logs, 0) << "the operation log was written";
  // The session answers.
  ASSERT_TRUE(l.command(DownloadStoresDataCmd)) << l.b.module().LastLinkError;
  ExpectBooksBalance(l.b.a.s.db.conn());
}

INSTANTIATE_TEST_SUITE_P(Engines, FullDownload,
                         testing::Values(Engines{Engine::Sqlite, Engine::Postgres},
                                         Engines{Engine::Postgres, Engine::Sqlite}),
                         [](const auto& info) {
                           return settingstest::EngineName(info.param.main) + "MainStockTo" +
                                  settingstest::EngineName(info.param.branch) + "Branch";
                         });

}  // namespace
