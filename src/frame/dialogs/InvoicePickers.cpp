/*
 * Lets the user pick one invoice, or one invoice line with quantity left to return, from a modal
 * grid. An opener fetches the picker, clears the last key, fills the placeholders of the statement
 * in Msg1, loads the rows and shows the form. Choosing a row stores its key in the form before it
 * closes, and the callback then reads the key from there. The shared base class owns the dataset
 * and the grid; the derived forms supply columns, statement and key.
 */
#include "frame/dialogs/InvoicePickers.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/dialogs/DateText.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/db/MoneyText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// @1 is replaced by a whole condition, not by a single value; Due is the net cost less the amount
// already in Amount.
const char* const kCustInvoiceSql =
    "Select Trans_id, Trans_date, Net_cost, Net_cost - Amount As Due\n"
    "From Trans_a\n"
    "Where @1\n"
    "Order By Trans_id";

// Lines with quantity left to return: what is left (sold less returned, both in base
// units) in the line's own unit, valued at the line's net price of that unit. The columns
// are named by table: Items and LUnit have an Item_id of their own. Lines of a deleted
// invoice were put back in stock when it was deleted, so they are never offered.
std::string returnableLinesSql(const std::string& t, const std::string& cashier) {
  const std::string left = ReturnableQtySql(t);
  // A missing discount counts as 0. With Price 10, Disc_a 1 and 3 units left, ItemCost is 27. The
  // cashier argument is either empty or a further And condition, so it must bring its own leading
  // space.
  return "Select " + t + ".Row_id, " + t + ".Store_id, " + t + ".Item_id, Items.Name_a As ItemNameA,"
         " Items.Name_e As ItemNameE,\n " + t + ".Exp_date, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE, " +
         left + " As Q,\n ROUND((" + t + ".Price - COALESCE(" + t + ".Disc_a, 0)) * " + left + ", 4) As ItemCost\n"
         "From " + t + " Left Join Items On " + t + ".Item_id = Items.Item_id\n Left Join LUnit On " + t +
         ".Unit_id = LUnit.Item_id\nWhere (" + t + ".Trans_type = 7) And (" + t + ".Trans_id = @1) And (" + t +
         ".Store_id= @2)" + cashier + " And (" + t + ".Qty_out > " + t + ".Qty_in) And (" + t +
         ".Deleted = 0)\nOrder By " + t + ".Row_id, " + t + ".Item_id, " + t + ".Exp_date";
}

// The integer date of a row as the session shows dates; "" for no date.
void addDateText(db::Dataset& ds, const std::string& source, const std::string& target) {
  ds.AddCalcField(target, db::FieldType::Text, 20);
  ds.OnCalcFields = [source, target](db::Dataset& d) {
    d.FieldByName(target).setAsString(SessionDateText(static_cast<int>(d.FieldByName(source).AsInteger())));
  };
}

}  // namespace

std::string LeftInLineUnitSql(const std::string& t, const std::string& moved, const std::string& returned) {
  // With 24 moved, 6 returned and a Unit_qty of 12, this gives 1.5. A Unit_qty of 0 or null is
  // taken as 1, so the division neither fails nor turns the quantity into null.
  return "ROUND((" + t + "." + moved + " - " + t + "." + returned + ") / COALESCE(NULLIF(" + t + ".Unit_qty, 0), 1), 4)";
}

std::string ReturnableQtySql(const std::string& t) { return LeftInLineUnitSql(t, "Qty_out", "Qty_in"); }

// Builds what the pickers have in common. Derived constructors run after it and add their columns
// through G_, so G_ must be set here.
TRowPicker::TRowPicker(const std::string& name, bool dblClickChooses, const char* cancelHint)
    : Fx("Fx", name), Msg1("Msg1", name) {
  setName(name);
  Border = ui::BorderStyle::Dialog;
  Width = 560;
  Height = 380;

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btnOk", &bar);
  ok.setCaption("موافق", "Ok");
  ok.Hint = "موافق [F12]";
  ok.Glyph = "ok";
  ok.OnClick = [this] { choose(); };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.setCaption("إهمال", "Cancel");
  cancel.Hint = cancelHint;
  cancel.Glyph = "cancel";
  cancel.Cancel = true;
  cancel.ModalResult = ui::mrCancel;

  auto& grid = add<ui::DBGrid>("G");
  grid.Alignment = ui::Align::Client;
  grid.ReadOnly = true;
  grid.RowSelect = true;
  grid.OnKeyDown = [this](ui::KeyEvent& k) {
    // Enter and Escape act only without modifiers; other combinations, such as Alt+Down, pass on
    // unhandled.
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == "Enter") {
      k.handled = true;
      choose();
    } else if (k.key == "Escape") {
      k.handled = true;
      ModalResult = ui::mrCancel;
      Close();
    }
  };
  if (dblClickChooses) grid.OnDblClick = [this] { choose(); };
  G_ = &grid;

  // With no user logged in the form closes itself; the openers test closed() before they load
  // anything.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (!DialogUserLoggedIn()) Close();
  };
}

TRowPicker::~TRowPicker() {
  // The grid observes the dataset: let it go before the dataset does.
  if (G_) G_->setDataSource(nullptr);
}

void TRowPicker::LoadList(const std::string& SQL) {
  // The order matters: after a failed load db_ is null, and the failure has already been shown, so
  // the empty-list message is skipped.
  if (loadRows(SQL, {}) && db_->IsEmpty())
    ui::ShowMessage(EmptyIsError_ ? ui::MsgKind::Error : ui::MsgKind::Info, Fx.GetItem(1));
}

void TRowPicker::LoadList(const std::string& SQL, const db::Params& Params) { loadRows(SQL, Params); }

bool TRowPicker::loadRows(const std::string& SQL, const db::Params& Params) {
  // The grid must let go of the old dataset before db_ is reset or replaced, or it would point at
  // a destroyed one.
  G_->setDataSource(nullptr);
  TUniMainModule* m = UniMainModule();
  auto ds = std::make_unique<db::Dataset>(m && m->Conn ? m->Conn->Db() : nullptr);
  ds->Name = "db_";
  ds->ReadOnly = true;
  ds->setCommandText(SQL);
  ds->setParams(Params);
  // Checked before opening, since the dataset is created with a null connection when the session
  // has none.
  if (ds->connection() == nullptr) {
    ShowErrorMsg(this, name() + ": " + LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    db_.reset();
    return false;
  }
  addDateText(*ds, DateSource_, DateText_);
  try {
    ds->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e);
    // Drops the rows of an earlier load too, so Rows() is null and a choice yields key 0 instead
    // of a stale row.
    db_.reset();
    return false;
  }
  // Money shows with its two decimals, never as a floating value.
  db::ShowAsMoney(*ds, {"Net_cost", "Due", "ItemCost", "Price", "TaxAmount", "Amount"});
  // The new dataset replaces the old one only once it has opened; this assignment destroys the
  // previous one.
  db_ = std::move(ds);
  G_->setDataSource(db_.get());
  return true;
}

// OK, Enter and, where enabled, a double click all end here. The key is taken before the form
// closes, because the callback reads it. On an empty list the result is still mrOk with key 0, so
// callers must test the key as well as the result.
void TRowPicker::choose() {
  takeResult();
  ModalResult = ui::mrOk;
  Close();
}

TUniFormCustInvoice::TUniFormCustInvoice() : TRowPicker("UniFormCustInvoice", true, "إهمال [ESC]") {
  Caption = ui::BiStr("فواتير المبيعات", "Sales invoices");
  // Overrides the base's Exp_date pair; loadRows reads both names when it adds the text column, so
  // they must be set before the first load.
  DateSource_ = "Trans_date";
  DateText_ = "Trans_datestr";
  Fx.SetItems({{1, "لاتوجد سجلات", "No records."}});
  // Both language slots hold the same statement, as the SQL does not depend on the session's
  // language.
  Msg1.SetItems({{1, kCustInvoiceSql, kCustInvoiceSql}});
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Inv. no."), 80);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 100);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 100);
}

void TUniFormCustInvoice::takeResult() {
  SelTrans_id = db_ && !db_->IsEmpty() ? static_cast<int>(db_->FieldByName("Trans_id").AsInteger()) : 0;
}

TSalesSelectItem::TSalesSelectItem() : TSalesSelectItem("SalesSelectItem", false) {}

TSalesSelectItem::TSalesSelectItem(const std::string& name, bool dblClickChooses)
    : TRowPicker(name, dblClickChooses, "إهمال [Pause]") {
  // The double-click flag also marks the point-of-sale variant: it selects the caption, the table
  // and the extra cashier condition with @3.
  const bool pos = dblClickChooses;
  Caption = pos ? ui::BiStr("  فاتورة نقاط البيع", "  POS invoice") : ui::BiStr("  فاتورة مبيعات", "  Sales invoice");
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  const std::string sql = pos ? returnableLinesSql("Trans_pos_b", " And (Trans_pos_b.Cashier_id= @3)")
                              : returnableLinesSql("Trans_b", "");
  Msg1.SetItems({{1, sql, sql}});
  G_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  G_->addColumn("ItemNameA", ui::BiStr("اسم الصنف", "Item name"), 200).FieldNameE = "ItemNameE";
  G_->addColumn("Exp_datestr", ui::BiStr("تاريخ الصلاحية", "Exp.date"), 90);
  G_->addColumn("UnitNameA", ui::BiStr("الوحدة", "Unit"), 70).FieldNameE = "UnitNameE";
  G_->addColumn("Q", ui::BiStr("الكمية", "Qty"), 60);
  G_->addColumn("ItemCost", ui::BiStr("القيمة", "Cost"), 80);

  auto& extra = add<ui::Panel>("pnlExtra");
  extra.Alignment = ui::Align::Top;
  extra.ChildLayout = ui::Layout::Row;
  extra.Gap = 4;
  auto& l1 = add<ui::Label>("lblQty", &extra);
  l1.setCaption("الكمية المرتجعة", "Rejected Qty");
  add<ui::Edit>("xQty", &extra);
  auto& l2 = add<ui::Label>("lblUnitPrice", &extra);
  l2.setCaption("سعر الوحدة", "Unit Price");
  add<ui::Edit>("xUnitPrice", &extra);
  ShowExtraControls(false);
}

void TSalesSelectItem::ShowExtraControls(bool show) {
  ShowExtra = show;
  // The result of findComponent is used directly, so these names must match the controls added in
  // the constructor.
  for (const char* n : {"lblQty", "xQty", "lblUnitPrice", "xUnitPrice"}) findComponent(n)->Visible = show;
}

void TSalesSelectItem::takeResult() {
  SelRow_id = db_ && !db_->IsEmpty() ? static_cast<int>(db_->FieldByName("Row_id").AsInteger()) : 0;
}

// Differs from its base only in name and flag; the columns and the way the key is taken are
// inherited.
TSalesSelectPOSItem::TSalesSelectPOSItem() : TSalesSelectItem("SalesSelectPOSItem", true) {}

namespace {

template <class F>
void showPicker(F& f, TPickerCallback<F> Callback) {
  F* form = &f;
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    // An empty callback is allowed; the result is then dropped.
    if (cb) cb(*form, result);
  });
}

// Puts values into statement 1 as plain text: the first replaces @1, the second @2 and so on.
// Replacing @1 would also hit the start of @10, so a statement must stay below ten placeholders.
std::string statement(const Tx60MsgHolder& msg, const std::vector<std::string>& values) {
  std::string sql = msg.GetStrE(1);
  for (std::size_t i = 0; i < values.size(); ++i)
    sql = ReplaceStr(sql, "@" + std::to_string(i + 1), values[i], rfReplaceAll);
  return sql;
}

}  // namespace

void SelectCustInvoice(TPickerCallback<TUniFormCustInvoice> Callback, const std::string& Filter) {
  auto& f = ui::FormInstance<TUniFormCustInvoice>();
  if (f.closed()) return;
  // The form may be the one used before; without this reset a cancelled picker would hand the
  // earlier choice to the callback.
  f.SelTrans_id = 0;
  // The brackets keep an Or inside Filter from escaping the Trans_type condition. Postponed is
  // tested only when no filter is given, so a caller's filter must exclude postponed invoices
  // itself if they are unwanted.
  f.Filter = !Filter.empty() ? " (Trans_type = 7 )And (" + Filter + ")" : "(Trans_type = 7)And (Postponed=0)";
  f.LoadList(statement(f.Msg1, {f.Filter}));
  showPicker(f, std::move(Callback));
}

void SalesSelectItem(TPickerCallback<TSalesSelectItem> Callback, int Store_id, int Trans_id, bool ShowExtra) {
  auto& f = ui::FormInstance<TSalesSelectItem>();
  if (f.closed()) return;
  f.SelRow_id = 0;
  f.Trans_id = Trans_id;
  f.Store_id = Store_id;
  f.ShowExtraControls(ShowExtra);
  // The order of the values must match the statement: @1 is the invoice, @2 the store. An empty
  // list is reported and the picker still opens, unlike the point-of-sale opener.
  f.LoadList(statement(f.Msg1, {std::to_string(Trans_id), std::to_string(Store_id)}));
  showPicker(f, std::move(Callback));
}

void SalesSelectPOSItem(TPickerCallback<TSalesSelectPOSItem> Callback, int Store_id, int Cashier_id, int Trans_id,
                        bool ShowExtra) {
  auto& f = ui::FormInstance<TSalesSelectPOSItem>();
  if (f.closed()) return;
  f.SelRow_id = 0;
  f.Trans_id = Trans_id;
  f.Store_id = Store_id;
  f.Cashier_id = Cashier_id;
  f.ShowExtraControls(ShowExtra);
  // The cashier comes third, for the @3 that only the point-of-sale statement contains.
  f.LoadList(statement(f.Msg1, {std::to_string(Trans_id), std::to_string(Store_id), std::to_string(Cashier_id)}));
  // Nothing left to return (said by LoadList), or the list could not be read (said too):
  // no empty picker opens, and the caller's line stays as it was.
  if (!f.Rows() || f.Rows()->IsEmpty()) {
    // Closed here because the form already exists although it was not shown.
    f.Close();
    return;
  }
  showPicker(f, std::move(Callback));
}
