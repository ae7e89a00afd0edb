#pragma once
// The arithmetic of the unit-price discount calculator: a line's quantity, unit price,
// two cascaded discounts (discount 2 applies to the price after discount 1), each as an
// amount per unit and a percentage, and the net unit cost, kept consistent while any one
// of them (per unit or per line) is edited. Every product is rounded to four decimals; a
// percentage whose base is 0 or less is 0.
#include "platform/db/Money.h"

// The seven values that go back to the line.
struct TUnitDiscValues {
  Currency Qty, Price, Cost, Disc_a, Disc_b, Disc_a_2, Disc_b_2;
  bool operator==(const TUnitDiscValues&) const = default;
};

// The calculator's edits.
enum class TDiscEdit {
  Qty, Price, Cost, Disc_a, Disc_b, Disc_a_2, Disc_b_2,      // the seven values
  Price_Qty, Disc_a_T, Disc_b_T, Disc_a_2_T, Disc_b_2_T,     // the line edits
  Cost_t, Gross_a0, Gross_a1,                                // results, no rule of their own
};

class TUnitDiscount {
 public:
  TUnitDiscValues V;
  // What the line edits and the results show.
  Currency Price_Qty, Disc_a_T, Disc_b_T, Disc_a_2_T, Disc_b_2_T;
  Currency Cost_t, Gross_a0, Gross_a1;

  // Fills the line edits and results from V (the dialog opening).
  void Open(const TUnitDiscValues& values);
  // An edit now holds Value (its text as a number; a blank edit is 0): a value edit
  // stores it, a line edit keeps it for its exit rule; then the totals follow.
  void Changed(TDiscEdit Edit, Currency Value);
  // The rule of the edit being left.
  void Exit(TDiscEdit Edit);
  // "Clear Discount": both discounts 0; the cost stays until a rule recomputes it.
  void ClearDiscounts();
  // The value an edit shows.
  Currency Shown(TDiscEdit Edit) const;

  // 100 x Part / Base, or 0 when Base is 0 or less.
  static Currency Percent(Currency Part, Currency Base);

 private:
  void totals();
  void amountRule(TDiscEdit left);
  void percent1Rule();
  void percent2Rule();
  void costRule();
};
