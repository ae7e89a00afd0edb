/*
 * Holds the fixed description of the package's tables that drives the export: the writer walks the
 * list from front to back, building each select from a table's columns and keys and writing the
 * rows with the same columns. A lookup by TN finds a single entry in that same list.
 */
#include "mainlink/exchange/MasterDataTables.h"

namespace exchange {

const std::vector<MasterTable>& MasterTables() {
  using K = AttrKind;
  using N = NullForm;
  // Built once, on the first call, and const from then on, so the writer can hand pointers to its
  // entries to another thread. Units must stay first: the writer gives up with an empty result
  // when the first table has no rows. Key order is sort order, so Items_prices is read with "Order
  // By Item_id, Unit_id, Batch_ID, Exp_Date".
  static const std::vector<MasterTable> tables = {
      {"Units", "LUnit", false,
       {{"I", "Item_id", K::Int, N::Required}, {"a", "Name_a", K::Text, N::Required},
        {"e", "Name_e", K::Text, N::Required}},
       {"Item_id"}, true},
      {"IGroups", "IGroups", true,
       {{"G", "Group_id", K::Int, N::Required}, {"a", "Group_name", K::Text, N::Required},
        {"e", "Group_name_e", K::Text, N::Required}, {"P", "Parent_id", K::Int, N::Word}},
       {"Group_id"}, true, {"Group_name"}},
      {"Items", "Items", true,
       {{"I", "Item_id", K::Text, N::Required}, {"a", "Name_a", K::Text, N::Required},
        {"e", "Name_e", K::Text, N::Required}, {"G", "Group_id", K::Int, N::Word},
        {"U", "Unit_id", K::Int, N::Required}, {"UD", "Use_date", K::Flag, N::Required},
        {"Ia", "Is_asm", K::Flag, N::Required}, {"Cb", "Can_buy", K::Flag, N::Required},
        {"Cs", "Can_sell", K::Flag, N::Required}, {"C", "Country_Of_Origin_id", K::Int, N::Word}},
       {"Item_id"}, true, {"Name_a", "Name_e"}},
      {"Items_Barcode", "Items_Barcode", true,
       {{"I", "Item_ID", K::Text, N::Required}, {"B", "BarCode", K::Text, N::Required}},
       {"Item_ID", "BarCode"}, false, {"BarCode"}, "Item_ID"},
      {"Items_units", "Items_units", true,
       {{"I", "Item_id", K::Text, N::Required}, {"U", "Unit_id", K::Int, N::Required}, {"Q", "Qty", K::Money},
        {"C", "Cost", K::Money, N::Required, true}, {"P", "Price", K::Money, N::Required, true}},
       {"Item_id", "Unit_id"}, true, {}, "Item_id"},
      {"Items_prices", "Items_prices", true,
       {{"I", "Item_id", K::Text, N::Required}, {"U", "Unit_id", K::Int, N::Required},
        {"B", "Batch_ID", K::Int, N::Required}, {"ED", "Exp_Date", K::Int, N::Required},
        {"P", "Purch_Price", K::Money, N::Required, true}, {"S", "Sales_Price", K::Money, N::Required, true}},
       {"Item_id", "Unit_id", "Batch_ID", "Exp_Date"}, true},
      {"Items_asm", "Items_asm", true,
       {{"I", "Item_id", K::Text, N::Required}, {"A", "Asm_id", K::Text, N::Required}, {"Q", "Qty", K::Money}},
       {"Item_id", "Asm_id"}, true, {}, "Item_id"},
      {"Items_alter", "Items_alter", true,
       {{"I", "Item_id", K::Text, N::Required}, {"A", "Alter_id", K::Text, N::Required},
        {"N", "Remarks", K::Text}},
       {"Item_id", "Alter_id"}, true, {}, "Item_id"},
  };
  return tables;
}

// Matches the table name exactly, case included, and not the element name: "LUnit" finds the first
// entry, while "Units" gives null. The pointer stays valid because the list is static.
const MasterTable* MasterTableByTN(const std::string& tn) {
  for (const auto& t : MasterTables())
    if (tn == t.tn) return &t;
  return nullptr;
}

}  // namespace exchange
