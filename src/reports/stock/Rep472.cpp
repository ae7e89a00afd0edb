#include "reports/stock/Rep472.h"

#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

const char* kStoreNames =
    "FStore.Store_name As FStoreName, FStore.Store_nameE As FStoreNameE, TStore.Store_name As TStoreName, "
    "TStore.Store_nameE As TStoreNameE";
const char* kLines =
    "Trans_a Inner Join Trans_b On Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = Trans_b.Trans_type "
    "And Trans_a.Trans_ID = Trans_b.Trans_id";

std::string detailsSelect() {
  return std::string(
             "Select Trans_a.Items_cost, Trans_a.Net_cost, Trans_a.Posted, Trans_a.Remarks, Trans_a.Store_id, "
             "Trans_a.Trans_date, Trans_a.Trans_ID, Trans_a.Trans_type, Trans_a.TStore_id, Trans_a.User_id, "
             "Trans_b.Item_id, Trans_b.Exp_date, Trans_b.Batch_id, Trans_b.Unit_id, Trans_b.Unit_qty, Trans_b.Qty_out, "
             "Trans_b.Qty_in, Trans_b.Qty, Trans_b.Cost, Trans_b.Price, Items.Name_a As ItemNameA, "
             "Items.Name_e As ItemNameE, Items.Group_id, IGroups.Group_name, IGroups.Group_name_e, ") +
         kStoreNames +
         ", LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
         "From (((((" +
         kLines +
         ") Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id) "
         "Left Join Items On Trans_b.Item_id = Items.Item_id) "
         "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
         "Left Join Stores FStore On Trans_a.Store_id = FStore.Store_id) "
         "Left Join Stores TStore On Trans_a.TStore_id = TStore.Store_id";
}

std::string totalsSelect(const std::string& inner) {
  return std::string(
             "Select A.Store_id, A.TStore_id, A.Item_id, A.Qtyout, A.Qtyin, A.ICost, A.IPrice, "
             "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, Items.Group_id, IGroups.Group_name, "
             "IGroups.Group_name_e, ") +
         kStoreNames +
         ", LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
         "From ((((( Select Trans_a.Store_id, Trans_a.TStore_id, Trans_b.Item_id, Sum(Trans_b.Qty_out) As Qtyout, "
         "Sum(Trans_b.Qty_in) As Qtyin, Sum(Trans_b.Cost * Trans_b.Qty) As ICost, Sum(Trans_b.Price * Trans_b.Qty) As IPrice "
         "From " +
         kLines + " Where " + inner +
         " Group By Trans_a.Store_id, Trans_a.TStore_id, Trans_b.Item_id) A "
         "Left Join Items On A.Item_id = Items.Item_id) "
         "Left Join LUnit On Items.Unit_id = LUnit.Item_id) "
         "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
         "Left Join Stores FStore On A.Store_id = FStore.Store_id) "
         "Left Join Stores TStore On A.TStore_id = TStore.Store_id";
}

std::string vouchersSelect() {
  return std::string(
             "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.TStore_id, Trans_a.Trans_ID, Trans_a.Trans_date, "
             "secUsers.User_name, Trans_a.Deleted, A.Netpurch, A.NetSale, ") +
         kStoreNames +
         " From (((Trans_a Inner Join (Select Store_id, Trans_type, Trans_id, Sum(Cost * Qty) As Netpurch, "
         "Sum(Price * Qty) As NetSale From Trans_b Where Deleted = 0 Group By Store_id, Trans_type, Trans_id) A "
         "On Trans_a.Store_id = A.Store_id And Trans_a.Trans_type = A.Trans_type And Trans_a.Trans_ID = A.Trans_id) "
         "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
         "Left Join Stores FStore On Trans_a.Store_id = FStore.Store_id) "
         "Left Join Stores TStore On Trans_a.TStore_id = TStore.Store_id";
}

// The destination is one more criterion: off and empty at the start.
class TToStoreCriterion : public TStoreCriterion {
 public:
  using TStoreCriterion::TStoreCriterion;
  void Defaults() override {
    TStoreCriterion::Defaults();
    Check->Checked = false;
    Edit->Text.clear();
    Name->Text.clear();
  }
};

void also(BoundCriteria& to, const BoundCriteria& c) { AddCriteria(c, to); }

}  // namespace

TRep472::TRep472()
    : TReportScreen({.FormName = "Rep472",
                     .ScreenKey = kScreenKey,
                     .Title = {"تحويلات الاصناف", "Items transfers"},
                     .Template = "472_3",
                     .Select = {},
                     .OrderBy = {}}) {
  Fx.SetItems({
      {1, "من فضلك أدخل رقم صحيح للمستودع الصادر منه أصناف.", "Please, Enter a valid no. for the source store."},
      {2, "من فضلك أدخل رقم صحيح للمستودع المحول إليه أصناف", "Please, Enter a valid no. for the destination store."},
      {4, "من فضلك أدخل تاريخ الفترة أو مجال الفترة.", "Please enter date or date range."},
      {5, "رقم المجموعة غير صحيح.", "Incorrect group number(s)."},
      {6, "رقم الصنف غير صحيح.", "Incorrect Item code."},
      {7, "ItemNameA", "ItemNameE"},
  });
  FromStore = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id",
                                                     .List = TNumberList::Plain,
                                                     .Message = 1,
                                                     .Caption = {"من مستودع", "From Store"},
                                                     .Check = "cbFromStore",
                                                     .Edit = "txTfrxomStoreNo",
                                                     .Button = "BtnFromStore",
                                                     .Name = "txTfrxomStoreName",
                                                     .SpaceOpens = true});
  ToStore = &Criterion<TToStoreCriterion>(TStoreDecl{.Column = "Trans_a.TStore_id",
                                                     .List = TNumberList::Plain,
                                                     .Optional = true,
                                                     .Message = 2,
                                                     .Caption = {"إلى مستودع", "To Store"},
                                                     .Check = "cbToStore",
                                                     .Edit = "txtToStoreNo",
                                                     .Button = "btnToStore",
                                                     .Name = "txtToStoreName",
                                                     .SpaceOpens = true});
  Items = &Criterion<TItemsCriterion>(TItemsDecl{.Column = "Trans_b.Item_id",
                                                 .Message = 6,
                                                 .Check = "cbItemNo",
                                                 .Edit = "txtItemNo",
                                                 .Button = "BtnSelectItem",
                                                 .Name = "txtItemName"});
  Groups = &Criterion<TGroupsCriterion>(TGroupsDecl{.Message = 5,
                                                    .Check = "cbSpGroup",
                                                    .Edit = "txtGroupNo",
                                                    .Button = "btnSelectGroup",
                                                    .Name = "txtGroupName"});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{
      .Column = "Trans_a.Trans_date", .Message = 4, .Caption = {"الفترة", "Date Range"}, .Check = "cbDateRange"});
  Arrange = &Criterion<TRadioCriterion>(TRadioDecl{.Group = "G1",
                                                   .Caption = {"ترتيب حسب", "Arrange by"},
                                                   .Entries = {{"rbVoucherId", {"رقم السند", "Voucher ID"}},
                                                               {"rbItemCode", {"رقم الصنف", "Item Code"}},
                                                               {"rbItemName", {"اسم الصنف", "Item name"}}}});
  Form = &Criterion<TRadioCriterion>(TRadioDecl{.Group = "R3",
                                                .Caption = {"  النوع  ", "  Type  "},
                                                .Entries = {{"R1", {"إجمــالي الاصناف", "Item Totals "}},
                                                            {"R2", {"تفصيلي اصناف", "Item Details"}},
                                                            {"RTotal", {"اجمالى  حسب السند", "Voucher Totals"}},
                                                            {"rSummary", {"مختصر", "Summary"}}}});
  ui::Panel& options = CriteriaRow("pnlOptions");
  cbShowOnlyExpired = &add<ui::CheckBox>("cbShowOnlyExpired", &options);
  cbShowOnlyExpired->Caption = {"اظهار الاصناف منتهية الصلاحية فقط ", "Show only Expired Items"};
  // The voucher forms have no lines to be expired.
  for (int i : {2, 3}) Form->Buttons[i]->OnChange = [this] { cbShowOnlyExpired->Checked = false; };
  Variable("DateName", [this] { return Dates->RangeText(); });
}

void TRep472::OpenData(const BoundCriteria& where) {
  (void)where;
  const int form = Form->Chosen();
  BoundCriteria expired;
  if (cbShowOnlyExpired->Checked)
    expired.sql = "(Trans_b.Exp_date > 0) And (Trans_b.Trans_date >= Trans_b.Exp_date)";
  BoundCriteria c{"(Trans_a.Trans_type = 4)", {}};
  also(c, FromStore->Condition());
  std::string sql;
  if (form == 0 || form == 1) {
    // Lines of transfers that stand (a cancelled transfer moved nothing).
    also(c, {"(Trans_a.Deleted = 0) And (Trans_b.Deleted = 0)", {}});
    also(c, expired);
    also(c, ToStore->Condition());
    also(c, Items->Condition());
    if (form == 1) also(c, Groups->Condition());
    also(c, Dates->Condition());
  }
  const std::string byName = Fx.GetItem(7);
  if (form == 1) {
    dataset_ = "dbx";
    const int a = Arrange->Chosen();
    sql = detailsSelect() + " Where " + c.sql + " Order By Trans_a.Store_id, Trans_a.TStore_id, " +
          (a == 0   ? "Trans_a.Trans_date, Trans_a.Trans_ID, Trans_b.Item_id"
           : a == 1 ? "Trans_b.Item_id, Trans_a.Trans_date, Trans_a.Trans_ID"
                    : byName + ", Trans_a.Trans_date, Trans_a.Trans_ID") +
          ", Trans_b.Row_id";
  } else if (form == 0) {
    // The group is known outside the sums only.
    dataset_ = "dbxTotal";
    const BoundCriteria outer = Groups->Condition();
    sql = totalsSelect(c.sql) + (outer.empty() ? "" : " Where " + outer.sql) + " Order By A.Store_id, A.TStore_id, " +
          (Arrange->Chosen() == 2 ? byName + ", A.Item_id" : std::string("A.Item_id"));
    c.params.insert(c.params.end(), outer.params.begin(), outer.params.end());
  } else {
    dataset_ = "dbx3";
    also(c, ToStore->Condition());
    also(c, {"Trans_a.Deleted = 0", {}});
    also(c, Dates->Condition());
    sql = vouchersSelect() + " Where " + c.sql +
          " Order By Trans_a.Store_id, Trans_a.TStore_id, Trans_a.Trans_date, Trans_a.Trans_ID";
  }
  SetLastStatement({sql, c.params});
  OpenQuery(dataset_, sql, c.params);
}

std::string TRep472::TemplateName() const {
  static const char* const names[] = {"472_3", "472_1", "472_4", "472_5"};
  return names[Form->Chosen()];
}

void PrintRep472() { ShowReportScreen<TRep472>(); }
