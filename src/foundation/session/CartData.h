#pragma once
// The web customer's shopping cart as plain data: one TCart per item and store, kept by the
// session module (TUniMainModule::CartList) for as long as the browser session lives. The
// stock engine books a whole cart; the cart routines that fill and change it from the item
// pages live with the cart dialog (frame/dialogs/Cart.h).
#include <string>
#include <vector>

#include "platform/db/Money.h"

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
