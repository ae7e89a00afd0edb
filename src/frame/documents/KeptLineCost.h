#pragma once
// What a saved sale line's stock cost once it left. A save that keeps the line's stock row
// moves only the change of its quantity (PostingDifference.h), so what stayed out keeps the
// cost it left at, whatever its batch or the unit's last cost is now: 3 rolls that left at
// 1.50 cost 4.50 after the last cost became 2.00, the line repriced or not. That cost is
// read back from what the line stored: its Qty at its net unit price less its Profit. A
// kit's line reads what its parts recorded instead (TakenKitCost, KitCost.h).
#include "engines/stock/BatchCost.h"
#include "platform/db/Money.h"

namespace db {
class Dataset;
}

namespace documents {

// What the line's Qty costs when Keeps (the save moves only its change: the caller's
// KeepsStockRow and its own fields): lowered, the stored cost in proportion (the average of
// what left); raised, the stored cost and the units more at Current. A line whose unit
// changed counts both in base units (Unit_qty): 2 rolls that left at 3.25 and 18 more, a
// line of 2 boxes of 10. StoredNet is the net unit price the stored Profit was earned at.
// False, Cost untouched, for any other save (a new line, another batch or month, a stored
// line without a quantity or a profit, or whose stored profit is its second discount (0
// without one) or its whole net, as an older version stored them): the line costs what
// Current says.
bool KeptLineCost(const db::Dataset& Line, bool Keeps, Currency StoredNet, const TUnitCost& Current, Currency& Cost);

}  // namespace documents
