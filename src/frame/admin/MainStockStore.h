#pragma once
// One store of the main stock, as the link lists them for the options screen's three
// main-stock lists.
#include <string>

struct TMainStockStore {
  int Store_id = 0;
  std::string Store_name;   // Arabic
  std::string Store_nameE;  // English
  bool Is_Main_store = false;
  bool Is_Expiry_store = false;
};
