/*
 * Edits one key-parent table through a tree, one statement per change. WriteNode checks the
 * values, builds an Update or Insert, runs it and reloads the tree. DeleteClick checks and asks,
 * and a yes reaches deleteNow, which checks again before deleting. Find runs a query for an id and
 * then looks for that id among the loaded nodes. Refusals leave through RaiseError, and the code
 * after each one relies on it not returning.
 */
#include "masters/frame/TreeEditor.h"

#include <cstdlib>

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/Lookups.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TreeFillers.h"
#include "foundation/routines/Messages.h"
#include "frame/security/UnitExec.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/TypedText.h"
#include "platform/ui/controls/Tree.h"
#include "frame/routines/FindText.h"

namespace masters {

namespace {

// The reference returned is valid only because RaiseError does not come back when there is no
// session connection or it has no database.
Tx11AdoConnection& connection(ui::Form* form) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), form);
  return *c;
}

// The characters a text column holds (0: no limit declared).
int columnChars(Tx11AdoConnection& c, const std::string& table, const std::string& column) {
  db::Dataset shape(c.Db());
  shape.ReadOnly = true;
  // The condition matches no row, so only the column's declared size is read. Both names go into
  // the SQL as text and must be identifiers from the code, not typed input.
  shape.setCommandText("Select " + column + " From " + table + " Where 1 = 0");
  shape.Open();
  return shape.FieldCount() > 0 ? shape.Fields(0).Size() : 0;
}

}  // namespace

// What the table would refuse, refused first with the screen's own words: a name with a
// character no box takes, longer than its column, or the name of another node.
void TTreeEditor::CheckNode(int id, const std::vector<std::pair<std::string, db::Value>>& values) {
  Tx11AdoConnection& c = connection(this);
  for (const auto& [column, value] : values) {
    // Nulls and numbers skip all the checks below, the duplicate test included.
    if (!value.isText()) continue;
    const std::string& text = value.text();
    // A name is one line of characters a box takes, however it came (a box, a question).
    if (const auto why = ui::CharacterRefusal(text, sys::TextLines::One))
      RaiseError(LangText("الاسم " + why->ar, "The name " + why->en), this);
    const int limit = columnChars(c, Table.name, column);
    // Characters are counted, not bytes: ten Arabic letters take twenty bytes in UTF-8 and must
    // still fit a column of ten.
    if (limit > 0 && static_cast<int>(ui::Utf8Length(text)) > limit)
      RaiseError(LangText("الاسم أطول من المسموح: " + std::to_string(limit) + " حرفاً على الأكثر.",
                          "The name is too long: " + std::to_string(limit) + " characters at most."),
                 this);
    // The first name is the table's unique one.
    if (column == Table.nameA && GuardCount(Table.name, column + " = ? And " + Table.idField + " <> ?", {value, id}) > 0)
      RaiseError(LangText("الاسم «" + text + "» موجود بالفعل.", "The name \"" + text + "\" already exists."), this);
  }
}

int TTreeEditor::NameLimit(const std::string& column) { return columnChars(connection(this), Table.name, column); }

TTreeEditor::TTreeEditor(const std::string& formName, const ui::BiStr& caption) : TMasterForm(formName, caption) {
  Width = 480;
  Height = 520;
  Tree = &add<ui::Tree>("Tree");
  Tree->Alignment = ui::Align::Client;
  Tree->FullExpand = true;
}

TTreeEditor::TSelection TTreeEditor::ReadSelected() const {
  TSelection s;
  // With nothing selected the id stays 0, which DeleteClick takes as no node. A parent text that
  // is empty or not a number also reads as 0, the value WriteNode uses for a root.
  if (const ui::TreeNode* n = Tree->selected()) {
    s.id = static_cast<int>(n->Data);
    s.parent = std::atoi(n->DataText.c_str());
    s.text = n->Text;
  }
  return s;
}

void TTreeEditor::LoadTree() {
  // The selection goes first so that it does not point at nodes the loader may replace. Without a
  // Loader the nodes stay and only the selection is lost.
  Tree->select(nullptr);
  if (Loader) Loader(*Tree);
}

void TTreeEditor::SelectId(int id) {
  // An id without a node leaves the selection as it was. WriteNode's reload clears it, so a caller
  // can pass the id it returned here to select the written row.
  if (ui::TreeNode* n = FindTreeNodeById(*Tree, id)) Tree->select(n);
}

int TTreeEditor::WriteNode(int id, int parent, const std::vector<std::pair<std::string, db::Value>>& values) {
  // For a new row the id is still 0, which no drawn id equals, so the duplicate test covers the
  // whole table. For an existing row it leaves out the row itself.
  CheckNode(id, values);
  Tx11AdoConnection& c = connection(this);
  std::string sql;
  db::Params params;
  // An update ignores the parent argument, so it does not move the node. It needs at least one
  // value, or the Set list would be empty.
  if (id != 0) {
    sql = "Update " + Table.name + " Set ";
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Parameters follow the order of the marks: columns A and E on row 7 give "Set A = ?, E = ?"
      // with the two values, then 7 for the Where.
      sql += (i ? ", " : "") + values[i].first + " = ?";
      params.push_back(values[i].second);
    }
    sql += " Where " + Table.idField + " = ?";
    params.emplace_back(id);  // made in place: nothing half-moved for GCC 12 to warn about
  } else {
    const db::Value next = GetNextID(Table.name, Table.idField, "");
    if (next.isNull() || next.AsInteger() <= 0)
      RaiseError(
          LangText("لم يمكن الحصول على الرقم التالي.", "The next number could not be drawn.") + "\r\n" + c.ErrorMessage,
          this);
    id = static_cast<int>(next.AsInteger());
    std::string columns = Table.idField + ", " + ParentField, marks = "?, ?";
    // A root's parent is stored as Null, not 0, so a query for roots must test for Null.
    params = {id, parent == 0 ? db::Value() : db::Value(parent)};
    // Column, mark and parameter are added together to stay in step: two values make four of each,
    // after the id and the parent.
    for (const auto& [column, value] : values) {
      columns += ", " + column;
      marks += ", ?";
      params.push_back(value);
    }
    sql = "Insert Into " + Table.name + " (" + columns + ") Values (" + marks + ")";
  }
  std::string error;
  // A failure leaves before the reload, so the tree and its selection stay as they were.
  if (!ExecInUnit(c, sql, params, error)) RaiseDatabaseError(error, sql, this);
  LoadTree();
  return id;
}

void TTreeEditor::DeleteClick() {
  CheckRight("Delete");
  const TSelection sel = ReadSelected();
  if (sel.id == 0) return;
  if (GuardCount(Table.name, ParentField + " = ?", {sel.id}) > 0) RaiseError(Fx.GetItem(ChildrenMsg), this);
  RefuseIfUsed(sel.id);
  // The answer comes in a callback, when this form may already be closed. The session and the
  // form's id are kept instead of this, and the form is looked up again.
  ui::Session* session = &owner();
  const std::string formId = id();
  const int rowId = sel.id;
  // The question names the record as the user knows it, by its name, not by the numbers
  // the tree keeps beside it.
  const std::string name =
      GuardValue("Select " + Table.nameColumn(rtl()) + " From " + Table.name + " Where " + Table.idField + " = ?",
                 {sel.id})
          .AsString();
  ui::Confirm(Fx.GetItem(DeleteQuestionMsg) + " " + name,
              ForAsker(std::function<void(int)>([session, formId, rowId](int r) {
                if (r != ui::mrYes) return;
                auto* f = dynamic_cast<TTreeEditor*>(session->formById(formId));
                if (f && !f->closed()) f->deleteNow(rowId);
              })));
}

// The id is the one the question was asked about, not the current selection, which may have
// changed meanwhile.
void TTreeEditor::deleteNow(int id) {
  // Looked at again: the tree may have changed since the question.
  CheckRight("Delete");
  if (GuardCount(Table.name, ParentField + " = ?", {id}) > 0) RaiseError(Fx.GetItem(ChildrenMsg), this);
  RefuseIfUsed(id, true);
  std::string error;
  const std::string sql = "Delete From " + Table.name + " Where " + Table.idField + " = ?";
  if (!ExecInUnit(connection(this), sql, {id}, error)) RaiseDatabaseError(error, sql, this);
  LoadTree();
}

void TTreeEditor::FindClick() {
  PromptFor(FindMsg, [](TMasterForm& self, const std::string& text) { static_cast<TTreeEditor&>(self).FindFor(text); });
}

void TTreeEditor::FindFor(const std::string& text) {
  // The search uses the name column of the session's language. A miss raises before select, so the
  // previous selection is kept.
  ui::TreeNode* node = FindTreeNodeByName(this, *Tree, Table, Table.nameColumn(rtl()), text, FindAppendsStar);
  if (!node) RaiseError(Fx.GetItem(NotFoundMsg), this);
  Tree->select(node);
}

ui::TreeNode* FindTreeNodeByName(ui::Form* form, const ui::Tree& tree, const TMasterTable& table,
                                 const std::string& column, const std::string& text, bool appendStar) {
  Tx11AdoConnection& c = connection(form);
  const db::Dialect& d = c.Db()->dialect();
  // Of several matches the lowest id wins. The typed text travels as a parameter, already turned
  // into a pattern.
  const std::string sql = "Select " + table.idField + " From " + table.name + " Where " + LikeCriterion(d, column) +
                          " Order By " + table.idField + d.limitClause(1);
  db::QueryResult r = c.Db()->query(sql, {UserLikePattern(text, appendStar)});
  if (!r.ok) RaiseFindFailure(r.error, sql, form);
  return r.rows.empty() ? nullptr : FindTreeNodeById(tree, static_cast<int>(r.rows[0][0].AsInteger()));
}

}  // namespace masters
