#pragma once
// What one unit of a batch cost. A batch is bought in one unit and sold in any: its cost in
// a unit is its own purchase price when the batch has one in that unit, else what it cost
// in a unit it was bought in, by the units' factors (a strip of a box of 10 bought at 10.00
// costs 1.00), else the unit's last cost. A purchase price of 0 is no cost of its own: a
// row written with its sales price alone (as older databases hold them) reads through to
// the unit the batch was bought in.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class Dialect;
}

// The figures the cost is worked from, read in one statement (BatchCostColumns).
// A batch with no purchase price in any unit (an item kept without batches) reads its item's
// largest unit's last cost into Bought and that unit's factor, negated, into BoughtFactor:
// what the batch's quantities are valued from when the unit's cost is that unit's share
// (StockValue), never a cost of the batch (BatchCost, ReadBoughtCost).
struct TBatchCostParts {
  Currency Own;           // the batch's purchase price in the unit (0: none)
  Currency Bought;        // its purchase price in a unit it was bought in (0: none)
  Currency BoughtFactor;  // base units in that unit (negative: the largest unit's, above)
  Currency Factor;        // base units in the unit asked about
  Currency UnitCost;      // the unit's last cost (Items_units)
};

Currency BatchCost(const TBatchCostParts& Parts);

// What BaseQty base units of a batch are worth, valued in a unit of Factor base units that
// costs UnitCost: when UnitCost is the unit's share of what the batch cost in the unit it
// was bought in (Bought for BoughtFactor base units; for a batch with no purchase price, its
// item's largest unit's last cost), BaseQty x Bought / BoughtFactor, rounded once (280
// capsules of boxes of 28 bought at 18.80 are 188.00, never 280 times the capsule's
// 0.6714); else BaseQty x UnitCost / Factor (a cost of the unit's own that is no such
// share, or an item never bought). Every value of stock at cost is worked here.
Currency StockValue(Currency BaseQty, Currency UnitCost, Currency Factor, Currency Bought, Currency BoughtFactor);
// The same for BaseQty base units of the batch whose parts are read in the unit of Factor.
Currency BatchValue(const TBatchCostParts& Parts, Currency BaseQty);

struct TPartCost;
// What a line's quantity of one unit of a batch costs, rounded once. Unit is one of the unit
// (BatchCost); Factor, Bought and BoughtFactor are the parts it was worked from (all 0 for
// a cost that is no share of a purchase: a typed one). A kit holds its parts instead, what
// Kits of its unit take from each batch with that batch's cost (KitCost.h).
struct TUnitCost {
  Currency Unit;
  Currency Factor, Bought, BoughtFactor;
  std::vector<TPartCost> Parts;
  Currency Kits;  // of the kit's unit, what Parts hold the take of (0: one)
  // A cost of the unit's own, no share of a purchase.
  static TUnitCost Only(Currency Unit) { return {Unit, Currency{}, Currency{}, Currency{}, {}, Currency{}}; }
  // Qty of the unit: Qty x Factor base units at what the batch cost (StockValue), so 280
  // capsules of boxes of 28 bought at 18.80 cost 188.00 where 280 x 0.6714 is 187.99. A
  // kit's: the sum of what its parts' quantities cost, each as the part's own line would;
  // for Kits, exactly what its parts took, else that take in proportion.
  Currency Of(Currency Qty) const;
  // What Qty sold at NetPrice each earns over that cost, four decimals.
  Currency ProfitOf(Currency Qty, Currency NetPrice) const;
};
// What a kit's parts take from one batch: Qty of the part's base unit, at Cost.
struct TPartCost {
  Currency Qty;
  TUnitCost Cost;
};
TUnitCost UnitCostOf(const TBatchCostParts& Parts);

// Five scalar columns, in the order of TBatchCostParts, for the item, unit, batch and
// expiry of BatchCostParams; they go into a SELECT of the caller's statement.
std::string BatchCostColumns(const db::Dialect& Dialect);
db::Params BatchCostParams(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date);
// The two columns of Bought and BoughtFactor (named BoughtCost and BoughtFactor) for the
// batch of a row of the caller's statement, named by its columns (a report over Items_stock);
// a "?" for a column takes its parameter: item, batch, expiry, item, for each of the two.
std::string BoughtCostColumnsOf(const db::Dialect& Dialect, const std::string& ItemColumn,
                                const std::string& BatchColumn, const std::string& ExpColumn);
// The same two columns for every row of a set (a whole store's sheet, a store's batches),
// worked once per batch by joins instead of two subqueries per row: the joins go after the
// caller's FROM tables (LEFT JOINs on the row's item, batch and expiry columns), and
// BoughtCostJoinedColumns names the pair they bring. They read every batch's prices, so they
// serve a set that names a good part of them; a few rows read theirs by BoughtCostColumnsOf.
std::string BoughtCostJoins(const std::string& ItemColumn, const std::string& BatchColumn,
                            const std::string& ExpColumn);
std::string BoughtCostJoinedColumns();
// The same pair for every batch of a run of items (a window of a whole store's sheet): the
// items after After (from the first without one) up to and with UpTo (to the last without
// one). Their units and price rows are read in two ranges of their tables' keys, joined and
// picked here by BoughtRow's rule (of the batch's units bought, the largest, then the lowest
// unit number; else the item's largest unit with a last cost, its factor negated), so nothing
// is sorted, numbered or joined over the database's prices whatever their number.
class TBoughtPairs {
 public:
  struct TPair {
    Currency Cost, Factor;
  };
  // False with the database's words in Error and the statement in Sql.
  bool Read(db::Connection& C, const std::optional<std::string>& After, const std::optional<std::string>& UpTo,
            std::string& Error, std::string& Sql);
  // The same for one item.
  bool ReadItem(db::Connection& C, const std::string& Item_id, std::string& Error, std::string& Sql);
  // The pair of a batch of the run read (0 and 0: never bought, nor its item costed).
  TPair Of(const std::string& Item_id, int Batch_id, int Exp_date) const;

 private:
  struct TPick {
    TPair Pair;
    int Unit = 0;
    bool Held = false;
    // Keeps the larger unit, then the lower unit number.
    void Keep(Currency Cost, Currency Factor, int Unit);
  };
  struct TBatch {
    int Batch = 0, Exp = 0;
    TPick Pick;
  };
  struct TUnit {
    int Unit = 0;
    Currency Factor, Cost;
  };
  struct TItem {
    std::vector<TUnit> Units;
    std::vector<TBatch> Batches;
    TPick Costed;  // the largest unit with a last cost
  };
  // Reads the items `where` keeps (an Item_id condition with its values in `params`).
  bool read(db::Connection& C, const std::string& where, const db::Params& params, std::string& Error, std::string& Sql);
  std::unordered_map<std::string, TItem> items_;
  // The item asked about last: a sheet's lines of one item come together.
  mutable const std::string* lastId_ = nullptr;
  mutable const TItem* last_ = nullptr;
};

// The parts from five columns of a row, starting at First (a Null reads as 0).
TBatchCostParts BatchCostPartsAt(const std::vector<db::Value>& Row, std::size_t First);

// The batch's cost in Unit_id worked from a unit it was bought in only (0 when the batch
// has no purchase price in any unit): what a new price row of that unit starts with. False
// when the statement failed (Cost untouched).
bool ReadBoughtCost(db::Connection& C, const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date,
                    Currency& Cost);

// A purchase's cost of one unit made the item's last cost in every unit, by the units'
// factors (a unit without a factor keeps its cost; the unit bought takes Cost as it is).
// False when a statement failed.
bool SetLastCost(db::Connection& C, const std::string& Item_id, int Unit_id, Currency Cost);
