/*
 * Lists purchase and sale lines that carry a bonus quantity. The constructor registers the
 * criteria, and the base class turns those named in WhereOrder into the condition of the fixed
 * statement. OpenData first checks the chosen item, PrepareReport then passes the period and the
 * unit's factor and name to the template, and TemplateName picks the plain or the detailed layout.
 * The chosen unit never filters rows; it only changes how quantities are shown.
 */
#include "reports/stock/Rep447.h"

#include "foundation/routines/Dates.h"
#include "platform/report/Report.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// A line finds its voucher by store, type and number together, since the number alone does not
// identify one. The vendor comes from the voucher, while the unit name comes from the item's own
// Unit_id and not from the line. The left joins keep a line whose voucher, vendor, item or unit is
// not found.
const char* kSelect =
    "Select Trans_a.Vendor_id, Trans_b.Trans_date, Trans_b.Store_id, Trans_b.Trans_type, LTType.Name_a As TypeNameA, "
    "LTType.Name_e As TypeNameE, Trans_b.Trans_id, Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date, Trans_b.Qty, "
    "Trans_b.Unit_qty, Trans_b.Bonus_Qty, Trans_b.Cost, Trans_b.Price, Trans_b.Disc_a, Trans_b.Disc_b, "
    "Vendors.Vendor_Code, Vendors.Vendor_name, Vendors.Vendor_nameE, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From ((((Trans_b Inner Join LTType On Trans_b.Trans_type = LTType.Item_id) "
    "Left Join Trans_a On Trans_b.Store_id = Trans_a.Store_id And Trans_b.Trans_type = Trans_a.Trans_type "
    "And Trans_b.Trans_id = Trans_a.Trans_ID) "
    "Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id) "
    "Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Items.Unit_id = LUnit.Item_id";
// Row_id comes last so that lines of one voucher keep a fixed order.
const char* kOrderBy =
    " Order By Trans_b.Trans_date, Trans_b.Trans_type, Trans_b.Trans_id, Trans_b.Store_id, Trans_b.Row_id";

// Purchases and sales (the start), purchases, or sales, with their returns.
struct TKindDecl {};
class TKindCriterion : public TCriterion {
 public:
  TKindCriterion(TReportScreen& screen, TKindDecl) : TCriterion(screen) {
    ui::Panel& row = screen.CriteriaRow("pnlF8");
    auto& l = screen.add<ui::Label>("lblF8", &row);
    l.Caption = {"النوع", "Type"};
    l.TextFont.bold = true;
    l.Width = 170;
    Combo = &screen.add<ui::ComboBox>("F8", &row);
    Combo->Width = 200;
  }
  void Defaults() override {
    Combo->clear();
    // The order of these ids is what Condition relies on: index 0 is message 46, index 1 is 47 and
    // index 2 is 48. Reordering them would put a caption over the wrong types.
    for (int id : {46, 47, 48}) Combo->addItem(screen_.Message(id));
    Combo->ItemIndex = 0;
  }
  BoundCriteria Condition() const override {
    // Picking the second entry, message 47, gives index 1 and so types 5 and 6.
    if (Combo->ItemIndex == 1) return {"Trans_b.Trans_type In (5, 6)", {}};
    if (Combo->ItemIndex == 2) return {"Trans_b.Trans_type In (7, 8)", {}};
    // Index 0 ends here, and so would a combo with nothing selected, which means all four types.
    return {"Trans_b.Trans_type In (5, 6, 7, 8)", {}};
  }
  ui::ComboBox* Combo = nullptr;
};

}  // namespace

TRep447::TRep447()
    : TReportScreen({.FormName = "Rep447",
                     .ScreenKey = kScreenKey,
                     .Title = {"الاصناف البونص", " Bonus  Items"},
                     .Template = "447",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {36, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {45, "رقم المستودع غير صحيح.", "Incorrect Store number."},
      {46, "المبيعات والمشتريات ", "Purchase and Sales"},
      {47, "المشتريات", "Purchase"},
      {48, "المبيعات ", "Sales"},
  });
  Store = &Criterion<TStoreCriterion>(
      TStoreDecl{.Column = "Trans_b.Store_id", .List = TNumberList::Plain, .Message = 45, .SpaceOpens = true});
  Item = &Criterion<TItemsCriterion>(TItemsDecl{.Column = "Trans_b.Item_id",
                                                .Message = 36,
                                                .Caption = {" رقم الصنف", " Item number"},
                                                .PickReplaces = true});
  // The unit is tied to the item criterion and is left out of WhereOrder below, because it
  // supplies a factor for printing and no condition.
  Unit = &Criterion<TItemUnitCriterion>(TItemUnitDecl{.Items = Item});
  auto& kind = Criterion<TKindCriterion>(TKindDecl{});
  F8 = kind.Combo;
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_b.Trans_date",
                                                         .Caption = {" مجال التاريخ", " Date range"},
                                                         .Check = "CDate",
                                                         .Always = true,
                                                         .OneDate = true});
  // These conditions hold whatever the user picks: cancelled lines and lines without a bonus never
  // appear.
  auto& live = Criterion<TFixedCriterion>(std::string("(Trans_b.Deleted = 0) And (Trans_b.Bonus_Qty > 0)"));
  ui::Panel& options = CriteriaRow("pnlOptions");
  C3 = &add<ui::CheckBox>("C3", &options);
  C3->Caption = {"عرض التقرير تفصيلى", "View report in details"};
  WhereOrder({Dates, Item, &live, &kind, Store});
}

void TRep447::OpenData(const BoundCriteria& where) {
  // A single item that exists.
  if (Item->Check->Checked && Item->SingleItem().empty()) Refuse(36);
  TReportScreen::OpenData(where);
}

void TRep447::PrepareReport(report::Report& Report) {
  Report.setTextVariable("DateName", Dates->RangeText());
  // The templates divide by the factor: 1 without a unit.
  Report.setVariable("QtyUnit", Unit->Read().Qty.toString());
  // The unit name is printed only while the item box is ticked, so text left in the unit's edit
  // does not label a report on all items.
  Report.setTextVariable("UNITNAM", Item->Check->Checked ? Unit->Edit->Text : std::string());
  Report.setVariable("QtyStart", "0");
}

std::string TRep447::TemplateName() const { return C3->Checked ? "447-1" : "447"; }

void PrintRep447() { ShowReportScreen<TRep447>(); }
