/*
 * Lists items for the user to choose from and hands the chosen one to a callback. There are two
 * ways in: typing a name runs NameTyped, which queries by prefix within the flag criteria, while
 * ShowSelectItemWhere loads the rows of a given condition through ListStatement. Both start from
 * the same select text and differ in the Where and Order By they append. The picker's flags and
 * condition are set before it is shown, and the results are read in the callback.
 */
#include "masters/ItemPicker.h"

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/TextOrder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"

TUniFormSelectItem::TUniFormSelectItem()
    : TMasterPicker("FormSelectItem", ui::BiStr("اختيار الصنف", "Select item"), "xUnitName") {
  Table = {"Items", "Item_id", "", "Name_a", "Name_e", ""};
  // The statement carries no Where of its own, because ListStatement and NameTyped each append
  // theirs.
  Msg1.SetItems({{1, "Select Item_id, Name_a, Name_e, Location From Items",
                  "Select Item_id, Name_a, Name_e, Location From Items"}});
  HasSort = true;
  UsesKeys = true;
  LoadsOnCreate = false;
  OkOnEmpty = true;
  FilterLoadedRows = false;  // the typed text narrows through the query, Sort lists them all
  AddColumn("Item_id", ui::BiStr("رقم الصنف", "Item_id"), 110);
  AddNameColumn(ui::BiStr("الاسم", "Name"), 300);
  AddColumn("Location", ui::BiStr("المكان", "Location"), 80).Visible = false;
  FinishLayout();
  // Find is shown and does nothing.
  auto* find = static_cast<ui::Button*>(findComponent("btnFind"));
  find->Visible = true;
  find->OnClick = [] {};
  // Enter and Escape in the name box answer as in the grid.
  NameBox->OnKeyDown = G->OnKeyDown;
  OnShow = [this] { NameBox->SetFocus(); };
}

// With OnlySimple and OnlyCanBuy set the result is "(Is_asm=0) And (Can_buy<>0)"; with nothing set
// it is empty. The parentheses keep an Or inside the caller's condition from spilling over into
// the others.
std::string TUniFormSelectItem::FlagCriteria() const {
  std::string c;
  auto add = [&c](const char* criterion) { c += (c.empty() ? "(" : " And (") + std::string(criterion) + ")"; };
  if (OnlySimple) add("Is_asm=0");
  if (OnlyAssembled && !OnlySimple) add("Is_asm<>0");
  if (OnlyCanBuy) add("Can_buy<>0");
  if (OnlyCanSell) add("Can_sell<>0");
  if (!CallerCriteria.empty()) add(CallerCriteria.c_str());
  return c;
}

// A given WhereCondition replaces the flag criteria instead of joining them. Its values are added
// only in that case, since the flag criteria have no placeholders to fill.
std::string TUniFormSelectItem::ListStatement(db::Params& params) const {
  std::string where = WhereCondition;
  if (where.empty())
    where = FlagCriteria();
  else
    params.insert(params.end(), WhereParams.begin(), WhereParams.end());
  std::string sql = Msg1.GetStrE(1);
  if (!where.empty()) sql += " Where " + where;
  if (!Order().empty()) sql += " Order By " + Order();
  return sql;
}

void TUniFormSelectItem::NameTyped() {
  const std::string typed = NameBox->Text;
  if (IsEmptyStr(typed)) {
    // The grid is detached before the dataset closes, and a blank box leaves the list empty
    // instead of showing every item.
    G->setDataSource(nullptr);
    if (Rows()) db_->Close();
    return;
  }
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) return;
  const db::Dialect& d = c->Db()->dialect();
  // The name of the session language begins with the text, taken as typed; the rows come
  // in the order of the name's index, a window of them at a time. On PostgreSQL that index
  // is in the "C" collation: where the database's own order is the same, naming it lets
  // the window stop after its rows instead of sorting every match.
  const std::string column = Table.nameColumn(rtl());
  std::string where = FlagCriteria();
  where += (where.empty() ? "" : " And ") + std::string("(") + PrefixCriterion(d, column) + ")";
  // The order expression depends on the database: SQLite compares through its NOCASE collation,
  // the others through lower() on the column.
  std::string order = column + " COLLATE NOCASE";
  if (d.kind() != db::Kind::Sqlite)
    order = "lower(" + column + ")" + (db::textOrderIsCodepoint(*c->Db()) ? " COLLATE \"C\"" : "");
  const std::string sql = Msg1.GetStrE(1) + " Where " + where + " Order By " + order + d.limitClause(kTypedRows);
  // The typed prefix is the only value bound, so a CallerCriteria used here must not contain
  // placeholders.
  OpenList(sql, {db::Value(PrefixPattern(typed))});
}

void TUniFormSelectItem::TakeResult() {
  // Clearing first means that an OK on an empty list returns empty strings, not the item of an
  // earlier choice.
  SelItem_id.clear();
  SelName_a.clear();
  SelName_e.clear();
  if (!Rows() || !Rows()->Active() || Rows()->IsEmpty()) return;
  SelItem_id = Rows()->FieldByName("Item_id").AsString();
  SelName_a = Rows()->FieldByName("Name_a").AsString();
  SelName_e = Rows()->FieldByName("Name_e").AsString();
}

namespace {

void ShowPicker(TUniFormSelectItem& p, TItemAnswer callback) {
  TUniFormSelectItem* picker = &p;
  // The callback receives the picker itself, so it can read the SelItem_id and names that
  // TakeResult left there.
  p.ShowModal(masters::ForAsker(std::function<void(int)>([picker, callback](int result) {
    if (callback) callback(*picker, result);
  })));
}

}  // namespace

TUniFormSelectItem& SelectItemForm() {
  TUniFormSelectItem& p = ui::FormInstance<TUniFormSelectItem>();
  p.OnlySimple = p.OnlyAssembled = p.OnlyCanBuy = p.OnlyCanSell = false;
  return p;
}

void ShowSelectItem(TItemAnswer Callback, unsigned Flags) {
  TUniFormSelectItem& p = ui::FormInstance<TUniFormSelectItem>();
  if (p.closed()) return;
  // The bits combine: Flags of 5 asks for simple items that may be bought. With 3 both kind flags
  // are set, and FlagCriteria lets OnlySimple win.
  p.OnlySimple = (Flags & 1) != 0;
  p.OnlyAssembled = (Flags & 2) != 0;
  p.OnlyCanBuy = (Flags & 4) != 0;
  p.OnlyCanSell = (Flags & 8) != 0;
  ShowPicker(p, std::move(Callback));
}

void ShowSelectItemWhere(TItemAnswer Callback, const std::string& Where, const db::Params& Params) {
  TUniFormSelectItem& p = ui::FormInstance<TUniFormSelectItem>();
  if (p.closed()) return;
  p.findComponent("pnlName")->Visible = false;
  // The condition and its values must be in place before LoadList, because ListStatement reads
  // them to build the query.
  p.WhereCondition = Where;
  p.WhereParams = Params;
  p.LoadList(false);
  ShowPicker(p, std::move(Callback));
}

void InstallItemPicker() {
  SetItemPicker([](const std::string& where, const std::vector<db::Value>& params, TItemPickerAnswer answer) {
    auto chosen = [answer](TUniFormSelectItem& p, int result) {
      // Only OK with a callback present passes a code on; a cancelled choice is not reported to
      // the asker.
      if (result == ui::mrOk && answer) answer(p.SelItem_id);
    };
    // Bound values decide the route: a condition with them is listed at once, one without them
    // becomes CallerCriteria and waits for typing.
    if (!params.empty()) {
      ShowSelectItemWhere(chosen, where, params);
      return;
    }
    TUniFormSelectItem& p = SelectItemForm();
    if (p.closed()) return;
    p.CallerCriteria = where;
    ShowPicker(p, chosen);
  });
}
