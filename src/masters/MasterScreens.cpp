#include "masters/MasterScreens.h"

#include "masters/CommEdit.h"
#include "masters/CustClasses.h"
#include "masters/DriverEdit.h"
#include "masters/LowestItemCost.h"

void RegisterMasterScreens() {
  RegisterCustClasses();
  RegisterCommEdit();
  RegisterDriverEdit();
  RegisterLowestItemCost();
}
