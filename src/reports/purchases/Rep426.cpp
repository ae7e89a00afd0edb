/*
 * Declares the voucher list for vendors; party kind, template and titles go to TVoucherListScreen,
 * and the class adds no behaviour of its own.
 */
#include "reports/purchases/Rep426.h"

#include "reports/frame/ReportOpeners.h"

TRep426::TRep426()
    : TVoucherListScreen({.Kind = TPartyKind::Vendor,
                          .FormName = "Rep426",
                          .ScreenKey = kScreenKey,
                          .Template = "426",
                          .Title = {"سندات الموردين المالية", "  Vendors' vouchers"}}) {}

void PrintRep426() { ShowReportScreen<TRep426>(); }
