// The tables and columns the master, sales and purchasing screens rely on are part of a
// new database on both engines, the later additions (photos, the invoice serial, the web
// flags, the purchase cost) included.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "MasterSession.h"
#include "platform/ui/Component.h"

namespace masterstest {
namespace {

// The engine is the test parameter, so the same list of names is checked once for SQLite and once
// for PostgreSQL, and a column added to only one of the two schemas shows up under the name of the
// engine that lacks it.
class Schema : public BothEngines {};

// The check goes one way only. A table or column named below must exist, but extra columns in the
// database are accepted, and types, lengths, defaults and keys are not looked at. A screen that
// starts to read a new column needs that column added to the list, or its absence from a new
// database goes unnoticed here.
TEST_P(Schema, EveryTableAndColumnTheScreensUseExists) {
  // The session brings its own database. The test adds no tables to it, unlike the screen tests
  // that call CreateTestTables, so what it finds is what a new database contains.
  MasterSession s(GetParam());
  // When the engine is not available the run is reported as skipped, so a machine with only one
  // engine can still pass the suite.
  if (!s.available()) GTEST_SKIP();
  // Each key is a table and each value holds the columns needed from it. An empty list, as for
  // Cash_ledger, asks only that the table exists. Keep one entry per table: a std::map holds a key
  // once, so a second entry for the same table would not be merged and one of the two column lists
  // would be lost without a message. The map also sorts its keys, so failures come in the order of
  // the table names and not in the order written here.
  const std::map<std::string, std::vector<std::string>> wanted = {
      {"Areas", {"Area_id", "Area_name", "Parent_id"}},
      {"Banks",
       {"Acc_Bank_ID", "Address", "Bank_Code", "Bank_id", "Bank_name", "Bank_nameE", "Contact", "EMail", "Fax",
        "Is_active", "Mobile", "Phone_1", "Phone_2", "Remarks", "User_id", "WEB"}},
      {"Commissary", {"Amount", "Collect", "Comm_id", "Comm_name", "Deal_type", "Is_Active", "Rate"}},
      {"Cust_class", {"Class_id", "Disc", "Name_a", "Name_e"}},
      {"Customers",
       {"Acc_Cust_ID", "Address",   "Area_id",    "Class_id", "Comm_id", "Contact", "Credits",   "Cust_Code",
        "Cust_id",     "Cust_name", "Cust_nameE", "Debits",   "EMail",   "Fax",     "Is_active", "Max_credits",
        "Max_period",  "Mobile",    "Phone_1",    "Phone_2",  "Remarks", "User_id", "WEB"}},
      {"Drivers", {"Driver_id", "Driver_name", "Is_active", "Remarks"}},
      {"IGroups", {"Group_id", "Group_name", "Group_name_e", "Parent_id"}},
      {"Imported_Data_a", {"Invoice_id", "Posted"}},
      {"Items",
       {"Can_buy",
        "Can_sell",
        "Country_Of_Origin_id",
        "Group_id",
        "Has_VAT",
        "Is_asm",
        "Item_id",
        "Location",
        "Name_a",
        "Name_e",
        "Photo",
        "Qty_ask",
        "Qty_order",
        "Remarks",
        "Stocktaking_Unit",
        "Unit_id",
        "Use_Date",
        "User_id",
        "Vendor_code",
        "Vendor_id",
        "Visible_inWebPage",
        "WebSiteDescription",
        "WebSitePrice",
        "WebSiteShotDesc"}},
      {"Items_alter", {"Alter_id", "Item_id", "Remarks"}},
      {"Items_asm", {"Asm_id", "Item_id", "Qty"}},
      {"Items_Barcode", {"BarCode", "Item_id"}},
      {"Items_Photos", {"IMainPhoto", "Item_ID", "Photo", "Row_ID"}},
      {"Items_prices", {"Batch_ID", "Exp_Date", "Item_id", "Purch_Price", "Sales_Price", "Unit_id"}},
      {"Items_stock", {"Batch_id", "Exp_date", "Qty_book", "Qty_in", "Qty_out"}},
      {"Items_units", {"Cost", "Item_id", "Price", "Qty", "Unit_id"}},
      {"LCCard", {"Item_id", "Name_a", "Name_e"}},
      {"LCountry", {"Item_id", "Name_a", "Name_e"}},
      {"LDealType", {"Item_id", "Name_a", "Name_e"}},
      {"LowestItemCost", {"Cost", "Item_id", "Mod_Date", "Price", "Trans_ID"}},
      {"LPayMethod", {"Item_id", "Name_a", "Name_E"}},
      {"LTType", {"Item_id", "Name_a", "Name_e"}},
      {"LUnit", {"Item_id", "Name_a", "Name_e"}},
      {"Offers_a",
       {"Comm_id", "Cust_id", "Deleted", "Disc_a", "Disc_b", "Extra_cost", "Inv_Store_Id", "Inv_Trans_type",
        "Invoice_id", "Items_cost", "Net_cost", "Posted", "Remarks", "Store_id", "Trans_date", "Trans_id", "User_id",
        "Valid_end"}},
      {"Offers_b",
       {"Disc_a", "Disc_b", "Item_id", "Posted", "Price", "Qty", "Row_id", "Store_id", "Trans_id", "Unit_id",
        "Unit_qty"}},
      {"Payment_methods", {"id", "name_a", "name_e"}},
      {"POS", {"Is_active", "POS_id", "POS_name", "POS_Serial"}},
      {"Purchase_a",
       {"Deleted", "Invoice_id", "P_Offer_Coll_ID", "Posted", "Remarks", "Store_id", "Trans_date", "Trans_id",
        "Trans_type", "User_id", "Vendor_id"}},
      {"Purchase_a_REQ", {"Deleted", "Posted", "Remarks", "Store_id", "Trans_date", "Trans_id", "User_id"}},
      {"Purchase_b",
       {"Cost", "CurrentItemQty", "Delivered", "Item_id", "LastMonthSoldItemQty", "Posted", "Qty", "Row_id", "Store_id",
        "Trans_id", "Trans_type", "Unit_id", "Unit_qty"}},
      {"Purchase_b_REQ",
       {"CurrentItemQty", "Item_id", "LastMonthSoldItemQty", "Posted", "Qty", "Row_id", "Store_id", "Trans_id",
        "Unit_id", "Unit_qty"}},
      {"Purchase_Offer_Collect_a", {"Deleted", "Posted", "Remarks", "Trans_date", "Trans_id", "User_id"}},
      {"Purchase_Offer_Collect_b",
       {"Inv_Store_Id", "Inv_Trans_type", "Invoice_id", "Row_id", "Source_Trans_ID", "SourceRow_ID", "Trans_id",
        "Vendor_id"}},
      {"Purchase_Offers_a",
       {"Deleted", "Disc_a", "Disc_b", "Extra_cost", "Inv_Store_ID", "Inv_trans_type", "Invoice_id", "Items_cost",
        "Net_cost", "P_Of_Req_Store_ID", "P_Offer_Req_ID", "Posted", "Remarks", "Trans_date", "Trans_id", "User_id",
        "Valid_end", "Vendor_ID"}},
      {"Purchase_Offers_b",
       {"Bonus_Qty", "Cost", "Deleted", "Disc_a", "Disc_b", "Item_Cost", "Item_id", "Posted", "Price", "Qty", "Row_id",
        "Trans_date", "Trans_id", "Unit_id", "Unit_qty"}},
      {"Purchase_Offers_Vend_Req", {"Store_id", "Trans_id", "Vendor_id"}},
      {"secUsers", {"User_id", "User_name"}},
      {"Stores",
       {"Address", "Contact", "Is_Expiry_store", "Is_Main_store", "Phone", "Store_id", "Store_Name", "Store_NameE"}},
      {"Trans_a",
       {"Amount",
        "book_id",
        "Comm_id",
        "Cust_Bear_Amount",
        "Cust_Bear_Bill_ID",
        "Cust_Bear_Percent",
        "Cust_id",
        "Deleted",
        "DeliveryStatus_id",
        "Disc_a",
        "Disc_b",
        "Driver_id",
        "Extra_cost",
        "ISWebSite",
        "Items_cost",
        "Main_Cust_id",
        "Net_cost",
        "Off_Store_id",
        "Off_Trans_id",
        "Own_Extra_cost",
        "Pay_Method_no",
        "Posted",
        "Postponed",
        "Purch_Rej_InvID",
        "Remarks",
        "Sales_Store_id",
        "Sales_Trans_ID",
        "Sales_Trans_type",
        "Serial_id",
        "Store_id",
        "TaxAmount",
        "TaxPercent",
        "Trans_date",
        "Trans_ID",
        "Trans_type",
        "User_id",
        "V_Book_Id",
        "V_Book_Store_ID",
        "V_Book_Trans_type",
        "Vendor_ID",
        "Vendor_Inv_ID",
        "Vou_Trans_type",
        "Voucher_id"}},
      {"Trans_b", {"Batch_id", "Bonus_Qty",  "Cost",    "Deleted",  "Disc_a",    "Disc_a_2",   "Disc_b",
                   "Disc_b_2", "Exp_date",   "Item_id", "Price",    "Profit",    "Qty",        "Qty_in",
                   "Qty_out",  "Return_id",  "Row_id",  "Store_id", "TaxAmount", "TaxPercent", "Trans_date",
                   "Trans_id", "Trans_type", "Unit_id", "Unit_qty"}},
      {"Trans_Pos_a", {"Cashier_id"}},
      {"Trans_pos_b", {"Cashier_id", "Item_id", "Qty_out"}},
      {"Vendors",
       {"Acc_Vendor_ID", "Address", "Contact", "Credits", "Debits", "EMail", "Fax", "Is_Active", "Mobile", "Phone_1",
        "Phone_2", "Remarks", "User_id", "Vendor_Code", "Vendor_id", "Vendor_name", "Vendor_nameE", "WEB"}},
      {"Vouchers", {"Bank_id",    "Card_id",    "Card_type", "Check_bank",      "Check_date",  "Check_id",
                    "Collect_id", "Credits",    "Cust_id",   "Debits",          "Deleted",     "Pay_mode",
                    "Posted",     "Remarks",    "Source_id", "Source_Store_id", "Source_type", "Trans_date",
                    "Trans_id",   "Trans_type", "User_id",   "Vendor_id"}},
      {"Cash_ledger", {}},
      {"Cust_ledger", {"Cust_id"}},
      {"Vendors_ledger", {"Vendor_id"}},
  };
  // The columns are read through the session's own connection, so they describe the same database
  // that its screens would use.
  db::Connection& c = s.s.db.conn();
  // The loop uses EXPECT and not ASSERT throughout, so one run reports every missing name instead
  // of stopping at the first.
  for (const auto& [table, columns] : wanted) {
    // The table name is passed on as spelled here, so matching its case is left to columns(). Only
    // column names are compared without regard to case in this test.
    const auto have = c.columns(table);
    // An empty result is taken to mean that the table is missing. The loop below still runs in
    // that case and adds a failure for each column wanted from it, so one missing table can give
    // many lines of output.
    EXPECT_FALSE(have.empty()) << table;
    // Case has to be ignored because PostgreSQL folds unquoted names to lower case: Cust_nameE
    // comes back as cust_namee there. It also lets the list mix spellings, such as Is_active for
    // Customers and Is_Active for Vendors. Each miss is printed as table.column, for example
    // Items_Photos.Row_ID.
    for (const std::string& col : columns)
      EXPECT_TRUE(
          std::any_of(have.begin(), have.end(), [&](const db::ColumnInfo& i) { return ui::SameTextCI(i.name, col); }))
          << table << "." << col;
  }
}

// EngineName turns the parameter into the test name's suffix, so a failure tells which engine it
// came from.
INSTANTIATE_TEST_SUITE_P(Engines, Schema, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
