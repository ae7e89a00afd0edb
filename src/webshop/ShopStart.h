#pragma once
// The shop's start page (the address "/?shop"): the items shown on the web, in the
// configured number of columns (only those in stock in the customer's store when the
// settings ask for it), each opening its item page; registration and login for a visitor,
// the cart with its line count, the profile and the order list for a customer.
#include <string>
#include <vector>

#include "platform/ui/Form.h"

namespace ui {
class Button;
}

class TShopStart : public ui::Form {
 public:
  TShopStart();
  // Shows the buttons that fit the session's user and the cart's line count.
  void RefreshButtons();
  std::vector<std::string> ItemIds;  // the items shown, in order

  ui::Button *btnRegister = nullptr, *btnLogin = nullptr, *btnCart = nullptr, *btnProfile = nullptr,
             *btnOrders = nullptr, *btnLogout = nullptr;

 private:
  void buildItems();
};

// Opens the start page anew (after a login or a logout its items may differ).
void ShowShopStart();
// The same, only when the start page is open.
void ReopenShopStart();
