/*
 * Turns each local method call into a call of the server method of the same name. Every method
 * passes Call three things: its own command field, the server name as text, and the arguments in
 * the order of its signature. The template argument of Call names the result type, and Var marks
 * the parameters the server may change. No method checks or converts its arguments, and none keeps
 * a result, so the only state in the class itself is the command fields.
 */
#include "mainlink/TStockClient.h"

#include "mainlink/ProxyCall.h"

using linkproxy::Call;
using linkproxy::Out;
using linkproxy::Var;

// The pointer is taken by value and moved on, so the base receives this reference to the
// connection while a caller's own copy stays valid. The command fields are not set here and start
// out null.
TTStockClient::TTStockClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(std::move(ADBXConnection), AInstanceOwner) {}

// Defined here and not in the header because deleting the unique_ptr members needs the full
// TLinkCommand type, which the header only declares.
TTStockClient::~TTStockClient() = default;

// The bool is the server method's own answer, separate from a failure of the call, which arrives
// as an exception. A caller has to handle both.
bool TTStockClient::DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty) {
  return Call<bool>(*this, FDoUpdatePurchaseOrderCommand, "TTStock.DoUpdatePurchaseOrder", Store_id, Trans_id, Item_id, Qty);
}

// The form without a unit: compared with DoAddToStock it lacks Unit_id and Unit_qty. The two are
// different server methods with separate command fields, so the underscore must agree in the field
// and in the text.
bool TTStockClient::DoAddToStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty_in, Currency Cost) {
  return Call<bool>(*this, FDoAddToStock_Command, "TTStock.DoAddToStock_", Store_id, Item_id, Batch_id, Exp_date, Qty_in, Cost);
}

bool TTStockClient::DoOuTfrxomStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty_out) {
  return Call<bool>(*this, FDoOuTfrxomStock_Command, "TTStock.DoOuTfrxomStock_", Store_id, Item_id, Batch_id, Exp_date, Qty_out);
}

// Takes the same parameter types as DoOuTfrxomStock_, so a wrong server name pasted here would
// still compile and would run the other operation.
bool TTStockClient::DoReserveStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty) {
  return Call<bool>(*this, FDoReserveStock_Command, "TTStock.DoReserveStock_", Store_id, Item_id, Batch_id, Exp_date, Qty);
}

bool TTStockClient::DoReserveStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty) {
  return Call<bool>(*this, FDoReserveStockCommand, "TTStock.DoReserveStock", Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty);
}

// Has the same signature as GetCurrentItemAmount; only the underscore in the field and the server
// name tells the two calls apart.
Currency TTStockClient::GetCurrentItemAmount_(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date) {
  return Call<Currency>(*this, FGetCurrentItemAmount_Command, "TTStock.GetCurrentItemAmount_", Item_id, Store_id, Batch_id, Exp_date);
}

// There is no result to test, so a caller learns of a failure only through the exception. Qty_in
// comes before Qty_out, and both are Currency, so the compiler cannot catch a swap.
void TTStockClient::DoUpdateItemLedger_(const std::string& Store_id, const std::string& Item_id, std::int16_t Year_id, std::int16_t Month_id, Currency Qty_in, Currency Qty_out) {
  Call<void>(*this, FDoUpdateItemLedger_Command, "TTStock.DoUpdateItemLedger_", Store_id, Item_id, Year_id, Month_id, Qty_in, Qty_out);
}

std::string TTStockClient::SubGroups(std::int16_t Parent_id) {
  return Call<std::string>(*this, FSubGroupsCommand, "TTStock.SubGroups", Parent_id);
}

bool TTStockClient::ItemExists(const std::string& Item_id) {
  return Call<bool>(*this, FItemExistsCommand, "TTStock.ItemExists", Item_id);
}

bool TTStockClient::IsItemUnit(const std::string& Item_id, std::int16_t Unit_id) {
  return Call<bool>(*this, FIsItemUnitCommand, "TTStock.IsItemUnit", Item_id, Unit_id);
}

bool TTStockClient::CanBuyItem(const std::string& Item_id) {
  return Call<bool>(*this, FCanBuyItemCommand, "TTStock.CanBuyItem", Item_id);
}

bool TTStockClient::CanSellItem(const std::string& Item_id) {
  return Call<bool>(*this, FCanSellItemCommand, "TTStock.CanSellItem", Item_id);
}

// This is a server call of its own and not a read of a local field, so it can itself raise
// ELinkError.
std::string TTStockClient::ErrorMessage() {
  return Call<std::string>(*this, FErrorMessageCommand, "TTStock.ErrorMessage");
}

int TTStockClient::ErrorMessageCode() {
  return Call<int>(*this, FErrorMessageCodeCommand, "TTStock.ErrorMessageCode");
}

// Unit_qty, Qty_in and Cost are three Currency values in a row. Their order is the only thing that
// tells them apart on the server, so keep it when editing the list.
bool TTStockClient::DoAddToStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost) {
  return Call<bool>(*this, FDoAddToStockCommand, "TTStock.DoAddToStock", Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_in, Cost);
}

bool TTStockClient::DoOuTfrxomStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty_out) {
  return Call<bool>(*this, FDoOuTfrxomStockCommand, "TTStock.DoOuTfrxomStock", Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_out);
}

// All four numbers are 16-bit here, so Trans_id must not exceed 32767. DelTransaction takes its
// Trans_id as a full int.
bool TTStockClient::StockTransferTrans(std::int16_t Store_id, std::int16_t TStore_id, std::int16_t Trans_Type, std::int16_t Trans_id) {
  return Call<bool>(*this, FStockTransferTransCommand, "TTStock.StockTransferTrans", Store_id, TStore_id, Trans_Type, Trans_id);
}

// Differs from StockTransferTrans only in the leading O of the server name and in the command
// field; the parameters are identical.
bool TTStockClient::OStockTransferTrans(std::int16_t Store_id, std::int16_t TStore_id, std::int16_t Trans_Type, std::int16_t Trans_id) {
  return Call<bool>(*this, FOStockTransferTransCommand, "TTStock.OStockTransferTrans", Store_id, TStore_id, Trans_Type, Trans_id);
}

// The five ids are passed as pointers to link objects and not as plain numbers or text, unlike in
// DoReserveStock. The pointers are const, and only the two quantities and the flag go by value.
bool TTStockClient::ReserveStock(const TLinkObject* Store_id, const TLinkObject* Item_id, const TLinkObject* Batch_id, const TLinkObject* Exp_date, const TLinkObject* Unit_id, Currency Unit_qty, Currency Qty, bool UseOldValues) {
  return Call<bool>(*this, FReserveStockCommand, "TTStock.ReserveStock", Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, UseOldValues);
}

// The item comes first and the store second, while GetCurrentQuantity takes the store first.
Currency TTStockClient::GetCurrentItemAmount(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date) {
  return Call<Currency>(*this, FGetCurrentItemAmountCommand, "TTStock.GetCurrentItemAmount", Item_id, Store_id, Batch_id, Exp_date);
}

// ShowMSG is sent along as an ordinary last argument; nothing is shown on this side by this
// method.
bool TTStockClient::ValidateItemStock(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date, int Transtype, Currency Qty_in, Currency Qty_out, bool ShowMSG) {
  return Call<bool>(*this, FValidateItemStockCommand, "TTStock.ValidateItemStock", Item_id, Store_id, Batch_id, Exp_date, Transtype, Qty_in, Qty_out, ShowMSG);
}

void TTStockClient::UpdateItemLedgerRep(std::int16_t Store_id, std::int16_t Year_id, std::int16_t Month_id) {
  Call<void>(*this, FUpdateItemLedgerRepCommand, "TTStock.UpdateItemLedgerRep", Store_id, Year_id, Month_id);
}

void TTStockClient::DoUpdateItemLedger(const std::string& Store_id, const std::string& Item_id, std::int16_t Year_id, std::int16_t Month_id, Currency Qty_in, Currency Qty_out) {
  Call<void>(*this, FDoUpdateItemLedgerCommand, "TTStock.DoUpdateItemLedger", Store_id, Item_id, Year_id, Month_id, Qty_in, Qty_out);
}

bool TTStockClient::DelTransaction(int Store_id, int Trans_Type, int Trans_id) {
  return Call<bool>(*this, FDelTransactionCommand, "TTStock.DelTransaction", Store_id, Trans_Type, Trans_id);
}

// TStore_id sits between Store_id and Trans_Type, so the later arguments move one place compared
// with DelTransaction. For example, (1, 2, 5, 90) sends 2 as TStore_id, 5 as Trans_Type and 90 as
// Trans_id.
bool TTStockClient::DelTransaction4(int Store_id, int TStore_id, int Trans_Type, int Trans_id) {
  return Call<bool>(*this, FDelTransaction4Command, "TTStock.DelTransaction4", Store_id, TStore_id, Trans_Type, Trans_id);
}

Currency TTStockClient::GetLastMonthItemConsumedQty(const std::string& Item_id, int Store_id) {
  return Call<Currency>(*this, FGetLastMonthItemConsumedQtyCommand, "TTStock.GetLastMonthItemConsumedQty", Item_id, Store_id);
}

Currency TTStockClient::GetCurItemQty(const std::string& Item_id, int Store_id) {
  return Call<Currency>(*this, FGetCurItemQtyCommand, "TTStock.GetCurItemQty", Item_id, Store_id);
}

// Here the store leads; GetCurItemQty takes the item first and has no batch or expiry date.
Currency TTStockClient::GetCurrentQuantity(int Store_id, const std::string& Item_id, int Batch_id, int Exp_date) {
  return Call<Currency>(*this, FGetCurrentQuantityCommand, "TTStock.GetCurrentQuantity", Store_id, Item_id, Batch_id, Exp_date);
}

int TTStockClient::GetLastItemBonus(const std::string& Item_id, int Batch_id, int Exp_date) {
  return Call<int>(*this, FGetLastItemBonusCommand, "TTStock.GetLastItemBonus", Item_id, Batch_id, Exp_date);
}

// Results come back only through the two references, purchase price first. Var marks parameters
// that can go both ways, so give the variables a value before the call.
void TTStockClient::GetUnitPrices(const std::string& Item_id, std::int16_t Unit_id, Currency& PurchPrice, Currency& SalesPrice) {
  Call<void>(*this, FGetUnitPricesCommand, "TTStock.GetUnitPrices", Item_id, Unit_id, Var(PurchPrice), Var(SalesPrice));
}

// The two price references follow the batch and expiry date, which GetUnitPrices does not take.
void TTStockClient::GetItemPrices(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice, Currency& SalesPrice) {
  Call<void>(*this, FGetItemPricesCommand, "TTStock.GetItemPrices", Item_id, Unit_id, Batch_id, Exp_date, Var(PurchPrice), Var(SalesPrice));
}

void TTStockClient::UpdateItemSalesPrice(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency Price) {
  Call<void>(*this, FUpdateItemSalesPriceCommand, "TTStock.UpdateItemSalesPrice", Item_id, Unit_id, Batch_id, Exp_date, Price);
}

// Identical in shape to UpdateItemSalesPrice: the server name alone decides whether the last
// amount is treated as a cost or as a sales price.
void TTStockClient::UpdateItemCost(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency Cost) {
  Call<void>(*this, FUpdateItemCostCommand, "TTStock.UpdateItemCost", Item_id, Unit_id, Batch_id, Exp_date, Cost);
}

// Sends both prices in one call, purchase before sales, the same order in which GetItemPrices
// returns them.
void TTStockClient::UpdateItemPrices(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency PurchPrice, Currency SalesPrice) {
  Call<void>(*this, FUpdateItemPricesCommand, "TTStock.UpdateItemPrices", Item_id, Unit_id, Batch_id, Exp_date, PurchPrice, SalesPrice);
}

// The old quantity goes before the new one: changing 10 to 12 is sent as 10, 12.
bool TTStockClient::UpdateItemUnitQty(const std::string& Item_id, std::int16_t IUunit_ID, Currency OldUnitQty, Currency NewUnitQty) {
  return Call<bool>(*this, FUpdateItemUnitQtyCommand, "TTStock.UpdateItemUnitQty", Item_id, IUunit_ID, OldUnitQty, NewUnitQty);
}

void TTStockClient::FixMissedITemInItemsStock() {
  Call<void>(*this, FFixMissedITemInItemsStockCommand, "TTStock.FixMissedITemInItemsStock");
}

std::string TTStockClient::GetItemsStockProblem() {
  return Call<std::string>(*this, FGetItemsStockProblemCommand, "TTStock.GetItemsStockProblem");
}

// The callback is a raw pointer passed on as the last argument, so the object must stay valid
// while the call runs.
bool TTStockClient::RecalcItemsStock(bool ItemsWithProbOnly, TDBXCallback* pCallBack) {
  return Call<bool>(*this, FRecalcItemsStockCommand, "TTStock.RecalcItemsStock", ItemsWithProbOnly, pCallBack);
}

bool TTStockClient::RecalcItemStockAndLedger(bool OnlyWithProb, TDBXCallback* pCallBack) {
  return Call<bool>(*this, FRecalcItemStockAndLedgerCommand, "TTStock.RecalcItemStockAndLedger", OnlyWithProb, pCallBack);
}

// Returns an int and not a bool like the two recalculations above, so do not read it as a plain
// success flag. User_id and Trans_date are adjacent ints and easy to swap.
int TTStockClient::AdaptStocktaking(int Store_id, int Trans_id, int User_id, int Trans_date, TDBXCallback* pCallBack) {
  return Call<int>(*this, FAdaptStocktakingCommand, "TTStock.AdaptStocktaking", Store_id, Trans_id, User_id, Trans_date, pCallBack);
}

// The transaction comes before the store here, while Get_Item_Data takes the store first. Both
// orders compile with plain numbers, so check which method is meant.
Currency TTStockClient::ClacItemQty(int TransId, int StoreID, const std::string& ItemId, int batchid, int Exp_date) {
  return Call<Currency>(*this, FClacItemQtyCommand, "TTStock.ClacItemQty", TransId, StoreID, ItemId, batchid, Exp_date);
}

Currency TTStockClient::Get_Item_Data(std::int16_t StoreID, int TransId, const std::string& ItemId, int batchid, int ExpDate) {
  return Call<Currency>(*this, FGet_Item_DataCommand, "TTStock.Get_Item_Data", StoreID, TransId, ItemId, batchid, ExpDate);
}

// Hands back three amounts by reference, where Get_Item_Data returns a single one. They are filled
// by position: Qty_Stock, then Qty, then Difference.
void TTStockClient::GetItemData(std::int16_t Store_id, int Trans_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency& Qty_Stock, Currency& Qty, Currency& Difference) {
  Call<void>(*this, FGetItemDataCommand, "TTStock.GetItemData", Store_id, Trans_id, Item_id, Batch_id, Exp_date, Var(Qty_Stock), Var(Qty), Var(Difference));
}
