#pragma once
// The unit-price discount calculator of a purchase invoice line: quantity, unit price,
// two cascaded discounts and the net unit cost, per unit and per line. On OK the caller's
// callback takes the seven values back.
#include <functional>
#include <string>

#include "frame/dialogs/UnitDiscount.h"
#include "platform/ui/Form.h"

namespace ui {
class Edit;
}

class TUniFormCalcDicsonunit;
// Receives the dialog and the modal result (1 OK, 2 Cancel); on 1 read Values().
using TCalcDiscCallback = std::function<void(TUniFormCalcDicsonunit& Form, int ModalResult)>;

class TUniFormCalcDicsonunit : public ui::Form {
 public:
  TUniFormCalcDicsonunit();

  // The line the calculator works for; shown and used by nothing here.
  std::string Item_id;
  int Batch_id = 0, Exp_date = 0, Unit_id = 0;

  void Load(const TUnitDiscValues& values);
  const TUnitDiscValues& Values() const { return calc_.V; }
  const TUnitDiscount& Calc() const { return calc_; }

 private:
  void showAll();
  void edited(TDiscEdit edit);
  void left(TDiscEdit edit);
  ui::Edit* edits_[15] = {};
  TUnitDiscount calc_;
};

// Opens the calculator on a line's values. False, and nothing opened, when a calculator
// is open already (it comes to the front) or nobody is logged in; the answer reaches the
// caller only through Callback.
bool CalcDiscOnUnit(TCalcDiscCallback Callback, const std::string& Item_id, int Batch_id, int Exp_date, int Unit_id,
                    const TUnitDiscValues& Values);
