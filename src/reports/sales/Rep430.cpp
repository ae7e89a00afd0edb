/*
 * Sets up the statement screen for customers: kind, titles, template and control names go to
 * TStatementScreen, and PrintRep430 shows it, with no logic added here.
 */
#include "reports/sales/Rep430.h"

#include "reports/frame/ReportOpeners.h"

TRep430::TRep430()
    : TStatementScreen({.Kind = TPartyKind::Customer,
                        .FormName = "Rep430",
                        .ScreenKey = kScreenKey,
                        .Template = "430",
                        .Title = {"كشف حساب عميل", "  Customer transactions"},
                        .Id = "Cust_id",
                        .Code = "CustCode",
                        .Name = "CustName",
                        .Button = "btnPickCust"}) {}

void PrintRep430() { ShowReportScreen<TRep430>(); }
