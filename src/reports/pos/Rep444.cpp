/*
 * Runs two statements over the same choice of kind, period and terminals: net totals from
 * Trans_pos_a and the item lines from Trans_pos_b. The constructor sets up the criteria and the
 * options row; OpenData reads them at the run and opens both datasets, whatever the detail tick
 * says. The tick decides only the template, through TemplateName.
 */
#include "reports/pos/Rep444.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// The documents of the run in one of the two tables: the kind, the period, the terminals;
// cancelled documents are left out.
BoundCriteria documents(const std::string& table, int type, const TDateRangeCriterion& dates,
                        const TNumbersCriterion& cashiers) {
  // The table name is joined into the text and the values are bound, so the values must follow the
  // question marks: type, then from and to, then the terminal numbers. For invoices in Trans_pos_a
  // the first value is 7.
  BoundCriteria c{"(" + table + ".Trans_type = ?) And (" + table + ".Deleted = 0)", {type}};
  if (dates.Active()) AddCriteria({table + ".Trans_date Between ? And ?", {dates.FromDate(), dates.ToDate()}}, c);
  if (cashiers.Check->Checked) AddCriteria(InListCriteriaBound(cashiers.Edit->Text, table + ".Cashier_id"), c);
  return c;
}

}  // namespace

TRep444::TRep444()
    : TReportScreen({.FormName = "Rep444",
                     .ScreenKey = kScreenKey,
                     .Title = {"تقرير نهاية اليوم", "Shift Report"},
                     .Template = "444-1",
                     .Select = {},
                     .OrderBy = {}}) {
  Fx.SetItems({{5, "من فضلك أدخل رقم أو أرقام الكاشير.", "Please enter cahier number(s)."}});
  // The numbers asked for here are compared with Cashier_id, which both statements join to
  // POS.POS_id.
  Cashiers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Cashier_id",
                                                        .Message = 5,
                                                        .Caption = {"ارقام الكاشير", "Cashier number(s)"},
                                                        .Check = "cCashier",
                                                        .Edit = "Cashier"});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_date", .Check = "cDateRange"});
  Kind = &Criterion<TRadioCriterion>(TRadioDecl{
      .Group = "Kind", .Caption = {"", ""}, .Entries = {{"C5", {"الفواتير", "Invoices"}}, {"C6", {"المرتجعات ", "Rejections"}}}});
  ui::Panel& options = CriteriaRow("pnlOptions");
  cDetailed = &add<ui::CheckBox>("cDetailed", &options);
  cDetailed->Caption = {"تقرير تفصيلي", "Detailed report"};
  Variable("DateName", [this] { return Dates->RangeText(); });
}

// The frame's criteria are passed over because their columns carry no table name; documents()
// builds them again with each statement's own table in front.
void TRep444::OpenData(const BoundCriteria& where) {
  (void)where;
  // Choice 1 gives type 8, the returns; any other answer falls to 7, the invoices.
  const int type = Kind->Chosen() == 1 ? 8 : 7;
  const BoundCriteria a = documents("Trans_pos_a", type, *Dates, *Cashiers);
  const std::string totals =
      "Select POS.POS_name, Sum(Trans_pos_a.Net_cost) As Net_Cost, Trans_pos_a.Cashier_id, Trans_pos_a.Trans_type "
      "From Trans_pos_a Inner Join POS On POS.POS_id = Trans_pos_a.Cashier_id Where " +
      a.sql +
      " Group By POS.POS_name, Trans_pos_a.Cashier_id, Trans_pos_a.Trans_type "
      "Order By Trans_pos_a.Cashier_id, Trans_pos_a.Trans_type";
  SetLastStatement({totals, a.params});
  OpenQuery("dbx", totals, a.params);
  // The same type and criteria as the totals, so both datasets cover one choice.
  const BoundCriteria b = documents("Trans_pos_b", type, *Dates, *Cashiers);
  lines_ = {"Select POS.POS_name, Trans_pos_b.Price, Trans_pos_b.Qty, Trans_pos_b.Cashier_id, Items.Item_id, "
            "Items.Name_a, Items.Name_e, Trans_pos_b.Trans_type "
            "From (Trans_pos_b Inner Join POS On POS.POS_id = Trans_pos_b.Cashier_id) "
            "Inner Join Items On Items.Item_id = Trans_pos_b.Item_id Where " +
                b.sql +
                " Order By Trans_pos_b.Cashier_id, Trans_pos_b.Trans_type, Trans_pos_b.Trans_id, Trans_pos_b.Row_id",
            b.params};
  OpenQuery("dby", lines_.sql, lines_.params);
}

std::string TRep444::TemplateName() const { return cDetailed->Checked ? "444-2" : "444-1"; }

void PrintRep444() { ShowReportScreen<TRep444>(); }
