/*
 * Puts the list statement together from statement 1, the criteria and the chosen order, opens it
 * read-only into db_ and shows it in G. Refresh, Sort and the opener all go through LoadList,
 * which asks the right, opens the list and then narrows the loaded rows by the name box. Find
 * instead queries the database under the same criteria and only moves the current row. A derived
 * constructor fills Table and the flags first and calls FinishLayout last, since that reads them.
 */
#include "masters/frame/MasterPicker.h"
#include "masters/frame/MasterMoney.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/FailureText.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Messages.h"
#include "frame/security/SecRecords.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "frame/routines/FindText.h"

namespace masters {

TMasterPicker::TMasterPicker(const std::string& formName, const ui::BiStr& caption, const std::string& nameBoxName,
                             const std::string& gridName)
    : Fx("Fx", formName), Msg1("Msg1", formName) {
  setName(formName);
  Caption = caption;
  Border = ui::BorderStyle::Dialog;
  Width = 560;
  Height = 420;

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto button = [&](const char* name, const char* ar, const char* en, std::function<void()> onClick) {
    auto& b = add<ui::Button>(name, &bar);
    b.setCaption(ar, en);
    b.OnClick = std::move(onClick);
    return &b;
  };
  button("btnOk", "موافق", "Ok", [this] { OkClick(); });
  button("btnCancel", "إهمال", "Cancel", [this] {
    ModalResult = ui::mrCancel;
    Close();
  });
  button("btnFind", "بحث", "Find", [this] { FindClick(); });
  // Menu is read at the click, so it may be created further down.
  button("btnSort", "ترتيب", "Sort", [this] { Menu->Popup(*findComponent("btnSort")); });
  button("btnRefresh", "تحديث", "Refresh", [this] { LoadList(false); });
  button("btnAdd", "إضافة", "Add", [this] {
    if (OnAdd) OnAdd();
  });
  Menu = &add<ui::PopupMenu>("Menu");

  auto& top = add<ui::Panel>("pnlName");
  top.Alignment = ui::Align::Top;
  NameBox = &add<ui::Edit>(nameBoxName, &top);
  NameBox->ChangeEvents = true;
  NameBox->OnChange = [this] { NameTyped(); };

  G = &add<ui::DBGrid>(gridName);
  G->Alignment = ui::Align::Client;
  G->ReadOnly = true;
  G->RowSelect = true;
  G->OnDblClick = [this] { OkClick(); };
  // UsesKeys is read at each key press, so a derived constructor can still set it after this one
  // has run. Ctrl and Alt leave the key alone just as Shift does.
  G->OnKeyDown = [this](ui::KeyEvent& k) {
    if (!UsesKeys || k.shift || k.ctrl || k.alt) return;
    if (k.key == "Enter") {
      k.handled = true;
      OkClick();
    } else if (k.key == "Escape") {
      k.handled = true;
      ModalResult = ui::mrCancel;
      Close();
    }
  };

  // The login is tested before any query. ShowMasterPicker looks at closed() right after it gets
  // the instance, so a Close here ends the opening there, and it loads the list again once setup
  // has set the caller's criteria.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (!DialogUserLoggedIn()) {
      Close();
      return;
    }
    // A caller may take the instance and show it itself: it then offers every row.
    if (LoadsOnCreate) LoadList(false);
  };
}

// db_ is destroyed before the form base that holds the grid, so the grid lets go of the dataset
// first.
TMasterPicker::~TMasterPicker() {
  if (G) G->setDataSource(nullptr);
}

// The language is read once, at this call, and Table must be filled by then; a table without nameE
// gets its nameA column in both languages.
ui::GridColumn& TMasterPicker::AddNameColumn(const ui::BiStr& title, int width) {
  return G->addColumn(Table.nameColumn(SessionIsRTL()), title, width);
}

// Buttons are shown or hidden once, here: OnAdd or a flag set later, for example in an opener's
// setup, changes no button. A second call would add the sort entries twice.
void TMasterPicker::FinishLayout() {
  findComponent("btnSort")->Visible = HasSort;
  findComponent("btnRefresh")->Visible = HasRefresh;
  findComponent("btnAdd")->Visible = static_cast<bool>(OnAdd);
  findComponent("btnFind")->Visible = FindMsg != 0;
  if (HasSort) {
    Menu->add(ui::BiStr("الرقم", "ID"), [this] { SortBy(Table.idField); });
    Menu->add(ui::BiStr("الاسم", "Name"), [this] { SortBy(Table.nameColumn(rtl())); });
  }
}

ui::GridColumn& TMasterPicker::AddColumn(const std::string& field, const ui::BiStr& title, int width) {
  return G->addColumn(field, title, width);
}

// In SQL a NULL flag does not satisfy <>0, so such rows are left out as well. A table without an
// active column offers its rows even with OnlyActive set.
std::string TMasterPicker::activeCriterion() const {
  return OnlyActive && !Table.activeField.empty() ? Table.activeField + "<>0" : std::string();
}

// The brackets keep an Or inside Criterion together: "A=1 Or B=1" becomes "Is_active<>0 And (A=1
// Or B=1)". The values go behind those already in params, so the returned text must also stand
// behind the text those values belong to.
std::string TMasterPicker::listCriterion(db::Params& params) const {
  std::string where = activeCriterion();
  if (!Criterion.empty()) {
    where = where.empty() ? "(" + Criterion + ")" : where + " And (" + Criterion + ")";
    params.insert(params.end(), CriterionParams.begin(), CriterionParams.end());
  }
  return where;
}

void TMasterPicker::HideNameBox() { findComponent("pnlName")->Visible = false; }

// The clauses are appended as text, so statement 1 must end where a Where can follow. With
// OnlyActive and a sort by id it ends in " Where Is_active<>0 Order By Comm_id".
std::string TMasterPicker::ListStatement(db::Params& params) const {
  const std::string where = listCriterion(params);
  std::string sql = Msg1.GetStrE(1);
  if (!where.empty()) sql += " Where " + where;
  if (!order_.empty()) sql += " Order By " + order_;
  return sql;
}

// The grid is detached before the dataset is closed or dropped and is attached again only after a
// successful open, so a failure leaves it empty. Without a connection db_ becomes null, and the
// other methods have to test for that.
bool TMasterPicker::OpenList(const std::string& sql, const db::Params& params) {
  G->setDataSource(nullptr);
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) {
    db_.reset();
    ShowErrorMsg(this, name() + ": " + LangText("قاعدة البيانات غير متصلة.", "The database is not connected."));
    return false;
  }
  if (!db_) db_ = std::make_unique<db::Dataset>();
  db_->Name = "db_";
  db_->Close();
  db_->ReadOnly = true;
  db_->setConnection(c->Db());
  db_->setCommandText(sql);
  db_->setParams(params);
  try {
    db_->Open();
    masters::ShowMasterMoney(*db_);
  } catch (const std::exception& e) {
    ShowFailure(this, e);
    return false;
  }
  G->setDataSource(db_.get());
  ListOpened();
  return true;
}

// A missing Open right closes the picker without a message, and ShowMasterPicker then never shows
// it.
void TMasterPicker::LoadList(bool closeWhenEmpty) {
  if (!OpenRightKey.empty() && !HasPermission(OpenRightKey, "Open")) {
    ModalResult = ui::mrCancel;
    Close();
    return;
  }
  db::Params params;
  const std::string sql = ListStatement(params);
  {
    // The whole table in the order asked (a big pharmacy's items, all of them sorted by
    // name): longer to read than a key press may wait.
    db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
    // The reason has been shown by now; the picker stays open and db_, possibly null, must not be
    // touched below.
    if (!OpenList(sql, params)) return;
  }
  // The box keeps its text through Refresh and Sort, so the filter is set again for the new rows.
  if (FilterLoadedRows) FilterByTypedName();
  if (db_->IsEmpty() && closeWhenEmpty) {
    ShowErrorMsg(this, Fx.GetItem(NoRecordsMsg));
    ModalResult = ui::mrCancel;
    Close();
  }
}

// With OkOnEmpty, TakeResult can run while db_ is null, closed or empty and must cope with each.
// It runs before Close, while the current row can still be read.
void TMasterPicker::OkClick() {
  if ((!db_ || !db_->Active() || db_->IsEmpty()) && !OkOnEmpty) return;
  TakeResult();
  ModalResult = ui::mrOk;
  Close();
}

// The answer comes later, when the picker may be gone, so the callback keeps the session and the
// form's id and looks the picker up again instead of holding this.
void TMasterPicker::FindClick() {
  ui::Session* session = &owner();
  const std::string formId = id();
  const std::string title = Fx.GetItem(FindMsg);
  ui::PromptText(
      title, title, "",
      ForAsker(std::function<void(int, const std::string&)>([session, formId](int result, const std::string& text) {
        if (result != ui::mrOk) return;
        auto* f = dynamic_cast<TMasterPicker*>(session->formById(formId));
        if (f && !f->closed()) f->FindFor(text);
      })));
}

// The search ignores the order of the grid: the rows are sorted by id and limited to one, so
// matches 12, 7 and 30 give 7, and repeating the search gives 7 again.
void TMasterPicker::FindFor(const std::string& text) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db() || !db_ || !db_->Active()) return;
  const db::Dialect& d = c->Db()->dialect();
  std::string sql = "Select " + Table.idField + " From " + Table.name + " Where " +
                    LikeCriterion(d, FindColumn.empty() ? Table.nameA : FindColumn);
  // Only the rows the list may hold: the first match is one the grid can move to.
  db::Params params{UserLikePattern(text, true)};
  // The pattern is already the first value, and the criteria's values follow it in the order of
  // the text.
  if (const std::string where = listCriterion(params); !where.empty()) sql += " And " + where;
  sql += " Order By " + Table.idField + d.limitClause(1);
  db::QueryResult r = c->Db()->query(sql, params);
  if (!r.ok) RaiseFindFailure(r.error, sql, this);
  // No match, or a row the list does not show: the grid stays where it is.
  if (!r.rows.empty()) db_->Locate(Table.idField, r.rows[0][0]);
}

// The column becomes part of the statement's text, so it must be a column name and not something
// typed. It stays in order_ for later loads.
void TMasterPicker::SortBy(const std::string& column) {
  order_ = column;
  LoadList(false);
}

// FilterLoadedRows is not asked here; it governs only the filtering after a load.
void TMasterPicker::NameTyped() { FilterByTypedName(); }

// Works on the loaded rows without a new query. An empty box takes the filter off, so the whole
// list returns.
void TMasterPicker::FilterByTypedName() {
  if (!db_ || !db_->Active()) return;
  const std::string typed = NameBox->Text;
  if (IsEmptyStr(typed)) {
    db_->setFiltered(false);
    return;
  }
  // The filter outlives this call, so it holds its own copies of the column and the prefix. A list
  // without that column shows no row while text is typed.
  const std::string column = Table.nameColumn(rtl());
  // Digits typed on an Arabic keyboard find the name written with 0-9, and the other way
  // round ("بانادول ٥٠٠" by "بانادول 5").
  db_->setFilter([column, prefix = ui::LatinDigits(typed)](db::Dataset& ds) {
    const db::Field* f = ds.FindField(column);
    return f && ui::StartsWithTextCI(ui::LatinDigits(f->AsString()), prefix);
  });
  db_->setFiltered(true);
}

}  // namespace masters
