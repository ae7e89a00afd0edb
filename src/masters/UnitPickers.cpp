/*
 * Builds two pickers for units and the functions that open them for other screens. A call hands
 * its item code and callback to one shared template, which stores the code in the form instance,
 * loads the list and shows the form modally. ListStatement builds its SQL from that code, so the
 * code has to be set before the list is loaded. TakeResult copies the chosen row into the Sel
 * fields, and the callback reads them from the picker it is given.
 */
#include "masters/UnitPickers.h"

#include "foundation/library/StringRoutines.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

void AddUnitMessages(Tx60MsgHolder& fx) { fx.SetItems({{85, "لا توجد سجلات.", "No records."}}); }

// Shows picker P for the item unless one is already open; an empty list closes it.
template <class P>
void ShowUnitPicker(const std::string& itemCode, std::function<void(P&, int)> callback) {
  // An open picker keeps its item and its own callback; the callback of this second call is
  // dropped without being called.
  if (masters::OpenInstance<P>()) return;
  P& p = ui::FormInstance<P>();
  if (p.closed()) return;
  p.ItemCode = itemCode;
  p.LoadList();
  // Loading can close the form, and then the callback is not called either, so a caller must not
  // wait for an answer.
  if (p.closed()) return;
  P* picker = &p;
  // The asking user is noted here, at the moment of showing. The lambda holds a pointer because
  // the form itself must not be copied into it.
  p.ShowModal(masters::ForAsker(std::function<void(int)>([picker, callback](int result) {
    if (callback) callback(*picker, result);
  })));
}

}  // namespace

TUniFormSelectItemUnit::TUniFormSelectItemUnit()
    : TMasterPicker("FormSelectItemUnit", ui::BiStr("اختيار الوحدة", "Select unit"), "xName") {
  // Both joined tables have an Item_id column, so the id is written with its table; the bare name
  // would be ambiguous in SQL over the join.
  Table = {"LUnit", "LUnit.Item_id", "", "Name_a", "Name_e", ""};
  // Item_id in this result is the unit's number, equal to Unit_id through the join, and not the
  // code of the item asked for.
  Msg1.SetItems({{1,
                  "Select Items_units.Unit_id, LUnit.Item_id, LUnit.Name_a, LUnit.Name_e From Items_units Inner Join "
                  "LUnit On Items_units.Unit_id = LUnit.Item_id",
                  "Select Items_units.Unit_id, LUnit.Item_id, LUnit.Name_a, LUnit.Name_e From Items_units Inner Join "
                  "LUnit On Items_units.Unit_id = LUnit.Item_id"}});
  AddUnitMessages(Fx);
  NoRecordsMsg = 85;
  HasSort = true;
  UsesKeys = true;
  // The statement needs ItemCode, which is assigned only after the instance exists.
  LoadsOnCreate = false;
  findComponent("pnlName")->Visible = false;
  AddColumn("Unit_id", ui::BiStr("الوحدة", "Unit"), 60);
  AddColumn("Name_a", ui::BiStr("الاسم العربي", "Arabic name"), 200);
  // The inherited grid is hidden and x60DBGrid1 shows the rows instead, so that grid needs its own
  // double click, key handler and data source.
  G->Visible = false;
  x60DBGrid1 = &add<ui::DBGrid>("x60DBGrid1");
  x60DBGrid1->Alignment = ui::Align::Client;
  x60DBGrid1->ReadOnly = true;
  x60DBGrid1->RowSelect = true;
  x60DBGrid1->addColumn("Item_id", ui::BiStr("#", "#"), 60);
  x60DBGrid1->addColumn("Name_a", ui::BiStr("الاسم العربي", "Arabic name"), 180);
  x60DBGrid1->addColumn("Name_e", ui::BiStr("الاسم الانجليزي", "English name"), 180);
  // Accepting reads the current row, so a double click on an unopened or empty list does nothing.
  x60DBGrid1->OnDblClick = [this] {
    if (Rows() && !Rows()->IsEmpty()) OkClick();
  };
  x60DBGrid1->OnKeyDown = G->OnKeyDown;
  FinishLayout();
}

TUniFormSelectItemUnit::~TUniFormSelectItemUnit() {
  // The grid lets go of the rows here, before the base class part of the form is destroyed.
  if (x60DBGrid1) x60DBGrid1->setDataSource(nullptr);
}

std::string TUniFormSelectItemUnit::ListStatement(db::Params& params) const {
  params.push_back(db::Value(ItemCode));
  std::string sql = Msg1.GetStrE(1) + " Where Items_units.Item_id = ?";
  if (!Order().empty()) sql += " Order By " + Order();
  return sql;
}

void TUniFormSelectItemUnit::ListOpened() { x60DBGrid1->setDataSource(Rows()); }

void TUniFormSelectItemUnit::TakeResult() {
  SelUnit_id = static_cast<int>(Rows()->FieldByName("Unit_id").AsInteger());
  SelName_a = Rows()->FieldByName("Name_a").AsString();
  SelName_e = Rows()->FieldByName("Name_e").AsString();
}

TUniFormSelectUnits::TUniFormSelectUnits()
    : TMasterPicker("FormSelectUnits", ui::BiStr("اختيار الوحدة", "Select unit"), "xName") {
  Table = {"LUnit", "Item_id", "", "Name_a", "Name_e", ""};
  Msg1.SetItems({{1, "Select Item_id, Name_a, Name_e From LUnit", "Select Item_id, Name_a, Name_e From LUnit"}});
  AddUnitMessages(Fx);
  NoRecordsMsg = 85;
  HasSort = true;
  UsesKeys = true;
  LoadsOnCreate = false;
  findComponent("pnlName")->Visible = false;
  AddColumn("Item_id", ui::BiStr("رقم الوحدة", "item id"), 70);
  AddNameColumn(ui::BiStr("الاسم", "Name"), 220);
  FinishLayout();
}

std::string TUniFormSelectUnits::ListStatement(db::Params& params) const {
  std::string sql = Msg1.GetStrE(1);
  // The placeholder and its value are added together: a code gives one ? and one parameter, a
  // blank code gives neither and lists the whole of LUnit.
  if (!IsEmptyStr(ItemCode)) {
    // A subquery rather than a join lists a unit once, even if several Items_units rows of the
    // item name it.
    sql += " Where LUnit.Item_id In (Select Items_units.Unit_id From Items_units Where Items_units.Item_id = ?)";
    params.push_back(db::Value(ItemCode));
  }
  if (!Order().empty()) sql += " Order By " + Order();
  return sql;
}

void TUniFormSelectUnits::TakeResult() {
  SelUnit_id = static_cast<int>(Rows()->FieldByName("Item_id").AsInteger());
  SelName_a = Rows()->FieldByName("Name_a").AsString();
  SelName_e = Rows()->FieldByName("Name_e").AsString();
}

void ShowSelectItemUnit(const std::string& ItemCode, TItemUnitAnswer Callback) {
  ShowUnitPicker<TUniFormSelectItemUnit>(ItemCode, std::move(Callback));
}

void ShowSelectItemUnitByField(const db::Field& Field, TItemUnitAnswer Callback) {
  // The field is read now, so a later move to another row does not change the item asked for.
  ShowSelectItemUnit(Field.AsString(), std::move(Callback));
}

void ShowSelectUnits(TUnitsAnswer Callback, const std::string& ItemCode) {
  ShowUnitPicker<TUniFormSelectUnits>(ItemCode, std::move(Callback));
}
