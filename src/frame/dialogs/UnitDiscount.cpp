/*
 * Keeps one line's price, discounts and cost consistent as its edits change. V holds the values
 * per unit, and the members ending in _T hold what the line edits show. Changed stores a typed
 * value; Exit then applies the rule of the edit being left, which derives the other values from
 * it, and refreshes the totals. Exit works from what Changed stored, so Changed has to come first.
 * Rules that divide by Qty do so only when it is above 0.
 */
#include "frame/dialogs/UnitDiscount.h"

namespace {
const Currency kZero{};
const Currency kHundred = Currency::fromInt(100);
}  // namespace

// The multiplication comes first because Currency keeps four decimals: 1 of 3 gives 33.3333,
// whereas dividing first would give 0.3333 and then 33.33.
Currency TUnitDiscount::Percent(Currency Part, Currency Base) {
  if (Base <= kZero) return kZero;
  return Part.mul(kHundred).div(Base);
}

void TUnitDiscount::Open(const TUnitDiscValues& values) {
  V = values;
  Price_Qty = V.Price.mul(V.Qty);
  Disc_a_T = V.Disc_a.mul(V.Qty);
  // A percentage is the same for one unit and for the whole line, so it is copied, not multiplied
  // by Qty.
  Disc_b_T = V.Disc_b;
  Disc_a_2_T = V.Disc_a_2.mul(V.Qty);
  Disc_b_2_T = V.Disc_b_2;
  Cost_t = V.Qty.mul(V.Price);
  Gross_a0 = (V.Price - V.Disc_a).mul(V.Qty);
  Gross_a1 = (V.Price - V.Disc_a - V.Disc_a_2).mul(V.Qty);
}

void TUnitDiscount::totals() {
  if (V.Qty <= kZero) return;
  Price_Qty = V.Qty.mul(V.Price);
  Cost_t = Price_Qty;
  Gross_a0 = (V.Price - V.Disc_a).mul(V.Qty);
  Gross_a1 = (V.Price - V.Disc_a - V.Disc_a_2).mul(V.Qty);
}

void TUnitDiscount::Changed(TDiscEdit Edit, Currency Value) {
  switch (Edit) {
    case TDiscEdit::Qty: V.Qty = Value; break;
    case TDiscEdit::Price: V.Price = Value; break;
    case TDiscEdit::Cost: V.Cost = Value; break;
    case TDiscEdit::Disc_a: V.Disc_a = Value; break;
    case TDiscEdit::Disc_b: V.Disc_b = Value; break;
    case TDiscEdit::Disc_a_2: V.Disc_a_2 = Value; break;
    case TDiscEdit::Disc_b_2: V.Disc_b_2 = Value; break;
    case TDiscEdit::Price_Qty: Price_Qty = Value; return;  // no change rule: kept for its exit
    case TDiscEdit::Disc_a_T: Disc_a_T = Value; break;
    case TDiscEdit::Disc_b_T: Disc_b_T = Value; break;
    case TDiscEdit::Disc_a_2_T: Disc_a_2_T = Value; break;
    case TDiscEdit::Disc_b_2_T: Disc_b_2_T = Value; break;
    default: return;
  }
  // Price_Qty returns before this call, because totals would replace the typed line amount with
  // Qty x Price before Exit could divide it.
  totals();
}

// Leaving the quantity, the price or a discount amount.
void TUnitDiscount::amountRule(TDiscEdit left) {
  if (V.Qty <= kZero) {
    V.Cost = V.Disc_a = V.Disc_b = V.Disc_a_2 = V.Disc_b_2 = kZero;
    Disc_a_T = Disc_b_T = Disc_a_2_T = Disc_b_2_T = kZero;
    return;
  }
  if (V.Disc_a.isZero()) {
    // No discount 1: the cost is the price less discount 2, which keeps its amount; its
    // percentage follows the price.
    V.Cost = V.Price - V.Disc_a_2;
    V.Disc_b = kZero;
    Disc_b_T = kZero;
    V.Disc_b_2 = Percent(V.Disc_a_2, V.Price);
    Disc_b_2_T = V.Disc_b_2;
    return;
  }
  // With price 100, discount 1 of 10 and discount 2 of 9, the cost is 81, and the percentages are
  // 10 of 100 and 9 of 90, both 10.
  V.Cost = V.Price - V.Disc_a - V.Disc_a_2;
  // Cost was just taken from the same values, so Disc_a comes back unchanged; the effect of this
  // step is to bring Disc_a_T in line with Qty.
  if (left != TDiscEdit::Disc_a) {
    V.Disc_a = V.Price - V.Cost - V.Disc_a_2;
    Disc_a_T = V.Disc_a.mul(V.Qty);
  }
  V.Disc_b = Percent(V.Disc_a, V.Price);
  Disc_b_T = V.Disc_b;
  if (left != TDiscEdit::Disc_a_2) {
    V.Disc_a_2 = V.Price - V.Cost - V.Disc_a;
    Disc_a_2_T = V.Disc_a_2.mul(V.Qty);
  }
  V.Disc_b_2 = Percent(V.Disc_a_2, V.Price - V.Disc_a);
  Disc_b_2_T = V.Disc_b_2;
}

void TUnitDiscount::percent1Rule() {
  if (V.Price > kZero && V.Qty > kZero) {
    V.Disc_a = V.Price.mul(V.Disc_b).div(kHundred);
    Disc_a_T = V.Disc_a.mul(V.Qty);
  }
  V.Cost = V.Qty.isZero() ? kZero : V.Price - V.Disc_a - V.Disc_a_2;
}

void TUnitDiscount::percent2Rule() {
  if (V.Price > kZero && V.Qty > kZero) {
    // Discount 2 works on the price after discount 1: price 200, Disc_a 20 and 10 percent give 180
    // x 10 / 100 = 18, and a cost of 162.
    V.Disc_a_2 = (V.Price - V.Disc_a).mul(V.Disc_b_2).div(kHundred);
    Disc_a_2_T = V.Disc_a_2.mul(V.Qty);
  }
  V.Cost = V.Qty.isZero() ? kZero : V.Price - V.Disc_a - V.Disc_a_2;
}

void TUnitDiscount::costRule() {
  if (V.Qty <= kZero) return;
  if (V.Price <= kZero || !V.Disc_a.isZero() || V.Cost >= V.Price) {
    // The price follows the cost.
    V.Price = V.Cost + V.Disc_a + V.Disc_a_2;
    Price_Qty = V.Price.mul(V.Qty);
    return;
  }
  // A positive price above the cost and no discount 1 yet: the difference is discount 1.
  V.Disc_a = V.Price - V.Cost;
  Disc_a_T = V.Disc_a.mul(V.Qty);
  V.Disc_b = Percent(V.Disc_a, V.Price);
  Disc_b_T = V.Disc_b;
  // Discount 1 has taken the whole gap, so this is 0 and clears an earlier discount 2: price 100
  // and cost 80 give Disc_a 20.
  V.Disc_a_2 = V.Price - V.Cost - V.Disc_a;
  Disc_a_2_T = V.Disc_a_2.mul(V.Qty);
  V.Disc_b_2 = Percent(V.Disc_a_2, V.Price - V.Disc_a);
  Disc_b_2_T = V.Disc_b_2;
}

void TUnitDiscount::Exit(TDiscEdit Edit) {
  switch (Edit) {
    case TDiscEdit::Qty:
    case TDiscEdit::Price:
    case TDiscEdit::Disc_a:
    case TDiscEdit::Disc_a_2: amountRule(Edit); break;
    case TDiscEdit::Disc_b: percent1Rule(); break;
    case TDiscEdit::Disc_b_2: percent2Rule(); break;
    case TDiscEdit::Cost: costRule(); break;
    case TDiscEdit::Disc_a_T:
      if (V.Qty > kZero) {
        V.Disc_a = Disc_a_T.div(V.Qty);
        // Passing Disc_a keeps the typed line amount: 10 over a quantity of 3 stores 3.3333, and
        // multiplying back would show 9.9999.
        amountRule(TDiscEdit::Disc_a);
        Disc_b_T = V.Disc_b;
      } else {
        Disc_b_T = kZero;
      }
      break;
    case TDiscEdit::Disc_b_T:
      if (V.Qty > kZero) {
        V.Disc_b = Disc_b_T;
        percent1Rule();
        Disc_a_T = V.Disc_a.mul(V.Qty);
      } else {
        Disc_a_T = kZero;
      }
      break;
    case TDiscEdit::Disc_a_2_T:
      if (V.Qty > kZero) {
        V.Disc_a_2 = Disc_a_2_T.div(V.Qty);
        amountRule(TDiscEdit::Disc_a_2);
        Disc_b_2_T = V.Disc_b_2;
      } else {
        Disc_b_2_T = kZero;
      }
      break;
    case TDiscEdit::Disc_b_2_T:
      if (V.Qty > kZero) {
        V.Disc_b_2 = Disc_b_2_T;
        percent2Rule();
        Disc_a_2_T = V.Disc_a_2.mul(V.Qty);
      } else {
        Disc_a_2_T = kZero;
      }
      break;
    case TDiscEdit::Price_Qty:
      if (V.Qty > kZero) {
        V.Price = Price_Qty.div(V.Qty);
        amountRule(TDiscEdit::Price);
      }
      break;
    default: return;
  }
  // The edits the rule rewrote run their change rule again: the totals follow.
  totals();
}

void TUnitDiscount::ClearDiscounts() {
  V.Disc_a = V.Disc_b = V.Disc_a_2 = V.Disc_b_2 = kZero;
  Disc_a_T = Disc_b_T = Disc_a_2_T = Disc_b_2_T = kZero;
  // This 0 stays only when Qty is 0 or less, since totals then returns at once; otherwise totals
  // sets Cost_t to Qty x Price again.
  Cost_t = kZero;
  totals();
}

Currency TUnitDiscount::Shown(TDiscEdit Edit) const {
  switch (Edit) {
    case TDiscEdit::Qty: return V.Qty;
    case TDiscEdit::Price: return V.Price;
    case TDiscEdit::Cost: return V.Cost;
    case TDiscEdit::Disc_a: return V.Disc_a;
    case TDiscEdit::Disc_b: return V.Disc_b;
    case TDiscEdit::Disc_a_2: return V.Disc_a_2;
    case TDiscEdit::Disc_b_2: return V.Disc_b_2;
    case TDiscEdit::Price_Qty: return Price_Qty;
    case TDiscEdit::Disc_a_T: return Disc_a_T;
    case TDiscEdit::Disc_b_T: return Disc_b_T;
    case TDiscEdit::Disc_a_2_T: return Disc_a_2_T;
    case TDiscEdit::Disc_b_2_T: return Disc_b_2_T;
    case TDiscEdit::Cost_t: return Cost_t;
    case TDiscEdit::Gross_a0: return Gross_a0;
    case TDiscEdit::Gross_a1: return Gross_a1;
  }
  return kZero;
}
