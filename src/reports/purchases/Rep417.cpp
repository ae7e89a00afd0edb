/*
 * Sets up the vendors' list by configuration alone: one group of values describes the report, the
 * other tells the shared party list screen which columns, captions and messages to use for
 * vendors.
 */
#include "reports/purchases/Rep417.h"

#include "reports/frame/ReportOpeners.h"

// Column names carry no table prefix because the select reads Vendors alone; joining a table that
// also has Vendor_id would make them ambiguous.
TRep417::TRep417()
    : TPartyListScreen({.FormName = "Rep417",
                        .ScreenKey = kScreenKey,
                        .Title = {"قوائم الموردين", "Vendors' list"},
                        .Template = "417",
                        .Select = "Select * From Vendors",
                        .OrderBy = ""},
                       {.Kind = TPartyKind::Vendor,
                        .IdColumn = "Vendor_id",
                        .NameColumn = "Vendor_name",
                        .NumberMessage = 21,
                        .NumberCaption = {"رقم المورد", "Vendor number"},
                        .NameCaption = {"اسم المورد", "Vendor Name"},
                        .Code = "VendorCode",
                        .Button = "btnPickVendor",
                        .ByNumber = {4, "برقم المورد", "By vendor number"},
                        .ByName = {5, "بإسم المورد", "By vendor name"},
                        .NameMissing = {68, "من فضلك أدخل اسم المورد أو جزء منه.",
                                        "Please enter vendor name or part of it."}}) {}

void PrintRep417() { ShowReportScreen<TRep417>(); }
