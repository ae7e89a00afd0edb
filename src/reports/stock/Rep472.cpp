/*
 * Reports transfers between stores (voucher type 4) in four forms: item totals, item details,
 * voucher totals and a summary. OpenData builds the conditions and statement for the chosen form,
 * and the cost figures are read before the dataset is opened. A callback given to OpenQuery then
 * adds a calculated cost column and fills it row by row from those figures. The index of the
 * chosen form ties everything together: it selects the branch in OpenData, the dataset name and
 * the template, so the radio entries, the branches and the template names must keep one order.
 */
#include "reports/stock/Rep472.h"

#include <functional>
#include <map>
#include <tuple>

#include "engines/stock/LineValue.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// Any statement using these columns must join Stores twice, under the aliases FStore for the
// source and TStore for the destination.
const char* kStoreNames =
    "FStore.Store_name As FStoreName, FStore.Store_nameE As FStoreNameE, TStore.Store_name As TStoreName, "
    "TStore.Store_nameE As TStoreNameE";
// There are no outer parentheses, so a caller that joins further tables has to wrap this text
// itself, as detailsSelect and linesFrom do.
const char* kLines =
    "Trans_a Inner Join Trans_b On Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = Trans_b.Trans_type "
    "And Trans_a.Trans_ID = Trans_b.Trans_id";

// Every figure at cost is what the line's batch paid (LineValue.h), worked in code from what
// each batch listed was bought at, read once per batch: the details value each line they
// list (CostValue); the item totals (ICost) and the voucher totals (Netpurch) sum their
// lines, read once more under the same conditions. The figures at price stay sums of
// Price x Qty.
std::string detailsSelect() {
  // The unit joined here is the one the line was entered in, unlike the item totals, which show
  // the item's own unit. The statement ends without a condition, and OpenData appends it.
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
  // The inner text goes inside the grouped subquery, where only Trans_a and Trans_b are visible,
  // so a condition on Items has to follow the whole statement. It must not be empty, because the
  // Where before it is fixed. Grouping by both stores gives an item sent from store 1 to stores 2
  // and 3 two rows.
  return std::string(
             "Select A.Store_id, A.TStore_id, A.Item_id, A.Qtyout, A.Qtyin, A.IPrice, "
             "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, Items.Group_id, IGroups.Group_name, "
             "IGroups.Group_name_e, ") +
         kStoreNames +
         ", LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
         "From ((((( Select Trans_a.Store_id, Trans_a.TStore_id, Trans_b.Item_id, Sum(Trans_b.Qty_out) As Qtyout, "
         "Sum(Trans_b.Qty_in) As Qtyin, Sum(Trans_b.Price * Trans_b.Qty) As IPrice "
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
  // Prices are summed per voucher in the subquery before the joins, so each voucher stays one row.
  // Only lines that are not deleted count, and the inner join leaves out a voucher that has none.
  return std::string(
             "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.TStore_id, Trans_a.Trans_ID, Trans_a.Trans_date, "
             "secUsers.User_name, Trans_a.Deleted, A.NetSale, ") +
         kStoreNames +
         " From (((Trans_a Inner Join (Select Store_id, Trans_type, Trans_id, "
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
    // The inherited defaults run first, so that the three lines after them have the last word.
    TStoreCriterion::Defaults();
    Check->Checked = false;
    Edit->Text.clear();
    Name->Text.clear();
  }
};

void also(BoundCriteria& to, const BoundCriteria& c) { AddCriteria(c, to); }

// The lines of the report with their items, for conditions naming Trans_a, Trans_b and Items.
std::string linesFrom(const BoundCriteria& where) {
  // The condition must not be empty, since the Where is always written. Callers meet this by
  // starting from the voucher type.
  return std::string(" From (") + kLines + ") Left Join Items On Trans_b.Item_id = Items.Item_id Where " + where.sql;
}

// What each batch of the lines Where selects was bought at, in one statement.
TBoughtCosts boughtByBatch(db::Connection& db, ui::Form* screen, const BoundCriteria& where) {
  TBoughtCosts bought;
  std::string error, sql;
  // Distinct makes a batch that appears on many lines come back once.
  if (!bought.ReadAll(db, "Select Distinct Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date" + linesFrom(where),
                      where.params, error, sql))
    RaiseDatabaseReadError(error, sql, screen);
  return bought;
}

// The lines Where selects, each at cost, summed by the row they are listed in: Key names
// that row's columns, first in the statement.
template <class Key>
std::map<Key, Currency> linesAtCost(db::Connection& db, ui::Form* screen, const std::string& key,
                                    const BoundCriteria& where,
                                    const std::function<Key(const std::vector<db::Value>&)>& keyOf) {
  // The same condition and parameters serve both reads, so the batches priced here are those of
  // the lines valued below.
  const TBoughtCosts bought = boughtByBatch(db, screen, where);
  const std::string sql = "Select " + key +
                          ", Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date, Trans_b.Qty, Trans_b.Unit_qty, "
                          "Trans_b.Cost" +
                          linesFrom(where);
  // The lines come back ungrouped, because each one has to be valued by its own batch before it
  // can be added.
  const auto r = db.query(sql, where.params);
  if (!r) RaiseDatabaseReadError(r.error, sql, screen);
  std::map<Key, Currency> sums;
  for (const auto& row : r.rows) {
    // The six value columns are counted from the end, as the number of key columns varies. An item
    // key has three columns, so a row has nine and the values start at 3; a voucher key has two,
    // so they start at 2. A column added after Cost would shift them all.
    const std::size_t at = row.size() - 6;
    // A key met for the first time starts from a zero sum. A null item is valued as an empty
    // string.
    sums[keyOf(row)] += bought.LineValue(row[at].isNull() ? "" : row[at].AsString(), db::ValueInt(row[at + 1]),
                                         db::ValueInt(row[at + 2]), db::ValueMoney(row[at + 3]),
                                         db::ValueMoney(row[at + 4]), db::ValueMoney(row[at + 5]));
  }
  return sums;
}

// A listed row's sum, 0 when none of its lines was read.
template <class Key>
Currency sumOf(const std::map<Key, Currency>& sums, const Key& key) {
  // A lookup with find leaves the map unchanged, which its const reference requires.
  const auto it = sums.find(key);
  return it == sums.end() ? Currency{} : it->second;
}

}  // namespace

// Select and OrderBy stay empty because they depend on the chosen form, and OpenData writes both.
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
  // OpenData reads this choice by index: 0 sorts by voucher, 1 by item number and 2 by item name.
  // The voucher forms do not use it.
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

// The condition handed in is set aside, since each form accepts different criteria and the totals
// need theirs split between two levels of the statement.
void TRep472::OpenData(const BoundCriteria& where) {
  (void)where;
  const int form = Form->Chosen();
  BoundCriteria expired;
  // An expiry of 0 means none and is left out. The line's own date is compared, not today's, so
  // the report shows items already expired when they were moved; a transfer on the expiry day
  // itself counts.
  if (cbShowOnlyExpired->Checked)
    expired.sql = "(Trans_b.Exp_date > 0) And (Trans_b.Trans_date >= Trans_b.Exp_date)";
  // Conditions and their parameters are added together from here on, which keeps each value in
  // step with its placeholder. Starting from the type also ensures that the condition is never
  // empty.
  BoundCriteria c{"(Trans_a.Trans_type = 4)", {}};
  also(c, FromStore->Condition());
  std::string sql;
  if (form == 0 || form == 1) {
    // Lines of transfers that stand (a cancelled transfer moved nothing).
    also(c, {"(Trans_a.Deleted = 0) And (Trans_b.Deleted = 0)", {}});
    also(c, expired);
    also(c, ToStore->Condition());
    also(c, Items->Condition());
    // Only the details can take the group here, because their statement joins Items at the same
    // level as the condition.
    if (form == 1) also(c, Groups->Condition());
    also(c, Dates->Condition());
  }
  // Item 7 is a pair of column names and not a message. It gives the name column that the sort by
  // item name uses.
  const std::string byName = Fx.GetItem(7);
  Tx11AdoConnection* conn = SessionConn();
  // This check has to come before the branches, as all of them dereference the connection to read
  // costs.
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), this);
  std::function<void(db::Dataset&)> atCost;
  if (form == 1) {
    dataset_ = "dbx";
    const int a = Arrange->Chosen();
    // Every arrangement sorts by source and destination store first, and Row_id settles the order
    // of lines that are otherwise equal.
    sql = detailsSelect() + " Where " + c.sql + " Order By Trans_a.Store_id, Trans_a.TStore_id, " +
          (a == 0   ? "Trans_a.Trans_date, Trans_a.Trans_ID, Trans_b.Item_id"
           : a == 1 ? "Trans_b.Item_id, Trans_a.Trans_date, Trans_a.Trans_ID"
                    : byName + ", Trans_a.Trans_date, Trans_a.Trans_ID") +
          ", Trans_b.Row_id";
    // The batch costs are read at this point, while the callback is being made, and not when it
    // runs. The callbacks hold them by value, so they outlive this method's locals while the
    // dataset calculates its rows.
    atCost = [bought = boughtByBatch(*conn->Db(), this, c)](db::Dataset& d) {
      d.AddCalcField("CostValue", db::FieldType::Currency);
      d.OnCalcFields = [bought](db::Dataset& ds) {
        const auto money = [&ds](const char* f) { return db::FieldMoney(ds.FieldByName(f)); };
        ds.FieldByName("CostValue")
            .setAsCurrency(bought.LineValue(ds.FieldByName("Item_id").AsString(), db::FieldInt(ds.FieldByName("Batch_id")),
                                            db::FieldInt(ds.FieldByName("Exp_date")), money("Qty"), money("Unit_qty"),
                                            money("Cost")));
      };
    };
  } else if (form == 0) {
    // The group is known outside the sums only.
    dataset_ = "dbxTotal";
    const BoundCriteria outer = Groups->Condition();
    // The cost lines need the group condition as well, so that they cover the same items as the
    // listed rows. The copy is taken before the outer parameters are appended to c below; taken
    // later, it would hold those values twice.
    BoundCriteria lines = c;
    also(lines, outer);
    using TItemKey = std::tuple<long long, long long, std::string>;  // source, destination, item
    auto sums = linesAtCost<TItemKey>(*conn->Db(), this, "Trans_a.Store_id, Trans_a.TStore_id, Trans_b.Item_id", lines,
                                      [](const std::vector<db::Value>& row) {
                                        return TItemKey{db::ValueInt(row[0]), db::ValueInt(row[1]),
                                                        row[2].isNull() ? "" : row[2].AsString()};
                                      });
    // Arrangements 0 and 1 both sort by item number here, since a total has no single voucher.
    // Sorting by name adds the number to separate items that share one.
    sql = totalsSelect(c.sql) + (outer.empty() ? "" : " Where " + outer.sql) + " Order By A.Store_id, A.TStore_id, " +
          (Arrange->Chosen() == 2 ? byName + ", A.Item_id" : std::string("A.Item_id"));
    // The group condition stands after the subquery in the text, so its values must follow the
    // inner ones.
    c.params.insert(c.params.end(), outer.params.begin(), outer.params.end());
    atCost = [sums = std::move(sums)](db::Dataset& d) {
      d.AddCalcField("ICost", db::FieldType::Currency);
      d.OnCalcFields = [sums](db::Dataset& ds) {
        // This key must be built from the same three columns, in the same order, as the one used
        // while summing. A mismatch would raise no error but show a cost of 0.
        ds.FieldByName("ICost").setAsCurrency(
            sumOf(sums, TItemKey{db::FieldInt(ds.FieldByName("Store_id")), db::FieldInt(ds.FieldByName("TStore_id")),
                                 ds.FieldByName("Item_id").AsString()}));
      };
    };
  } else {
    dataset_ = "dbx3";
    // Voucher totals and the summary share this branch and its rows, and differ only in template.
    // They take stores and dates but no item, group or expiry condition, as their rows are whole
    // vouchers.
    also(c, ToStore->Condition());
    also(c, {"Trans_a.Deleted = 0", {}});
    also(c, Dates->Condition());
    sql = vouchersSelect() + " Where " + c.sql +
          " Order By Trans_a.Store_id, Trans_a.TStore_id, Trans_a.Trans_date, Trans_a.Trans_ID";
    BoundCriteria lines = c;
    // The listing drops deleted lines inside its own subquery, so the cost lines need the
    // condition spelled out to match NetSale.
    also(lines, {"Trans_b.Deleted = 0", {}});
    using TVoucherKey = std::pair<long long, long long>;  // source, number
    // Store and number are enough for a key, because the condition already holds the type to 4.
    auto sums = linesAtCost<TVoucherKey>(*conn->Db(), this, "Trans_a.Store_id, Trans_a.Trans_ID", lines,
                                         [](const std::vector<db::Value>& row) {
                                           return TVoucherKey{db::ValueInt(row[0]), db::ValueInt(row[1])};
                                         });
    atCost = [sums = std::move(sums)](db::Dataset& d) {
      d.AddCalcField("Netpurch", db::FieldType::Currency);
      d.OnCalcFields = [sums](db::Dataset& ds) {
        const TVoucherKey key{db::FieldInt(ds.FieldByName("Store_id")), db::FieldInt(ds.FieldByName("Trans_ID"))};
        ds.FieldByName("Netpurch").setAsCurrency(sumOf(sums, key));
      };
    };
  }
  // Only the main statement is recorded, without the cost reads that came before it.
  SetLastStatement({sql, c.params});
  OpenQuery(dataset_, sql, c.params, atCost);
}

std::string TRep472::TemplateName() const {
  // The position is the form's index: 0 for item totals, 1 for details, 2 for voucher totals and 3
  // for the summary. A new form needs an entry here too, or the index would run past the end.
  static const char* const names[] = {"472_3", "472_1", "472_4", "472_5"};
  return names[Form->Chosen()];
}

void PrintRep472() { ShowReportScreen<TRep472>(); }
