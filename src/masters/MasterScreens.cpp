#include "masters/MasterScreens.h"

#include "masters/CommEdit.h"
#include "masters/CustClasses.h"
#include "masters/DriverEdit.h"
#include "masters/LowestItemCost.h"
// Items, their groups and units
#include "masters/ItemGroups.h"
#include "masters/ItemPicker.h"
#include "masters/ListUnits.h"

void RegisterMasterScreens() {
  RegisterCustClasses();
  RegisterCommEdit();
  RegisterDriverEdit();
  RegisterLowestItemCost();
  // Items, their groups and units
  RegisterGroupTree();
  RegisterListUnits();
  InstallItemPicker();
}
