// What the main stock removes reaches a branch by either way (item changes, all items data):
// a month of the main stock's work, step by step; after each step the branch equals the main
// stock table by table except the records its own rows name, which it keeps and is told of,
// and a kit sold at the branch takes the main stock's parts. The main stock and the branch run
// on different engines, both ways round.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "ExchangeFixture.h"
#include "engines/stock/DocumentPosting.h"
#include "foundation/routines/LanguageScope.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/LongTask.h"
#include "support/ExpectBooksBalance.h"

namespace exchangetest {
namespace {

enum class Way { Changes, AllItems };

const char* WayName(Way w) { return w == Way::Changes ? "item changes" : "all items data"; }

// Takes the main stock's item data into the branch by the way; the reader's refusal or "".
std::string Take(Side& main, Side& branch, Way way, std::string* notice = nullptr) {
  TExpVoucher exp;
  TImportVoucher imp;
  bool ok = false;
  if (way == Way::AllItems) {
    int t = 0, d = 0;
    ok = imp.Items_Data_Import_All(branch.ado(), exp.Items_Export_Rec_gen(main.ado(), t, d));
  } else {
    const db::Value at = branch.scalar("SELECT Option_data FROM Options WHERE User_id = -1 AND Option_name = "
                                       "'Items_Log_P_ID'");
    int position = at.isNull() ? 0 : std::stoi(at.AsString());
    ok = imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), position));
  }
  EXPECT_EQ(exp.ErrorMsg, "");
  if (notice) *notice = imp.Notice;
  return ok ? std::string() : imp.ErrorMsg.empty() ? "refused" : imp.ErrorMsg;
}

// The master tables, without the rows of `kept` (items) and the units in `keptUnits`.
std::string Masters(Side& s, const std::string& kept, const std::string& keptUnits) {
  const std::string notItem = " WHERE Item_id NOT IN (" + kept + ")";
  return s.rows("SELECT Item_id, Name_a, Name_e FROM LUnit WHERE Item_id NOT IN (" + keptUnits + ") ORDER BY Item_id") +
         "--\n" + s.rows("SELECT Group_id, Group_name FROM IGroups WHERE Group_id <> 9 ORDER BY Group_id") + "--\n" +
         s.rows("SELECT Item_id, Name_a, Name_e, Group_id, Unit_id, Is_asm FROM Items" + notItem + " ORDER BY Item_id") +
         "--\n" + s.rows("SELECT Item_ID, BarCode FROM Items_Barcode WHERE Item_ID NOT IN (" + kept + ") ORDER BY BarCode") +
         "--\n" +
         s.rows("SELECT Item_id, Unit_id, Qty, Price FROM Items_units" + notItem +
                " AND NOT (Item_id = 'I7' AND Unit_id = 2) ORDER BY Item_id, Unit_id") +
         "--\n" + s.rows("SELECT Item_id, Asm_id, Qty FROM Items_asm" + notItem + " ORDER BY Item_id, Asm_id") + "--\n" +
         s.rows("SELECT Item_id, Alter_id FROM Items_alter ORDER BY Item_id, Alter_id");
}

// The rows that name an item this side does not have: none, whatever was removed.
std::string RowsNamingNoItem(Side& s) {
  std::string out;
  for (const auto& [table, column] : {std::pair<const char*, const char*>{"Items_units", "Item_id"},
                                      {"Items_Barcode", "Item_ID"},
                                      {"Items_prices", "Item_id"},
                                      {"Items_asm", "Item_id"},
                                      {"Items_asm", "Asm_id"},
                                      {"Items_alter", "Item_id"},
                                      {"Items_alter", "Alter_id"}})
    out += s.rows(std::string("SELECT '") + table + "." + column + "', " + column + " FROM " + table + " WHERE " +
                  column + " NOT IN (SELECT Item_id FROM Items)");
  return out;
}

// D2's own rows (its prices apart): units, barcodes, stand-ins it has and that name it.
std::string RowsOfD2(Side& s) {
  return s.rows("SELECT Item_id, Unit_id FROM Items_units WHERE Item_id = 'D2' ORDER BY Unit_id") + "--\n" +
         s.rows("SELECT BarCode FROM Items_Barcode WHERE Item_ID = 'D2' ORDER BY BarCode") + "--\n" +
         s.rows("SELECT Item_id, Alter_id FROM Items_alter WHERE 'D2' IN (Item_id, Alter_id) ORDER BY Item_id");
}

class MainStockRemovals : public TwoSides {
 protected:
  Side& main() { return *from; }
  Side& branch() { return *to; }

  // Both sides made anew, the main stock seeded and its items taken whole by the branch:
  // what that take said ("" when done), or none when a side's database is not available.
  std::optional<std::string> Fresh() {
    from.reset();
    to.reset();
    SetUp();
    if (!from || !to) return std::nullopt;
    SeedMain();
    return Take(main(), branch(), Way::AllItems);
  }
  // The main stock's items before the month.
  void SeedMain() {
    Side& m = main();
    m.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'علبة ٣٠', 'Box of 30'), "
           "(7, 'كيس', 'Bag')");
    m.exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (1, 'أدوية', 'Medicines'), "
           "(8, 'قديمة', 'Old'), (9, 'محلية', 'Local')");
    const char* items[][3] = {{"I6", "ستة", "Six"},          {"I7", "سبعة", "Seven"},    {"I8", "ثمانية", "Eight"},
                              {"I10", "عشرة", "Ten"},         {"I11", "أحد عشر", "Eleven"}, {"I12", "اثنا عشر", "Twelve"},
                              {"I100", "مئة", "Hundred"},     {"D1", "دال", "Dee one"},   {"D2", "دال ٢", "Dee two"},
                              {"D3", "فيتامين سي ٥٠٠", "Vitamin C"}, {"V1", "في", "Vee"}, {"P5", "خمسة", "Five"}};
    for (const auto& i : items)
      m.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES (?, ?, ?, 1, 1)", {i[0], i[1], i[2]});
    m.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Is_asm) VALUES ('K1', 'طقم', 'Kit', 1, 1, 1)");
    m.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items");
    m.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('I6', 2, 30, 30, 55), "
           "('I7', 2, 30, 30, 55)");
    m.exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'I8', 2), ('K1', 'I6', 1)");
    m.exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('I10', 'I11')");
    m.exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('D1', '6201'), ('D2', '6202'), ('I6', '6206')");
  }

  // The branch's own work: stock received of the kit's parts and of D1, D2, D3; a sheet line
  // of I7 in its box of 30; its own item in unit 7 and group 9, and its own kit of P5.
  void BranchWork() {
    Side& b = branch();
    b.holds({1}, {});
    using stocktest::Doc;
    ASSERT_TRUE(stocktest::PostDocument(b.session(), Doc{1, 1, 1, 20240301,
                                                         {{"I6", 0, C("50"), {}},
                                                          {"I8", 0, C("50"), {}},
                                                          {"I100", 0, C("50"), {}},
                                                          {"D1", 0, C("100"), {}},
                                                          {"D2", 0, C("5"), {}},
                                                          {"D3", 0, C("5"), {}},
                                                          {"I7", 0, C("30"), {}}}}))
        << b.stock().ErrorMsg;
    b.exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 1, 20240302)");
    b.exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty) "
           "VALUES (1, 1, 'I7', 0, 0, 1, 2, 30)");
    b.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES ('LB1', 'كيس محلي', 'Local bag', 9, 7)");
    b.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('LB1', 7, 1, 1, 2)");
    b.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('LK', 'طقم محلي', 'Local kit', 1, 1)");
    b.exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('LK', 'P5', 1)");
  }

  // One kit sold at the branch: what left of each part.
  std::string SellKit(int id) {
    using stocktest::Doc;
    EXPECT_TRUE(stocktest::PostPosDocument(branch().session(), Doc{1, 7, id, 20240320, {{"K1", 0, {}, C("1")}}}))
        << branch().stock().ErrorMsg;
    return branch().rows("SELECT Item_id, Qty_out FROM Items_stock WHERE Item_id IN ('I6', 'I8', 'I100') AND "
                         "Qty_out <> 0 ORDER BY Item_id");
  }
};

TEST_P(MainStockRemovals, AMonthOfTheMainStocksRemovalsReachesTheBranchByEitherWayKeepingWhatItsRowsName) {
  for (const Way way : {Way::Changes, Way::AllItems}) {
    SCOPED_TRACE(WayName(way));
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    BranchWork();
    EXPECT_EQ(branch().rows("SELECT Asm_id, Qty FROM Items_asm WHERE Item_id = 'K1' ORDER BY Asm_id"), "I6|1\nI8|2\n");

    // The kit loses I8 and gains I100; I6's and I7's boxes of 30 go; I10's stand-in I11 becomes I12.
    main().exec("DELETE FROM Items_asm WHERE Item_id = 'K1' AND Asm_id = 'I8'");
    main().exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'I100', 3)");
    main().exec("DELETE FROM Items_units WHERE Unit_id = 2");
    main().exec("DELETE FROM Items_alter WHERE Item_id = 'I10'");
    main().exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('I10', 'I12')");
    std::string notice;
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    EXPECT_EQ(Masters(branch(), "'LB1', 'LK'", "0"), Masters(main(), "'LB1', 'LK'", "0"));
    // The box of 30 of I7 stays: the branch's stocktaking sheet names it.
    EXPECT_EQ(branch().rows("SELECT Item_id, Unit_id FROM Items_units WHERE Unit_id = 2"), "I7|2\n");
    EXPECT_EQ(notice,
              "The main stock deleted the unit '2' of the item 'I7'; it stays here because it is used by the "
              "stocktaking sheet lines.");
    // (A sale's rows record the kit's parts only through the kit here, so the kit is sold once
    // its parts are the ones it keeps for the rest of the month.)
    EXPECT_EQ(SellKit(1), "I100|3\nI6|1\n");

    // Items, a unit and groups deleted: D1, D2, D3 have stock here, P5 is a part of the
    // branch's own kit, unit 7 and group 9 hold its own item; V1 and group 8 nothing (but the
    // branch's own item LB1 has V1 as its stand-in, which goes with V1). D3's Arabic name and
    // D2's barcode go to new items.
    branch().exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('LB1', 'V1')");
    for (const char* item : {"D1", "D2", "D3", "V1", "P5"}) {
      for (const char* t : {"Items_units", "Items_Barcode", "Items_asm", "Items_alter"})
        main().exec(std::string("DELETE FROM ") + t + " WHERE Item_id = ?", {item});
      main().exec("DELETE FROM Items WHERE Item_id = ?", {item});
    }
    main().exec("DELETE FROM LUnit WHERE Item_id = 7");
    main().exec("DELETE FROM IGroups WHERE Group_id IN (8, 9)");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES "
                "('N3', 'فيتامين سي ٥٠٠', 'Vitamin C 500', 1, 1), ('N2', 'نون', 'En two', 1, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('N3', 1, 1, 1, 2), "
                "('N2', 1, 1, 1, 2)");
    main().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('N2', '6202')");
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    const std::string kept = "'LB1', 'LK', 'D1', 'D2', 'D3', 'P5'";
    EXPECT_EQ(Masters(branch(), kept, "7"), Masters(main(), kept, "7"));
    EXPECT_EQ(branch().rows("SELECT Item_id, Name_a FROM Items WHERE Item_id IN ('D1', 'D2', 'D3', 'P5', 'V1') "
                            "ORDER BY Item_id"),
              "D1|دال\nD2|دال ٢\nD3|فيتامين سي ٥٠٠ [D3]\nP5|خمسة\n");
    EXPECT_EQ(branch().rows("SELECT Item_ID, BarCode FROM Items_Barcode WHERE Item_ID IN ('D1', 'D2', 'N2') ORDER BY "
                            "BarCode"),
              "D1|6201\nN2|6202\n");
    EXPECT_EQ(branch().rows("SELECT Item_id FROM LUnit WHERE Item_id = 7") +
                  branch().rows("SELECT Group_id FROM IGroups WHERE Group_id IN (8, 9)"),
              "7\n9\n");
    for (const char* said :
         {"The main stock deleted the item 'D1'; it stays here because it is used by the stock.",
          "The main stock deleted the item 'D2'; it stays here because it is used by the stock.",
          "The main stock deleted the item 'D3'; it stays here because it is used by the stock.",
          "The main stock deleted the item 'P5'; it stays here because it is used by the kit components.",
          "The main stock deleted the unit '7'; it stays here because it is used by the items.",
          "The main stock deleted the item group '9'; it stays here because it is used by the items.",
          "The item 'D3', kept here, gave its Arabic name 'فيتامين سي ٥٠٠' to the item 'N3' as at the main stock, and "
          "is now called 'فيتامين سي ٥٠٠ [D3]'.",
          "The item 'D2', kept here, gave its barcode '6202' to the item 'N2' as at the main stock.",
          "The stand-in 'V1' of the item 'LB1' went with the item 'V1', which the main stock deleted."})
      EXPECT_NE(notice.find(said), std::string::npos) << said << "\n" << notice;
    // Taken again at once, none of it is said again.
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(Masters(branch(), kept, "7"), Masters(main(), kept, "7"));
    EXPECT_EQ(SellKit(2), "I100|6\nI6|2\n");
    EXPECT_EQ(branch().rows("SELECT Count(*) FROM Items_alter WHERE Alter_id NOT IN (SELECT Item_id FROM Items)"),
              "0\n");

    // The main stock makes D2 and the unit 7 again under the codes kept here, and a new group
    // takes the name of group 9, kept here: D2 and the unit are the main stock's records again;
    // group 9 gives its name up, renamed with its number.
    main().exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (7, 'كيس جديد', 'New bag')");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES "
                "('D2', 'دال ٢ جديد', 'Dee two again', 1, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 1, 1, 4, 6)");
    main().exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (10, 'محلية', 'Local again')");
    {
      // This step is read in Arabic.
      TLanguageScope inArabic(true);
      ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    }
    const std::string stillKept = "'LB1', 'LK', 'D1', 'D3', 'P5'";
    EXPECT_EQ(Masters(branch(), stillKept, "0"), Masters(main(), stillKept, "0"));
    EXPECT_EQ(branch().rows("SELECT Group_id, Group_name FROM IGroups WHERE Group_id IN (9, 10) ORDER BY Group_id") +
                  branch().rows("SELECT Item_id, Name_e FROM LUnit WHERE Item_id = 7") +
                  branch().rows("SELECT Count(*) FROM Options WHERE Option_name IN ('MainDeleted:Items:D2', "
                                "'MainDeleted:LUnit:7')"),
              "9|محلية [9]\n10|محلية\n7|New bag\n0\n");
    EXPECT_NE(notice.find("أعطت مجموعة الأصناف «9» الباقية هنا اسمها «محلية» للمجموعة «10» كما في المستودع الرئيسي، "
                          "وصار اسمها «محلية [9]»."),
              std::string::npos)
        << notice;
    for (const char* said : {"أعاد المستودع الرئيسي إنشاء الصنف «D2»، فأصبح السجل الباقي هنا بهذا الرمز سجله من جديد.",
                             "أعاد المستودع الرئيسي إنشاء الوحدة «7»، فأصبح السجل الباقي هنا بهذا الرمز سجله من جديد."})
      EXPECT_NE(notice.find(said), std::string::npos) << said << "\n" << notice;
    // Taken again, nothing more is said of what was kept.
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    EXPECT_EQ(notice, "");
    ExpectBooksBalance(branch().conn());

    // The main stock makes group 9 again under the number kept here, and P5, a part of the
    // branch's own kit, under its code: each is the main stock's record again, as the main
    // stock has it, no longer noted as kept, and the branch's kit keeps its part.
    main().exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (9, 'محلية ٢', 'Local two')");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES ('P5', 'خمسة جديد', 'Five again', "
                "9, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P5', 1, 1, 2, 3)");
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    EXPECT_EQ(branch().rows("SELECT Group_id, Group_name, Group_name_e FROM IGroups ORDER BY Group_id"),
              main().rows("SELECT Group_id, Group_name, Group_name_e FROM IGroups ORDER BY Group_id"));
    const std::string p5 = "SELECT i.Name_a, i.Name_e, i.Group_id, u.Unit_id, u.Price FROM Items i JOIN Items_units u ON "
                           "u.Item_id = i.Item_id WHERE i.Item_id = 'P5'";
    EXPECT_EQ(branch().rows(p5), main().rows(p5));
    EXPECT_EQ(branch().rows("SELECT Item_id, Asm_id, Qty FROM Items_asm WHERE Item_id = 'LK'"), "LK|P5|1\n");
    EXPECT_EQ(branch().rows("SELECT Count(*) FROM Options WHERE Option_name IN ('MainDeleted:IGroups:9', "
                            "'MainDeleted:Items:P5')"),
              "0\n");
    for (const char* said :
         {"The main stock made the item group '9' again; the one kept here under that code is its record again.",
          "The main stock made the item 'P5' again; the one kept here under that code is its record again."})
      EXPECT_NE(notice.find(said), std::string::npos) << said << "\n" << notice;
    EXPECT_EQ(RowsNamingNoItem(branch()), "");

    // A new item of the main stock takes the name of the branch's own item: refused, naming
    // both and the way out, with nothing changed.
    const std::string before = Masters(branch(), "''", "0");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES ('N4', 'نون ٤', 'Local bag', 1, 1)");
    // Item changes cannot tell the branch's own item from a main-stock item renamed here.
    EXPECT_NE(Take(main(), branch(), way).find(
                  "has the English name 'Local bag', which the item LB1 already has, so the whole package was refused "
                  "and nothing was changed." +
                  std::string(way == Way::Changes ? " Change the English name of the item LB1 here, then download again."
                                                  : " The item LB1 is not one the main stock sends: change its English "
                                                    "name here, then download again.")),
              std::string::npos);
    EXPECT_EQ(Masters(branch(), "''", "0"), before);
    ExpectBooksBalance(branch().conn());
  }
}

// The branch deleted an item it did not use, and the item changes naming it are refused with
// the way out; meanwhile the main stock deleted V1. The way out (all items data) brings the
// item back and deletes V1, whose deletion was among the changes refused.
TEST_P(MainStockRemovals, TheWayOutOfARefusedChangeAppliesTheDeletionsAmongTheRefusedChanges) {
  SeedMain();
  ASSERT_EQ(Take(main(), branch(), Way::AllItems), "");
  branch().exec("DELETE FROM Items_units WHERE Item_id = 'I12'");
  branch().exec("DELETE FROM Items WHERE Item_id = 'I12'");
  main().exec("UPDATE Items_units SET Price = 3 WHERE Item_id = 'I12'");
  main().exec("DELETE FROM Items_units WHERE Item_id = 'V1'");
  main().exec("DELETE FROM Items WHERE Item_id = 'V1'");
  EXPECT_NE(Take(main(), branch(), Way::Changes).find("Download all items data"), std::string::npos);
  ASSERT_EQ(Take(main(), branch(), Way::AllItems), "");
  EXPECT_EQ(Masters(branch(), "''", "0"), Masters(main(), "''", "0"));
  EXPECT_EQ(branch().rows("SELECT Count(*) FROM Items WHERE Item_id = 'V1'"), "0\n");
  ASSERT_EQ(Take(main(), branch(), Way::Changes), "");
  ExpectBooksBalance(branch().conn());
}

// By each way (item changes, all items data, and the way out of a refused change: all items
// data after item changes the branch could not take), what the branch added to an item the
// main stock deleted goes with it, leaving no row naming nothing; an item made again under a
// code kept here ends with the rows the main stock gave it, as all items data leaves it; a
// unit of an item kept, made again and deleted again is said again.
TEST_P(MainStockRemovals, AKeptItemMadeAgainAndTheBranchsOwnRowsOfADeletedItemEndAsAllItemsDataLeavesThem) {
  enum class By { Changes, AllItems, WayOut };
  const char* names[] = {"item changes", "all items data", "the way out"};
  for (const By by : {By::Changes, By::AllItems, By::WayOut}) {
    SCOPED_TRACE(names[static_cast<int>(by)]);
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    BranchWork();
    // The way out: the branch deleted I12, unused, whose price the main stock changes, so the
    // item changes are refused naming the way out, which is taken.
    const auto take = [&](std::string& notice) {
      if (by != By::WayOut) return Take(main(), branch(), by == By::Changes ? Way::Changes : Way::AllItems, &notice);
      branch().exec("DELETE FROM Items_units WHERE Item_id = 'I12'");
      branch().exec("DELETE FROM Items WHERE Item_id = 'I12'");
      main().exec("UPDATE Items_units SET Price = Price + 1 WHERE Item_id = 'I12'");
      const std::string refused = Take(main(), branch(), Way::Changes);
      EXPECT_NE(refused.find("Download all items data"), std::string::npos) << refused;
      return Take(main(), branch(), Way::AllItems, &notice);
    };
    std::string notice;
    // D2, which has stock here, gains a second unit, a barcode, a stand-in and a batch price.
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 2, 30, 30, 55)");
    main().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('D2', '6299')");
    main().exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('D2', 'I10')");
    main().exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
                "('D2', 1, 7, 20261231, 2, 4.5)");
    ASSERT_EQ(take(notice), "");
    const std::string keptD2 = "D2|1\nD2|2\n--\n6202\n6299\n--\nD2|I10\n";
    EXPECT_EQ(RowsOfD2(branch()), keptD2);

    // The branch adds to V1, unused here, its own barcode, unit and stand-ins (one of I10's
    // naming V1). The main stock deletes V1 and D2 with all their rows, and I7's box of 30.
    branch().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('V1', '7777')");
    branch().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('V1', 7, 3, 1, 2)");
    branch().exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('V1', 'I6'), ('I10', 'V1')");
    main().exec("DELETE FROM Items_units WHERE Item_id = 'I7' AND Unit_id = 2");
    for (const char* item : {"D2", "V1"}) {
      for (const char* t : {"Items_units", "Items_Barcode", "Items_prices", "Items_asm", "Items_alter"})
        main().exec(std::string("DELETE FROM ") + t + " WHERE Item_id = ?", {item});
      main().exec("DELETE FROM Items WHERE Item_id = ?", {item});
    }
    ASSERT_EQ(take(notice), "");
    EXPECT_EQ(RowsNamingNoItem(branch()), "");
    EXPECT_EQ(branch().rows("SELECT Item_id FROM Items WHERE Item_id IN ('D2', 'V1')"), "D2\n");
    EXPECT_EQ(RowsOfD2(branch()), keptD2);
    for (const char* said :
         {"The main stock deleted the unit '2' of the item 'I7'; it stays here because it is used by the stocktaking "
          "sheet lines.",
          "The main stock deleted the item 'D2'; it stays here because it is used by the stock.",
          "The stand-in 'V1' of the item 'I10' went with the item 'V1', which the main stock deleted."})
      EXPECT_NE(notice.find(said), std::string::npos) << said << "\n" << notice;

    // The main stock makes D2 again with its unit 1 alone, gives D2's old barcode 6202 to
    // I11, and makes I7's box of 30 again (read in Arabic): D2 is the main stock's again, its
    // batch price kept as a branch's batch prices are, and the barcode kept with it goes to I11.
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES "
                "('D2', 'دال ٢ جديد', 'Dee two again', 1, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 1, 1, 4, 6), "
                "('I7', 2, 30, 30, 55)");
    main().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I11', '6202')");
    {
      TLanguageScope inArabic(true);
      ASSERT_EQ(take(notice), "");
    }
    EXPECT_EQ(RowsOfD2(branch()), RowsOfD2(main()));
    EXPECT_EQ(RowsOfD2(branch()), "D2|1\n--\n--\n");
    EXPECT_EQ(branch().rows("SELECT Unit_id, Batch_ID, Sales_Price FROM Items_prices WHERE Item_id = 'D2'"),
              "1|7|4.5\n");
    EXPECT_EQ(Masters(branch(), "'LB1', 'LK'", "0"), Masters(main(), "'LB1', 'LK'", "0"));
    EXPECT_EQ(branch().rows("SELECT Item_ID FROM Items_Barcode WHERE BarCode = '6202'"), "I11\n");
    for (const char* said : {"أعاد المستودع الرئيسي إنشاء الصنف «D2»، فأصبح السجل الباقي هنا بهذا الرمز سجله من جديد.",
                             "أعطى الصنف «D2» الباقي هنا الباركود «6202» للصنف «I11» كما في المستودع الرئيسي.",
                             "حُذف الباركود «6299» من الصنف «D2» لأن المستودع الرئيسي ليس لديه هذا الباركود لهذا الصنف؛ "
                             "أضفه في المستودع الرئيسي ليبقى.",
                             "حُذف البديل «I10» من بدائل الصنف «D2» لأن المستودع الرئيسي ليس لديه هذا البديل لهذا الصنف؛ "
                             "أضفه في المستودع الرئيسي ليبقى."})
      EXPECT_NE(notice.find(said), std::string::npos) << said << "\n" << notice;

    // Deleted again, I7's box of 30 is kept again and said again; then nothing more is said.
    main().exec("DELETE FROM Items_units WHERE Item_id = 'I7' AND Unit_id = 2");
    ASSERT_EQ(take(notice), "");
    EXPECT_EQ(notice,
              "The main stock deleted the unit '2' of the item 'I7'; it stays here because it is used by the "
              "stocktaking sheet lines.");
    ASSERT_EQ(take(notice), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(RowsNamingNoItem(branch()), "");
    ExpectBooksBalance(branch().conn());
  }
}

// The item changes that make a kept item again, give its old barcode and its old name to
// other items, cut after any of their slices (the server stopped): run again, the download
// completes as an uncut one does: the item made again said once, its old barcode given, the
// barcode the main stock did not give it again dropped, all said once, whichever run did it.
TEST_P(MainStockRemovals, ItemChangesMakingAKeptItemAgainCutAfterAnySliceCompleteWhenRunAgain) {
  struct Reset {
    ~Reset() {
      db::SetSliceRows(0);
      db::SetBetweenSlicesHook(nullptr);
    }
  } reset;
  // 5 changes, a slice each: cut after the 1st to the 4th, or not at all.
  for (int cut = 0; cut <= 4; ++cut) {
    SCOPED_TRACE("cut after slice " + std::to_string(cut));
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    BranchWork();
    // D2, which has stock here, gains a barcode; then the main stock deletes it whole.
    main().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('D2', '6299')");
    ASSERT_EQ(Take(main(), branch(), Way::Changes), "");
    for (const char* t : {"Items_units", "Items_Barcode", "Items_prices", "Items_asm", "Items_alter"})
      main().exec(std::string("DELETE FROM ") + t + " WHERE Item_id = 'D2'");
    main().exec("DELETE FROM Items WHERE Item_id = 'D2'");
    ASSERT_EQ(Take(main(), branch(), Way::Changes), "");
    ASSERT_EQ(RowsOfD2(branch()), "D2|1\n--\n6202\n6299\n--\n");

    // Made again with its unit 1 alone; its old barcode goes to I11, its old name to I12.
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES "
                "('D2', 'دال ٢ جديد', 'Dee two again', 1, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 1, 1, 4, 6)");
    main().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I11', '6202')");
    main().exec("UPDATE Items SET Name_e = 'Dee two' WHERE Item_id = 'I12'");
    main().exec("UPDATE Items SET Name_a = 'دال ٢' WHERE Item_id = 'I12'");
    db::SetSliceRows(1);
    int between = 0;
    db::SetBetweenSlicesHook([&] {
      if (++between == cut) throw std::runtime_error("the server stopped");
    });
    if (cut > 0) {
      EXPECT_THROW(Take(main(), branch(), Way::Changes), std::runtime_error);
    }
    db::SetBetweenSlicesHook(nullptr);
    const char* given = "The item 'D2', kept here, gave its barcode '6202' to the item 'I11' as at the main stock.";
    if (cut == 3) {
      // Cut after the barcode was given, then refused at a later change (a name the branch's
      // own item holds): the refusal says what the cut run did, and the run that completes
      // does not say it again.
      branch().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('OWN', 'خاص', 'Own one', 1)");
      main().exec("UPDATE Items SET Name_e = 'Own one' WHERE Item_id = 'I10'");
      const std::string why = Take(main(), branch(), Way::Changes);
      EXPECT_NE(why.find("'Own one'"), std::string::npos) << why;
      EXPECT_NE(why.find(given), std::string::npos) << why;
      branch().exec("DELETE FROM Items WHERE Item_id = 'OWN'");
    }
    std::string notice;
    ASSERT_EQ(Take(main(), branch(), Way::Changes, &notice), "");
    db::SetSliceRows(0);
    EXPECT_EQ(Masters(branch(), "'LB1', 'LK'", "0"), Masters(main(), "'LB1', 'LK'", "0"));
    EXPECT_EQ(RowsOfD2(branch()), "D2|1\n--\n--\n");
    EXPECT_EQ(branch().rows("SELECT Item_ID FROM Items_Barcode WHERE BarCode = '6202'"), "I11\n");
    // The run that completes says what the download did, what the slices of the run cut
    // before it did among it, each once.
    EXPECT_EQ(notice.find(given) != std::string::npos, cut != 3) << notice;
    for (const char* said :
         {"The main stock made the item 'D2' again; the one kept here under that code is its record again.",
          "The barcode '6299' of the item 'D2' was removed because the main stock does not have it for that item; "
          "add it at the main stock to keep it."}) {
      const size_t at = notice.find(said);
      EXPECT_NE(at, std::string::npos) << said << "\n" << notice;
      if (at != std::string::npos) {
        EXPECT_EQ(notice.find(said, at + 1), std::string::npos) << said << "\n" << notice;
      }
    }
    ASSERT_EQ(Take(main(), branch(), Way::Changes, &notice), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(Masters(branch(), "'LB1', 'LK'", "0"), Masters(main(), "'LB1', 'LK'", "0"));
    EXPECT_EQ(RowsNamingNoItem(branch()), "");
    ExpectBooksBalance(branch().conn());
  }
}

// A barcode, a unit, a kit's part and a stand-in the branch added to items the main stock has
// stay while item changes come (they carry what the main stock changed), and go at all items
// data, which leaves the items as the main stock has them, each said in the session's language
// with what to do to keep it. One the main stock changed or removed is not the branch's to add:
// it goes unsaid, as a removal there does.
TEST_P(MainStockRemovals, RowsTheBranchAddedToAMainStockItemGoAtAllItemsDataAndAreSaid) {
  const std::optional<std::string> fresh = Fresh();
  if (!fresh) GTEST_SKIP();
  ASSERT_EQ(*fresh, "");
  // The branch's rows of I6 and of the kit K1, each table's ended by "--".
  const char* selects[] = {"SELECT BarCode FROM Items_Barcode WHERE Item_ID = 'I6' ORDER BY BarCode",
                           "SELECT Unit_id FROM Items_units WHERE Item_id = 'I6' ORDER BY Unit_id",
                           "SELECT Asm_id FROM Items_asm WHERE Item_id = 'K1' ORDER BY Asm_id",
                           "SELECT Item_id, Alter_id FROM Items_alter WHERE Item_id IN ('I6', 'I10') ORDER BY Item_id"};
  const auto held = [&] {
    std::string out;
    for (const char* select : selects) out += branch().rows(select) + "--\n";
    return out;
  };
  // Each language's run also adds its own unit 7 to an item of the main stock, named by a
  // stocktaking sheet's line here: it stays, said as a unit the main stock does not have.
  const struct {
    bool arabic;
    const char* keptItem;
    const char* said;
  } cases[] = {{false, "I7",
                "The barcode '7001' of the item 'I6' was removed because the main stock does not have it for that "
                "item; add it at the main stock to keep it.\r\n"
                "The unit '7' of the item 'I6' was removed because the main stock does not have it for that item; "
                "add it at the main stock to keep it.\r\n"
                "The main stock does not have the unit '7' for the item 'I7'; it stays here because it is used by "
                "the stocktaking sheet lines.\r\n"
                "The part 'I7' of the kit 'K1' was removed because the main stock does not have it for that kit; "
                "add it at the main stock to keep it.\r\n"
                "The stand-in 'I7' of the item 'I6' was removed because the main stock does not have it for that "
                "item; add it at the main stock to keep it."},
               {true, "I8", "حُذف الباركود «7001» من الصنف «I6» لأن المستودع الرئيسي ليس لديه هذا الباركود لهذا الصنف؛ أضفه في "
                      "المستودع الرئيسي ليبقى.\r\n"
                      "حُذفت الوحدة «7» من الصنف «I6» لأن المستودع الرئيسي ليس لديه هذه الوحدة لهذا الصنف؛ أضفها في "
                      "المستودع الرئيسي لتبقى.\r\n"
                      "ليس لدى المستودع الرئيسي الوحدة «7» للصنف «I8»، وبقيت هنا لأنها مستخدمة في: أصناف أوراق "
                      "الجرد.\r\n"
                      "حُذف المكوّن «I7» من الطقم «K1» لأن المستودع الرئيسي ليس لديه هذا المكوّن لهذا الطقم؛ أضفه في "
                      "المستودع الرئيسي ليبقى.\r\n"
                      "حُذف البديل «I7» من بدائل الصنف «I6» لأن المستودع الرئيسي ليس لديه هذا البديل لهذا الصنف؛ أضفه في "
                      "المستودع الرئيسي ليبقى."}};
  for (const auto& c : cases) {
    TLanguageScope language(c.arabic);
    branch().exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I6', '7001')");
    branch().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('I6', 7, 3, 1, 2)");
    branch().exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'I7', 1)");
    branch().exec("INSERT INTO Items_alter (Item_id, Alter_id) VALUES ('I6', 'I7')");
    branch().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES (?, 7, 5, 1, 2)", {c.keptItem});
    branch().exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 9, 20240302)");
    branch().exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty) "
                  "VALUES (1, 9, ?, 0, 0, 1, 7, 5)",
                  {c.keptItem});
    main().exec("UPDATE Items_units SET Price = Price + 1 WHERE Item_id = 'I6' AND Unit_id = 1");
    std::string notice;
    ASSERT_EQ(Take(main(), branch(), Way::Changes, &notice), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(held(), "6206\n7001\n--\n1\n2\n7\n--\nI6\nI7\nI8\n--\nI10|I11\nI6|I7\n--\n");
    ASSERT_EQ(Take(main(), branch(), Way::AllItems, &notice), "");
    EXPECT_EQ(notice, c.said);
    EXPECT_EQ(held(), "6206\n--\n1\n2\n--\nI6\nI8\n--\nI10|I11\n--\n");
    EXPECT_EQ(branch().rows("SELECT Item_id FROM Items_units WHERE Unit_id = 7"), std::string(c.keptItem) + "\n");
    // The sheet done with, the unit is the branch's to delete.
    branch().exec("DELETE FROM Stock_b WHERE Store_id = 1 AND Trans_id = 9");
    branch().exec("DELETE FROM Stock_a WHERE Store_id = 1 AND Trans_id = 9");
    branch().exec("DELETE FROM Items_units WHERE Unit_id = 7");
    EXPECT_EQ(Masters(branch(), "''", "0"), Masters(main(), "''", "0"));
  }
  // The main stock changes I6's barcode, moves D1's to I6, and removes I6's box of 30, the kit's
  // part I8 and I10's stand-in: the rows the branch had from the main stock go as the main
  // stock's removals do, with nothing for the user to add.
  main().exec("UPDATE Items_Barcode SET BarCode = '6207' WHERE Item_ID = 'I6' AND BarCode = '6206'");
  main().exec("UPDATE Items_Barcode SET Item_ID = 'I6' WHERE Item_ID = 'D1' AND BarCode = '6201'");
  main().exec("DELETE FROM Items_units WHERE Item_id = 'I6' AND Unit_id = 2");
  main().exec("DELETE FROM Items_asm WHERE Item_id = 'K1' AND Asm_id = 'I8'");
  main().exec("DELETE FROM Items_alter WHERE Item_id = 'I10'");
  std::string notice;
  ASSERT_EQ(Take(main(), branch(), Way::AllItems, &notice), "");
  EXPECT_EQ(notice, "");
  EXPECT_EQ(held(), "6201\n6207\n--\n1\n--\nI6\n--\n--\n");
  EXPECT_EQ(Masters(branch(), "''", "0"), Masters(main(), "''", "0"));
  ExpectBooksBalance(branch().conn());
}

// A kept item's deletion taken by item changes, and the item made again with fewer units
// taken by either way: its units the main stock does not give it again (its own once, and one
// the branch added), which sheets here name, stay and are said once as units the main stock
// does not have, never as ones it deleted; the rest is the main stock's.
TEST_P(MainStockRemovals, AKeptItemMadeAgainWithFewerUnitsKeepsTheUnitItsRowsNameByEitherWay) {
  for (const Way way : {Way::AllItems, Way::Changes}) {
    SCOPED_TRACE(WayName(way));
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    BranchWork();
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 2, 30, 30, 55)");
    std::string notice;
    ASSERT_EQ(Take(main(), branch(), Way::Changes, &notice), "");
    // Sheets here name D2's box of 30 (the main stock's) and the bag the branch gave it.
    branch().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 7, 3, 1, 2)");
    branch().exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 2, 20240303)");
    branch().exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty) "
                  "VALUES (1, 1, 'D2', 0, 0, 1, 2, 30), (1, 2, 'D2', 0, 0, 1, 7, 3)");
    for (const char* t : {"Items_units", "Items_Barcode", "Items_prices", "Items_asm", "Items_alter"})
      main().exec(std::string("DELETE FROM ") + t + " WHERE Item_id = 'D2'");
    main().exec("DELETE FROM Items WHERE Item_id = 'D2'");
    ASSERT_EQ(Take(main(), branch(), Way::Changes, &notice), "");
    EXPECT_EQ(notice, "The main stock deleted the item 'D2'; it stays here because it is used by the stock.");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id) VALUES "
                "('D2', 'دال ٢ جديد', 'Dee two again', 1, 1)");
    main().exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D2', 1, 1, 4, 6)");
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    // Each way says the same, item changes in the order the changes come.
    const auto lines = [](const std::string& text) {
      std::multiset<std::string> out;
      for (size_t at = 0, next; at <= text.size(); at = next + 2) {
        next = text.find("\r\n", at);
        if (next == std::string::npos) next = text.size();
        out.insert(text.substr(at, next - at));
      }
      return out;
    };
    EXPECT_EQ(lines(notice),
              lines("The barcode '6202' of the item 'D2' was removed because the main stock does not have it for that "
                    "item; add it at the main stock to keep it.\r\n"
                    "The main stock does not have the unit '2' for the item 'D2'; it stays here because it is used by the "
                    "stocktaking sheet lines.\r\n"
                    "The main stock does not have the unit '7' for the item 'D2'; it stays here because it is used by the "
                    "stocktaking sheet lines.\r\n"
                    "The main stock made the item 'D2' again; the one kept here under that code is its record again."));
    ASSERT_EQ(Take(main(), branch(), way, &notice), "");
    EXPECT_EQ(notice, "");
    EXPECT_EQ(branch().rows("SELECT Unit_id, Qty, Price FROM Items_units WHERE Item_id = 'D2' ORDER BY Unit_id"),
              "1|1|6\n2|30|55\n7|3|2\n");
    const std::string d2 = "SELECT Item_id, Name_a, Name_e, Group_id, Unit_id FROM Items WHERE Item_id = 'D2'";
    EXPECT_EQ(branch().rows(d2), main().rows(d2));
    EXPECT_EQ(branch().rows("SELECT Count(*) FROM Options WHERE Option_name = 'MainDeleted:Items:D2'"), "0\n");
    const std::string kept = "'LB1', 'LK', 'D2'";
    EXPECT_EQ(Masters(branch(), kept, "0"), Masters(main(), kept, "0"));
    EXPECT_EQ(RowsNamingNoItem(branch()), "");
    ExpectBooksBalance(branch().conn());
  }
}

// Kits that hold kits, themselves among them, are refused whole by either way, naming the
// kit, the field and the part.
TEST_P(MainStockRemovals, KitsHoldingKitsAreRefusedWholeByEitherWay) {
  for (const Way way : {Way::AllItems, Way::Changes}) {
    SCOPED_TRACE(WayName(way));
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    const std::string before = Masters(branch(), "''", "0");
    main().exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES ('ZK1', 'ز١', 'Zk one', 1, 1), "
                "('ZK2', 'ز٢', 'Zk two', 1, 1)");
    main().exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('ZK1', 'ZK1', 1), ('ZK1', 'ZK2', 1)");
    const std::string refusal = Take(main(), branch(), way);
    EXPECT_NE(refusal.find("The field 'component item code' of the kit 'ZK1' holds 'ZK1', the kit itself: Can't add "
                           "an assembled Item. The whole package was refused and nothing was changed."),
              std::string::npos)
        << refusal;
    EXPECT_EQ(refusal.rfind("Kit components (row 3", 0), 0u) << refusal;
    EXPECT_EQ(Masters(branch(), "''", "0"), before);
    // A kit inside another (without itself) is refused the same way.
    main().exec("DELETE FROM Items_asm WHERE Item_id = 'ZK1' AND Asm_id = 'ZK1'");
    // (The item changes still hold the first insert, refused again.)
    const std::string again = Take(main(), branch(), way);
    EXPECT_NE(again.find(way == Way::AllItems ? "holds 'ZK2', a kit itself: Can't add an assembled Item."
                                              : "Can't add an assembled Item."),
              std::string::npos)
        << again;
    EXPECT_EQ(Masters(branch(), "''", "0"), before);
    ExpectBooksBalance(branch().conn());
  }
}

// A new group of the main stock takes the name of a group of the branch's own: refused by
// either way, naming both groups, the name and what to do, in both languages.
TEST_P(MainStockRemovals, AGroupOfTheBranchsOwnKeepsItsNameAndTheRefusalNamesBothGroups) {
  for (const Way way : {Way::Changes, Way::AllItems}) {
    SCOPED_TRACE(WayName(way));
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    branch().exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (20, 'خاصة', 'Own')");
    main().exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (21, 'خاصة', 'Special')");
    const std::string before = Masters(branch(), "''", "0") + branch().rows("SELECT * FROM IGroups ORDER BY Group_id");
    const std::string english = Take(main(), branch(), way);
    EXPECT_NE(english.find(way == Way::Changes
                               ? "which the group 20 already has, so the whole package was refused and nothing was "
                                 "changed. Change the group name of the group 20 here, then download again."
                               : "which the group 20 already has, so the whole package was refused and nothing was "
                                 "changed. The group 20 is not one the main stock sends: change its group name here, "
                                 "then download again."),
              std::string::npos)
        << english;
    std::string arabic;
    {
      TLanguageScope inArabic(true);
      arabic = Take(main(), branch(), way);
    }
    EXPECT_NE(arabic.find(way == Way::Changes
                              ? "«خاصة»، وهو اسم المجموعة للمجموعة 20، فرفضت الحزمة كلها ولم يتغير شيء. غيّر اسم المجموعة "
                                "للمجموعة 20 هنا، ثم نزّل من جديد."
                              : "«خاصة»، وهو اسم المجموعة للمجموعة 20، فرفضت الحزمة كلها ولم يتغير شيء. المجموعة 20 ليست "
                                "مما يرسله المستودع الرئيسي: غيّر اسم المجموعة لها هنا، ثم نزّل من جديد."),
              std::string::npos)
        << arabic;
    EXPECT_NE(arabic.find(" في الحزمة لها اسم المجموعة «خاصة»"), std::string::npos) << arabic;
    EXPECT_EQ(Masters(branch(), "''", "0") + branch().rows("SELECT * FROM IGroups ORDER BY Group_id"), before);
    ExpectBooksBalance(branch().conn());
  }
}

// A main-stock item the branch renamed, or gave a barcode of its own, whose name or barcode
// the main stock then gives another item: item changes cannot tell it from an item of the
// branch's own, so the refusal names both items, the value and what to do without saying
// whose it is, in both languages; done, the download goes through and the branch equals the
// main stock.
TEST_P(MainStockRemovals, AValueAMainStockItemTookHereIsRefusedByItemChangesWithoutSayingWhoseItIs) {
  struct Case {
    const char* here;  // what the branch did to I6
    const char* main;  // what the main stock does
    const char* english;
    const char* arabic;
    const char* mend;  // the user does what the words say
  };
  const Case cases[] = {
      {"UPDATE Items SET Name_e = 'Sixish' WHERE Item_id = 'I6'", "UPDATE Items SET Name_e = 'Sixish' WHERE Item_id = 'I8'",
       "Items (row 1): The item I8 of the package has the English name 'Sixish', which the item I6 already has, so the whole package "
       "was refused and nothing was changed. Change the English name of the item I6 here, then download again.",
       "الأصناف (السطر 1): الصنف I8 في الحزمة له الاسم الإنجليزي «Sixish»، وهو الاسم الإنجليزي للصنف I6، فرفضت الحزمة كلها ولم يتغير شيء. "
       "غيّر الاسم الإنجليزي للصنف I6 هنا، ثم نزّل من جديد.",
       "UPDATE Items SET Name_e = 'Six' WHERE Item_id = 'I6'"},
      {"INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I6', '7100')",
       "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('I8', '7100')",
       "Item barcodes (row 1): The item I8 of the package has the barcode '7100', which the item I6 already has, so the whole package was "
       "refused and nothing was changed. Change the barcode of the item I6 here, then download again.",
       "باركود الأصناف (السطر 1): الصنف I8 في الحزمة له الباركود «7100»، وهو الباركود للصنف I6، فرفضت الحزمة كلها ولم يتغير شيء. غيّر الباركود "
       "للصنف I6 هنا، ثم نزّل من جديد.",
       "DELETE FROM Items_Barcode WHERE Item_ID = 'I6' AND BarCode = '7100'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    const std::optional<std::string> fresh = Fresh();
    if (!fresh) GTEST_SKIP();
    ASSERT_EQ(*fresh, "");
    branch().exec(c.here);
    main().exec(c.main);
    const std::string before = Masters(branch(), "''", "0");
    EXPECT_EQ(Take(main(), branch(), Way::Changes), c.english);
    {
      TLanguageScope inArabic(true);
      EXPECT_EQ(Take(main(), branch(), Way::Changes), c.arabic);
    }
    EXPECT_EQ(Masters(branch(), "''", "0"), before);
    branch().exec(c.mend);
    ASSERT_EQ(Take(main(), branch(), Way::Changes), "");
    EXPECT_EQ(Masters(branch(), "''", "0"), Masters(main(), "''", "0"));
    ExpectBooksBalance(branch().conn());
  }
}

EXCHANGE_DIRECTIONS(MainStockRemovals);

}  // namespace
}  // namespace exchangetest
