#pragma once
// TTStock: the stock engine of one session.
//
// Batch stock lives in Items_stock, one row per store, item, batch and expiry date (batch
// 0 and expiry 0 mean none), in the item's base unit: Qty_in - Qty_out is the balance and
// Qty_book the part of Qty_out that is only reserved. No movement ever leaves a row with
// Qty_out above Qty_in. Kits (Items.Is_asm) move their components (Items_asm), not
// themselves, except that adding a kit adds to its own row as well.
//
// Every changing call is atomic and race-free:
//   * stock changes by one conditional statement per row whose affected-row count says
//     whether it passed ("... SET Qty_out = Qty_out + ? WHERE <row> AND Qty_out + ? <=
//     Qty_in"), so two sessions taking the last units of one batch cannot both succeed;
//   * the call runs under a savepoint of the caller's unit of work, or in a unit of its
//     own that it commits when none is open; a refusal or failure part-way undoes every
//     write of this call (kit components, ledger rows, other lines) and nothing else.
// Methods answer true/false and keep the reason of the last failure in ErrorMsg, in the
// language of the session that made the call; a success leaves ErrorMsg as it was.
//
// Quantities are base units: callers multiply by the unit factor before calling; the
// Unit_id and Unit_qty arguments travel along and never scale anything.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Money.h"

class Tx11AdoConnection;
class TCashLedger;
class TCartList;
class TKitLineScope;
struct TKitPart;
struct TStockLine;
namespace db {
class Connection;
class Field;
}  // namespace db

class TTStock {
 public:
  // The engine works on Conn1 (not owned; it outlives the engine) and keeps a ledger
  // engine of its own on the same connection.
  explicit TTStock(Tx11AdoConnection& Conn1);
  static std::unique_ptr<TTStock> CreateUser(Tx11AdoConnection& Conn1);
  ~TTStock();
  TTStock(const TTStock&) = delete;
  TTStock& operator=(const TTStock&) = delete;

  std::string ErrorMsg;
  int ErrorCode = 0;  // never set: stays 0
  std::unique_ptr<TCashLedger> CashAdm;
  Tx11AdoConnection& DBStockCon;

  const std::string& ErrorMessage() const { return ErrorMsg; }
  int ErrorMessageCode() const { return ErrorCode; }

  // ---- batch movements ----
  // Adds Qty_in to the batch row (created when missing); a negative quantity reverses an
  // earlier addition and is refused when the batch no longer holds it. A positive Cost
  // becomes the unit's last cost (Items_units.Cost of Unit_id). A kit adds to its own row
  // and to each component's row (component quantity x Qty_in), never touching the
  // components' costs.
  bool DoAddToStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                    int Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost);
  // Takes Qty_out from the batch row; refused when the row is missing or holds less. A
  // negative quantity gives back an earlier take-out. A kit takes from its components.
  bool DoOuTfrxomStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                       int Unit_id, Currency Unit_qty, Currency Qty_out);
  // As DoOuTfrxomStock, and marks the quantity reserved (Qty_book); negative releases.
  bool DoReserveStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                      int Unit_id, Currency Unit_qty, Currency Qty);
  // Balance of one batch row; a kit's is the number of whole kits its components allow.
  Currency GetCurrentItemAmount(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date);

  // Forms taking the key values from dataset fields (their values before the pending
  // edit with UseOldValues); the store may also be given as a number.
  bool AddToStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                  const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in,
                  Currency Cost, bool UseOldValues);
  bool AddToStock(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                  const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost, bool UseOldValues);
  bool OuTfrxomStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                     const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out,
                     bool UseOldValues);
  bool OuTfrxomStock(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                     const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out, bool UseOldValues);
  bool ReserveStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                    const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty,
                    bool UseOldValues);

  // Unit-less twins of the recalculation: they never write a unit's cost, and word their
  // refusals in the recalculation's terse forms.
  bool DoAddToStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                     Currency Qty_in, Currency Cost);
  bool DoOuTfrxomStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                        Currency Qty_out);
  bool DoReserveStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                       Currency Qty);
  Currency GetCurrentItemAmount_(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date);

  // ---- a line's movement and its month together ----
  // DoAddToStock of Qty_in (the unit's cost left as it is) and DoOuTfrxomStock of Qty_out,
  // then DoUpdateItemLedger of both in the month: all of it or nothing, a refusal worded as
  // the movement's. On PostgreSQL a plain item moving one way goes to the server as one
  // statement, its locks taken as LockStockRows takes them.
  bool DoMoveAndPostLedger(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                           int Unit_id, Currency Unit_qty, Currency Qty_in, Currency Qty_out, int Year_id,
                           int Month_id);

  // ---- a kit's line (KitLine.h) ----
  // The line of a kit moved from the month of FromDate to that of ToDate (yyyymmdd): what
  // its parts moved, as it recorded them, leaves the first month's ledgers and is posted to
  // the second's. A line of a plain item has nothing recorded and moves nothing here.
  bool MoveKitLineMonth(const TStockLine& Line, int FromDate, int ToDate);

  // ---- monthly item ledger ----
  // Posts the quantities to the store's and item's month (created at the latest earlier
  // closing quantity when missing) and moves every later month by the net amount. Either
  // quantity may be negative (a reversal). False, with nothing posted, when a write fails.
  bool DoUpdateItemLedger(const std::string& Store_id, const std::string& Item_id, int Year_id, int Month_id,
                          Currency Qty_in, Currency Qty_out);
  bool DoUpdateItemLedger_(const std::string& Store_id, const std::string& Item_id, int Year_id, int Month_id,
                           Currency Qty_in, Currency Qty_out);
  // The month of the yyyymmdd date field; old values with UseOldValues.
  bool UpdateItemLedger(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Trans_date,
                        Currency Qty_in, Currency Qty_out, bool UseOldValues);
  bool UpdateItemLedger(int Store_id, const db::Field& Item_id, const db::Field& Trans_date, Currency Qty_in,
                        Currency Qty_out, bool UseOldValues);
  // Gives every item with ledger history in the store before the month a row for the
  // month at its latest earlier closing quantity.
  bool UpdateItemLedgerRep(int Store_id, int Year_id, int Month_id);

  // ---- whole documents ----
  // Moves the lines of a saved document whose lines bring stock in (Qty_in) from store
  // Store_id to TStore_id, stock and ledger; all lines or none.
  bool StockTransferTrans(int Store_id, int TStore_id, int Trans_Type, int Trans_id);
  // The same for documents whose lines take stock out (Qty_out).
  bool OStockTransferTrans(int Store_id, int TStore_id, int Trans_Type, int Trans_id);
  // Would the movement keep the batch at or above zero? Types 1..8 and 11 only. With
  // ShowMSG a shortfall is shown in the session's language and ends the event (RaiseError).
  bool ValidateItemStock(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date, int Transtype,
                         Currency Qty_in, Currency Qty_out, bool ShowMSG);
  // Adds Qty to Delivered of the purchase-order line, kept between 0 and the ordered Qty.
  bool DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty);

  // ---- queries (nothing here changes stock; failures answer 0, false or "") ----
  std::string SubGroups(int Parent_id);
  bool ItemExists(const std::string& Item_id);
  bool IsItemUnit(const std::string& Item_id, int Unit_id);
  bool CanBuyItem(const std::string& Item_id);
  bool CanSellItem(const std::string& Item_id);
  Currency GetCurItemQty(const std::string& Item_id, int Store_id);
  // Sold in the store over the last 30 days up to Today (yyyymmdd; 0 = the system date).
  Currency GetLastMonthItemConsumedQty(const std::string& Item_id, int Store_id, int Today = 0);
  // Balance in the store; with expiry dates in use (UseExpireDate) and an item that uses
  // them, of the given batch/expiry, or of all its rows when neither is given.
  Currency GetCurrentQuantity(int Store_id, const std::string& Item_id, int Batch_id, int Exp_date);
  int GetLastItemBonus(const std::string& Item_id, int Batch_id, int Exp_date);
  void GetItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice,
                     Currency& SalesPrice);
  void GetUnitPrices(const std::string& Item_id, int Unit_id, Currency& PurchPrice, Currency& SalesPrice);
  void UpdateItemSalesPrice(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Price);
  void UpdateItemCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost);
  void UpdateItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                        Currency SalesPrice);
  // Stocktaking reads.
  Currency Get_Item_Data(int StoreID, int TransId, const std::string& ItemId, int batchid, int ExpDate);
  Currency ClacItemQty(int TransId, int StoreID, const std::string& ItemId, int batchid, int Exp_date);
  void GetItemData(int Store_id, int Trans_id, const std::string& Item_id, int Batch_id, int Exp_date,
                   Currency& Qty_Stock, Currency& Qty, Currency& Difference);

  // Whether batch and expiry take part in stock questions (the settings record's
  // UseExpireDate). Answered by the session's settings unless set here.
  std::function<bool()> UseExpireDate;

  // ---- row locks ----
  // One stock row a unit of work is about to move: store, item, batch and expiry.
  struct TRowKey {
    int Store_id = 0;
    std::string Item_id;
    int Batch_id = 0;
    int Exp_date = 0;
    auto operator<=>(const TRowKey&) const = default;
  };
  // Locks the stock rows the keys name, kits taken apart into their components, in one
  // fixed order (store, item, batch, expiry), then the item-ledger months of the keys'
  // items, inside the caller's unit of work (begun here when none is open). A unit that
  // moves several rows calls it first, so two units moving shared rows in different orders
  // wait for each other instead of each holding what the other needs. On SQLite the unit
  // already holds the database's write lock. On PostgreSQL the locks go to the server with
  // the unit's next statement, in the same exchange (the kits are taken apart there), and
  // a lock that cannot be taken fails that statement; a lock the unit already holds is not
  // asked again. False, with the reason in ErrorMsg, when the unit cannot begin.
  bool LockStockRows(std::vector<TRowKey> Keys);

  // ---- document cancel ----
  // Cancels a saved document of type 1, 2, 3, 5, 6, 7, 8 or 9: every line not yet marked
  // Deleted gives back its stock (bookings release their reservation) and its item-ledger
  // month, and is marked Deleted; purchases, sales and their returns take back their net
  // amount from the vendor or customer ledger; the header is marked Deleted. All of it or
  // nothing (a refused line, e.g. received goods sold since, undoes the whole cancel). A
  // document already cancelled is left as it is and answers true.
  bool DelTransaction(int Store_id, int Trans_Type, int Trans_id);
  // The same for a transfer (type 4) from Store_id to TStore_id: the goods leave the
  // target store again and go back to the source store.
  bool DelTransaction4(int Store_id, int TStore_id, int Trans_Type, int Trans_id);

  // ---- unit factor change ----
  // The unit Unit_id of the item now holds NewUnitQty base units: the stock lines written
  // in that unit get their base quantities rescaled to the new factor, and every line
  // table records the new factor. Batch stock and the item ledger are rebuilt from the
  // lines by the recalculation. All or nothing; factors must be above zero.
  bool UpdateItemUnitQty(const std::string& Item_id, int IUunit_ID, Currency OldUnitQty, Currency NewUnitQty);

  // ---- stock problems and recalculation ----
  // Progress of a long operation: "Reset:N" (N steps to come), then "Update:1" per step.
  using TProgressCallback = std::function<void(const std::string&)>;
  // Gives every (store, item, batch, expiry) that a document line names a stock row (at 0)
  // when it has none.
  void FixMissedITemInItemsStock();
  // Items whose batch stock disagrees with what their undeleted lines say it should be,
  // as " 'A' , 'B' " (each id in single quotes with quotes inside doubled, comma
  // separated), ready for an In list; "" when none.
  std::string GetItemsStockProblem();
  // Rebuilds batch stock and the monthly item ledger from the document lines (only of the
  // items with problems when ItemsWithProbOnly), after repairing the lines: missing stock
  // rows, lines whose unit factor differs from the unit's, lines without a header. One
  // transaction. A take-out the batches cannot hold is left out of stock and ledger and
  // reported in RecalcRefusals (and the operation log).
  bool RecalcItemsStock(bool ItemsWithProbOnly, const TProgressCallback& Progress = {});
  // RecalcItemsStock, then "Items stock and Ledger Recalculated" in an information box,
  // which ends the event.
  void RecalcItemStockAndLedger(bool OnlyWithProb, const TProgressCallback& Progress = {});
  // Take-outs the last recalculation could not replay, one text each.
  std::vector<std::string> RecalcRefusals;
  // The lines a task adds for some items, written with the rebuild of those items: gets a
  // slice's listed items, their stock rows and ledgers already locked; false stops the task
  // (with ErrorMsg set by it).
  using TSliceWrite = std::function<bool(const std::vector<std::string>& Items)>;
  // The recalculation of the listed items only, for a task that adds lines of its own for
  // them (the adjustment's fill): a long task, a slice of the items at a time, each slice
  // one unit that locks its items' stock rows and ledgers as the recalculation does, runs
  // Write, then rebuilds the batch stock and item ledger of its items (with every kit and
  // part sharing lines with them) from their lines. A unit the caller has open is committed
  // first. The books balance after every slice: a refusal or failure rolls back its slice
  // alone and answers false with the reason in ErrorMsg; the slices before it stay.
  bool RecalcListedItems(std::vector<std::string> Items, const TSliceWrite& Write,
                         const TProgressCallback& Progress = {});

  // ---- stocktaking posting ----
  // Turns the counted stocktaking sheet into an adjustment document (type 3) dated with
  // the sheet's date: each item, batch and expiry is adjusted once by its book quantity
  // (Qty_Stock) less all its counted lines (Qty x Unit_qty), shortages taken out and
  // surpluses added, the item ledger moved in that month, the sheet marked posted (only
  // while it is not: of two postings at once one is refused) with the new document's
  // number, which is returned. A long task, a slice of items at a time (see
  // StocktakingPosting.cpp), its progress reported per slice: a refusal in the first slice
  // writes nothing; a later one leaves the sheet kSheetPosting, the items done posted once,
  // and posting it again goes on where it stopped. The reason is shown and ends the event
  // (RaiseError).
  int AdaptStocktaking(int Store_id, int Trans_id, int User_id, int Trans_date, const TProgressCallback& pCallBack = {});
  // Stock_a.Posted of a sheet whose posting began and has not ended (read as posted).
  static constexpr int kSheetPosting = 2;

  // ---- web order booking ----
  // The money of a booking's header, worked out from its stored lines by the documents'
  // arithmetic, which lives above the engines: the caller hands it in. It may write each
  // line's VAT column; false with the database's text in `error`.
  struct TBookingMoney {
    Currency Items_cost, Tax_Amount, Net_cost;
  };
  using TBookingMoneyOf =
      std::function<bool(db::Connection& c, int Store_id, int Trans_id, TBookingMoney& money, std::string& error)>;
  // Books the cart as a web booking (type 9) of the cart's store: each row's quantity is
  // reserved batch by batch, lowest batch number first, and only what was reserved is
  // written and charged: the header is written once, after its lines, with the money
  // MoneyOf makes of them (Items_cost, Tax_Amount, Net_cost answer it). Returns the
  // booking number, or 0 for an empty cart. On a failure nothing is written, and the
  // reason is shown and ends the event (RaiseError).
  int InserWebCustBook(const TCartList& CartList, Currency& Items_cost, Currency& Tax_Amount, Currency& Net_cost,
                       const TBookingMoneyOf& MoneyOf);

  // ---- helpers shared by the engine's files ----
  db::Connection& Db() const;
  // Kits nest; deeper than this is taken for a kit that contains itself.
  static constexpr int kMaxKitDepth = 16;

 private:
  enum class Out { Take, Reserve };
  enum class Wording { Full, Terse };
  bool addImpl(int store, const std::string& item, int batch, int exp, int unit, Currency qty, Currency cost,
               Wording w, int depth);
  bool outImpl(Out kind, int store, const std::string& item, int batch, int exp, Currency qty, Wording w,
               int depth);
  // The plain items a movement of qty of item moves (TKitSpread); false, with the refusal
  // worded under prefix, when the kit cannot be taken apart.
  bool spreadOrRefuse(const char* prefix, const std::string& item, Currency qty, int depth,
                      std::vector<TKitPart>& leaves);
  // The balance of the item's batch row; of a kit, the whole kits its parts make in the
  // store (KitBalance.h).
  Currency amountImpl(const std::string& item, int store, int batch, int exp);
  // A web order's kit row (WebBooking.cpp): reserves for the booking line `line` the whole
  // kits (Kits, up to need) the parts in the store make, each part from its own batches.
  bool bookKit(int store, const TStockLine& line, const std::string& kit, Currency need, int date, Currency& kits);
  // A kit's movement for the line a TKitLineScope names (KitLines.cpp): `handled` says
  // whether it was one (a kit, a scope current); the quantity's sign says the way.
  enum class KitMove { Take, Reserve, Add };
  bool kitLineMove(KitMove kind, int store, const std::string& item, Currency qty, bool& handled);
  bool kitTake(KitMove kind, const TKitLineScope& scope, int store, const std::string& kit, Currency qty, int year,
               int month);
  bool kitGiveBack(KitMove kind, const TKitLineScope& scope, int store, Currency qty, int year, int month);
  bool kitBring(const TKitLineScope& scope, int store, Currency qty, int year, int month);
  bool kitUnbring(const TKitLineScope& scope, int store, Currency qty, int year, int month);
  bool kitSetKits(const TStockLine& line, Currency kits);
  bool ledgerImpl(int store, const std::string& item, int year, int month, Currency qin, Currency qout);
  enum class AtOnce { Done, Declined, Failed };
  AtOnce moveAndPostAtOnce(int store, const std::string& item, int batch, int exp, Currency qin, Currency qout,
                           int year, int month);
  bool validateImpl(const std::string& item, int store, int batch, int exp, int type, Currency qin, Currency qout,
                    Currency& balance, int depth);
  bool transferImpl(bool inward, int store, int tstore, int type, int id);
  bool storeNumber(const std::string& text, int& store);
  bool cancelImpl(int store, int tstore, int type, int id);
  bool recalcImpl(bool onlyProblems, const TProgressCallback& progress);
  bool stocktakingImpl(int store, int sheet, int user, int date, const TProgressCallback& progress, int& number);
  bool bookingImpl(const TCartList& cart, const TBookingMoneyOf& moneyOf, TBookingMoney& money, int& number);

  friend class TStockCall;
  friend struct TStockText;
};
