// What arrives in a package is held to the rules of the column it fills, whatever the
// package's kind: a character reference to no character, a line break or a line separator
// in a text of one line, a text past its length, a number past every amount or past its
// column's range, and a record the receiver does not have. Each refuses the whole package,
// naming the record and the field, and the receiving database is as it was.
#include <functional>
#include <string>
#include <vector>

#include "ExchangeFixture.h"
#include "foundation/routines/LanguageScope.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "support/ExpectBooksBalance.h"

namespace exchangetest {
namespace {

// The receiver: unit 1, item P1 with its stock in store 5, stores 1 and 5.
void Seed(Side& s) {
  s.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
  s.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) VALUES "
         "(1, 'رئيسي', 'Main', 1, 0), (5, 'فرع', 'North', 0, 0)");
  s.session().item("P1", "Panadol");
  s.session().stockRow(5, "P1", 0, 0, "10", "2");
}

// Every table a package of any kind writes.
std::string Everything(Side& s) {
  return s.session().everything() + s.rows("SELECT * FROM LUnit ORDER BY Item_id") +
         s.rows("SELECT Item_id, Name_a, Name_e, Unit_id FROM Items ORDER BY Item_id") +
         s.rows("SELECT Store_id, Store_name, Store_nameE FROM Stores ORDER BY Store_id") +
         s.rows("SELECT Trans_ID, Trans_type, Store_id FROM Trans_a ORDER BY Trans_ID") +
         s.rows("SELECT Trans_id, Item_id, Qty FROM Trans_b ORDER BY Trans_id, Row_id") +
         s.rows("SELECT Store_id, Trans_id FROM Rec_Lack_item_A ORDER BY Trans_id") +
         s.rows("SELECT Trans_id, Item_id, Qty FROM Rec_Lack_item_B ORDER BY Trans_id, Row_id") +
         s.rows("SELECT Option_name, Option_data FROM Options WHERE User_id = -1 ORDER BY Option_name");
}

// One package kind: the package with the hostile text (T) or number (N) in place, how its
// reader is called, and where the refusal says the value stands (record, then field).
struct Kind {
  const char* name;
  std::string (*package)(const std::string& text, const std::string& number);
  bool (*read)(TImportVoucher&, Tx11AdoConnection&, const std::string&);
  std::string textWhere, textField, numberWhere, numberField;
  // A character reference to no character is refused before the package is read: the row
  // and the attribute as the package holds them.
  std::string referenceAt;
};

// A sound value of each slot.
const std::string kText = "P2", kNumber = "1";

std::string ItemsPackage(const std::string& t, const std::string& n) {
  return "<ItemsData P_ID=\"1\"><Units TN=\"LUnit\"><R I=\"1\" a=\"علبة\" e=\"Box\"/></Units>"
         "<IGroups TN=\"IGroups\" RN=\"0\"/><Items TN=\"Items\" RN=\"1\">"
         "<R I=\"P2\" a=\"زق\" e=\"" + t + "\" G=\"Null\" U=\"" + n +
         "\" UD=\"0\" Ia=\"0\" Cb=\"-1\" Cs=\"-1\" C=\"Null\"/></Items></ItemsData>";
}

std::string ItemChanges(const std::string& t, const std::string& n) {
  // The text as an SQL literal inside the attribute (its own character references kept).
  return "<Item_Log_Changes_Export><R R_P_ID=\"2\" SQL_Batch=\"INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, "
         "Use_date, Is_asm, Can_buy, Can_sell) VALUES ('P3', 'ثالث', '" + (t == kText ? std::string("Third") : t) +
         "', " + n +
         ", 0, 0, 1, 1)\"/></Item_Log_Changes_Export>";
}

std::string StoresPackage(const std::string& t, const std::string& n) {
  return "<Stores><R Store_Id=\"" + (n == kNumber ? std::string("7") : n) + "\" Store_name=\"" + t +
         "\" Store_namee=\"West\" Is_Main_store=\"0\" Is_Expiry_store=\"0\"/></Stores>";
}

std::string WholeStock(const std::string& t, const std::string& n) {
  return "<Items_stock Store_Id=\"5\" P_ID=\"0\"><R Store_Id=\"5\" I=\"" + (t == kText ? std::string("P1") : t) +
         "\" B=\"" + (n == kNumber ? std::string("0") : n) + "\" E=\"0\" QI=\"1\" QO=\"0\" QB=\"0\"/></Items_stock>";
}

std::string StockChanges(const std::string& t, const std::string& n) {
  return "<Item_Stock_Log_Changes_Export Store_Id=\"5\"><R P_ID=\"1\" SQL_Batch=\"INSERT INTO Items_stock (Item_id, "
         "Store_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES ('" + (t == kText ? std::string("P1") : t) +
         "', 5, " + n + ", 0, 4, 0, 0)\"/></Item_Stock_Log_Changes_Export>";
}

std::string Lacking(const std::string& t, const std::string& n) {
  return "<LackingRequest><ItemLacking UserName=\"North\" StoreId=\"5\" Trans_type=\"1\" Trans_Id=\"9\" "
         "Trans_date=\"20261201\"/><R Row_id=\"1\" Item_id=\"" + (t == kText ? std::string("P1") : t) +
         "\" Qty=\"2\" Unit_id=\"" + n + "\" Unit_qty=\"1\" CurrentItemQty=\"0\" LastMonthSoldItemQty=\"0\"/>"
         "</LackingRequest>";
}

std::string Transfers(const std::string& t, const std::string& n) {
  return "<ItemTransfer><Transfer FromStock=\"5\" ToStock=\"1\" trans_date=\"20261201\" Remarks=\"\" Trans_Id=\"4\">"
         "<R Row_id=\"1\" Item_id=\"" + (t == kText ? std::string("P1") : t) + "\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"2\" Unit_id=\"" +
         n + "\" Unit_qty=\"1\" Cost=\"0\" Price=\"0\"/></Transfer>"
         "</ItemTransfer>";
}

const Kind kKinds[] = {
    {"items package", ItemsPackage,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.Items_Data_Import_All(c, x); },
     "Items (row 1, 'P2'): ", "'English name'", "Items (row 1, 'P2'): ", "'unit'", "Items (row 1, 'P2'): The field 'English name'"},
    {"items data updates", ItemChanges,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.Item_Log_Changes_Import(c, x); },
     "Items (row 1): ", "'English name'", "Items (row 1): ", "'unit'",
     "Item changes (row 1): The field 'change'"},
    {"stores", StoresPackage,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.Stores_Data_Update(c, x); },
     "Stores (row 1): ", "'store name'", "Stores (row 1): ", "'store'", "Stores (row 1): The field 'store name'"},
    {"whole stock", WholeStock,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.ItemsStock_Import_Rec_gen(c, x); },
     "Stock (row 1): ", "'item code'", "Stock (row 1): ", "'batch'", "Stock (row 1): The field 'item code'"},
    {"stock changes", StockChanges,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       return i.Items_Stock_Log_Changes_Import(c, x);
     },
     "Stock (row 1): ", "'item code'", "Stock (row 1): ", "'batch'",
     "Stock changes (row 1): The field 'change'"},
    {"lacking request", Lacking,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.ItemLacking_Import_Rec(c, x, 1); },
     "Lacking request (row 1): ", "'item code'", "Lacking request (row 1): ", "'unit'",
     "Lacking request (row 1): The field 'item code'"},
    {"transfer vouchers", Transfers,
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       std::string ids;
       return i.ItemTransfer_Import_Rec(c, x, ids, "4");
     },
     "Voucher 4 (row 1): ", "'item code'", "Voucher 4 (row 1): ", "'unit'", "Voucher 4 (row 1): The field 'item code'"},
};

// One hostile value: in the text slot or the number slot, and what the refusal says of it.
struct Hostile {
  const char* rule;
  bool inText;
  std::string value, why;
  bool reference = false;
};

const std::string kRefused = " The whole package was refused and nothing was changed.";

const Hostile kHostile[] = {
    // pugixml wraps &#x100000000; to the character 0 and would cut the text there.
    {"a reference past U+10FFFF", true, "Zq&#x100000000;",
     "refers to a character that does not exist (&#x100000000;)." + kRefused, true},
    {"a reference to a surrogate", true, "Zq&#xD800;", "refers to a character that does not exist (&#xD800;)." + kRefused,
     true},
    {"CR LF in a text of one line", true, "Zq&#13;&#10;x",
     "takes one line, without a line break or a tab (U+000D)." + kRefused},
    {"U+2028 in a text of one line", true, "Zq&#x2028;x",
     "takes one line, without a line break or a tab (U+2028)." + kRefused},
    {"a text past its length", true, std::string(101, 'x'), "takes at most "},
    {"a number past 32 bits", false, "4294967297", "(4294967297)." + kRefused},
};

class ValueRules : public OneSide {};

TEST_P(ValueRules, EveryPackageKindRefusesAHostileValueWholeNamingRecordAndField) {
  Side& s = *side;
  Seed(s);
  BooksKept books;
  books.Start(s.session());
  const std::string before = Everything(s);
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    for (const Hostile& h : kHostile) {
      SCOPED_TRACE(h.rule);
      const std::string xml = h.inText ? k.package(h.value, kNumber) : k.package(kText, h.value);
      TImportVoucher imp;
      EXPECT_FALSE(k.read(imp, s.ado(), xml));
      const std::string at = h.reference ? k.referenceAt + " "
                                         : (h.inText ? k.textWhere + "The field " + k.textField + " "
                                                     : k.numberWhere + "The field " + k.numberField + " ");
      EXPECT_EQ(imp.ErrorMsg.rfind(at, 0), 0u) << imp.ErrorMsg;
      EXPECT_NE(imp.ErrorMsg.find(h.why), std::string::npos) << imp.ErrorMsg;
      EXPECT_EQ(Everything(s), before);
    }
  }
  books.Check();
  // The same packages with sound values are taken: the refusals were the values'.
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    TImportVoucher imp;
    EXPECT_TRUE(k.read(imp, s.ado(), k.package(kText, kNumber))) << imp.ErrorMsg;
  }
  EXPECT_NE(Everything(s), before);
}

// A value a package leaves out is said by where it stands in the user's words: the row of its
// part, or the package itself; never by the package's element names.
TEST_P(ValueRules, AValueLeftOutIsSaidByItsRowOrThePackage) {
  Side& s = *side;
  Seed(s);
  BooksKept books;
  books.Start(s.session());
  const std::string before = Everything(s);
  struct Case {
    const Kind& kind;
    std::string xml, english, arabic;
  };
  const Case cases[] = {
      {kKinds[1], "<Item_Log_Changes_Export><R R_P_ID=\"2\"/></Item_Log_Changes_Export>",
       "Item changes (row 1): The field 'change' has no value.", "تعديلات الأصناف (السطر 1): الحقل «التغيير» بدون قيمة."},
      {kKinds[4], "<Item_Stock_Log_Changes_Export><R P_ID=\"1\" SQL_Batch=\"DELETE FROM Items_stock WHERE Store_id = 5\"/>"
                  "</Item_Stock_Log_Changes_Export>",
       "The package has no value for the field 'store'.", "الحزمة بدون قيمة للحقل «المستودع»."},
      {kKinds[3], "<Items_stock Store_Id=\"5\" P_ID=\"0\"><R Store_Id=\"5\" I=\"P1\" E=\"0\" QI=\"1\" QO=\"0\" QB=\"0\"/>"
                  "</Items_stock>",
       "Stock (row 1): The field 'batch' has no value.", "أرصدة المخزون (السطر 1): الحقل «التشغيلة» بدون قيمة."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    for (bool arabic : {false, true}) {
      TLanguageScope language(arabic);
      TImportVoucher imp;
      EXPECT_FALSE(c.kind.read(imp, s.ado(), c.xml));
      EXPECT_EQ(imp.ErrorMsg.rfind(arabic ? c.arabic : c.english, 0), 0u) << imp.ErrorMsg;
      EXPECT_EQ(Everything(s), before);
    }
  }
  books.Check();
}

TEST_P(ValueRules, ANumberPastEveryAmountIsRefusedNotBroughtDownToTheLargest) {
  Side& s = *side;
  Seed(s);
  const std::string before = Everything(s);
  // An exponent in a package attribute is no number a package writes; in a change it is an
  // SQL number, past every amount, refused rather than stored as the largest amount.
  struct Case {
    const Kind& kind;
    std::string xml, why;
  };
  const Case cases[] = {
      {kKinds[0], ItemsPackage(kText, "1e300"),
       "Items (row 1, 'P2'): The field 'unit' takes a number written in digits, without an exponent or a decimal "
       "comma (1e300)." + kRefused},
      {kKinds[1], ItemChanges(kText, "1e300"),
       "Items (row 1): The field 'unit' takes a whole number from -2147483648 to 2147483647 (1e+300)." + kRefused},
      {kKinds[3], "<Items_stock Store_Id=\"5\" P_ID=\"0\"><R Store_Id=\"5\" I=\"P1\" B=\"0\" E=\"0\" QI=\"1e300\"/></Items_stock>",
       "Stock (row 1): The field 'quantity in' takes a number written in digits, without an exponent or a decimal "
       "comma (1e300)." + kRefused},
      {kKinds[4], "<Item_Stock_Log_Changes_Export Store_Id=\"5\"><R P_ID=\"1\" SQL_Batch=\"UPDATE Items_stock SET "
                  "Qty_in = 1e300, Qty_out = 0, Qty_book = 0 WHERE Item_id = 'P1' AND Store_id = 5 AND Batch_id = 0 AND "
                  "Exp_date = 0\"/></Item_Stock_Log_Changes_Export>",
       "Stock (row 1): The field 'quantity in' takes no amount this large (1e+300)." + kRefused},
      // Digits past every amount are too big, however they are written.
      {kKinds[3], "<Items_stock Store_Id=\"5\" P_ID=\"0\"><R Store_Id=\"5\" I=\"P1\" B=\"0\" E=\"0\" "
                  "QI=\"99999999999999999999.5\"/></Items_stock>",
       "Stock (row 1): The field 'quantity in' takes no amount this large (99999999999999999999.5)." + kRefused},
      {kKinds[4], "<Item_Stock_Log_Changes_Export Store_Id=\"5\"><R P_ID=\"1\" SQL_Batch=\"UPDATE Items_stock SET "
                  "Qty_in = 99999999999999999999, Qty_out = 0, Qty_book = 0 WHERE Item_id = 'P1' AND Store_id = 5 AND "
                  "Batch_id = 0 AND Exp_date = 0\"/></Item_Stock_Log_Changes_Export>",
       "Stock (row 1): The field 'quantity in' takes no amount this large (1e+20)." + kRefused},
      {kKinds[0], ItemsPackage(kText, "99999999999999999999"),
       "Items (row 1, 'P2'): The field 'unit' takes a whole number from -2147483648 to 2147483647 "
       "(99999999999999999999)." + kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    TImportVoucher imp;
    EXPECT_FALSE(c.kind.read(imp, s.ado(), c.xml));
    EXPECT_EQ(imp.ErrorMsg, c.why);
    EXPECT_EQ(Everything(s), before);
  }
}

TEST_P(ValueRules, ARowNamingAnItemOrStoreTheReceiverLacksIsRefusedByName) {
  Side& s = *side;
  Seed(s);
  BooksKept books;
  books.Start(s.session());
  const std::string before = Everything(s);
  const std::string lacking = "The item 'ZZ9' is not here, so the whole package was refused and nothing was changed.";
  // What a branch sends reaches the main stock: it is the main stock that lacks the item.
  const std::string mainLacks = "The main stock has no item 'ZZ9', so the whole package was refused and nothing was "
                                "changed. Add the item at the main stock first, then send again.";
  struct Case {
    const Kind& kind;
    std::string why;
  };
  const Case cases[] = {
      {kKinds[3], "Stock (row 1): " + mainLacks},
      {kKinds[4], "Stock (row 1): " + mainLacks},
      {kKinds[5], "Lacking request (row 1): " + mainLacks},
      {kKinds[6], "Voucher 4 (row 1): " + lacking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    TImportVoucher imp;
    EXPECT_FALSE(c.kind.read(imp, s.ado(), c.kind.package("ZZ9", kNumber)));
    EXPECT_EQ(imp.ErrorMsg, c.why);
    EXPECT_EQ(Everything(s), before);
  }
  // A store the receiver lacks, in a change and in a transfer.
  TImportVoucher imp;
  EXPECT_FALSE(imp.Items_Stock_Log_Changes_Import(
      s.ado(), "<Item_Stock_Log_Changes_Export Store_Id=\"8\"><R P_ID=\"1\" SQL_Batch=\"INSERT INTO Items_stock "
               "(Item_id, Store_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES ('P1', 8, 0, 0, 1, 0, 0)\"/>"
               "</Item_Stock_Log_Changes_Export>"));
  EXPECT_EQ(imp.ErrorMsg,
            "Stock (row 1): The main stock has no store '8', so the whole package was refused and nothing was "
            "changed. Add the store at the main stock first, then send again.");
  EXPECT_EQ(Everything(s), before);
  books.Check();
}

EXCHANGE_ENGINES(ValueRules);

}  // namespace
}  // namespace exchangetest
