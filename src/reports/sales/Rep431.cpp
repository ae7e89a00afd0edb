/*
 * Declares the customers' monthly ledger; Join builds on Cust_ledger, whose From clause is left to
 * TAccountLedgerScreen, and being a left join it keeps ledger rows that match no customer.
 */
#include "reports/sales/Rep431.h"

#include "reports/frame/ReportOpeners.h"

TRep431::TRep431()
    : TAccountLedgerScreen({.Kind = TPartyKind::Customer,
          .FormName = "Rep431",
          .ScreenKey = kScreenKey,
          .Template = "431",
          .Title = {"أستاذ العملاء الشهري", "  Customers' ledger"},
          .PartyCaption = {"كود أو أكواد العملاء", "Customer Code(s)"},
          .Select = "Select Cust_ledger.*, Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code",
          .OrderBy = " Order By Cust_ledger.Cust_id",
          .Join = "Left Join Customers On Cust_ledger.Cust_id = Customers.Cust_id"}) {}

void PrintRep431() { ShowReportScreen<TRep431>(); }
