#include "masters/MasterScreens.h"

#include "masters/CommEdit.h"
#include "masters/CustClasses.h"
#include "masters/DriverEdit.h"
#include "masters/LowestItemCost.h"
// Items, their groups and units
#include "masters/ItemCodeChange.h"
#include "masters/ItemEdit.h"
#include "masters/ItemGroups.h"
#include "masters/ItemPicker.h"
#include "masters/ListUnits.h"
// Vendors, customers, zones, banks, stores and terminals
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
  // Items, their groups and units
  RegisterGroupTree();
  RegisterListUnits();
  InstallItemPicker();
  // Vendors, customers, zones, banks, stores and terminals
  RegisterVendorEdit();
  RegisterCustEdit();
  RegisterAreaTree();
  RegisterBankEdit();
  RegisterStoreEdit();
  RegisterPOSEdit();
  RegisterItemEdit();
  RegisterChangeItemID();
}
