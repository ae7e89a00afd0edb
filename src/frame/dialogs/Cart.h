#pragma once
// The web customer's shopping cart: one TCart per item and store, kept by the session
// module (TUniMainModule::CartList) for as long as the browser session lives. The item
// details page fills a line from an item row and adds it; the cart page changes and
// removes lines; the order takes the whole cart and empties it.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace db {
class Dataset;
}

struct TCart {
  Currency CurrentQty;
  int Cust_id = 0;
  std::string cmpType;
  std::string UnitcmpName;
  std::string QtycmpName;
  std::string pricecmplbl;
  int Store_id = 0;
  int Trans_type = 0;
  int Trans_id = 0;
  int Row_id = 0;
  std::string Item_id;
  int Batch_id = 0;
  int Trans_date = 0;
  int Exp_date = 0;
  int Unit_id = 0;
  int MainUnit_id = 0;
  Currency Unit_qty;
  Currency Qty;
  Currency Bonus_Qty;
  Currency Qty_in;
  Currency Qty_out;
  Currency Cost;
  Currency Price;
  Currency Disc_a, Disc_b, Disc_a_2, Disc_b_2, Profit;
  int Sales_Offer_Tr_Id = 0, Sales_Offer_Store_Id = 0, Pur_Off_Store_id = 0, Pur_Off_Trans_id = 0,
      Pur_Off_Trans_Type = 0;
  bool Deleted = false;
  int Serial_id = 0, Return_id = 0;
  Currency TaxAmount;
  Currency TaxPercent;
  std::string Name_a, Name_e;
  int Group_id = 0;
  Currency WebSitePrice;
  std::string WebSiteShotDesc, WebSiteDescription;
  std::string Group_Name_a, Group_name_E;
  std::string Unit_Name_A, Unit_Name_E;
  std::string Vendor_name, Vendor_nameE;
  std::string CountryName_a, CountryName_e;
};

class TCartList {
 public:
  std::vector<TCart> Cart;
};

// The session's cart (created empty on first use); null without a session module.
TCartList* SessionCartList();
// Empties the session's cart (after an order).
void EmptySessionCart();

// Index of the first line of that item (exact text) in that store, or -1.
int FindCartItem(const TCartList& CartList, const std::string& Item_id, int Store_id);
// Fills the line for the item of its Item_id from an item row of Data (located by
// "Item_ID"): store, stock, unit, web price and tax, names. Unchanged when the row is
// not there. Works on the current session (its user, settings, stock engine).
void FillCartItem(TCart& CartItem, db::Dataset& Data);
// Web customers only (a staff session changes nothing): one more of an item already in
// the cart in that store while its stock allows, else the line is appended.
void AddCartItem(TCartList& CartList, const TCart& CartItem);
// Removes every line of the item, in every store; the others keep their order.
void RemoveCartItem(TCartList& CartList, const std::string& Item_id);

// "store|item|kind": Store_id (0 when not a number), Item_id and cmpType of the line;
// Item_id also into the second argument. Further parts are ignored.
void ParseCartKey(const std::string& Key, TCart& CartItem, std::string& Item_id);
// "_" + the key with every blank and "|" replaced by "_": a control name for the line.
void MakeComponentName(const std::string& Key, std::string& Name);
std::string MakeComponentName(const std::string& Key);
