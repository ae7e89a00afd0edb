#include "reports/stock/Rep408.h"

#include <charconv>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/Stock.h"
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

// The lines that move the item in the store on the days `dates` names: the store's own
// lines of the item, the transfers into it (they carry the sending store), its till's, and
// what the kits' lines of the store and its till recorded of the item (KitLine.h: by the
// batches each took, whatever the kits hold now). Issue is 0 for what comes into the store,
// 1 for what leaves it: a day's receipts are listed before its issues. Line_item is the
// line's own item (the kit, for what a kit's line moved).
std::string linesOf(const std::string& dates) {
  const auto part = [&](const std::string& t, bool received, const char* source) {
    const std::string issue = received ? "0" : "Case When " + t + ".Qty_out > " + t + ".Qty_in Then 1 Else 0 End";
    return "Select " + t + ".Item_id, " + t + ".Store_id, " + t + ".Trans_date, " + t + ".Trans_type, " + t +
           ".Trans_id, " + t + ".Row_id, " + t + ".Batch_id, " + t + ".Exp_date, " + t + ".Unit_qty, " + t +
           ".Unit_id, " + t + ".Item_id As Line_item, " + issue + " As Issue, " + (received ? "1" : "0") +
           " As TransferIn, " + source + " As Source, " + t + ".Qty_in, " + t + ".Qty_out From " + t;
  };
  const auto kitPart = [&](const std::string& t, const char* source) {
    const bool till = t == "Trans_pos_b";
    return "Select k.Item_id, " + t + ".Store_id, " + t + ".Trans_date, " + t + ".Trans_type, " + t + ".Trans_id, " +
           t + ".Row_id, k.Batch_id, k.Exp_date, " + t + ".Unit_qty, " + t + ".Unit_id, " + t +
           ".Item_id As Line_item, Case When k.Qty_out > k.Qty_in Then 1 Else 0 End As Issue, 0 As TransferIn, " +
           source + " As Source, k.Qty_in, k.Qty_out From Trans_kit_parts k Inner Join " + t + " On " + t +
           ".Store_id = k.Store_id And " + t + ".Trans_type = k.Trans_type And " + t + ".Trans_id = k.Trans_id And " +
           t + ".Row_id = k.Row_id" + (till ? " And Trans_pos_b.Cashier_id = k.Cashier_id" : "") +
           " Where k.Till = " + (till ? "1" : "0") + " And " + t + ".Store_id = ? And " + t + ".Trans_date " + dates +
           " And " + t + ".Deleted = 0 And k.Item_id = ?";
  };
  return part("Trans_b", false, "0") + " Where Trans_b.Store_id = ? And Trans_b.Trans_date " + dates +
         " And Trans_b.Deleted = 0 And Trans_b.Item_id = ? Union All " + part("Trans_b", true, "1") +
         " Inner Join Trans_a On Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = Trans_b.Trans_type And "
         "Trans_a.Trans_ID = Trans_b.Trans_id Where Trans_a.TStore_id = ? And Trans_b.Store_id <> ? And "
         "Trans_b.Trans_type = 4 And Trans_b.Trans_date " + dates + " And Trans_b.Deleted = 0 And Trans_b.Item_id = ?"
         " Union All " + part("Trans_pos_b", false, "2") + " Where Trans_pos_b.Store_id = ? And Trans_pos_b.Trans_date " +
         dates + " And Trans_pos_b.Deleted = 0 And Trans_pos_b.Item_id = ? Union All " + kitPart("Trans_b", "0") +
         " Union All " + kitPart("Trans_pos_b", "2");
}

// The parameters of linesOf: the store, the dates (one or two values) and the item, per part.
db::Params linesParams(int store, const db::Params& dates, const std::string& item) {
  db::Params p;
  for (int part = 0; part < 5; ++part) {
    p.emplace_back(store);
    if (part == 1) p.emplace_back(store);
    p.insert(p.end(), dates.begin(), dates.end());
    p.emplace_back(item);
  }
  return p;
}

// The item's movements among `lines`: what a kit's line moved of the item in the item's base
// unit, each line of the item as it stands. The last parameter is the item.
std::string movesOf(const std::string& lines) {
  return "Select x.Store_id, x.Trans_date, x.Trans_type, x.Trans_id, x.Row_id, x.Batch_id, x.Exp_date, x.Issue, "
         "x.TransferIn, x.Source, Case When x.Line_item = x.Item_id Then x.Unit_qty Else 1 End As Unit_qty, "
         "Case When x.Line_item = x.Item_id Then x.Unit_id Else i.Unit_id End As Unit_id, x.Qty_in, x.Qty_out From (" +
         lines + ") x Left Join Items i On i.Item_id = x.Item_id Where x.Item_id = ?";
}

// The printed columns of `moves`, a line each (a kit holding the item twice gives one row),
// in order: day by day, receipts first, then each document's lines in order (a till's
// document after the office's of the same number).
std::string printed(const std::string& moves) {
  const std::string factor = "(Case When m.Unit_qty = 0 Then 1 Else m.Unit_qty End)";
  return "Select m.Store_id, m.Trans_date, m.Trans_type, LTType.Name_a As TypeNameA, LTType.Name_e As TypeNameE, "
         "m.Trans_id, m.Batch_id, m.Exp_date, Sum(m.Qty_in) As Qty_in, Sum(m.Qty_out) As Qty_out, m.Unit_qty, "
         "m.Unit_id, LUnit.Name_a, LUnit.Name_e, Sum(m.Qty_in) / " + factor + " As oinqty, Sum(m.Qty_out) / " + factor +
         " As ooutqty, m.Row_id, m.Issue From (" + moves +
         ") m Inner Join LTType On m.Trans_type = LTType.Item_id Inner Join LUnit On m.Unit_id = LUnit.Item_id "
         "Group By m.Store_id, m.Trans_date, m.Trans_type, LTType.Name_a, LTType.Name_e, m.Trans_id, m.Batch_id, "
         "m.Exp_date, m.Unit_qty, m.Unit_id, LUnit.Name_a, LUnit.Name_e, m.Row_id, m.Issue, m.TransferIn, m.Source "
         "Order By m.Trans_date, m.Issue, m.Trans_type, m.Trans_id, m.Store_id, m.Source, m.Row_id";
}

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
  isKit_ = false;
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

  // A kit holds no stock: its report lists its own lines, which move its parts, not it.
  isKit_ = ItemFactsRead(*SessionConn()->Db(), item).IsKit;
  const std::string own = "Select r.Store_id, r.Trans_date, r.Trans_type, r.Trans_id, r.Row_id, r.Batch_id, "
                          "r.Exp_date, r.Issue, r.TransferIn, r.Source, r.Unit_qty, r.Unit_id, r.Qty_in, r.Qty_out From (";
  const auto moves = [&](const std::string& dates) {
    return isKit_ ? own + linesOf(dates) + ") r Where r.Item_id = ?" : movesOf(linesOf(dates));
  };
  const std::string sql = printed(moves("Between ? And ?"));
  db::Params params = linesParams(store, {from, to}, item);
  params.emplace_back(item);
  SetLastStatement({sql, params});
  db::Dataset& ds = OpenQuery("Moves", sql, params);

  // What the store held before the period: its lines, the transfers it received, its till.
  if (!isKit_) {
    db::Params before = linesParams(store, {from}, item);
    before.emplace_back(item);
    const db::QueryResult opening = SessionConn()->Db()->query(
        "Select COALESCE(Sum(Case When m.TransferIn = 1 Then m.Qty_out - m.Qty_in Else m.Qty_in - m.Qty_out End), 0) "
        "From (" + moves("< ?") + ") m",
        before);
    ReadOrFail(opening, "opening balance of the item card", this);
    qtyStart_ = opening.scalar().AsCurrency();
  }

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
    if (!isKit_)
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
  Report.setVariable("IsKit", isKit_ ? "1" : "0");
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
