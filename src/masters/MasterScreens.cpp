#include "masters/MasterScreens.h"

#include "masters/CommEdit.h"
#include "masters/CustClasses.h"
#include "masters/DriverEdit.h"
#include "masters/LowestItemCost.h"
#include "masters/AreaTree.h"
#include "masters/BankEdit.h"
#include "masters/CustEdit.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"

void RegisterMasterScreens() {
  RegisterCustClasses();
  RegisterCommEdit();
  RegisterDriverEdit();
  RegisterLowestItemCost();
  RegisterVendorEdit();
  RegisterCustEdit();
  RegisterAreaTree();
  RegisterBankEdit();
  RegisterStoreEdit();
  RegisterPOSEdit();
}
