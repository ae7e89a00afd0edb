/*
 * Builds a screen for one record on top of TMasterForm: the tool bar, an optional data tab and a
 * panel of controls bound to db_. Derived constructors add fields and searches and then call
 * FinishLayout, which turns the declared searches and print names into menu entries and visible
 * buttons. Goto finds an id first and moves only through LeaveThen, so pending typing is asked
 * about before the record changes. Delete makes its checks on the click and again in deleteNow,
 * because the user may take any length of time over the question.
 */
#include "masters/frame/RecordEditor.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "foundation/routines/Messages.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/UnitExec.h"
#include "masters/frame/AskerGuard.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/db/AsciiCase.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/controls/Edit.h"
#include "frame/routines/FindText.h"

namespace masters {

TRecordEditor::TRecordEditor(const std::string& formName, const ui::BiStr& caption, const TDataTab& dataTab)
    : TRecordEditor(formName, caption, std::string(), &dataTab.caption) {}

TRecordEditor::TRecordEditor(const std::string& formName, const ui::BiStr& caption, const std::string& dataButtonSuffix)
    : TRecordEditor(formName, caption, dataButtonSuffix, nullptr) {}

// The other two constructors end here. A null dataTabCaption means a screen without tabs; the
// pointer is read only during construction, so it may point into the caller's argument.
TRecordEditor::TRecordEditor(const std::string& formName, const ui::BiStr& caption, const std::string& dataButtonSuffix,
                             const ui::BiStr* dataTabCaption)
    : TMasterForm(formName, caption) {
  Width = 840;
  Height = 440;
  std::vector<TToolButton> buttons = DataButtons(dataButtonSuffix);
  using S = TButtonState;
  // These buttons stay enabled in every dataset state, so the search and print code tests for a
  // closed or empty dataset itself.
  buttons.push_back({"btnGoto", {"بحث", "Goto"}, S::Always, [this] { GotoClick(); }});
  buttons.push_back({"btnPrint", {"طباعة", "Print"}, S::Always, [this] { PrintClick(); }});
  buttons.push_back({"btnRefresh", {"تحديث", "Refresh"}, S::Always,
                     [this] { LeaveThen([](TMasterForm& f) { f.RefreshClick(); }); }});
  buttons.push_back({"btnClose", {"خروج", "Close"}, S::Always, [this] { Close(); }});
  AddToolbar(buttons);
  ToolButton("btnGoto")->Glyph = "search";
  Menu = &add<ui::PopupMenu>("Menu");

  ui::Component* fieldsParent = nullptr;
  if (dataTabCaption) {
    Pages = &add<ui::PageControl>("PageControl1");
    Pages->Alignment = ui::Align::Client;
    DataTab = &add<ui::TabSheet>("tsData", Pages);
    DataTab->Caption = *dataTabCaption;
    fieldsParent = DataTab;
  }
  // Without tabs fieldsParent is still null and the panel goes straight onto the form.
  Fields = &add<ui::Panel>("pnlFields", fieldsParent);
  Fields->Alignment = ui::Align::Client;
  Fields->ChildLayout = ui::Layout::Grid;
  // One column for captions and one for controls: each Add method below adds exactly two children,
  // caption first. A method adding one or three would shift every later row.
  Fields->Columns = 2;
  Fields->Gap = 6;
  Fields->Padding = 10;
  // Closing (the Close button, Escape, Alt+X, the title bar's cross) while the record or a
  // list of the screen holds changes typed and not saved asks first.
  OnClose = [this](ui::CloseAction& action) {
    AskBeforeClosingWithTyping(*this, action, HoldsTypedChanges(),
                               [](ui::Form& f) { static_cast<TRecordEditor&>(f).DropTypedChanges(); });
  };
}

// Reads Searches, PrintName and ListPrintProc once, so they must be declared before the call. A
// search with a caption becomes a menu entry holding its own copy; one without a caption is run by
// the Goto button directly. Goto is hidden when there is neither.
void TRecordEditor::FinishLayout() {
  bool prompts = false;
  for (const TGotoSearch& s : Searches) {
    if (s.caption.empty()) {
      prompts = true;
      continue;
    }
    Menu->add(s.caption, [this, s] { Search(s); });
  }
  ToolButton("btnGoto")->Visible = prompts || !Menu->items().empty();
  ToolButton("btnPrint")->Visible = !PrintName.empty() || !ListPrintProc.empty();
}

namespace {

// Must be called before the control is added, since the order of adding decides which grid cell
// each one takes.
ui::Label& captionFor(ui::Form& form, ui::Panel& panel, const std::string& name, const ui::BiStr& label) {
  auto& l = form.add<ui::Label>("lbl" + name, &panel);
  l.Caption = label;
  return l;
}

}  // namespace

ui::DBEdit& TRecordEditor::AddEdit(const std::string& name, const std::string& field, const ui::BiStr& label,
                                   int maxLength, ui::KeyFilter filter) {
  captionFor(*this, *Fields, name, label);
  auto& e = add<ui::DBEdit>(name, Fields);
  e.MaxLength = maxLength;
  e.Filter = filter;
  e.bind(db_.get(), field);
  return e;
}

ui::CheckBox& TRecordEditor::AddCheck(const std::string& name, const std::string& field, const ui::BiStr& caption) {
  add<ui::Label>("lbl" + name, Fields);  // keeps the box in the column of the controls
  auto& c = add<ui::CheckBox>(name, Fields);
  c.Caption = caption;
  c.Link.bind(db_.get(), field);
  return c;
}

ui::Memo& TRecordEditor::AddMemo(const std::string& name, const std::string& field, const ui::BiStr& label) {
  captionFor(*this, *Fields, name, label);
  auto& m = add<ui::Memo>(name, Fields);
  m.Height = 80;
  m.Link.bind(db_.get(), field);
  return m;
}

// The list is not read here: the statement is kept in lookups_ and run by OpenData, again each
// time the data is reopened.
ui::LookupCombo& TRecordEditor::AddLookup(const std::string& name, const std::string& field, const ui::BiStr& label,
                                          const std::string& listSql, const std::string& keyField,
                                          const std::string& listA, const std::string& listE) {
  captionFor(*this, *Fields, name, label);
  auto& c = add<ui::LookupCombo>(name, Fields);
  c.KeyField = keyField;
  c.ListFieldA = listA;
  c.ListFieldE = listE;
  c.Link.bind(db_.get(), field);
  lookups_.push_back({&c, listSql, nullptr});
  return c;
}

// Each combo lets go of its old list before that list is freed. A list that fails to open shows
// its reason and leaves only its own combo empty; the loop goes on with the others, and the record
// is opened after them.
void TRecordEditor::OpenData() {
  Tx11AdoConnection* c = SessionConn();
  for (Lookup& l : lookups_) {
    l.combo->ListSource = nullptr;
    l.list.reset();
    if (!c) continue;
    l.list = c->OpenRecordSet(l.sql, true);
    if (!l.list) {
      ShowErrorMsg(this, ui::DatabaseReadFailureText(c->ErrorMessage, l.sql));
      continue;
    }
    l.combo->ListSource = l.list.get();
  }
  TMasterForm::OpenData();
  if (!StartsWithNewRow || !db_->Active()) return;
  try {
    // A screen that starts with a new row still opens its list first, so there are rows to fall
    // back on when the insert is refused.
    db_->Insert();
  } catch (const ui::Abort&) {
    // The refusal of the Add right is shown; the screen opens on its first row.
  }
}

void TRecordEditor::AfterCancelMove() {
  if (MoveToLastAfterCancel) db_->Last();
}

// Only stores the question's recipe; the text is made when Delete is clicked, from the row then
// shown. With the message "Delete @.", a field of 15 and the name "Main" it asks "Delete 15:
// Main". The empty test is needed because back() on an empty string is undefined.
void TRecordEditor::AskBeforeDelete(int msg, const std::string& field) {
  DeleteQuestion = [this, msg, field] {
    // The record as the user knows it: its code or number, then its name in the session's
    // language.
    std::string question = ReplaceStr(Fx.GetItem(msg), "@", F(field).AsString(), 0);
    if (!question.empty() && question.back() == '.') question.pop_back();
    return question + ": " + F(Table.nameColumn(rtl())).AsString();
  };
}

// Each refusal leaves by exception, so the order decides which text is shown: a new row is tested
// before editing in general, to be told to press Cancel rather than to save.
void TRecordEditor::RefuseDeleteUnlessBrowsing() {
  if (!db_->Active() || db_->IsEmpty())
    RaiseError(LangText("لا يوجد سجل معروض لحذفه.", "There is no record shown to delete."), this);
  if (db_->State() == db::DatasetState::Insert)
    RaiseError(LangText("هذا سجل جديد لم يحفظ بعد: اضغط تراجع لإلغائه.",
                        "This record is new and not saved yet: press Cancel to drop it."),
               this);
  if (db_->IsEditing())
    RaiseError(LangText("احفظ التعديل أو تراجع عنه أولا، ثم احذف السجل.",
                        "Save or cancel the changes first, then delete the record."),
               this);
}

// Everything that can refuse comes before the question, so the user is not asked about a deletion
// that would be turned down anyway. Without a DeleteQuestion the row is deleted at once.
void TRecordEditor::DeleteClick() {
  RefuseDeleteUnlessBrowsing();
  CheckRight("Delete");
  DeleteRefusal();
  RefuseInUse();
  // The id is taken now as a value, so the answer applies to the row the question named even if
  // the screen shows another one by then.
  const db::Value id = F(Table.idField).AsValue();
  if (!DeleteQuestion) {
    deleteNow(id);
    return;
  }
  ui::Session* session = &owner();
  const std::string formId = this->id();
  // The callback finds the editor again by its form id, since it may have been closed while the
  // question was open.
  ui::Confirm(DeleteQuestion(), ForAsker(std::function<void(int)>([session, formId, id](int result) {
                if (result != ui::mrYes) return;
                auto* f = dynamic_cast<TRecordEditor*>(session->formById(formId));
                if (f && !f->closed()) f->deleteNow(id);
              })));
}

// GotoId comes first because DeleteRefusal, RefuseInUse and db_->Delete work on the row shown, not
// on the id passed in.
void TRecordEditor::deleteNow(const db::Value& id) {
  // The row, its rights and its use are looked at again: time has passed since the
  // question, and the screen may have moved.
  if (!GotoId(id))
    RaiseError(LangText("لم يعد السجل موجودا: ربما حذفه مستخدم آخر.",
                        "The record no longer exists: another user may have deleted it."),
               this);
  CheckRight("Delete");
  DeleteRefusal();
  // The row is locked before its use is looked at, in the unit of work that deletes it.
  RefuseInUse(true);
  if (DeleteCleanup) {
    Tx11AdoConnection* c = SessionConn();
    if (!c) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
    // The clean-up and the row's deletion are one unit of work: a failure anywhere
    // leaves every row as it was.
    for (const db::Statement& st : DeleteCleanup(id)) {
      std::string error;
      if (!ExecInUnit(*c, st.sql, st.params, error)) RaiseDatabaseError(error, st.sql, this);
    }
  }
  // Comes last, so rows the clean-up removes are gone before the row they depend on.
  db_->Delete();
}

// The first search without a caption takes the button for itself; the menu pops up only when there
// is none.
void TRecordEditor::GotoClick() {
  for (const TGotoSearch& s : Searches)
    if (s.caption.empty()) {
      Search(s);
      return;
    }
  if (!Menu->items().empty()) Menu->Popup(*ToolButton("btnGoto"));
}

void TRecordEditor::Search(const TGotoSearch& search) {
  PromptFor(search.promptMsg, [search](TMasterForm& self, const std::string& text) {
    static_cast<TRecordEditor&>(self).SearchFor(search, text);
  });
}

// Ends in one of three ways: the match is the record already shown and nothing happens, nothing is
// found and the search's message appears, or the screen leaves for the match.
void TRecordEditor::SearchFor(const TGotoSearch& search, const std::string& text) {
  db::Value found;
  // Numbers and codes are kept in 0-9: digits typed on an Arabic keyboard are read as the
  // 0-9 they are. A name is searched as typed.
  const std::string column = rtl() || search.columnE.empty() ? search.columnA : search.columnE;
  // The column names are compared without regard to case, so "vendor_code" in a search still
  // counts as the code column "Vendor_Code".
  const bool code = search.byNumber || (!Table.codeField.empty() && db::AsciiLower(column) == db::AsciiLower(Table.codeField));
  const std::string typed = code ? ui::LatinDigits(text) : text;
  if (search.byNumber) {
    // No query here: whether the number exists is found out by GotoId at the end.
    found = db::Value(StrToIntDef0(typed));
  } else {
    Tx11AdoConnection* c = SessionConn();
    if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
    // A search may look in another table through from and idColumn, but that column must hold ids
    // of Table, because the result is handed to GotoId.
    const std::string idColumn = search.idColumn.empty() ? Table.idField : search.idColumn;
    // Sorted by id and limited to one row, so of the matches 12, 7 and 30 the record 7 is taken.
    const std::string sql = "Select " + idColumn + " From " + (search.from.empty() ? Table.name : search.from) +
                            " Where " + LikeCriterion(c->Db()->dialect(), column) + " Order By " + idColumn +
                            c->Db()->dialect().limitClause(1);
    db::QueryResult r = c->Db()->query(sql, {UserLikePattern(typed, search.appendStar)});
    if (!r.ok) RaiseFindFailure(r.error, sql, this);
    if (!r.rows.empty()) found = r.rows[0][0];
  }
  if (!found.isNull() && db_->Active() && !db_->IsEmpty() && db_->State() != db::DatasetState::Insert) {
    const db::Field& idField = F(Table.idField);
    // During an edit the id box may hold a typed value, so the stored one is compared: on row 7
    // with 9 typed over it, a search that finds 7 stays put, while one that finds 9 goes on to
    // LeaveThen. A row being inserted has no stored id and skips this test.
    const db::Value shown = db_->IsEditing() ? idField.OldValue() : idField.AsValue();
    // Compared as text, because the id from a query or a typed number need not have the same value
    // type as the field.
    if (shown.AsString() == found.AsString()) return;  // the record shown: nothing to leave
  }
  if (found.isNull()) {
    notFound(search);
    return;
  }
  // Another record: typed changes not saved are asked about first, never saved unasked.
  LeaveThen([search, found](TMasterForm& self) {
    // Runs at once or only after the user's Yes, so it works on captured copies of the search and
    // the match.
    auto& editor = static_cast<TRecordEditor&>(self);
    // The match is not in the list: the screen stays where it is.
    if (!editor.GotoId(found)) editor.notFound(search);
  });
}

// With notFoundStops the exception ends the whole event; otherwise the message is shown and the
// caller carries on.
void TRecordEditor::notFound(const TGotoSearch& search) {
  if (search.notFoundStops) RaiseError(Fx.GetItem(search.notFoundMsg), this);
  ShowErrorMsg(this, Fx.GetItem(search.notFoundMsg));
}

// PrintName wins over ListPrintProc: a record screen with no row shown prints nothing and does not
// fall back to the list.
void TRecordEditor::PrintClick() {
  if (!PrintName.empty()) {
    if (db_->Active() && !db_->IsEmpty()) CallPrint(PrintName, {F(Table.idField).AsValue()});
    return;
  }
  if (!ListPrintProc.empty()) CallProc(ListPrintProc);
}

}  // namespace masters
