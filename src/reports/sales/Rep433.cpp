/*
 * Declares the customer balance report, with the same sign as for vendors: CD is credits less
 * debits, so a customer debited 500 and credited 300 shows -200.
 */
#include "reports/sales/Rep433.h"

#include "reports/frame/ReportOpeners.h"

TRep433::TRep433()
    : TAccountBalanceScreen({.Kind = TPartyKind::Customer,
          .FormName = "Rep433",
          .ScreenKey = kScreenKey,
          .Template = "433",
          .Title = {"أرصدة العملاء", "  Customers' balance"},
          .PartyCaption = {"كود العميل (العملاء)", "Customer Code(s)"},
          .Select = "Select Cust_id, Cust_Code, Cust_name, Cust_nameE, Debits, Credits, (Credits - Debits) As CD From Customers",
          .OrderBy = " Order By Cust_id"}) {}

void PrintRep433() { ShowReportScreen<TRep433>(); }
