/*
 * Sets up the monthly ledger for vendors and shows it on demand; its SQL goes to
 * TAccountLedgerScreen in pieces, with Select ending before any From clause, which is left to the
 * base class.
 */
#include "reports/purchases/Rep424.h"

#include "reports/frame/ReportOpeners.h"

TRep424::TRep424()
    : TAccountLedgerScreen({.Kind = TPartyKind::Vendor,
          .FormName = "Rep424",
          .ScreenKey = kScreenKey,
          .Template = "424",
          .Title = {"أستاذ الموردين الشهري", "  Vendors' ledger"},
          .PartyCaption = {"كود أو أكواد الموردين", "Vendor code(s)"},
          .Select = "Select Vendors_ledger.*, Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE",
          .OrderBy = " Order By Vendors_ledger.Vendor_id",
          .Join = "Left Join Vendors On Vendors_ledger.Vendor_id = Vendors.Vendor_id"}) {}

void PrintRep424() { ShowReportScreen<TRep424>(); }
