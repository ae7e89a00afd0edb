#pragma once
// What a line screen shows and asks right after a line is saved, read in one statement:
// the stock its item has left in the store (the current-stock label) and the item's stored
// prices, which the line's prices are compared with (a stored 0 takes the line's price at
// once; a different stored price is replaced only after "Fix purchase price(<item>)" or
// "Fix sales price(<item>)" is answered Yes, in an event of its own).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/stock/ItemChecks.h"
#include "platform/db/Money.h"
#include "platform/db/SentRead.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class Dataset;
class Field;
class LaterRead;
}

namespace documents {

struct TSavedLine {
  int Store_id = 0;
  std::string Item_id;
  int Unit_id = 0, Batch_id = 0, Exp_date = 0;
  Currency PurchPrice, SalesPrice;  // the line's own prices (Cost, Price)
  Currency Leaving;                 // of its unit, what leaves stock: Qty with any bonus
};

// The line of a lines dataset in the store given: its item, unit, batch and expiry, its
// Cost and Price where its lines carry them (0 otherwise) and its Qty and Bonus_Qty.
TSavedLine SavedLineOf(const db::Dataset& l, int Store_id);

// What to read and compare.
struct TSavedLineAsks {
  bool Stock = false;       // the stock label's quantity
  bool PurchPrice = false;  // compare the line's purchase price
  bool SalesPrice = false;  // compare the line's sales price
  bool Names = false;       // keep the names of the line's item and unit for its display
};

// The stored prices of a line's item and unit, and of its batch row (also of batch 0 and
// expiry 0), with the names the line shows (kept for its display, LineNames.h), read in one
// statement while the line is checked, and kept for the comparison
// after its save for as long as they cannot have changed: on the connection they were read
// on, no other connection's commit seen since (on PostgreSQL, within one unit of work) and
// no write of this connection to Items_units or Items_prices. A kit's cost is its parts'
// for the line's quantity leaving (KitCost.h), kept for that quantity only.
class TKeptPrices {
 public:
  // Sends the read of that line's prices with the connection's next statement (see
  // db::Connection::queryWithNext); Read then takes its result.
  void Send(db::Connection& c, const TSavedLine& line);
  // False (and prices of 0) when the statement failed.
  bool Read(db::Connection& c, const TSavedLine& line);
  const TStoredPrices& Stored() const { return stored_; }
  // Whether the unit exists (LUnit) and whether the item has it (Items_units), read with
  // the prices.
  bool UnitExists() const { return unitExists_; }
  bool ItemHasUnit() const { return itemHasUnit_; }
  // The prices read for that line still stand on c.
  bool Current(db::Connection& c, const TSavedLine& line) const;
  void Forget() { valid_ = false; }

 private:
  TStoredPrices stored_;
  bool unitExists_ = false, itemHasUnit_ = false;
  bool valid_ = false;
  std::string item_;
  int unit_ = 0, batch_ = 0, exp_ = 0;
  bool kit_ = false;
  Currency leaving_;
  std::uint64_t conn_ = 0, others_ = 0, units_ = 0, prices_ = 0;
  // The read sent and not yet taken, with what it was sent for.
  struct TLineKey {
    std::string Item_id;
    int Unit_id = 0, Batch_id = 0, Exp_date = 0;
    bool operator==(const TLineKey&) const = default;
  };
  std::shared_ptr<db::LaterRead> sent_;
  TLineKey sentLine_;
  std::uint64_t sentConn_ = 0, sentOthers_ = 0;
};

// The stock a line's item has left, read with the line's own write instead of after it:
// sent once the line's stock is posted (it goes with the line's UPDATE or INSERT), taken
// by AfterLineSaved while this connection has written no stock since and no other
// connection's commit can have been seen (on PostgreSQL, within one unit of work).
class TKeptStock {
 public:
  void Send(db::Connection& c, const TSavedLine& line);
  // The read sent for exactly this statement, still standing: its balance in left.
  bool Take(db::Connection& c, const std::string& sql, const db::Params& params, Currency& left);

 private:
  db::SentRead sent_;
};

// The checks of a line's item and unit before it is saved, refused with the stock engine's
// messages in its order (the item exists, may be sold or bought, its unit exists and is
// the item's): the item from its facts, which the unit of work keeps for the postings; the
// unit with the prices' statement, which Prices keeps for the comparison after the save.
// False when refused (the message is shown).
bool CheckLineItemAndUnit(const db::Field& Item_id, const db::Field& Unit_id, TItemUse Use, const TSavedLine& line,
                          TKeptPrices& Prices);

// Reads what asks names, compares the prices and asks where they differ; returns the
// stock of the line's item in its store (of its batch and expiry when the item uses them
// and the settings use batches); 0 when not asked, for a blank or missing item, or without
// a session.
// With kept prices that still stand, the prices are not read again.
// With a stock read sent for the line that still stands, the stock is not read again.
Currency AfterLineSaved(const TSavedLine& line, TSavedLineAsks asks, const TKeptPrices* kept = nullptr,
                        TKeptStock* keptStock = nullptr);

// The comparison alone, on prices read already (the stock engine's, CompareItemPrice): for
// one side (purchase or sales), what a price of the line does to the stored ones, a
// different stored price replaced only after the question is answered Yes.
void ComparePrice(bool purchase, const TSavedLine& line, const TStoredPrices& stored);

}  // namespace documents
