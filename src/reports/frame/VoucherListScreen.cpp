/*
 * Sets up the list of financial vouchers for either vendors or customers. The constructor picks
 * the select, sort order, messages and captions by the declared kind, then adds the criteria that
 * narrow the list and fixes their order. Nothing is queried by hand here: the select and order go
 * to the base class, and the conditions come from the criteria.
 */
#include "reports/frame/VoucherListScreen.h"

namespace {

// Gives the select without Where or Order By, which are supplied separately. The left joins keep a
// voucher in the list even when its party, type or pay mode has no matching row. For a cancelled
// voucher with a debit of 200, Debits is 200 and LiveDebits is 0, so totals have to use the Live
// columns.
std::string selectOf(TPartyKind kind) {
  const bool vendor = kind == TPartyKind::Vendor;
  const std::string party = vendor ? "Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code "
                                   : "Customers.Cust_id, Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code ";
  const std::string join = vendor ? "(Vouchers Left Join Vendors On Vouchers.Vendor_id = Vendors.Vendor_id) "
                                  : "(Vouchers Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) ";
  return "Select LVType.Name_a As VTypeA, LVType.Name_e As VTypeE, Vouchers.Trans_id, Vouchers.Trans_date, "
         "Vouchers.Vendor_id, " +
         party +
         ", Vouchers.Source_id, Vouchers.Debits, Vouchers.Credits, LPayMethod.Name_a As PayModeA, "
         "LPayMethod.Name_e As PayModeE, Vouchers.Deleted, "
         // A cancelled voucher is listed but counts nothing.
         "Case When Vouchers.Deleted = 0 Then Vouchers.Debits Else 0 End As LiveDebits, "
         "Case When Vouchers.Deleted = 0 Then Vouchers.Credits Else 0 End As LiveCredits "
         "From (" +
         join + "Left Join LVType On Vouchers.Trans_type = LVType.Item_id) " +
         "Left Join LPayMethod On Coalesce(Vouchers.Pay_mode, 0) = LPayMethod.Item_id";
}

}  // namespace

// The customer list sorts by Deleted first, so vouchers with 0 there come before the cancelled
// ones; the vendor list mixes both by date. The base is given copies, so decl is still whole for
// the body below.
TVoucherListScreen::TVoucherListScreen(TVoucherListDecl decl)
    : TReportScreen({.FormName = decl.FormName,
                     .ScreenKey = decl.ScreenKey,
                     .Title = decl.Title,
                     .Template = decl.Template,
                     .Select = selectOf(decl.Kind),
                     .OrderBy = decl.Kind == TPartyKind::Vendor
                                    ? " Order By Vouchers.Trans_date, Vouchers.Trans_type, Vouchers.Trans_id"
                                    : " Order By Vouchers.Deleted, Vouchers.Trans_date, Vouchers.Trans_type, "
                                      "Vouchers.Trans_id"}) {
  const bool vendor = decl.Kind == TPartyKind::Vendor;
  // Criteria refer to these texts by number: the Message values 4 to 7 below point here, so
  // renumbering an entry means changing its criterion too.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية فقط", "Deleted records only"},
      {3, "السجلات الغير ملغية فقط", "Undeleted records"},
      {4, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter specific date or date range."},
      {5, vendor ? "من فضلك أدخل رقم أو أرقام فواتير الشراء." : "من فضلك أدخل رقم أو أرقام فواتير البيع.",
       vendor ? "Please enter purchase invoice number(s)." : "Please enter sales invoice number(s)."},
      {6, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter voucher number(s)."},
      {7, vendor ? "رقم المورد غير صحيح." : "رقم العميل غير صحيح.",
       vendor ? "Incorrect vendor number." : "Incorrect customer number."},
      {8, "من فضلك حدد حالة السجلات.", "Please select records' status."},
  });
  // The general vendor 0, the cash customer 0 and "no customer" -1 have no vouchers to list.
  auto& base = Criterion<TFixedCriterion>(std::string(vendor ? "(Vouchers.Vendor_id > 0)" : "(Vouchers.Cust_id > 0)"));
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Vouchers.Trans_date", .Message = 4, .Check = "C1"});
  // Filters on Source_id, the invoice number a voucher carries, while Numbers filters on the
  // voucher's own Trans_id. Each has its own message for a ticked but unusable entry.
  Invoices = &Criterion<TNumbersCriterion>(TNumbersDecl{
      .Column = "Vouchers.Source_id",
      .Message = 5,
      .Caption = vendor ? ui::BiStr("أرقام فواتير الشراء", "Purchase invoice(s)") : ui::BiStr("أرقام فواتير البيع", "Sales invoice(s)"),
      .Check = "C2",
      .Edit = "F2"});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Vouchers.Trans_id", .Message = 6, .Check = "C3", .Edit = "F3"});
  // SpaceOpens repeats the names given as Id and Code, so a renamed component must be changed in
  // both places.
  Party = &Criterion<TPartyCriterion>(TPartyDecl{
      .Kind = decl.Kind,
      .Column = vendor ? "Vouchers.Vendor_id" : "Vouchers.Cust_id",
      .Message = 7,
      .Caption = vendor ? ui::BiStr("مورد محدد", "Specific vendor") : ui::BiStr("عميل محدد", "Specific customer"),
      .Check = "C4",
      .Code = vendor ? "VendorCode" : "CustCode",
      .Button = vendor ? "btnPickVendor" : "btnPickCust",
      .Name = vendor ? "VendorName" : "CustName",
      .Id = "F4",
      .SpaceOpens = {"F4", vendor ? "VendorCode" : "CustCode"}});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Vouchers.Deleted", .Combo = "Status"});
  // The In list limits what the combo offers, 5 to 7 for vendors and 0 to 2 for customers. The
  // select has no such limit; which vouchers belong to the list is decided by the fixed condition
  // on the party.
  VType = &Criterion<TLookupCriterion>(TLookupDecl{
      .Column = "Vouchers.Trans_type",
      .Sql = vendor ? "Select Item_id, Name_a, Name_e From LVType Where Item_id In (5, 6, 7) Order By Item_id"
                    : "Select Item_id, Name_a, Name_e From LVType Where Item_id In (0, 1, 2) Order By Item_id",
      .Caption = {"نوع السند", "Voucher type"},
      .Combo = "VType"});
  // Uses the same Coalesce as the join in selectOf. A voucher without a pay mode is thus filtered
  // as mode 0, the mode whose name it is listed under.
  PayMode = &Criterion<TLookupCriterion>(TLookupDecl{.Column = "Coalesce(Vouchers.Pay_mode, 0)",
                                                     .Sql = "Select Item_id, Name_a, Name_e From LPayMethod Order By Item_id",
                                                     .Caption = {"طريقة السداد", "Pay method"},
                                                     .Combo = "PayMode"});
  // Names each criterion created above, with the fixed party condition first. base is a reference
  // to the criterion and not a local copy, so its address stays good after the constructor ends.
  WhereOrder({&base, Dates, Invoices, Numbers, Party, Status, VType, PayMode});
}
