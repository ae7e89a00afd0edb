#pragma once
// What a kit costs on a sale: a kit is never bought, so its cost is that of the parts that
// leave stock for it, each from its own batches, first to expire first (KitLine.h), at its
// batch's cost in its base unit (BatchCost.h), as the part's own line would be costed.
#include <string>

#include "engines/stock/BatchCost.h"

namespace db {
class Connection;
}

// One Unit_id of Kit_id taken out of store Store_id as it stands: its parts, each with its
// quantity in that unit from each batch it would leave and that batch's cost; Cost.Unit is
// what one unit of the kit costs. A part the store holds too little of is costed at the
// last batch it would reach. False when a read failed (Cost untouched).
bool ReadKitUnitCost(db::Connection& C, const std::string& Kit_id, int Unit_id, int Store_id, TUnitCost& Cost);

// What one base unit of the part's batch cost; false when the read failed.
bool ReadPartBatchCost(db::Connection& C, const std::string& Part_id, int Batch_id, int Exp_date, Currency& Cost);
