#pragma once
// The web customer's shopping cart: one TCart per item and store, kept by the session
// module (TUniMainModule::CartList) for as long as the browser session lives. The item
// details page fills a line from an item row and adds it; the cart page changes and
// removes lines; the order takes the whole cart and empties it.
#include <string>

#include "foundation/session/CartData.h"

namespace db {
class Dataset;
}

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
