/*
 * Finds a stored till invoice and shows its lines, through two row pickers that differ only in
 * their query and columns. In the search, each change of date, item or unit ends in RefreshList,
 * which rebuilds the whole statement from the boxes and the filter fields and hands it to
 * LoadList. The chosen row is copied into the Sel fields, where the opener's callback reads them.
 * The line view takes its three key fields first and loads afterwards, so they must be set before
 * OpenLines runs.
 */
#include "pos/PosInvoiceSearch.h"

#include <boost/algorithm/string/trim.hpp>
#include <exception>
#include <utility>

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "frame/routines/Criteria.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/PosPickers.h"
#include "pos/SaleDue.h"

namespace {

// Ends inside an open Where clause so that RefreshList can append further "And" conditions. Its
// one placeholder is the terminal, which therefore has to be the first parameter.
const std::string kList =
    "Select Trans_pos_a.*, Stores.Store_name As StoreNameA, Stores.Store_nameE As StoreNameE, " +
    pos::SaleDueShownSql("Trans_pos_a") + " As Due "
    "From Trans_pos_a Left Join Stores On Stores.Store_id = Trans_pos_a.Store_id "
    "Where (Trans_pos_a.Trans_type = 7) And (Trans_pos_a.Deleted = 0) And (Trans_pos_a.Cashier_id = ?)";

const char* kLines =
    "Select Trans_pos_b.*, LUnit.Name_a As unitNameA, LUnit.Name_e As UnitNameE, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemNameE, (Trans_pos_b.Price - Trans_pos_b.Disc_a) * Trans_pos_b.Qty As Gross "
    "From (Trans_pos_b Left Join Items On Trans_pos_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_pos_b.Unit_id = LUnit.Item_id "
    "Where (Trans_pos_b.Trans_type = ?) And (Trans_pos_b.Trans_id = ?) And (Trans_pos_b.Store_id = ?) "
    "Order By Trans_pos_b.Row_id";

// With no session module or setup data the answer is 0, and the search then asks for invoices
// whose Cashier_id is 0.
int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

bool usesBatches() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseExpireDate;
}

db::QueryResult lookup(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

ui::Edit& criterionBox(ui::Form& f, ui::Panel& p, const std::string& name, ui::BiStr caption) {
  f.add<ui::Label>("lbl" + name, &p).Caption = std::move(caption);
  auto& e = f.add<ui::Edit>(name, &p);
  e.Width = 120;
  return e;
}

}  // namespace

TSearchPOsSalesInvoiceForm::TSearchPOsSalesInvoiceForm()
    : TRowPicker("SearchPOsSalesInvoiceForm", true, "إهمال [ESC]") {
  Caption = ui::BiStr("البحث عن فاتورة نقاط بيع.", "Looking for POS invoice.");
  Width = 720;
  DateSource_ = "Trans_date";
  DateText_ = "TransDate";
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  auto& p = add<ui::Panel>("pnlCriteria");
  p.Alignment = ui::Align::Top;
  p.ChildLayout = ui::Layout::Row;
  p.Gap = 4;
  DateBox = &criterionBox(*this, p, "xTrans_date", {"التاريخ", "Date"});
  BindDateBox(*DateBox, [this](int date) {
    FilterDate = date;
    RefreshList();
  });
  ItemBox = &criterionBox(*this, p, "F2", {"الصنف", "Item"});
  ItemBox->SideButton = true;
  ItemBox->OnButtonClick = [this] { PickItem(); };
  ItemBox->OnChange = [this] { ItemChanged(); };
  // Space opens the item picker; clearing the key keeps the blank out of the box's text, which is
  // parsed as a list.
  ItemBox->OnKeyPress = [this](std::string& key) {
    if (key == " ") {
      key.clear();
      PickItem();
    }
  };
  ItemName = &add<ui::Label>("ItemName", &p);
  UnitBox = &criterionBox(*this, p, "xUnit", {"الوحدة", "Unit"});
  UnitBox->ReadOnly = true;
  UnitBox->Keys = {" "};
  // The box is read-only, so each key that arrives here is consumed: a plain Space picks a unit
  // once an item name is shown, and anything else just reloads the list.
  UnitBox->OnKeyDown = [this](ui::KeyEvent& k) {
    k.handled = true;
    if (k.key == " " && !k.shift && !ItemName->Caption.pick(false).empty()) PickUnit();
    else RefreshList();
  };
  if (auto* bar = findComponent("ToolBar")) {
    auto& lines = add<ui::Button>("btnbrowseInvFind", bar);
    lines.Caption = ui::BiStr("الأصناف", "Lines");
    lines.OnClick = [this] { ShowLines(); };
  }
  G_->Keys = {" "};
  // The grid's earlier handler is kept and still gets every key except a plain Space, so the keys
  // the base picker set up go on working.
  auto gridKey = G_->OnKeyDown;
  G_->OnKeyDown = [this, gridKey](ui::KeyEvent& k) {
    if (k.key == " " && !k.shift && !k.ctrl && !k.alt) {
      k.handled = true;
      ShowLines();
      return;
    }
    if (gridKey) gridKey(k);
  };
  G_->addColumn("StoreNameA", ui::BiStr("اسم المستودع", "Store Name"), 120);
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Bill ID"), 80);
  G_->addColumn("TransDate", ui::BiStr("التاريخ", "Date"), 90);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 90);
  G_->addColumn("Amount_Cash", ui::BiStr("نقدي", "Amount cash"), 90);
  G_->addColumn("Amount_Credit", ui::BiStr("شبكة", "Card amount"), 90);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 90);
}

void TSearchPOsSalesInvoiceForm::RefreshList() {
  // Only the terminal's own invoices, and only those with a line left to return.
  std::string sql = kList;
  // Parameters are positional: terminal, item criteria, unit, date. A new condition must add its
  // value at the same place in this order as its "?" has in the finished statement.
  db::Params params{terminal()};
  // Ties the lines to their invoice and keeps those with quantity left: 5 out and 2 in leaves 3
  // and counts, 5 out and 5 in leaves 0 and does not. The item and unit tests join this same
  // Exists, so one single line must meet them all; an invoice whose item 12 is fully returned is
  // not found by item 12, even if another of its lines is still open.
  std::string lines = "(b.Store_id = Trans_pos_a.Store_id) And (b.Trans_type = Trans_pos_a.Trans_type) "
                      "And (b.Trans_id = Trans_pos_a.Trans_id) And (b.Cashier_id = Trans_pos_a.Cashier_id) "
                      "And ((b.Qty_out - b.Qty_in) > 0)";
  const std::string items = boost::algorithm::trim_copy(ItemBox->Text);
  if (!items.empty()) {
    BoundCriteria c;
    try {
      c = TextListCriteriaBound(items, "b.Item_id");
    } catch (const ui::Abort&) {
      // Item text that cannot be turned into a criterion drops the item filter, and the unit
      // filter with it, instead of stopping the reload.
      c = {};
    }
    if (!c.empty()) {
      // The brackets hold the whole item criterion together, so alternatives inside it cannot
      // loosen the conditions before it.
      lines += " And (" + c.sql + ")";
      params.insert(params.end(), c.params.begin(), c.params.end());
      if (FilterUnit_id > 0) {
        lines += " And (b.Unit_id = ?)";
        params.emplace_back(FilterUnit_id);
      }
    }
  }
  sql += " And Exists (Select 1 From Trans_pos_b b Where " + lines + ")";
  // Both are required: emptying the box lifts the date filter even while FilterDate still holds
  // the last date.
  if (!boost::algorithm::trim_copy(DateBox->Text).empty() && FilterDate > 0) {
    sql += " And (Trans_pos_a.Trans_date = ?)";
    params.emplace_back(FilterDate);
  }
  sql += " Order By Trans_pos_a.Store_id, Trans_pos_a.Trans_date, Trans_pos_a.Trans_type, Trans_pos_a.Trans_id";
  LoadList(sql, params);
}

void TSearchPOsSalesInvoiceForm::ItemChanged() {
  // Writing the item number back into the box below can raise its change event; a nested call
  // returns here instead of repeating the lookup and the reload.
  if (busy_) return;
  busy_ = true;
  ItemName->Caption = ui::BiStr();
  // The unit was chosen for the previous item, so it goes before the new text is looked up.
  FilterUnit_id = 0;
  UnitBox->Text.clear();
  std::string item;
  FindItemByBarcode({}, boost::algorithm::trim_copy(ItemBox->Text), false, item);
  // A recognised barcode is replaced by its item number, because RefreshList filters on Item_id.
  // Text that finds nothing stays as typed and may still be a list or a range.
  if (!item.empty()) ItemBox->Text = item;
  const auto r = lookup("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {boost::algorithm::trim_copy(ItemBox->Text)});
  // The name appears only when the whole text matches one item. Otherwise it stays blank, and a
  // blank name also blocks choosing a unit.
  if (r && !r.empty()) ItemName->Caption = ui::BiStr(r.rows[0][0].AsString(), r.rows[0][1].AsString());
  RefreshList();
  busy_ = false;
}

void TSearchPOsSalesInvoiceForm::PickItem() {
  // The picker answers later, when this form may be gone, so the callback holds the id and looks
  // the form up again rather than keeping "this".
  const std::string formId = id();
  ShowItemPicker("", {}, [formId](const std::string& item) {
    if (item.empty()) return;
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<TSearchPOsSalesInvoiceForm*>(s->formById(formId)) : nullptr;
    if (!f || f->closed()) return;
    // Picks gather into a list, or close a range typed up to its "-".
    std::string text = boost::algorithm::trim_copy(f->ItemBox->Text);
    // "12" followed by a pick of 15 becomes "12,15", while "12-" becomes the range "12-15".
    if (!text.empty() && text.back() != '-') text += ",";
    f->ItemBox->Text = text + item;
    f->ItemChanged();
  });
}

void TSearchPOsSalesInvoiceForm::SetUnit(int Unit_id) {
  // A unit has meaning only beside a named item, and the name may have been cleared while the unit
  // picker was open.
  if (Unit_id <= 0 || ItemName->Caption.pick(false).empty()) return;
  FilterUnit_id = Unit_id;
  const auto r = lookup("SELECT Name_a, Name_e FROM LUnit WHERE Item_id = ?", {Unit_id});
  // A unit without a row of its own is shown by its number, so the active filter stays visible.
  UnitBox->Text = r && !r.empty() ? LangText(r.rows[0][0].AsString(), r.rows[0][1].AsString()) : std::to_string(Unit_id);
  RefreshList();
}

void TSearchPOsSalesInvoiceForm::PickUnit() {
  const std::string formId = id();
  const bool shown = ShowPosUnitPicker(boost::algorithm::trim_copy(ItemBox->Text), [formId](int unit) {
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<TSearchPOsSalesInvoiceForm*>(s->formById(formId)) : nullptr;
    if (f && !f->closed()) f->SetUnit(unit);
  });
  // When no picker came up there will be no answer to wait for, so the list is reloaded at once.
  if (!shown) RefreshList();
}

void TSearchPOsSalesInvoiceForm::ClearDate() {
  FilterDate = 0;
  DateBox->Text.clear();
  RefreshList();
}

void TSearchPOsSalesInvoiceForm::ShowLines() {
  if (!db_ || db_->IsEmpty()) return;
  // Type 7 is the same one kList filters on. The store goes along with the number because the
  // lines are looked up by both.
  ShowPOSInvoiceLines({}, 7, static_cast<int>(db_->FieldByName("Trans_id").AsInteger()),
                      static_cast<int>(db_->FieldByName("Store_id").AsInteger()));
}

void TSearchPOsSalesInvoiceForm::takeResult() {
  const bool any = db_ && !db_->IsEmpty();
  // With no current row each result is 0, which tells the caller that no invoice was chosen.
  auto value = [&](const char* f) { return any ? static_cast<int>(db_->FieldByName(f).AsInteger()) : 0; };
  SelTrans_id = value("Trans_id");
  SelStore_id = value("Store_id");
  SelCashier_id = value("Cashier_id");
}

TPOS_Invoice_details::TPOS_Invoice_details() : TRowPicker("POS_Invoice_details", false, "إغلاق [ESC]") {
  Caption = ui::BiStr("تفاصيل فاتورة نقاط البيع ", "Edit POS invoice detail ");
  Width = 720;
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  // The view returns no choice, so only the closing button is left.
  if (auto* ok = findComponent("btnOk")) ok->Visible = false;
  if (auto* cancel = dynamic_cast<ui::Button*>(findComponent("btnCancel"))) cancel->setCaption("إغلاق", "Close");
  G_->addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  G_->addColumn("ItemNameA", ui::BiStr("اسم الصنف", "Item name"), 180);
  G_->addColumn("Batch_id", ui::BiStr("رقم الشحنة", "Batch no."), 70);
  G_->addColumn("Exp_datestr", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90);
  G_->addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no."), 60);
  G_->addColumn("unitNameA", ui::BiStr("الوحدة", "Unit"), 70);
  G_->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  G_->addColumn("Price", ui::BiStr("سعر البيع", "Sales price"), 70);
  G_->addColumn("Disc_a", ui::BiStr("الخصم", "Disc"), 60);
  G_->addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80);
}

void TPOS_Invoice_details::OpenLines() {
  // Batch and expiry columns are dropped before loading when the session does not work with expiry
  // dates.
  if (!usesBatches()) {
    G_->removeColumn("Batch_id");
    G_->removeColumn("Exp_datestr");
  }
  LoadList(kLines, db::Params{Trans_type, Trans_id, Store_id});
}

void ShowPOSInvoiceSearch(std::function<void(TSearchPOsSalesInvoiceForm& Form, int ModalResult)> Callback) {
  auto& f = ui::FormInstance<TSearchPOsSalesInvoiceForm>();
  if (f.closed()) return;
  // Cleared before showing, so a choice from an earlier use cannot be taken for this one's.
  f.SelTrans_id = f.SelStore_id = f.SelCashier_id = 0;
  // Today's sales first, as the date box shows: the terminal's whole history only when
  // the cashier empties the box.
  f.FilterDate = TodayIntDate();
  SetDateBoxDate(*f.DateBox, f.FilterDate);
  try {
    f.RefreshList();
  } catch (const ui::Abort&) {
    // An Abort passes on to the caller and the dialog is not shown; any other failure is reported
    // and the dialog still opens, so the criteria can be changed and tried again.
    throw;
  } catch (const std::exception& e) {
    ShowFailure(&f, e);
  }
  TSearchPOsSalesInvoiceForm* form = &f;
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    if (cb) cb(*form, result);
  });
}

void ShowPOSInvoiceLines(std::function<void()> Callback, int Trans_type, int Trans_id, int Store_id) {
  // Only when all three are zero is there nothing to open, and the callback is then not called.
  if (Trans_type == 0 && Trans_id == 0 && Store_id == 0) return;
  auto& f = ui::FormInstance<TPOS_Invoice_details>();
  if (f.closed()) return;
  f.Trans_type = Trans_type;
  f.Trans_id = Trans_id;
  f.Store_id = Store_id;
  f.OpenLines();
  f.ShowModal([cb = std::move(Callback)](int) {
    if (cb) cb();
  });
}
