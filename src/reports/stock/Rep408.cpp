#include "reports/stock/Rep408.h"

#include <charconv>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/Component.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// The columns of one part of the movements; a line without a unit factor counts as 1.
// Issue is 0 for what comes into the store, 1 for what leaves it: a day's receipts are
// listed before its issues.
std::string columns(const std::string& t, bool received = false) {
  const std::string issue =
      received ? "0" : "Case When " + t + ".Qty_out > " + t + ".Qty_in Then 1 Else 0 End";
  const std::string factor = "(Case When " + t + ".Unit_qty = 0 Then 1 Else " + t + ".Unit_qty End)";
  return "Select " + t + ".Store_id, " + t + ".Trans_date, " + t + ".Trans_type, LTType.Name_a As TypeNameA, " +
         "LTType.Name_e As TypeNameE, " + t + ".Trans_id, " + t + ".Batch_id, " + t + ".Exp_date, " + t + ".Qty_in, " +
         t + ".Qty_out, " + t + ".Unit_qty, " + t + ".Unit_id, LUnit.Name_a, LUnit.Name_e, " + t + ".Qty_in / " +
         factor + " As oinqty, " + t + ".Qty_out / " + factor + " As ooutqty, " + t + ".Row_id, " + issue + " As Issue From ";
}

std::string joins(const std::string& t) {
  return "(" + t + " Inner Join LTType On " + t + ".Trans_type = LTType.Item_id) Inner Join LUnit On " + t +
         ".Unit_id = LUnit.Item_id";
}

// Transfers of the item into the store from another store (the lines carry the sender).
const char* kTransfersIn =
    "((Trans_b Inner Join Trans_a On Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = Trans_b.Trans_type "
    "And Trans_a.Trans_ID = Trans_b.Trans_id) Inner Join LTType On Trans_b.Trans_type = LTType.Item_id) "
    "Inner Join LUnit On Trans_b.Unit_id = LUnit.Item_id";

// What a line does to the store's quantity.
Currency movement(int type, bool transferIn, Currency in, Currency out) {
  switch (type) {
    case 1: case 5: case 8: return in;
    case 2: case 6: case 7: case 9: return -out;
    case 3: return in - out;
    case 4: return transferIn ? out - in : in - out;
    default: return Currency();
  }
}

}  // namespace

TRep408_::TRep408_()
    : TReportScreen({.FormName = "Rep408_",
                     .ScreenKey = kScreenKey,
                     .Title = {"حركة صنف", "  Item transactions"},
                     .Template = "408-1",
                     .Select = {},
                     .OrderBy = {}}) {
  Fx.SetItems({
      {36, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {45, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store number."},
  });
  Store = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_b.Store_id", .List = TNumberList::Plain, .Message = 45});
  Item = &Criterion<TItemsCriterion>(TItemsDecl{.Column = "Trans_b.Item_id",
                                                .Message = 36,
                                                .Caption = {" رقم الصنف", " Item number"},
                                                .MaxLength = 10,
                                                .Always = true,
                                                .PickReplaces = true});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_b.Trans_date",
                                                         .Caption = {" مجال الفترة", " Date range"},
                                                         .Check = "CDate",
                                                         .Always = true,
                                                         .OneDate = true});
}

void TRep408_::OpenData(const BoundCriteria& where) {
  (void)where;
  rows_.reset();
  qtyStart_ = Currency();
  // One store, one item that exists.
  int store = 0;
  {
    const std::string& t = Store->Edit->Text;
    const auto b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) Refuse(45);
    const auto [end, ec] = std::from_chars(t.data() + b, t.data() + e + 1, store);
    if (ec != std::errc() || end != t.data() + e + 1) Refuse(45);
  }
  const std::string item = Item->SingleItem();
  if (item.empty()) Refuse(36);
  const int from = Dates->FromDate(), to = Dates->ToDate();

  const std::string sql = columns("Trans_b") + joins("Trans_b") +
                          " Where Trans_b.Store_id = ? And Trans_b.Trans_date Between ? And ? And Trans_b.Item_id = ? "
                          "And Trans_b.Deleted = 0 Union All " +
                          columns("Trans_b", true) + kTransfersIn +
                          " Where Trans_a.TStore_id = ? And Trans_b.Store_id <> ? And Trans_b.Trans_type = 4 "
                          "And Trans_b.Trans_date Between ? And ? And Trans_b.Item_id = ? And Trans_b.Deleted = 0 "
                          "Union All " +
                          columns("Trans_pos_b") + joins("Trans_pos_b") +
                          " Where Trans_pos_b.Store_id = ? And Trans_pos_b.Trans_date Between ? And ? And "
                          "Trans_pos_b.Item_id = ? And Trans_pos_b.Deleted = 0 "
                          // Day by day, receipts first, then each document's lines in order: no row twice and none
                          // placed by its quantity.
                          "Order By 2, 18, 3, 6, 1, 17";
  const db::Params params{store, from, to, item, store, store, from, to, item, store, from, to, item};
  SetLastStatement({sql, params});
  db::Dataset& ds = OpenQuery("Moves", sql, params);

  // What the store held before the period: its lines, the transfers it received, its till.
  Tx11AdoConnection* c = SessionConn();
  const db::QueryResult opening = c->Db()->query(
      "Select (Select COALESCE(Sum(Qty_in - Qty_out), 0) From Trans_b Where Item_id = ? And Trans_date < ? "
      "And Deleted = 0 And Store_id = ?) + "
      "(Select COALESCE(Sum(Trans_b.Qty_out - Trans_b.Qty_in), 0) From Trans_b Inner Join Trans_a On "
      "Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = Trans_b.Trans_type And Trans_a.Trans_ID = "
      "Trans_b.Trans_id Where Trans_b.Item_id = ? And Trans_b.Trans_date < ? And Trans_b.Deleted = 0 And "
      "Trans_b.Trans_type = 4 And Trans_a.TStore_id = ? And Trans_b.Store_id <> ?) + "
      "(Select COALESCE(Sum(Qty_in - Qty_out), 0) From Trans_pos_b Where Item_id = ? And Trans_date < ? "
      "And Deleted = 0 And Store_id = ?)",
      {item, from, store, item, from, store, store, item, from, store});
  ReadOrFail(opening, "opening balance of the item card", this);
  qtyStart_ = opening.scalar().AsCurrency();

  std::vector<report::MemoryRowSource::Field> fields;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const db::FieldType t = ds.Fields(i).DataType();
    const bool number = t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::Currency;
    const bool date = ui::SameTextCI(ds.Fields(i).Name(), "Trans_date");
    fields.push_back({ds.Fields(i).Name(), date ? report::FieldType::Date
                                                 : number ? report::FieldType::Number : report::FieldType::Text});
  }
  fields.push_back({"TransferIn", report::FieldType::Number});
  fields.push_back({"Balance", report::FieldType::Number});
  rows_ = std::make_unique<report::MemoryRowSource>("dbx", fields);
  Currency balance = qtyStart_;
  for (int row = 0; row < ds.RecordCount(); ++row) {
    std::vector<std::string> values;
    for (int i = 0; i < ds.FieldCount(); ++i) values.push_back(ds.ValueAt(row, i).AsString());
    const bool transferIn = ds.ValueAt(row, 0).AsInteger() != store;
    balance = balance + movement(static_cast<int>(ds.ValueAt(row, 2).AsInteger()), transferIn,
                                 ds.ValueAt(row, 8).AsCurrency(), ds.ValueAt(row, 9).AsCurrency());
    values.push_back(transferIn ? "1" : "0");
    values.push_back(balance.toString());
    rows_->addRow(std::move(values));
  }
}

void TRep408_::PrepareReport(report::Report& Report) {
  if (rows_) Report.addDataset(*rows_);
  Report.setVariable("QtyStart", qtyStart_.toString());
  Report.setTextVariable("DateName", Dates->RangeText());
  Report.setTextVariable("ItemID", Item->Edit->Text);
  Report.setTextVariable("ItemName", Item->Name->Text);
  std::string unit;
  Tx11AdoConnection* c = SessionConn();
  if (c && c->Connected()) {
    const db::QueryResult r = c->Db()->query(
        "Select LUnit.Name_a, LUnit.Name_e From Items Inner Join LUnit On LUnit.Item_id = Items.Unit_id "
        "Where Items.Item_id = ?",
        {Item->SingleItem()});
    if (r.ok && !r.rows.empty()) unit = r.rows[0][SessionIsRTL() ? 0 : 1].AsString();
  }
  Report.setTextVariable("UnitName", unit);
}

void PrintRep408() { ShowReportScreen<TRep408_>(); }
