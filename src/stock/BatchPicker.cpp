/*
 * Finds the batch of an item in a store, either through a dialog or by expiry month without one.
 * The dialog route loads the form's dataset, takes a lone row at once, and otherwise shows the
 * form modally and returns before the user has chosen; Choose then copies the row into the form's
 * Sel fields, where the callback reads them. The expiry route reads plain rows and picks one in
 * code. Both routes share one SELECT, so the same rules decide which batches qualify, and one
 * price routine.
 */
#include "stock/BatchPicker.h"

#include <exception>
#include <optional>
#include <utility>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "frame/security/AskedBy.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Stock compares and shows rounded to four decimals, as money does.
std::string BatchListSql(bool AllowZero) {
  // Both quantities are rounded before they are compared, so 10.00001 in against 10 out counts as
  // no stock and is listed only with AllowZero. COALESCE makes a null quantity 0; without it the
  // comparison would be null and the row would drop out. ReadBatches takes the columns by
  // position, so their order matters.
  return std::string(
             "SELECT Batch_id, Exp_date, Item_id, ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) AS Stock "
             "FROM Items_stock WHERE (Store_id = ?) AND (Item_id = ?) AND ") +
         (AllowZero ? "(ROUND(COALESCE(Qty_in, 0), 4) >= ROUND(COALESCE(Qty_out, 0), 4))"
                    : "(ROUND(COALESCE(Qty_in, 0), 4) > ROUND(COALESCE(Qty_out, 0), 4))") +
         " AND ((COALESCE(Qty_in, 0) > 0) OR (COALESCE(Qty_out, 0) > 0)) ORDER BY Batch_id, Exp_date";
}

struct TBatchRow {
  int Batch_id = 0;
  int Exp_date = 0;
  Currency Stock;
};

// The qualifying batches, or nothing when the statement fails (error kept in `error`).
std::optional<std::vector<TBatchRow>> ReadBatches(int store, const std::string& item, bool allowZero,
                                                  std::string& error) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) {
    error = LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection.");
    return std::nullopt;
  }
  const auto r = conn->Db()->query(BatchListSql(allowZero), {store, item});
  if (!r) {
    error = r.error;
    return std::nullopt;
  }
  std::vector<TBatchRow> rows;
  // Column 2, the item number, is skipped because the caller already has it.
  for (const auto& x : r.rows)
    rows.push_back({static_cast<int>(x[0].AsInteger()), static_cast<int>(x[1].AsInteger()), x[3].AsCurrency()});
  return rows;
}

// Cost and price of one batch: of the unit from the item's prices, or (no unit) of the
// batch's purchase-invoice line.
void BatchPrices(const std::string& item, int unit, int batch, int exp, Currency& cost, Currency& price) {
  // Cleared first, so that a missing connection, a failed query or a batch without an invoice line
  // gives 0 for both.
  cost = price = Currency{};
  if (unit != 0) {
    if (TTStock* e = SessionStock()) e->GetItemPrices(item, unit, batch, exp, cost, price);
    // A given unit does not fall back to the purchase invoice, even when there is no session stock
    // object and both values stay 0.
    return;
  }
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  db::Connection& c = *conn->Db();
  // When several invoice lines carry the batch, the one with the lowest Trans_id, then the lowest
  // Row_id, supplies the prices. The row limit is asked of the dialect because its syntax differs
  // between databases.
  const auto r = c.query("SELECT Cost, Price FROM Trans_b WHERE Trans_type = 5 AND Item_id = ? AND Batch_id = ? "
                         "AND Exp_date = ? ORDER BY Trans_id, Row_id" +
                             c.dialect().limitClause(1),
                         {item, batch, exp});
  if (r && !r.rows.empty()) {
    cost = r.rows[0][0].AsCurrency();
    price = r.rows[0][1].AsCurrency();
  }
}

// Searches the current session's forms, passing over a picker that is closed or not showing.
TUniFormSelectItemStock* OpenPicker() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  for (ui::Form* f : s->forms())
    if (auto* p = dynamic_cast<TUniFormSelectItemStock*>(f); p && !p->closed() && p->showing()) return p;
  return nullptr;
}

Currency SelectBatch(TBatchPickerCallback Callback, int Store_id, const std::string& Item_id, bool AllowZero,
                     int Unit_id, Currency& Price, db::Field& ExpField, db::Field& BatchField) {
  if (TUniFormSelectItemStock* open = OpenPicker()) {
    open->BringToFront();
    return Currency{};
  }
  TUniFormSelectItemStock& f = ui::FormInstance<TUniFormSelectItemStock>();
  if (f.closed()) return Currency{};
  // The filters and the unit must be set before Open_DB, which reads them to build its query and
  // prices.
  f.FilterItem_id = Item_id;
  f.FilterStore_id = std::to_string(Store_id);
  f.SelUnit_id = Unit_id;
  f.Open_DB(AllowZero, true);
  db::Dataset* rows = f.Rows();
  // Rows is null when the load failed, and then the picker is shown with an empty grid. The values
  // are copied out before Close because the dataset belongs to the form.
  if (rows && rows->RecordCount() == 1) {
    const int batch = static_cast<int>(rows->FieldByName("Batch_id").AsInteger());
    const int exp = static_cast<int>(rows->FieldByName("Exp_date").AsInteger());
    const Currency stock = rows->FieldByName("Stock").AsCurrency();
    Price = rows->FieldByName("Price").AsCurrency();
    f.Close();
    db::Dataset& line = BatchField.DataSet();
    // Only the dataset of BatchField is put into edit, so ExpField has to belong to the same
    // record.
    if (!line.IsEditing()) line.Edit();
    BatchField.setAsInteger(batch);
    ExpField.setAsInteger(exp);
    return stock;
  }
  const TAskedBy asker;
  TUniFormSelectItemStock* form = &f;
  // ShowModal does not wait for the choice, so the callback is moved into the closure to outlive
  // this call. The asker was noted before showing, and the choice is dropped if that user is no
  // longer the one asking.
  f.ShowModal([form, asker, cb = std::move(Callback)](int result) {
    if (cb && asker.StillAsked()) cb(*form, result);
  });
  return Currency{};
}

}  // namespace

TUniFormSelectItemStock::TUniFormSelectItemStock() {
  setName("UniFormSelectItemStock");
  Caption = ui::BiStr(" ");
  Border = ui::BorderStyle::Sizeable;
  KeyPreview = true;
  Width = 520;
  Height = 340;

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btnOk", &bar);
  ok.setCaption("موافق", "Ok");
  ok.Hint = "F12/ُEnter  موافق";
  ok.Glyph = "ok";
  ok.OnClick = [this] { Choose(); };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.setCaption("إهمال", "Cancel");
  cancel.Hint = "Pause/Esc  إهمال";
  cancel.Glyph = "cancel";
  cancel.Cancel = true;
  cancel.ModalResult = ui::mrCancel;

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch id"), 80);
  G_->addColumn("Exp_datestr", ui::BiStr("تاريخ الصلاحية", "Exp date"), 100);
  G_->addColumn("Stock", ui::BiStr("الرصيد", "Stock"), 80);
  G_->addColumn("Cost", ui::BiStr("التكلفة", "Cost"), 80);
  G_->addColumn("Price", ui::BiStr("السعر", "Price"), 80);
  G_->OnDblClick = [this] { Choose(); };
  G_->Keys = {"F12"};
  G_->OnKeyDown = [this](ui::KeyEvent& k) {
    // Combinations with Shift, Ctrl or Alt are left unhandled, so Ctrl+Enter does not choose a
    // row.
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == "Enter" || k.key == "F12") {
      k.handled = true;
      Choose();
    } else if (k.key == "Escape") {
      k.handled = true;
      ModalResult = ui::mrCancel;
      Close();
    }
  };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // Set again after InitForm, so the window stays sizeable whatever InitForm does to the border.
    Border = ui::BorderStyle::Sizeable;
    if (!DialogUserLoggedIn()) Close();
  };
}

TUniFormSelectItemStock::~TUniFormSelectItemStock() {
  // The members, db_ among them, are destroyed before the base class and its controls, so the grid
  // must let go of the dataset first.
  if (G_) G_->setDataSource(nullptr);
}

bool TUniFormSelectItemStock::Open_DB(bool AllowZero, bool ShowMessages) {
  // The grid is detached before the old dataset is released further down, so it does not point at
  // a freed one.
  G_->setDataSource(nullptr);
  Tx11AdoConnection* conn = SessionConn();
  auto ds = std::make_unique<db::Dataset>(conn ? conn->Db() : nullptr);
  ds->Name = "db_";
  ds->ReadOnly = true;
  ds->setCommandText(BatchListSql(AllowZero));
  ds->setParams({StrToIntDef0(FilterStore_id), FilterItem_id});
  ds->AddCalcField("Price", db::FieldType::Currency);
  ds->AddCalcField("Cost", db::FieldType::Currency);
  ds->AddCalcField("Exp_datestr", db::FieldType::Text, 20);
  // The unit is copied, not read through the form, because Choose overwrites SelUnit_id with the
  // item's main unit while rows may still be calculated. Prices are looked up row by row.
  const int unit = SelUnit_id;
  ds->OnCalcFields = [unit](db::Dataset& d) {
    const std::string item = d.FieldByName("Item_id").AsString();
    const int batch = static_cast<int>(d.FieldByName("Batch_id").AsInteger());
    const int exp = static_cast<int>(d.FieldByName("Exp_date").AsInteger());
    Currency cost, price;
    BatchPrices(item, unit, batch, exp, cost, price);
    d.FieldByName("Cost").setAsCurrency(cost);
    d.FieldByName("Price").setAsCurrency(price);
    d.FieldByName("Exp_datestr").setAsString(exp ? SessionDateText(exp) : std::string());
  };
  db_.reset();
  try {
    // A missing connection is thrown here so that it is reported in the same way as a failed
    // statement.
    if (!ds->connection()) throw std::runtime_error(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    ds->Open();
    // The form takes the dataset only once it has opened; after a failure Rows stays null and
    // Choose does nothing.
    db_ = std::move(ds);
    G_->setDataSource(db_.get());
  } catch (const std::exception& e) {
    if (ShowMessages) ShowFailure(this, e);
    return true;
  }
  if (db_->IsEmpty() && ShowMessages) ShowErrorMsg(this, LangText("لاتوجد بيانات مسجلة.", "No Records"));
  return true;
}

void TUniFormSelectItemStock::Choose() {
  if (!db_ || db_->IsEmpty()) return;
  const std::string item = FieldAsTrimStr(db_->FieldByName("Item_id"));
  Tx11AdoConnection* conn = SessionConn();
  // From here SelUnit_id no longer holds the caller's unit but the item's main one, or 0 without a
  // connection.
  SelUnit_id = conn ? static_cast<int>(conn->DLookup("Items", "Unit_id", "Item_id = ?", {item}).AsInteger()) : 0;
  SelBatch_id = static_cast<int>(db_->FieldByName("Batch_id").AsInteger());
  SelExp_date = static_cast<int>(db_->FieldByName("Exp_date").AsInteger());
  SelStock = db_->FieldByName("Stock").AsCurrency();
  SelPrice = db_->FieldByName("Price").AsCurrency();
  // The result is set before Close, so that the form closes with OK as its answer.
  ModalResult = ui::mrOk;
  Close();
}

Currency SelectItemStockBatch(TBatchPickerCallback Callback, int Store_id, const std::string& Item_id,
                              bool AllowZero, int Unit_id, Currency& Price, db::Field& ExpField,
                              db::Field& BatchField) {
  return SelectBatch(std::move(Callback), Store_id, Item_id, AllowZero, Unit_id, Price, ExpField, BatchField);
}

Currency SelectItemStockBatchD(TBatchPickerCallback Callback, int Store_id, const std::string& Item_id,
                               bool AllowZero, int Unit_id, Currency& Price, db::Field& ExpField,
                               db::Field& BatchField) {
  return SelectBatch(std::move(Callback), Store_id, Item_id, AllowZero, Unit_id, Price, ExpField, BatchField);
}

Currency FindItemStockBatchByExpiry(int Store_id, const std::string& Item_id, int& Batch_id, Currency& Price,
                                    int& Exp_date) {
  std::string error;
  // Batches with zero stock are read too, since one of them may have to be taken. A failed read
  // counts as nothing found, and its error text is not passed on.
  const auto rows = ReadBatches(Store_id, Item_id, true, error);
  const int month = Exp_date;
  const TBatchRow* taken = nullptr;
  if (rows && month >= 0) {
    if (rows->size() == 1) {
      const TBatchRow& r = rows->front();
      // A lone batch must still match: 20250615 / 100 is 202506, so it is taken for that month and
      // no other. Month 0 matches only a batch without expiry.
      if ((r.Exp_date == 0 && month == 0) || (r.Exp_date != 0 && r.Exp_date / 100 == month)) taken = &r;
    } else if (month == 0) {
      for (const auto& r : *rows)
        if (r.Exp_date == 0) {
          taken = &r;
          break;
        }
    } else {
      // The earliest day of the month; a later one only while the one taken has no stock.
      for (int day = 1; day <= 31; ++day) {
        const int want = month * 100 + day;
        const TBatchRow* found = nullptr;
        // Rows come by batch number, so of two batches expiring on the same day the lower number
        // is used and the other is not looked at.
        for (const auto& r : *rows)
          if (r.Exp_date == want) {
            found = &r;
            break;
          }
        if (!found) continue;
        taken = found;
        // With no stock on the 5th and 8 on the 12th, the 12th is taken. If both are empty the
        // search runs to the end and the last one found, the 12th, stays.
        if (!found->Stock.isZero()) break;
      }
    }
  }
  Currency stock;
  if (taken) {
    Currency cost;
    // Unit 0 makes the price come from the batch's purchase invoice line; the cost is not needed
    // here.
    BatchPrices(Item_id, 0, taken->Batch_id, taken->Exp_date, cost, Price);
    Batch_id = taken->Batch_id;
    Exp_date = taken->Exp_date;
    stock = taken->Stock;
  }
  // Reached with six digits when no batch was taken: 202506 becomes 20250628. A whole date has
  // eight digits and 0 lies below the range, so both pass unchanged.
  if (Exp_date >= 100000 && Exp_date <= 999999) Exp_date = Exp_date * 100 + 28;
  return stock;
}
