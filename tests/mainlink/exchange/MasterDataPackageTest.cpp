// The master-data package: written on one engine, carried in a zip file, read on the other.
#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "ExchangeFixture.h"
#include "engines/stock/DocumentPosting.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "foundation/routines/LanguageScope.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace exchangetest {
namespace {

namespace fs = std::filesystem;

// Every column the package carries, table by table.
std::string MasterRows(Side& s) {
  return s.rows("SELECT Item_id, Name_a, Name_e FROM LUnit ORDER BY Item_id") + "--\n" +
         s.rows("SELECT Group_id, Group_name, Group_name_e, Parent_id FROM IGroups ORDER BY Group_id") + "--\n" +
         s.rows("SELECT Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
                "Country_Of_Origin_id FROM Items ORDER BY Item_id") +
         "--\n" + s.rows("SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY Item_ID, BarCode") + "--\n" +
         s.rows("SELECT Item_id, Unit_id, Qty, Cost, Price FROM Items_units ORDER BY Item_id, Unit_id") + "--\n" +
         s.rows("SELECT Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price FROM Items_prices "
                "ORDER BY Item_id, Unit_id, Batch_ID, Exp_Date") +
         "--\n" + s.rows("SELECT Item_id, Asm_id, Qty FROM Items_asm ORDER BY Item_id, Asm_id") + "--\n" +
         s.rows("SELECT Item_id, Alter_id, Remarks FROM Items_alter ORDER BY Item_id, Alter_id");
}

// Units, groups (one without a parent), items with Arabic names and apostrophes, a null
// group and country, a unit without cost or price, a batch price without a purchase price,
// a kit and alternatives (one without remarks).
void Seed(Side& s) {
  s.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip''s')");
  s.exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES "
         "(1, 'أدوية', 'Medicines', NULL), (2, 'مسكنات', 'Pain''killers', 1)");
  s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
         "Country_Of_Origin_id) VALUES "
         "('P1', 'بانادول', 'Panadol', 2, 1, 1, 0, 1, 1, 20), "
         "('P2', 'دواء الأطفال''s', 'Children''s syrup', NULL, 2, 0, 0, 0, 1, NULL), "
         "('K1', 'طقم', 'Kit', 1, 1, 0, 1, 1, 0, NULL)");
  s.exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P1', '6221'), ('P1', '6222'), ('P2', 'A''1')");
  s.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES "
         "('P1', 1, 1, 2.5, 3.75), ('P1', 2, 12, NULL, NULL), ('P2', 2, 1, 0.125, 7)");
  s.exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
         "('P1', 1, 7, 20261231, NULL, 4.5), ('P1', 1, 0, 0, 2.5, 3.75)");
  s.exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'P1', 2), ('K1', 'P2', 0.5)");
  s.exec("INSERT INTO Items_alter (Item_id, Alter_id, Remarks) VALUES ('P1', 'P2', 'for kids''s'), ('P2', 'P1', NULL)");
}

// What the receiving side must hold: the sender's rows with missing costs and prices as 0.
std::string Expected(Side& s) {
  const std::string r = MasterRows(s);
  s.exec("UPDATE Items_units SET Cost = COALESCE(Cost, 0), Price = COALESCE(Price, 0)");
  s.exec("UPDATE Items_prices SET Purch_Price = COALESCE(Purch_Price, 0), Sales_Price = COALESCE(Sales_Price, 0)");
  std::string e = MasterRows(s);
  EXPECT_NE(r, e);  // the fixture does have missing prices
  return e;
}

// Through a package file and back.
std::string ThroughZip(const std::string& xml) {
  const fs::path file = fs::temp_directory_path() / ("kmaster_" + std::to_string(::getpid()) + ".zip");
  TExpVoucher exp;
  EXPECT_TRUE(exp.ConvertXmlStrToCompressedFile(file.string(), xml)) << exp.ErrorMsg;
  TImportVoucher imp;
  std::string back = imp.CompressedFileToConvertXmlStr(file.string());
  EXPECT_EQ(imp.ErrorMsg, "");
  fs::remove(file);
  return back;
}

class MasterData : public TwoSides {};

TEST_P(MasterData, RoundTripCarriesEveryRowAndReadingTwiceEqualsOnce) {
  Seed(*from);
  const std::string sent = MasterRows(*from);
  TExpVoucher exp;
  int time = 0, date = 0;
  const std::string xml = exp.Items_Export_Rec_gen(from->ado(), time, date);
  ASSERT_EQ(exp.ErrorMsg, "");
  ASSERT_FALSE(xml.empty());
  // The writer changes nothing: the sender keeps its missing prices.
  EXPECT_EQ(MasterRows(*from), sent);

  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(to->ado(), ThroughZip(xml))) << imp.ErrorMsg;
  const std::string expected = Expected(*from);
  EXPECT_EQ(MasterRows(*to), expected);

  ASSERT_TRUE(imp.Items_Data_Import_All(to->ado(), xml)) << imp.ErrorMsg;
  EXPECT_EQ(MasterRows(*to), expected);
}

TEST_P(MasterData, ExistingRowsAreUpdatedAndABroughtKitTakesExactlyThePackagesParts) {
  Seed(*from);
  // The receiver already has a unit under another name, a kit component with another
  // quantity, a component the package does not carry (removed: the kit is the main stock's),
  // and a barcode of an item of its own.
  to->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قديم', 'Old')");
  to->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('K1', 'ك', 'K', 1), ('P9', 'ت', 'Nine', 1)");
  to->exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'P1', 9), ('K1', 'P9', 3)");
  to->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P9', '999')");
  TExpVoucher exp;
  int t = 0, d = 0;
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(to->ado(), exp.Items_Export_Rec_gen(from->ado(), t, d))) << imp.ErrorMsg;
  EXPECT_EQ(to->rows("SELECT Name_e FROM LUnit WHERE Item_id = 1"), "Box\n");
  EXPECT_EQ(to->rows("SELECT Asm_id, Qty FROM Items_asm WHERE Item_id = 'K1' ORDER BY Asm_id"), "P1|2\nP2|0.5\n");
  EXPECT_EQ(to->rows("SELECT BarCode FROM Items_Barcode WHERE Item_ID = 'P9'"), "999\n");
}

EXCHANGE_DIRECTIONS(MasterData);

class MasterDataOneSide : public OneSide {};

TEST_P(MasterDataOneSide, NoUnitsMeansNothingToSend) {
  side->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('P1', 'ب', 'P', 1)");
  TExpVoucher exp;
  int t = 0, d = 0;
  EXPECT_EQ(exp.Items_Export_Rec_gen(side->ado(), t, d), "");
  EXPECT_EQ(exp.ErrorMsg, "");
  TImportVoucher imp;
  EXPECT_TRUE(imp.Items_Data_Import_All(side->ado(), ""));
}

// Every part is read, or the package is refused naming the part: a part this program does
// not read, a part whose row count is not what it holds, a row naming a unit neither the
// package nor the receiver has.
TEST_P(MasterDataOneSide, APartSkippedOrARowNamingNothingRefusesThePackage) {
  const std::string units = "<Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>";
  const std::string item = "<R I=\"P1\" a=\"ب\" e=\"P\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"\"/>";
  struct Case {
    const char* name;
    std::string parts, english, arabic;
  };
  const Case cases[] = {
      {"units under another name",
       "<Units TN=\"Units\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units><Items TN=\"Items\" RN=\"1\">" + item + "</Items>",
       "The package holds a part named 'Units' that is not a part of items data, so the whole package was refused "
       "and nothing was changed.",
       "في الحزمة جزء باسم «Units» ليس من أجزاء بيانات الأصناف، فرفضت الحزمة كلها ولم يتغير شيء."},
      {"a count of 0 over a row", units + "<Items TN=\"Items\" RN=\"0\">" + item + "</Items>",
       "The part 'Items' of the package says it holds 0 rows but holds 1, so the whole package was refused and "
       "nothing was changed.",
       "الجزء «Items» من الحزمة يذكر أن عدد سطوره 0 وفيه 1 سطراً، فرفضت الحزمة كلها ولم يتغير شيء."},
      {"a unit nobody has",
       units + "<Items TN=\"Items\" RN=\"1\"><R I=\"P1\" a=\"ب\" e=\"P\" G=\"Null\" U=\"77\" UD=\"0\" Ia=\"0\" "
               "Cb=\"-1\" Cs=\"-1\" C=\"\"/></Items>",
       "Items (row 1, 'P1'): The unit '77' is not here, so the whole package was refused and nothing was changed.",
       "الأصناف (السطر 1، «P1»): الوحدة «77» غير موجودة هنا، فرفضت الحزمة كلها ولم يتغير شيء."},
      {"an item unit in a unit nobody has",
       units + "<Items TN=\"Items\" RN=\"1\">" + item + "</Items><Items_units TN=\"Items_units\" RN=\"1\">"
               "<R I=\"P1\" U=\"77\" Q=\"1\" C=\"1\" P=\"2\"/></Items_units>",
       "Item units (row 1, 'P1'): The unit '77' is not here, so the whole package was refused and nothing was changed.",
       "وحدات الأصناف (السطر 1، «P1»): الوحدة «77» غير موجودة هنا، فرفضت الحزمة كلها ولم يتغير شيء."},
  };
  const std::string before = MasterRows(*side);
  for (const bool arabic : {false, true}) {
    TLanguageScope language(arabic);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TImportVoucher imp;
      EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), "<ItemsData>" + c.parts + "</ItemsData>"));
      EXPECT_EQ(imp.ErrorMsg, arabic ? c.arabic : c.english);
      EXPECT_EQ(MasterRows(*side), before);
    }
  }
  // An empty part with a count of 0 is read whole.
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), "<ItemsData>" + units + "<Items TN=\"Items\" RN=\"1\">" + item +
                                                         "</Items><Items_Barcode TN=\"Items_Barcode\" RN=\"0\"/></ItemsData>"))
      << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Item_id, Unit_id FROM Items"), "P1|1\n");
  ExpectBooksBalance(side->conn());
}

// A file declaring a document type or entities is no package; a number of 20 digits is too
// big, not badly written; a value of megabytes is quoted by its beginning. In both languages.
TEST_P(MasterDataOneSide, RefusalsSayWhatIsWrongInBothLanguages) {
  const std::string units = "<Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>";
  const std::string longName(5000, 'N');
  struct Case {
    const char* name;
    std::string xml, english, arabic;
  };
  const Case cases[] = {
      {"an entity", "<!DOCTYPE ItemsData [<!ENTITY d \"Bad\">]><ItemsData>" + units +
                        "<Items TN=\"Items\" RN=\"1\"><R I=\"P1\" a=\"ب\" e=\"&d;\" G=\"Null\" U=\"1\" UD=\"0\" "
                        "Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"\"/></Items></ItemsData>",
       "The file holds no package: it declares a document type or entities, which no package does. Nothing was "
       "imported.",
       "الملف لا يحتوي على حزمة: فيه تعريف لنوع المستند أو لكيانات، ولا تحتوي حزمة على ذلك. لم يتم استيراد شيء."},
      {"twenty digits", "<ItemsData>" + units + "<Items TN=\"Items\" RN=\"1\">" +
                            "<R I=\"P1\" a=\"ب\" e=\"P\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"\"/>"
                            "</Items><Items_units TN=\"Items_units\" RN=\"1\"><R I=\"P1\" U=\"1\" "
                            "Q=\"99999999999999999999\" C=\"1\" P=\"2\"/></Items_units></ItemsData>",
       "Item units (row 1, 'P1'): The field 'quantity' takes no amount this large (99999999999999999999). The whole "
       "package was refused and nothing was changed.",
       "وحدات الأصناف (السطر 1، «P1»): الحقل «الكمية» لا يقبل قيمة بهذا الحجم (99999999999999999999). رفضت الحزمة كلها "
       "ولم يتغير شيء."},
      {"a long key", "<ItemsData>" + units + "<Items TN=\"Items\" RN=\"1\"><R I=\"" + longName +
                         "\" a=\"ب\" e=\"P\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"\"/>"
                         "</Items></ItemsData>",
       "Items (row 1, '" + longName.substr(0, 40) + "\u2026'): The field 'item code' takes at most 35 characters. The "
       "whole package was refused and nothing was changed.",
       "الأصناف (السطر 1، «" + longName.substr(0, 40) + "\u2026»): الحقل «كود الصنف» يقبل 35 حرفاً على الأكثر. رفضت "
       "الحزمة كلها ولم يتغير شيء."},
  };
  const std::string before = MasterRows(*side);
  for (const bool arabic : {false, true}) {
    TLanguageScope language(arabic);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TImportVoucher imp;
      EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), c.xml));
      EXPECT_EQ(imp.ErrorMsg, arabic ? c.arabic : c.english);
      EXPECT_EQ(MasterRows(*side), before);
    }
  }
  ExpectBooksBalance(side->conn());
}

// A package that fails anywhere leaves the receiver exactly as it was.
TEST_P(MasterDataOneSide, AnyFailureRollsBackEveryTable) {
  Seed(*side);
  const std::string before = MasterRows(*side);
  const std::string good =
      "<Units TN=\"LUnit\"><R I=\"3\" a=\"زجاجة\" e=\"Bottle\"/></Units>"
      "<IGroups TN=\"IGroups\" RN=\"1\"><R G=\"5\" a=\"جديد\" e=\"New\" P=\"Null\"/></IGroups>";
  struct Case {
    const char* name;
    std::string tail;
  };
  const Case cases[] = {
      {"decimal comma", "<Items_units TN=\"Items_units\" RN=\"1\"><R I=\"P1\" U=\"1\" Q=\"1\" C=\"1,5\" P=\"2\"/>"
                        "</Items_units>"},
      {"missing key", "<Items_alter TN=\"Items_alter\" RN=\"1\"><R A=\"P1\" N=\"x\"/></Items_alter>"},
      {"flag not a number", "<Items TN=\"Items\" RN=\"1\"><R I=\"P7\" a=\"ج\" e=\"Seven\" G=\"1\" U=\"1\" UD=\"yes\" "
                            "Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/></Items>"},
      // The database refuses it: the English name is taken by another item.
      {"refused row", "<Items TN=\"Items\" RN=\"1\"><R I=\"P7\" a=\"ج\" e=\"Panadol\" G=\"1\" U=\"1\" UD=\"0\" "
                      "Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/></Items>"},
  };
  for (const Case& c : cases) {
    TImportVoucher imp;
    EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), "<ItemsData>" + good + c.tail + "</ItemsData>")) << c.name;
    EXPECT_NE(imp.ErrorMsg, "") << c.name;
    EXPECT_EQ(MasterRows(*side), before) << c.name;
  }
  TImportVoucher imp;
  EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), "<ItemsData><Units"));
  EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), "  "));
  EXPECT_EQ(MasterRows(*side), before);
}

// A package carries where the sender's item data stood; one older than what the receiver
// holds is refused whole and moves nothing back, one without a position (written before
// packages carried it) is taken only while the receiver holds no item change.
TEST_P(MasterDataOneSide, AnOlderPackageOrOneOfUnknownAgeNeverSetsNewerDataBack) {
  // The item position held (0 while none is).
  const std::string position =
      "SELECT COALESCE(MAX(Option_data), '0') FROM Options WHERE Option_name = 'Items_Log_P_ID' AND User_id = -1";
  const std::string unitRow = "<Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"";
  auto package = [&](const std::string& pid, const std::string& name) {
    return "<ItemsData" + (pid.empty() ? std::string() : " P_ID=\"" + pid + "\"") + ">" + unitRow + name +
           "\"/></Units></ItemsData>";
  };
  TImportVoucher imp;
  // Nothing held yet: a package of unknown age is taken and moves no position.
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), package("", "Old box"))) << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Name_e FROM LUnit"), "Old box\n");
  EXPECT_EQ(side->rows(position), "0\n");
  // A package at change 7 is taken and moves the position there.
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), package("7", "Box"))) << imp.ErrorMsg;
  EXPECT_EQ(side->rows(position), "7\n");

  struct Case {
    const char* what;
    std::string xml;
    std::string refusal;
  };
  const Case cases[] = {
      {"older", package("5", "Older box"),
       "This items data package is older than the items data held here (made at change 5, held up to change 7), so "
       "it was refused and nothing was changed. Download the items data from the main stock again if needed."},
      {"of unknown age", package("", "Older box"),
       "This items data package does not say when it was made, and the items data held here is newer (up to change "
       "7), so it was refused and nothing was changed. Download the items data from the main stock again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), c.xml));
    EXPECT_EQ(imp.ErrorMsg, c.refusal);
    EXPECT_EQ(side->rows("SELECT Name_e FROM LUnit"), "Box\n");
    EXPECT_EQ(side->rows(position), "7\n");
  }
  // The same position again (a resent package) is taken and keeps it.
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), package("7", "Box again"))) << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Name_e FROM LUnit"), "Box again\n");
  EXPECT_EQ(side->rows(position), "7\n");
}

EXCHANGE_ENGINES(MasterDataOneSide);

// The download of all items data written a few rows a slice, each slice a unit of its own.
class MasterDataSlices : public OneSide {
 protected:
  void SetUp() override {
    OneSide::SetUp();
    if (IsSkipped()) return;
    main = std::make_unique<Side>(GetParam());
    Seed(*main);
    TExpVoucher exp;
    int t = 0, d = 0;
    package = exp.Items_Export_Rec_gen(main->ado(), t, d);
    ASSERT_FALSE(package.empty()) << exp.ErrorMsg;
    made = std::to_string(exp.ItemsPosition);
    ASSERT_NE(made, "0");
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
  }
  std::string ItemsLog(Side& s) { return s.rows("SELECT SQL_Batch FROM Items_Log ORDER BY P_Id"); }
  std::string Position(Side& s) {
    return s.rows("SELECT COALESCE(MAX(Option_data), '0') FROM Options WHERE Option_name = 'Items_Log_P_ID' AND "
                  "User_id = -1");
  }
  // The package downloaded 4 rows a slice (units and groups, then K1 "Kit", P1, P2 and a
  // barcode, ...), another user doing `meanwhile` after the first slice. The first slice is
  // kept whatever comes after it.
  bool DownloadWithAfterFirstSlice(const std::function<void(stocktest::StockSession&)>& meanwhile,
                                   TImportVoucher& imp) {
    stocktest::StockSession other(side->database());
    db::SetSliceRows(4);
    bool done = false;
    db::SetBetweenSlicesHook([&] {
      if (!std::exchange(done, true)) meanwhile(other);
    });
    const bool ok = imp.Items_Data_Import_All(side->ado(), package);
    db::SetBetweenSlicesHook(nullptr);
    EXPECT_EQ(side->rows("SELECT Item_id, Name_e FROM LUnit ORDER BY Item_id"), "1|Box\n2|Strip's\n");
    return ok;
  }
  // The main stock's items: 2 units, 2 groups, 3 items, 3 barcodes, 3 item units, 2 batch
  // prices, 2 kit components and 2 alternatives, 19 rows, at change `made` of its log.
  std::unique_ptr<Side> main;
  std::string package, made;
};

TEST_P(MasterDataSlices, SlicesWriteWhatOneUnitWritesWhileAnotherUserSaves) {
  // Both branches hold store 1 and item Z1; one takes the package in one slice.
  Side whole(GetParam());
  for (Side* s : {side.get(), &whole}) s->holds({1}, {"Z1"});
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(whole.ado(), package)) << imp.ErrorMsg;

  BooksKept books;
  books.Start(side->session());
  stocktest::StockSession other(side->database());
  db::SetSliceRows(4);  // 19 rows: 4 + 4 + 4 + 4 + 3
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    ++between;
    EXPECT_FALSE(side->conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    // A purchase of 1 Z1 by another user goes through at once: had the download kept one
    // unit (SQLite: the write lock), it would wait out this limit and be refused.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(stocktest::PostDocument(other, {1, 1, 100 + between, 20240301, {{"Z1", 0, C("1"), {}}}}));
  });
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), package)) << imp.ErrorMsg;
  EXPECT_EQ(between, 4);
  EXPECT_EQ(MasterRows(*side), MasterRows(whole));
  EXPECT_EQ(ItemsLog(*side), ItemsLog(whole));
  EXPECT_EQ(Position(*side), made + "\n");
  EXPECT_EQ(side->rows("SELECT Qty_in, Qty_out FROM Items_stock WHERE Store_id = 1 AND Item_id = 'Z1'"), "4|0\n")
      << "four purchases of 1, one between each two slices";
  books.Check();
}

// Whatever the package holds that would be refused is found before anything is written,
// also in a row far past the first slice.
TEST_P(MasterDataSlices, ARefusalFoundInALateRowWritesNothing) {
  Seed(*side);
  // Unit 9 was deleted here: the database refuses a row naming it.
  side->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (9, 'كيس', 'Bag')");
  side->exec("DELETE FROM LUnit WHERE Item_id = 9");
  const std::string before = MasterRows(*side), log = ItemsLog(*side);
  const std::string good =
      "<Units TN=\"LUnit\"><R I=\"3\" a=\"زجاجة\" e=\"Bottle\"/></Units>"
      "<IGroups TN=\"IGroups\" RN=\"2\"><R G=\"5\" a=\"جديد\" e=\"New\" P=\"Null\"/>"
      "<R G=\"6\" a=\"آخر\" e=\"Other\" P=\"Null\"/></IGroups>";
  struct Case {
    const char* name;
    std::string tail, refusal;
  };
  const Case cases[] = {
      {"a unit deleted here",
       "<Items_units TN=\"Items_units\" RN=\"1\"><R I=\"P1\" U=\"9\" Q=\"1\" C=\"1\" P=\"2\"/></Items_units>",
       "Item units (row 1, 'P1'): The unit '9' was deleted here, so the whole package was refused and nothing was "
       "changed."},
      {"a name taken",
       "<Items TN=\"Items\" RN=\"1\"><R I=\"P7\" a=\"ج\" e=\"Panadol\" G=\"1\" U=\"1\" UD=\"0\" Ia=\"0\" "
       "Cb=\"-1\" Cs=\"-1\" C=\"Null\"/></Items>",
       "The item P7 of the package has the English name 'Panadol', which the item P1 already has, so the whole "
       "package was refused and nothing was changed. The item P1 is not one the main stock sends: change its "
       "English name here, then download again."},
      {"a decimal comma",
       "<Items_units TN=\"Items_units\" RN=\"1\"><R I=\"P1\" U=\"1\" Q=\"1\" C=\"1,5\" P=\"2\"/></Items_units>",
       ""},
  };
  db::SetSliceRows(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImportVoucher imp;
    EXPECT_FALSE(imp.Items_Data_Import_All(side->ado(), "<ItemsData>" + good + c.tail + "</ItemsData>"));
    if (c.refusal.empty())
      EXPECT_NE(imp.ErrorMsg, "");
    else
      EXPECT_EQ(imp.ErrorMsg, c.refusal);
    EXPECT_EQ(MasterRows(*side), before);
    EXPECT_EQ(ItemsLog(*side), log);
  }
  // The same row is taken when the package brings unit 9 again first.
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), "<ItemsData><Units TN=\"LUnit\"><R I=\"9\" a=\"كيس\" e=\"Bag\"/>"
                                                     "</Units>" + cases[0].tail + "</ItemsData>"))
      << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Qty, Cost, Price FROM Items_units WHERE Item_id = 'P1' AND Unit_id = 9"), "1|1|2\n");
  ExpectBooksBalance(side->conn());
}

// A slice the database refuses (here another user gave an item's name to an item of their
// own after the first slice): the slices before it stay, the user is told, and the download
// run again after the clash is mended completes.
TEST_P(MasterDataSlices, ALaterSliceRefusedKeepsEarlierOnesAndRunningAgainCompletes) {
  TImportVoucher imp;
  EXPECT_FALSE(DownloadWithAfterFirstSlice(
      [](stocktest::StockSession& other) {
        other.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('Z9', 'ز', 'Kit', 1)");
      },
      imp));
  EXPECT_EQ(imp.ErrorMsg,
            "The item K1 of the package has the English name 'Kit', which the item Z9 already has, so the download "
            "stopped part way; what was written before stays. Download all items data again to complete it. The item Z9 "
            "is not one the main stock sends: change its English name here, then download again.");
  EXPECT_EQ(side->rows("SELECT Group_id, Group_name_e FROM IGroups ORDER BY Group_id"), "1|Medicines\n2|Pain'killers\n");
  EXPECT_EQ(side->rows("SELECT Item_id FROM Items"), "Z9\n");
  EXPECT_EQ(Position(*side), "0\n") << "the position moves only with the last slice";

  side->exec("DELETE FROM Items WHERE Item_id = 'Z9'");
  ASSERT_TRUE(imp.Items_Data_Import_All(side->ado(), package)) << imp.ErrorMsg;
  EXPECT_EQ(MasterRows(*side), Expected(*main));
  EXPECT_EQ(Position(*side), made + "\n");
  ExpectBooksBalance(side->conn());
}

// Item data taken between two slices (an item-change package moved the position) stops
// the download: its older rows are not written over the newer ones, and the position stays.
TEST_P(MasterDataSlices, ItemDataTakenMeanwhileStopsTheDownload) {
  TImportVoucher imp;
  EXPECT_FALSE(DownloadWithAfterFirstSlice(
      [](stocktest::StockSession& other) {
        ASSERT_TRUE(WriteOption(other.ado, "Items_Log_P_ID", db::Value("99999"), -1));
        ASSERT_TRUE(other.conn().commit());
      },
      imp));
  EXPECT_EQ(imp.ErrorMsg,
            "Other items data was taken here while this package was being written, so the download stopped part way; "
            "what was written before stays. Download all items data again to complete it.");
  EXPECT_EQ(side->rows("SELECT Item_id FROM Items"), "");
  EXPECT_EQ(Position(*side), "99999\n");
  ExpectBooksBalance(side->conn());
}

EXCHANGE_ENGINES(MasterDataSlices);

}  // namespace
}  // namespace exchangetest
