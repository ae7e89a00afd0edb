/*
 * Declares the voucher list for customers, passing the party kind, names, template and titles to
 * TVoucherListScreen and leaving the query to it.
 */
#include "reports/sales/Rep434.h"

#include "reports/frame/ReportOpeners.h"

TRep434::TRep434()
    : TVoucherListScreen({.Kind = TPartyKind::Customer,
                          .FormName = "Rep434",
                          .ScreenKey = kScreenKey,
                          .Template = "434",
                          .Title = {"سندات العملاء المالية", "  Customers' vouchers"}}) {}

void PrintRep434() { ShowReportScreen<TRep434>(); }
