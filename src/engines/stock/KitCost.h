#pragma once
// What a kit costs on a sale: a kit is never bought, so its cost is that of the parts that
// leave stock for it, each at its batch's cost in its base unit (BatchCost.h), as the
// part's own line would be costed.
#include <string>

#include "engines/stock/BatchCost.h"

namespace db {
class Connection;
}

// One Unit_id of Kit_id taken from batch Batch_id / Exp_date (the batch its parts leave):
// its parts, each with its quantity in that unit and its batch's cost; Cost.Unit is what one
// unit of the kit costs. False when a read failed (Cost untouched).
bool ReadKitUnitCost(db::Connection& C, const std::string& Kit_id, int Unit_id, int Batch_id, int Exp_date,
                     TUnitCost& Cost);
