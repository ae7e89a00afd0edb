/*
 * Declares the customer list for TPartyListScreen in two parts: the report's query, titles and
 * template, then how a customer is looked up by number or name. PrintRep428 shows the result
 * through ShowReportScreen.
 */
#include "reports/sales/Rep428.h"

#include "reports/frame/ReportOpeners.h"

// Cust_id and Cust_name must be columns of Customers, because the query reads that table alone,
// and Select * passes on whatever columns it has.
TRep428::TRep428()
    : TPartyListScreen({.FormName = "Rep428",
                        .ScreenKey = kScreenKey,
                        .Title = {"قوائم العملاء", "Customers' list"},
                        .Template = "428",
                        .Select = "Select * From Customers",
                        .OrderBy = ""},
                       {.Kind = TPartyKind::Customer,
                        .IdColumn = "Cust_id",
                        .NameColumn = "Cust_name",
                        .NumberMessage = 6,
                        .NumberCaption = {"كود العميل ( العملاء )", "Customer Code(s)"},
                        .NameCaption = {"اسم العميل", "Customer name"},
                        .Code = "CustCode",
                        .Button = "btnPickCustomer",
                        .EmptyCodeForgets = false,
                        .ByNumber = {4, "برقم العميل", "By customer number"},
                        .ByName = {5, "بإسم العميل", "By customer name"},
                        .NameMissing = {68, "من فضلك أدخل اسم العميل أو جزء منه.",
                                        "Please enter customer name or part of it."}}) {}

void PrintRep428() { ShowReportScreen<TRep428>(); }
