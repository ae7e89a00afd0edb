// The master-data package: written on one engine, carried in a zip file, read on the other.
#include <filesystem>

#include "ExchangeFixture.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"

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

TEST_P(MasterData, ExistingRowsAreUpdatedAndOthersKept) {
  Seed(*from);
  // The receiver already has a unit under another name, a kit component with another
  // quantity, a component the package does not carry, and a barcode of its own.
  to->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قديم', 'Old')");
  to->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('K1', 'ك', 'K', 1), ('P9', 'ت', 'Nine', 1)");
  to->exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'P1', 9), ('K1', 'P9', 3)");
  to->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P9', '999')");
  TExpVoucher exp;
  int t = 0, d = 0;
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(to->ado(), exp.Items_Export_Rec_gen(from->ado(), t, d))) << imp.ErrorMsg;
  EXPECT_EQ(to->rows("SELECT Name_e FROM LUnit WHERE Item_id = 1"), "Box\n");
  EXPECT_EQ(to->rows("SELECT Asm_id, Qty FROM Items_asm WHERE Item_id = 'K1' ORDER BY Asm_id"), "P1|2\nP2|0.5\nP9|3\n");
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

TEST_P(MasterDataOneSide, ChildWithRowCountZeroIsSkipped) {
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Data_Import_All(
      side->ado(),
      "<ItemsData><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>"
      "<Items TN=\"Items\" RN=\"0\"><R I=\"P1\" a=\"ب\" e=\"P\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" "
      "Cs=\"-1\" C=\"\"/></Items>"
      "<Items TN=\"Items\" RN=\"1\"><R I=\"P2\" a=\"ت\" e=\"Q\" G=\"Null\" U=\"1\" UD=\"0\" Ia=\"0\" Cb=\"-1\" "
      "Cs=\"0\" C=\"\"/></Items></ItemsData>"))
      << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Item_id, Group_id, Can_buy, Can_sell, Country_Of_Origin_id FROM Items"),
            "P2|NULL|1|0|NULL\n");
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

}  // namespace
}  // namespace exchangetest
