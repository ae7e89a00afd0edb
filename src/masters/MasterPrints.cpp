/*
 * Prints a vendor or a customer from the row's id: each function checks the print right, opens a
 * one-row query and shows the report.
 */
#include "masters/MasterPrints.h"

#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/prints/PrintRun.h"

void PrintVendorDetails(const db::Params& keys) {
  TPrintRun p;
  if (!p.Allowed("Rep418_VendorDetails", TPrintRight::Message)) return;
  p.Open("dbx", "Select * From Vendors Where Vendor_id = ?", {PrintKey(keys, 0)});
  const TUniMainModule* m = UniMainModule();
  // The printer comes from the session's settings; -1 is passed when there is no session module or
  // its settings aren't loaded. The customer print passes no printer at all.
  p.Show("418", m && m->SetupData ? m->SetupData->DefaultPrinter : -1);
}

void PrintRep438(const db::Params& keys) {
  TPrintRun p;
  if (!p.Allowed("Rep438_CustomerDetails", TPrintRight::Message)) return;
  // Outer joins: a customer without a zone or class prints with empty names.
  p.Open("db",
         "Select Customers.*, Areas.Area_name, Cust_class.Name_a As ClassNameA, Cust_class.Name_e As ClassNameE "
         "From (Customers Left Join Areas On Customers.Area_id = Areas.Area_id) "
         "Left Join Cust_class On Customers.Class_id = Cust_class.Class_id "
         "Where Customers.Cust_id = ?",
         {PrintKey(keys, 0)});
  p.Show("438");
}
