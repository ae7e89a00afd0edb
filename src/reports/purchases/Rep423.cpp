/*
 * Sets up the statement screen for vendors: the constructor hands TStatementScreen its titles,
 * template and control names, adding no logic of its own, and PrintRep423 shows it through
 * ShowReportScreen.
 */
#include "reports/purchases/Rep423.h"

#include "reports/frame/ReportOpeners.h"

TRep423::TRep423()
    : TStatementScreen({.Kind = TPartyKind::Vendor,
                        .FormName = "Rep423",
                        .ScreenKey = kScreenKey,
                        .Template = "423",
                        .Title = {"كشف حساب مورد", "  Vendor transactions"},
                        .Id = "F1",
                        .Code = "VendorCode",
                        .Name = "VendorName",
                        .Button = "btnPickVendor"}) {}

void PrintRep423() { ShowReportScreen<TRep423>(); }
