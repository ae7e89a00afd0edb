#pragma once
// The unit pickers other screens call: the units of one item (document lines, reports)
// and the units of measure, all or those of one item (stocktaking).
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"

namespace db {
class Field;
}

// The units of one item, with their names.
class TUniFormSelectItemUnit : public masters::TMasterPicker {
 public:
  TUniFormSelectItemUnit();
  ~TUniFormSelectItemUnit() override;

  std::string ItemCode;  // the item whose units are offered
  ui::DBGrid* x60DBGrid1 = nullptr;

  // Results, read on modal result 1.
  int SelUnit_id = 0;
  std::string SelName_a;
  std::string SelName_e;

 protected:
  void TakeResult() override;
  std::string ListStatement(db::Params& params) const override;
  void ListOpened() override;
};

// The units of measure; ItemCode (when not blank) keeps those of one item.
class TUniFormSelectUnits : public masters::TMasterPicker {
 public:
  TUniFormSelectUnits();

  std::string ItemCode;

  int SelUnit_id = 0;
  std::string SelName_a;
  std::string SelName_e;

 protected:
  void TakeResult() override;
  std::string ListStatement(db::Params& params) const override;
};

using TItemUnitAnswer = std::function<void(TUniFormSelectItemUnit& picker, int modalResult)>;
using TUnitsAnswer = std::function<void(TUniFormSelectUnits& picker, int modalResult)>;

// Shows the units of the item; an item without units shows "No records." and nothing
// opens. An item-unit picker already open is left as it is. The callback hears the
// modal result (1 OK) only while the user who opened it is still logged in.
void ShowSelectItemUnit(const std::string& ItemCode, TItemUnitAnswer Callback);
// The same for the item code in a field (a document line's Item_id).
void ShowSelectItemUnitByField(const db::Field& Field, TItemUnitAnswer Callback);
// Shows the units of measure, restricted to the item's units when ItemCode is not blank.
void ShowSelectUnits(TUnitsAnswer Callback, const std::string& ItemCode);
