// The master lists printed whole (areas, commissaries, drivers) and one bank's details.
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"

namespace {

// The caller names the setup field by a pointer to member. Without setup data the answer is -1,
// the same as the default PrinterIndex of Show.
int setupPrinter(int TAppSetupDataRec::*printer) {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get()->*printer : -1;
}

}  // namespace

void PrintRep400() {
  TPrintRun p;
  if (!p.Allowed("Rep400_AreaTree", TPrintRight::Silent)) return;
  // Sorting by parent first keeps the areas under one parent together.
  p.Open("db", "Select Area_id, Parent_id, Area_name From Areas Order By Parent_id, Area_id", {});
  p.Show("400", setupPrinter(&TAppSetupDataRec::ReceiptPrinter));
}

void PrintRep405() {
  TPrintRun p;
  if (!p.Allowed("Rep405_CommList", TPrintRight::Message)) return;
  // The left join keeps a commissary whose deal type has no row; its type names are null.
  p.Open("dbx",
         "Select Commissary.*, LDealType.Name_a As DealTypeA, LDealType.Name_e As DealTypeE "
         "From Commissary Left Join LDealType On Commissary.Deal_type = LDealType.Item_id "
         "Order By Commissary.Comm_id",
         {});
  p.Show("405", setupPrinter(&TAppSetupDataRec::DefaultPrinter));
}

void PrintRep427() {
  TPrintRun p;
  if (!p.Allowed("Rep427_DriversList", TPrintRight::Silent)) return;
  p.Open("dbx", "Select * From Drivers Order By Driver_id", {});
  p.Show("427");
}

void PrintRep458(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep458_BankDetails", TPrintRight::Message)) return;
  // A missing key is looked up as bank 0; when no row is found, Show ends with the
  // nothing-to-print message.
  p.Open("dbx", "Select * From Banks Where Bank_id = ?", {PrintKey(Keys, 0)});
  p.Show("458");
}
