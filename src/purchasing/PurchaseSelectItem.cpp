/*
 * Lists the lines of one purchase invoice that can still be returned and hands the chosen Row_id
 * to a callback. ShowPurchaseSelectItem reuses an existing form instance, so it resets the
 * selection and both keys before it loads the list. When the form takes its result, the current
 * row of the dataset becomes SelRow_id, and the callback reads it from the form itself.
 */
#include "purchasing/PurchaseSelectItem.h"

#include <utility>

#include "frame/security/AskedBy.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Lines with quantity left to return: what is left (bought less returned, both in base
// units) in the line's own unit, valued at what the line charged for that unit (its Cost,
// after its discounts). Lines of a cancelled invoice went back out of stock with it, so they
// are never offered.
std::string purchaseLinesSql() {
  const std::string left = LeftInLineUnitSql("Trans_b", "Qty_in", "Qty_out");
  // A line that bought 24 base units stays listed with 12 returned and drops out at 24. ItemCost
  // is the remaining quantity times the line's unit cost, to four decimals: 3 left at 2.5 shows
  // 7.5. The placeholders are the invoice, then the store.
  return "Select Trans_b.Row_id, Trans_b.Store_id, Trans_b.Item_id, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE,\n"
         " Trans_b.Exp_date, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE, " + left + " As Q,\n"
         " ROUND(Trans_b.Cost * " + left + ", 4) As ItemCost\n"
         "From Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id\n"
         " Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id\n"
         "Where (Trans_b.Trans_type = 5) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?)"
         " And (Trans_b.Qty_in > Trans_b.Qty_out) And (Trans_b.Deleted = 0)\n"
         "Order By Trans_b.Row_id, Trans_b.Item_id, Trans_b.Exp_date";
}

}  // namespace

TPurchaseSelectItem::TPurchaseSelectItem() : TRowPicker("PurchaseSelectItem", true, "إهمال [Pause]") {
  Caption = ui::BiStr("  فاتورة مشتريات", "  Purchase invoice");
  Fx.SetItems({{85, "لاتوجد سجلات.", "No records."}});
  const std::string sql = purchaseLinesSql();
  // Both language slots hold the same statement, because it reads the Arabic and English names
  // side by side and the grid columns pick one through FieldNameE.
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
  add<ui::Label>("lblUnitPrice", &extra).setCaption("سعر الوحدة", "Unit Price");
  add<ui::Edit>("xUnitPrice", &extra);
  add<ui::Label>("lblQty", &extra).setCaption("الكمية المرتجعة", "Rejected Qty");
  add<ui::Edit>("xQty", &extra);
  ShowExtraControls(false);
}

void TPurchaseSelectItem::ShowExtraControls(bool show) {
  // These names must match the ones the constructor gives the controls, since each found component
  // is used directly.
  for (const char* n : {"pnlExtra", "lblQty", "xQty", "lblUnitPrice", "xUnitPrice"}) findComponent(n)->Visible = show;
}

void TPurchaseSelectItem::takeResult() {
  SelRow_id = db_ && !db_->IsEmpty() ? static_cast<int>(db_->FieldByName("Row_id").AsInteger()) : 0;
}

void ShowPurchaseSelectItem(TPickerCallback<TPurchaseSelectItem> Callback, int Store_id, int Trans_id,
                            bool ShowQtyPrice) {
  auto& f = ui::FormInstance<TPurchaseSelectItem>();
  if (f.closed()) return;
  // The instance may still hold the row chosen at its last showing.
  f.SelRow_id = 0;
  f.Trans_id = Trans_id;
  f.Store_id = Store_id;
  f.ShowExtraControls(ShowQtyPrice);
  // The values follow the order of the statement's placeholders, the reverse of this function's
  // parameters.
  f.LoadList(f.Msg1.GetStrE(1), {Trans_id, Store_id});
  if (!f.Rows() || f.Rows()->IsEmpty()) {
    ui::ShowMessage(ui::MsgKind::Info, f.Fx.GetItem(85));
    return;
  }
  TPurchaseSelectItem* form = &f;
  // Taken before the window opens, so the answer is tied to the user who asked.
  const TAskedBy asker;
  f.ShowModal([form, asker, cb = std::move(Callback)](int result) {
    if (cb && asker.StillAsked()) cb(*form, result);
  });
}
