/*
 * Gives master-data screens their common behaviour: opening the rows, checking rights, applying
 * save and delete rules and keeping buttons in step. Control runs mainly through dataset events: a
 * button calls the dataset, its Before events check the right or run the subclass's SaveRules, and
 * its After events refresh the buttons and the read-only state. Subclasses fill Table, ScreenKey
 * and Msg1 in their constructors and call the Require, Refuse and code helpers from SaveRules.
 * Those helpers refuse by raising, so the order of the calls decides which message the user sees.
 */
#include "masters/frame/MasterForm.h"

#include <exception>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/FieldIsEmpty.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/FailureText.h"
#include "frame/data/Lookups.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterHolds.h"
#include "foundation/schema/MasterReferences.h"
#include "platform/db/AsciiCase.h"
#include "frame/security/SecRecords.h"
#include "masters/frame/MasterMoney.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"

namespace masters {

std::string NoPermissionText() {
  return LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task");
}

TMasterForm::TMasterForm(const std::string& formName, const ui::BiStr& caption)
    : Fx("Fx", formName), Msg1("Msg1", formName), db_(std::make_unique<Tx60ADODataSet>()) {
  setName(formName);
  Caption = caption;
  db_->Name = "db_";
  wireDataset();
  // Opening waits for this event because a virtual call made in this constructor would run the
  // base OpenData, with Table and Msg1 not yet filled by the subclass.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    OpenData();
  };
}

TMasterForm::~TMasterForm() {
  // Grids observe the dataset: they let go of it before it goes.
  for (const auto& c : components())
    if (auto* g = dynamic_cast<ui::DBGrid*>(c.get())) g->setDataSource(nullptr);
}

void TMasterForm::wireDataset() {
  db_->BeforeInsert = [this](db::Dataset&) { CheckRight("Add"); };
  db_->BeforeEdit = [this](db::Dataset&) {
    CheckRight("Edit");
    EditRefusal();
  };
  // A subclass that assigns this handler replaces it and must check the Delete right itself, as
  // TListEditor does.
  db_->BeforeDelete = [this](db::Dataset&) { CheckRight("Delete"); };
  db_->OnNewRecord = [this](db::Dataset& ds) {
    // The row shown before may have been in use and have left every column read-only; the new row
    // must be open before defaults are written.
    if (LockWhenUsed)
      for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).ReadOnly = false;
    if (db::Field* id = ds.FindField(Table.idField)) {
      id->ReadOnly = false;
      // Id 0 marks a row without a number yet; CodeFromNewId draws one when it finds it.
      id->setAsInteger(0);
    }
    if (!Table.codeField.empty())
      if (db::Field* code = ds.FindField(Table.codeField)) code->setAsString("0");
    if (!Table.activeField.empty())
      if (db::Field* active = ds.FindField(Table.activeField)) active->setAsInteger(1);
    // The subclass comes last, so its defaults can override the ones set above.
    NewRowDefaults();
  };
  // The rules hang on the post itself, so they also run for a post that does not come from the
  // Save button.
  db_->BeforePost = [this](db::Dataset&) { SaveRules(); };
  auto buttons = [this](db::Dataset&) { SetButtons(); };
  db_->AfterInsert = [this](db::Dataset&) {
    SetButtons();
    RowShown();
  };
  db_->AfterEdit = buttons;
  db_->AfterDelete = buttons;
  db_->AfterCancel = [this](db::Dataset&) {
    SetButtons();
    UpdateIdReadOnly();
    // The move after a cancel comes before RowShown, which then sees the row the move ended on.
    AfterCancelMove();
    RowShown();
  };
  auto shown = [this](db::Dataset&) {
    SetButtons();
    UpdateIdReadOnly();
    RowShown();
  };
  db_->AfterPost = shown;
  db_->AfterScroll = shown;
}

void TMasterForm::AddToolbar(const std::vector<TToolButton>& buttons) {
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  for (const TToolButton& d : buttons) {
    auto& b = add<ui::SpeedButton>(d.name, &bar);
    b.Caption = d.caption;
    b.Hint = d.caption;
    b.OnClick = d.onClick;
    // Closing the screen drops what its boxes show, refused typings too.
    b.GivesUp = d.name == "btnClose";
    // SetButtons later switches the Browsing and Editing buttons; one marked Always is kept here
    // too but is left untouched.
    buttons_.emplace_back(&b, d.state);
  }
}

// Add and the four moves would leave the current row, so they go through LeaveThen; Save, Cancel
// and Delete go straight to their click methods. The suffix changes the component names, which
// lets a form carry more than one set.
std::vector<TToolButton> TMasterForm::DataButtons(const std::string& suffix) {
  using S = TButtonState;
  return {
      {"btnAdd" + suffix, {"إضافة", "Add"}, S::Browsing, [this] { LeaveThen([](TMasterForm& f) { f.AddClick(); }); }},
      {"btnSave" + suffix, {"حفظ", "Save"}, S::Editing, [this] { SaveClick(); }},
      {"btnCancel" + suffix, {"تراجع", "Cancel"}, S::Editing, [this] { CancelClick(); }},
      {"btnDel" + suffix, {"حذف", "Delete"}, S::Browsing, [this] { DeleteClick(); }},
      {"btnFirst" + suffix, {"الأول", "First"}, S::Browsing, [this] { LeaveThen([](TMasterForm& f) { f.MoveFirst(); }); }},
      {"btnPrior" + suffix, {"السابق", "Prior"}, S::Browsing, [this] { LeaveThen([](TMasterForm& f) { f.MovePrior(); }); }},
      {"btnNext" + suffix, {"التالي", "Next"}, S::Browsing, [this] { LeaveThen([](TMasterForm& f) { f.MoveNext(); }); }},
      {"btnLast" + suffix, {"الأخير", "Last"}, S::Browsing, [this] { LeaveThen([](TMasterForm& f) { f.MoveLast(); }); }},
  };
}

// Gives null when no component has the name or when it is not a button.
ui::Button* TMasterForm::ToolButton(const std::string& name) const {
  return dynamic_cast<ui::Button*>(findComponent(name));
}

// On a closed dataset both groups are disabled.
void TMasterForm::SetButtons() {
  const bool active = db_->Active();
  const bool editing = db_->IsEditing();
  for (auto& [b, state] : buttons_) {
    if (state == TButtonState::Browsing) b->Enabled = active && !editing;
    if (state == TButtonState::Editing) b->Enabled = active && editing;
  }
}

void TMasterForm::AddClick() { db_->Insert(); }

void TMasterForm::MoveFirst() { db_->First(); }
void TMasterForm::MovePrior() { db_->Prior(); }
void TMasterForm::MoveNext() { db_->Next(); }
void TMasterForm::MoveLast() { db_->Last(); }

std::string TrimText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text returns here, since substr with npos would throw. For "  A 1 " the first kept
  // position is 2 and the last is 4, so three characters remain: "A 1".
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string KeepCodeChars(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the UTF-8 character. A stray continuation byte counts as
    // length 1 and is dropped below, because it is not under 0x80.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (len == 1) {
      const char ch = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      // The filter is asked about the character as typed, but the upper-case letter is kept: an
      // accepted b is stored as B.
      if (c < 0x80 && ui::KeyFilterAccepts(ui::KeyFilter::Code, static_cast<char32_t>(c))) out += ch;
      ++i;
      continue;
    }
    // A character cut off at the end of the text is dropped, which also keeps the loop below from
    // reading past the end.
    if (i + len > text.size()) break;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    // Each further byte adds six bits: D8 A7 starts as 0x18 and becomes 0x600 | 0x27, which is
    // 0x627.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (ui::KeyFilterAccepts(ui::KeyFilter::Code, cp)) out += text.substr(i, len);
    i += len;
  }
  return out;
}

void TMasterForm::SaveClick() {
  if (!db_->IsEditing()) return;
  // CodeFromNewId fills this during the post. Clearing it first keeps a code left by an earlier
  // refused save out of this save's message.
  replacedCode_.clear();
  db_->Post();
  if (!replacedCode_.empty()) {
    const std::string given = F(Table.codeField).AsString();
    ui::ShowMessage(ui::MsgKind::Info,
                    LangText("الكود يعطيه البرنامج: حفظ السجل بالكود " + given + "، ولم يحفظ الكود المكتوب «" +
                                 replacedCode_ + "».",
                             "The program gives the code: the record was saved with code " + given +
                                 "; the code typed, \"" + replacedCode_ + "\", was not kept."));
    replacedCode_.clear();
  }
  if (!RequeryAfterSave) return;
  // The id is read before reloading, because OpenData closes the dataset and loses the position.
  // The qualified call reloads without running a subclass's override.
  const int saved = CurrentId();
  TMasterForm::OpenData();
  GotoId(saved);
}

void TMasterForm::CancelClick() {
  if (db_->IsEditing()) db_->Cancel();
}

// An edit that was begun but has nothing typed in it does not count, so leaving it raises no
// question.
bool TMasterForm::HoldsTypedChanges() const { return db_->Active() && db_->IsEditing() && db_->Modified(); }

void TMasterForm::DropTypedChanges() {
  if (db_->IsEditing()) db_->Cancel();
}

void TMasterForm::LeaveThen(std::function<void(TMasterForm& self)> go) {
  // The downcasts are valid because the form passed in is this one; go works on the form it is
  // handed.
  AskBeforeLeavingTyping(
      *this, [this] { return HoldsTypedChanges(); },
      [](ui::Form& f) { static_cast<TMasterForm&>(f).DropTypedChanges(); },
      [go = std::move(go)](ui::Form& f) { go(static_cast<TMasterForm&>(f)); });
}

void TMasterForm::RefreshClick() {
  // Reopening would lose the typing anyway, so the edit is cancelled properly first, without a
  // question.
  DropTypedChanges();
  TMasterForm::OpenData();
}

db::Field& TMasterForm::F(const std::string& field) const { return db_->FieldByName(field); }

int TMasterForm::CurrentId() const {
  // Callers get 0 for a closed or empty dataset and for one without the id column, the same number
  // a new row has by default.
  if (!db_->Active() || db_->IsEmpty()) return 0;
  const db::Field* f = db_->FindField(Table.idField);
  return f ? static_cast<int>(f->AsInteger()) : 0;
}

void TMasterForm::OpenData() {
  // Closing first means that a missing connection or a failed open leaves no old rows on screen,
  // and SetButtons then disables the data buttons.
  db_->Close();
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) {
    ShowErrorMsg(this, name() + ": " + LangText("قاعدة البيانات غير متصلة.", "The database is not connected."));
    SetButtons();
    return;
  }
  db_->setConnection(c->Db());
  db_->setCommandText(Msg1.GetStrE(1));
  try {
    db_->Open();
    masters::ShowMasterMoney(*db_);
  } catch (const std::exception& e) {
    // A failed open is shown rather than raised, so the form still reaches a consistent button
    // state.
    ShowFailure(this, e);
  }
  SetButtons();
  UpdateIdReadOnly();
}

bool TMasterForm::HasRight(const std::string& operation) const { return HasPermission(ScreenKey, operation); }

void TMasterForm::CheckRight(const std::string& operation) const {
  if (!HasRight(operation)) RaiseError(NoPermissionText(), const_cast<TMasterForm*>(this));
}

db::Value TMasterForm::GuardValue(const std::string& sql, const db::Params& params) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
  db::QueryResult r = c->Db()->query(sql, params);
  // A failed query raises instead of returning an empty value, because a guard could take that for
  // a count of zero and let the change through.
  if (!r.ok) RaiseDatabaseError(r.error, sql, this);
  return r.scalar();
}

int TMasterForm::GuardCount(const std::string& table, const std::string& criterion, const db::Params& params) {
  // Table and criterion become part of the SQL text as they are; values belong in params, one for
  // each ?.
  return static_cast<int>(GuardValue("Select Count(*) From " + table + " Where " + criterion, params).AsInteger());
}

std::vector<schema::TableColumn> TMasterForm::Usages() const {
  std::vector<schema::TableColumn> all;
  auto add = [&all](const std::string& table, const std::string& column, int setting = 0) {
    // A column that is declared in the schema and also listed in UsedBy is counted once; the same
    // column under another setting stays a separate entry.
    for (const auto& u : all)
      if (db::SameName(u.table, table) && db::SameName(u.column, column) && u.setting == setting) return;
    all.push_back({table, column, setting});
  };
  // What the schema declares first: every column (or setting) that names a record of this table.
  for (const schema::ColumnReference& r : schema::ReferencesNaming(Table.name)) add(r.table, r.column, r.setting);
  for (const TUsage& u : UsedBy) add(u.table, u.column);
  return all;
}

// Returns the first table that names the record, or nothing when it is unused. A missing
// connection or a failed query raises, so it cannot be mistaken for unused.
std::optional<std::string> TMasterForm::UsedIn(const db::Value& id, bool deleting) {
  const std::vector<schema::TableColumn> usages = Usages();
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
  std::string error;
  // The lock comes before the search, so that the answer still holds when the row is deleted.
  if (deleting && !schema::LockForDeletion(*c->Db(), Table.name, Table.idField, id, error))
    RaiseDatabaseError(error, "the lock of " + Table.name, this);
  const std::optional<int> first = schema::FirstUsage(*c->Db(), usages, id, error);
  if (!first) RaiseDatabaseError(error, "the tables that name " + Table.name, this);
  // The result is an index into usages and a negative one means no use: with usages A and B, 1
  // names B. The upper bound protects the access below.
  if (*first < 0 || *first >= static_cast<int>(usages.size())) return std::nullopt;
  return usages[*first].table;
}

bool TMasterForm::IsUsed(const db::Value& id) { return UsedIn(id).has_value(); }

void TMasterForm::RefuseInUse(bool deleting) {
  if (!db_->Active() || db_->IsEmpty()) return;
  // The stored id is used, not one typed over it in the current edit, since other tables refer to
  // the stored one.
  RefuseIfUsed(F(Table.idField).OldValue(), deleting);
}

void TMasterForm::RefuseIfUsed(const db::Value& id, bool deleting) {
  const std::optional<std::string> table = UsedIn(id, deleting);
  if (!table) return;
  // Message number 0 or an empty text falls back to the general refusal; the sentence naming the
  // using table follows in both cases.
  std::string refusal = InUseMsg ? Fx.GetItem(InUseMsg) : std::string();
  if (refusal.empty())
    refusal = LangText("لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed.");
  const schema::TableTitle by = schema::UsedBySentence(*table);
  RaiseError(refusal + " " + LangText(by.arabic, by.english), this);
}

void TMasterForm::UpdateIdReadOnly() {
  if (!db_->Active()) return;
  db::Field* f = db_->FindField(Table.idField);
  if (!f) return;
  // Normally only the id is locked for a used record; with LockWhenUsed every column is.
  auto lock = [&](bool used) {
    if (!LockWhenUsed) {
      f->ReadOnly = used;
      return;
    }
    for (int i = 0; i < db_->FieldCount(); ++i) db_->Fields(i).ReadOnly = used;
  };
  // Nothing can refer to a row that is not stored yet, so it is unlocked without asking the
  // database.
  if (db_->State() == db::DatasetState::Insert || db_->IsEmpty()) {
    lock(false);
    return;
  }
  // Not a guard: a count that fails here keeps the id read-only rather than interrupting
  // the move with a message; the delete's own guard reports it.
  bool used = false;
  const std::vector<schema::TableColumn> usages = Usages();
  if (!usages.empty()) {
    Tx11AdoConnection* c = SessionConn();
    std::string error;
    const std::optional<int> first =
        c && c->Db() ? schema::FirstUsage(*c->Db(), usages, f->OldValue(), error) : std::nullopt;
    // No answer counts as used: an empty result gives true, -1 gives false, and 0 or more gives
    // true.
    used = !first || *first >= 0;
  }
  lock(used);
}

bool TMasterForm::IsNewOrChanged(const std::string& field) const {
  if (db_->State() == db::DatasetState::Insert) return true;
  const db::Field& f = F(field);
  return !(f.OldValue() == f.AsValue());
}

void TMasterForm::RequireName(int msg) {
  const bool blankA = FieldIsEmpty(F(Table.nameA));
  // One name is enough. A table without a second name column counts it as blank, so the first name
  // alone decides.
  const bool blankE = Table.nameE.empty() || FieldIsEmpty(F(Table.nameE));
  if (blankA && blankE) RaiseError(Fx.GetItem(msg), this);
}

void TMasterForm::FillNamePair() {
  if (Table.nameE.empty()) return;
  db::Field& a = F(Table.nameA);
  db::Field& e = F(Table.nameE);
  // Only a blank side is filled, so two different names both stay. If both are blank they remain
  // so, which is why RequireName belongs before this.
  if (FieldIsEmpty(a))
    a.setAsString(e.AsString());
  else if (FieldIsEmpty(e))
    e.setAsString(a.AsString());
}

void TMasterForm::TakeNextId() {
  db::Field& f = F(Table.idField);
  // The id may be locked from the row shown before, and the number has to be written into it.
  f.ReadOnly = false;
  const db::Value next = GetNextID(Table.name, Table.idField, "");
  // Null, zero and negative numbers all mean that no number was drawn; the save stops here, with
  // the connection's own message added if there is one.
  if (next.isNull() || next.AsInteger() <= 0) {
    Tx11AdoConnection* c = SessionConn();
    RaiseError(LangText("لم يمكن الحصول على الرقم التالي.", "The next number could not be drawn.") +
                   (c && !c->ErrorMessage.empty() ? "\r\n" + c->ErrorMessage : std::string()),
               this);
  }
  f.setAsInteger(next.AsInteger());
}

void TMasterForm::CodeFromNewId() {
  if (db_->State() != db::DatasetState::Insert) return;
  // A row keeps its code only if it already has both a code and a positive id. A new row starts
  // with id 0, so normally its typed code is replaced.
  if (!FieldIsEmpty(F(Table.codeField)) && F(Table.idField).AsInteger() > 0) return;
  TakeNextId();
  const std::string typed = TrimText(F(Table.codeField).AsString()), given = F(Table.idField).AsString();
  // With "V7" typed and 41 drawn, V7 is remembered for SaveClick's message and the code becomes
  // 41. A typed 41 matches and is not reported.
  if (!typed.empty() && typed != "0" && typed != given) replacedCode_ = typed;  // "0": the new row's default
  F(Table.codeField).setAsString(given);
}

void TMasterForm::RefuseDuplicate(const std::string& field, int msg, bool asInformation) {
  // An unchanged value is skipped because the count would find the record's own stored row and
  // refuse every edit.
  if (!IsNewOrChanged(field)) return;
  if (GuardCount(Table.name, field + " = ?", {F(field).AsValue()}) == 0) return;
  if (asInformation) RaiseInfo(Fx.GetItem(msg), this);
  RaiseError(Fx.GetItem(msg), this);
}

void TMasterForm::RefuseOutOfRange(const std::string& field, int msg, db::Currency lo, bool hasHigh, db::Currency hi) {
  const db::Currency v = F(field).AsCurrency();
  // Both limits are allowed values: with 0 and 100, 100 passes and 101 is refused. Without hasHigh
  // only the lower limit counts.
  if (v < lo || (hasHigh && v > hi)) RaiseError(Fx.GetItem(msg), this);
}

void TMasterForm::RequireCodeOnEdit(int msg) {
  if (db_->State() != db::DatasetState::Edit) return;
  db::Field& code = F(Table.codeField);
  if (!FieldIsEmpty(code)) return;
  // The stored code is put back before raising, so the user goes on editing with the old code
  // rather than a blank.
  code.setValue(code.OldValue());
  RaiseError(Fx.GetItem(msg), this);
}

void TMasterForm::PromptFor(int msg, std::function<void(TMasterForm& self, const std::string& text)> onText,
                            const std::string& initial, int maxLength) {
  // The answer comes in a later event, when this form may be gone. The handler therefore keeps the
  // form's id instead of this and looks the form up again; a cancelled prompt or a closed form
  // does nothing.
  ui::Session* session = &owner();
  const std::string formId = id();
  const std::string title = Fx.GetItem(msg);
  ui::PromptText(title, title, initial, ui::TextRule{maxLength},
                 ForAsker(std::function<void(int, const std::string&)>(
                     [session, formId, onText](int result, const std::string& text) {
                       if (result != ui::mrOk) return;
                       auto* f = dynamic_cast<TMasterForm*>(session->formById(formId));
                       if (f && !f->closed()) onText(*f, text);
                     })));
}

bool TMasterForm::GotoId(const db::Value& id) {
  // A closed dataset or a null id gives false, as does an id that is not among the rows.
  if (!db_->Active() || id.isNull()) return false;
  return db_->Locate(Table.idField, id);
}

}  // namespace masters
