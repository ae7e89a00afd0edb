/*
 * Declares the vendor balance report for TAccountBalanceScreen, where CD is credits less debits:
 * 500 credited and 300 debited give 200, and a vendor with larger debits comes out negative.
 */
#include "reports/purchases/Rep425.h"

#include "reports/frame/ReportOpeners.h"

TRep425::TRep425()
    : TAccountBalanceScreen({.Kind = TPartyKind::Vendor,
          .FormName = "Rep425",
          .ScreenKey = kScreenKey,
          .Template = "425",
          .Title = {"أرصدة الموردين", "  Vendors' balance"},
          .PartyCaption = {"كود أو أكواد الموردين", "Vendor Code(s)"},
          .Select = "Select Vendor_id, Vendor_name, Vendor_nameE, Vendor_Code, Debits, Credits, (Credits - Debits) As CD From Vendors",
          .OrderBy = " Order By Vendor_id"}) {}

void PrintRep425() { ShowReportScreen<TRep425>(); }
