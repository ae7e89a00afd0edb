// Each package names its kind by its root element, and each import takes its own kind only:
// a package of another kind is refused by name and imports nothing, on either engine.
#include "ExchangeFixture.h"
#include "mainlink/exchange/ImportVoucher.h"

namespace exchangetest {
namespace {

class PackageKinds : public OneSide {};

// The lambdas in the table capture nothing, so they convert to the plain function pointer kept in
// read.
struct Reader {
  const char* root;
  const char* name;  // what the refusal calls it
  bool (*read)(TImportVoucher&, Tx11AdoConnection&, const std::string&);
};

const Reader kReaders[] = {
    {"Stores", "stores data", [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       return i.Stores_Data_Update(c, x);
     }},
    {"ItemsData", "all items data", [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       return i.Items_Data_Import_All(c, x);
     }},
    {"Items_stock", "a store's stock", [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       return i.ItemsStock_Import_Rec_gen(c, x);
     }},
    {"Item_Log_Changes_Export", "items data changes",
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) { return i.Item_Log_Changes_Import(c, x); }},
    {"Item_Stock_Log_Changes_Export", "a store's stock changes",
     [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       return i.Items_Stock_Log_Changes_Import(c, x);
     }},
    {"LackingRequest", "a lacking-items request", [](TImportVoucher& i, Tx11AdoConnection& c, const std::string& x) {
       // This import takes one argument more than the others, so the lambda fixes it at 1 to fit
       // the shared signature.
       return i.ItemLacking_Import_Rec(c, x, 1);
     }},
};

// A package of each kind that would write a row if its reader took it.
std::string PackageOf(const std::string& root) {
  if (root == "Stores")
    return R"(<Stores><R Store_Id="9" Store_name="Far" Store_namee="Far" Is_Main_store="0" Is_Expiry_store="0"/></Stores>)";
  if (root == "ItemsData")
    return R"(<ItemsData><T TN="LUnit" RN="1"><R Item_id="9" Name_a="x" Name_e="x"/></T></ItemsData>)";
  if (root == "Items_stock")
    return R"(<Items_stock Store_Id="9"><R I="P9" B="0" E="0" QI="5" QO="0" QB="0"/></Items_stock>)";
  // Serves the three remaining roots, whose packages share one shape. A mistyped root would also
  // land here unnoticed, since it goes into both tags and still gives well-formed XML.
  return "<" + root + R"( Store_Id="9"><R P_ID="1" R_P_ID="1" SQL_Batch="x"/></)" + root + ">";
}

TEST_P(PackageKinds, AnImportRefusesAPackageOfAnotherKindByName) {
  // rows gives text with a line per row, so + joins the four counts instead of adding them. Counts
  // of 1, 0, 0 and 0 make four separate lines, and a row gained in one table can't be hidden by a
  // row lost in another.
  const auto before = side->rows("SELECT COUNT(*) FROM Stores") + side->rows("SELECT COUNT(*) FROM LUnit") +
                      side->rows("SELECT COUNT(*) FROM Items_stock") + side->rows("SELECT COUNT(*) FROM Purchase_a");
  // Six readers against five foreign kinds make 30 pairs. Each pair gets its own importer, so a
  // message left by an earlier refusal can't pass for this one.
  for (const Reader& reader : kReaders) {
    for (const Reader& given : kReaders) {
      // One side must be a std::string, since == on two const char* compares addresses.
      if (std::string(given.root) == reader.root) continue;
      TImportVoucher imp;
      EXPECT_FALSE(reader.read(imp, side->ado(), PackageOf(given.root))) << reader.root << " given " << given.root;
      EXPECT_EQ(imp.ErrorMsg, std::string("This file holds ") + given.name + ", not " + reader.name +
                                  ". Nothing was imported.")
          << reader.root << " given " << given.root;
    }
  }
  TImportVoucher imp;
  // Index 0 must stay the Stores reader, because the expected message names stores data. Daily is
  // not a root in the table, so the refusal quotes the root itself.
  EXPECT_FALSE(kReaders[0].read(imp, side->ado(), "<Daily/>"));
  EXPECT_EQ(imp.ErrorMsg, "This file holds an unknown package (Daily), not stores data. Nothing was imported.");
  EXPECT_EQ(side->rows("SELECT COUNT(*) FROM Stores") + side->rows("SELECT COUNT(*) FROM LUnit") +
                side->rows("SELECT COUNT(*) FROM Items_stock") + side->rows("SELECT COUNT(*) FROM Purchase_a"),
            before);
}

TEST_P(PackageKinds, ItsOwnKindIsTaken) {
  TImportVoucher imp;
  // The other five readers refuse this same text above, so those refusals come from its kind and
  // not from a malformed package.
  EXPECT_TRUE(imp.Stores_Data_Update(side->ado(), PackageOf("Stores"))) << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Store_name FROM Stores WHERE Store_id = 9"), "Far\n");
}

EXCHANGE_ENGINES(PackageKinds);

}  // namespace
}  // namespace exchangetest
