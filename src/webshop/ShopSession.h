#pragma once
// What every page of the web shop asks of the session: the logged-in customer (if any),
// the connection, the store a customer shops in, money as the pages show it, and the two
// hooks that tie the pages together (the cart counter, the way to the login).
#include <string>

#include "platform/db/Money.h"

struct TzSecUserInfo;
class Tx11AdoConnection;

namespace webshop {

// The session's user when it is a web customer; null for a visitor or a staff user.
const TzSecUserInfo* ShopCustomer();
// The session's connection; the event is ended with a bilingual error when there is none.
Tx11AdoConnection& ShopConn();
// The store of the cart's lines: the customer's favourite store, else the web store of the
// settings.
int ShopStoreId();
// A money value as the pages show it ("115", "12.5").
std::string MoneyText(Currency value);
// "SAR" in the session language.
std::string CurrencyName();
// The shop's start page shows how many lines the cart holds; called after every change.
void RefreshCart();
// A page that needs a customer sends a visitor or a staff user to the shop's login.
void AskCustomerLogin();
// What the customer is told when the database refused a statement (the database's own text
// goes to the server log, never to the page).
std::string DatabaseFailureText(const std::string& error);

}  // namespace webshop
