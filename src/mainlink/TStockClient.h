/*
 * Pairs every remote method with a private command field that belongs to it alone. The methods are
 * thin: each one passes its field and its arguments to the shared Call helper, and the base class
 * receives the connection. Adding a method therefore takes three matching pieces: the declaration,
 * a field, and a body that uses that field with the exact server name. Parameter order and integer
 * widths are part of the agreement with the server, so they cannot be tidied up on this side
 * alone.
 */
#pragma once
// The branch's client proxy of the main stock's server class TTStock: one method per server
// method, same name and parameters ("TTStock.<Method>" with ordinal parameters); var and out
// parameters come back changed. Failures arrive as ELinkError.
#include <cstdint>
#include <memory>
#include <string>

#include "mainlink/DSAdminClient.h"
#include "mainlink/LinkValue.h"

// Declarations are enough because the header holds these types only through smart pointers. The
// code that creates or destroys the client needs the full TLinkCommand, so it stays in the .cpp.
class TLinkCommand;
class TLinkConnection;

// The unique_ptr members make the client impossible to copy, so share one by reference or pointer.
class TTStockClient : public TDSAdminClient {
 public:
  // Marked explicit because the second parameter has a default; otherwise a connection pointer
  // could turn into a client unnoticed. AInstanceOwner goes to the base class unchanged.
  explicit TTStockClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner = true);
  ~TTStockClient() override;

  bool DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty);
  // The underscored stock methods take quantities without a unit. Store_id is text in these
  // methods but an int in the amount queries such as GetCurrentItemAmount_.
  bool DoAddToStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty_in, Currency Cost);
  bool DoOuTfrxomStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty_out);
  bool DoReserveStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency Qty);
  // Adds Unit_id and Unit_qty between the expiry date and the quantity. Unit_id is 16-bit, as it
  // is elsewhere in this class where a unit is passed as a number.
  bool DoReserveStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty);
  Currency GetCurrentItemAmount_(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date);
  void DoUpdateItemLedger_(const std::string& Store_id, const std::string& Item_id, std::int16_t Year_id, std::int16_t Month_id, Currency Qty_in, Currency Qty_out);
  std::string SubGroups(std::int16_t Parent_id);
  bool ItemExists(const std::string& Item_id);
  bool IsItemUnit(const std::string& Item_id, std::int16_t Unit_id);
  bool CanBuyItem(const std::string& Item_id);
  bool CanSellItem(const std::string& Item_id);
  // Not const, like the other methods, because the call works on the command field and goes to the
  // server.
  std::string ErrorMessage();
  int ErrorMessageCode();
  // Takes a Cost after the quantity; DoOuTfrxomStock has the same list without it.
  bool DoAddToStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost);
  bool DoOuTfrxomStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date, std::int16_t Unit_id, Currency Unit_qty, Currency Qty_out);
  // Store and transaction numbers are 16-bit in the two transfer methods, so an int passed here is
  // narrowed to the range -32768 to 32767.
  bool StockTransferTrans(std::int16_t Store_id, std::int16_t TStore_id, std::int16_t Trans_Type, std::int16_t Trans_id);
  bool OStockTransferTrans(std::int16_t Store_id, std::int16_t TStore_id, std::int16_t Trans_Type, std::int16_t Trans_id);
  // The only method that takes its ids as link objects. The caller builds these objects and passes
  // pointers to them.
  bool ReserveStock(const TLinkObject* Store_id, const TLinkObject* Item_id, const TLinkObject* Batch_id, const TLinkObject* Exp_date, const TLinkObject* Unit_id, Currency Unit_qty, Currency Qty, bool UseOldValues);
  Currency GetCurrentItemAmount(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date);
  bool ValidateItemStock(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date, int Transtype, Currency Qty_in, Currency Qty_out, bool ShowMSG);
  // Works from store, year and month alone, with no item and no quantities, unlike
  // DoUpdateItemLedger.
  void UpdateItemLedgerRep(std::int16_t Store_id, std::int16_t Year_id, std::int16_t Month_id);
  void DoUpdateItemLedger(const std::string& Store_id, const std::string& Item_id, std::int16_t Year_id, std::int16_t Month_id, Currency Qty_in, Currency Qty_out);
  // The plain int parameters here are wider than the 16-bit ones of the transfer methods.
  bool DelTransaction(int Store_id, int Trans_Type, int Trans_id);
  bool DelTransaction4(int Store_id, int TStore_id, int Trans_Type, int Trans_id);
  Currency GetLastMonthItemConsumedQty(const std::string& Item_id, int Store_id);
  Currency GetCurItemQty(const std::string& Item_id, int Store_id);
  Currency GetCurrentQuantity(int Store_id, const std::string& Item_id, int Batch_id, int Exp_date);
  int GetLastItemBonus(const std::string& Item_id, int Batch_id, int Exp_date);
  // The non-const references are outputs. The method returns void, so after an exception the
  // caller has no prices to rely on.
  void GetUnitPrices(const std::string& Item_id, std::int16_t Unit_id, Currency& PurchPrice, Currency& SalesPrice);
  void GetItemPrices(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice, Currency& SalesPrice);
  void UpdateItemSalesPrice(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency Price);
  void UpdateItemCost(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency Cost);
  void UpdateItemPrices(const std::string& Item_id, std::int16_t Unit_id, int Batch_id, int Exp_date, Currency PurchPrice, Currency SalesPrice);
  bool UpdateItemUnitQty(const std::string& Item_id, std::int16_t IUunit_ID, Currency OldUnitQty, Currency NewUnitQty);
  void FixMissedITemInItemsStock();
  std::string GetItemsStockProblem();
  // Both recalculations take a flag that is passed on unchanged and then a callback pointer, which
  // this class does not store in a field.
  bool RecalcItemsStock(bool ItemsWithProbOnly, TDBXCallback* pCallBack);
  bool RecalcItemStockAndLedger(bool OnlyWithProb, TDBXCallback* pCallBack);
  int AdaptStocktaking(int Store_id, int Trans_id, int User_id, int Trans_date, TDBXCallback* pCallBack);
  Currency ClacItemQty(int TransId, int StoreID, const std::string& ItemId, int batchid, int Exp_date);
  // Despite the similar name, this is not GetItemData: it returns one amount and has no reference
  // parameters.
  Currency Get_Item_Data(std::int16_t StoreID, int TransId, const std::string& ItemId, int batchid, int ExpDate);
  // Store_id is 16-bit while Trans_id is a full int, so passing the two in the wrong order may
  // lose the high part of the larger number.
  void GetItemData(std::int16_t Store_id, int Trans_id, const std::string& Item_id, int Batch_id, int Exp_date, Currency& Qty_Stock, Currency& Qty, Currency& Difference);

 private:
  // One command for each method, named F, the method name, then Command. The constructor leaves
  // them all null, and Call takes the pointer itself by reference. As members of the derived class
  // they are destroyed before the base class destructor runs.
  std::unique_ptr<TLinkCommand> FDoUpdatePurchaseOrderCommand;
  // The underscore belongs to the method name: this field serves DoAddToStock_, while
  // FDoAddToStockCommand serves DoAddToStock. Sharing one field between two methods would mix two
  // server names in one command.
  std::unique_ptr<TLinkCommand> FDoAddToStock_Command;
  std::unique_ptr<TLinkCommand> FDoOuTfrxomStock_Command;
  std::unique_ptr<TLinkCommand> FDoReserveStock_Command;
  std::unique_ptr<TLinkCommand> FDoReserveStockCommand;
  std::unique_ptr<TLinkCommand> FGetCurrentItemAmount_Command;
  std::unique_ptr<TLinkCommand> FDoUpdateItemLedger_Command;
  std::unique_ptr<TLinkCommand> FSubGroupsCommand;
  std::unique_ptr<TLinkCommand> FItemExistsCommand;
  std::unique_ptr<TLinkCommand> FIsItemUnitCommand;
  std::unique_ptr<TLinkCommand> FCanBuyItemCommand;
  std::unique_ptr<TLinkCommand> FCanSellItemCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCodeCommand;
  std::unique_ptr<TLinkCommand> FDoAddToStockCommand;
  std::unique_ptr<TLinkCommand> FDoOuTfrxomStockCommand;
  std::unique_ptr<TLinkCommand> FStockTransferTransCommand;
  std::unique_ptr<TLinkCommand> FOStockTransferTransCommand;
  std::unique_ptr<TLinkCommand> FReserveStockCommand;
  std::unique_ptr<TLinkCommand> FGetCurrentItemAmountCommand;
  std::unique_ptr<TLinkCommand> FValidateItemStockCommand;
  std::unique_ptr<TLinkCommand> FUpdateItemLedgerRepCommand;
  std::unique_ptr<TLinkCommand> FDoUpdateItemLedgerCommand;
  std::unique_ptr<TLinkCommand> FDelTransactionCommand;
  std::unique_ptr<TLinkCommand> FDelTransaction4Command;
  std::unique_ptr<TLinkCommand> FGetLastMonthItemConsumedQtyCommand;
  std::unique_ptr<TLinkCommand> FGetCurItemQtyCommand;
  // Serves GetCurrentQuantity; the field before it serves GetCurItemQty, whose parameter list is
  // shorter.
  std::unique_ptr<TLinkCommand> FGetCurrentQuantityCommand;
  std::unique_ptr<TLinkCommand> FGetLastItemBonusCommand;
  std::unique_ptr<TLinkCommand> FGetUnitPricesCommand;
  std::unique_ptr<TLinkCommand> FGetItemPricesCommand;
  std::unique_ptr<TLinkCommand> FUpdateItemSalesPriceCommand;
  std::unique_ptr<TLinkCommand> FUpdateItemCostCommand;
  std::unique_ptr<TLinkCommand> FUpdateItemPricesCommand;
  std::unique_ptr<TLinkCommand> FUpdateItemUnitQtyCommand;
  std::unique_ptr<TLinkCommand> FFixMissedITemInItemsStockCommand;
  std::unique_ptr<TLinkCommand> FGetItemsStockProblemCommand;
  std::unique_ptr<TLinkCommand> FRecalcItemsStockCommand;
  std::unique_ptr<TLinkCommand> FRecalcItemStockAndLedgerCommand;
  std::unique_ptr<TLinkCommand> FAdaptStocktakingCommand;
  std::unique_ptr<TLinkCommand> FClacItemQtyCommand;
  // Serves Get_Item_Data, with its underscores; the next field, without them, serves GetItemData.
  std::unique_ptr<TLinkCommand> FGet_Item_DataCommand;
  std::unique_ptr<TLinkCommand> FGetItemDataCommand;
};
