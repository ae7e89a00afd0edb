/*
 * Builds three reports over the Vouchers table: a cash book, a list of financial transactions with
 * many filters, and a daily report by user. Each constructor hands the report screen a fixed
 * Select and Order By and adds criteria, whose conditions narrow the rows. The cash book and the
 * daily report name their conditions through WhereOrder, while the transactions report joins its
 * own in BuildCriteria, because some of them combine with Or. The setting PurchaseAffectCashBox,
 * read through purchasesMoveTheBox, affects which vouchers or filters all three offer.
 */
#include "reports/accounting/CashReports.h"

#include "engines/ledger/CashBookVouchers.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// The left joins keep a voucher that has no customer, no vendor or an unknown type. Debits and
// Credits come through as stored beside the Live columns: a cancelled voucher of 100 in Debits
// shows Debits 100 and LiveDebits 0, so totals must be taken from the Live columns.
const char* kVouchers =
    "Select Vouchers.*, LVType.Name_a As TypeNameA, LVType.Name_e As TypeNameE, Customers.Cust_name, "
    "Customers.Cust_nameE, Customers.Cust_Code, Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE, "
    // A cancelled voucher is listed but counts nothing.
    "Case When Vouchers.Deleted = 0 Then Vouchers.Debits Else 0 End As LiveDebits, "
    "Case When Vouchers.Deleted = 0 Then Vouchers.Credits Else 0 End As LiveCredits "
    "From ((Vouchers Left Join LVType On Vouchers.Trans_type = LVType.Item_id) "
    "Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) "
    "Left Join Vendors On Vouchers.Vendor_id = Vendors.Vendor_id";
const char* kVouchersOrder = " Order By Vouchers.Trans_date, Vouchers.Trans_type, Vouchers.Trans_id";

// Debits and Credits are taken as stored, with no zeroing of cancelled vouchers, so a report on
// this Select has to filter Deleted = 0 itself, as TRep454 does.
const char* kUserVouchers =
    "Select Vouchers.User_id, Vouchers.Trans_date, Vouchers.Trans_id, LVType.Name_a, LVType.Name_e, Vouchers.Debits, "
    "Vouchers.Credits, Vouchers.Cust_id, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, "
    "Vouchers.Vendor_id, Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE, Vouchers.Trans_type, "
    "Vouchers.Source_type, Vouchers.Source_id, Vouchers.Pay_mode, secUsers.User_name "
    "From (((Vouchers Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) "
    "Left Join Vendors On Vouchers.Vendor_id = Vendors.Vendor_id) "
    "Left Join LVType On Vouchers.Trans_type = LVType.Item_id) "
    "Left Join secUsers On Vouchers.User_id = secUsers.User_id";
// The user comes first so that each user's vouchers stay together when no single user is chosen.
const char* kUserOrder = " Order By Vouchers.User_id, Vouchers.Trans_date, Vouchers.Trans_type, Vouchers.Trans_id";

// Without a main module or its setup data the answer is false, so vendor vouchers are then treated
// as not moving the box. The setting is read on each call, so nothing here keeps an old value.
bool purchasesMoveTheBox() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->PurchaseAffectCashBox;
}

// The live cash vouchers of the types that move the main cash box (vendor receipts and
// payments only when purchases go through the box): the vouchers its ledger posts.
struct TCashBookDecl {};
class TCashBookCriterion : public TCriterion {
 public:
  // The empty declaration is there only to fit the Criterion<T>(decl) call; it carries no choices.
  // The setting is asked in Condition rather than here, so it counts as it stands when the
  // condition is built.
  TCashBookCriterion(TReportScreen& screen, TCashBookDecl) : TCriterion(screen) {}
  BoundCriteria Condition() const override { return {cashbook::CashBookCondition(purchasesMoveTheBox()), {}}; }
};

// The user daily report's types: those that can move the box, whatever the pay mode.
struct TCashTypesDecl {};
class TCashTypesCriterion : public TCriterion {
 public:
  TCashTypesCriterion(TReportScreen& screen, TCashTypesDecl) : TCriterion(screen) {}
  BoundCriteria Condition() const override {
    // With the setting on, only types 2 and 7 are left out, so vendor receipts (5) and payments
    // (6) stay; with it off those two go as well. The lists exclude, so a voucher type added later
    // would appear in this report unless it is named here.
    return {purchasesMoveTheBox() ? "Vouchers.Trans_type Not In (7, 2)" : "Vouchers.Trans_type Not In (2, 5, 6, 7)", {}};
  }
};

// One user of the list, or every user.
struct TUserDecl {};
class TUserListCriterion : public TCriterion {
 public:
  // The controls are made on the screen under fixed names and kept as plain pointers, which
  // TRep454 copies into its own members.
  TUserListCriterion(TReportScreen& screen, TUserDecl) : TCriterion(screen) {
    ui::Panel& row = screen.CriteriaRow("pnlUser");
    Check = &screen.add<ui::CheckBox>("cbSpecificUser", &row);
    Check->Caption = {"مستخدم محدد", "Specific User"};
    Check->TextFont.bold = true;
    Check->Width = 170;
    Combo = &screen.add<ui::ComboBox>("UserIdlist", &row);
    Combo->Width = 250;
  }
  void Defaults() override {
    // Clearing first lets a repeated call rebuild the list instead of doubling it. Without a
    // connection the list is left empty.
    Combo->clear();
    Tx11AdoConnection* c = SessionConn();
    if (!c || !c->Connected()) return;
    const db::QueryResult r =
        ReadOrFail(*c->Db(), "Select User_id, User_name From secUsers Where User_id > 0 Order By User_id");
    // The label reads like "7: name", while the key is the bare "7". userId turns that key back
    // into a number, so it must stay a plain integer.
    for (const auto& row : r.rows) Combo->addItem(row[0].AsString() + ": " + row[1].AsString(), row[0].AsString());
  }
  // Message 1 refuses a ticked box with no user chosen, message 3 a user who is no longer in
  // secUsers. The second test asks the table again because the list dates from Defaults. An
  // unticked box needs neither.
  void Validate() override {
    if (!Check->Checked) return;
    if (Combo->ItemIndex < 0) screen_.Refuse(1);
    Tx11AdoConnection* c = SessionConn();
    const db::QueryResult r = c->Db()->query("Select Count(*) From secUsers Where User_id = ?", {userId()});
    ReadOrFail(r, "secUsers of the cash report", &screen_);
    if (r.scalar().AsInteger() == 0) screen_.Refuse(3);
  }
  // An unticked box gives an empty condition, which leaves the vouchers of every user in. The user
  // number is bound as a parameter, not written into the text.
  BoundCriteria Condition() const override {
    if (!Check->Checked) return {};
    return {"Vouchers.User_id = ?", {userId()}};
  }
  ui::CheckBox* Check = nullptr;
  ui::ComboBox* Combo = nullptr;

 private:
  // An empty key gives -1, which matches none of the listed users, since Defaults reads only
  // numbers above 0. It also keeps std::stoi from throwing on empty text.
  int userId() const {
    const std::string key = Combo->selectedKey();
    return key.empty() ? -1 : std::stoi(key);
  }
};

}  // namespace

// ---- cash book ------------------------------------------------------------------------------

TRep435::TRep435()
    : TReportScreen({.FormName = "Rep435",
                     .ScreenKey = kScreenKey,
                     .Title = {"يومية الصندوق", "  Cash book"},
                     .Template = "435",
                     .Select = kVouchers,
                     .OrderBy = kVouchersOrder}) {
  auto& cash = Criterion<TCashBookCriterion>(TCashBookDecl{});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Vouchers.Trans_date", .Check = "cDateRange"});
  // Only the cash book condition and the dates narrow this report; there is no filter by party,
  // status or user.
  WhereOrder({&cash, Dates});
}

// ---- financial transactions -------------------------------------------------------------------

TRep436::TRep436()
    : TReportScreen({.FormName = "Rep436",
                     .ScreenKey = kScreenKey,
                     .Title = {"الحركات المالية", "  Financial transaction"},
                     .Template = "436",
                     .Select = kVouchers,
                     .OrderBy = kVouchersOrder}) {
  // The criteria below name these texts by number in their Message fields: 7 customer, 9 vendor,
  // 10 sales invoices, 5 purchase invoices, 6 vouchers. Renumbering an item means changing the
  // matching field too.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية فقط", "Deleted records only"},
      {3, "السجلات الغير ملغية فقط", "Undeleted records"},
      {5, "من فضلك أدخل رقم أو أرقام فواتير الشراء.", "Please enter purchase invoice number(s)."},
      {6, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter voucher number(s)."},
      {7, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {9, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {10, "من فضلك أدخل رقم أو أرقام فواتير البيع.", "Please enter sales invoice number(s)."},
  });
  Customer = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Customer,
                                                    .Column = "Vouchers.Cust_id",
                                                    .Message = 7,
                                                    .Caption = {"عميل محدد", "Specific customer"},
                                                    .Check = "cCust_id",
                                                    .Code = "CustCode",
                                                    .Button = "btnPickCust",
                                                    .Name = "CustName",
                                                    .Id = "Cust_id",
                                                    .SpaceOpens = {"Cust_id", "CustCode"}});
  Vendor = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Vendor,
                                                  .Column = "Vouchers.Vendor_id",
                                                  .Message = 9,
                                                  .Caption = {"مورد محدد", "Specific vendor"},
                                                  .Check = "cVendor_id",
                                                  .Code = "VendorCode",
                                                  .Button = "btnPickVendor",
                                                  .Name = "VendorName",
                                                  .Id = "Vendor_id",
                                                  .SpaceOpens = {"Vendor_id", "VendorCode"}});
  // Sales and Purchases both test Source_id, which alone cannot tell sales invoice 100 from
  // purchase invoice 100. BuildCriteria adds the Source_type that separates them.
  Sales = &Criterion<TNumbersCriterion>(TNumbersDecl{
      .Column = "Vouchers.Source_id", .Message = 10, .Caption = {"أرقام فواتير البيع", "Sales invoice(s)"}, .Check = "cSales", .Edit = "Sales"});
  Purchases = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Vouchers.Source_id",
                                                         .Message = 5,
                                                         .Caption = {"أرقام فواتير الشراء", "Purchase invoice(s)"},
                                                         .Check = "cPurchases",
                                                         .Edit = "Purchases"});
  Numbers = &Criterion<TNumbersCriterion>(
      TNumbersDecl{.Column = "Vouchers.Trans_id", .Message = 6, .Check = "cTrans_id", .Edit = "Trans_id"});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Vouchers.Trans_date", .Check = "cDateRange"});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Vouchers.Deleted", .Combo = "Status"});
  // Coalesce counts a voucher without a pay mode as mode 0, so choosing that mode lists it too; a
  // plain comparison would drop the null.
  PayMode = &Criterion<TLookupCriterion>(TLookupDecl{.Column = "Coalesce(Vouchers.Pay_mode, 0)",
                                                     .Sql = "Select Item_id, Name_a, Name_e From LPayMethod Order By Item_id",
                                                     .Caption = {"طريقة السداد", "Pay method"},
                                                     .Combo = "PayMode"});
  VType = &Criterion<TLookupCriterion>(TLookupDecl{
      .Column = "Vouchers.Trans_type",
      .Sql = "Select Item_id, Name_a, Name_e From LVType Where Item_id In (0, 1, 2) Order By Item_id",
      .Caption = {"نوع السند", "Voucher type"},
      .Combo = "VType"});
  // The handler already set is copied before OnCreate is replaced, and runs first. Calling
  // OnCreate itself inside the new handler would call the new handler again without end.
  const auto created = OnCreate;
  OnCreate = [this, created] {
    if (created) created();
    // Vendors' vouchers are cash transactions only when purchases go through the box.
    const bool vendors = purchasesMoveTheBox();
    // The parent of each control is hidden, not just the control, so whatever shares that row goes
    // with it.
    Vendor->Check->parent()->Visible = vendors;
    Purchases->Check->parent()->Visible = vendors;
    VType->Combo->parent()->Visible = vendors;
    // The screen keeps one height, shorter by the vendor panel when it is hidden.
    Height = MinHeight = vendors ? 450 : 329;
    // Hiding a control does not stop BuildCriteria from asking its criterion for a condition. A
    // tick or choice left behind would filter the report with nothing on the screen to show it, so
    // the hidden ones are cleared.
    if (!vendors) {
      Vendor->Check->Checked = false;
      Purchases->Check->Checked = false;
      VType->Combo->ItemIndex = -1;
    }
  };
}

// The parameters are matched to the question marks by position, so each step has to add its text
// and its values in the same order. Moving a condition means moving both together.
BoundCriteria TRep436::BuildCriteria() const {
  BoundCriteria where;
  AddCriteria(Dates->Condition(), where);
  // A customer and a vendor: the vouchers of either.
  const BoundCriteria cust = Customer->Condition(), vend = Vendor->Condition();
  if (!cust.empty() && !vend.empty()) {
    // The customer's text stands first, so its values must too: customer 12 and vendor 30 bind as
    // 12, 30. The outer brackets keep the Or together, since And binds tighter and would otherwise
    // tie the dates to the customer alone.
    BoundCriteria either{"((" + cust.sql + ") Or (" + vend.sql + "))", cust.params};
    either.params.insert(either.params.end(), vend.params.begin(), vend.params.end());
    AddCriteria(either, where);
  } else {
    // With only one of the two set, that one is used; with neither, the condition passed on is
    // empty.
    AddCriteria(cust.empty() ? vend : cust, where);
  }
  // Sales invoices settled (source type 7), purchase invoices settled (5), or either.
  BoundCriteria sales = Sales->Condition(), purchases = Purchases->Condition();
  // The source type is added only to a filter in use. Wrapping an empty one would turn an unset
  // filter into a limit on the source type.
  if (!sales.empty()) sales.sql = "((Vouchers.Source_type = 7) And " + sales.sql + ")";
  if (!purchases.empty()) purchases.sql = "((Vouchers.Source_type = 5) And " + purchases.sql + ")";
  // Both filters together list the vouchers of either kind. Joining them with And would ask one
  // voucher to have source type 7 and 5 at once and find nothing.
  if (!sales.empty() && !purchases.empty()) {
    BoundCriteria either{"(" + sales.sql + " Or " + purchases.sql + ")", sales.params};
    either.params.insert(either.params.end(), purchases.params.begin(), purchases.params.end());
    AddCriteria(either, where);
  } else {
    AddCriteria(sales.empty() ? purchases : sales, where);
  }
  AddCriteria(Numbers->Condition(), where);
  AddCriteria(Status->Condition(), where);
  // With no type chosen and the setting off, the list is held to types 0 to 4, which keeps the
  // vendor types 5, 6 and 7 out. A chosen type is used alone, and with the setting on and none
  // chosen the type is not limited.
  const BoundCriteria type = VType->Condition();
  if (type.empty() && !purchasesMoveTheBox()) AddCriteria({"Vouchers.Trans_type In (0, 1, 2, 3, 4)", {}}, where);
  else AddCriteria(type, where);
  AddCriteria(PayMode->Condition(), where);
  return where;
}

// ---- user daily report ------------------------------------------------------------------------

TRep454::TRep454()
    : TReportScreen({.FormName = "Rep454",
                     .ScreenKey = kScreenKey,
                     .Title = {"يومية المستخدم", "User Daily Report"},
                     .Template = "454",
                     .Select = kUserVouchers,
                     .OrderBy = kUserOrder}) {
  // TUserListCriterion refuses with numbers 1 and 3 of this list, and the date range below names
  // 2, so the numbers have to stay in step with both.
  Fx.SetItems({
      {1, "من فضلك ادخل اسم المستخدم ", "Please Select User "},
      {2, "من فضلك ادخل التاريخ ", "Please Select Date"},
      {3, "رقم المستخدم غير صحيح", "Incorrect User ID "},
  });
  auto& user = Criterion<TUserListCriterion>(TUserDecl{});
  cbSpecificUser = user.Check;
  UserIdlist = user.Combo;
  auto& live = Criterion<TFixedCriterion>(std::string("Vouchers.Deleted = 0"));
  auto& types = Criterion<TCashTypesCriterion>(TCashTypesDecl{});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Vouchers.Trans_date",
                                                         .Message = 2,
                                                         .Caption = {" مجال التاريخ", " Date range"},
                                                         .Check = "cDate",
                                                         .Always = true,
                                                         .OneDate = true});
  WhereOrder({&user, &live, &types, Dates});
  // The title is given as a function because no dates are chosen yet while the constructor runs;
  // RangeText is read when the function is called.
  Variable("_Title", [this] { return Dates->RangeText(); });
}

void PrintRep435() { ShowReportScreen<TRep435>(); }
void PrintRep436() { ShowReportScreen<TRep436>(); }
void PrintRep454() { ShowReportScreen<TRep454>(); }
