#pragma once
// Checks a line editor makes on its item while a line is typed, the lookup of an item by
// barcode, and the comparison of a saved line's prices with the item's stored prices. They
// work on the session of the calling request; with ShowMsg a refusal is shown in an error
// box in the session's language (the caller's event goes on).
#include <functional>
#include <string>
#include <vector>

#include "engines/stock/BatchCost.h"
#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {
class Field;
}

bool CheckItemIdField(const db::Field& Item_id, bool ShowMsg);
bool CheckItemId(const std::string& Item_id, bool ShowMsg);
bool CheckItemUnit(const db::Field& Item_id, const db::Field& Unit_id, bool ShowMsg);
bool CheckCanBuy(const db::Field& Item_id, bool ShowMsg);
bool CheckCanSell(const db::Field& Item_id, bool ShowMsg);

// The checks above that a line editor makes on its item before the line is saved, asked
// of the database in one statement: the item exists, may be sold (Sell) or bought (Buy),
// and, when Unit_id is given, the unit exists and is the item's. Refused with the text of
// the first check that fails, in the order CheckItemIdField, CheckCanSell or CheckCanBuy,
// CheckItemUnit, as those calls one after the other refuse.
enum class TItemUse { Any, Sell, Buy };
bool CheckLineItem(const db::Field& Item_id, const db::Field* Unit_id, TItemUse Use, bool ShowMsg);

// Opens the item picker restricted to the Where condition (values bound) and hands the
// chosen item number to the answer handler later.
using TItemPickerAnswer = std::function<void(const std::string& Item_id)>;
using TItemPicker = std::function<void(const std::string& Where, const std::vector<db::Value>& Params,
                                       TItemPickerAnswer Answer)>;
// The master-data screens install the picker once at start-up.
void SetItemPicker(TItemPicker Picker);
// Opens the installed picker; false when none is installed.
bool ShowItemPicker(const std::string& Where, const std::vector<db::Value>& Params, TItemPickerAnswer Answer);
// Opens the installed picker on the items that share the barcode; false when none is installed.
bool ShowBarcodeItemsPicker(const std::string& BarCode, TItemPickerAnswer Answer);

// Item_id := the item of the barcode ("" when none). With Search, a barcode shared by
// several items opens the item picker on them instead (Item_id stays "" and the choice
// arrives through Callback).
void FindItemByBarcode(TItemPickerAnswer Callback, const std::string& BarCode, bool Search, std::string& Item_id);

// Asks a yes/no question; Apply runs only when the answer is Yes (possibly later).
using TPriceQuestion = std::function<void(const std::string& Question, std::function<void()> Apply)>;

// An item's stored prices of one unit (Items_units) and of one batch and expiry
// (Items_prices); 0 where there is none.
struct TStoredPrices {
  Currency UnitCost, UnitPrice;
  Currency BatchCost, BatchPrice;
  // What one of the unit of that batch cost (BatchCost.h), where the reader read it, and
  // what a line's quantity of it costs.
  Currency Cost;
  TUnitCost LineCost;
};

// A purchase line's net cost of one unit taken as the item's: its batch's purchase price in
// the unit bought (a line with a batch or expiry date; a line without one has no price row,
// its stock costs the unit's last cost) and the last cost of every unit by the units'
// factors. A cost of 0 changes nothing.
void TakePurchaseCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost);

// One side (purchase or sales) of the comparison below, on stored prices read already.
void CompareItemPrice(bool Purchase, const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date,
                      Currency Price, const TStoredPrices& Stored, bool AutoFix, const TPriceQuestion& Ask);

// Compares the purchase price (only with CheckPurch) and the sales price of a saved line
// with the item's stored prices (batch prices when the line has a batch or expiry date,
// else the unit's). A stored 0 is replaced at once; a different price is replaced at
// once with AutoFix, otherwise only after Ask is answered Yes. A price of 0 changes nothing.
void Check_Item_Prices_Change(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                              Currency SalesPrice, bool CheckPurch, bool AutoFix, const TPriceQuestion& Ask);

// The stock-issue screen's check when the store of a saved document changes: the
// document's issued lines move from the old store (the field's old value) to the new one.
// False (the screen cancels the change) when a line cannot be taken from the new store.
bool StubFalse(const db::Field& Store_id, int Trans_type, int Trans_id);
