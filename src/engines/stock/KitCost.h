#pragma once
// What a kit costs on a sale: a kit is never bought, so its cost is that of the parts that
// leave stock for it, each from its own batches, first to expire first (KitLine.h), at its
// batch's cost in its base unit (BatchCost.h), as the part's own line would be costed. The
// batches are walked for the line's whole quantity, as its movement takes them: 3 kits whose
// part has 1 left in its first batch take 1 from it and 2 from the next.
#include <string>
#include <vector>

#include "engines/stock/BatchCost.h"

namespace db {
class Connection;
}
struct TStockLine;

// Of one batch of a part, Qty of the part's base unit.
struct TPartTake {
  int Batch_id = 0, Exp_date = 0;
  Currency Qty;
};

// The batches Need base units of Part_id leave in store Store_id as it stands, first to
// expire first (a batch without a date after every dated one; of one date, the lower
// number first), and Held, what the store holds of the part. Where it holds less than Need,
// Takes hold all it has. False when the read failed.
bool PartTakes(db::Connection& C, int Store_id, const std::string& Part_id, Currency Need,
               std::vector<TPartTake>& Takes, Currency& Held);

// Qty of Unit_id of Kit_id taken out of store Store_id as it stands (a Qty of 0 or less:
// one unit): its parts, each with its quantity from each batch it would leave and that
// batch's cost, for the whole of Qty (TUnitCost::Kits); Cost.Unit is what one unit of the
// kit costs on average. A part the store holds too little of is costed at the last batch
// it would reach. False when a read failed (Cost untouched).
bool ReadKitCost(db::Connection& C, const std::string& Kit_id, int Unit_id, int Store_id, Currency Qty,
                 TUnitCost& Cost);

// What the parts a document line's kit took cost (its Trans_kit_parts rows, KitLine.h): each
// row's quantity out at what its batch cost, for Kits of the line's unit (what the line
// took out in it). Recorded false, and Cost untouched, when the line took nothing. False
// when a read failed.
bool ReadKitLineCost(db::Connection& C, const TStockLine& Line, Currency Kits, TUnitCost& Cost, bool& Recorded);

// A document line's cost once its stock has moved: for a kit whose line recorded what its
// parts took, what they cost (ReadKitLineCost) into Cost, and true; false for any other
// line, Cost untouched (no statement for a line whose item the unit of work knows is no
// kit, or whose movement in this save moved no kit). A failed read throws it
// (db::DatabaseReadError).
bool TakenKitCost(db::Connection& C, const TStockLine& Line, const std::string& Item_id, Currency Kits,
                  TUnitCost& Cost);

// What one base unit of the part's batch cost; false when the read failed.
bool ReadPartBatchCost(db::Connection& C, const std::string& Part_id, int Batch_id, int Exp_date, Currency& Cost);
