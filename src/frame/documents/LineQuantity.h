#pragma once
// A line's quantity in its unit as stock counts it: in the item's base unit, a whole number
// of which every sale, purchase and return moves. A quantity typed in a larger unit may hold
// a fraction when it makes whole base units (1.5 boxes of 10 strips are 15 strips); a
// fraction of the base unit itself, or one that leaves part of a base unit (half a box of 3
// strips), cannot be counted and is refused, never rounded.
#include <string>

#include "platform/db/Money.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Form;
}

namespace documents {

// Whether Qty of a unit worth Factor base units (0 or less: 1) makes a whole number of base
// units, exactly.
bool QuantityCountsWhole(db::Currency Qty, db::Currency Factor);

// The line's field QtyField (a quantity in the line's unit, Unit_qty base units each):
// refused with a message naming the unit and the base unit (RaiseError on Screen, the
// typing kept in the line, the grid's cell and keyboard back on the quantity) when it does
// not make whole base units; a quantity of 0 passes.
void CheckLineQuantityCounts(db::Dataset& Line, const std::string& QtyField, ui::Form* Screen, ui::DBGrid* Grid);

}  // namespace documents
